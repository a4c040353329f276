/*
 * Checks which values the chip, splitter and slider controls refuse, accept or correct, then runs
 * a SplitContainer in a test window. The first test needs no window: it writes properties and
 * reads back the result or the exception. The second sets the distance, draws a frame and reads
 * the sizes of the two borders, and after that lets a pointer drag change the same distance from
 * the other side. Sizes are read after a call to Bild, because a property write alone is not
 * expected to have laid anything out yet.
 */
#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/Slider.h"
#include "ui/controls/basic/SplitContainer.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Zerant::UI::Test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Registrierungen, validation_and_coercion_of_the_new_controls)
{
    auto gruppe = Neu<ChipGroup>();
    auto behaelter = Neu<SplitContainer>();
    auto steg = Neu<Splitter>();
    auto regler = Neu<Slider>();
    auto teiler = Neu<GridSplitter>();
    struct Fall {
        const char* name;
        std::function<void()> setze;
        bool gilt;
    };
    // The calls run in list order on shared controls, so an accepted value stays for the checks
    // after the loop. Enum cases cast a number beyond the last valid one, such as 4 for
    // TickPlacement, where 3 is still Both.
    const std::vector<Fall> faelle = {
        {"SplitterDistance -1", [&] { behaelter->SetSplitterDistance(-1); }, false},
        {"SplitterDistance NaN", [&] { behaelter->SetSplitterDistance(kNaN); }, false},
        {"SplitterDistance 0", [&] { behaelter->SetSplitterDistance(0); }, true},
        {"FixedPanel 3", [&] { behaelter->SetFixedPanel(static_cast<FixedPanel>(3)); }, false},
        {"container Orientation 2", [&] { behaelter->SetOrientation(static_cast<Orientation>(2)); }, false},
        {"Splitter.SplitterWidth 1000", [&] { steg->SetSplitterWidth(1000); }, true},
        {"Splitter.SplitterWidth 1000.5", [&] { steg->SetSplitterWidth(1000.5); }, false},
        {"Splitter.KeyboardIncrement 0", [&] { steg->SetKeyboardIncrement(0); }, false},
        {"GridSplitter.KeyboardIncrement 0", [&] { teiler->SetKeyboardIncrement(0); }, false},
        {"Slider.TickPlacement 4", [&] { regler->SetTickPlacement(static_cast<TickPlacement>(4)); }, false},
        {"Slider.TickPlacement 3", [&] { regler->SetTickPlacement(TickPlacement::Both); }, true},
        {"Slider.Orientation 2", [&] { regler->SetOrientation(static_cast<Orientation>(2)); }, false},
        {"Slider.TickFrequency -1", [&] { regler->SetTickFrequency(-1); }, false},
        {"ChipGroup.SelectionMode 3", [&] { gruppe->SetSelectionMode(static_cast<SelectionMode>(3)); }, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.gilt)
            EXPECT_NO_THROW(f.setze());
        else
            EXPECT_THROW(f.setze(), ArgumentException);
    }
    // ChipSpacing corrects a value instead of throwing: -5 and NaN become 0, 5000 is cut to 1000,
    // and 3 passes unchanged.
    for (const auto& [gesetzt, gelesen] : std::vector<std::pair<double, double>>{{-5, 0}, {kNaN, 0}, {5000, 1000}, {3, 3}}) {
        gruppe->SetChipSpacing(gesetzt);
        EXPECT_EQ(gruppe->ChipSpacing(), gelesen) << gesetzt;
    }
    EXPECT_EQ(behaelter->SplitterDistance(), 0);
    // The refused 1000.5 came after the accepted 1000, so reading 1000 shows that a refused write
    // leaves the old value.
    EXPECT_EQ(steg->SplitterWidth(), 1000);
    EXPECT_FALSE(behaelter->Focusable());
    EXPECT_TRUE(steg->Focusable());
}

TEST(SplitContainer, the_areas_sit_either_side_of_the_bar_and_a_drag_moves_the_distance)
{
    auto behaelter = Neu<SplitContainer>();
    auto links = Neu<Border>();
    auto rechts = Neu<Border>();
    behaelter->SetPanel1(Objekt(std::static_pointer_cast<UIElement>(links)));
    behaelter->SetPanel2(Objekt(std::static_pointer_cast<UIElement>(rechts)));
    behaelter->SetSplitterDistance(100);
    TestFenster fenster(behaelter, 400, 200);
    fenster.Bild();
    const auto x = [](const UIElement& e) { return e.LokalZuWurzel().Transform(0, 0).X; };
    EXPECT_EQ(links->RenderWidth(), 100);
    // The bar takes 4 of the 400: the second area starts at 100 + 4 = 104 and keeps 400 - 104 =
    // 296.
    EXPECT_EQ(x(*rechts), 104);
    EXPECT_EQ(rechts->RenderWidth(), 296);

    auto teiler = behaelter->GetTemplateChild<GridSplitter>("PART_Teiler", true);
    // The press at x 102 must hit the bar, which lies from 100 to 104. Moving to 142 adds 40 to
    // the distance, giving 140.
    fenster.Druecke(102, 100);
    fenster.Bewege(142, 100, ZeigerTasten::Links);
    fenster.LasseLos(142, 100);
    EXPECT_EQ(behaelter->SplitterDistance(), 140);
    fenster.Bild();
    EXPECT_EQ(links->RenderWidth(), 140);

    // The distance survives the turn and now counts as height, while both areas get the full width
    // of 400.
    behaelter->SetOrientation(Orientation::Horizontal);
    fenster.Bild();
    EXPECT_EQ(links->RenderHeight(), 140);
    EXPECT_EQ(links->RenderWidth(), 400);
    EXPECT_FALSE(teiler->IstSpaltenTeiler());
    behaelter->SetPanel1Collapsed(true);
    fenster.Bild();
    // With the first area collapsed neither it nor the bar keeps room, so the second has the whole
    // 200.
    EXPECT_EQ(rechts->RenderHeight(), 200);
}

}
}
