/*
 * Tests how Grid sizes its tracks, clamps cells, invalidates itself, refuses bad values and stays
 * finite with huge sizes. The first test is a table: BaueGitter turns column and child
 * descriptions into a grid, which is measured, arranged and compared with the expected widths and
 * offsets. The others build their grids for one rule each, and the last compares a drawn window
 * with a stored picture.
 */
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Spalte {
    GridLength laenge;
    // The defaults set no bounds, so a column given only a length is limited by nothing else.
    double min = 0;
    double max = kInf;
};

struct Inhalt {
    double breite;
    std::int32_t spalte;
    std::int32_t spanne = 1;
};

// One grid and its expected columns. The loop runs over breiten and reads versaetze at the same
// index, so both need one entry for each column.
struct Fall {
    std::string name;
    std::vector<Spalte> spalten;
    std::vector<Inhalt> kinder;
    double platz;
    // The desired width, which can be far below the arranged one: empty star columns in 400 ask
    // for 0.
    double gewuenscht;
    std::vector<double> breiten;
    std::vector<double> versaetze;
};

std::shared_ptr<Grid> BaueGitter(const std::vector<Spalte>& spalten, const std::vector<Inhalt>& kinder)
{
    auto g = Neu<Grid>();
    for (const Spalte& s : spalten) {
        auto d = std::make_shared<ColumnDefinition>();
        d->SetWidth(s.laenge);
        d->SetMinWidth(s.min);
        d->SetMaxWidth(s.max);
        g->ColumnDefinitions().Add(d);
    }
    for (const Inhalt& k : kinder) {
        auto kasten = NeuerKasten(k.breite, 10);
        Grid::SetColumn(*kasten, k.spalte);
        Grid::SetColumnSpan(*kasten, k.spanne);
        g->FuegeHinzu(kasten);
    }
    return g;
}

TEST(Grid, columns_size_by_their_unit)
{
    const auto stern = [](double w) { return GridLength::Star(w); };
    // Traces of the less obvious rows. In the first, Auto takes 120 and the pixel column 100, so
    // the star gets 500 - 220 = 280. Stars 1 and 3 in 400 would get 100 and 300; a minimum of 150
    // lifts the first and leaves 250. A maximum of 50 hands the rest of 300 to the other star. The
    // spanning child needs 100 where 20 + 30 exist, so each Auto column grows by 25. Column 5 of 3
    // becomes the last and its span is cut; the stars share 300 - 40.
    const std::vector<Fall> faelle = {
        {"Auto, Stern, 100 in 500", {{GridLength::Auto()}, {stern(1)}, {GridLength::Pixel(100)}}, {{120, 0}}, 500,
            220, {120, 280, 100}, {0, 120, 400}},
        {"Sterne 1 und 3 in 400", {{stern(1)}, {stern(3)}}, {}, 400, 0, {100, 300}, {0, 100}},
        {"Sterne 1 und 3, Minimum 150", {{stern(1), 150}, {stern(3)}}, {}, 400, 150, {150, 250}, {0, 150}},
        {"Sterne 1 und 3, Minimum 200", {{stern(1), 200}, {stern(3)}}, {}, 400, 200, {200, 200}, {0, 200}},
        {"Stern mit Maximum 50", {{stern(1), 0, 50}, {stern(1)}}, {}, 300, 0, {50, 250}, {0, 50}},
        {"Zwei Auto-Spalten, von einem übergreifenden Kind gleichmäßig erweitert",
            {{GridLength::Auto()}, {GridLength::Auto()}}, {{20, 0}, {30, 1}, {100, 0, 2}}, 300, 100, {45, 55},
            {0, 45}},
        {"Stern in unendlicher Breite wie Auto", {{stern(1)}, {stern(1)}}, {{70, 0}, {30, 1}}, kInf, 100, {70, 30},
            {0, 70}},
        {"Spalte 5 von 3 landet in der letzten", {{stern(1)}, {stern(1)}, {GridLength::Auto()}}, {{40, 5, 3}}, 300,
            40, {130, 130, 40}, {0, 130, 260}},
        {"Ohne Definitionen eine Sternzelle", {}, {{40, 0}, {60, 0}}, 300, 60, {}, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const auto g = BaueGitter(f.spalten, f.kinder);
        g->Measure(f.platz, 50);
        EXPECT_EQ(g->DesiredSize().Width, f.gewuenscht);
        // An infinite width can be measured but not arranged, so that row is arranged at its
        // desired width.
        const double w = std::isfinite(f.platz) ? f.platz : g->DesiredSize().Width;
        g->Arrange(0, 0, w, 50);
        // Empty for the row without definitions, where no column exists that could be asked.
        for (std::size_t i = 0; i < f.breiten.size(); ++i) {
            EXPECT_DOUBLE_EQ(g->ColumnDefinitions()[static_cast<std::int32_t>(i)].ActualWidth(), f.breiten[i]) << i;
            EXPECT_DOUBLE_EQ(g->ColumnDefinitions()[static_cast<std::int32_t>(i)].Offset(), f.versaetze[i]) << i;
        }
        // Each child must be measured exactly once, also when it spans columns or sits in a star
        // column.
        for (std::int32_t i = 0; i < g->Children().Count(); ++i)
            EXPECT_EQ(static_cast<Kasten&>(g->Children().Item(i)).Messungen, 1) << "Kind " << i;
    }
}

TEST(Grid, cells_are_clamped_to_the_tracks)
{
    auto g = Neu<Grid>();
    for (int i = 0; i < 3; ++i) {
        auto d = std::make_shared<RowDefinition>();
        d->SetHeight(GridLength::Pixel(10));
        g->RowDefinitions().Add(d);
    }
    auto a = NeuerKasten(5, 5), b = NeuerKasten(5, 5);
    // Row 5 of 3 becomes row 2, which starts at 20.
    Grid::SetRow(*a, 5);
    Grid::SetRow(*b, 1);
    // Row 1 with a span of 4 is cut to the two rows left: offset 10, height 20.
    Grid::SetRowSpan(*b, 4);
    g->FuegeHinzu(a);
    g->FuegeHinzu(b);
    g->Measure(100, 100);
    g->Arrange(0, 0, 100, 100);
    EXPECT_EQ(g->ZelleVon(*a).Zeile, 2);
    EXPECT_EQ(g->ZelleVon(*b).Zeilenspanne, 2);
    EXPECT_EQ(a->LayoutY(), 20);
    EXPECT_EQ(b->LayoutY(), 10);
    EXPECT_EQ(b->RenderHeight(), 20);
    // No star row: the rows ask for their pixels, nothing more.
    EXPECT_EQ(g->DesiredSize().Height, 30);
    // A cell change invalidates the grid; the same value does not.
    Grid::SetRow(*a, 0);
    EXPECT_FALSE(g->IsMeasureValid());
    // Makes the grid valid again so that the next two checks start clean.
    g->Measure(100, 100);
    // The height it already has, so the measure must stay valid.
    g->RowDefinitions()[0].SetHeight(GridLength::Pixel(10));
    EXPECT_TRUE(g->IsMeasureValid());
    g->RowDefinitions()[0].SetMinHeight(12);
    EXPECT_FALSE(g->IsMeasureValid());
}

TEST(Grid, infinite_space_keeps_star_content_on_arrange)
{
    auto g = BaueGitter({{GridLength::Star(1)}, {GridLength::Star(3)}}, {{60, 0}, {30, 1}});
    g->Measure(kInf, kInf);
    // Without a finite width the stars take their content: 60 + 30.
    EXPECT_EQ(g->DesiredSize().Width, 90);
    g->Arrange(0, 0, 100, 10);
    // Shares would be 25 and 75; the first keeps its 60 of content.
    EXPECT_EQ(g->ColumnDefinitions()[0].ActualWidth(), 60);
    // What remains of 100 after the first column's 60.
    EXPECT_EQ(g->ColumnDefinitions()[1].ActualWidth(), 40);
}

TEST(Grid, lengths_and_definitions_reject_bad_values)
{
    // Caught by hand because the parameter name and the message are checked too; FAIL covers the
    // case that nothing is thrown.
    try {
        GridLength::Star(-1);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "gewicht");
        EXPECT_STREQ(e.what(), "Der Wert -1 ist keine gültige Länge (endlich, ≥ 0).");
    }
    EXPECT_THROW(GridLength::Pixel(NAN), ArgumentException);
    EXPECT_EQ(GridLength::Star(2).ToString(),
        "GridLength { Value = 2, GridUnitType = Star, IsAbsolute = False, IsAuto = False, IsStar = True }");
    // Two NaN lengths count as equal here, unlike plain doubles.
    EXPECT_EQ((GridLength{NAN, GridUnitType::Pixel}), (GridLength{NAN, GridUnitType::Pixel}));
    EXPECT_NE(GridLength::Pixel(1), GridLength::Auto());
    auto g = Neu<Grid>(), h = Neu<Grid>();
    auto d = std::make_shared<ColumnDefinition>();
    g->ColumnDefinitions().Add(d);
    // The definition already belongs to g and cannot be shared with a second grid.
    EXPECT_THROW(h->ColumnDefinitions().Add(d), InvalidOperationException);
    EXPECT_THROW(h->ColumnDefinitions().Add(nullptr), ArgumentNullException);
    // The only definition has index 0, so 1 is just past the end.
    EXPECT_THROW(g->ColumnDefinitions()[1], ArgumentOutOfRangeException);
    EXPECT_ANY_THROW(Grid::SetRowSpan(*NeuerKasten(1, 1), 0));
    EXPECT_THROW(Grid::Lies(nullptr, Grid::RowProperty()), ArgumentNullException);
}

// Saturated track sums plus a huge margin: the slot stays finite.
TEST(Grid, slots_stay_finite_past_saturated_tracks)
{
    auto g = Neu<Grid>();
    for (int i = 0; i < 3; ++i) {
        auto d = std::make_shared<RowDefinition>();
        // Two such rows already add up to 3.4e308, beyond the largest double of about 1.8e308, so
        // a plain sum would be infinite. The border sits behind them in row 2.
        d->SetHeight(GridLength::Pixel(1.7e308));
        g->RowDefinitions().Add(d);
    }
    auto b = Neu<Border>();
    b->SetMargin({0, 1.7e308, 0, 0});
    Grid::SetRow(*b, 2);
    g->FuegeHinzu(b);
    g->Measure(100, kInf);
    g->Arrange(0, 0, 100, 100);
    EXPECT_TRUE(std::isfinite(g->DesiredSize().Height));
    EXPECT_TRUE(std::isfinite(b->LayoutY()));
}

TEST(Grid, track_tables_only_grow)
{
    auto g = BaueGitter({{GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Auto()}}, {{10, 0}});
    g->Measure(100, 100);
    EXPECT_EQ(g->Spalten().Kapazitaet(), 3u);
    auto klein = BaueGitter({}, {});
    klein->Measure(100, 100);
    // Without definitions there is still one column, the one that holds all children.
    EXPECT_EQ(klein->Spalten().Anzahl(), 1);
}

// A window grid: an auto header row, a star body split 1:2 with a pixel
// sidebar, and a rounded box spanning the two star columns at the bottom.
TEST(Grid, golden_window_layout)
{
    auto g = Neu<Grid>();
    g->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Color{255, 235, 235, 235}));
    for (GridLength l : {GridLength::Pixel(30), GridLength::Star(1), GridLength::Star(2)}) {
        auto d = std::make_shared<ColumnDefinition>();
        d->SetWidth(l);
        g->ColumnDefinitions().Add(d);
    }
    for (GridLength l : {GridLength::Auto(), GridLength::Star(1), GridLength::Pixel(20)}) {
        auto d = std::make_shared<RowDefinition>();
        d->SetHeight(l);
        g->RowDefinitions().Add(d);
    }
    // The height matters only in the Auto row, which takes its 14 from the first cell.
    auto zelle = [&](std::int32_t zeile, std::int32_t spalte, std::int32_t spanne, Color farbe, double h) {
        auto k = NeuerKasten(0, h, farbe);
        Grid::SetRow(*k, zeile);
        Grid::SetColumn(*k, spalte);
        Grid::SetColumnSpan(*k, spanne);
        g->FuegeHinzu(k);
        return k;
    };
    zelle(0, 0, 3, {255, 30, 60, 160}, 14);
    zelle(1, 0, 1, {255, 90, 90, 90}, 0);
    zelle(1, 1, 1, {255, 250, 250, 250}, 0);
    zelle(1, 2, 1, {255, 200, 220, 250}, 0);
    auto box = Neu<Border>();
    box->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Color{255, 40, 160, 90}));
    box->SetCornerRadius({6, 6, 6, 6});
    box->SetMargin({2, 2, 2, 2});
    Grid::SetRow(*box, 2);
    Grid::SetColumn(*box, 1);
    Grid::SetColumnSpan(*box, 2);
    g->FuegeHinzu(box);
    TestFenster fenster(g, 120, 80);
    // Has to run before the checks below, since actual sizes exist only after layout.
    fenster.Bild();
    // 80 less 14 for the header and 20 for the bottom row leaves 46.
    EXPECT_EQ(g->RowDefinitions()[1].ActualHeight(), 46);
    // The 90 beside the sidebar split 30 to 60, so the last column starts at 30 + 30.
    EXPECT_EQ(g->ColumnDefinitions()[2].Offset(), 60);
    fenster.PruefeGolden("gitter_fenster", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden");
}

}
}
