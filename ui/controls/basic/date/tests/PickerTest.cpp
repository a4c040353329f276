// The three pickers: what their properties take and turn into what, the
// drop-down builders' refusal, and a date chosen in the dropped-down
// calendar, typed into the text box or spun in the segments.
#include "KalenderTestHilfe.h"

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/DatePicker.h"
#include "ui/controls/basic/date/DateTimePicker.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/basic/date/TimePicker.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/Kalendervorlage.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// The text of a DateTime is laid out as "09.12.2026 07:45:00", so the clock part starts at index
// 11, after ten characters of date and a blank. The time is added to the picker's own day kTag
// because the formatting is done by DateTime: 7 h 45 min gives "07:45:00".
std::string Zeit(const std::optional<TimeSpan>& t)
{
    if (!t)
        return "nichts";
    return DateTime(TimePicker::kTag.Ticks() + t->Ticks()).ToString().substr(11);
}

// Takes the ten characters before the blank, "09.12.2026", and drops the clock part. Rows that
// care about the time of day compare the full text instead.
std::string Tag(const std::optional<DateTime>& d) { return d ? d->ToString().substr(0, 10) : "nichts"; }

// Today pinned to 13 December 2026, reports taken and kept, the plain
// calendar template in place.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kalendervorlage::Registriere();
        m_alteZeit = Kalenderdienst::ErsetzeZeitquelle(
            std::make_shared<FesteZeit>(DateTime(2026, 12, 13, 10, 0, 0, 0, DateTimeKind::Utc)));
        // A failure inside a control arrives here as an exception pointer, and rethrowing it is
        // the way to reach its text. Only types derived from std::exception are caught, so
        // anything else would leave the handler. Tests that expect no failure end by checking that
        // m_meldungen is empty.
        m_token = Anwendung::UnhandledException().Add([this](UnbehandelteAusnahmeEventArgs& e) {
            try {
                std::rethrow_exception(e.Exception());
            } catch (const std::exception& x) {
                m_meldungen.push_back(x.what());
            }
            e.SetHandled(true);
        });
    }
    // The window goes first, while the handler and the pinned clock are still there for whatever
    // it does on closing. The handler holds this fixture's address and must be removed before the
    // fixture dies. The time source is put back so that later tests don't inherit 13 December
    // 2026, and the dispatcher goes last.
    void TearDown() override
    {
        m_fenster.reset();
        Anwendung::UnhandledException().Remove(m_token);
        Kalenderdienst::ErsetzeZeitquelle(m_alteZeit);
        m_dispatcher->Dispose();
    }

    // Puts the picker into a window of its own and draws it once, after which the tests can fetch
    // the PART_ elements by name. Anything that has to hold while the template is applied must be
    // set on the picker before this call.
    template <typename T>
    std::shared_ptr<T> Zeige(std::shared_ptr<T> picker)
    {
        // Only a DatePicker without a format gets the German one here, which the expected texts
        // such as "09.12.2026" rely on. Tests of the other two pickers set their format
        // themselves.
        if constexpr (std::is_same_v<T, DatePicker>) {
            if (!picker->Kalenderformat())
                picker->SetKalenderformat(Kalenderformat::StandardFuer("de"));
        }
        picker->SetVerticalAlignment(VerticalAlignment::Top);
        picker->SetHorizontalAlignment(HorizontalAlignment::Left);
        picker->SetWidth(220);
        picker->SetHeight(32);
        // A second call in the same test builds the new window first and destroys the old one on
        // assignment, so parts fetched from an earlier picker should not be used afterwards.
        m_fenster = std::make_unique<TestFenster>(picker, 600, 500);
        m_fenster->Bild();
        return picker;
    }

    // Presses and releases at the point 6,6 inside the element, converted to window coordinates.
    // The element has to be larger than that in both directions or the click lands beside it. The
    // picture before gives a popup that has just opened its place, and the one after shows what
    // the click caused.
    void Klicke(UIElement& e)
    {
        m_fenster->Bild();
        const Graphics::Point p = e.LokalZuWurzel().Transform(6, 6);
        m_fenster->Druecke(p.X, p.Y);
        m_fenster->LasseLos(p.X, p.Y);
        m_fenster->Bild();
    }

    // Characters are typed; \n presses Enter.
    void Tippe(std::string_view text)
    {
        // Works byte by byte, so only ASCII text can be typed: an "ä" would arrive as two
        // characters. The cast to unsigned char keeps a byte above 127 from turning negative. The
        // input goes to whatever has the focus, which the caller must set first.
        for (char c : text) {
            if (c == '\n')
                m_fenster->Taste(Key::Enter);
            else
                m_fenster->Sende(EingabeEreignis::Text(static_cast<unsigned char>(c), ModifierKeys::None, 0));
        }
        m_fenster->Bild();
    }

    // Created together with the fixture, so it is there before SetUp and before the first control
    // of a test.
    std::shared_ptr<Dispatcher> m_dispatcher = Dispatcher::Erzeuge();
    std::shared_ptr<Zeitquelle> m_alteZeit;
    EreignisToken m_token = 0;
    std::vector<std::string> m_meldungen;
    std::unique_ptr<TestFenster> m_fenster;
};

// Each row sets something on a fresh picker and reads what it became.
TEST_F(PickerTest, coercions_keep_values_defined)
{
    // Serves as value and as bound. In the DatePicker rows the bounds give way to the selected
    // date: a start of 5 January 2027 is drawn back to 9 December 2026, and an end of 1 January
    // 2026 is pushed forward to it.
    const DateTime tag(2026, 12, 9);
    // Takes negative hours and hours beyond a day, because the picker wraps them into one day
    // instead of refusing them: -1 becomes 23:00, 24 becomes 00:00 and 25 becomes 01:00. Gilt, in
    // contrast, accepts 0 h but neither 24 h nor a single tick below zero.
    const auto stunden = [](std::int64_t h) { return TimeSpan(h * TimeSpan::TicksPerHour); };
    const std::string muster128(128, 'd');
    // 129 characters of two bytes each, 258 bytes in all. The expected 256 bytes are 128 whole
    // characters, which shows that the limit on CustomFormat counts characters and that the cut
    // doesn't split one.
    std::string breit;
    for (int i = 0; i < 129; ++i)
        breit += "ä";
    // Each lauf builds its own picker, so no row sees what another one set, and the order of the
    // rows doesn't matter.
    struct Fall {
        const char* name;
        std::function<std::string()> lauf;
        std::string erwartet;
    };
    // The order of the setters within a row matters. With crossed bounds, MinDate 9 December 2026
    // and MaxDate 1 January 2000, the value 2010 violates both and MinDate wins. A default
    // DateTime of 0 ticks stays as DisplayDate although it lies before the start, while 1 January
    // 2020 is raised to the start. Disabling an open picker closes it, and enabling it again
    // doesn't reopen it.
    const std::vector<Fall> faelle = {
        {"24:00 ist 00:00", [&] { auto t = Neu<TimePicker>(); t->SetSelectedTime(stunden(24)); return Zeit(t->SelectedTime()); }, "00:00:00"},
        {"-1 h ist 23:00", [&] { auto t = Neu<TimePicker>(); t->SetSelectedTime(stunden(-1)); return Zeit(t->SelectedTime()); }, "23:00:00"},
        {"25 h ist 01:00", [&] { auto t = Neu<TimePicker>(); t->SetSelectedTime(stunden(25)); return Zeit(t->SelectedTime()); }, "01:00:00"},
        {"23:59:59 bleibt", [&] { auto t = Neu<TimePicker>(); t->SetSelectedTime(TimeSpan(TimeSpan::TicksPerDay - TimeSpan::TicksPerSecond)); return Zeit(t->SelectedTime()); }, "23:59:59"},
        {"keine Zeit bleibt", [&] { auto t = Neu<TimePicker>(); t->SetSelectedTime(stunden(3)); t->SetSelectedTime(std::nullopt); return Zeit(t->SelectedTime()); }, "nichts"},
        {"Gilt", [&] { return std::to_string(TimePicker::Gilt(stunden(0))) + std::to_string(TimePicker::Gilt(stunden(24))) + std::to_string(TimePicker::Gilt(TimeSpan(-1))); }, "100"},
        {"12HourClock bleibt", [&] { auto t = Neu<TimePicker>(); t->SetClockIdentifier("12HourClock"); return t->ClockIdentifier().value_or("nichts"); }, "12HourClock"},
        {"24HourClock bleibt", [&] { auto t = Neu<TimePicker>(); t->SetClockIdentifier("24HourClock"); return t->ClockIdentifier().value_or("nichts"); }, "24HourClock"},
        {"andere Uhr ist keine", [&] { auto t = Neu<TimePicker>(); t->SetClockIdentifier("24hourclock"); return t->ClockIdentifier().value_or("nichts"); }, "nichts"},
        {"MinuteIncrement 0", [&] { auto t = Neu<TimePicker>(); t->SetMinuteIncrement(0); return std::to_string(t->MinuteIncrement()); }, "1"},
        {"MinuteIncrement 60", [&] { auto t = Neu<TimePicker>(); t->SetMinuteIncrement(60); return std::to_string(t->MinuteIncrement()); }, "59"},
        {"MinuteIncrement 1 und 59", [&] { auto t = Neu<TimePicker>(); t->SetMinuteIncrement(59); std::string s = std::to_string(t->MinuteIncrement()); t->SetMinuteIncrement(1); return s + "," + std::to_string(t->MinuteIncrement()); }, "59,1"},
        {"offen, aber gesperrt (Zeit)", [&] { auto t = Neu<TimePicker>(); t->SetIsEnabled(false); t->SetIsDropDownOpen(true); return std::to_string(t->IsDropDownOpen()); }, "0"},
        {"offen, aber gesperrt (Datum)", [&] { auto d = Neu<DatePicker>(); d->SetIsEnabled(false); d->SetIsDropDownOpen(true); return std::to_string(d->IsDropDownOpen()); }, "0"},
        {"offen, dann gesperrt", [&] { auto d = Neu<DatePicker>(); d->SetIsDropDownOpen(true); d->SetIsEnabled(false); d->SetIsEnabled(true); return std::to_string(d->IsDropDownOpen()); }, "0"},
        {"Text nichts ist leer", [&] { auto d = Neu<DatePicker>(); d->SetText(std::nullopt); return "[" + *d->GetValue(DatePicker::TextProperty()) + "]"; }, "[]"},
        {"Start nach dem Datum", [&] { auto d = Neu<DatePicker>(); d->SetSelectedDate(tag); d->SetDisplayDateStart(DateTime(2027, 1, 5)); return Tag(d->DisplayDateStart()); }, "09.12.2026"},
        {"Ende vor dem Start", [&] { auto d = Neu<DatePicker>(); d->SetDisplayDateStart(DateTime(2026, 6, 1)); d->SetDisplayDateEnd(DateTime(2026, 5, 1)); return Tag(d->DisplayDateEnd()); }, "01.06.2026"},
        {"Ende vor dem Datum", [&] { auto d = Neu<DatePicker>(); d->SetDisplayDateEnd(DateTime(2026, 1, 1)); d->SetSelectedDate(tag); return Tag(d->DisplayDateEnd()); }, "09.12.2026"},
        {"Datum ohne Uhrzeit", [&] { auto d = Neu<DatePicker>(); d->SetSelectedDate(DateTime(2026, 12, 9, 17, 30, 0)); return d->SelectedDate()->ToString(); }, "09.12.2026 00:00:00"},
        {"Anzeige: Vorgabe bleibt", [&] { auto d = Neu<DatePicker>(); d->SetDisplayDateStart(tag); d->SetDisplayDate(DateTime()); return std::to_string(d->DisplayDate().Ticks()); }, "0"},
        {"Anzeige in die Grenzen", [&] { auto d = Neu<DatePicker>(); d->SetDisplayDateStart(tag); d->SetDisplayDate(DateTime(2020, 1, 1)); return Tag(d->DisplayDate()); }, "09.12.2026"},
        {"Wert unter MinDate", [&] { auto p = Neu<DateTimePicker>(); p->SetValue(DateTime(1700, 1, 1)); return p->Value().ToString(); }, "01.01.1753 00:00:00"},
        {"Wert über MaxDate", [&] { auto p = Neu<DateTimePicker>(); p->SetValue(DateTime(9999, 1, 1)); return p->Value().ToString(); }, "31.12.9998 00:00:00"},
        {"MinDate schiebt den Vorgabewert", [&] { auto p = Neu<DateTimePicker>(); p->SetMinDate(tag); return p->Value().ToString(); }, "09.12.2026 00:00:00"},
        {"MaxDate holt den Wert zurück", [&] { auto p = Neu<DateTimePicker>(); p->SetValue(DateTime(2030, 1, 1)); p->SetMaxDate(tag); return p->Value().ToString(); }, "09.12.2026 00:00:00"},
        {"gekreuzte Grenzen geben MinDate", [&] { auto p = Neu<DateTimePicker>(); p->SetValue(DateTime(2026, 1, 1)); p->SetMinDate(tag); p->SetMaxDate(DateTime(2000, 1, 1)); p->SetValue(DateTime(2010, 1, 1)); return p->Value().ToString(); }, "09.12.2026 00:00:00"},
        {"Format 0 und 5 sind Long", [&] { auto p = Neu<DateTimePicker>(); p->SetFormat(static_cast<DateTimePickerFormat>(0)); auto a = static_cast<int>(p->Format()); p->SetFormat(static_cast<DateTimePickerFormat>(5)); return std::to_string(a) + std::to_string(static_cast<int>(p->Format())); }, "11"},
        {"Format Time bleibt", [&] { auto p = Neu<DateTimePicker>(); p->SetFormat(DateTimePickerFormat::Time); return std::to_string(static_cast<int>(p->Format())); }, "3"},
        {"CustomFormat 128 bleibt", [&] { auto p = Neu<DateTimePicker>(); p->SetCustomFormat(muster128); return std::to_string(p->CustomFormat()->size()); }, "128"},
        {"CustomFormat 129 wird 128", [&] { auto p = Neu<DateTimePicker>(); p->SetCustomFormat(muster128 + "d"); return std::to_string(p->CustomFormat()->size()); }, "128"},
        {"CustomFormat 129 Zeichen zu 2 Bytes", [&] { auto p = Neu<DateTimePicker>(); p->SetCustomFormat(breit); return std::to_string(p->CustomFormat()->size()); }, "256"},
        {"CustomFormat nichts bleibt", [&] { auto p = Neu<DateTimePicker>(); p->SetCustomFormat(std::nullopt); return std::to_string(p->CustomFormat().has_value()); }, "0"},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.lauf(), f.erwartet) << f.name;
}

// Unlike the values above, which are bent into range, these are refused with an exception, and the
// property keeps what it had before.
TEST_F(PickerTest, invalid_enumerations_and_days_are_refused)
{
    auto d = Neu<DatePicker>();
    auto p = Neu<DateTimePicker>();
    // The direct neighbours of the permitted range 0 to 6. Its upper end is accepted just below,
    // and nullopt then takes the choice back.
    for (const std::int32_t tag : {-1, 7})
        EXPECT_THROW(d->SetFirstDayOfWeek(tag), ArgumentException) << tag;
    d->SetFirstDayOfWeek(6);
    d->SetFirstDayOfWeek(std::nullopt);
    EXPECT_THROW(d->SetSelectedDateFormat(static_cast<DatePickerFormat>(3)), ArgumentException);
    EXPECT_THROW(p->SetDropDownAlign(static_cast<LeftRightAlignment>(2)), ArgumentException);
    p->SetDropDownAlign(LeftRightAlignment::Right);
    // Read after the refused calls: the format is still Short, its value before the attempt, and
    // the alignment is the last one that was accepted.
    EXPECT_EQ(d->FirstDayOfWeek(), std::nullopt);
    EXPECT_EQ(d->SelectedDateFormat(), DatePickerFormat::Short);
    EXPECT_EQ(p->DropDownAlign(), LeftRightAlignment::Right);
    // The pickers themselves don't take the focus. It belongs to the text box or the segment field
    // in their template, as the later tests show.
    EXPECT_FALSE(d->Focusable());
    EXPECT_FALSE(p->Focusable());
    EXPECT_FALSE(Neu<TimePicker>()->Focusable());
    // Whether the text box has the focus can be read from outside but not written: the picker
    // tracks it itself, and SetValue on the property throws.
    EXPECT_THROW(d->SetValue(DatePicker::TextfeldFokusProperty(), true), InvalidOperationException);
}

// Each builder refuses a missing context and another control's template,
// called directly and from a template that a picker applies.
TEST_F(PickerTest, a_builder_fails_in_another_controls_template)
{
    auto knopf = Neu<Button>();
    VorlagenKontext fremd(*knopf);
    // Runs a builder twice, with the Button's context and with none. ADD_FAILURE is reached only
    // when the builder returns without throwing. An exception of another type passes both handlers
    // and fails the test as well.
    const auto erwarte = [&](const std::function<void(VorlagenKontext*)>& baue, const std::string& meldung) {
        try {
            baue(&fremd);
            ADD_FAILURE() << meldung;
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(std::string(e.what()), meldung);
        }
        try {
            baue(nullptr);
            ADD_FAILURE() << "ohne Kontext";
        } catch (const ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), "k");
        }
    };
    erwarte([](VorlagenKontext* k) { DatePicker::Klappe(k); }, "Die Klappe baut sich nur in der Vorlage eines DatePicker.");
    erwarte([](VorlagenKontext* k) { DateTimePicker::Klappe(k); },
        "Die Klappe baut sich nur in der Vorlage eines DateTimePicker.");
    erwarte([](VorlagenKontext* k) { TimePicker::Klappe(k); }, "Die Klappe baut sich nur in der Vorlage eines TimePicker.");

    // The same refusal from inside a real template. The exception is thrown while Zeige has the
    // template applied, so it can't be caught around a call here and turns up in m_meldungen
    // instead.
    auto d = Neu<DatePicker>();
    d->SetTemplate(ControlTemplate::Fuer<DatePicker>(
        [](DatePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> { return TimePicker::Klappe(&k); }));
    Zeige(d);
    // Has to be an ASSERT, since the next line reads the first entry.
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0], "Die Klappe baut sich nur in der Vorlage eines TimePicker.");
    // A template that failed leaves the picker without a visual root, not with a half-built one.
    EXPECT_EQ(d->VorlagenWurzel(), nullptr);
}

TEST_F(PickerTest, a_day_clicked_in_the_dropped_down_calendar_is_selected)
{
    auto d = Zeige(Neu<DatePicker>());
    std::vector<std::string> meldungen;
    // Writes a change as "old>new", so that a single comparison at the end checks the number of
    // events as well as both dates.
    d->AddHandler<CalendarDateChangedEventArgs>(DatePicker::SelectedDateChangedEvent(),
        [&](UIElement&, CalendarDateChangedEventArgs& e) { meldungen.push_back(Tag(e.RemovedDate) + ">" + Tag(e.AddedDate)); });
    EXPECT_TRUE(d->PlatzhalterSichtbar());
    EXPECT_EQ(d->PlatzhalterAnzeige(), "Datum wählen");
    // Fetched once and kept, because the same element is examined again after the choice, when it
    // must be hidden.
    const auto platzhalter = d->GetTemplateChild<UIElement>("PART_Platzhalter");
    ASSERT_NE(platzhalter, nullptr);
    EXPECT_EQ(platzhalter->Visibility(), Visibility::Visible);

    Klicke(*d->GetTemplateChild<Button>("PART_Knopf"));
    ASSERT_TRUE(d->IsDropDownOpen());
    const auto kalender = d->GetTemplateChild<Calendar>("PART_Kalender");
    ASSERT_NE(kalender, nullptr);
    EXPECT_EQ(kalender->DisplayDate(), DateTime(2026, 12, 13)) << "today without a date";
    // Points to a button that belongs to the calendar, so it is good only as long as the calendar
    // keeps its day buttons. The loop asks for Datum only after HatDatum has said yes.
    CalendarDayButton* neunter = nullptr;
    for (const auto& z : kalender->Bloecke()[0].Tagesknoepfe)
        if (z->HatDatum() && z->Datum() == DateTime(2026, 12, 9))
            neunter = z.get();
    ASSERT_NE(neunter, nullptr);
    Klicke(*neunter);

    // One click has to do all of this: set the date, write it into the Text property and into the
    // box, close the popup, return the focus, hide the placeholder and raise exactly one event.
    EXPECT_EQ(Tag(d->SelectedDate()), "09.12.2026");
    EXPECT_EQ(d->Text(), "09.12.2026");
    EXPECT_EQ(d->GetTemplateChild<TextBox>("PART_Text")->Text(), "09.12.2026");
    EXPECT_FALSE(d->IsDropDownOpen());
    EXPECT_FALSE(d->GetTemplateChild<Popup>("PART_Popup")->IsOpen());
    EXPECT_TRUE(d->TextfeldFokus()) << "the focus goes back to the text box";
    EXPECT_EQ(platzhalter->Visibility(), Visibility::Hidden);
    EXPECT_EQ(meldungen, std::vector<std::string>{"nichts>09.12.2026"});

    // Opened again, it shows the chosen day; Escape closes it.
    m_fenster->Taste(Key::Down, ModifierKeys::Alt);
    // The key reaches the picker because choosing the day gave the focus back to its text box.
    // Nothing in the test focuses it again.
    ASSERT_TRUE(d->IsDropDownOpen());
    EXPECT_EQ(kalender->SelectedDate(), DateTime(2026, 12, 9));
    m_fenster->Taste(Key::Escape);
    EXPECT_FALSE(d->IsDropDownOpen());
    EXPECT_TRUE(m_meldungen.empty());
}

// Each row: what is typed into the empty text box, Enter ending it, the
// date and text after it and the tool tip's reason.
TEST_F(PickerTest, a_typed_date_is_read_when_typing_ends)
{
    struct Fall {
        std::string eingabe;
        std::string datum, text, grund;
    };
    // Together with the newline it makes a row of 301 characters, which is refused for its length
    // with a reason of its own and not as an unreadable date.
    const std::string lang(300, '1');
    // "9.12." has no year and takes it from the pinned today, hence 2026. 31.2.2026 is well formed
    // but no such day exists, so it counts as unreadable. 1.1.1999 lies before the start set
    // below, and 25.12.2026 is met by the lock. In the refused rows the typed text is cleared and
    // the date stays empty, so only the reason tells what went wrong.
    const std::vector<Fall> faelle = {
        {"9.12.26\n", "09.12.2026", "09.12.2026", ""},
        {"09.12.2026\n", "09.12.2026", "09.12.2026", ""},
        {"24. Dezember 2026\n", "24.12.2026", "24.12.2026", ""},
        {"3 Jan 2027\n", "03.01.2027", "03.01.2027", ""},
        {"9.12.\n", "09.12.2026", "09.12.2026", ""},
        {"1.1.30\n", "01.01.2030", "01.01.2030", ""},
        {"31.2.2026\n", "nichts", "", "Das Datum ist nicht lesbar."},
        {"morgen\n", "nichts", "", "Das Datum ist nicht lesbar."},
        {"1.1.1999\n", "nichts", "", "Das Datum liegt ausserhalb des erlaubten Bereichs."},
        {"25.12.2026\n", "nichts", "", "Dieses Datum ist nicht wählbar."},
        {lang + "\n", "nichts", "", "Die Eingabe ist zu lang."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe.substr(0, 20));
        auto d = Neu<DatePicker>();
        // The start and the lock are set before anything is typed, as they decide between the two
        // reasons "ausserhalb des erlaubten Bereichs" and "nicht wählbar". The lock turns down 25
        // December of any year.
        d->SetDisplayDateStart(DateTime(2000, 1, 1));
        d->SetIstGesperrt(std::make_shared<const Sperrpruefung>([](DateTime t) { return t.Month() == 12 && t.Day() == 25; }));
        Zeige(d);
        const auto text = d->GetTemplateChild<TextBox>("PART_Text");
        // Without the focus the typed characters would not reach the box, and the rows that expect
        // no date would pass for the wrong reason.
        ASSERT_TRUE(text->Focus());
        EXPECT_TRUE(d->TextfeldFokus());
        Tippe(f.eingabe);
        EXPECT_EQ(Tag(d->SelectedDate()), f.datum);
        EXPECT_EQ(d->Text(), f.text);
        EXPECT_EQ(text->Text(), f.text);
        EXPECT_EQ(d->Fehler(), f.grund);
        const Objekt tipp = ToolTipService::GetToolTip(text.get());
        // The tool tip exists exactly when there is a reason, so a successful entry must leave
        // none behind.
        EXPECT_EQ(tipp.HatWert(), !f.grund.empty());
    }
    // The program's text is read at once; an empty one clears the date.
    auto d = Zeige(Neu<DatePicker>());
    // No focus and no Enter are needed on this path: setting Text reads the date within the call.
    // Changing the format afterwards writes the selected date anew, and the selection stays.
    d->SetText("1.3.2026");
    EXPECT_EQ(Tag(d->SelectedDate()), "01.03.2026");
    d->SetSelectedDateFormat(DatePickerFormat::Long);
    EXPECT_EQ(d->Text(), "Sonntag, 1. März 2026");
    d->SetText("");
    EXPECT_EQ(d->SelectedDate(), std::nullopt);
}

TEST_F(PickerTest, the_date_time_picker_keeps_value_field_and_calendar_in_step)
{
    auto p = Neu<DateTimePicker>();
    p->SetKalenderformat(Kalenderformat::StandardFuer("de"));
    p->SetFormat(DateTimePickerFormat::Custom);
    p->SetCustomFormat("dd.MM.yyyy HH:mm");
    p->SetMinDate(DateTime(2026, 1, 1));
    p->SetMaxDate(DateTime(2026, 12, 31));
    p->SetValue(DateTime(2026, 12, 17, 9, 30, 0));
    Zeige(p);
    const auto feld = p->GetTemplateChild<Segmentfeld>("PART_Segmente");
    ASSERT_NE(feld, nullptr);
    EXPECT_EQ(feld->WirksamesMuster(), "dd.MM.yyyy HH:mm");
    EXPECT_EQ(feld->Wert(), p->Value());
    EXPECT_EQ(feld->Minimum(), DateTime(2026, 1, 1));

    // Typed into the field: the hour.
    ASSERT_TRUE(feld->Focus());
    EXPECT_TRUE(p->SegmentFokus());
    // Literals count as segments too. In "dd.MM.yyyy HH:mm" the day is 0, the month 2, the year 4,
    // the blank 5 and the hour 6.
    feld->Aktiviere(6);
    // The 1 may still grow to 10 up to 19, so the field waits, and the 4 completes 14. The value
    // moves from 09:30 to 14:30 with day and minutes untouched.
    Tippe("14");
    EXPECT_EQ(p->Value(), DateTime(2026, 12, 17, 14, 30, 0));

    // The calendar takes the day and keeps the time.
    Klicke(*p->GetTemplateChild<Button>("PART_Knopf"));
    ASSERT_TRUE(p->KalenderOffen());
    const auto kalender = p->GetTemplateChild<Calendar>("PART_Kalender");
    EXPECT_EQ(kalender->SelectedDate(), DateTime(2026, 12, 17));
    CalendarDayButton* dritter = nullptr;
    for (const auto& z : kalender->Bloecke()[0].Tagesknoepfe)
        if (z->HatDatum() && z->Datum() == DateTime(2026, 12, 3))
            dritter = z.get();
    ASSERT_NE(dritter, nullptr);
    // The calendar delivers only a day. The picker joins it with the time it already has, so 3
    // December keeps the 14:30 typed above.
    Klicke(*dritter);
    EXPECT_FALSE(p->KalenderOffen());
    EXPECT_EQ(p->Value(), DateTime(2026, 12, 3, 14, 30, 0));
    EXPECT_EQ(feld->Wert(), p->Value());

    // Up and down spin the active segment; the check box switches the field off.
    p->SetShowUpDown(true);
    p->SetShowCheckBox(true);
    // Lets the template follow the two switches before the visibility is read: with the up and
    // down buttons shown, the button for the calendar takes no room any more.
    m_fenster->Bild();
    EXPECT_EQ(p->GetTemplateChild<UIElement>("PART_Knopf")->Visibility(), Visibility::Collapsed);
    feld->Aktiviere(0);
    // The click must not take the active segment away from the day, or another unit would be
    // turned. The day goes from 3 to 2 and the time stays.
    Klicke(*p->GetTemplateChild<ButtonBase>("PART_Runter"));
    EXPECT_EQ(p->Value(), DateTime(2026, 12, 2, 14, 30, 0));
    Klicke(*p->GetTemplateChild<ButtonBase>("PART_Haken"));
    EXPECT_FALSE(p->Checked());
    EXPECT_FALSE(feld->IsEnabled());
    EXPECT_EQ(p->GetTemplateChild<UIElement>("PART_Haken")->Automation().Rolle(), AutomationRolle::Kontrollkaestchen);

    // Bounds moved past the value clamp it in the field as well.
    p->SetMaxDate(DateTime(2026, 11, 30));
    // The value was 2 December 14:30. Clamping takes over the bound as a whole, so the time
    // becomes midnight as well, and this also holds while the unchecked box keeps the field
    // disabled.
    EXPECT_EQ(p->Value(), DateTime(2026, 11, 30));
    EXPECT_EQ(feld->Wert(), p->Value());
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(PickerTest, the_time_picker_takes_typed_digits_and_a_listed_time)
{
    auto t = Neu<TimePicker>();
    t->SetKalenderformat(Kalenderformat::StandardFuer("de"));
    t->SetClockIdentifier("24HourClock");
    t->SetMinuteIncrement(15);
    Zeige(t);
    const auto feld = t->GetTemplateChild<Segmentfeld>("PART_Segmente");
    ASSERT_NE(feld, nullptr);
    EXPECT_TRUE(feld->IstLeer());
    EXPECT_EQ(feld->WirksamesMuster(), "HH:mm");
    ASSERT_TRUE(feld->Focus());
    feld->Aktiviere(0);
    // Four digits fill two segments without a key in between: 07 completes the hour and moves the
    // field on to the minutes, which take 45.
    Tippe("0745");
    EXPECT_EQ(Zeit(t->SelectedTime()), "07:45:00");
    EXPECT_FALSE(feld->IstLeer());

    Klicke(*t->GetTemplateChild<Button>("PART_Knopf"));
    ASSERT_TRUE(t->IsDropDownOpen());
    const auto liste = t->GetTemplateChild<ListBox>("PART_Liste");
    ASSERT_NE(liste, nullptr);
    // Steps of 15 minutes give 24 times 4 entries. 07:45 is entry 7 * 4 + 3 = 31, and entry 50 is
    // 12 * 4 + 2, which is 12:30.
    EXPECT_EQ(liste->Items().Count(), 96);
    EXPECT_EQ(liste->SelectedIndex(), 31);
    // Changing the selection is enough to take the time and close the list, no click is involved.
    liste->SetSelectedIndex(50);
    EXPECT_EQ(Zeit(t->SelectedTime()), "12:30:00");
    EXPECT_FALSE(t->IsDropDownOpen());
    // The field works with full dates, so the picker lends the time a fixed day, 1 January 2000.
    // Only the clock part carries meaning.
    EXPECT_EQ(feld->Wert(), DateTime(2000, 1, 1, 12, 30, 0));

    t->SetUseSeconds(true);
    EXPECT_EQ(feld->WirksamesMuster(), "HH:mm:ss");
    t->SetSelectedTime(std::nullopt);
    EXPECT_TRUE(feld->IstLeer());
    EXPECT_TRUE(m_meldungen.empty());
}

}
}
