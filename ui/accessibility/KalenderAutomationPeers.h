#pragma once
// Stand-ins until the calendar's own peers come: each answers as an
// element's default peer and knows its element, through which the peers
// will reach the calendar's hooks.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {

template <typename Element>
class KalenderPeerVon : public Automation::UIElementAutomationPeer {
public:
    explicit KalenderPeerVon(Element& element) noexcept
        : Automation::UIElementAutomationPeer(element)
        , m_element(element)
    {
    }
    Element& Besitzer() const noexcept { return m_element; }

private:
    Element& m_element;
};

class Calendar;
class CalendarButton;
class CalendarDayButton;
class Kalenderknopf;
class Kalenderkopf;
class Kalenderzeile;
class UIElement;

class CalendarAutomationPeer final : public KalenderPeerVon<Calendar> {
    using KalenderPeerVon::KalenderPeerVon;
};
class CalendarButtonAutomationPeer final : public KalenderPeerVon<CalendarButton> {
    using KalenderPeerVon::KalenderPeerVon;
};
class CalendarDayButtonAutomationPeer final : public KalenderPeerVon<CalendarDayButton> {
    using KalenderPeerVon::KalenderPeerVon;
};
// The grid of a month panel and the grid of the month and year cells.
class KalendergitterPeer final : public KalenderPeerVon<UIElement> {
    using KalenderPeerVon::KalenderPeerVon;
};
class KalenderzeilePeer final : public KalenderPeerVon<Kalenderzeile> {
    using KalenderPeerVon::KalenderPeerVon;
};
class KalenderkopfPeer final : public KalenderPeerVon<Kalenderkopf> {
    using KalenderPeerVon::KalenderPeerVon;
};
class KalenderknopfPeer final : public KalenderPeerVon<Kalenderknopf> {
    using KalenderPeerVon::KalenderPeerVon;
};

}
