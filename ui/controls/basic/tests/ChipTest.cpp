/*
 * Checks the layout and templates of chips and segmented controls by exact positions and widths.
 * Table tests build a panel from blocks of known size, lay it out and read back where each child
 * landed; others go through a whole control in a test window and fetch its template parts by name.
 * Sizes are chosen so that a few pixels decide between wrapping and fitting, or between inside and
 * outside. Changes to properties are followed by another frame before positions are read again.
 */
#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/SegmentedControl.h"
#include "ui/controls/items/ItemCollection.h"
#include "ui/controls/items/Selector.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/ThemeSchluessel.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// A child of fixed size whose place depends on the panel alone; with weg it is collapsed and
// should take no room.
std::shared_ptr<Border> Block(double w, double h, bool weg = false)
{
    auto b = Neu<Border>();
    b->SetWidth(w);
    b->SetHeight(h);
    if (weg)
        b->SetVisibility(Visibility::Collapsed);
    return b;
}

// Compared exactly, without tolerance, so the expected positions have to be values that double
// arithmetic reaches exactly.
struct Lage {
    double x, y, w, h;
    bool operator==(const Lage&) const = default;
};

// Reads the layout in child order, collapsed children included, so indexes match the order of
// adding. The position is the child's own origin carried into the panel's coordinates.
std::vector<Lage> Lagen(Panel& p)
{
    std::vector<Lage> aus;
    for (std::int32_t i = 0; i < p.VisualChildrenCount(); ++i) {
        const auto* k = static_cast<const UIElement*>(p.GetVisualChild(i));
        const auto o = k->LokalZuEltern().Transform(0, 0);
        aus.push_back({o.X, o.Y, k->RenderWidth(), k->RenderHeight()});
    }
    return aus;
}

// Chips and lines are 8 apart. Three chips of 50 need 50 + 8 + 50 + 8 + 50 = 166, more than 160,
// so the third wraps; the wish is 108 wide and 20 + 8 + 20 = 48 high. The chip of 200 keeps its
// width when arranged, but the desired width is capped at 160, and three lines make 76.
TEST(Chipreihe, wraps_into_lines_with_the_spacing_between_chips_and_lines)
{
    struct Fall {
        const char* name;
        std::vector<std::pair<double, bool>> kinder;  // width, collapsed
        double breite;
        Graphics::Size gewuenscht;
        std::vector<Lage> lagen;
    };
    const std::vector<Fall> faelle = {
        {"three of 50 in 160", {{50, false}, {50, false}, {50, false}}, 160, {108, 48},
            {{0, 0, 50, 20}, {58, 0, 50, 20}, {0, 28, 50, 20}}},
        {"a collapsed chip adds no spacing", {{50, false}, {30, true}, {50, false}}, 160, {108, 20},
            {{0, 0, 50, 20}, {0, 0, 0, 0}, {58, 0, 50, 20}}},
        {"a chip wider than the line sits alone", {{50, false}, {200, false}, {50, false}}, 160, {160, 76},
            {{0, 0, 50, 20}, {0, 28, 200, 20}, {0, 56, 50, 20}}},
        {"none visible", {{50, true}}, 160, {0, 0}, {{0, 0, 0, 0}}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto reihe = Neu<Chipreihe>();
        for (const auto& [w, weg] : f.kinder)
            reihe->FuegeHinzu(Block(w, 20, weg));
        // Measured with the same width as arranged, so that both passes break the lines at the
        // same places.
        reihe->Measure(f.breite, 500);
        EXPECT_EQ(reihe->DesiredSize(), f.gewuenscht);
        reihe->Arrange(0, 0, f.breite, 500);
        EXPECT_EQ(Lagen(*reihe), f.lagen);
    }
}

// With a spacing of 4 the chips need 158 and fit into 160; with 8 they need 166 and the third one
// wraps. The change has to reach a panel that is already laid out.
TEST(Chipreihe, a_chip_groups_spacing_reaches_its_panel)
{
    auto gruppe = Neu<ChipGroup>();
    gruppe->SetChipSpacing(4);
    for (int i = 0; i < 3; ++i)
        gruppe->Items().Add(Objekt(std::static_pointer_cast<UIElement>(Block(50, 20))));
    TestFenster fenster(gruppe, 160, 100);
    fenster.Bild();
    ASSERT_NE(gruppe->Host(), nullptr);
    // ASSERT, as the positions below only mean something if the group really uses this panel.
    ASSERT_EQ(&gruppe->Host()->LaufzeitTyp(), &Chipreihe::kTyp);
    EXPECT_EQ(Lagen(*gruppe->Host()), (std::vector<Lage>{{0, 0, 50, 20}, {54, 0, 50, 20}, {108, 0, 50, 20}}));
    gruppe->SetChipSpacing(8);
    fenster.Bild();
    EXPECT_EQ(Lagen(*gruppe->Host())[2], (Lage{0, 28, 50, 20}));
}

// The zone is centred on the button, here at (8, 8), and reaches 24 each way for touch and 12 for
// mouse and pen. Its edge counts as inside: touch hits at 24 and misses at 24.5, the mouse misses
// at 12.5.
TEST(Schliessknopf, the_zone_is_48_for_touch_and_24_otherwise_never_below_the_button)
{
    auto knopf = Neu<Schliessknopf>();
    knopf->SetWidth(16);
    knopf->SetHeight(16);
    knopf->Measure(100, 100);
    knopf->Arrange(0, 0, 16, 16);
    struct Fall {
        ZeigerArt art;
        double dx, dy;
        bool drin;
    };
    for (const Fall f : {Fall{ZeigerArt::Touch, 20, 0, true}, Fall{ZeigerArt::Maus, 20, 0, false},
             Fall{ZeigerArt::Stift, 12, 12, true}, Fall{ZeigerArt::Maus, 12.5, 0, false},
             Fall{ZeigerArt::Touch, 24, 24, true}, Fall{ZeigerArt::Touch, 0, 24.5, false}}) {
        SCOPED_TRACE(std::to_string(f.dx) + "," + std::to_string(f.dy));
        EXPECT_EQ(knopf->InZone(f.art, 8 + f.dx, 8 + f.dy), f.drin);
    }
    knopf->SetWidth(60);
    knopf->Arrange(0, 0, 60, 16);
    // A mouse zone of 24 around the centre at 30 would start at 18. x = 0 is inside because the
    // zone never gets narrower than the button.
    EXPECT_TRUE(knopf->InZone(ZeigerArt::Maus, 0, 8)) << "the button's own width";
    EXPECT_FALSE(knopf->Focusable());
    EXPECT_FALSE(knopf->GetValue(UIElement::IsTabStopProperty()));
    EXPECT_EQ(knopf->Padding(), (Thickness{2, 2, 2, 2}));
}

TEST(Chip, the_icon_slot_collapses_without_icon_or_check_mark)
{
    auto chip = Neu<Chip>();
    chip->SetContent(Objekt::Von(std::string("Anhang")));
    chip->SetPadding(Thickness{10, 2, 10, 2});
    chip->SetHorizontalAlignment(HorizontalAlignment::Left);
    chip->SetVerticalAlignment(VerticalAlignment::Top);
    Schlicht(*chip);
    TestFenster fenster(chip, 200, 50);
    fenster.Bild();
    auto symbol = chip->GetTemplateChild<PathIcon>("PART_Symbol", true);
    auto schliessen = chip->GetTemplateChild<Schliessknopf>("PART_Schliessknopf", true);
    auto inhalt = chip->GetTemplateChild<FrameworkElement>("PART_Inhalt", true);
    EXPECT_EQ(symbol->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(schliessen->Visibility(), Visibility::Collapsed);
    // 10 is the left padding: a collapsed icon leaves neither its width nor its gap behind.
    EXPECT_EQ(inhalt->LokalZuWurzel().Transform(0, 0).X, 10) << "the content starts at the padding";

    chip->SetIcon(Symbole::Plus());
    chip->SetIsCloseIconVisible(true);
    fenster.Bild();
    EXPECT_EQ(symbol->Visibility(), Visibility::Visible);
    EXPECT_EQ(symbol->Data(), Symbole::Plus());
    EXPECT_EQ(schliessen->Visibility(), Visibility::Visible);
    // Showing the icon moves the content by 14 + 6 = 20, from 10 to 30.
    EXPECT_EQ(inhalt->LokalZuWurzel().Transform(0, 0).X, 10 + 14 + 6);

    VorlagenKontext* kein = nullptr;
    EXPECT_THROW(Chip::Baue(kein), ArgumentNullException);
    EXPECT_THROW(ChipGroup::Baue(kein), ArgumentNullException);
    EXPECT_THROW(SegmentedControl::Baue(kein), ArgumentNullException);
    EXPECT_THROW(SegmentedControlItem::Baue(kein), ArgumentNullException);
}

// Minimum widths are 40, 60 and 80, together 180. Equal: each wants the widest, 3 x 80 = 240, and
// 300 is split into 100 each. Shared: at 240 the spare 60 gives each 20 more, at 300 each gets 40.
// At 150 nothing is spare, so the segments keep their widths and only the desired width is cut to
// 150.
TEST(Segmentreihe, equal_or_shared_spare_width)
{
    struct Fall {
        bool gleich;
        double breite;
        std::vector<double> breiten;
        double gewuenscht;
    };
    for (const Fall& f : {Fall{true, 300, {100, 100, 100}, 240}, Fall{false, 240, {60, 80, 100}, 180},
             Fall{false, 300, {80, 100, 120}, 180}, Fall{false, 150, {40, 60, 80}, 150}}) {
        SCOPED_TRACE(std::to_string(f.gleich) + " " + std::to_string(f.breite));
        auto steuer = Neu<SegmentedControl>();
        steuer->SetIsEqualWidth(f.gleich);
        // The fourth segment is collapsed. If its 500 counted, it would change the widest segment
        // as well as the sum.
        for (double w : {40.0, 60.0, 80.0, 500.0}) {
            auto segment = Neu<SegmentedControlItem>();
            segment->SetMinWidth(w);
            segment->SetHeight(20);
            if (w > 100)
                segment->SetVisibility(Visibility::Collapsed);
            steuer->Items().Add(Objekt(std::static_pointer_cast<UIElement>(segment)));
        }
        steuer->SetHorizontalAlignment(HorizontalAlignment::Left);
        steuer->SetWidth(f.breite);
        Schlicht(*steuer);
        TestFenster fenster(steuer, 400, 40);
        fenster.Bild();
        Panel& reihe = *steuer->Host();
        ASSERT_EQ(&reihe.LaufzeitTyp(), &Segmentreihe::kTyp);
        EXPECT_EQ(reihe.DesiredSize().Width, f.gewuenscht);
        std::vector<double> breiten;
        double x = 0;
        for (const Lage& l : Lagen(reihe)) {
            if (l.w == 0)
                continue;
            // Each segment begins where the one before it ended, so there is no gap, not even at
            // the collapsed one.
            EXPECT_EQ(l.x, x);
            x += l.w;
            breiten.push_back(l.w);
        }
        EXPECT_EQ(breiten, f.breiten);
    }
}

TEST(SegmentedControlItem, the_check_mark_only_where_the_theme_asks_and_an_icon_alone_stays_centred)
{
    auto steuer = Neu<SegmentedControl>();
    auto eins = Neu<SegmentedControlItem>();
    eins->SetIcon(Symbole::Plus());
    auto zwei = Neu<SegmentedControlItem>();
    zwei->SetIcon(Symbole::Minus());
    zwei->SetContent(Objekt::Von(std::string("Alle")));
    steuer->Items().Add(Objekt(std::static_pointer_cast<UIElement>(eins)));
    steuer->Items().Add(Objekt(std::static_pointer_cast<UIElement>(zwei)));
    TestFenster fenster(steuer, 300, 40);
    fenster.Bild();
    auto symbol1 = eins->GetTemplateChild<PathIcon>("PART_Symbol", true);
    auto symbol2 = zwei->GetTemplateChild<PathIcon>("PART_Symbol", true);
    // A right margin on a lone icon would push it off centre, so the gap of 6 exists only beside
    // content.
    EXPECT_EQ(symbol1->Margin(), Thickness{});
    EXPECT_EQ(symbol2->Margin(), (Thickness{0, 0, 6, 0}));

    zwei->SetValue(Selector::IsSelectedProperty(), true);
    EXPECT_FALSE(SegmentedControlItem::MitHaken(*zwei)) << "no theme key";
    EXPECT_EQ(symbol2->Data(), Symbole::Minus());
    // Set on the control and found from the segment inside it. The segment is then deselected and
    // selected again, so that it picks its symbol with the key in place.
    steuer->Resources()->Setze(ThemeMasse::SegmentHaken(), true);
    zwei->SetValue(Selector::IsSelectedProperty(), false);
    zwei->SetValue(Selector::IsSelectedProperty(), true);
    EXPECT_TRUE(SegmentedControlItem::MitHaken(*zwei));
    EXPECT_EQ(symbol2->Data(), Symbole::Haken());
    EXPECT_FALSE(SegmentedControlItem::MitHaken(*eins)) << "not selected";
    EXPECT_EQ(symbol1->Data(), Symbole::Plus());
    EXPECT_EQ(eins->Lage(), SegmentLage::Einzeln);
}

}
}
