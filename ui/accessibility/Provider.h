#pragma once
// The pattern interfaces a peer's pattern objects implement. A pattern
// counts for an id only when it implements that id's interface; all derive
// virtually from IProvider, so one object may implement several.

#include "ui/accessibility/AutomationDaten.h"
#include "ui/graphics/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Zerant::UI {
class UIElement;
}

namespace Zerant::UI::Automation {

enum class ScrollAmount : std::uint8_t {
    LargeDecrement = 0, SmallDecrement = 1, NoAmount = 2, LargeIncrement = 3, SmallIncrement = 4,
};

}

namespace Zerant::UI::Automation::Provider {

class IProvider {
public:
    virtual ~IProvider() = default;
};

class IInvokeProvider : public virtual IProvider {
public:
    virtual void Invoke() = 0;
};

class IToggleProvider : public virtual IProvider {
public:
    virtual UI::ToggleState ToggleState() const = 0;
    virtual void Toggle() = 0;
};

class IExpandCollapseProvider : public virtual IProvider {
public:
    virtual UI::ExpandCollapseState ExpandCollapseState() const = 0;
    virtual void Expand() = 0;
    virtual void Collapse() = 0;
};

class ISelectionProvider : public virtual IProvider {
public:
    virtual bool CanSelectMultiple() const = 0;
    virtual bool IsSelectionRequired() const = 0;
    virtual std::vector<UIElement*> GetSelection() const = 0;
};

class ISelectionItemProvider : public virtual IProvider {
public:
    virtual UIElement* SelectionContainer() const = 0;
    virtual void Select() = 0;
    virtual void AddToSelection() = 0;
    virtual void RemoveFromSelection() = 0;
};

class IValueProvider : public virtual IProvider {
public:
    // UTF-8.
    virtual std::string Value() const = 0;
    virtual bool IsReadOnly() const = 0;
    // ArgumentNullException "value" for none.
    virtual void SetValue(std::optional<std::string_view> value) = 0;
};

class IRangeValueProvider : public virtual IProvider {
public:
    virtual double Value() const = 0;
    virtual double Minimum() const = 0;
    virtual double Maximum() const = 0;
    virtual double SmallChange() const = 0;
    virtual double LargeChange() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void SetValue(double value) = 0;
};

class IScrollProvider : public virtual IProvider {
public:
    // 0 to 100; -1 when that direction does not scroll.
    virtual double HorizontalScrollPercent() const = 0;
    virtual double VerticalScrollPercent() const = 0;
    // Percent of the extent that is visible.
    virtual double HorizontalViewSize() const = 0;
    virtual double VerticalViewSize() const = 0;
    virtual bool HorizontallyScrollable() const = 0;
    virtual bool VerticallyScrollable() const = 0;
    virtual void Scroll(ScrollAmount horizontal, ScrollAmount vertical) = 0;
    // -1 keeps a direction.
    virtual void SetScrollPercent(double horizontal, double vertical) = 0;
};

class ITransformProvider : public virtual IProvider {
public:
    // Window-root coordinates.
    virtual void Move(double x, double y) = 0;
};

class IScrollItemProvider : public virtual IProvider {
public:
    virtual void ScrollIntoView() = 0;
};

class IGridProvider : public virtual IProvider {
public:
    virtual std::int32_t RowCount() const = 0;
    virtual std::int32_t ColumnCount() const = 0;
};

class IGridItemProvider : public virtual IProvider {
public:
    // -1 when the peer has no position.
    virtual std::int32_t Row() const = 0;
    virtual std::int32_t Column() const = 0;
    virtual UIElement* ContainingGrid() const = 0;
};

class ITextProvider : public virtual IProvider {
public:
    // Offsets in UTF-16 code units.
    virtual std::int32_t TextLength() const = 0;
    virtual std::int32_t SelectionStart() const = 0;
    virtual std::int32_t SelectionLength() const = 0;
    virtual std::int32_t CaretIndex() const = 0;
    virtual void Select(std::int32_t start, std::int32_t length) = 0;
    // In the owner element's own coordinates.
    virtual Graphics::Rect GetCharacterBounds(std::int32_t index) = 0;
};

// Declared for the snapshot's vocabulary; rich-text attributes are read
// through DokumentText instead.
class ITextAttributeProvider : public virtual IProvider {};
class ITableProvider : public virtual IProvider {};
class ITableItemProvider : public virtual IProvider {};

// The pattern as the interface P, or none when it does not implement it.
// dynamic_cast walks the type's bases comparing type names; the answer is
// fixed for each most-derived type, so it is remembered per type (per
// thread, a few dozen types) and the walk runs once for each.
template <typename P>
P* Als(IProvider* p)
{
    static_assert(std::is_base_of_v<IProvider, P>);
    if (p == nullptr)
        return nullptr;
    struct Eintrag {
        const std::type_info* Typ = nullptr;
        std::ptrdiff_t Abstand = 0;
        bool Passt = false;
    };
    constexpr std::size_t kPlaetze = 64;
    thread_local std::array<Eintrag, kPlaetze> gemerkt{};
    const std::type_info* typ = &typeid(*p);
    std::size_t platz = (reinterpret_cast<std::uintptr_t>(typ) >> 4) % kPlaetze;
    for (std::size_t n = 0; n < kPlaetze; ++n, platz = (platz + 1) % kPlaetze) {
        Eintrag& e = gemerkt[platz];
        if (e.Typ == typ) {
            return e.Passt ? reinterpret_cast<P*>(reinterpret_cast<char*>(p) + e.Abstand) : nullptr;
        }
        if (e.Typ == nullptr) {
            P* als = dynamic_cast<P*>(p);
            e = {typ, als != nullptr ? reinterpret_cast<char*>(als) - reinterpret_cast<char*>(p) : 0, als != nullptr};
            return als;
        }
    }
    return dynamic_cast<P*>(p);
}

}
