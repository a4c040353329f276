/*
 * Checks how a splitter turns drags, arrow keys and direct range writes into new lengths for the
 * two columns beside it. The scene presses in the splitter's middle, moves with the left button
 * held and releases, and the tests then compare the lengths set on the columns or the widths after
 * layout. What a drag may do follows from the context that `Ermittle` fills in: the pair, the
 * mode, the starting sizes and the limits of the offset. The last test repeats the drag over
 * random grids and compares the result with a small model of the same rules.
 */
#include "ui/controls/basic/GridSplitter.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"
#include "ui/theme/ThemeSchluessel.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Three columns in a 405 x 300 window, the splitter 5 wide in the middle
// one: the two outer columns given as `erste` and `dritte`.
struct Teilerszene {
    std::shared_ptr<Grid> grid = Neu<Grid>();
    std::shared_ptr<GridSplitter> teiler = Neu<GridSplitter>();
    std::unique_ptr<TestFenster> fenster;

    // The middle column is Auto and takes the splitter's thickness, so by default 405 - 5 = 400 is
    // left and two equal star columns get 200 each. The direction is set before the window exists,
    // so the first layout already uses it.
    explicit Teilerszene(GridLength erste = GridLength::Star(1), GridLength dritte = GridLength::Star(1),
        double dicke = 5, bool rechtsNachLinks = false)
    {
        for (GridLength l : {erste, GridLength::Auto(), dritte}) {
            auto d = std::make_shared<ColumnDefinition>();
            d->SetWidth(l);
            grid->ColumnDefinitions().Add(d);
        }
        teiler->SetWidth(dicke);
        teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        teiler->SetVerticalAlignment(VerticalAlignment::Stretch);
        teiler->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 128, 128, 128}));
        Grid::SetColumn(*teiler, 1);
        grid->FuegeHinzu(teiler);
        if (rechtsNachLinks)
            grid->SetFlowDirection(FlowDirection::RightToLeft);
        fenster = std::make_unique<TestFenster>(grid, 405, 300);
        fenster->Bild();
    }
    ColumnDefinition& Spalte(std::int32_t i) const { return grid->ColumnDefinitions()[i]; }
    // The splitter's middle in window coordinates, read through its current transform. It
    // therefore follows the splitter once a layout has moved it, and it also holds right-to-left.
    double Mitte() const { return teiler->LokalZuWurzel().Transform(teiler->RenderWidth() / 2, 0).X; }
    // Pressed in the splitter's middle and moved by dx; released unless told.
    void Ziehe(double dx, bool loslassen = true)
    {
        // Taken once before the press: a live drag changes the columns, and the move and the
        // release must still name the same point.
        const double x = Mitte();
        fenster->Druecke(x, 150);
        fenster->Bewege(x + dx, 150, ZeigerTasten::Links);
        if (loslassen)
            fenster->LasseLos(x + dx, 150);
    }
    // The lengths as set on the outer columns, without a layout. They are weights for star columns
    // and pixels for fixed ones.
    std::vector<double> Sterne() const { return {Spalte(0).Width().Value, Spalte(2).Width().Value}; }
    // Makes a picture first, so the widths are those of the lengths just written and not of the
    // layout before.
    std::vector<double> Breiten()
    {
        fenster->Bild();
        return {Spalte(0).ActualWidth(), Spalte(2).ActualWidth()};
    }
};

TEST(GridSplitter, drags_keep_the_pairs_star_weight_and_round_half_to_even)
{
    {
        Teilerszene s;
        GridSplitter::Aufteilung a;
        ASSERT_TRUE(s.teiler->Ermittle(a));
        EXPECT_EQ(a.Art, GridSplitter::Modus::Proportional);
        EXPECT_TRUE(a.Spalten);
        EXPECT_EQ(a.Erste.get(), &s.Spalte(0));
        EXPECT_EQ(a.Zweite.get(), &s.Spalte(2));
        // The limits are offsets from the present sizes, not widths: either side can give up its
        // whole 200.
        EXPECT_EQ(a.Groesse1, 200);
        EXPECT_EQ(a.Kleinste, -200);
        EXPECT_EQ(a.Groesste, 200);
        s.Ziehe(50);
        // The pair's weight of 2 is spread over 400 pixels, so 250 / 400 * 2 = 1.25 and 150 / 400
        // * 2 = 0.75. The sum stays 2.
        EXPECT_EQ(s.Sterne(), (std::vector<double>{1.25, 0.75}));
        EXPECT_EQ(s.Spalte(0).ActualWidth(), 250) << "written at once, before layout";
        EXPECT_EQ(s.Breiten(), (std::vector<double>{250, 150}));
        EXPECT_EQ(s.Spalte(0).Width().GridUnitType, GridUnitType::Star);
    }
    // The increment, the distance dragged, and the change expected in the first column's width of
    // 200.
    struct Fall {
        double schritt, zug, erwartet;
    };
    // The ties show the rounding: 30 / 20 = 1.5 goes to 2 steps, 50 / 20 = 2.5 also to 2, and 70 /
    // 20 = 3.5 to 4. The drag of 1000 stops at the limit of 200, and -7.5 goes to the even -8.
    for (const Fall f : {Fall{20, 30, 40}, Fall{20, 50, 40}, Fall{20, 70, 80}, Fall{1, 1000, 200}, Fall{1, -7.5, -8}}) {
        SCOPED_TRACE(std::to_string(f.schritt) + " / " + std::to_string(f.zug));
        Teilerszene s;
        s.teiler->SetDragIncrement(f.schritt);
        s.Ziehe(f.zug);
        EXPECT_EQ(s.Breiten()[0], 200 + f.erwartet);
    }
}

TEST(GridSplitter, a_pixel_column_before_a_star_column_is_fixed_with_limits)
{
    auto erste = GridLength::Pixel(100);
    Teilerszene s(erste, GridLength::Star(1));
    s.Spalte(0).SetMinWidth(50);
    s.fenster->Bild();
    GridSplitter::Aufteilung a;
    ASSERT_TRUE(s.teiler->Ermittle(a));
    EXPECT_EQ(a.Art, GridSplitter::Modus::ErsteFest);
    // A column of 100 with a minimum of 50 can shrink by 50. It has no maximum, so the offset has
    // no upper limit here, while the range read below does end at 400.
    EXPECT_EQ(a.Kleinste, -50);
    EXPECT_EQ(a.Groesste, std::numeric_limits<double>::infinity());
    const GridSplitter::Bereich b = s.teiler->LiesBereich();
    EXPECT_TRUE(b.Erfolg);
    EXPECT_EQ(b.Wert, 100);
    EXPECT_EQ(b.Minimum, 50);
    EXPECT_EQ(b.Maximum, 400) << "100 and all the star column has";

    // 100 - 80 would be 20, so the offset is held at -50. The star column then fills the remaining
    // 400 - 50 = 350.
    s.Ziehe(-80);
    EXPECT_EQ(s.Spalte(0).Width(), GridLength::Pixel(50));
    EXPECT_EQ(s.Spalte(2).Width(), GridLength::Star(1)) << "the star side keeps its length";
    EXPECT_EQ(s.Breiten(), (std::vector<double>{50, 350}));
    // Takes the wanted width of the first column, not an offset, and holds it within the range:
    // with 50 and 350 in the pair the most it can get is 400.
    s.teiler->SetzeBereich(1e9);
    EXPECT_EQ(s.Spalte(0).Width(), GridLength::Pixel(400));
}

TEST(GridSplitter, without_a_single_cell_between_two_neighbours_nothing_happens)
{
    struct Fall {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each one spoils
        // a fresh scene in its own way.
        void (*richte)(Teilerszene&);
    };
    const std::vector<Fall> faelle = {
        {"span of 2", [](Teilerszene& s) { Grid::SetColumnSpan(*s.teiler, 2); }},
        {"first column, previous and current",
            [](Teilerszene& s) {
                // From column 0 the previous one would be -1, so there is no pair to resize.
                Grid::SetColumn(*s.teiler, 0);
                s.teiler->SetResizeBehavior(GridResizeBehavior::PreviousAndCurrent);
            }},
        {"last column, current and next",
            [](Teilerszene& s) {
                // From column 2, the last one, the next would be 3, which does not exist.
                Grid::SetColumn(*s.teiler, 2);
                s.teiler->SetResizeBehavior(GridResizeBehavior::CurrentAndNext);
            }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Teilerszene s;
        f.richte(s);
        s.fenster->Bild();
        // The splitter's own column is recorded too, since a wrongly chosen pair could include it.
        const std::vector<GridLength> vorher = {s.Spalte(0).Width(), s.Spalte(1).Width(), s.Spalte(2).Width()};
        GridSplitter::Aufteilung a;
        EXPECT_FALSE(s.teiler->Ermittle(a));
        EXPECT_EQ(a.Erste, nullptr);
        EXPECT_FALSE(s.teiler->LiesBereich().Erfolg);
        // Drag, key and range write are tried in turn, and the lengths are compared once after all
        // three. The key must also be reported as not handled.
        s.Ziehe(40);
        s.teiler->Focus();
        EXPECT_FALSE(s.fenster->Taste(Key::Right));
        s.teiler->SetzeBereich(10);
        EXPECT_EQ(vorher, (std::vector<GridLength>{s.Spalte(0).Width(), s.Spalte(1).Width(), s.Spalte(2).Width()}));
    }
}

TEST(GridSplitter, a_preview_applies_at_the_release_and_escape_restores)
{
    {
        Teilerszene s;
        s.teiler->SetShowsPreview(true);
        s.Ziehe(50, false);
        ASSERT_NE(s.teiler->Vorschau(), nullptr);
        // The preview stands at the splitter's left edge plus the drag, 200 + 50, while the
        // splitter itself has not moved.
        EXPECT_EQ(s.teiler->Vorschau()->GewuenschtX, 250);
        EXPECT_EQ(s.teiler->Vorschau()->GewuenschtY, 0);
        EXPECT_EQ(s.Sterne(), (std::vector<double>{1, 1})) << "nothing while the preview shows";
        s.fenster->Bild();
        const auto* leiste = s.teiler->Vorschau()->Child();
        EXPECT_EQ(leiste->RenderWidth(), 5);
        EXPECT_EQ(leiste->RenderHeight(), 300);
        // The bar lies where the pointer is during the drag, so it must not take hits itself.
        EXPECT_FALSE(leiste->IsHitTestVisible());
        // The columns are unchanged until now, so the middle is still the one the drag began from
        // and adding 50 gives the point last moved to.
        s.fenster->LasseLos(s.Mitte() + 50, 150);
        EXPECT_EQ(s.teiler->Vorschau(), nullptr);
        EXPECT_EQ(s.Breiten(), (std::vector<double>{250, 150}));
    }
    for (bool vorschau : {false, true}) {
        SCOPED_TRACE(vorschau ? "preview" : "live");
        Teilerszene s;
        s.teiler->SetShowsPreview(vorschau);
        // Gives the splitter the focus so that Escape reaches it during the drag.
        s.teiler->Focus();
        s.Ziehe(60, false);
        // Live, 60 of 400 pixels are worth 60 / 400 * 2 = 0.3 of the weight and are written at
        // once; with a preview the weight is still 1.
        EXPECT_EQ(s.Sterne()[0], vorschau ? 1 : 1.3);
        EXPECT_TRUE(s.fenster->Taste(Key::Escape));
        EXPECT_FALSE(s.teiler->IsDragging());
        EXPECT_EQ(s.teiler->Vorschau(), nullptr);
        // The button is still down after Escape. Its release must neither apply the ended drag nor
        // begin anything new.
        s.fenster->LasseLos(s.Mitte() + 60, 150);
        EXPECT_EQ(s.Sterne(), (std::vector<double>{1, 1}));
        EXPECT_EQ(s.Breiten(), (std::vector<double>{200, 200}));
        EXPECT_FALSE(s.fenster->Taste(Key::Escape)) << "no drag, nothing to end";
    }
}

TEST(GridSplitter, arrow_keys_move_by_the_keyboard_increment_swapped_right_to_left)
{
    // `behandelt` is what the key call returns and `erste` the first column's width afterwards.
    // The two are independent: an arrow of the other axis is handled yet moves nothing.
    struct Fall {
        const char* name;
        bool rechtsNachLinks;
        Key taste;
        ModifierKeys mod;
        bool behandelt;
        double erste;
    };
    const std::vector<Fall> faelle = {
        {"right", false, Key::Right, ModifierKeys::None, true, 210},
        {"left", false, Key::Left, ModifierKeys::None, true, 190},
        {"up, the other axis", false, Key::Up, ModifierKeys::None, true, 200},
        {"down, the other axis", false, Key::Down, ModifierKeys::None, true, 200},
        {"with control", false, Key::Right, ModifierKeys::Control, false, 200},
        {"left, right-to-left", true, Key::Left, ModifierKeys::None, true, 210},
        {"right, right-to-left", true, Key::Right, ModifierKeys::None, true, 190},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The default step is 10. Right-to-left the first column stands on the right, so moving
        // the splitter left widens it from 200 to 210.
        Teilerszene s(GridLength::Star(1), GridLength::Star(1), 5, f.rechtsNachLinks);
        ASSERT_TRUE(s.teiler->Focus());
        EXPECT_EQ(s.fenster->Taste(f.taste, f.mod), f.behandelt);
        EXPECT_EQ(s.Breiten()[0], f.erste);
    }
}

TEST(GridSplitter, the_hit_margin_follows_the_theme_up_to_eight_and_the_cursor_the_axis)
{
    struct Fall {
        double treffer;
        double links, rechts;
    };
    // The splitter is 4 thick and the wanted target is spread evenly on both sides: (16 - 4) / 2 =
    // 6 reaches from -6 to 10. For 100 the margin would be 48 and is held at 8, and for 2 it does
    // not fall below 0.
    for (const Fall f : {Fall{16, -6, 10}, Fall{100, -8, 12}, Fall{2, 0, 4}}) {
        SCOPED_TRACE(f.treffer);
        // Each edge is tried on the last point that hits and half a pixel beyond it. A new scene
        // per point keeps one drag from shifting the next.
        for (const auto& [x, getroffen] : std::vector<std::pair<double, bool>>{
                 {f.links, true}, {f.links - 0.5, false}, {f.rechts, true}, {f.rechts + 0.5, false}}) {
            Teilerszene s(GridLength::Star(1), GridLength::Star(1), 4);
            s.grid->Resources()->Setze(ThemeMasse::TeilerTreffer(), f.treffer);
            s.fenster->Bild();
            const double links = s.teiler->LokalZuWurzel().Transform(0, 0).X;
            s.fenster->Druecke(links + x, 150);
            EXPECT_EQ(s.teiler->IsDragging(), getroffen) << x;
            s.fenster->LasseLos(links + x, 150);
        }
    }

    Teilerszene s;
    // Moved with no button down, since the cursor has to show before a drag begins.
    s.fenster->Bewege(s.Mitte(), 150);
    ASSERT_NE(s.fenster->Eingabe().Cursor(), nullptr);
    EXPECT_EQ(s.fenster->Eingabe().Cursor()->Art(), CursorArt::SizeWE);
    EXPECT_TRUE(s.teiler->IstSpaltenTeiler());
    s.teiler->SetResizeDirection(GridResizeDirection::Rows);
    s.fenster->Bild();
    EXPECT_FALSE(s.teiler->IstSpaltenTeiler());
    // The pointer has not moved since the direction changed; the picture alone must bring the new
    // cursor.
    EXPECT_EQ(s.fenster->Eingabe().Cursor()->Art(), CursorArt::SizeNS);
}

TEST(GridSplitter, registrations_validate)
{
    auto t = Neu<GridSplitter>();
    EXPECT_TRUE(t->Focusable());
    EXPECT_EQ(t->HorizontalAlignment(), HorizontalAlignment::Right);
    EXPECT_TRUE(t->IstSpaltenTeiler());
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for values of zero or less would let it through.
    for (double falsch : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(t->SetDragIncrement(falsch), ArgumentException);
        EXPECT_THROW(t->SetKeyboardIncrement(falsch), ArgumentException);
    }
    EXPECT_THROW(t->SetResizeDirection(static_cast<GridResizeDirection>(3)), ArgumentException);
    EXPECT_THROW(t->SetResizeBehavior(static_cast<GridResizeBehavior>(4)), ArgumentException);
}

}
}

namespace Zerant::UI::Test {
namespace {

// Random splitters over random grids, dragged by real records, against a
// model of the rules: the offset is the drag rounded half to even to the
// increment and held within the context's limits; a proportional pair
// keeps its weight, a fixed side gets pixels, other columns stay, no size
// goes negative, and Escape brings the lengths back exactly.
TEST(GridSplitter, random_drags_follow_the_model)
{
    // The fixed seed makes each run draw the same grids, so a failing `lauf` can be repeated. The
    // plain remainder is used because the standard fixes this generator's output but not that of
    // its distributions.
    std::mt19937 zufall(64);
    const auto wahl = [&](int n) { return static_cast<int>(zufall() % static_cast<unsigned>(n)); };
    int bewegt = 0;
    for (int lauf = 0; lauf < 150; ++lauf) {
        SCOPED_TRACE(lauf);
        auto grid = Neu<Grid>();
        const int n = 2 + wahl(5);
        // There are n + 1 columns, and the splitter's place runs from 1 to n - 1, so it has a
        // neighbour on both sides. With n = 2 it can only be 1.
        const int stelle = 1 + wahl(n - 1);
        for (int i = 0; i <= n; ++i) {
            auto d = std::make_shared<ColumnDefinition>();
            if (i == stelle) {
                d->SetWidth(GridLength::Auto());
            } else {
                switch (wahl(3)) {
                case 0: d->SetWidth(GridLength::Pixel(20 + wahl(150))); break;
                case 1: d->SetWidth(GridLength::Star(0.5 + wahl(4))); break;
                default: d->SetWidth(GridLength::Auto()); break;
                }
                // Minimums reach 59 at most and maximums start at 80, so the two cannot contradict
                // each other.
                if (wahl(3) == 0)
                    d->SetMinWidth(wahl(60));
                if (wahl(4) == 0)
                    d->SetMaxWidth(80 + wahl(200));
            }
            grid->ColumnDefinitions().Add(d);
            // An Auto column takes its width from its content, so it gets an element 10 to 69
            // wide; empty, it would have nothing to give up in a drag.
            if (d->Width().IsAuto() && i != stelle) {
                auto inhalt = Neu<Border>();
                inhalt->SetWidth(10 + wahl(60));
                Grid::SetColumn(*inhalt, i);
                grid->FuegeHinzu(inhalt);
            }
        }
        auto teiler = Neu<GridSplitter>();
        teiler->SetWidth(4 + wahl(4));
        teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        teiler->SetVerticalAlignment(VerticalAlignment::Stretch);
        teiler->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 128, 128, 128}));
        teiler->SetDragIncrement(wahl(2) ? 1 : 1 + wahl(25));
        teiler->SetShowsPreview(wahl(2));
        const bool rtl = wahl(3) == 0;
        if (rtl)
            grid->SetFlowDirection(FlowDirection::RightToLeft);
        Grid::SetColumn(*teiler, stelle);
        grid->FuegeHinzu(teiler);
        TestFenster fenster(grid, 600, 200);
        fenster.Bild();

        // Read before the press, because the model needs the sizes and limits the drag starts
        // from.
        GridSplitter::Aufteilung a;
        ASSERT_TRUE(teiler->Ermittle(a));
        std::vector<GridLength> vorher;
        for (const auto& d : grid->ColumnDefinitions().Liste())
            vorher.push_back(d->Width());
        const double dx = static_cast<double>(wahl(401)) - 200;
        const double mitte = teiler->LokalZuWurzel().Transform(teiler->RenderWidth() / 2, 100).X;
        ASSERT_TRUE(fenster.Druecke(mitte, 100));
        fenster.Bewege(mitte + dx, 100, ZeigerTasten::Links);
        const bool abbrechen = wahl(4) == 0;
        if (abbrechen) {
            // Focused in the middle of the drag so that Escape goes to the splitter.
            teiler->Focus();
            EXPECT_TRUE(fenster.Taste(Key::Escape));
        }
        fenster.LasseLos(mitte + dx, 100);
        std::vector<GridLength> nachher;
        for (const auto& d : grid->ColumnDefinitions().Liste())
            nachher.push_back(d->Width());
        if (abbrechen) {
            // Compared exactly and not within a tolerance: the old lengths must come back as they
            // were, Auto included, not be computed again.
            EXPECT_EQ(nachher, vorher);
            continue;
        }
        const double schritt = teiler->DragIncrement();
        // Right-to-left a drag to the right shrinks the first column, hence the changed sign.
        // `nearbyint` rounds ties to even in the default rounding mode: -50 at a step of 20 is
        // -2.5, becomes -2 and gives -40.
        const double x = std::clamp(std::nearbyint((rtl ? -dx : dx) / schritt) * schritt, a.Kleinste, a.Groesste);
        const auto i1 = static_cast<std::size_t>(Grid::Lies(teiler.get(), Grid::ColumnProperty()) - 1);
        const std::size_t i2 = i1 + 2;
        GridLength l1 = vorher[i1], l2 = vorher[i2];
        // With no offset the lengths must stay untouched, so an Auto neighbour is not turned into
        // pixels by a drag that rounds to nothing.
        if (x != 0) {
            ++bewegt;
            // A limit can be infinite, so the offset may exceed what the other side has: a second
            // size of 60 and an offset of 200 would give -140 and count as 0.
            const double s1 = std::max(a.Groesse1 + x, 0.0), s2 = std::max(a.Groesse2 - x, 0.0);
            switch (a.Art) {
            case GridSplitter::Modus::Proportional: {
                const double w = l1.Value + l2.Value;
                l1 = GridLength{s1 / (s1 + s2) * w, GridUnitType::Star};
                // The rest of the weight and not a second division, so the pair's sum is kept.
                l2 = GridLength{std::max(w - l1.Value, 0.0), GridUnitType::Star};
                break;
            }
            // The fixed side is written in pixels whatever its unit was, and its partner keeps its
            // length.
            case GridSplitter::Modus::ErsteFest: l1 = GridLength{s1, GridUnitType::Pixel}; break;
            case GridSplitter::Modus::ZweiteFest: l2 = GridLength{s2, GridUnitType::Pixel}; break;
            }
        }
        for (std::size_t i = 0; i < nachher.size(); ++i) {
            SCOPED_TRACE(i);
            // Columns outside the pair are compared with their old lengths, so a change in the
            // wrong place shows up as well.
            const GridLength erwartet = i == i1 ? l1 : i == i2 ? l2 : vorher[i];
            EXPECT_EQ(nachher[i].GridUnitType, erwartet.GridUnitType);
            EXPECT_NEAR(nachher[i].Value, erwartet.Value, 1e-9);
        }
        if (a.Art == GridSplitter::Modus::Proportional) {
            EXPECT_NEAR(nachher[i1].Value + nachher[i2].Value, vorher[i1].Value + vorher[i2].Value, 1e-9);
        }
        fenster.Bild();
        for (const auto& d : grid->ColumnDefinitions().Liste())
            EXPECT_GE(d->ActualWidth(), 0);
    }
    // Cancelled drags and those that round to zero are not counted, so the loop cannot pass by
    // never reaching the arithmetic.
    EXPECT_GT(bewegt, 50) << "the drags must move something";
}

}
}
