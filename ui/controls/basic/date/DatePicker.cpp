/*
 * Implements a date field with a text box and a drop-down calendar, and keeps the typed text, the
 * Text property and the selected date in step. Typing flows from the box through FeldGeaendert
 * into Text and is read by Uebernimm on Enter or when the box loses the focus; Lies turns it into
 * a date. A new date runs through DatumGeaendert, which refreshes limits, text and calendar and
 * then raises the event. Two flags break the circle: m_ausFeld while text passes between box and
 * property, m_schreibt while the picker writes text itself. The calendar gets its settings from
 * OffenGeaendert on opening and answers through Gewaehlt.
 */
#include "ui/controls/basic/date/DatePicker.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/basic/date/Datumsleser.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalenderregeln.h"
#include "ui/controls/basic/date/Segmente.h"
#include "ui/controls/basic/date/Wahlhilfe.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <array>
#include <vector>

namespace Zerant::UI {

namespace {

constexpr const char* kTeilText = "PART_Text";
// As many segments as a segmented field shows.
constexpr std::size_t kTeile = 32;

// Coerces DisplayDate again after a limit has moved. That coercion reads both limits, so this has
// to come after they have settled.
void Auffrischen(ZerantObject& o) { static_cast<DatePicker&>(o).CoerceValue(DatePicker::DisplayDateProperty()); }

// The numbers and words of a typed date, in their order.
struct Stueck {
    // Text is a view into the typed string, so a piece must not outlive the string it was cut
    // from.
    bool Zahl = false;
    std::string_view Text;
};

bool IstZiffer(char c) noexcept { return c >= '0' && c <= '9'; }

// Counts every byte from 0x80 up as a letter, since those bytes make up the non-ASCII letters of
// UTF-8; that keeps März in one piece. The cast is needed because char may be signed, and such a
// byte would then compare as negative. The index must lie inside the text.
bool IstBuchstabe(std::string_view text, std::size_t i) noexcept
{
    const auto c = static_cast<unsigned char>(text[i]);
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// 1 to 12 for a month's name or short name, any case; 0 for a weekday's
// name (it is skipped); -1 for any other word.
std::int32_t Monatswort(std::string_view wort, const Kalenderformat& format)
{
    // Both sides are put in upper case, so MARCH, March and march match alike. Months are tried
    // before weekdays, so a short form that stands for both is read as the month.
    const std::string gross = GrossInvariant(wort);
    for (std::int32_t m = 0; m < 12; ++m) {
        const auto i = static_cast<std::size_t>(m);
        if (gross == GrossInvariant(format.Monate()[i]) || gross == GrossInvariant(format.MonateKurz()[i]))
            return m + 1;
    }
    for (std::size_t t = 0; t < 7; ++t) {
        if (gross == GrossInvariant(format.Wochentage()[t]) || gross == GrossInvariant(format.WochentageKurz()[t]))
            return 0;
    }
    // A month's short name may be written with its dot in the pattern.
    if (!gross.empty() && gross.back() == '.')
        return Monatswort(wort.substr(0, wort.size() - 1), format);
    // The step above drops one dot per call and the word gets shorter each time, so the recursion
    // ends: "Mon." is first compared as it stands, then as "Mon". Only a word that fails without
    // its dot as well arrives here.
    return -1;
}

// Day, month and year in the order the pattern gives them; those it lacks
// follow in that order.
std::array<Segmentart, 3> Reihenfolge(std::string_view muster)
{
    std::array<Segmentteil, kTeile> teile{};
    bool ueberlauf = false;
    // Overflow is no error here: parts beyond the 32nd are left out, and a kind missing because of
    // that is added at the end.
    const std::int32_t n = Segmente::Zerlege(muster, teile.data(), static_cast<std::int32_t>(teile.size()), ueberlauf);
    std::array<Segmentart, 3> reihe{};
    std::size_t anzahl = 0;
    // Takes each kind once, at its first place. Only the first anzahl entries count, because the
    // rest of the array still holds default values that would look like a real kind.
    const auto nimm = [&](Segmentart art) {
        for (std::size_t i = 0; i < anzahl; ++i) {
            if (reihe[i] == art)
                return;
        }
        if (anzahl < reihe.size())
            reihe[anzahl++] = art;
    };
    for (std::int32_t i = 0; i < n; ++i) {
        const Segmentart art = teile[static_cast<std::size_t>(i)].Art;
        if (art == Segmentart::Tag)
            nimm(Segmentart::Tag);
        else if (art == Segmentart::Monat || art == Segmentart::Monatsname)
            nimm(Segmentart::Monat);
        else if (Segmente::IstJahr(art))
            nimm(Segmentart::Jahr);
    }
    // Adds whatever the pattern lacked, so the result holds three different kinds for any pattern.
    // One with only month and year gives Monat, Jahr, Tag; an empty one gives Tag, Monat, Jahr.
    nimm(Segmentart::Tag);
    nimm(Segmentart::Monat);
    nimm(Segmentart::Jahr);
    return reihe;
}

}

// --- Registration ---

struct DatePicker::Registrierung {
    // Runs once, from the first constructor. Each property and event registers itself in a static
    // local when its function is first called, so the calls below have all of them registered
    // before the first picker is in use. A new property belongs in this list too.
    Registrierung()
    {
        // The picker itself takes no focus; the text box inside does, which is why the code below
        // calls Focus on m_text.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        SelectedDateProperty();
        DisplayDateProperty();
        DisplayDateStartProperty();
        DisplayDateEndProperty();
        IsDropDownOpenProperty();
        IsTodayHighlightedProperty();
        FirstDayOfWeekProperty();
        SelectedDateFormatProperty();
        CustomDateFormatProperty();
        PlaceholderTextProperty();
        TextProperty();
        KalenderformatProperty();
        IstGesperrtProperty();
        TextfeldFokusPropertyKey();
        PlatzhalterAnzeigePropertyKey();
        SelectedDateChangedEvent();
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, PreviewKeyDownEvent(), [](UIElement& s, KeyEventArgs& e) { static_cast<DatePicker&>(s).Taste(e); });
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, GotFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<DatePicker&>(s).FokusWechsel(e.Source(), true); }, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<DatePicker&>(s).FokusWechsel(e.Source(), false); },
            true);
        // The handler hears the text changes of any text box below the picker, so FeldGeaendert
        // has to compare the source with m_text before it takes the text over.
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, TextBoxBase::TextChangedEvent(),
            [](UIElement& s, RoutedEventArgs& e) { static_cast<DatePicker&>(s).FeldGeaendert(e.Source()); }, true);
    }
};

const DatePicker::Registrierung& DatePicker::R()
{
    static const Registrierung r;
    return r;
}

const ZerantProperty<std::optional<DateTime>>& DatePicker::SelectedDateProperty()
{
    static const auto& p = ZerantProperty<std::optional<DateTime>>::Register<DatePicker>("SelectedDate",
        {.Changed = [](ZerantObject& o, const std::optional<DateTime>& alt,
                        const std::optional<DateTime>& neu) { static_cast<DatePicker&>(o).DatumGeaendert(alt, neu); },
            .Coerce = [](ZerantObject&, const std::optional<DateTime>& v) -> std::optional<DateTime> {
                if (!v)
                    return std::nullopt;
                // Drops the time of day, so 5 March 14:30 becomes 5 March 0:00. Comparing with the
                // result of Lies, which has no time either, therefore works by plain equality.
                return v->Date();
            }});
    return p;
}

// Has no change callback: the value is read in OffenGeaendert, so setting it while the calendar is
// open shows only at the next opening. The same goes for IsTodayHighlighted and FirstDayOfWeek.
const ZerantProperty<DateTime>& DatePicker::DisplayDateProperty()
{
    static const auto& p = ZerantProperty<DateTime>::Register<DatePicker>("DisplayDate",
        {.Coerce = [](ZerantObject& o, const DateTime& v) {
            // The default stands for "not set" and keeps its place.
            if (v.Ticks() == 0)
                return v;
            auto& d = static_cast<DatePicker&>(o);
            return Kalenderregeln::KoerziereAnzeige(v, d.DisplayDateStart(), d.DisplayDateEnd());
        }});
    return p;
}

const ZerantProperty<std::optional<DateTime>>& DatePicker::DisplayDateStartProperty()
{
    static const auto& p = ZerantProperty<std::optional<DateTime>>::Register<DatePicker>("DisplayDateStart",
        {.Changed =
                [](ZerantObject& o, const auto&, const auto&) {
                    // The end is coerced before the display date, because its coercion reads the
                    // new start and the display date then depends on both.
                    static_cast<DatePicker&>(o).CoerceValue(DisplayDateEndProperty());
                    Auffrischen(o);
                },
            .Coerce =
                [](ZerantObject& o, const std::optional<DateTime>& v) {
                    // The selected date takes part in the coercion, so DatumGeaendert has to
                    // trigger it again whenever that date changes.
                    return Kalenderregeln::KoerziereStart(v, static_cast<DatePicker&>(o).SelectedDate());
                }});
    return p;
}

const ZerantProperty<std::optional<DateTime>>& DatePicker::DisplayDateEndProperty()
{
    static const auto& p = ZerantProperty<std::optional<DateTime>>::Register<DatePicker>("DisplayDateEnd",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Auffrischen(o); },
            .Coerce =
                [](ZerantObject& o, const std::optional<DateTime>& v) {
                    auto& d = static_cast<DatePicker&>(o);
                    return Kalenderregeln::KoerziereEnde(v, d.DisplayDateStart(), d.SelectedDate());
                }});
    return p;
}

const ZerantProperty<bool>& DatePicker::IsDropDownOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<DatePicker>("IsDropDownOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) { static_cast<DatePicker&>(o).OffenGeaendert(neu); },
            .Coerce = &Wahlhilfe::Offen});
    return p;
}

const ZerantProperty<bool>& DatePicker::IsTodayHighlightedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<DatePicker>("IsTodayHighlighted", {.DefaultValue = true});
    return p;
}

const ZerantProperty<std::optional<std::int32_t>>& DatePicker::FirstDayOfWeekProperty()
{
    // Empty leaves the first day to the calendar's format. A set day must be 0 to 6; 7 is refused
    // here and never reaches the calendar.
    static const auto& p = ZerantProperty<std::optional<std::int32_t>>::Register<DatePicker>("FirstDayOfWeek",
        {.Validate = [](const std::optional<std::int32_t>& t) { return !t || (*t >= 0 && *t <= 6); }});
    return p;
}

const ZerantProperty<DatePickerFormat>& DatePicker::SelectedDateFormatProperty()
{
    static const auto& p = ZerantProperty<DatePickerFormat>::Register<DatePicker>("SelectedDateFormat",
        {.DefaultValue = DatePickerFormat::Short,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DatePicker&>(o).Zeige(); },
            .Validate = [](const DatePickerFormat& f) { return static_cast<std::uint8_t>(f) <= 2; }});
    return p;
}

const ZerantProperty<DatePicker::Textwert>& DatePicker::CustomDateFormatProperty()
{
    static const auto& p = ZerantProperty<Textwert>::Register<DatePicker>("CustomDateFormat",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DatePicker&>(o).Zeige(); }});
    return p;
}

const ZerantProperty<DatePicker::Textwert>& DatePicker::PlaceholderTextProperty()
{
    static const auto& p = ZerantProperty<Textwert>::Register<DatePicker>("PlaceholderText",
        {.Changed = [](ZerantObject& o, const auto&, const Textwert& neu) {
            // The text to show goes into a separate read-only property, so PlaceholderText keeps
            // what the program set. Only a missing value brings the standard text; an empty string
            // counts as set and shows no placeholder.
            o.SetValue(PlatzhalterAnzeigePropertyKey(),
                neu ? neu : Textwert(std::string(Standardtexte::Text(Standardtext::DatumWaehlen))));
        }});
    return p;
}

const ZerantProperty<DatePicker::Textwert>& DatePicker::TextProperty()
{
    // Default and coercion both replace a missing value by an empty string, so Text can be read
    // without a test.
    static const auto& p = ZerantProperty<Textwert>::Register<DatePicker>("Text",
        {.DefaultValue = std::string(),
            .Changed = [](ZerantObject& o, const auto&, const Textwert& neu) { static_cast<DatePicker&>(o).TextGeaendert(neu); },
            .Coerce = [](ZerantObject&, const Textwert& v) { return v ? v : Textwert(std::string()); }});
    return p;
}

const ZerantProperty<DatePicker::Format>& DatePicker::KalenderformatProperty()
{
    static const auto& p = ZerantProperty<Format>::Register<DatePicker>(
        "Kalenderformat", {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DatePicker&>(o).Zeige(); }});
    return p;
}

const ZerantProperty<DatePicker::Sperrpraedikat>& DatePicker::IstGesperrtProperty()
{
    // A new predicate does not touch the date already selected. It is asked when a text is read
    // and handed to the calendar on opening.
    static const auto& p = ZerantProperty<Sperrpraedikat>::Register<DatePicker>("IstGesperrt");
    return p;
}

const ZerantPropertyKey<bool>& DatePicker::TextfeldFokusPropertyKey()
{
    // Registered as read-only: writing needs the key, so the value changes only in FokusWechsel.
    // The placeholder's visibility depends on it.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<DatePicker>("TextfeldFokus");
    return k;
}

const ZerantPropertyKey<DatePicker::Textwert>& DatePicker::PlatzhalterAnzeigePropertyKey()
{
    static const auto& k = ZerantProperty<Textwert>::RegisterReadOnly<DatePicker>("PlatzhalterAnzeige");
    return k;
}

const TypedRoutedEvent<CalendarDateChangedEventArgs>& DatePicker::SelectedDateChangedEvent()
{
    static const auto& e = EventManager::Register<CalendarDateChangedEventArgs>(
        "SelectedDateChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

// --- Construction and template ---

DatePicker::DatePicker() { R(); }

void DatePicker::NachErzeugung()
{
    Control::NachErzeugung();
    // The change callback of PlaceholderText does not run for a value never set, so the standard
    // text has to be put in here once.
    SetValue(PlatzhalterAnzeigePropertyKey(), Textwert(std::string(Standardtexte::Text(Standardtext::DatumWaehlen))));
    // Closes the drop-down when the picker is disabled, so no calendar stays open over a control
    // that takes no input. The callback captures this, so the subscription must end with the
    // picker; as a member it does.
    m_aktivAbo = Abonniere(IsEnabledProperty(), [this] {
        if (!IsEnabled() && IsDropDownOpen())
            SetIsDropDownOpen(false);
    });
}

std::shared_ptr<Popup> DatePicker::Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen)
{
    // Has to come first, because the next line dereferences k, which arrives as a plain pointer.
    Wahlhilfe::PruefeKlappe(k, kTyp, "Die Klappe baut sich nur in der Vorlage eines DatePicker.");
    return Wahlhilfe::Kalenderklappe(*k, std::move(rahmen));
}

std::shared_ptr<const ControlTemplate> DatePicker::Standard()
{
    // One template serves all pickers, so the builder must not capture a picker or a part. What
    // belongs to a single picker is reached through the control passed to each binding.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<DatePicker>([](DatePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto dock = Neu<DockPanel>();
              auto knopf = Wahlhilfe::Symbolknopf(k, "PART_Knopf", Symbol::KalenderSymbol, 28);
              DockPanel::SetDock(knopf.get(), Dock::Right);
              dock->FuegeHinzu(knopf);
              auto gitter = Neu<Grid>();
              auto text = k.Teil(kTeilText, Neu<TextBox>());
              k.Binde(text.get(), &Control::BackgroundProperty(), &Control::BackgroundProperty());
              k.Binde(text.get(), &Control::BorderBrushProperty(), &Control::BorderBrushProperty());
              k.Binde(text.get(), &Control::BorderThicknessProperty(), &Control::BorderThicknessProperty());
              k.Binde(text.get(), &Control::PaddingProperty(), &Control::PaddingProperty());
              gitter->FuegeHinzu(text);
              auto platzhalter = k.Teil("PART_Platzhalter", Neu<TextBlock>());
              // The placeholder lies over the text box in the same grid cell, so it lets clicks
              // through; otherwise a click on it would not reach the box.
              platzhalter->SetIsHitTestVisible(false);
              platzhalter->SetVerticalAlignment(VerticalAlignment::Center);
              platzhalter->SetMargin(Thickness{6, 0, 6, 0});
              k.Binde<std::string>(platzhalter.get(), &TextBlock::TextProperty(), nullptr,
                  [](Control& c) { return static_cast<DatePicker&>(c).PlatzhalterAnzeige(); }, nullptr,
                  {&PlatzhalterAnzeigeProperty()});
              // The two properties at the end are what makes the binding run again. If
              // PlatzhalterSichtbar comes to depend on another one, it must be added there, or the
              // placeholder keeps its old state.
              k.Binde<UI::Visibility>(platzhalter.get(), &Visual::VisibilityProperty(), nullptr,
                  [](Control& c) {
                      return static_cast<DatePicker&>(c).PlatzhalterSichtbar() ? Visibility::Visible : Visibility::Hidden;
                  },
                  nullptr, {&TextProperty(), &TextfeldFokusProperty()});
              gitter->FuegeHinzu(platzhalter);
              gitter->FuegeHinzu(Klappe(&k));
              dock->FuegeHinzu(gitter);
              return dock;
          });
    return vorlage;
}

void DatePicker::OnApplyTemplate()
{
    // A template may lack any of these parts, so the pointers can be null and each use below tests
    // them. They are fetched anew each time, since a new template brings new parts.
    m_text = GetTemplateChild<TextBox>(kTeilText);
    m_klappe = GetTemplateChild<Popup>("PART_Popup");
    m_kalender = GetTemplateChild<Calendar>("PART_Kalender");
    // The handlers below are stored in parts that the picker itself holds. A strong pointer in
    // them would close a ring, and neither picker nor parts would ever be freed.
    const auto schwach = Wahlhilfe::Schwach(*this);
    if (m_text) {
        const Wahlsperre sperre(m_schreibt);
        // Text may have been set before there was a box, when TextGeaendert had nowhere to write
        // it, so the new box is filled here.
        m_text->SetText(Text());
    }
    Wahlhilfe::BeiKlick(*this, GetTemplateChild<Button>("PART_Knopf").get(), [schwach] {
        if (const auto d = schwach.lock())
            d->SetIsDropDownOpen(!d->IsDropDownOpen());
    });
    // The popup can close without the property being asked. This brings IsDropDownOpen back in
    // line; otherwise the next click on the button would only set it to false and open nothing.
    Wahlhilfe::BeimSchliessen(*this, m_klappe.get(), [schwach] {
        if (const auto d = schwach.lock())
            d->SetIsDropDownOpen(false);
    });
    if (m_kalender) {
        m_kalender->TagBestaetigt = [schwach](DateTime tag) {
            if (const auto d = schwach.lock())
                d->Gewaehlt(tag);
        };
    }
    // If the property was set before the template existed, OffenGeaendert returned early for want
    // of a popup. The opening is made up for here.
    if (IsDropDownOpen())
        OffenGeaendert(true);
}

// --- Text and date ---

const UI::Kalenderformat& DatePicker::WirksamesFormat() const
{
    return Wahlhilfe::Wirksam(Kalenderformat());
}

std::string DatePicker::Muster() const
{
    const UI::Kalenderformat& f = WirksamesFormat();
    switch (SelectedDateFormat()) {
    case DatePickerFormat::Long:
        return f.LangesDatum();
    case DatePickerFormat::Custom:
        // A custom format without a pattern falls through to the short date, so the result does
        // not depend on CustomDateFormat being filled in.
        if (const Textwert eigenes = CustomDateFormat(); eigenes && !eigenes->empty())
            return *eigenes;
        break;
    case DatePickerFormat::Short:
        break;
    }
    return f.KurzesDatum();
}

void DatePicker::DatumGeaendert(const std::optional<DateTime>& alt, const std::optional<DateTime>& neu)
{
    // Both limits are coerced against the selected date and must be worked out again. The start
    // goes first, because the end's coercion reads it.
    CoerceValue(DisplayDateStartProperty());
    CoerceValue(DisplayDateEndProperty());
    Melde({});
    Zeige();
    // Only an open calendar needs the date now; a closed one gets it from OffenGeaendert at the
    // next opening.
    if (m_kalender && IsDropDownOpen())
        m_kalender->SetSelectedDate(neu);
    // Raised last, so a handler finds limits, text and tool tip already matching the new date. The
    // args live on the stack; a handler that needs the dates later must copy them.
    CalendarDateChangedEventArgs args(&SelectedDateChangedEvent());
    args.RemovedDate = alt;
    args.AddedDate = neu;
    RaiseEvent(args);
}

// The selected date in the current pattern, or nothing.
void DatePicker::Zeige()
{
    const std::optional<DateTime> datum = SelectedDate();
    // While the flag is held, TextGeaendert still passes the text on to the box but does not read
    // it back as input. Without it, each date shown would be parsed again.
    const Wahlsperre sperre(m_schreibt);
    SetText(datum ? WirksamesFormat().Formatiere(*datum, Muster()) : std::string());
}

void DatePicker::TextGeaendert(const Textwert& neu)
{
    const std::string text = neu.value_or(std::string());
    // Writes to the box only when the text came from elsewhere and differs. The flag then makes
    // FeldGeaendert ignore the change event this causes, and it is released before the text is
    // read below.
    if (m_text && !m_ausFeld && m_text->Text() != text) {
        const Wahlsperre sperre(m_ausFeld);
        m_text->SetText(text);
    }
    // Typing is read when it ends; a text the program sets is read at once.
    if (!m_schreibt && !m_ausFeld)
        Uebernimm();
}

void DatePicker::FeldGeaendert(UIElement* quelle)
{
    if (!m_text || quelle != m_text.get() || m_ausFeld)
        return;
    // Text follows each keystroke, but with the flag set TextGeaendert neither writes back to the
    // box nor reads the half-typed date.
    const Wahlsperre sperre(m_ausFeld);
    SetText(m_text->Text());
}

void DatePicker::Uebernimm()
{
    const std::string text = Text();
    const std::string_view kern = Trimme(std::string_view(text));
    // An empty or blank text is no error: it clears the selected date and any earlier message.
    if (kern.empty()) {
        Melde({});
        SetSelectedDate(std::nullopt);
        return;
    }
    // Measures the whole text in bytes, blanks included, while Lies checks only the trimmed part.
    // The check is made here as well so that the user learns the reason, which an empty result
    // from Lies could not tell.
    if (text.size() > kEingabelaenge)
        return Melde(std::string(Standardtexte::Text(Standardtext::EingabeZuLang)));
    const std::optional<DateTime> datum = Lies(kern, WirksamesFormat(), Muster(), Kalenderdienst::Heute());
    if (!datum)
        return Melde(std::string(Standardtexte::Text(Standardtext::DatumUnlesbar)));
    const std::optional<DateTime> start = DisplayDateStart();
    const std::optional<DateTime> ende = DisplayDateEnd();
    // Both limits belong to the range and count as whole days. With a start of 10 March 15:00 the
    // 10th is still accepted, though the typed date means 0:00 of that day; comparing without Date
    // would refuse it.
    if ((start && *datum < start->Date()) || (ende && *datum > ende->Date()))
        return Melde(std::string(Standardtexte::Text(Standardtext::DatumAusserhalb)));
    // The pointer can be null and the function it points to can be empty, so both are tested
    // before the call.
    if (const Sperrpraedikat gesperrt = IstGesperrt(); gesperrt && *gesperrt && (*gesperrt)(*datum))
        return Melde(std::string(Standardtexte::Text(Standardtext::DatumGesperrt)));
    Melde({});
    // Setting an equal date changes nothing and so would not rewrite the text. Zeige does it here,
    // turning a short entry such as 5.3 into the full pattern.
    if (SelectedDate() == datum)
        Zeige();
    else
        SetSelectedDate(datum);
}

// After a text was read: the reason it gave no date, or none, as the text
// box's tool tip; a refused text gives way to the selected date's.
void DatePicker::Melde(const std::string& fehler)
{
    m_fehler = fehler;
    if (m_text)
        ToolTipService::SetToolTip(m_text.get(), fehler.empty() ? Objekt() : Objekt::Von(fehler));
    // Writes the selected date back over the refused text but leaves the message in place. With 5
    // March selected, typing 40.3. brings 5 March back and the tool tip says why.
    if (!fehler.empty())
        Zeige();
}

// Cuts the text into numbers and words and hands the numbers out in the pattern's order, whatever
// separators were typed. Returns a date only if every number found a place and the day exists. It
// uses nothing but its arguments; today is passed in to supply a missing year and to place a
// two-digit one.
std::optional<DateTime> DatePicker::Lies(
    std::string_view text, const UI::Kalenderformat& format, std::string_view muster, DateTime heute)
{
    if (text.size() > kEingabelaenge)
        return std::nullopt;
    std::vector<Stueck> stuecke;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t ende = i;
        if (IstZiffer(text[i])) {
            while (ende < text.size() && IstZiffer(text[ende]))
                ++ende;
            stuecke.push_back({true, text.substr(i, ende - i)});
        } else if (IstBuchstabe(text, i)) {
            // A dot inside or after a word stays with it, for short names written with one. In
            // 5.März.2024 the pieces are 5, "März." and 2024, and Monatswort drops the dot.
            while (ende < text.size() && (IstBuchstabe(text, ende) || text[ende] == '.'))
                ++ende;
            stuecke.push_back({false, text.substr(i, ende - i)});
        } else {
            // Any other character only separates. Each branch moves on by at least one byte, so
            // the loop ends.
            ++ende;
        }
        i = ende;
    }
    std::int32_t monat = 0;
    std::vector<std::string_view> zahlen;
    for (const Stueck& s : stuecke) {
        if (s.Zahl) {
            // More than four digits is no day, month or year.
            if (s.Text.size() > 4)
                return std::nullopt;
            zahlen.push_back(s.Text);
            continue;
        }
        const std::int32_t m = Monatswort(s.Text, format);
        // Unknown words refuse the text, and so does a second month name. A weekday gives 0 and is
        // passed over without being compared with the date.
        if (m < 0 || (m > 0 && monat > 0))
            return std::nullopt;
        if (m > 0)
            monat = m;
    }
    std::int32_t tag = 0;
    std::int32_t jahr = 0;
    std::size_t jahrZiffern = 0;
    std::size_t naechste = 0;
    for (const Segmentart art : Reihenfolge(muster)) {
        // A month given as a word uses up no number, so the later ones move up: in "5 March 24"
        // with the order day, month, year, 5 is the day and 24 the year.
        if (art == Segmentart::Monat && monat > 0)
            continue;
        if (naechste >= zahlen.size()) {
            // Only the year may be left out: it is this year's.
            if (art != Segmentart::Jahr)
                return std::nullopt;
            jahr = heute.Year();
            // Marks the year as complete. Left at 0, the count would send it through the two-digit
            // rule below.
            jahrZiffern = 4;
            continue;
        }
        const std::string_view z = zahlen[naechste++];
        std::int32_t wert = 0;
        // Cannot overflow, since numbers of more than four digits were refused above and 9999 is
        // the most.
        for (char c : z)
            wert = wert * 10 + (c - '0');
        if (art == Segmentart::Tag)
            tag = wert;
        else if (art == Segmentart::Monat)
            monat = wert;
        else {
            jahr = wert;
            jahrZiffern = z.size();
        }
    }
    // A number left over refuses the text, as in 5.3.2024 7. Month and day are checked here
    // because the calls below take them as arguments.
    if (naechste != zahlen.size() || monat < 1 || monat > 12 || tag < 1)
        return std::nullopt;
    // The typed digits decide, not the value: 24 is placed in a century, while 0024 stays the year
    // 24.
    if (jahrZiffern <= 2)
        jahr = Datumsleser::ZweistelligesJahr(jahr, tag, monat, heute);
    // The day can be checked only once the year is final. 29.2.2024 passes, while 29.2.2023 fails
    // because that February has 28 days.
    if (jahr < 1 || jahr > 9999 || tag > DateTime::DaysInMonth(jahr, monat))
        return std::nullopt;
    return DateTime(jahr, monat, tag);
}

// --- Drop-down, keys and focus ---

void DatePicker::OffenGeaendert(bool neu)
{
    // Without a popup there is nothing to open yet. The property keeps its value, and
    // OnApplyTemplate calls here again.
    if (!m_klappe)
        return;
    if (neu && m_kalender) {
        Calendar& k = *m_kalender;
        k.SetKalenderformat(Kalenderformat());
        k.SetFirstDayOfWeek(FirstDayOfWeek());
        k.SetIsTodayHighlighted(IsTodayHighlighted());
        k.SetIstGesperrt(IstGesperrt());
        // Cleared before the limits and set after them, so the new limits do not meet the
        // selection of the last opening.
        k.SetSelectedDate(std::nullopt);
        k.SetDisplayDateStart(DisplayDateStart());
        k.SetDisplayDateEnd(DisplayDateEnd());
        k.SetSelectedDate(SelectedDate());
        const DateTime anzeige = DisplayDate();
        // Shows the month of the selected date, else the display date if one was set, else today.
        // Zero ticks mean "not set", as in the coercion of DisplayDate.
        k.SetDisplayDate(SelectedDate().value_or(anzeige.Ticks() != 0 ? anzeige : Kalenderdienst::Heute()));
    }
    m_klappe->SetIsOpen(neu);
    // Focus moves only after the popup is open, because the calendar is not on screen before that.
    if (neu && m_kalender)
        m_kalender->FokussiereAktuellen();
}

// Picking the day already selected changes no property and raises no event, but the drop-down
// still closes and the focus returns to the box.
void DatePicker::Gewaehlt(DateTime tag)
{
    SetSelectedDate(tag);
    SetIsDropDownOpen(false);
    if (m_text)
        m_text->Focus();
}

void DatePicker::Taste(KeyEventArgs& e)
{
    const Klappaktion aktion = Wahlhilfe::Klapptaste(e, IsDropDownOpen());
    if (aktion != Klappaktion::Keine) {
        // Only the toggle action can open, and only while the drop-down is closed; any other
        // action closes it, or leaves it closed.
        SetIsDropDownOpen(aktion == Klappaktion::Umschalten && !IsDropDownOpen());
        // Asks the property again, because its coercion has a say in the result. After an opening
        // the focus stays in the calendar.
        if (!IsDropDownOpen() && m_text)
            m_text->Focus();
        e.SetHandled(true);
    } else if (!e.Handled() && e.Key == Key::Enter && m_text && Wahlhilfe::LiegtIn(e.Source(), m_text.get())) {
        Uebernimm();
        e.SetHandled(true);
    }
}

void DatePicker::FokusWechsel(UIElement* quelle, bool bekommen)
{
    // Focus events also arrive from the button and other parts below the picker. Without this
    // test, leaving the button would read the text.
    if (!m_text || !Wahlhilfe::LiegtIn(quelle, m_text.get()))
        return;
    SetValue(TextfeldFokusPropertyKey(), bekommen);
    // Leaving the box ends the typing. If the text still gives the selected date, Uebernimm merely
    // writes it out again and raises no event.
    if (!bekommen)
        Uebernimm();
}

}
