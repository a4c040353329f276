/*
 * Checks how the stack, dock and uniform grid panels measure and arrange their children. Small
 * helpers build the panels and fill them with boxes of known size, and a table of cases runs each
 * panel through Measure and then Arrange and compares the desired size and every child's
 * rectangle. Further tests cover the limit on huge grids, the checks on property values, the child
 * collection, and which property changes make a finished layout invalid. The last one nests all
 * three panels and compares the drawing with a stored picture.
 */
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Graphics::Rect;
using Graphics::Size;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Position and size as set by the last Arrange; a collapsed child reads as all zeros in the cases
// below.
Rect Lage(const Visual& v)
{
    return {v.LayoutX(), v.LayoutY(), v.RenderWidth(), v.RenderHeight()};
}

std::shared_ptr<Kasten> Kind(Panel& p, double w, double h, Visibility s = Visibility::Visible)
{
    auto k = NeuerKasten(w, h);
    k->SetVisibility(s);
    p.FuegeHinzu(k);
    return k;
}

// The dock side is set after the child was added, so this also relies on the panel taking up a
// later change.
std::shared_ptr<Kasten> Angedockt(DockPanel& p, double w, double h, Dock d)
{
    auto k = Kind(p, w, h);
    DockPanel::SetDock(k.get(), d);
    return k;
}

// One layout case. The panel is built by a function, so it is created only when its case runs and
// under that case's trace. There must be one rectangle per child, in child order, collapsed
// children included.
struct Fall {
    std::string name;
    std::function<std::shared_ptr<Panel>()> baue;
    Size platz;
    Size gewuenscht;
    std::vector<Rect> lagen;
};

std::shared_ptr<StackPanel> Stapel(Orientation o, double abstand)
{
    auto s = Neu<StackPanel>();
    s->SetOrientation(o);
    s->SetSpacing(abstand);
    return s;
}

// Zero rows or columns leave that number to the grid. With 3 rows, 7 children need 3 columns; with
// 3 columns starting at column 2, the 2 skipped cells count too, and 9 cells make 3 rows. With
// neither given, the grid is the smallest square that holds them, so 10 children get 4 x 4. The
// desired size is the largest child times the grid, here 5 units per row and column.
std::shared_ptr<UniformGrid> Raster(std::int32_t zeilen, std::int32_t spalten, std::int32_t erste, int kinder)
{
    auto g = Neu<UniformGrid>();
    g->SetRows(zeilen);
    g->SetColumns(spalten);
    g->SetFirstColumn(erste);
    for (int i = 0; i < kinder; ++i)
        Kind(*g, 5, 5);
    return g;
}

TEST(Panels, measure_and_arrange_by_their_rules)
{
    const std::vector<Fall> faelle = {
        {"Stapel senkrecht mit Abstand",
            [] {
                // Heights and two gaps add up to 10 + 5 + 20 + 5 + 30 = 70, and the widest child
                // gives 60. Arranged, every child takes the full width of 100.
                auto s = Stapel(Orientation::Vertical, 5);
                Kind(*s, 40, 10);
                Kind(*s, 60, 20);
                Kind(*s, 50, 30);
                return s;
            },
            {100, 200}, {60, 70}, {{0, 0, 100, 10}, {0, 15, 100, 20}, {0, 40, 100, 30}}},
        {"Stapel mit zusammengeklapptem Kind: ein Abstand",
            [] {
                // The collapsed child adds neither its height nor a gap: 10 + 5 + 20 = 35.
                auto s = Stapel(Orientation::Vertical, 5);
                Kind(*s, 40, 10);
                Kind(*s, 60, 20);
                Kind(*s, 50, 30, Visibility::Collapsed);
                return s;
            },
            {100, 200}, {60, 35}, {{0, 0, 100, 10}, {0, 15, 100, 20}, {0, 0, 0, 0}}},
        {"Stapel waagrecht in unendlichem Platz",
            [] {
                // The width is 10 + 2 + 20 = 32, and both children get the height of the taller
                // one.
                auto s = Stapel(Orientation::Horizontal, 2);
                Kind(*s, 10, 8);
                Kind(*s, 20, 12);
                return s;
            },
            {kInf, kInf}, {32, 12}, {{0, 0, 10, 12}, {12, 0, 20, 12}}},
        {"Dock: Ränder, das letzte füllt",
            [] {
                // Each child takes its strip from what the earlier ones left, so the order
                // matters: Left gets the full height, Top then starts at x 20, Right ends at 200,
                // and Bottom is 200 - 20 - 25 = 155 wide. The last child fills the remaining 155 x
                // 80 whatever its dock says. The desired width is 20 + 25 + 10 = 55 and the height
                // 15 + 10 = 25.
                auto d = Neu<DockPanel>();
                Angedockt(*d, 20, 10, Dock::Left);
                Angedockt(*d, 30, 15, Dock::Top);
                Angedockt(*d, 25, 10, Dock::Right);
                Angedockt(*d, 10, 5, Dock::Bottom);
                Angedockt(*d, 5, 5, Dock::Left);
                return d;
            },
            {200, 100}, {55, 25},
            {{0, 0, 20, 100}, {20, 0, 180, 15}, {175, 15, 25, 85}, {20, 95, 155, 5}, {20, 15, 155, 80}}},
        {"Dock: das zusammengeklappte letzte füllt nichts",
            [] {
                // The collapsed child still counts as the last one, so the child before it keeps
                // its width of 20 and does not fill.
                auto d = Neu<DockPanel>();
                Angedockt(*d, 20, 10, Dock::Left);
                Angedockt(*d, 30, 10, Dock::Left)->SetVisibility(Visibility::Collapsed);
                return d;
            },
            {200, 100}, {20, 10}, {{0, 0, 20, 100}, {0, 0, 0, 0}}},
        {"Dock ohne Füllen: das letzte nach seinem Dock",
            [] {
                auto d = Neu<DockPanel>();
                d->SetLastChildFill(false);
                Angedockt(*d, 20, 10, Dock::Left);
                Angedockt(*d, 30, 10, Dock::Right);
                return d;
            },
            {200, 100}, {50, 10}, {{0, 0, 20, 100}, {170, 0, 30, 100}}},
        {"Dock rechts breiter als das Panel liegt bei 0",
            [] {
                // The left edge would be 200 - 300 = -100 and is held at 0. The child keeps its
                // 300 units, while the panel's desired width is limited to the 200 available.
                auto d = Neu<DockPanel>();
                d->SetLastChildFill(false);
                Angedockt(*d, 300, 10, Dock::Right);
                return d;
            },
            {200, 100}, {200, 10}, {{0, 0, 300, 100}}},
        {"Raster mit 3 Zeilen und 7 Kindern hat 3 Spalten", [] { return Raster(3, 0, 0, 7); }, {90, 60},
            {15, 15},
            {{0, 0, 30, 20}, {30, 0, 30, 20}, {60, 0, 30, 20}, {0, 20, 30, 20}, {30, 20, 30, 20}, {60, 20, 30, 20},
                {0, 40, 30, 20}}},
        {"Raster mit 3 Spalten ab Spalte 2", [] { return Raster(0, 3, 2, 7); }, {90, 60}, {15, 15},
            {{60, 0, 30, 20}, {0, 20, 30, 20}, {30, 20, 30, 20}, {60, 20, 30, 20}, {0, 40, 30, 20},
                {30, 40, 30, 20}, {60, 40, 30, 20}}},
        {"Raster aus 10 Kindern ist 4 × 4", [] { return Raster(0, 0, 0, 10); }, {80, 80}, {20, 20},
            {{0, 0, 20, 20}, {20, 0, 20, 20}, {40, 0, 20, 20}, {60, 0, 20, 20}, {0, 20, 20, 20}, {20, 20, 20, 20},
                {40, 20, 20, 20}, {60, 20, 20, 20}, {0, 40, 20, 20}, {20, 40, 20, 20}}},
        {"FirstColumn ab Columns zählt als 0", [] { return Raster(0, 2, 2, 3); }, {40, 40}, {10, 10},
            {{0, 0, 20, 20}, {20, 0, 20, 20}, {0, 20, 20, 20}}},
        {"Raster jenseits der Zellen läuft unter der letzten Zeile weiter", [] { return Raster(1, 2, 0, 3); },
            {40, 20}, {10, 5}, {{0, 0, 20, 20}, {20, 0, 20, 20}, {0, 20, 20, 20}}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const auto panel = f.baue();
        panel->Measure(f.platz.Width, f.platz.Height);
        EXPECT_EQ(panel->DesiredSize(), f.gewuenscht);
        // An unlimited side cannot be arranged, so the expected desired size stands in for it; the
        // horizontal stack gets 32 x 12.
        const double w = std::isfinite(f.platz.Width) ? f.platz.Width : f.gewuenscht.Width;
        const double h = std::isfinite(f.platz.Height) ? f.platz.Height : f.gewuenscht.Height;
        panel->Arrange(0, 0, w, h);
        // Stops the test on a mismatch, because the loop below would otherwise ask for children
        // that are not there.
        ASSERT_EQ(panel->Children().Count(), static_cast<std::int32_t>(f.lagen.size()));
        for (std::size_t i = 0; i < f.lagen.size(); ++i)
            EXPECT_EQ(Lage(panel->Children().Item(static_cast<std::int32_t>(i))), f.lagen[i]) << "Kind " << i;
    }
}

TEST(Panels, uniform_grid_caps_a_huge_grid_and_reports_once)
{
    // 100000 x 100000 is 10^10 cells, too many for a 32-bit product.
    auto g = Raster(100000, 100000, 0, 2);
    const std::int32_t vorher = Anwendung::Meldungen();
    const UniformGrid::Zellen z = g->Berechne();
    EXPECT_TRUE(z.Begrenzt);
    // The columns are kept and the rows cut down until the grid has 10 x 100000 = 1,000,000 cells.
    EXPECT_EQ(z.Zeilen, 10);
    EXPECT_EQ(z.Spalten, 100000);
    // The second round lays out again after an invalidation, and the message must still have
    // appeared just once.
    for (int i = 0; i < 2; ++i) {
        g->Measure(1e6, 100);
        g->Arrange(0, 0, 1e6, 100);
        g->InvalidateArrange();
    }
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 1);
    // A cell is 1e6 / 100000 = 10 wide and 100 / 10 = 10 high, so the second child starts at x 10.
    EXPECT_EQ(Lage(g->Children().Item(1)), (Rect{10, 0, 10, 10}));
    // A property change re-arms the report.
    g->SetRows(99999);
    g->Measure(1e6, 100);
    g->Arrange(0, 0, 1e6, 100);
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 2);
    // Just above the cap in 64 bits (1001 × 1000), and just below it.
    EXPECT_TRUE(Raster(1001, 1000, 0, 0)->Berechne().Begrenzt);
    EXPECT_FALSE(Raster(1000, 1000, 0, 0)->Berechne().Begrenzt);
}

TEST(Panels, properties_are_validated)
{
    auto s = Neu<StackPanel>();
    EXPECT_ANY_THROW(s->SetSpacing(-1));
    EXPECT_ANY_THROW(s->SetSpacing(kInf));
    // The value 2 names no orientation and can only come from a cast.
    EXPECT_ANY_THROW(s->SetOrientation(static_cast<Orientation>(2)));
    auto g = Neu<UniformGrid>();
    // 100000 is the largest number accepted, as the test above uses it.
    EXPECT_ANY_THROW(g->SetRows(100001));
    EXPECT_ANY_THROW(g->SetColumns(-1));
    EXPECT_ANY_THROW(g->SetFirstColumn(-1));
    // The rejected value was not stored; the property still has its default.
    EXPECT_EQ(g->Rows(), 0);
    EXPECT_THROW(DockPanel::SetDock(nullptr, Dock::Top), ArgumentNullException);
    EXPECT_THROW(DockPanel::GetDock(nullptr), ArgumentNullException);
}

TEST(Panels, children_view_skips_pure_visuals_and_invalidates_measure)
{
    auto p = Neu<StackPanel>();
    auto a = Kind(*p, 10, 10);
    auto b = Kind(*p, 10, 10);
    p->Measure(100, 100);
    EXPECT_TRUE(p->IsMeasureValid());
    EXPECT_TRUE(p->Children().Remove(a.get()));
    EXPECT_FALSE(p->IsMeasureValid());
    // A second removal finds nothing and answers false instead of throwing.
    EXPECT_FALSE(p->Children().Remove(a.get()));
    EXPECT_EQ(p->Children().IndexOf(b.get()), 0);
    EXPECT_EQ(p->Children().IndexOf(a.get()), -1);
    EXPECT_THROW(p->Children().Insert(0, nullptr), ArgumentNullException);
    EXPECT_THROW(p->Children().RemoveAt(5), ArgumentOutOfRangeException);
    // Makes the measure valid again, so that the failed add below is what invalidates it.
    p->Measure(100, 100);
    // Adding a child that has a parent fails and still invalidates.
    EXPECT_THROW(p->FuegeHinzu(b), InvalidOperationException);
    EXPECT_FALSE(p->IsMeasureValid());
    p->Children().Insert(0, a);
    std::vector<UIElement*> gesehen;
    {
        // The enumerator keeps the list as it was when it was created. Clearing the collection
        // meanwhile does not shorten the walk, and after the end Current is null. The local
        // pointers a and b keep the elements alive until the comparison.
        auto e = p->Children().GetEnumerator();
        p->Children().Clear();
        while (e.MoveNext())
            gesehen.push_back(e.Current());
        EXPECT_EQ(e.Current(), nullptr);
    }
    EXPECT_EQ(gesehen, (std::vector<UIElement*>{a.get(), b.get()}));
    EXPECT_EQ(p->Children().Count(), 0);
}

TEST(Panels, dock_change_invalidates_the_parent_panel)
{
    auto d = Neu<DockPanel>();
    auto k = Angedockt(*d, 10, 10, Dock::Left);
    d->Measure(100, 100);
    d->Arrange(0, 0, 100, 100);
    // The dock is stored on the child but decides the parent's layout, so the change has to reach
    // the parent.
    DockPanel::SetDock(k.get(), Dock::Top);
    EXPECT_FALSE(d->IsMeasureValid());
    d->Measure(100, 100);
    // Whether the last child fills has no influence on the desired size, so the measure stays
    // valid.
    d->SetLastChildFill(false);
    EXPECT_TRUE(d->IsMeasureValid());
    EXPECT_FALSE(d->IsArrangeValid());
}

// A docked frame: a blue header of a horizontal stack, a left stack with
// spacing, a grey uniform grid filling the rest.
TEST(Panels, golden_dock_stack_and_uniform_grid)
{
    auto d = Neu<DockPanel>();
    d->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Color{255, 240, 240, 240}));
    auto kopf = Stapel(Orientation::Horizontal, 4);
    kopf->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Color{255, 30, 60, 160}));
    for (int i = 0; i < 4; ++i)
        Kind(*kopf, 16, 12)->Farbe = {255, 250, static_cast<std::uint8_t>(60 * i), 0};
    // The header goes in first and so takes the full width. The left stack sets no dock and lands
    // on the left by default, and the grid fills the rest as the last child.
    DockPanel::SetDock(kopf.get(), Dock::Top);
    d->FuegeHinzu(kopf);
    auto links = Stapel(Orientation::Vertical, 3);
    for (int i = 0; i < 3; ++i)
        Kind(*links, 20, 10 + 5 * i)->Farbe = {255, 0, static_cast<std::uint8_t>(120 + 60 * i), 80};
    d->FuegeHinzu(links);
    auto raster = Raster(0, 3, 1, 7);
    // The cast holds because Raster fills the grid with Kasten children only.
    for (std::int32_t i = 0; i < raster->Children().Count(); ++i)
        static_cast<Kasten&>(raster->Children().Item(i)).Farbe = {255, static_cast<std::uint8_t>(30 * i), 90, 200};
    raster->Children().Item(3).SetVisibility(Visibility::Collapsed);
    d->FuegeHinzu(raster);
    TestFenster fenster(d, 120, 80);
    fenster.Bild();
    // The header is as high as its boxes, 12, which leaves 80 - 12 = 68 below it. The left stack
    // takes 20 of the width and the grid the other 100.
    EXPECT_EQ(Lage(*links), (Rect{0, 12, 20, 68}));
    EXPECT_EQ(Lage(*raster), (Rect{20, 12, 100, 68}));
    fenster.PruefeGolden("dock_stapel_raster",
        std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden");
}

}
}
