// The second Fluent gallery in a real X11 window on a private Xvfb, light
// and dark: a calendar, chips, a segmented control and the place of the
// data grid. xdotool moves the pointer onto a day, and import's capture is
// compared with our surface and a golden.
#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/SegmentedControl.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/basic/date/tests/KalenderTestHilfe.h"
#include "ui/controls/items/Selector.h"
#include "ui/controls/items/Tabellenteile.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Fensterfall.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"
#include "ui/theme/tests/Galerie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

// The calendar, chips and segments of the mail application's views.
struct Kalendergalerie {
    // All parts are made by their initialisers, so each exists before the constructor body sets it
    // up and places it under this root.
    std::shared_ptr<Grid> Wurzel = Neu<Grid>();
    std::shared_ptr<Calendar> Kalender = Neu<Calendar>();
    std::shared_ptr<ChipGroup> Chips = Neu<ChipGroup>();
    std::shared_ptr<SegmentedControl> Segmente = Neu<SegmentedControl>();
    // A data grid's frame with its column headers, as an application
    // builds one (the toolkit makes none): unsorted, ascending, descending.
    std::shared_ptr<Border> Datenraster = Neu<Border>();
    std::shared_ptr<StackPanel> Spalten = Neu<StackPanel>();

    explicit Kalendergalerie(const std::shared_ptr<const Theme>& theme)
    {
        Wurzel->SetValue(FrameworkElement::ThemeProperty(), theme);
        Pinsel hintergrund;
        theme->Resources()->TryGet(ThemeFarben::FensterHintergrund(), hintergrund);
        Wurzel->SetBackground(hintergrund);

        // The format, the shown month and the selection are all fixed here, so the golden does not
        // depend on the locale or the date of the machine. Tag() builds its dates in December 2026
        // too; move both together.
        Kalender->SetKalenderformat(Kalenderformat::StandardFuer("de"));
        Kalender->SetDisplayDate(DateTime(2026, 12, 1));
        Kalender->SetSelectedDate(DateTime(2026, 12, 17));
        ::Zerant::UI::Test::Platziere(*Wurzel, Kalender, 16, 16);

        // One checked chip between two unchecked ones, so both looks are in the shot.
        for (const auto& [text, an] : {std::pair{"Ungelesen", false}, std::pair{"Markiert", true},
                 std::pair{"Mit Anlage", false}}) {
            auto chip = Neu<Chip>();
            chip->SetContent(Objekt::Von(std::string(text)));
            chip->SetIsCheckable(true);
            chip->SetIsChecked(an);
            Chips->Items().Add(Objekt(std::static_pointer_cast<UIElement>(chip)));
        }
        ::Zerant::UI::Test::Platziere(*Wurzel, Chips, 400, 16);

        // True for the first pass only, so "Tag" starts selected and "Woche" and "Monat" do not.
        bool erstes = true;
        for (const char* text : {"Tag", "Woche", "Monat"}) {
            auto segment = Neu<SegmentedControlItem>();
            segment->SetContent(Objekt::Von(std::string(text)));
            segment->SetValue(Selector::IsSelectedProperty(), erstes);
            erstes = false;
            Segmente->Items().Add(Objekt(std::static_pointer_cast<UIElement>(segment)));
        }
        ::Zerant::UI::Test::Platziere(*Wurzel, Segmente, 400, 72);

        Spalten->SetOrientation(Orientation::Horizontal);
        Spalten->SetVerticalAlignment(VerticalAlignment::Top);
        // The first pair spells out its type so that the braced ones after it can convert to it.
        // No direction means an unsorted column.
        for (const auto& [titel, richtung] : {std::pair<const char*, std::optional<SortDirection>>{"Von", std::nullopt},
                 {"Betreff", SortDirection::Ascending}, {"Datum", SortDirection::Descending}}) {
            auto kopf = Neu<DataGridColumnHeader>();
            // Three headers of 127 make 381, which fits the 382 left inside the frame: its width
            // of 384 less a border of 1 on either side.
            kopf->SetWidth(127);
            kopf->SetContent(Objekt::Von(std::string(titel)));
            kopf->SetValue(DataGridColumnHeader::SortDirectionPropertyKey(), richtung);
            Spalten->FuegeHinzu(kopf);
        }
        Datenraster->SetChild(Spalten);
        // Placed at 400, 128 the frame ends at 784, 368, inside the 800 x 400 window that SetUp
        // shows.
        Datenraster->SetWidth(384);
        Datenraster->SetHeight(240);
        Datenraster->SetBorderThickness(Thickness{1, 1, 1, 1});
        Pinsel rand;
        theme->Resources()->TryGet(ThemeFarben::Rand(), rand);
        Datenraster->SetBorderBrush(rand);
        ::Zerant::UI::Test::Platziere(*Wurzel, Datenraster, 400, 128);
    }
};

// The parameter picks the theme: true is dark, false is light. The gallery is a member, not a
// local of the test, because SetUp shows it and Tag() looks into it later.
class X11KalendergalerieTest : public X11Fensterfall, public ::testing::WithParamInterface<bool> {
protected:
    // The screen is larger than the 800 x 400 window.
    X11KalendergalerieTest()
        : X11Fensterfall("1024x600x24")
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        X11Testfall::SetUp();
        // Returning here does not keep the test body from running, so the body asks Bereit()
        // again. The gallery, the window and the old time source then stay null, which TearDown
        // allows for.
        if (!Bereit())
            return;
        // Today is 13 December 2026 for the shot.
        m_alteZeit = Kalenderdienst::ErsetzeZeitquelle(
            std::make_shared<::Zerant::UI::Test::FesteZeit>(DateTime(2026, 12, 13, 10, 0, 0, 0, DateTimeKind::Utc)));
        // Built after the time source is replaced, so the calendar is made with the 13th as today.
        // The test fonts go onto the tree before Zeige puts it in a window.
        m_galerie = std::make_unique<Kalendergalerie>(Theme());
        ::Zerant::UI::Test::MitTestSchriften(*m_galerie->Wurzel);
        Zeige(m_galerie->Wurzel, "Kalender und Auswahl", 800, 400);
    }

    void TearDown() override
    {
        // The binding and the window are disposed of first; only then does the real clock come
        // back, so no window still showing the calendar can be drawn with another today.
        X11Fensterfall::TearDown();
        if (m_alteZeit)
            Kalenderdienst::ErsetzeZeitquelle(m_alteZeit);
    }

    const std::shared_ptr<const UI::Theme>& Theme() const { return GetParam() ? Fluent::Dunkel() : Fluent::Hell(); }

    // Finds the button of a December 2026 day in the calendar's first block, or null if none
    // carries that date. Buttons without a date are passed over before Datum() is read. The
    // calendar keeps ownership, so the pointer is good only while the gallery lives.
    CalendarDayButton* Tag(std::int32_t tag) const
    {
        for (const auto& z : m_galerie->Kalender->Bloecke()[0].Tagesknoepfe)
            if (z->HatDatum() && z->Datum() == DateTime(2026, 12, tag))
                return z.get();
        return nullptr;
    }

    // The source that was in force before SetUp. Null means it was never replaced, and TearDown
    // then puts nothing back.
    std::shared_ptr<Zeitquelle> m_alteZeit;
    std::unique_ptr<Kalendergalerie> m_galerie;
};

TEST_P(X11KalendergalerieTest, the_gallery_shows_as_drawn_with_the_pointer_on_a_day)
{
    if (!Bereit())
        return;
    // The 9th is neither today (the 13th) nor selected (the 17th), so the hover look shows on a
    // plain day.
    CalendarDayButton* neunter = Tag(9);
    ASSERT_NE(neunter, nullptr);
    // A point 20, 20 inside the button, turned into root coordinates. The root is the window's
    // content, so xdotool can take them as relative to the window.
    const Graphics::Point p = neunter->LokalZuWurzel().Transform(20, 20);
    Xdotool("mousemove --window " + Id() + " " + std::to_string(static_cast<int>(p.X)) + " "
            + std::to_string(static_cast<int>(p.Y)),
        300);
    // Checked before the colours: without the pointer on the day, the fill and the golden would
    // both differ for a reason that is harder to read.
    ASSERT_TRUE(neunter->IsPointerOver());
    // The hover fill lies in the state border under the day's fill.
    const auto& zustand
        = static_cast<const Border&>(static_cast<Panel*>(neunter->VorlagenWurzel())->Children().Item(0));
    // Compares with the theme's own palette entry, so a wrong hover colour is reported by itself
    // and not just as a differing picture.
    EXPECT_EQ(::Zerant::UI::Test::Farbe(zustand.Background()),
        ::Zerant::UI::Test::Palette(*Theme(), ThemeFarben::KalenderTagUeber()));
    const std::string name = GetParam() ? "kalendergalerie_dunkel" : "kalendergalerie_hell";
    PruefeX11Bildschirm(m_server->display, m_fenster->Id(), *m_bindung->Darstellung().Flaeche(),
        std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/theme/tests/golden" / (name + ".png"));
}

// Bool() yields false and true, so each test runs once as "hell" and once as "dunkel".
INSTANTIATE_TEST_SUITE_P(Themen, X11KalendergalerieTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "dunkel" : "hell"; });

}
