/*
 * Describes a calendar to assistive technology: the calendar as selection container, its tables as
 * grids, and the rows, headings, buttons and cells within them. The peers hold references to their
 * elements and ask the owning Calendar for names, dates and grids as needed, so a cell without an
 * owner has an empty name and no containing grid. Cells work out row and column from their index,
 * with the same row widths that the grid peer reports. Selection changes on day cells go through
 * Waehle, which checks the cell before it calls the calendar.
 */
#include "ui/accessibility/KalenderAutomationPeers.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/framework/shell/Standardtexte.h"

#include <fmt/format.h>

namespace Zerant::UI::Automation {

namespace {

constexpr std::int32_t kTageZeile = 7;
constexpr std::int32_t kMonateZeile = 4;

std::string Text(Standardtext id)
{
    return std::string(Standardtexte::Text(id));
}

// The flag is cleared before it is set again, so gewaehlt alone decides and a selected state
// already in the base value cannot linger.
AutomationZustand MitAuswahl(AutomationZustand basis, bool gewaehlt)
{
    auto bits = static_cast<std::uint16_t>(basis);
    bits &= static_cast<std::uint16_t>(~static_cast<std::uint16_t>(AutomationZustand::Ausgewaehlt));
    if (gewaehlt)
        bits |= static_cast<std::uint16_t>(AutomationZustand::Ausgewaehlt);
    return static_cast<AutomationZustand>(bits);
}

// The element arrives as a plain UIElement, so its runtime type must be tested before each
// static_cast. Any type other than the two grids gives null.
const Calendar* KalenderVon(const UIElement& gitter)
{
    if (gitter.LaufzeitTyp().IstGleichOderAbgeleitet(Kalendergitter::kTyp))
        return static_cast<const Kalendergitter&>(gitter).Besitzer();
    if (gitter.LaufzeitTyp().IstGleichOderAbgeleitet(Kalenderraster::kTyp))
        return static_cast<const Kalenderraster&>(gitter).Besitzer();
    return nullptr;
}

}

// --- Calendar ---

CalendarAutomationPeer::CalendarAutomationPeer(Calendar& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_kalender(owner)
{
}

std::string CalendarAutomationPeer::GetName() const
{
    std::string name = UIElementAutomationPeer::GetName();
    return name.empty() ? m_kalender.Zeitraum() : name;
}

Provider::IProvider* CalendarAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Selection)
        return static_cast<Provider::ISelectionProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

bool CalendarAutomationPeer::CanSelectMultiple() const
{
    const CalendarSelectionMode modus = m_kalender.SelectionMode();
    return modus == CalendarSelectionMode::SingleRange || modus == CalendarSelectionMode::MultipleRange;
}

std::vector<UIElement*> CalendarAutomationPeer::GetSelection() const
{
    std::vector<CalendarDayButton*> tage;
    m_kalender.SammleAuswahl(tage);
    // A vector of day buttons does not convert to one of UIElement pointers, so the iterator range
    // converts pointer by pointer.
    return {tage.begin(), tage.end()};
}

// --- Grids, rows and column headers ---

KalendergitterPeer::KalendergitterPeer(UIElement& owner) noexcept
    : UIElementAutomationPeer(owner)
{
}

// One peer class serves both kinds of table. This test tells them apart, and the cast in GetName
// relies on it.
bool KalendergitterPeer::IstMonat() const
{
    return Owner().LaufzeitTyp().IstGleichOderAbgeleitet(Kalendergitter::kTyp);
}

std::string KalendergitterPeer::GetName() const
{
    const Calendar* kalender = KalenderVon(Owner());
    // When several months are shown, each month grid is named after its own panel so that they can
    // be told apart. In the other cases the element's own name is used.
    if (IstMonat() && kalender != nullptr && kalender->Anzahl() > 1)
        return kalender->Monatstitel(static_cast<const Kalendergitter&>(Owner()).Panel());
    return UIElementAutomationPeer::GetName();
}

Provider::IProvider* KalendergitterPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::Grid || id == PatternInterface::Table)
        return static_cast<Provider::IGridProvider*>(this);
    return UIElementAutomationPeer::GetPattern(id);
}

std::int32_t KalendergitterPeer::RowCount() const
{
    // Six rows of seven make 42 day cells, and three rows of four make 12 month or year cells. The
    // sizes must fit the division in the cell peers: day index 41 is row 5, column 6, and index 11
    // in the other table is row 2, column 3.
    return IstMonat() ? 6 : 3;
}

std::int32_t KalendergitterPeer::ColumnCount() const
{
    return IstMonat() ? kTageZeile : kMonateZeile;
}

KalenderzeilePeer::KalenderzeilePeer(Kalenderzeile& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_zeile(owner)
{
}

std::int32_t KalenderzeilePeer::GetPositionInSet() const
{
    // Rows count from 0 but positions from 1, so row 0 reports 1.
    return m_zeile.Zeile() + 1;
}

KalenderkopfPeer::KalenderkopfPeer(Kalenderkopf& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_kopf(owner)
{
}

std::string KalenderkopfPeer::GetName() const
{
    const Calendar* kalender = m_kopf.Besitzer();
    if (kalender == nullptr)
        return {};
    // Shifts the column by the first weekday and wraps it into 0 to 6. With first day 1, column 6
    // gives 7 % 7 = 0. The added 7 covers a negative sum, whose remainder is negative in C++: -1
    // becomes 6.
    const std::int32_t tag = ((m_kopf.Spalte() + kalender->FirstDayOfWeek()) % 7 + 7) % 7;
    return kalender->WirksamesFormat().Wochentage()[static_cast<std::size_t>(tag)];
}

std::int32_t KalenderkopfPeer::GetPositionInSet() const
{
    return m_kopf.Spalte() + 1;
}

// --- Header buttons ---

KalenderknopfPeer::KalenderknopfPeer(Kalenderknopf& owner) noexcept
    : ButtonBaseAutomationPeer(owner)
    , m_knopf(owner)
{
}

std::string KalenderknopfPeer::GetName() const
{
    const Calendar* kalender = m_knopf.Besitzer();
    return kalender != nullptr ? kalender->KnopfName(m_knopf.Art(), m_knopf.Panel())
                               : ButtonBaseAutomationPeer::GetName();
}

std::string KalenderknopfPeer::GetHelpText() const
{
    return m_knopf.Art() == 2 ? Text(Standardtext::AnsichtWechseln) : ButtonBaseAutomationPeer::GetHelpText();
}

// --- Day cells ---

CalendarDayButtonAutomationPeer::CalendarDayButtonAutomationPeer(CalendarDayButton& owner) noexcept
    : ButtonBaseAutomationPeer(owner)
    , m_tag(owner)
{
}

std::string CalendarDayButtonAutomationPeer::GetName() const
{
    const Calendar* kalender = m_tag.Besitzer();
    // A cell that holds no date stays unnamed instead of naming a date it does not show.
    if (kalender == nullptr || !m_tag.HatDatum())
        return {};
    const Kalenderformat& format = kalender->WirksamesFormat();
    return format.Formatiere(m_tag.Datum(), format.LangesDatum());
}

std::string CalendarDayButtonAutomationPeer::GetHelpText() const
{
    std::string hilfe = ButtonBaseAutomationPeer::GetHelpText();
    const Calendar* kalender = m_tag.Besitzer();
    if (kalender == nullptr || !m_tag.HatDatum())
        return hilfe;
    // The separator goes in only when text is already there, so the result never starts with one,
    // whichever parts apply.
    const auto fuege = [&hilfe](std::string_view teil) {
        if (!hilfe.empty())
            hilfe += "; ";
        hilfe += teil;
    };
    if (m_tag.IsToday())
        fuege(Standardtexte::Text(Standardtext::Heute));
    if (m_tag.IsBlackedOut())
        fuege(Standardtexte::Text(Standardtext::NichtVerfuegbar));
    // Only the first cell of a row carries the week number, so it is not repeated for all seven
    // days. Index 14 passes, since 14 % 7 = 0, and asks for the number of row 2.
    if (kalender->ShowWeekNumbers() && m_tag.Index() % kTageZeile == 0)
        fuege(fmt::format("{} {}", Standardtexte::Text(Standardtext::Kalenderwoche),
            kalender->Wochennummer(m_tag.Panel(), m_tag.Index() / kTageZeile)));
    return hilfe;
}

AutomationZustand CalendarDayButtonAutomationPeer::GetZustand() const
{
    auto bits = static_cast<std::uint16_t>(MitAuswahl(ButtonBaseAutomationPeer::GetZustand(), m_tag.IsSelected()));
    // A blacked-out day is reported as not active whatever the button's own state says, which
    // matches Invoke and Waehle, where such a day cannot be used.
    if (m_tag.IsBlackedOut())
        bits &= static_cast<std::uint16_t>(~static_cast<std::uint16_t>(AutomationZustand::Aktiv));
    return static_cast<AutomationZustand>(bits);
}

std::int32_t CalendarDayButtonAutomationPeer::GetPositionInSet() const
{
    // The position counts within the week row and not the month: index 9 is column 2 and reports
    // 3.
    return Column() + 1;
}

Provider::IProvider* CalendarDayButtonAutomationPeer::GetPattern(PatternInterface id)
{
    switch (id) {
    case PatternInterface::GridItem:
    case PatternInterface::TableItem: return static_cast<Provider::IGridItemProvider*>(this);
    case PatternInterface::SelectionItem: return static_cast<Provider::ISelectionItemProvider*>(this);
    default: return ButtonBaseAutomationPeer::GetPattern(id);
    }
}

void CalendarDayButtonAutomationPeer::Invoke()
{
    // A blacked-out day is passed over silently here, whereas the selection methods throw for it.
    if (m_tag.Besitzer() == nullptr || m_tag.IsBlackedOut())
        return;
    ButtonBaseAutomationPeer::Invoke();
}

std::int32_t CalendarDayButtonAutomationPeer::Row() const
{
    return m_tag.Index() / kTageZeile;
}

std::int32_t CalendarDayButtonAutomationPeer::Column() const
{
    return m_tag.Index() % kTageZeile;
}

UIElement* CalendarDayButtonAutomationPeer::ContainingGrid() const
{
    const Calendar* kalender = m_tag.Besitzer();
    if (kalender == nullptr)
        return nullptr;
    // Blocks are matched by their stored Index and not by their place in the list. A panel without
    // a block gives null.
    for (const Monatsblock& block : kalender->Bloecke()) {
        if (block.Index == m_tag.Panel())
            return block.Gitter.get();
    }
    return nullptr;
}

UIElement* CalendarDayButtonAutomationPeer::SelectionContainer() const
{
    return m_tag.Besitzer();
}

// Shared path of the three selection methods, which differ only in the calendar call passed as
// tue. The order of checks decides the outcome: a cell without an owner returns quietly before
// PruefeAktiv is reached, a cell without a date returns quietly after it, and a blacked-out day
// throws with aktion at the head of the message. The calendar is called only after all of them, so
// a refused action changes nothing.
template <typename F>
void CalendarDayButtonAutomationPeer::Waehle(std::string_view aktion, F&& tue)
{
    Calendar* kalender = m_tag.Besitzer();
    if (kalender == nullptr)
        return;
    PruefeAktiv(m_tag, aktion);
    if (!m_tag.HatDatum())
        return;
    if (m_tag.IsBlackedOut())
        throw ElementNotEnabledException(
            std::string(aktion) + " ist nicht möglich: " + Text(Standardtext::NichtVerfuegbar) + ".");
    tue(*kalender, m_tag.Datum());
}

void CalendarDayButtonAutomationPeer::Select()
{
    Waehle(Aktion::Auswaehlen, [](Calendar& k, DateTime d) { k.PeerWaehle(d); });
}

void CalendarDayButtonAutomationPeer::AddToSelection()
{
    Waehle(Aktion::Hinzufuegen, [](Calendar& k, DateTime d) { k.PeerFuegeHinzu(d); });
}

void CalendarDayButtonAutomationPeer::RemoveFromSelection()
{
    Waehle(Aktion::Entfernen, [](Calendar& k, DateTime d) { k.PeerEntferne(d); });
}

// --- Month and year cells ---

CalendarButtonAutomationPeer::CalendarButtonAutomationPeer(CalendarButton& owner) noexcept
    : ButtonBaseAutomationPeer(owner)
    , m_zelle(owner)
{
}

std::string CalendarButtonAutomationPeer::GetName() const
{
    const Calendar* kalender = m_zelle.Besitzer();
    if (kalender == nullptr || !m_zelle.HatDatum())
        return {};
    const Kalenderformat& format = kalender->WirksamesFormat();
    // In decade mode a cell stands for a whole year, so the name is just the year, such as 2024.
    // Otherwise it has month and year.
    const std::string_view muster
        = kalender->DisplayMode() == CalendarMode::Decade ? std::string_view("yyyy") : std::string_view(format.MonatJahr());
    return format.Formatiere(m_zelle.Datum(), muster);
}

AutomationZustand CalendarButtonAutomationPeer::GetZustand() const
{
    // A cell counts as selected when it has selected days, so several can be marked at once.
    // GetPattern adds no selection pattern here, so this peer only reports that state.
    return MitAuswahl(ButtonBaseAutomationPeer::GetZustand(), m_zelle.HasSelectedDays());
}

std::int32_t CalendarButtonAutomationPeer::GetPositionInSet() const
{
    return Column() + 1;
}

Provider::IProvider* CalendarButtonAutomationPeer::GetPattern(PatternInterface id)
{
    if (id == PatternInterface::GridItem || id == PatternInterface::TableItem)
        return static_cast<Provider::IGridItemProvider*>(this);
    return ButtonBaseAutomationPeer::GetPattern(id);
}

std::int32_t CalendarButtonAutomationPeer::Row() const
{
    // With four cells to a row, index 6 is row 1, column 2.
    return m_zelle.Index() / kMonateZeile;
}

std::int32_t CalendarButtonAutomationPeer::Column() const
{
    return m_zelle.Index() % kMonateZeile;
}

UIElement* CalendarButtonAutomationPeer::ContainingGrid() const
{
    const Calendar* kalender = m_zelle.Besitzer();
    // The calendar has a single table for these cells, so no search by panel is needed as it is
    // for days.
    return kalender != nullptr ? kalender->Tabelle() : nullptr;
}

}
