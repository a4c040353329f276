// Random trees of panels, grids and drawn elements (borders, ellipses with
// dash lists, images, path icons with built-in icons) with random values (NaN, infinities, huge and
// negative ones where validation lets them through), laid out in random
// space, drawn into a small surface and hit-tested.
// Every desired size must be finite and not negative, every arranged slot
// finite; refused values throw the toolkit's exceptions.
#include "base/Exception.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/Image.h"
#include "ui/framework/layout/LayoutTransformControl.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/Shape.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI;

// Builds a random element tree from the input, then measures, arranges, draws and hit-tests it for
// up to three rounds, aborting when a size or position breaks the rules in PruefeBaum. Leser
// supplies the values, and reads past the end give 0, so building needs no end checks. Baue and
// FuelleKinder call each other and share the counter rest, which bounds the tree. The dash list
// striche outlives the building so that the rounds can change it under a finished tree.
struct Leser {
    const std::uint8_t* d;
    std::size_t n;
    std::size_t i = 0;

    std::uint8_t B() { return i < n ? d[i++] : 0; }
    bool Ende() const { return i >= n; }
    double W()
    {
        static constexpr double kWerte[] = {0, 1, -1, NAN, std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), 1.7976931348623157e308, 1e-300, 0.5, 16, 100, 1e6};
        // Bytes 0 to 11 pick a special value; the others give steps of 3.25, from 0 at byte 12 up
        // to 789.75 at byte 255.
        const std::uint8_t b = B();
        return b < 12 ? kWerte[b] : (b - 12) * 3.25;
    }
    std::int32_t Z()
    {
        static constexpr std::int32_t kZahlen[] = {0, 1, 2, 3, -1, 100000, 100001, 2147483647};
        const std::uint8_t b = B();
        // Small results from 0 to 6 are the common case, so row and column numbers often hit
        // something that exists.
        return b < 8 ? kZahlen[b] : b % 7;
    }
};

std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(Leser& l)
{
    const std::uint8_t b = l.B();
    // Exhausted input reads as 0 and therefore gives no brush.
    if (b % 3 == 0)
        return nullptr;
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{static_cast<std::uint8_t>(b * 37), b, 90, 200});
}

// Refusals by validation are expected.
template <typename F>
void Versuche(F&& f)
{
    // Only these two refusals are swallowed; another exception type escapes and ends the run.
    // Callers read their bytes inside f, before the setter runs, so a refused value uses up as
    // much input as an accepted one.
    try {
        f();
    } catch (const Zerant::ArgumentException&) {
    } catch (const Zerant::InvalidOperationException&) {
    }
}

void Rahmenwerte(FrameworkElement& e, Leser& l)
{
    // Each bit switches one property on, so 33 sets the width and the grid row. The grid and dock
    // values are set without regard to the parent the element will get.
    const std::uint8_t was = l.B();
    if (was & 1)
        Versuche([&] { e.SetWidth(l.W()); });
    if (was & 2)
        Versuche([&] { e.SetHeight(l.W()); });
    if (was & 4)
        Versuche([&] { e.SetMargin({l.W(), l.W(), l.W(), l.W()}); });
    if (was & 8)
        Versuche([&] { e.SetMaxWidth(l.W()); });
    if (was & 16)
        Versuche([&] { e.SetVisibility(static_cast<Visibility>(l.B() % 3)); });
    if (was & 32)
        Versuche([&] { Grid::SetRow(e, l.Z()); });
    if (was & 64)
        Versuche([&] { Grid::SetColumnSpan(e, l.Z()); });
    if (was & 128)
        Versuche([&] { DockPanel::SetDock(&e, static_cast<Dock>(l.B() % 4)); });
}

std::shared_ptr<Graphics::BitmapSource> Bitmap(Leser& l)
{
    // The added 1 keeps both sides between 1 and 40, so the bitmap is never empty and holds at
    // most 1600 pixels.
    const int w = 1 + l.B() % 40, h = 1 + l.B() % 40;
    const std::vector<std::uint32_t> pixel(static_cast<std::size_t>(w * h), 0xff3060a0u);
    return Graphics::BitmapSource::Create(w, h, pixel, 1 + l.B() % 200, 96);
}

// Must be emptied at the start of each input, or dashes from an earlier one would make a failure
// impossible to repeat from its input alone.
std::shared_ptr<DoubleCollection> striche;

std::shared_ptr<UIElement> Baue(Leser& l, int tiefe, int& rest);

void FuelleKinder(Panel& p, Leser& l, int tiefe, int& rest)
{
    const int n = l.B() % 5;
    // rest is tested before each child because a child's own subtree may have used up the
    // remainder.
    for (int i = 0; i < n && rest > 0; ++i)
        p.FuegeHinzu(Baue(l, tiefe + 1, rest));
}

std::shared_ptr<UIElement> Baue(Leser& l, int tiefe, int& rest)
{
    // Counts this element before its children are built. Since callers ask for rest > 0 first, a
    // start value of 48 means at most 48 elements.
    --rest;
    // From depth 6 on, no byte is read and the default branch builds a leaf, which ends the
    // recursion.
    const std::uint8_t art = tiefe >= 6 ? 7 : l.B() % 8;
    std::shared_ptr<FrameworkElement> e;
    switch (art) {
    case 0: {
        auto s = Neu<StackPanel>();
        // The cast checks nothing, so judging the value is left to the setter, and Versuche
        // catches its refusal.
        Versuche([&] { s->SetOrientation(static_cast<Orientation>(l.B() % 3)); });
        Versuche([&] { s->SetSpacing(l.W()); });
        s->SetBackground(Pinsel(l));
        FuelleKinder(*s, l, tiefe, rest);
        e = s;
        break;
    }
    case 1: {
        auto d = Neu<DockPanel>();
        d->SetLastChildFill(l.B() & 1);
        FuelleKinder(*d, l, tiefe, rest);
        e = d;
        break;
    }
    case 2: {
        auto g = Neu<UniformGrid>();
        Versuche([&] { g->SetRows(l.Z()); });
        Versuche([&] { g->SetColumns(l.Z()); });
        Versuche([&] { g->SetFirstColumn(l.Z()); });
        FuelleKinder(*g, l, tiefe, rest);
        e = g;
        break;
    }
    case 3: {
        auto g = Neu<Grid>();
        for (int i = l.B() % 4; i > 0; --i) {
            auto s = std::make_shared<ColumnDefinition>();
            const std::uint8_t einheit = l.B() % 3;
            // The GridLength is made inside the lambda too, so a refusal by Pixel or Star is
            // caught as well as one by the setter.
            Versuche([&] {
                s->SetWidth(einheit == 0 ? GridLength::Auto() : einheit == 1 ? GridLength::Pixel(l.W())
                                                                              : GridLength::Star(l.W()));
            });
            // These limits and the row values below are set outside Versuche: an exception here
            // would end the run, so NaN and infinite values have to be accepted.
            s->SetMinWidth(l.W());
            s->SetMaxWidth(l.W());
            g->ColumnDefinitions().Add(s);
            auto z = std::make_shared<RowDefinition>();
            // Built directly from value and unit, so that a row can combine any number from W with
            // a unit, unlike the columns above.
            z->SetHeight(GridLength{l.W(), static_cast<GridUnitType>(l.B() % 4)});
            z->SetMinHeight(l.W());
            g->RowDefinitions().Add(z);
        }
        FuelleKinder(*g, l, tiefe, rest);
        e = g;
        break;
    }
    case 4: {
        auto b = Neu<Border>();
        b->SetBackground(Pinsel(l));
        b->SetBorderBrush(Pinsel(l));
        Versuche([&] { b->SetBorderThickness({l.W(), l.W(), l.W(), l.W()}); });
        Versuche([&] { b->SetCornerRadius({l.W(), l.W(), l.W(), l.W()}); });
        Versuche([&] { b->SetPadding({l.W(), l.W(), l.W(), l.W()}); });
        if (rest > 0 && (l.B() & 1))
            b->SetChild(Baue(l, tiefe + 1, rest));
        e = b;
        break;
    }
    case 5: {
        auto t = Neu<LayoutTransformControl>();
        // Six raw values, again without Versuche. Exhausted input gives all zeros, a matrix
        // without an inverse, which layout and hit-testing must withstand.
        t->SetLayoutTransform({l.W(), l.W(), l.W(), l.W(), l.W(), l.W()});
        if (rest > 0)
            t->SetChild(Baue(l, tiefe + 1, rest));
        e = t;
        break;
    }
    case 6: {
        auto bild = Neu<Image>();
        Versuche([&] { bild->SetSource(Bitmap(l)); });
        Versuche([&] { bild->SetStretch(static_cast<Stretch>(l.B() % 5)); });
        Versuche([&] { bild->SetStretchDirection(static_cast<StretchDirection>(l.B() % 4)); });
        e = bild;
        break;
    }
    default: {
        const std::uint8_t blatt = l.B() % 3;
        if (blatt == 0) {
            auto b = Neu<Border>();
            b->SetBackground(Pinsel(l));
            Versuche([&] { b->SetPadding({l.W(), l.W(), 0, 0}); });
            e = b;
        } else if (blatt == 1) {
            auto k = Neu<Ellipse>();
            k->SetFill(Pinsel(l));
            k->SetStroke(Pinsel(l));
            Versuche([&] { k->SetStrokeThickness(l.W()); });
            Versuche([&] { k->SetStrokeMiterLimit(l.W()); });
            Versuche([&] { k->SetStrokeLineJoin(static_cast<Graphics::PenLineJoin>(l.B() % 4)); });
            Versuche([&] { k->SetStretch(static_cast<Stretch>(l.B() % 5)); });
            if (l.B() % 2 == 0) {
                // One list shared by the ellipses of a tree, changed between rounds.
                if (!striche)
                    striche = std::make_shared<DoubleCollection>();
                // Appends up to three dashes to whatever earlier ellipses left in the list, so it
                // can grow while the tree is being built.
                for (std::uint8_t n = l.B() % 4; n > 0; --n)
                    striche->Add(l.W());
                k->SetStrokeDashArray(striche);
                Versuche([&] { k->SetStrokeDashOffset(l.W()); });
                Versuche([&] { k->SetStrokeLineCap(static_cast<Graphics::PenLineCap>(l.B() % 4)); });
            }
            e = k;
        } else {
            auto i = Neu<PathIcon>();
            const std::uint8_t art = l.B();
            // The check keeps the cast within the built-in symbols; larger bytes give an ellipse
            // path with raw values, possibly NaN or infinite.
            if (art < Symbole::kAnzahl)
                i->SetData(Symbole::Hole(static_cast<Symbol>(art)));
            else
                i->SetData(Graphics::PathGeometry::Ellipse(l.W(), l.W(), l.W(), l.W()));
            // The same byte chose the icon, so even-numbered symbols appear right to left and odd
            // ones do not.
            if (art % 2 == 0)
                i->SetFlowDirection(FlowDirection::RightToLeft);
            Versuche([&] { i->SetEntwurfsgroesse(l.W()); });
            e = i;
        }
        break;
    }
    }
    // Runs after the children are built, so an element's frame bytes follow those of its whole
    // subtree in the input.
    Rahmenwerte(*e, l);
    return e;
}

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

// Desired sizes finite and not negative, arranged slots finite.
void PruefeBaum(Visual& v, int tiefe)
{
    // The runtime type is tested first because the static_cast is valid only for a UIElement;
    // other visuals have just their slot checked.
    if (v.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp)) {
        const Graphics::Size d = static_cast<UIElement&>(v).DesiredSize();
        Pruefe(std::isfinite(d.Width) && std::isfinite(d.Height) && d.Width >= 0 && d.Height >= 0);
    }
    Pruefe(std::isfinite(v.LayoutX()) && std::isfinite(v.LayoutY()) && std::isfinite(v.RenderWidth()) &&
        std::isfinite(v.RenderHeight()));
    // Visits whatever visual children the elements report, and the depth limit of 64 keeps the
    // recursion finite.
    for (std::int32_t i = 0; i < v.VisualChildrenCount() && tiefe < 64; ++i)
        PruefeBaum(*v.GetVisualChild(i), tiefe + 1);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Leser l{data, size};
    striche.reset();
    int rest = 48;
    std::shared_ptr<UIElement> wurzel = Baue(l, 0, rest);
    Graphics::DrawingContext kontext;
    // List, surface and rasterizer are reused by the rounds, so state left over from one drawing
    // meets the next.
    auto liste = Graphics::DrawingList::CreateReusable();
    Raster::PixelFlaeche flaeche{32, 32};
    Raster::Rasterisierer raster;
    for (int runde = 0; runde < 3; ++runde) {
        const double w = l.W(), h = l.W();
        wurzel->Measure(w, h);
        // Measure receives the raw values, NaN and infinity included, while Arrange gets 32 in
        // place of a non-finite one. Negative and huge finite sizes reach both.
        wurzel->Arrange(0, 0, std::isfinite(w) ? w : 32, std::isfinite(h) ? h : 32);
        PruefeBaum(*wurzel, 0);
        kontext.Open(liste);
        wurzel->Zeichne(&kontext);
        // The recording is closed before the rasterizer reads the list.
        kontext.Close();
        raster.Zeichne(liste.get(), &flaeche, flaeche.Gesamt(), 1);
        for (int i = 0; i < 4; ++i)
            wurzel->HitTest(l.W(), l.W());
        // Tested after the work, so even empty input gets one full round.
        if (l.Ende())
            break;
        // Still null when no ellipse asked for dashes. Otherwise two new values replace the list
        // while the ellipses are in the tree.
        if (striche)
            striche->Ersetze({l.W(), l.W()});
        // Asks for a new measure even if the next round happens to draw the same size.
        wurzel->InvalidateMeasure();
    }
    return 0;
}
