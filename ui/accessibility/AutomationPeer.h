#pragma once
// The object through which assistive technology reads and drives one
// element: the common questions (role, name, state, position in a set) and
// the patterns a peer offers, asked for by number. The element owns its peer
// for its whole life; the peer refers to the element and never outlives it,
// so whatever keeps a peer across frames holds its element weakly
// (GehaltenerPeer).

#include "ui/accessibility/AutomationDaten.h"
#include "ui/accessibility/Provider.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Zerant::UI {
class UIElement;
}

namespace Zerant::UI::Automation {

// Numbers fixed: the snapshot asks by number.
enum class PatternInterface : std::uint8_t {
    Invoke = 0, Selection, Value, RangeValue, Scroll, ExpandCollapse, Grid, GridItem, SelectionItem, Text, Toggle,
    ScrollItem, Table, TableItem, Transform,
};
inline constexpr std::int32_t kMusterAnzahl = 15;

class AutomationPeer {
public:
    virtual ~AutomationPeer();
    AutomationPeer(const AutomationPeer&) = delete;
    AutomationPeer& operator=(const AutomationPeer&) = delete;

    UIElement& Owner() const noexcept { return m_owner; }
    // Unique in the process for the peer's life; the first peer gets 1.
    std::uint32_t Id() const noexcept { return m_id; }

    virtual AutomationRolle GetRolle() const;
    virtual std::string GetName() const;
    virtual std::string GetHelpText() const;
    virtual AutomationOrientation GetOrientation() const;
    // The stored state from Ausgewaehlt upwards, the three lowest bits live.
    virtual AutomationZustand GetZustand() const;
    virtual bool IsPassword() const;
    virtual std::int32_t GetLevel() const;
    virtual std::int32_t GetPositionInSet() const;
    virtual std::int32_t GetSizeOfSet() const;
    // The pattern object for the id, or none; it may not implement the
    // id's interface (Muster checks that).
    virtual Provider::IProvider* GetPattern(PatternInterface id) = 0;
    virtual bool SetFocus();
    virtual AutomationPeer* GetFokusNachfahre();

    AutomationLiveSetting GetLiveSetting() const noexcept;
    // The pattern only when it implements the interface of the id.
    Provider::IProvider* Muster(PatternInterface id);
    template <typename P>
    P* MusterAls(PatternInterface id)
    {
        return Provider::Als<P>(GetPattern(id));
    }

protected:
    explicit AutomationPeer(UIElement& owner) noexcept;

private:
    static inline std::atomic<std::uint32_t> s_naechsteId{0};

    UIElement& m_owner;
    std::uint32_t m_id;
    // The element's enabled and focusable bits, read from its value store
    // only when AutomationBeobachtung's stand moved on since: that read is
    // most of the state question's cost in a big tree.
    mutable std::uint32_t m_zustandsstand = 0;
    mutable std::uint16_t m_gemerkterZustand = 0;
};

}
