/*
 * Declares the calendar control together with the event args it raises and the per-panel record of
 * its template parts. Settings such as the display date, the limits and the selected date live in
 * registered properties that the getters and setters only pass through, while the focus date, the
 * anchor and the found parts are plain members. Clicks, focus changes and the check for today come
 * in through public entry points, and changed property values through private methods taking the
 * old and new value. DatePicker hosts one of these: it hands over format, limits and date on
 * opening and gets the chosen day back through TagBestaetigt.
 */
#pragma once
// A calendar of one to twelve month panels, or the twelve months of a year,
// or the years of a decade. The user pages through them with the header
// buttons, climbs with the title and comes back down with a month or year
// cell, and selects days in one of four modes. It marks today (and moves
// the mark at midnight), can show week numbers, hides days outside its
// display range and refuses the days its blackout predicate names. Its look
// is its template's; the calendar finds the parts by name and fills every
// cell on each refresh, writing only what changed.

#include "ui/controls/basic/date/Kalenderauswahl.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/basic/date/Tageswechsel.h"
#include "ui/controls/items/Selector.h"
#include "ui/framework/styling/Control.h"

#include "base/DateTime.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

// These types appear below only behind shared pointers and references, so a declaration is enough
// and the header need not include their definitions.
class Kalenderformat;
class Panel;
class Zelltext;

enum class CalendarMode : std::uint8_t { Month = 0, Year = 1, Decade = 2 };
enum class CalendarSelectionMode : std::uint8_t { SingleDate = 0, SingleRange = 1, MultipleRange = 2, None = 3 };

// Either date may be empty. DatePicker raises its own SelectedDateChanged with this type too: a
// first pick of 5 March carries no RemovedDate and 5 March as AddedDate, and clearing it again
// carries the reverse.
class CalendarDateChangedEventArgs final : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
    std::optional<DateTime> RemovedDate;
    std::optional<DateTime> AddedDate;
};

class CalendarModeChangedEventArgs final : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
    CalendarMode OldMode = CalendarMode::Month;
    CalendarMode NewMode = CalendarMode::Month;
};

// One month panel and the parts bound to it.
struct Monatsblock {
    // The default 0 is also a valid panel number, so a new block has to be given its own index
    // when it is one of several.
    std::int32_t Index = 0;
    std::shared_ptr<Kalendermonat> Steuerelement;
    std::vector<std::shared_ptr<CalendarDayButton>> Tagesknoepfe;
    std::vector<std::shared_ptr<Kalenderzeile>> Zeilen;
    std::vector<std::shared_ptr<Zelltext>> Wochennummern;
    std::shared_ptr<Zelltext> Eckfeld;
    std::vector<std::shared_ptr<Kalenderkopf>> Spaltenkoepfe;
    std::vector<std::shared_ptr<Zelltext>> Wochentagtexte;
    std::shared_ptr<Zelltext> Titelfeld;
    std::shared_ptr<Kalendergitter> Gitter;
    std::shared_ptr<Button> Titelknopf, Zurueckknopf, Vorknopf;
    // One handle for each of the three buttons above, in the same order. Button and handle belong
    // together: when a block is released, the handle must still be there to take the handler off
    // its button.
    HandlerZeiger TitelHandler, ZurueckHandler, VorHandler;
    // Has a fixed size of 42, unlike the vectors above, which grow with the parts found. An index
    // into it must stay between 0 and 41, whatever the template supplies.
    std::array<bool, 42> Sperren{};
    // DateTime has no empty state of its own, so this flag has to tell whether Monatsanfang names
    // a month or still holds its default.
    bool HatMonat = false;
    DateTime Monatsanfang;
};

class Calendar : public Control, public IHeuteAnzeige {
    // The macro leaves the access public: the members that follow are called from outside the
    // class, DatePicker among the callers, although no access label is written here.
    ZERANT_TYP(Calendar, Control)

    Calendar();
    ~Calendar() override;

    using Sperrpraedikat = std::shared_ptr<const Sperrpruefung>;
    using Format = std::shared_ptr<const Kalenderformat>;

    // The properties are reached through static functions, not static objects, so no code depends
    // on the order in which globals of different source files are initialised.
    static const ZerantProperty<DateTime>& DisplayDateProperty();
    static const ZerantProperty<std::optional<DateTime>>& DisplayDateStartProperty();
    static const ZerantProperty<std::optional<DateTime>>& DisplayDateEndProperty();
    static const ZerantProperty<CalendarMode>& DisplayModeProperty();
    static const ZerantProperty<CalendarSelectionMode>& SelectionModeProperty();
    static const ZerantProperty<std::optional<DateTime>>& SelectedDateProperty();
    static const ZerantProperty<std::optional<std::int32_t>>& FirstDayOfWeekProperty();
    static const ZerantProperty<bool>& IsTodayHighlightedProperty();
    static const ZerantProperty<bool>& ShowWeekNumbersProperty();
    static const ZerantProperty<Format>& KalenderformatProperty();
    static const ZerantProperty<Sperrpraedikat>& IstGesperrtProperty();

    static const TypedRoutedEvent<SelectionChangedEventArgs>& SelectedDatesChangedEvent();
    static const TypedRoutedEvent<CalendarDateChangedEventArgs>& DisplayDateChangedEvent();
    static const TypedRoutedEvent<CalendarModeChangedEventArgs>& DisplayModeChangedEvent();

    DateTime DisplayDate() const { return GetValue(DisplayDateProperty()); }
    void SetDisplayDate(DateTime v) { SetValue(DisplayDateProperty(), v); }
    std::optional<DateTime> DisplayDateStart() const { return GetValue(DisplayDateStartProperty()); }
    // Passing an empty optional removes the limit on this side. A caller that replaces limits and
    // selection together should follow DatePicker's order: clear the selected date, set both
    // limits, then set the date.
    void SetDisplayDateStart(std::optional<DateTime> v) { SetValue(DisplayDateStartProperty(), v); }
    std::optional<DateTime> DisplayDateEnd() const { return GetValue(DisplayDateEndProperty()); }
    void SetDisplayDateEnd(std::optional<DateTime> v) { SetValue(DisplayDateEndProperty(), v); }
    CalendarMode DisplayMode() const { return GetValue(DisplayModeProperty()); }
    void SetDisplayMode(CalendarMode v) { SetValue(DisplayModeProperty(), v); }
    CalendarSelectionMode SelectionMode() const { return GetValue(SelectionModeProperty()); }
    void SetSelectionMode(CalendarSelectionMode v) { SetValue(SelectionModeProperty(), v); }
    std::optional<DateTime> SelectedDate() const { return GetValue(SelectedDateProperty()); }
    void SetSelectedDate(std::optional<DateTime> v) { SetValue(SelectedDateProperty(), v); }
    // The set day, else the effective format's first day.
    std::int32_t FirstDayOfWeek() const;
    // Setter and getter differ in type on purpose. An empty value gives the choice back to the
    // format, and the getter then returns the format's day, so it cannot tell whether a day was
    // set. Read the property itself to find out.
    void SetFirstDayOfWeek(std::optional<std::int32_t> v) { SetValue(FirstDayOfWeekProperty(), v); }
    bool IsTodayHighlighted() const { return GetValue(IsTodayHighlightedProperty()); }
    void SetIsTodayHighlighted(bool v) { SetValue(IsTodayHighlightedProperty(), v); }
    bool ShowWeekNumbers() const { return GetValue(ShowWeekNumbersProperty()); }
    void SetShowWeekNumbers(bool v) { SetValue(ShowWeekNumbersProperty(), v); }
    // The set format, else Kalenderformat::Aktuell.
    const Kalenderformat& WirksamesFormat() const;
    // The pointee is const and shared, so one format can serve many calendars. To change the look,
    // pass another format object; altering the old one behind the pointer would not go through the
    // property.
    void SetKalenderformat(Format v) { SetValue(KalenderformatProperty(), std::move(v)); }
    void SetIstGesperrt(Sperrpraedikat v) { SetValue(IstGesperrtProperty(), std::move(v)); }

    // The collection is a member and is handed out by reference, so the reference must not outlive
    // the calendar.
    SelectedDatesCollection& SelectedDates() noexcept { return m_auswahl; }
    // Created on first use.
    CalendarBlackoutDatesCollection& BlackoutDates();

    // Columns and rows of month panels (1 to 12 panels are built).
    std::int32_t MonatsSpalten() const noexcept { return m_spalten; }
    std::int32_t MonatsZeilen() const noexcept { return m_zeilen; }
    // Columns times rows gives the panel count, which has to land between 1 and 12: 3 by 4 is the
    // most, 2 by 1 shows two months side by side.
    void SetzeMonatsraster(std::int32_t spalten, std::int32_t zeilen);

    DateTime Fokusdatum() const noexcept { return m_fokus; }
    std::optional<DateTime> Anker() const noexcept { return m_anker; }
    // Called after every handled day click.
    std::function<void(DateTime)> TagBestaetigt;

    // --- What the accessibility layer calls ---
    std::int32_t Anzahl() const noexcept;
    UIElement* Tabelle() const;
    std::string KnopfName(std::int32_t art, std::int32_t panel) const;
    std::string Monatstitel(std::int32_t panel) const;
    std::int32_t Wochennummer(std::int32_t panel, std::int32_t zeile) const;
    // Fills the caller's vector with plain pointers that own nothing. Use them at once, since a
    // new template may replace the buttons.
    void SammleAuswahl(std::vector<CalendarDayButton*>& liste) const;
    void PeerWaehle(DateTime datum);
    void PeerFuegeHinzu(DateTime datum);
    void PeerEntferne(DateTime datum);
    void PruefeAuswahl() const;
    std::string Zeitraum() const;
    std::string HeuteName() const;

    // --- Month arithmetic ---
    static std::int32_t JahrMonat(DateTime d) noexcept { return d.Year() * 12 + d.Month(); }
    // An empty result takes the place of an exception, as the function is noexcept. Callers must
    // test it before they use the date; the same holds for the next two functions.
    static std::optional<DateTime> AddMonate(DateTime d, std::int32_t n) noexcept;
    static std::optional<DateTime> AddJahre(DateTime d, std::int32_t n) noexcept;
    static std::optional<DateTime> ErsterMonat(DateTime d, std::int32_t i) noexcept;
    bool MonatSichtbar(DateTime d) const;
    DateTime ZielAnzeige(DateTime d) const;
    // Zelle starts at -1, which is no cell index, and Panel at 0, which is a real panel. Test
    // Gefunden before using either.
    struct Fund {
        bool Gefunden = false;
        std::int32_t Panel = 0;
        std::int32_t Zelle = -1;
    };
    // Takes the display date as an argument, so a caller can ask where a date would lie before the
    // calendar has moved there. The private overload asks for the current display date.
    Fund Finde(DateTime datum, DateTime anzeige) const;
    void Blaettere(std::int32_t delta);

    // --- Texts (UTF-8 into the buffer; 0 when it does not fit) ---
    static std::size_t Titeltext(
        const Kalenderformat& format, DateTime datum, CalendarMode modus, char* puffer, std::size_t kapazitaet);
    static std::size_t HeuteText(const Kalenderformat& format, DateTime datum, char* puffer, std::size_t kapazitaet);

    // --- Selection and blackout ---
    bool PrueferGesperrt(DateTime datum) const;
    bool WahlGesperrt(DateTime datum) const;
    void Waehle(DateTime datum);
    void Umschalten(DateTime datum);

    // --- What cells and the notifier call ---
    void PruefeHeute() override;
    // The calls from here to FokusWechsel are public because the cells and buttons make them from
    // outside; application code has no need of them.
    void MonatsvorlageAngewendet(Kalendermonat& monat);
    void TagGeklickt(CalendarDayButton& zelle);
    void ButtonGeklickt(CalendarButton& zelle);
    void ZurueckGeklickt(UIElement* sender);
    void VorGeklickt(UIElement* sender);
    void TitelGeklickt(UIElement* sender);
    void HeuteGeklickt(UIElement*) {}
    void FokusWechsel(UIElement* quelle, bool bekommen);

    // --- The refresh and what it is made of ---
    void Aktualisiere();
    void AktualisiereTabStop();
    void AktualisiereHeute();
    void AktualisiereKopfNachThemewechsel();
    // Returns a plain pointer that may be null and owns nothing, so look it up again after a
    // refresh and do not store it.
    CalendarDayButton* ZielKnopf() const;
    std::int32_t AktuellerMonatsknopf() const;
    void FokussiereAktuellen();
    bool FokusImGitter() const;

    const std::vector<Monatsblock>& Bloecke() const noexcept { return m_bloecke; }
    const std::vector<std::shared_ptr<CalendarButton>>& Monatsknoepfe() const noexcept { return m_monatsknoepfe; }
    DateTime LetztesHeute() const noexcept { return m_letztesHeute; }

    // The shared number strings "1" to "53".
    static const std::u16string& Zahl(std::int32_t n);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    void OnApplyTemplate() override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    void OnThemeChanged(const UI::Theme& alt, const UI::Theme& neu) override;

private:
    // The collection reaches private members here, so a change to the selection state below has to
    // be checked against its code as well.
    friend class SelectedDatesCollection;
    struct Registrierung;
    static const Registrierung& R();

    DateTime Koerziert(DateTime d) const;
    // Reads DisplayDate on every call. While the display date is being changed, pass the intended
    // one to the public overload.
    Fund Finde(DateTime datum) const { return Finde(datum, DisplayDate()); }
    const Sperrpruefung& SperrFunk();
    bool IstMeinKnopf(UIElement* sender, std::int32_t art) const;
    void AnzeigeGeaendert(DateTime alt, DateTime neu);
    void GrenzeGeaendert();
    void ModusGeaendert(CalendarMode alt, CalendarMode neu);
    void AuswahlartGeaendert(CalendarSelectionMode neu);
    void SelectedDateGeaendert(const std::optional<DateTime>& alt, const std::optional<DateTime>& neu);
    void AmTagGeklickt(DateTime d);
    void MeldeTagBestaetigt(DateTime d);
    void FolgeMonatsfokus(DateTime d);
    void FokussiereMonatsknopf();
    void AuswahlGewechselt(const std::vector<DateTime>& hinzu, const std::vector<DateTime>& weg);

    void LoeseTeile();
    void LoeseBlock(Monatsblock& block);
    // The parts come as shared pointers because the block keeps them. A template need not supply
    // each one, so any of them can be null.
    void BaueMonatsteile(Monatsblock& block, const std::shared_ptr<Panel>& tage,
        const std::shared_ptr<Panel>& wochentage, const std::shared_ptr<Kalendergitter>& gitter,
        const std::shared_ptr<Button>& titel, const std::shared_ptr<Button>& zurueck,
        const std::shared_ptr<Button>& vor);
    void BaueWeitere();
    void MerkeKnopf(Button* knopf, std::int32_t art, std::int32_t panel);
    void ZeigeEbene(CalendarMode modus);
    void AktualisiereJahre(const Kalenderformat& format, DateTime anzeige, CalendarMode modus,
        std::optional<DateTime> start, std::optional<DateTime> ende);
    void AktualisiereTitel(const Kalenderformat& format, DateTime datum, CalendarMode modus, std::int32_t panel);
    void AktualisiereKopf(const Kalenderformat& format, std::int32_t panel, std::int32_t ersterTag);
    // Writing class in front of the type also declares it in this namespace, which suffices for a
    // reference and spares the header another include.
    void AktualisiereWochennummern(const Kalenderformat& format, std::int32_t panel, const class Monatsraster& raster);
    void AktualisiereNavigation(DateTime anzeige, CalendarMode modus, std::optional<DateTime> start,
        std::optional<DateTime> ende);
    void SetzeKopfknopf(Button* knopf, bool gezeigt, bool erlaubt);
    void MeldeModus(CalendarMode alt, CalendarMode neu);

    // Gets this while the calendar is still being built. The members below do not exist at that
    // point, so the collection's constructor may store the pointer but must not call back through
    // it. Being declared first, it is also destroyed after the members below.
    SelectedDatesCollection m_auswahl{this};
    // Null until BlackoutDates is called for the first time, so code that only wants to read the
    // list must test the pointer.
    std::unique_ptr<CalendarBlackoutDatesCollection> m_sperrliste;
    std::unique_ptr<Sperrpruefung> m_sperrFunk;
    std::vector<Monatsblock> m_bloecke;
    std::vector<std::shared_ptr<CalendarButton>> m_monatsknoepfe;
    std::shared_ptr<Panel> m_teilRaster;
    std::shared_ptr<Kalenderraster> m_teilMonate;
    std::shared_ptr<FrameworkElement> m_teilMonat;
    std::shared_ptr<Button> m_teilHeute;
    HandlerZeiger m_heuteHandler;
    // Weak, unlike the part pointers above: it does not keep the panel alive and has to be locked
    // and tested at each use.
    std::weak_ptr<Panel> m_heutePanel;
    // Starts at 0, outside the valid range, so code that divides by the columns or rows must not
    // run before a grid has been set.
    std::int32_t m_spalten = 0;
    std::int32_t m_zeilen = 0;
    DateTime m_fokus;
    // Empty while there is no fixed end from which a range could be extended; Anker hands this
    // state on unchanged.
    std::optional<DateTime> m_anker;
    // The two ends belong together: set and clear them as a pair, or a half-open range remains.
    std::optional<DateTime> m_vorschauVon, m_vorschauBis;
    std::uint8_t m_klickzusatz = 0;
    bool m_klicksperre = false;
    DateTime m_letztesHeute;
    bool m_auswahlAbgleich = false;
    bool m_fokusDrin = false;
    bool m_neufokus = false;
    bool m_gemeldet = false;
    bool m_imBau = false;
    bool m_modusMeldet = false;
    bool m_anzeigeMeldet = false;
    std::unique_ptr<CalendarDateChangedEventArgs> m_anzeigeArgs;
    std::unique_ptr<CalendarModeChangedEventArgs> m_modusArgs;
    // Room for 160 bytes, not 160 characters. The texts are UTF-8, where a letter such as ä takes
    // two bytes, so a long month name uses it up sooner than its length suggests.
    std::array<char, 160> m_titelpuffer{};

    friend class CalendarDayButton;
};

}
