/*
 * Checks what a calendar and a segmented date field tell assistive technology, and that acting
 * through their peers changes the controls the way a user would. The fixture pins the clock before
 * it builds the controls, puts both in one window and draws a frame, so that cells exist to be
 * looked up by date or index. The tests then ask the peers, act through them and compare with the
 * state of the control itself. Several changes show only after another frame, which is why drawing
 * is repeated between steps. The time source is shared beyond a single test and is put back at the
 * end.
 */
#include "ui/accessibility/KalenderAutomationPeers.h"
#include "ui/accessibility/SegmentfeldAutomationPeers.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderauswahl.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/Kalendervorlage.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::Hat;
using Test::Muster;
using Test::PeerVon;
using UI::Test::TestFenster;

DateTime D(int j, int m, int t)
{
    return DateTime(j, m, t);
}

// The real zone with a clock pinned to one instant.
struct FesteZeit : Systemzeitquelle {
    // Kept as bare ticks; UtcJetzt adds the UTC kind again on each call, so the instant is never
    // taken for local time.
    std::int64_t ticks;
    explicit FesteZeit(DateTime utc) : ticks(utc.Ticks()) {}
    DateTime UtcJetzt() override { return DateTime(ticks, DateTimeKind::Utc); }
};

// A German calendar on Monday 14 December 2026 above a segmented date field
// showing 5 March 2026 as dd.MM.yyyy.
class Kalenderpeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        UI::Test::Kalendervorlage::Registriere();
        // Has to happen before the calendar is created: no display date is set anywhere, so the
        // December 2026 it opens on comes from this clock.
        m_alteQuelle = Kalenderdienst::ErsetzeZeitquelle(m_zeit);
        kalender = Neu<Calendar>();
        feld = Neu<Segmentfeld>();
        kalender->SetKalenderformat(Kalenderformat::StandardFuer("de"));
        feld->SetKalenderformat(Kalenderformat::StandardFuer("de"));
        feld->SetMuster(std::string("dd.MM.yyyy"));
        feld->SetWert(D(2026, 3, 5));
        spalte->FuegeHinzu(kalender);
        spalte->FuegeHinzu(feld);
        fenster = std::make_unique<TestFenster>(spalte, 600, 700);
        fenster->Bild();
    }
    void TearDown() override
    {
        // The window goes first, while the pinned clock and the dispatcher still exist. The old
        // time source follows, since a later test would otherwise go on living in December 2026,
        // and the dispatcher is disposed last.
        fenster.reset();
        Kalenderdienst::ErsetzeZeitquelle(m_alteQuelle);
        m_dispatcher->Dispose();
    }

    const Monatsblock& Block() const { return kalender->Bloecke().front(); }
    CalendarDayButton& Tag(DateTime d) const
    {
        // Matches the dates the cells carry at this moment, and a cell may have none, so HatDatum
        // is asked before Datum. A date that is not on display throws, which keeps a null out of
        // the tests.
        for (const auto& z : Block().Tagesknoepfe)
            if (z->HatDatum() && z->Datum() == d)
                return *z;
        throw InvalidOperationException("Kein Tag");
    }
    Segmentzelle& Zelle(std::int32_t i) const { return *feld->Zelle(i); }

    // Members are initialised in the order they are declared, so the dispatcher exists before the
    // StackPanel below it and before the controls made in SetUp.
    std::shared_ptr<Dispatcher> m_dispatcher = Dispatcher::Erzeuge();
    // 10:00 UTC is still the 14th in local time from UTC-10 up to UTC+13, so "today" hardly
    // depends on the zone of the machine.
    std::shared_ptr<FesteZeit> m_zeit = std::make_shared<FesteZeit>(DateTime(2026, 12, 14, 10, 0, 0, 0, DateTimeKind::Utc));
    std::shared_ptr<Zeitquelle> m_alteQuelle;
    std::shared_ptr<Calendar> kalender;
    std::shared_ptr<Segmentfeld> feld;
    std::shared_ptr<StackPanel> spalte = Neu<StackPanel>();
    std::unique_ptr<TestFenster> fenster;
};

TEST_F(Kalenderpeers, the_calendar_reads_as_a_table_and_the_field_as_spin_fields)
{
    using P = PatternInterface;
    ASSERT_FALSE(Block().Zeilen.empty());
    // Positions count from 1 and 0 means none. The month grid starts on Monday 30 November, so the
    // week of the 14th has index 2 and position 3 of 6, and Wednesday the 16th is position 3 of 7.
    // The pattern dd.MM.yyyy makes five cells, but only day, month and year are counted: the year
    // at index 4 is 3 of 3, and a separator has position 0 in the same set of 3.
    struct Fall {
        const char* wer;
        UIElement* element;
        AutomationRolle rolle;
        const char* name;
        std::set<PatternInterface> muster;
        std::int32_t position, groesse;
    } faelle[] = {
        {"calendar", kalender.get(), AutomationRolle::Kalender, "Dezember 2026", {P::Selection}, 0, 0},
        {"month grid", Block().Gitter.get(), AutomationRolle::Tabelle, "", {P::Grid}, 0, 0},
        {"week row", Block().Zeilen[2].get(), AutomationRolle::Tabellenzeile, "", {}, 3, 6},
        {"weekday header", Block().Spaltenkoepfe[0].get(), AutomationRolle::Spaltenkopf, "Montag", {}, 1, 7},
        {"previous month", Block().Zurueckknopf.get(), AutomationRolle::Schaltflaeche, "Vorheriger Monat",
            {P::Invoke}, 0, 0},
        {"title", Block().Titelknopf.get(), AutomationRolle::Schaltflaeche, "Dezember 2026", {P::Invoke}, 0, 0},
        {"day", &Tag(D(2026, 12, 16)), AutomationRolle::Tabellenzelle, "Mittwoch, 16. Dezember 2026",
            {P::Invoke, P::GridItem, P::SelectionItem}, 3, 7},
        {"day segment", &Zelle(0), AutomationRolle::Drehfeld, "Tag", {P::Value, P::RangeValue}, 1, 3},
        {"separator", &Zelle(1), AutomationRolle::Text, ".", {}, 0, 3},
        {"year segment", &Zelle(4), AutomationRolle::Drehfeld, "Jahr", {P::Value, P::RangeValue}, 3, 3},
        {"field", feld.get(), AutomationRolle::Gruppe, "", {}, 0, 0},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wer);
        AutomationPeer& p = PeerVon(*fall.element);
        EXPECT_EQ(p.GetRolle(), fall.rolle);
        EXPECT_EQ(p.GetName(), fall.name);
        EXPECT_EQ(Muster(p), fall.muster);
        EXPECT_EQ(p.GetPositionInSet(), fall.position);
        EXPECT_EQ(p.GetSizeOfSet(), fall.groesse);
    }
    EXPECT_EQ(PeerVon(*Block().Titelknopf).GetHelpText(), "Ansicht wechseln");
    auto& gitter = PeerVon<KalendergitterPeer>(*Block().Gitter);
    EXPECT_EQ(gitter.RowCount(), 6);
    EXPECT_EQ(gitter.ColumnCount(), 7);
    auto& tag = PeerVon<CalendarDayButtonAutomationPeer>(Tag(D(2026, 12, 16)));
    // Row and Column count from 0, unlike the positions in the table above: the third row and
    // third column are both 2.
    EXPECT_EQ(tag.Row(), 2);
    EXPECT_EQ(tag.Column(), 2);
    EXPECT_EQ(tag.ContainingGrid(), Block().Gitter.get());
    EXPECT_EQ(tag.SelectionContainer(), kalender.get());
    EXPECT_FALSE(Hat(PeerVon(Zelle(1)), AutomationZustand::Fokussierbar));
    EXPECT_TRUE(Hat(PeerVon(Zelle(0)), AutomationZustand::Fokussierbar));

    // Week numbers on the first cell of each row, after "Heute".
    kalender->SetShowWeekNumbers(true);
    fenster->Bild();
    // The 14th is both today and the Monday that starts its row, so it carries both parts, joined
    // by a semicolon. The 15th is neither and stays empty.
    EXPECT_EQ(PeerVon(Tag(D(2026, 12, 14))).GetHelpText(), "Heute; Kalenderwoche 51");
    EXPECT_EQ(PeerVon(Tag(D(2026, 12, 15))).GetHelpText(), "");

    // The decade view names its cells by the year.
    kalender->SetDisplayMode(CalendarMode::Decade);
    fenster->Bild();
    const auto& zellen = kalender->Monatsknoepfe();
    // The year cells sit in the same list as the month cells. HatDatum guards the date access, and
    // the assertion below keeps the end iterator from being dereferenced.
    const auto jahr = std::find_if(zellen.begin(), zellen.end(),
        [](const auto& z) { return z->HatDatum() && z->Datum().Year() == 2026; });
    ASSERT_NE(jahr, zellen.end());
    EXPECT_EQ(PeerVon(**jahr).GetName(), "2026");
    // Unlike a day, a year cell can be invoked and has a place in the grid but offers no
    // SelectionItem.
    EXPECT_EQ(Muster(PeerVon(**jahr)), (std::set<PatternInterface>{P::Invoke, P::GridItem}));
}

TEST_F(Kalenderpeers, days_are_chosen_through_the_calendar_and_blacked_out_days_refuse)
{
    auto& kal = PeerVon<CalendarAutomationPeer>(*kalender);
    auto& tag = PeerVon<CalendarDayButtonAutomationPeer>(Tag(D(2026, 12, 16)));
    EXPECT_FALSE(kal.CanSelectMultiple());
    tag.Select();
    fenster->Bild();
    EXPECT_EQ(kalender->SelectedDate(), D(2026, 12, 16));
    ASSERT_EQ(kal.GetSelection().size(), 1u);
    EXPECT_EQ(kal.GetSelection()[0], &Tag(D(2026, 12, 16)));
    EXPECT_TRUE(Hat(tag, AutomationZustand::Ausgewaehlt));

    // The predicate is asked per date and blocks only the 24th, so the selection on the 16th stays
    // valid.
    kalender->SetIstGesperrt(std::make_shared<const Sperrpruefung>([](DateTime d) { return d == D(2026, 12, 24); }));
    fenster->Bild();
    auto& heiligabend = PeerVon<CalendarDayButtonAutomationPeer>(Tag(D(2026, 12, 24)));
    EXPECT_FALSE(Hat(heiligabend, AutomationZustand::Aktiv));
    EXPECT_EQ(heiligabend.GetHelpText(), "Nicht verfügbar");
    // The two ways in fail differently: Invoke on a blocked day does nothing and throws nothing,
    // while Select reports the reason. Both must leave the selected date alone.
    heiligabend.Invoke();
    EXPECT_EQ(Fehler([&] { heiligabend.Select(); }), "Auswählen ist nicht möglich: Nicht verfügbar.");
    fenster->Bild();
    EXPECT_EQ(kalender->SelectedDate(), D(2026, 12, 16)) << "neither the click nor Select chose it";
    kalender->SetSelectionMode(CalendarSelectionMode::SingleRange);
    EXPECT_TRUE(kal.CanSelectMultiple());
}

TEST_F(Kalenderpeers, segments_take_numbers_and_texts_and_refuse_when_read_only)
{
    auto& tag = PeerVon<SegmentzellePeer>(Zelle(0));
    auto* zahl = tag.MusterAls<Provider::IRangeValueProvider>(PatternInterface::RangeValue);
    auto* text = PeerVon(Zelle(2)).MusterAls<Provider::IValueProvider>(PatternInterface::Value);
    ASSERT_NE(zahl, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(zahl->Value(), 5);
    EXPECT_EQ(zahl->Minimum(), 1);
    EXPECT_EQ(zahl->Maximum(), 31);
    // 12.5 separates the rounding rules: rounding halves up would give 13, to even gives 12. 13.5
    // then gives 14, which truncation would miss.
    zahl->SetValue(12.5);
    EXPECT_EQ(feld->Wert().Day(), 12) << "halves to even";
    zahl->SetValue(13.5);
    EXPECT_EQ(feld->Wert().Day(), 14);
    // Not a number is ignored without an error, and the day stays 14.
    zahl->SetValue(std::nan(""));
    EXPECT_EQ(feld->Wert().Day(), 14);
    // The text is parsed as a number and shown again through the pattern, so "7" reads back as
    // "07".
    text->SetValue("7");
    EXPECT_EQ(feld->Wert().Month(), 7);
    EXPECT_EQ(text->Value(), "07");
    EXPECT_EQ(Fehler([&] { text->SetValue(std::nullopt); }), "Der Wert darf nicht null sein.");

    // Focus goes to a segment, and the field names it as its focused part.
    EXPECT_TRUE(PeerVon(Zelle(4)).SetFocus());
    EXPECT_EQ(feld->Aktiv(), 4);
    // Compares addresses, so it also requires that asking twice for an element's peer yields the
    // same object.
    EXPECT_EQ(PeerVon(*feld).GetFokusNachfahre(), &PeerVon(Zelle(4)));
    EXPECT_TRUE(Hat(PeerVon(Zelle(4)), AutomationZustand::Fokussiert));
    EXPECT_FALSE(Hat(tag, AutomationZustand::Fokussiert));

    feld->SetIstGesperrt(true);
    EXPECT_TRUE(Hat(tag, AutomationZustand::Schreibgeschuetzt));
    EXPECT_TRUE(zahl->IsReadOnly());
    EXPECT_EQ(Fehler([&] { zahl->SetValue(3); }), "Wert setzen ist nicht möglich: Das Feld ist schreibgeschützt.");
    // The lock is lifted before the field is disabled, so the next message can only come from the
    // disabled state.
    feld->SetIstGesperrt(false);
    feld->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { text->SetValue("8"); }), "Wert setzen ist nicht möglich: Das Element ist nicht aktiv.");
    // 14 July is what the accepted writes left behind; the refused 3, "8" and null changed
    // nothing.
    EXPECT_EQ(feld->Wert(), D(2026, 7, 14));
}

}
}
