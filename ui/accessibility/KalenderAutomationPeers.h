#pragma once
// Stand-ins until the automation model brings the calendar's peers: each
// knows its element, through which the peers will reach the calendar's
// hooks.

#include "ui/accessibility/AutomationPeer.h"

namespace Zerant::UI {

template <typename Element>
class KalenderPeerVon : public AutomationPeer {
public:
    explicit KalenderPeerVon(Element& element) noexcept
        : m_element(element)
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
