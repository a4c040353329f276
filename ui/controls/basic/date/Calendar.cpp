/*
 * Runs a calendar control that shows one or more month panels, or a year or decade page, and lets
 * days be selected. Paging, clicks and focus moves end in the display date or display mode; their
 * change handlers then realign the focus date m_fokus, refresh the cells and raise the matching
 * event. Selected days live in m_auswahl, while SelectedDate mirrors its first entry, and the flag
 * m_auswahlAbgleich keeps the two from updating each other in a circle. Month arithmetic yields an
 * empty optional outside years 1 to 9999, so callers must handle a missing result. Finde
 * translates a date into panel and cell and is the common basis for focus and blackout tests.
 */
#include "ui/controls/basic/date/Calendar.h"

#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/accessibility/KalenderAutomationPeers.h"
#include "ui/controls/basic/date/Kalenderregeln.h"
#include "ui/controls/basic/date/Monatsraster.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Panel.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Zerant::UI {

namespace {

// Drops the day and the time of day but keeps the Kind, so dates derived from it still match their
// source in that respect.
DateTime ErsterDes(DateTime d) noexcept { return DateTime(d.Year(), d.Month(), 1, 0, 0, 0, 0, d.Kind()); }

}

// The constructor does the class-wide setup: calling each accessor once forces its function-local
// static to register before the first calendar uses it.
struct Calendar::Registrierung {
    Registrierung()
    {
        // The calendar itself does not take the focus; its day, month and year cells do, and
        // FokusWechsel follows them.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        DisplayDateProperty();
        DisplayDateStartProperty();
        DisplayDateEndProperty();
        DisplayModeProperty();
        SelectionModeProperty();
        SelectedDateProperty();
        FirstDayOfWeekProperty();
        IsTodayHighlightedProperty();
        ShowWeekNumbersProperty();
        KalenderformatProperty();
        IstGesperrtProperty();
        SelectedDatesChangedEvent();
        DisplayDateChangedEvent();
        DisplayModeChangedEvent();
        // Class handlers receive focus events that bubble up from child elements, so the handler
        // passes on the event source and FokusWechsel sorts out whether it is one of this
        // calendar's cells.
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, GotFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<Calendar&>(s).FokusWechsel(e.Source(), true); }, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<Calendar&>(s).FokusWechsel(e.Source(), false); },
            true);
        // Builds the number table now instead of at the first cell that needs a text.
        Zahl(1);
    }
};

const Calendar::Registrierung& Calendar::R()
{
    // A function-local static is initialised exactly once, even when several threads create their
    // first calendar together.
    static const Registrierung r;
    return r;
}

// --- Registration ---

const ZerantProperty<DateTime>& Calendar::DisplayDateProperty()
{
    // Each new value passes through Koerziert first, so AnzeigeGeaendert sees a date already
    // fitted to DisplayDateStart and DisplayDateEnd.
    static const auto& p = ZerantProperty<DateTime>::Register<Calendar>("DisplayDate",
        {.Changed = [](ZerantObject& o, const DateTime& alt,
                        const DateTime& neu) { static_cast<Calendar&>(o).AnzeigeGeaendert(alt, neu); },
            .Coerce = [](ZerantObject& o, const DateTime& v) { return static_cast<Calendar&>(o).Koerziert(v); }});
    return p;
}

const ZerantProperty<std::optional<DateTime>>& Calendar::DisplayDateStartProperty()
{
    // The coercion also takes the selection's minimum, so the effective start depends on the
    // selected days and not on the assigned value alone.
    static const auto& p = ZerantProperty<std::optional<DateTime>>::Register<Calendar>("DisplayDateStart",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<Calendar&>(o).GrenzeGeaendert(); },
            .Coerce =
                [](ZerantObject& o, const std::optional<DateTime>& v) {
                    return Kalenderregeln::KoerziereStart(v, static_cast<Calendar&>(o).m_auswahl.Minimum());
                }});
    return p;
}

const ZerantProperty<std::optional<DateTime>>& Calendar::DisplayDateEndProperty()
{
    // Coercion reads the effective start and the selection's maximum. The end must therefore be
    // coerced again after the start has changed, which GrenzeGeaendert does.
    static const auto& p = ZerantProperty<std::optional<DateTime>>::Register<Calendar>("DisplayDateEnd",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<Calendar&>(o).GrenzeGeaendert(); },
            .Coerce =
                [](ZerantObject& o, const std::optional<DateTime>& v) {
                    auto& c = static_cast<Calendar&>(o);
                    return Kalenderregeln::KoerziereEnde(v, c.DisplayDateStart(), c.m_auswahl.Maximum());
                }});
    return p;
}

const ZerantProperty<CalendarMode>& Calendar::DisplayModeProperty()
{
    // Values cast from other numbers, such as 3, are refused. TitelGeklickt and KnopfName
    // calculate with the numeric value and rely on the range 0 to 2.
    static const auto& p = ZerantProperty<CalendarMode>::Register<Calendar>("DisplayMode",
        {.Changed = [](ZerantObject& o, const CalendarMode& alt,
                        const CalendarMode& neu) { static_cast<Calendar&>(o).ModusGeaendert(alt, neu); },
            .Validate = [](const CalendarMode& m) { return static_cast<std::uint8_t>(m) <= 2; }});
    return p;
}

const ZerantProperty<CalendarSelectionMode>& Calendar::SelectionModeProperty()
{
    static const auto& p = ZerantProperty<CalendarSelectionMode>::Register<Calendar>("SelectionMode",
        {.Changed = [](ZerantObject& o, const auto&,
                        const CalendarSelectionMode& neu) { static_cast<Calendar&>(o).AuswahlartGeaendert(neu); },
            .Validate = [](const CalendarSelectionMode& m) { return static_cast<std::uint8_t>(m) <= 3; }});
    return p;
}

const ZerantProperty<std::optional<DateTime>>& Calendar::SelectedDateProperty()
{
    // The time of day is cut off here, so 14:30 on a day and midnight of that day count as the
    // same selection when SelectedDateGeaendert compares with m_auswahl.
    static const auto& p = ZerantProperty<std::optional<DateTime>>::Register<Calendar>("SelectedDate",
        {.Changed = [](ZerantObject& o, const std::optional<DateTime>& alt,
                        const std::optional<DateTime>& neu) { static_cast<Calendar&>(o).SelectedDateGeaendert(alt, neu); },
            .Coerce = [](ZerantObject&, const std::optional<DateTime>& v) -> std::optional<DateTime> {
                if (!v)
                    return std::nullopt;
                return v->Date();
            }});
    return p;
}

namespace {
// Shared by the properties whose change needs a refresh but touches neither the selection nor the
// display date.
void Auffrischen(ZerantObject& o) { static_cast<Calendar&>(o).Aktualisiere(); }
}

const ZerantProperty<std::optional<std::int32_t>>& Calendar::FirstDayOfWeekProperty()
{
    // An empty value is valid and means that the format decides; otherwise only 0 to 6 are
    // accepted.
    static const auto& p = ZerantProperty<std::optional<std::int32_t>>::Register<Calendar>("FirstDayOfWeek",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Auffrischen(o); },
            .Validate = [](const std::optional<std::int32_t>& t) { return !t || (*t >= 0 && *t <= 6); }});
    return p;
}

const ZerantProperty<bool>& Calendar::IsTodayHighlightedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Calendar>("IsTodayHighlighted",
        {.DefaultValue = true, .Changed = [](ZerantObject& o, const bool&, const bool&) { Auffrischen(o); }});
    return p;
}

const ZerantProperty<bool>& Calendar::ShowWeekNumbersProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Calendar>(
        "ShowWeekNumbers", {.Changed = [](ZerantObject& o, const bool&, const bool&) { Auffrischen(o); }});
    return p;
}

const ZerantProperty<Calendar::Format>& Calendar::KalenderformatProperty()
{
    static const auto& p = ZerantProperty<Format>::Register<Calendar>(
        "Kalenderformat", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Auffrischen(o); }});
    return p;
}

const ZerantProperty<Calendar::Sperrpraedikat>& Calendar::IstGesperrtProperty()
{
    static const auto& p = ZerantProperty<Sperrpraedikat>::Register<Calendar>(
        "IstGesperrt", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Auffrischen(o); }});
    return p;
}

const TypedRoutedEvent<SelectionChangedEventArgs>& Calendar::SelectedDatesChangedEvent()
{
    static const auto& e
        = EventManager::Register<SelectionChangedEventArgs>("SelectedDatesChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<CalendarDateChangedEventArgs>& Calendar::DisplayDateChangedEvent()
{
    static const auto& e
        = EventManager::Register<CalendarDateChangedEventArgs>("DisplayDateChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<CalendarModeChangedEventArgs>& Calendar::DisplayModeChangedEvent()
{
    static const auto& e
        = EventManager::Register<CalendarModeChangedEventArgs>("DisplayModeChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const std::u16string& Calendar::Zahl(std::int32_t n)
{
    // Entry i holds the text of i + 1, so 31 is found at index 30. Copying char by char into
    // UTF-16 is correct because decimal digits are plain ASCII.
    static const std::array<std::u16string, 53> zahlen = [] {
        std::array<std::u16string, 53> z;
        for (std::int32_t i = 0; i < 53; ++i) {
            const std::string s = std::to_string(i + 1);
            z[static_cast<std::size_t>(i)] = std::u16string(s.begin(), s.end());
        }
        return z;
    }();
    // Out-of-range numbers are clamped instead of reading past the table: 0 gives "1" and 60 gives
    // "53". The returned reference stays valid until the program ends.
    return zahlen[static_cast<std::size_t>(std::clamp(n, 1, 53) - 1)];
}

// --- Life ---

Calendar::Calendar()
{
    // Must come first, since the SetValue below needs the registered property and its handlers.
    R();
    Automation().SetRolle(AutomationRolle::Kalender);
    // A new calendar shows today's month with the focus on today.
    const DateTime heute = Kalenderdienst::Heute();
    m_letztesHeute = heute;
    // Set before the display date, because AnzeigeGeaendert already looks up m_fokus while
    // SetValue runs.
    m_fokus = heute;
    // Nobody can listen yet, and raising needs the finished object.
    m_imBau = true;
    // AnzeigeGeaendert runs here as well; m_imBau suppresses only its event, not the refresh.
    SetValue(DisplayDateProperty(), heute, Vorrang::Theme);
    m_imBau = false;
}

Calendar::~Calendar() { LoeseTeile(); }

std::int32_t Calendar::FirstDayOfWeek() const
{
    // An explicitly set weekday wins, including 0; the optional is tested, not the number.
    const std::optional<std::int32_t> t = GetValue(FirstDayOfWeekProperty());
    return t ? *t : WirksamesFormat().ErsterWochentag();
}

const Kalenderformat& Calendar::WirksamesFormat() const
{
    // The calendar's own format takes precedence, and a null one falls back to the current format.
    const Format& f = GetValue(KalenderformatProperty());
    return f ? *f : *Kalenderformat::Aktuell();
}

CalendarBlackoutDatesCollection& Calendar::BlackoutDates()
{
    // The list is created at the first request. Until then m_sperrliste is null, which
    // WahlGesperrt checks before using it.
    if (!m_sperrliste)
        m_sperrliste = std::make_unique<CalendarBlackoutDatesCollection>();
    return *m_sperrliste;
}

void Calendar::SetzeMonatsraster(std::int32_t spalten, std::int32_t zeilen)
{
    PruefeZugriff();
    m_spalten = spalten;
    m_zeilen = zeilen;
    // Before any block exists the two numbers are merely stored, and Anzahl multiplies them.
    // Afterwards Anzahl counts the blocks, so storing alone would not change its result.
    if (m_bloecke.empty())
        return;
    BaueWeitere();
    Aktualisiere();
}

DateTime Calendar::Koerziert(DateTime d) const
{
    return Kalenderregeln::KoerziereAnzeige(d, DisplayDateStart(), DisplayDateEnd());
}

// Creates the callback once and hands out the same object each time. It captures this and so must
// not outlive the calendar. It asks PrueferGesperrt only; the explicit list in m_sperrliste is not
// consulted through it.
const Sperrpruefung& Calendar::SperrFunk()
{
    if (!m_sperrFunk)
        m_sperrFunk = std::make_unique<Sperrpruefung>([this](DateTime d) { return PrueferGesperrt(d); });
    return *m_sperrFunk;
}

// --- Month arithmetic ---

std::optional<DateTime> Calendar::AddMonate(DateTime d, std::int32_t n) noexcept
{
    // Counts months from year 0 in 64 bits, so no int32 offset can overflow. For 31 January 2023
    // plus one month this is 2023 * 12 + 0 + 1 = 24277, which splits into year 2023 and remainder
    // 1, February.
    const std::int64_t m = std::int64_t(d.Year()) * 12 + (d.Month() - 1) + n;
    // A value below 12 would be year 0, and 120000 would be year 10000; DateTime can represent
    // neither.
    if (m < 12 || m >= 12 * 10000)
        return std::nullopt;
    const int jahr = static_cast<int>(m / 12);
    const int monat = static_cast<int>(m % 12) + 1;
    // Shortens the day to the target month's length: 31 January 2023 plus one month becomes 28
    // February. Going back a month then gives 28 January, so the step cannot always be undone.
    const int tag = std::min(d.Day(), DateTime::DaysInMonth(jahr, monat));
    return DateTime(jahr, monat, tag, 0, 0, 0, 0, d.Kind()).AddTicks(d.TimeOfDay().Ticks());
}

std::optional<DateTime> Calendar::AddJahre(DateTime d, std::int32_t n) noexcept
{
    // Shifts this large leave the year range anyway, and rejecting them here keeps n * 12 from
    // overflowing.
    if (n > 10000 || n < -10000)
        return std::nullopt;
    return AddMonate(d, n * 12);
}

std::optional<DateTime> Calendar::ErsterMonat(DateTime d, std::int32_t i) noexcept
{
    // Starting from day 1 means no day has to be shortened, so the result is the first of the
    // month for each offset.
    return AddMonate(ErsterDes(d), i);
}

bool Calendar::MonatSichtbar(DateTime d) const
{
    const DateTime a = DisplayDate();
    // Distance in months from the first panel. With November 2024 displayed and two panels,
    // January 2025 gives 12 + 1 - 11 = 2 and is not visible.
    const std::int32_t k = (d.Year() - a.Year()) * 12 + d.Month() - a.Month();
    return k >= 0 && k < Anzahl();
}

// Finds the first panel's month that brings d into view with little movement. An earlier month, or
// a single panel, puts d's month first, and a month already visible leaves the view where it is.
DateTime Calendar::ZielAnzeige(DateTime d) const
{
    const DateTime m = ErsterDes(d);
    const DateTime a = DisplayDate();
    const std::int32_t k = (d.Year() - a.Year()) * 12 + d.Month() - a.Month();
    const std::int32_t n = Anzahl();
    if (k < 0 || n < 2)
        return m;
    if (k < n)
        return ErsterDes(a);
    // A later month becomes the last panel. With January first, three panels and June wanted, the
    // result is June - 2 = April, showing April to June.
    return AddMonate(m, -(n - 1)).value_or(m);
}

// Looks the date up as if anzeige were the display date, so a handler can test a view against the
// focus date. It calculates only and needs no built cells.
Calendar::Fund Calendar::Finde(DateTime datum, DateTime anzeige) const
{
    const std::int32_t n = Anzahl();
    const std::int32_t k = (datum.Year() - anzeige.Year()) * 12 + datum.Month() - anzeige.Month();
    // One month before and one after are allowed, because the first and last grids can show days
    // of the neighbouring months. A count of 0 or less must leave here, since std::clamp requires
    // its upper bound not to lie below the lower.
    if (k > n || k < -1 || n <= 0)
        return {};
    // Neighbouring months map to the edge panels: with two panels, k = -1 goes to panel 0 and k =
    // 2 to panel 1.
    const std::int32_t panel = std::clamp(k, 0, n - 1);
    const std::optional<DateTime> erster = ErsterMonat(anzeige, panel);
    if (!erster)
        return {};
    const Monatsraster g = Monatsraster::Fuer(*erster, FirstDayOfWeek());
    const std::int32_t zelle = g.Zelle(datum);
    if (zelle < 0)
        return {};
    // Leading days of the previous month count only in the first panel and trailing days only in
    // the last. A date between two panels thus has a single cell, the one in its own month.
    if (zelle < g.Vorlauf() && panel != 0)
        return {};
    if (zelle >= g.Vorlauf() + g.Tage() && panel != n - 1)
        return {};
    return {true, panel, zelle};
}

// --- Paging ---

void Calendar::Blaettere(std::int32_t delta)
{
    const CalendarMode modus = DisplayMode();
    // The year page moves by delta years and the decade page by ten times that. At the edge of the
    // year range AddJahre returns nothing and the page stays.
    if (modus != CalendarMode::Month) {
        if (const auto ziel = AddJahre(DisplayDate(), modus == CalendarMode::Decade ? delta * 10 : delta))
            SetDisplayDate(*ziel);
        return;
    }
    const DateTime anfang = ErsterDes(DisplayDate());
    std::optional<DateTime> ziel = AddMonate(anfang, delta);
    if (!ziel)
        return;
    const std::int32_t n = Anzahl();
    if (delta > 0 && n >= 2 && DisplayDateEnd()) {
        // Months the view can still advance until the last panel shows the end month. With January
        // first, three panels and the end in May, r is 4 + 1 - 3 = 2: a step of 3 is cut to 2 and
        // shows March to May. At 0 the view stays put.
        const std::int32_t r = JahrMonat(*DisplayDateEnd()) + 1 - n - JahrMonat(anfang);
        if (r <= 0)
            return;
        if (r < delta) {
            delta = r;
            ziel = AddMonate(anfang, r);
            if (!ziel)
                return;
        }
    }
    // The focus moves by the same, possibly shortened, step. This must happen before
    // SetDisplayDate, because AnzeigeGeaendert resets a focus date that is not found in the new
    // view to the display date.
    m_fokus = Kalenderregeln::KoerziereAnzeige(
        AddMonate(m_fokus, delta).value_or(*ziel), DisplayDateStart(), DisplayDateEnd());
    SetDisplayDate(*ziel);
    // Coercion may have left the display date somewhere other than ziel, so the focus is checked
    // against the view actually reached.
    if (!m_bloecke.empty() && !Finde(m_fokus).Gefunden)
        m_fokus = DisplayDate();
}

// Here art is 0 for back, 1 for forward and 2 for the title. A Kalenderknopf is checked by its own
// owner and kind, while other senders must be the very button held by the first block.
bool Calendar::IstMeinKnopf(UIElement* sender, std::int32_t art) const
{
    if (sender == nullptr)
        return false;
    // The runtime type has to be checked before the static_cast, as the sender can be any element.
    if (sender->LaufzeitTyp().IstGleichOderAbgeleitet(Kalenderknopf::kTyp)) {
        const auto* k = static_cast<const Kalenderknopf*>(sender);
        return k->Besitzer() == this && k->Art() == art;
    }
    if (m_bloecke.empty())
        return false;
    const Monatsblock& b = m_bloecke.front();
    const Button* erwartet = art == 0 ? b.Zurueckknopf.get() : art == 1 ? b.Vorknopf.get() : art == 2 ? b.Titelknopf.get() : nullptr;
    return erwartet != nullptr && erwartet == sender;
}

void Calendar::ZurueckGeklickt(UIElement* sender)
{
    if (IstMeinKnopf(sender, 0))
        Blaettere(-1);
}

void Calendar::VorGeklickt(UIElement* sender)
{
    if (IstMeinKnopf(sender, 1))
        Blaettere(1);
}

void Calendar::TitelGeklickt(UIElement* sender)
{
    if (!IstMeinKnopf(sender, 2))
        return;
    const CalendarMode m = DisplayMode();
    // Goes one level up through the numeric mode value, so the order of the enum matters. Decade
    // is the top level and a click there does nothing.
    if (m != CalendarMode::Decade)
        SetDisplayMode(static_cast<CalendarMode>(static_cast<std::uint8_t>(m) + 1));
}

// The way back down from TitelGeklickt: a decade cell leads to its year and a year cell to its
// month.
void Calendar::ButtonGeklickt(CalendarButton& zelle)
{
    if (zelle.Besitzer() != this || !zelle.HatDatum() || !zelle.IsEnabled())
        return;
    const DateTime d = zelle.Datum();
    if (DisplayMode() == CalendarMode::Year) {
        // The date has to be set before the mode, since ModusGeaendert takes the focus from the
        // display date when it enters the month view.
        SetDisplayDate(d);
        SetDisplayMode(CalendarMode::Month);
    } else if (DisplayMode() == CalendarMode::Decade) {
        const DateTime a = DisplayDate();
        // A decade cell supplies only the year and the displayed month is kept: 2027 clicked with
        // March 2024 displayed gives 1 March 2027.
        SetDisplayDate(DateTime(d.Year(), a.Month(), 1, 0, 0, 0, 0, a.Kind()));
        SetDisplayMode(CalendarMode::Year);
    }
    FokussiereAktuellen();
}

// --- Property changes ---

void Calendar::ModusGeaendert(CalendarMode alt, CalendarMode neu)
{
    // A range preview or click lock started in the old mode must not carry over into the new one.
    m_vorschauVon.reset();
    m_vorschauBis.reset();
    m_klicksperre = false;
    // Leaving the month view hands the focus date to the display date, and entering it does the
    // reverse. If the display date changes here, its event is raised before the mode event below.
    if (alt == CalendarMode::Month)
        SetDisplayDate(m_fokus);
    else if (neu == CalendarMode::Month)
        m_fokus = Koerziert(DisplayDate());
    Aktualisiere();
    MeldeModus(alt, neu);
}

namespace {

// Raises the event with the reused arguments, a fresh set while it is
// already being raised; the flag comes back also when a handler fails.
template <typename Args, typename Fuellen>
void MeldeMit(UIElement& quelle, const TypedRoutedEvent<Args>& ereignis, std::unique_ptr<Args>& args, bool& laeuft,
    Fuellen&& fuellen)
{
    // A handler may trigger the same event again. The nested call gets its own arguments, so the
    // values the outer handlers are still reading are not overwritten.
    std::unique_ptr<Args> frisch;
    Args* a = nullptr;
    if (laeuft) {
        frisch = std::make_unique<Args>(&ereignis);
        a = frisch.get();
    } else {
        if (!args)
            args = std::make_unique<Args>(&ereignis);
        a = args.get();
        // The reused object still carries the state of the last raise; a handled flag left over
        // would affect this one.
        a->SetHandled(false);
        a->SetSource(nullptr);
    }
    fuellen(*a);
    a->SetSource(&quelle);
    // The previous value is restored, not simply false: a nested call ends with the flag still
    // true, and only the outermost one sets it back to false.
    const bool vorher = laeuft;
    laeuft = true;
    struct Zurueck {
        bool& flag;
        bool wert;
        ~Zurueck() { flag = wert; }
    } zurueck{laeuft, vorher};
    quelle.RaiseEvent(*a);
}

}

void Calendar::MeldeModus(CalendarMode alt, CalendarMode neu)
{
    MeldeMit(*this, DisplayModeChangedEvent(), m_modusArgs, m_modusMeldet, [&](CalendarModeChangedEventArgs& a) {
        a.OldMode = alt;
        a.NewMode = neu;
    });
}

void Calendar::AnzeigeGeaendert(DateTime alt, DateTime neu)
{
    // Keeps the focus date as long as the new view still contains it, including as a neighbouring
    // month's day at the edge; otherwise the focus moves to the new display date.
    if (!Finde(m_fokus, neu).Gefunden)
        m_fokus = neu;
    // Refreshes before raising the event, so that handlers find the calendar already updated.
    Aktualisiere();
    if (m_imBau)
        return;
    MeldeMit(*this, DisplayDateChangedEvent(), m_anzeigeArgs, m_anzeigeMeldet, [&](CalendarDateChangedEventArgs& a) {
        a.RemovedDate = alt;
        a.AddedDate = neu;
    });
}

void Calendar::GrenzeGeaendert()
{
    // The order follows the dependencies: the end reads the start, the display date reads both,
    // and the focus date is fitted last to the settled limits.
    CoerceValue(DisplayDateStartProperty());
    CoerceValue(DisplayDateEndProperty());
    CoerceValue(DisplayDateProperty());
    m_fokus = Koerziert(m_fokus);
    Aktualisiere();
}

void Calendar::AuswahlartGeaendert(CalendarSelectionMode neu)
{
    // A selection is not converted between modes. The new mode begins empty and without an anchor
    // or preview from the old one.
    m_anker.reset();
    m_vorschauVon.reset();
    m_vorschauBis.reset();
    m_klicksperre = false;
    m_auswahl.SetzeModus(neu);
    m_auswahl.Clear();
    Aktualisiere();
}

void Calendar::SelectedDateGeaendert(const std::optional<DateTime>& alt, const std::optional<DateTime>& neu)
{
    // AuswahlGewechselt is writing the property from m_auswahl at this moment, or the rollback
    // below is running; replacing the selection again would go in a circle.
    if (m_auswahlAbgleich)
        return;
    std::exception_ptr fehler;
    try {
        if (!neu) {
            // Only the first entry is compared. Assigning the date that already leads a longer
            // selection therefore leaves the whole selection in place.
            if (!m_auswahl.Empty())
                m_auswahl.Clear();
        } else if (m_auswahl.Empty() || m_auswahl[0] != *neu) {
            m_auswahl.ReplaceWith(*neu);
        }
    } catch (const InvalidOperationException&) {
        // Only these two exception types count as a refused date and lead to the rollback; others
        // pass through to the caller.
        fehler = std::current_exception();
    } catch (const ArgumentException&) {
        fehler = std::current_exception();
    }
    if (!fehler)
        return;
    // Restores the old value under the flag, so the property again agrees with the selection and
    // the restoring is not itself treated as a new choice. The flag is also cleared when
    // SetSelectedDate throws.
    m_auswahlAbgleich = true;
    try {
        SetSelectedDate(alt);
    } catch (...) {
        m_auswahlAbgleich = false;
        throw;
    }
    m_auswahlAbgleich = false;
    // Reported only after the rollback, when property and flag are consistent again.
    Anwendung::MeldeAusnahme(fehler);
}

void Calendar::AuswahlGewechselt(const std::vector<DateTime>& hinzu, const std::vector<DateTime>& weg)
{
    // Carries the selection over into SelectedDate. The flag tells SelectedDateGeaendert that the
    // change comes from m_auswahl, and it must be cleared on an exception too, or later
    // assignments would be ignored.
    m_auswahlAbgleich = true;
    try {
        SetValue(SelectedDateProperty(), m_auswahl.Empty() ? std::nullopt : std::optional<DateTime>(m_auswahl[0]));
    } catch (...) {
        m_auswahlAbgleich = false;
        throw;
    }
    m_auswahlAbgleich = false;
    Aktualisiere();
    SelectionChangedEventArgs::Liste neu, alt;
    for (DateTime d : hinzu)
        neu.push_back(Objekt::Von(d));
    for (DateTime d : weg)
        alt.push_back(Objekt::Von(d));
    // Uses new arguments for each raise, unlike the events sent through MeldeMit, so nested
    // changes of the selection do not share an object.
    SelectionChangedEventArgs args(&SelectedDatesChangedEvent(), &neu, &alt);
    args.SetSource(this);
    RaiseEvent(args);
}

// --- Blackout and selection ---

bool Calendar::PrueferGesperrt(DateTime datum) const
{
    const Fund f = Finde(datum);
    if (!f.Gefunden || static_cast<std::size_t>(f.Panel) >= m_bloecke.size())
        return false;
    const Monatsblock& b = m_bloecke[static_cast<std::size_t>(f.Panel)];
    if (b.Tagesknoepfe.empty())
        return false;
    const CalendarDayButton& zelle = *b.Tagesknoepfe[static_cast<std::size_t>(f.Zelle)];
    // The position is calculated from the display date, while the cell may still hold another day.
    // Its flag is used only if the dates agree.
    if (!zelle.HatDatum() || zelle.Datum() != datum.Date())
        return false;
    return b.Sperren[static_cast<std::size_t>(f.Zelle)];
}

bool Calendar::WahlGesperrt(DateTime datum) const
{
    // The explicit list applies to any date, visible or not, so it is asked before the test that
    // depends on the cells.
    if (m_sperrliste && m_sperrliste->Contains(datum))
        return true;
    return PrueferGesperrt(datum);
}

void Calendar::Waehle(DateTime datum)
{
    if (SelectionMode() == CalendarSelectionMode::None || WahlGesperrt(datum))
        return;
    // A single day is passed as a range with equal ends. The third argument distinguishes
    // replacing the selection (true) from adding to it (false).
    m_auswahl.AddRange(datum, datum, true, SelectedDatesCollection::kTagesgrenze, SperrFunk());
}

void Calendar::Umschalten(DateTime datum)
{
    // The blackout test comes before the removal, so a blocked day that is already selected is not
    // deselected this way.
    if (SelectionMode() == CalendarSelectionMode::None || WahlGesperrt(datum))
        return;
    if (m_auswahl.Contains(datum)) {
        m_auswahl.Remove(datum);
        return;
    }
    // With one permitted date the new day has to replace the old one; the range modes add it
    // instead.
    if (SelectionMode() == CalendarSelectionMode::SingleDate)
        Waehle(datum);
    else
        m_auswahl.AddRange(datum, datum, false, SelectedDatesCollection::kTagesgrenze, SperrFunk());
}

void Calendar::PruefeAuswahl() const
{
    // The Peer methods report a calendar without selection as an error, whereas Waehle and
    // Umschalten silently do nothing.
    if (SelectionMode() == CalendarSelectionMode::None)
        throw InvalidOperationException("Der Kalender erlaubt keine Auswahl (SelectionMode = None).");
}

void Calendar::PeerWaehle(DateTime datum)
{
    PruefeAuswahl();
    Waehle(datum);
    // In the range modes the day also becomes the anchor from which a later extending click
    // measures its range.
    if (SelectionMode() == CalendarSelectionMode::SingleRange || SelectionMode() == CalendarSelectionMode::MultipleRange)
        m_anker = datum;
}

void Calendar::PeerFuegeHinzu(DateTime datum)
{
    PruefeAuswahl();
    // Adding a selected day again succeeds without effect, so this test must precede the one that
    // throws.
    if (m_auswahl.Contains(datum))
        return;
    // Outside MultipleRange a day can be added only to an empty selection, even if it would adjoin
    // the existing range.
    if (SelectionMode() != CalendarSelectionMode::MultipleRange && !m_auswahl.Empty())
        throw InvalidOperationException("Der Kalender erlaubt nur eine Auswahl.");
    m_auswahl.AddRange(datum, datum, false, SelectedDatesCollection::kTagesgrenze, SperrFunk());
}

void Calendar::PeerEntferne(DateTime datum)
{
    PruefeAuswahl();
    m_auswahl.Remove(datum);
}

void Calendar::TagGeklickt(CalendarDayButton& zelle)
{
    if (m_klicksperre || zelle.Besitzer() != this || !zelle.HatDatum() || zelle.IsBlackedOut())
        return;
    const DateTime d = zelle.Datum();
    // Bit 2 requests toggling and bit 4 extending. Both are read before the field is cleared, so
    // they apply to this one click.
    const bool umschalten = (m_klickzusatz & 2) != 0;
    const bool erweitern = (m_klickzusatz & 4) != 0;
    m_klickzusatz = 0;
    const auto grenze = SelectedDatesCollection::kTagesgrenze;
    switch (SelectionMode()) {
    case CalendarSelectionMode::SingleDate:
        if (umschalten)
            Umschalten(d);
        else
            Waehle(d);
        break;
    case CalendarSelectionMode::SingleRange:
        if (erweitern) {
            // Extending leaves the anchor alone: with the anchor on the 5th, a click on the 9th
            // spans 5 to 9, and another on the 3rd spans from 5 back to 3. Without an anchor the
            // focus date serves as the start.
            m_auswahl.AddRange(m_anker.value_or(m_fokus), d, true, grenze, SperrFunk());
        } else {
            Waehle(d);
            m_anker = d;
        }
        break;
    case CalendarSelectionMode::MultipleRange:
        if (erweitern) {
            // Extending alone replaces the selection, and extending while toggling adds the range
            // to it. A plain toggle leaves the anchor unchanged.
            m_auswahl.AddRange(m_anker.value_or(m_fokus), d, !umschalten, grenze, SperrFunk());
        } else if (!umschalten) {
            Waehle(d);
            m_anker = d;
        } else {
            Umschalten(d);
        }
        break;
    case CalendarSelectionMode::None:
        break;
    }
    // Has to follow the selection, because it moves m_fokus to d; done earlier, an extension
    // without an anchor would shrink to the clicked day. It also runs when the mode is None.
    AmTagGeklickt(d);
    MeldeTagBestaetigt(d);
}

void Calendar::AmTagGeklickt(DateTime d)
{
    m_fokus = Koerziert(d);
    // A clicked day may belong to a neighbouring month shown at the edge of a grid, in which case
    // the view is moved to its month first.
    if (MonatSichtbar(d)) {
        Aktualisiere();
    } else {
        SetDisplayDate(ZielAnzeige(d));
        // The limits can coerce the display date so that the month still is not shown. The cells
        // are then refreshed, but the focus is not moved.
        if (!MonatSichtbar(d)) {
            Aktualisiere();
            return;
        }
    }
    FokussiereAktuellen();
}

void Calendar::MeldeTagBestaetigt(DateTime d)
{
    // The callback is optional. An exception from it goes to Anwendung first and is thrown on only
    // if that reports it as not handled.
    if (!TagBestaetigt)
        return;
    try {
        TagBestaetigt(d);
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

// --- Texts ---

std::size_t Calendar::Titeltext(
    const Kalenderformat& format, DateTime datum, CalendarMode modus, char* puffer, std::size_t kapazitaet)
{
    // Writes without a terminating zero and returns the number of bytes, or 0 if formatting fails
    // or the buffer is too small. Callers must go by the length alone.
    if (modus == CalendarMode::Month || modus == CalendarMode::Year) {
        const std::int32_t n
            = format.Formatiere(datum, modus == CalendarMode::Month ? std::string_view(format.MonatJahr()) : "yyyy",
                puffer, kapazitaet);
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    }
    std::int32_t s = datum.Year() - datum.Year() % 10;
    // The end is calculated before the start is raised from 0 to 1. Thus 2024 gives 2020 to 2029,
    // and year 7 gives 1 to 9 rather than 1 to 10.
    const std::int32_t e = s >= 9990 ? 9999 : s + 9;
    if (s == 0)
        s = 1;
    const std::string text = std::to_string(s) + "\u2013" + std::to_string(e);
    if (text.size() > kapazitaet)
        return 0;
    std::memcpy(puffer, text.data(), text.size());
    return text.size();
}

// Follows the same length convention as Titeltext. If the date cannot be written the result is 0,
// even though the prefix already stands in the buffer.
std::size_t Calendar::HeuteText(const Kalenderformat& format, DateTime datum, char* puffer, std::size_t kapazitaet)
{
    const std::string_view heute = Standardtexte::Text(Standardtext::Heute);
    const std::size_t vorne = heute.size() + 2;
    if (vorne > kapazitaet)
        return 0;
    std::memcpy(puffer, heute.data(), heute.size());
    std::memcpy(puffer + heute.size(), ": ", 2);
    const std::int32_t n = format.Formatiere(datum, format.KurzesDatum(), puffer + vorne, kapazitaet - vorne);
    return n <= 0 ? 0 : vorne + static_cast<std::size_t>(n);
}

std::string Calendar::Zeitraum() const
{
    std::array<char, 160> puffer{};
    const Kalenderformat& format = WirksamesFormat();
    std::size_t n = Titeltext(format, DisplayDate(), DisplayMode(), puffer.data(), puffer.size());
    // Several panels are named by the first and last month: March with three panels gives March to
    // May. The other modes have a single title.
    if (DisplayMode() == CalendarMode::Month && Anzahl() > 1 && n > 0 && n + 3 < puffer.size()) {
        if (const auto letzter = ErsterMonat(DisplayDate(), Anzahl() - 1)) {
            // " – " is five bytes in UTF-8.
            constexpr std::string_view strich = " \u2013 ";
            if (n + strich.size() < puffer.size()) {
                std::memcpy(puffer.data() + n, strich.data(), strich.size());
                const std::size_t m = Titeltext(format, *letzter, CalendarMode::Month, puffer.data() + n + strich.size(),
                    puffer.size() - n - strich.size());
                // The dash counts only if the second title was written; otherwise n stays as it
                // was and the first title stands alone.
                n += m == 0 ? 0 : strich.size() + m;
            }
        }
    }
    return std::string(puffer.data(), n);
}

std::string Calendar::HeuteName() const
{
    std::array<char, 128> puffer{};
    const std::size_t n = HeuteText(WirksamesFormat(), Kalenderdienst::Heute(), puffer.data(), puffer.size());
    return std::string(puffer.data(), n);
}

std::string Calendar::Monatstitel(std::int32_t panel) const
{
    // Year and decade pages have one common title, so the panel number is ignored there.
    if (DisplayMode() != CalendarMode::Month)
        return Zeitraum();
    const auto erster = ErsterMonat(DisplayDate(), panel);
    if (!erster)
        return {};
    std::array<char, 64> puffer{};
    const std::size_t n = Titeltext(WirksamesFormat(), *erster, CalendarMode::Month, puffer.data(), puffer.size());
    return std::string(puffer.data(), n);
}

std::string Calendar::KnopfName(std::int32_t art, std::int32_t panel) const
{
    const auto stufe = static_cast<std::int32_t>(DisplayMode());
    if (art == 0)
        return std::string(Standardtexte::Text(static_cast<Standardtext>(
            static_cast<std::int32_t>(Standardtext::VorherigerMonat) + 2 * stufe)));
    if (art == 1)
        return std::string(Standardtexte::Text(static_cast<Standardtext>(
            static_cast<std::int32_t>(Standardtext::NaechsterMonat) + 2 * stufe)));
    if (art == 3)
        return HeuteName();
    return Monatstitel(panel);
}

std::int32_t Calendar::Wochennummer(std::int32_t panel, std::int32_t zeile) const
{
    const auto erster = ErsterMonat(DisplayDate(), panel);
    // 0 means that the panel's month lies beyond the year range.
    if (!erster)
        return 0;
    return Monatsraster::Fuer(*erster, FirstDayOfWeek()).Wochennummer(zeile, &WirksamesFormat());
}

std::int32_t Calendar::Anzahl() const noexcept
{
    if (!m_bloecke.empty())
        return static_cast<std::int32_t>(m_bloecke.size());
    // Multiplied in 64 bits and clamped so that large settings cannot overflow. The product may be
    // 0 or negative, which Finde checks for.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(m_spalten) * m_zeilen,
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

UIElement* Calendar::Tabelle() const
{
    // With several panels only the first block's grid is returned.
    if (DisplayMode() == CalendarMode::Month)
        return m_bloecke.empty() ? nullptr : m_bloecke.front().Gitter.get();
    return m_teilMonate.get();
}

// Appends to the list without clearing it and covers only the cells on display; selected days
// outside the view are missing. The pointers remain owned by the blocks.
void Calendar::SammleAuswahl(std::vector<CalendarDayButton*>& liste) const
{
    if (DisplayMode() != CalendarMode::Month)
        return;
    for (const Monatsblock& b : m_bloecke)
        for (const auto& zelle : b.Tagesknoepfe)
            if (zelle->HatDatum() && zelle->IsSelected())
                liste.push_back(zelle.get());
}

// --- Focus ---

void Calendar::FokusWechsel(UIElement* quelle, bool bekommen)
{
    if (quelle == nullptr)
        return;
    // The event can come from any child, so the runtime type is checked before each cast, and then
    // the owner, before the cell is believed to be this calendar's.
    if (quelle->LaufzeitTyp().IstGleichOderAbgeleitet(CalendarButton::kTyp)) {
        auto& zelle = static_cast<CalendarButton&>(*quelle);
        if (zelle.Besitzer() != this)
            return;
        m_fokusDrin = bekommen;
        // On the year and decade pages the focused cell steers the display date. In the month view
        // below it changes only m_fokus and the tab stop, so the view does not scroll.
        if (bekommen && zelle.HatDatum() && DisplayMode() != CalendarMode::Month)
            FolgeMonatsfokus(zelle.Datum());
    } else if (quelle->LaufzeitTyp().IstGleichOderAbgeleitet(CalendarDayButton::kTyp)) {
        auto& zelle = static_cast<CalendarDayButton&>(*quelle);
        if (zelle.Besitzer() != this)
            return;
        m_fokusDrin = bekommen;
        if (bekommen && zelle.HatDatum() && zelle.Datum() != m_fokus) {
            m_fokus = zelle.Datum();
            AktualisiereTabStop();
        }
    }
}

void Calendar::FolgeMonatsfokus(DateTime d)
{
    const DateTime a = DisplayDate();
    // A year cell supplies the month; a decade cell keeps the displayed one.
    const int monat = DisplayMode() == CalendarMode::Year ? d.Month() : a.Month();
    if (d.Year() == a.Year() && monat == a.Month())
        return;
    // Keeps the displayed day where the month allows it: from 31 March to April gives 30 April,
    // and from 29 February 2024 to 2025 gives the 28th.
    const int tag = std::min(a.Day(), DateTime::DaysInMonth(d.Year(), monat));
    SetDisplayDate(DateTime(d.Year(), monat, tag, 0, 0, 0, 0, a.Kind()));
}

void Calendar::FokussiereMonatsknopf()
{
    // A negative index means there is no matching cell, and the focus stays where it is.
    const std::int32_t i = AktuellerMonatsknopf();
    if (i < 0)
        return;
    CalendarButton& zelle = *m_monatsknoepfe[static_cast<std::size_t>(i)];
    if (!zelle.IsFocused())
        zelle.Focus();
}

void Calendar::FokussiereAktuellen()
{
    if (DisplayMode() != CalendarMode::Month) {
        FokussiereMonatsknopf();
        return;
    }
    if (CalendarDayButton* ziel = ZielKnopf(); ziel != nullptr && !ziel->IsFocused())
        ziel->Focus();
}

bool Calendar::FokusImGitter() const
{
    for (const Monatsblock& b : m_bloecke)
        for (const auto& zelle : b.Tagesknoepfe)
            if (zelle->IsFocused())
                return true;
    for (const auto& zelle : m_monatsknoepfe)
        if (zelle->IsFocused())
            return true;
    return false;
}

Graphics::Size Calendar::ArrangeOverride(double width, double height)
{
    const Graphics::Size groesse = Control::ArrangeOverride(width, height);
    // A requested focus change waits until the base class has arranged the children. The flag is
    // cleared first, so a layout pass set off by the focus does not repeat it.
    if (m_neufokus) {
        m_neufokus = false;
        FokussiereAktuellen();
    }
    return groesse;
}

// --- Today ---

void Calendar::OnRender(Graphics::DrawingContext& kontext)
{
    Control::OnRender(kontext);
    // Registration happens once, at the first rendering. The constructor could not do it, because
    // shared_from_this works only after a shared_ptr owns the object.
    if (!m_gemeldet) {
        m_gemeldet = true;
        Tageswechsel::Melde(std::static_pointer_cast<Calendar>(shared_from_this()));
    }
    PruefeHeute();
}

void Calendar::PruefeHeute()
{
    const DateTime t = Kalenderdienst::Heute();
    // This runs at each rendering, so an unchanged date must leave at once.
    if (t == m_letztesHeute)
        return;
    m_letztesHeute = t;
    AktualisiereHeute();
    if (DisplayMode() != CalendarMode::Month)
        return;
    const bool markieren = IsTodayHighlighted();
    // Only the today marks are updated, without a full refresh. When the day changes from the 14th
    // to the 15th, the first cell loses its mark and the second gains it; with highlighting off,
    // all cells are unmarked.
    for (const Monatsblock& b : m_bloecke)
        for (const auto& zelle : b.Tagesknoepfe)
            if (zelle->HatDatum())
                zelle->SetzeHeute(markieren && zelle->Datum() == t);
    AutomationBeobachtung::Geaendert(this);
}

void Calendar::OnThemeChanged(const UI::Theme& alt, const UI::Theme& neu)
{
    Control::OnThemeChanged(alt, neu);
    AktualisiereKopfNachThemewechsel();
}

std::unique_ptr<AutomationPeer> Calendar::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::CalendarAutomationPeer>(*this);
}

}
