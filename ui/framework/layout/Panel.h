#pragma once
// The base of the layout containers: its children are its visual children,
// seen through UIElementCollection, which skips pure visuals. A background
// is drawn over the render size; hit testing is the default one.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace Zerant::UI {

enum class Orientation : std::uint8_t { Horizontal = 0, Vertical = 1 };

class Panel;

class UIElementCollection {
public:
    explicit UIElementCollection(Panel& panel) noexcept
        : m_panel(panel)
    {
    }
    UIElementCollection(const UIElementCollection&) = delete;
    UIElementCollection& operator=(const UIElementCollection&) = delete;

    // Pure Visual children count too.
    std::int32_t Count() const noexcept;
    // InvalidOperationException for a pure Visual at the index.
    UIElement& Item(std::int32_t index) const;
    // ArgumentNullException "kind".
    void Insert(std::int32_t index, std::shared_ptr<UIElement> kind);
    bool Remove(UIElement* kind);
    // ArgumentOutOfRangeException "index".
    void RemoveAt(std::int32_t index);
    std::int32_t IndexOf(const UIElement* kind) const noexcept;
    // Removes the UIElement children; pure visuals stay.
    void Clear();

    // Over a snapshot taken when it is made; yields UIElements only.
    class Enumerator {
    public:
        explicit Enumerator(Panel& panel);
        ~Enumerator();
        Enumerator(const Enumerator&) = delete;
        Enumerator& operator=(const Enumerator&) = delete;

        bool MoveNext() noexcept;
        UIElement* Current() const noexcept { return m_aktuell; }

    private:
        KinderStand m_stand;
        std::int32_t m_position = -1;
        UIElement* m_aktuell = nullptr;
    };
    Enumerator GetEnumerator() const { return Enumerator(m_panel); }

private:
    Panel& m_panel;
    // Where IndexOf found the last child: callers that walk the rows in
    // order ask for the one after it next.
    mutable std::int32_t m_letzterTreffer = -1;
};

class Panel : public FrameworkElement {
    ZERANT_TYP(Panel, FrameworkElement)

    // What every layout sum that overflowed becomes.
    static constexpr double kGroesstes = std::numeric_limits<double>::max();
    static double Endlich(double wert) noexcept { return wert - wert == 0 ? wert : kGroesstes; }

    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& BackgroundProperty();
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }

    UIElementCollection& Children() noexcept { return m_children; }

    // Each invalidates measure, also when the change failed.
    void FuegeHinzu(std::shared_ptr<UIElement> kind);
    void FuegeEin(std::int32_t index, std::shared_ptr<UIElement> kind);
    void Entferne(UIElement* kind);

    // Invalidates the measure of the element's parent when it is of that type.
    static void ElternNeuMessen(ZerantObject& element, const Typ& panelTyp);

    // Collapsed children are measured but take no room.
    static bool IstZusammengeklappt(const UIElement& kind) { return kind.Visibility() == Visibility::Collapsed; }

    Panel();

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;

    // Each UIElement child in order, over a snapshot given back in every case.
    template <typename F>
    void JedesKind(F&& f)
    {
        if (VisualChildrenCount() == 0)
            return;
        UIElementCollection::Enumerator e(*this);
        while (e.MoveNext())
            f(*e.Current());
    }

private:
    UIElementCollection m_children{*this};
};

}
