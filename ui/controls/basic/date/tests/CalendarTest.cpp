// The calendar in a headless window with the plain test template: panels,
// paging, clicks and keys on cells, blackout, the year and decade views,
// week numbers, texts, selection rules and the today mark.
#include "ui/controls/basic/date/Calendar.h"

#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Monatsraster.h"
#include "ui/controls/basic/date/tests/KalenderTestHilfe.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/testing/Kalendervorlage.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

using Test::FesteZeit;
using Test::Kalendervorlage;
using Test::TestFenster;

DateTime D(int j, int m, int t) { return DateTime(j, m, t); }

// Each test works on the calendar that Neu made last; m_kalender and m_fenster are shared by the
// helpers, so Neu has to run before Zelle, ZelleVon or Klicke.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The template is registered before any test makes a calendar. The time source is replaced
        // for the whole process, hence the old one is kept for TearDown.
        Kalendervorlage::Registriere();
        // 13 December 2026, late morning in Berlin.
        m_alteQuelle = Kalenderdienst::ErsetzeZeitquelle(m_zeit);
    }
    void TearDown() override
    {
        // The window goes first, while the fixed clock and the dispatcher are still in place; the
        // dispatcher is disposed last.
        m_fenster.reset();
        Kalenderdienst::ErsetzeZeitquelle(m_alteQuelle);
        m_dispatcher->Dispose();
    }

    Calendar& Neu(std::int32_t spalten = 1, std::int32_t zeilen = 1,
        std::shared_ptr<const ControlTemplate> vorlage = nullptr)
    {
        // Qualified, because the fixture's own Neu hides the free function of the same name.
        m_kalender = ::Zerant::UI::Neu<Calendar>();
        // Fixes German texts and Monday as the first weekday, on which the cell indices and
        // strings expected below depend.
        m_kalender->SetKalenderformat(Kalenderformat::StandardFuer("de"));
        if (vorlage)
            m_kalender->SetTemplate(std::move(vorlage));
        m_kalender->SetzeMonatsraster(spalten, zeilen);
        if (::Zerant::UI::Test::TestSchriften())
            ::Zerant::UI::Test::MitTestSchriften(*m_kalender);
        // A second call in the same test replaces window and calendar, so references from the
        // earlier call must not be used afterwards.
        m_fenster = std::make_unique<TestFenster>(m_kalender, 1200, 900);
        m_fenster->Bild();
        return *m_kalender;
    }

    CalendarDayButton& Zelle(std::int32_t panel, std::int32_t i) const
    {
        // Neither index is checked: panel has to be below Anzahl() and i between 0 and 41.
        return *m_kalender->Bloecke()[static_cast<std::size_t>(panel)].Tagesknoepfe[static_cast<std::size_t>(i)];
    }
    // The cell of a date in the first panel that shows it.
    CalendarDayButton* ZelleVon(DateTime d) const
    {
        // Hidden cells carry no date and are passed over. A date outside the shown range gives
        // null, so tests that dereference the result need a date that is in view.
        for (const Monatsblock& b : m_kalender->Bloecke())
            for (const auto& z : b.Tagesknoepfe)
                if (z->HatDatum() && z->Datum() == d)
                    return z.get();
        return nullptr;
    }
    // A real click in the middle of an element.
    void Klicke(UIElement& e, ModifierKeys mod = ModifierKeys::None)
    {
        m_fenster->Bild();
        // The point lies 6 units right and down of the element's own origin, so the element has to
        // be larger than that to be hit.
        const Graphics::Point p = e.LokalZuWurzel().Transform(6, 6);
        // Press and release use the same pointer number and the same point; the press passes Links
        // as its first button argument and the release Keine, while the second stays Links for
        // both.
        m_fenster->Sende(EingabeEreignis::Zeiger(EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus, ZeigerTasten::Links,
            ZeigerTasten::Links, mod, 0, p.X, p.Y, 0.5f));
        m_fenster->Sende(EingabeEreignis::Zeiger(EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus, ZeigerTasten::Keine,
            ZeigerTasten::Links, mod, 0, p.X, p.Y, 0.5f));
    }

    std::shared_ptr<Dispatcher> m_dispatcher = Dispatcher::Erzeuge();
    // 10:00 UTC is 11:00 in Central European winter time, so the local date is the same 13
    // December; the midnight test below moves this clock.
    std::shared_ptr<FesteZeit> m_zeit = std::make_shared<FesteZeit>(DateTime(2026, 12, 13, 10, 0, 0, 0, DateTimeKind::Utc));
    std::shared_ptr<Zeitquelle> m_alteQuelle;
    std::shared_ptr<Calendar> m_kalender;
    std::unique_ptr<TestFenster> m_fenster;
};

TEST_F(CalendarTest, a_new_calendar_shows_todays_month_with_today_marked_and_the_tab_stop_on_it)
{
    Calendar& k = Neu();
    EXPECT_EQ(k.DisplayDate(), D(2026, 12, 13));
    ASSERT_EQ(k.Anzahl(), 1);
    CalendarDayButton* heute = ZelleVon(D(2026, 12, 13));
    ASSERT_NE(heute, nullptr);
    EXPECT_TRUE(heute->IsToday());
    EXPECT_TRUE(heute->GetValue(UIElement::IsTabStopProperty()));
    EXPECT_EQ(heute->Text()->Text(), "13");
    // One panel: the adjacent months' days show, inactive (Monday first).
    EXPECT_TRUE(Zelle(0, 0).HatDatum());
    // 1 December 2026 is a Tuesday, so with Monday first there is one leading day, 30 November.
    // Cell 41 is 41 days later, 10 January 2027.
    EXPECT_EQ(Zelle(0, 0).Datum(), D(2026, 11, 30));
    EXPECT_TRUE(Zelle(0, 0).IsInactive());
    EXPECT_EQ(Zelle(0, 41).Datum(), D(2027, 1, 10));
    EXPECT_EQ(k.Bloecke()[0].Titelfeld->Text(), "Dezember 2026");
    EXPECT_EQ(k.Bloecke()[0].Wochentagtexte[0]->Text(), "Mo");
    // The calendar itself takes no focus; its cells do.
    EXPECT_FALSE(k.Focusable());
}

TEST_F(CalendarTest, panels_follow_the_grid_up_to_twelve_and_one_without_part_raster)
{
    // Asked-for columns and rows, whether the template has the grid part, and the panels expected:
    // 3 x 5 would be 15 and is capped at 12, while zero or negative counts still give one panel.
    struct Fall {
        std::int32_t spalten, zeilen;
        bool raster;
        std::int32_t panels;
    };
    // Counts whose product overflows 32 bits, and more columns than panels,
    // whose forward button sits on the last panel.
    for (const Fall f : {Fall{3, 5, true, 12}, Fall{3, 1, true, 3}, Fall{0, 0, true, 1}, Fall{3, 5, false, 1},
             Fall{70000, 70000, true, 12}, Fall{20, 1, true, 12}, Fall{-4, 3, true, 1}}) {
        Calendar& k = Neu(f.spalten, f.zeilen, f.raster ? nullptr : Kalendervorlage::OhneRaster());
        EXPECT_EQ(k.Anzahl(), f.panels) << f.spalten << "x" << f.zeilen;
        // Six weeks of seven days, whatever the month's length.
        for (const Monatsblock& b : k.Bloecke())
            EXPECT_EQ(b.Tagesknoepfe.size(), 42u);
        // Counts the visible forward buttons over all panels; exactly one may show, wherever the
        // grid puts it.
        std::int32_t vor = 0;
        for (const Monatsblock& b : k.Bloecke())
            vor += b.Vorknopf->Visibility() == Visibility::Visible ? 1 : 0;
        EXPECT_EQ(vor, 1) << f.spalten << "x" << f.zeilen;
        // The first panel shows today's month, December 2026, so the twelfth shows November 2027.
        if (f.panels == 12) {
            EXPECT_EQ(k.Bloecke()[11].Titelfeld->Text(), "November 2027");
        }
    }
}

TEST_F(CalendarTest, inner_panels_hide_adjacent_days_and_the_outer_ones_show_them)
{
    Calendar& k = Neu(2, 1);
    k.SetDisplayDate(D(2026, 12, 1));
    // Panel 0's leading days show; its trailing days and panel 1's leading ones do not.
    EXPECT_EQ(Zelle(0, 0).Datum(), D(2026, 11, 30));
    // Finds the first cell after the month by calculation: one leading day and 31 days make index
    // 32, which would be 1 January 2027.
    const Monatsraster dez = Monatsraster::Fuer(D(2026, 12, 1), 1);
    EXPECT_FALSE(Zelle(0, dez.Vorlauf() + dez.Tage()).HatDatum());
    // Hidden and not Collapsed: the empty cell keeps its place in the grid.
    EXPECT_EQ(Zelle(0, dez.Vorlauf() + dez.Tage()).Visibility(), Visibility::Hidden);
    EXPECT_FALSE(Zelle(1, 0).HatDatum());
    // Panel 1 is the last one, so its trailing days show; its cell 41 is 7 February 2027.
    EXPECT_TRUE(Zelle(1, 41).HatDatum());
    // Back on the first panel, forward on the last of the first row.
    EXPECT_EQ(k.Bloecke()[0].Vorknopf->Visibility(), Visibility::Hidden);
    EXPECT_EQ(k.Bloecke()[1].Vorknopf->Visibility(), Visibility::Visible);
    EXPECT_EQ(k.Bloecke()[1].Zurueckknopf->Visibility(), Visibility::Hidden);
}

TEST_F(CalendarTest, paging_stops_at_the_display_end_and_carries_the_focus_date)
{
    struct Fall {
        DateTime ende;
        std::vector<int> monate; // DisplayDate's month after each of three forward clicks
    };
    // Three panels from May show May to July. With the end on 20 August one step brings August
    // into view, and the next two clicks change nothing; with the end on 31 July not even the
    // first click moves.
    for (const Fall& f : {Fall{D(2026, 8, 20), {6, 6, 6}}, Fall{D(2026, 7, 31), {5, 5, 5}}}) {
        Calendar& k = Neu(3, 1);
        k.SetDisplayDate(D(2026, 5, 1));
        k.SetDisplayDateEnd(f.ende);
        for (int monat : f.monate) {
            // A real click, so that a disabled button has to swallow it.
            Klicke(*k.Bloecke()[2].Vorknopf);
            EXPECT_EQ(k.DisplayDate().Month(), monat);
        }
        EXPECT_FALSE(k.Bloecke()[2].Vorknopf->IsEnabled());
    }
    // 31 January moves to the last day of February.
    Calendar& k = Neu();
    // 2028 is a leap year, so the focus date is cut from the 31st to 29 February and not to the
    // 28th.
    k.SetDisplayDate(D(2028, 1, 31));
    k.FokusWechsel(ZelleVon(D(2028, 1, 31)), true);
    EXPECT_EQ(k.Fokusdatum(), D(2028, 1, 31));
    k.Blaettere(1);
    EXPECT_EQ(k.Fokusdatum(), D(2028, 2, 29));
    EXPECT_TRUE(ZelleVon(D(2028, 2, 29))->GetValue(UIElement::IsTabStopProperty()));
    // The edges of the calendar: no month before year 1 or after 9999.
    k.SetDisplayDate(D(9999, 12, 5));
    EXPECT_FALSE(k.Bloecke()[0].Vorknopf->IsEnabled());
    // However the month begins, at most seven leading days and 31 days of December come before
    // cell 41, so it would lie in the year 10000.
    EXPECT_FALSE(Zelle(0, 41).HatDatum());
    // Called directly, past the disabled button: the method has to refuse the step by itself.
    k.Blaettere(1);
    EXPECT_EQ(k.DisplayDate(), D(9999, 12, 5));
    k.SetDisplayDate(D(1, 1, 1));
    // 1 January of year 1 is a Monday, and cell 0 is still expected without a date, so the 1st
    // does not sit there.
    EXPECT_FALSE(Zelle(0, 0).HatDatum());
    EXPECT_FALSE(k.Bloecke()[0].Zurueckknopf->IsEnabled());
}

TEST_F(CalendarTest, clicks_on_adjacent_days_select_them_and_bring_their_month_into_view)
{
    Calendar& k = Neu(3, 1);
    k.SetDisplayDate(D(2026, 12, 1));
    std::vector<DateTime> bestaetigt;
    // Collects each confirmed day, which the counts below compare with the clicks and the Enter
    // key.
    k.TagBestaetigt = [&](DateTime d) { bestaetigt.push_back(d); };
    // A leading day of panel 0 becomes the first panel's month.
    Klicke(Zelle(0, 0));
    EXPECT_EQ(k.SelectedDate(), D(2026, 11, 30));
    // The panels now show November to January, so cell 41 of panel 2 in the next click belongs to
    // January's grid and is 7 February.
    EXPECT_EQ(k.DisplayDate(), D(2026, 11, 1));
    EXPECT_TRUE(ZelleVon(D(2026, 11, 30))->IsSelected());
    EXPECT_TRUE(ZelleVon(D(2026, 11, 30))->IsFocused());
    // A trailing day of the last panel becomes the last panel's month.
    Klicke(Zelle(2, 41));
    EXPECT_EQ(k.SelectedDate()->Month(), 2);
    // February moves into the last of three panels, which puts December into the first.
    EXPECT_EQ(k.DisplayDate(), D(2026, 12, 1));
    EXPECT_EQ(bestaetigt.size(), 2u);
    // Enter on the focused cell clicks it like any button.
    m_fenster->Taste(Key::Enter);
    // The day was already selected; Enter confirms it again all the same.
    EXPECT_EQ(bestaetigt.size(), 3u);
}

TEST_F(CalendarTest, selection_modes_with_ctrl_and_shift)
{
    Calendar& k = Neu();
    k.SetDisplayDate(D(2026, 12, 1));
    k.SetSelectionMode(CalendarSelectionMode::MultipleRange);
    Klicke(*ZelleVon(D(2026, 12, 3)));
    Klicke(*ZelleVon(D(2026, 12, 6)), ModifierKeys::Shift);
    // Shift selects from the last clicked day, the 3rd, to the 6th, both included.
    EXPECT_EQ(k.SelectedDates().Count(), 4u);
    Klicke(*ZelleVon(D(2026, 12, 10)), ModifierKeys::Control);
    Klicke(*ZelleVon(D(2026, 12, 4)), ModifierKeys::Control);
    // Ctrl added the 10th and took the 4th out of the range. The dates are expected in ascending
    // order, and SelectedDate is the first of them.
    std::vector<DateTime> erwartet{D(2026, 12, 3), D(2026, 12, 5), D(2026, 12, 6), D(2026, 12, 10)};
    EXPECT_EQ(k.SelectedDates().Daten(), erwartet);
    EXPECT_EQ(k.SelectedDate(), D(2026, 12, 3));
    std::vector<CalendarDayButton*> gezeigt;
    k.SammleAuswahl(gezeigt);
    EXPECT_EQ(gezeigt.size(), 4u);

    // A new mode empties the selection; SingleRange replaces the range.
    k.SetSelectionMode(CalendarSelectionMode::SingleRange);
    EXPECT_TRUE(k.SelectedDates().Empty());
    EXPECT_EQ(k.SelectedDate(), std::nullopt);
    Klicke(*ZelleVon(D(2026, 12, 8)));
    Klicke(*ZelleVon(D(2026, 12, 1)), ModifierKeys::Shift);
    // The range runs backwards from the 8th to the 1st, eight days, and the anchor stays on the
    // 8th, where it began.
    EXPECT_EQ(k.SelectedDates().Count(), 8u);
    EXPECT_EQ(k.Anker(), D(2026, 12, 8));
}

TEST_F(CalendarTest, blackout_days_show_enabled_and_refuse_clicks_and_selection)
{
    Calendar& k = Neu();
    k.SetDisplayDate(D(2026, 12, 1));
    // The predicate holds this counter by reference, so it has to be replaced before the test
    // ends, as happens below.
    int aufrufe = 0;
    k.SetIstGesperrt(std::make_shared<const Sperrpruefung>([&](DateTime d) {
        ++aufrufe;
        return d.Day() == 24;
    }));
    // At most one question per cell in a refresh of 42 cells.
    EXPECT_LE(aufrufe, 42);
    CalendarDayButton& gesperrt = *ZelleVon(D(2026, 12, 24));
    EXPECT_TRUE(gesperrt.IsBlackedOut());
    EXPECT_TRUE(gesperrt.IsEnabled());
    EXPECT_EQ(gesperrt.Visibility(), Visibility::Visible);
    Klicke(gesperrt);
    EXPECT_TRUE(k.SelectedDates().Empty());
    // Setting it as SelectedDate is refused, rolled back and reported.
    int berichte = 0;
    // Handled is set so that the report ends here. The handler refers to a local counter and is
    // therefore removed at the end of the test.
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
        ++berichte;
        a.SetHandled(true);
    });
    k.SetSelectedDate(D(2026, 12, 24));
    // The setter does not throw: the value is back to empty, and the error arrived through the
    // event above.
    EXPECT_EQ(k.SelectedDate(), std::nullopt);
    EXPECT_EQ(berichte, 1);
    // A failing predicate is reported once per refresh; its days count as free.
    k.SetIstGesperrt(std::make_shared<const Sperrpruefung>([](DateTime) -> bool { throw InvalidOperationException("kaputt"); }));
    // One more report, although the predicate throws for whichever day it is asked about.
    EXPECT_EQ(berichte, 2);
    EXPECT_FALSE(ZelleVon(D(2026, 12, 24))->IsBlackedOut());
    // Explicit blackout dates count as well.
    k.BlackoutDates().Add(D(2026, 12, 2));
    // Without a predicate only the explicit date can mark 2 December.
    k.SetIstGesperrt(nullptr);
    EXPECT_TRUE(ZelleVon(D(2026, 12, 2))->IsBlackedOut());
    Anwendung::UnhandledException().Remove(token);
}

TEST_F(CalendarTest, the_title_climbs_to_year_and_decade_and_cells_come_back_down)
{
    Calendar& k = Neu();
    k.SetDisplayDate(D(2026, 5, 17));
    Button& titel = *k.Bloecke()[0].Titelknopf;
    Klicke(titel);
    EXPECT_EQ(k.DisplayMode(), CalendarMode::Year);
    EXPECT_EQ(k.Bloecke()[0].Titelfeld->Text(), "2026");
    EXPECT_EQ(k.Monatsknoepfe()[0]->Text()->Text(), "Jan");
    // The first argument picks the button, 0 for back, 1 for forward and 2 for the title; the
    // second is the panel.
    EXPECT_EQ(k.KnopfName(1, 0), "Nächstes Jahr");
    Klicke(titel);
    EXPECT_EQ(k.DisplayMode(), CalendarMode::Decade);
    EXPECT_EQ(k.Zeitraum(), "2020\u20132029");
    // Twelve cells for ten years: 2019 and 2030 frame the decade and are inactive.
    for (std::int32_t i = 0; i < 12; ++i) {
        const CalendarButton& z = *k.Monatsknoepfe()[static_cast<std::size_t>(i)];
        EXPECT_EQ(z.Text()->Text(), std::to_string(2019 + i));
        EXPECT_EQ(z.IsInactive(), i == 0 || i == 11);
    }
    // The decade is the top level, so a further click on the title stays there.
    Klicke(titel);
    EXPECT_EQ(k.DisplayMode(), CalendarMode::Decade);
    // 2028, then August: a month cell shows that month with its 1st.
    Klicke(*k.Monatsknoepfe()[9]);
    // Cell 9 of the decade view is 2019 + 9 = 2028; in the year view cell 7 is August.
    EXPECT_EQ(k.DisplayMode(), CalendarMode::Year);
    EXPECT_EQ(k.DisplayDate().Year(), 2028);
    Klicke(*k.Monatsknoepfe()[7]);
    EXPECT_EQ(k.DisplayMode(), CalendarMode::Month);
    EXPECT_EQ(k.DisplayDate(), D(2028, 8, 1));
    // The decade of years 1 to 9 has no year 0 before it.
    k.SetDisplayDate(D(5, 3, 1));
    // Cell i would stand for year i - 1 here, so cells 0 and 1 stay empty and cell 2 is year 1.
    k.SetDisplayMode(CalendarMode::Decade);
    EXPECT_FALSE(k.Monatsknoepfe()[0]->HatDatum());
    EXPECT_FALSE(k.Monatsknoepfe()[1]->HatDatum());
    EXPECT_EQ(k.Monatsknoepfe()[2]->Text()->Text(), "1");
    EXPECT_EQ(k.Zeitraum(), "1\u20139");
}

TEST_F(CalendarTest, week_numbers_and_the_texts)
{
    Calendar& k = Neu(3, 1);
    k.SetDisplayDate(D(2026, 12, 1));
    // The reference is kept while the week numbers are switched on, so the test relies on the
    // block staying in place.
    const Monatsblock& b = k.Bloecke()[0];
    EXPECT_EQ(b.Wochennummern[0]->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(b.Eckfeld->Visibility(), Visibility::Collapsed);
    k.SetShowWeekNumbers(true);
    EXPECT_EQ(b.Wochennummern[0]->Visibility(), Visibility::Visible);
    EXPECT_EQ(b.Wochennummern[0]->Text(), "49");
    EXPECT_EQ(k.Wochennummer(0, 0), 49);
    // A row whose cells are all hidden shows no number (December's last row in panel 0).
    EXPECT_EQ(b.Wochennummern[5]->Text(), "");
    // Panel 1 hides 28 to 31 December, but 1 to 3 January are in that row, so it still shows a
    // number: the last week of 2026.
    EXPECT_EQ(k.Bloecke()[1].Wochennummern[0]->Text(), "53");

    EXPECT_EQ(k.Zeitraum(), "Dezember 2026 \u2013 Februar 2027");
    EXPECT_EQ(k.HeuteName(), "Heute: 13.12.2026");
    EXPECT_EQ(k.KnopfName(0, 0), "Vorheriger Monat");
    EXPECT_EQ(k.KnopfName(2, 1), "Januar 2027");
    EXPECT_EQ(k.Monatstitel(2), "Februar 2027");
}

TEST_F(CalendarTest, peer_hooks_follow_the_selection_rules)
{
    Calendar& k = Neu();
    k.SetDisplayDate(D(2026, 12, 1));
    k.PeerWaehle(D(2026, 12, 9));
    EXPECT_EQ(k.SelectedDate(), D(2026, 12, 9));
    // Adding the day that is already selected is accepted even in the single mode; only a second
    // day is refused.
    k.PeerFuegeHinzu(D(2026, 12, 9));
    try {
        k.PeerFuegeHinzu(D(2026, 12, 10));
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Der Kalender erlaubt nur eine Auswahl.");
    }
    k.PeerEntferne(D(2026, 12, 9));
    EXPECT_FALSE(ZelleVon(D(2026, 12, 9))->IsSelected());
    k.SetSelectionMode(CalendarSelectionMode::None);
    EXPECT_THROW(k.PeerWaehle(D(2026, 12, 9)), InvalidOperationException);
    // The range follows the selection both ways.
    k.SetSelectionMode(CalendarSelectionMode::SingleDate);
    k.SetSelectedDate(D(2026, 12, 9));
    // A start after the selected 9th is pulled back to it, and the end before it is pulled forward
    // in the same way.
    k.SetDisplayDateStart(D(2026, 12, 20));
    EXPECT_EQ(k.DisplayDateStart(), D(2026, 12, 9));
    k.SetDisplayDateEnd(D(2026, 12, 1));
    EXPECT_EQ(k.DisplayDateEnd(), D(2026, 12, 9));
    // The range begins on the 9th, so no cell carries the 8th and the search gives null.
    EXPECT_FALSE(ZelleVon(D(2026, 12, 8)));
}

TEST_F(CalendarTest, the_today_mark_moves_at_midnight_and_a_refresh_without_change_writes_no_text)
{
    Calendar& k = Neu();
    std::vector<std::int32_t> versionen;
    // Remembers each text's version; an equal version after the refresh shows that the text was
    // not written again.
    for (const auto& z : k.Bloecke()[0].Tagesknoepfe)
        versionen.push_back(z->Text()->Version());
    k.Aktualisiere();
    for (std::size_t i = 0; i < versionen.size(); ++i)
        EXPECT_EQ(k.Bloecke()[0].Tagesknoepfe[i]->Text()->Version(), versionen[i]);

    // 23:00:01 UTC is one second past midnight on the 14th in Central European winter time.
    // PruefeHeute is then called directly, so the test waits for no timer.
    m_zeit->ticks = DateTime(2026, 12, 13, 23, 0, 1, 0, DateTimeKind::Utc).Ticks();
    k.PruefeHeute();
    EXPECT_FALSE(ZelleVon(D(2026, 12, 13))->IsToday());
    EXPECT_TRUE(ZelleVon(D(2026, 12, 14))->IsToday());
    EXPECT_EQ(k.LetztesHeute(), D(2026, 12, 14));
}

TEST_F(CalendarTest, display_events_reuse_their_arguments_except_when_nested_and_survive_a_failing_handler)
{
    Calendar& k = Neu();
    std::vector<const CalendarDateChangedEventArgs*> gesehen;
    std::vector<std::pair<DateTime, DateTime>> werte;
    bool werfen = false;
    k.AddHandler<CalendarDateChangedEventArgs>(
        Calendar::DisplayDateChangedEvent(), [&](UIElement&, CalendarDateChangedEventArgs& e) {
            // The address is recorded to tell whether two raises shared one arguments object; it
            // is compared and never followed.
            gesehen.push_back(&e);
            werte.emplace_back(*e.RemovedDate, *e.AddedDate);
            // The first change moves on once more, inside its own raise.
            if (werte.size() == 1)
                k.SetDisplayDate(D(2027, 3, 1));
            if (werfen)
                throw InvalidOperationException("Handler kaputt");
        });
    k.SetDisplayDate(D(2027, 2, 1));
    ASSERT_EQ(gesehen.size(), 2u);
    // The outer raise still uses its arguments when the inner one begins, so the inner one needs
    // an object of its own.
    EXPECT_NE(gesehen[0], gesehen[1]);
    EXPECT_EQ(werte[1], std::make_pair(D(2027, 2, 1), D(2027, 3, 1)));
    werfen = true;
    // The handler records its arguments before it throws, so this raise counts as the third entry.
    EXPECT_THROW(k.SetDisplayDate(D(2027, 4, 1)), InvalidOperationException);
    werfen = false;
    k.SetDisplayDate(D(2027, 5, 1));
    ASSERT_EQ(gesehen.size(), 4u);
    // Not stuck "in the raise": the reused arguments again.
    EXPECT_EQ(gesehen[3], gesehen[2]);
    // The removed date is 1 April: the failing handler did not undo the change that had raised it.
    EXPECT_EQ(werte[3], std::make_pair(D(2027, 4, 1), D(2027, 5, 1)));
    EXPECT_FALSE(gesehen[3]->Handled());
}

}
}
