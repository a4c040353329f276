// The element tree's hot paths: a raise on a deep route, recording a large
// tree whose drawings are valid, the frame after one invalidation, the
// automation change hook; layout of framework elements, theme changes,
// resource lookup, trigger flips and re-applied styles. Each reports its
// allocations per call.

#include "Allokationsmessung.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace Zerant::UI;
using Zerant::Bench::Allokationen;
using Zerant::Bench::Miss;

// Arg 0 bubbles, 1 tunnels.
void RaiseEvent(benchmark::State& state)
{
    Test::TiefeRoute route;
    const auto& ereignis = state.range(0) == 0 ? route.blase : route.tunnel;
    {
        // One raise before the counter is read, so that whatever the first raise on this route
        // allocates stays out of the result.
        PointerEventArgs e(&ereignis);
        route.quelle->RaiseEvent(e);
    }
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        // The arguments are built anew for each raise, so their construction belongs to the
        // measured time and allocations.
        PointerEventArgs e(&ereignis);
        route.quelle->RaiseEvent(e);
        benchmark::DoNotOptimize(e.Zeit);
    }
    Allokationen(state, vorher);
}
BENCHMARK(RaiseEvent)->Arg(0)->Arg(1);

// 1 + 100 + 9,900 visuals.
constexpr int kZeilen = 100, kSpalten = 99;

void Zeichne(benchmark::State& state)
{
    auto baum = Test::NeuerZeichenbaum(kZeilen, kSpalten);
    Graphics::DrawingContext kontext;
    // One list serves every pass: it is opened, filled and closed again, so creating a list is not
    // part of the measurement.
    auto liste = Graphics::DrawingList::CreateReusable();
    const auto bild = [&] {
        kontext.Open(liste);
        baum->Zeichne(&kontext);
        kontext.Close();
    };
    Miss(state, bild);
}
BENCHMARK(Zeichne);

// One cell invalidated, then the frame a window draws: the dirty area taken,
// what reaches into it recorded, that area cleared and rasterized at 8 pixels
// per unit.
void BildNachInvalidate(benchmark::State& state)
{
    // Tree units times kS are pixels: 99 by 100 units need a surface of 792 by 800 pixels.
    constexpr double kS = 8;
    auto baum = Test::NeuerZeichenbaum(kZeilen, kSpalten);
    baum->SetSkalierung(kS);
    Raster::PixelFlaeche flaeche(static_cast<std::int32_t>(kSpalten * kS), static_cast<std::int32_t>(kZeilen * kS));
    Raster::Rasterisierer raster;
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    // The middle cell, child 49 of row 50. The raw pointer stays usable because baum lives until
    // the end of the function.
    Visual* zelle = baum->GetVisualChild(kZeilen / 2)->GetVisualChild(kSpalten / 2);
    const auto bild = [&](Raster::PixelRechteck bereich) {
        kontext.Open(liste);
        // The area comes in pixels but the tree records in units, so it is divided by the scale:
        // pixel 392 is unit 49. The rasterizer below takes the same area in pixels, together with
        // the scale.
        baum->Zeichne(&kontext, {bereich.X / kS, bereich.Y / kS, bereich.Breite / kS, bereich.Hoehe / kS});
        kontext.Close();
        // Clears just the area, row by row, since a pixel's index is y times the surface width
        // plus x. The area must lie inside the surface; the fill does not clip it.
        for (std::int32_t y = bereich.Y; y < bereich.Unten(); ++y)
            std::fill_n(flaeche.Pixel().begin() + y * flaeche.Breite() + bereich.X, bereich.Breite, 0xffffffffu);
        raster.Zeichne(liste.get(), &flaeche, bereich, kS);
    };
    const auto neuesBild = [&] {
        zelle->InvalidateVisual();
        // Taken after the invalidation, so it covers the cell that was just marked.
        const Graphics::Rect r = baum->NimmSchmutzBereich();
        // Rounds outward, so that pixels the area only partly covers are drawn too. A left edge at
        // 49.3 units is 394.4 pixels and becomes 394; a right edge at 50.3 is 402.4 and becomes
        // 403, which gives a width of 9.
        const auto l = static_cast<std::int32_t>(std::floor(r.X * kS)), o = static_cast<std::int32_t>(std::floor(r.Y * kS));
        bild({l, o, static_cast<std::int32_t>(std::ceil(r.Right() * kS)) - l,
            static_cast<std::int32_t>(std::ceil(r.Bottom() * kS)) - o});
    };
    // Draws the whole surface once before the measurement, so the steps that follow work on a tree
    // that was already recorded.
    bild(flaeche.Gesamt());
    Miss(state, neuesBild);
}
BENCHMARK(BildNachInvalidate)->Unit(benchmark::kMicrosecond);

// Arg 0 with no automation client, 1 with one (the element is in no window).
void AutomationGeaendert(benchmark::State& state)
{
    auto element = Test::NeuerKasten(1, 1);
    if (state.range(0) == 1)
        AutomationBeobachtung::Zaehle(1);
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        AutomationBeobachtung::Geaendert(element.get());
        // Makes the compiler treat memory as read and written here, so it can't carry values over
        // from one call to the next.
        benchmark::ClobberMemory();
    }
    Allokationen(state, vorher);
    // The count belongs to no element and outlives this function. Without taking the 1 back, later
    // benchmarks would run as if a client were still there.
    if (state.range(0) == 1)
        AutomationBeobachtung::Zaehle(-1);
}
BENCHMARK(AutomationGeaendert)->Arg(0)->Arg(1);


// --- Framework elements and styles ---

class Rahmen : public Zerant::UI::FrameworkElement {
    ZERANT_TYP(Rahmen, FrameworkElement)

    Rahmen() { An(); }

    // The local static registers the property once, on the first call. The constructor calls this,
    // so the property exists before an instance can be used.
    static const ZerantProperty<bool>& An()
    {
        static const auto& p = ZerantProperty<bool>::Register<Rahmen>("An");
        return p;
    }
    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
};

// 1 + 100 + 9,900 framework elements; the cells have a fixed size.
std::shared_ptr<Rahmen> NeuesRaster(std::shared_ptr<Rahmen>* blatt = nullptr)
{
    auto wurzel = Neu<Rahmen>();
    for (int z = 0; z < kZeilen; ++z) {
        auto zeile = Neu<Rahmen>();
        zeile->SetHeight(1);
        wurzel->Fuege(zeile);
        for (int s = 0; s < kSpalten; ++s) {
            auto zelle = Neu<Rahmen>();
            zelle->SetWidth(1);
            zelle->SetHorizontalAlignment(HorizontalAlignment::Left);
            zeile->Fuege(zelle);
            // Hands out the middle cell, row 50 and column 49, but only if the caller passed a
            // place for it; LayoutVoll passes none.
            if (blatt && z == kZeilen / 2 && s == kSpalten / 2)
                *blatt = zelle;
        }
    }
    return wurzel;
}

// Two available widths in turn, so every element measures and arranges again.
void LayoutVoll(benchmark::State& state)
{
    auto wurzel = NeuesRaster();
    double breite = kSpalten;
    const auto lauf = [&] {
        // Starts at 99, so the first run uses 100, the next 99 and so on; two runs in a row never
        // get the same width.
        breite = breite == kSpalten ? kSpalten + 1 : kSpalten;
        wurzel->Measure(breite, kZeilen);
        wurzel->Arrange(0, 0, breite, kZeilen);
    };
    Miss(state, lauf);
}
BENCHMARK(LayoutVoll)->Unit(benchmark::kMicrosecond);

// Only one leaf changes its width, between 1 and 0.5, while the window's size stays the same.
// Compared with LayoutVoll this shows what a single change costs in the same tree.
void LayoutNachBlatt(benchmark::State& state)
{
    std::shared_ptr<Rahmen> blatt;
    auto wurzel = NeuesRaster(&blatt);
    const auto lauf = [&] {
        blatt->SetWidth(blatt->Width() == 1 ? 0.5 : 1);
        wurzel->Measure(kSpalten, kZeilen);
        wurzel->Arrange(0, 0, kSpalten, kZeilen);
    };
    Miss(state, lauf);
}
BENCHMARK(LayoutNachBlatt)->Unit(benchmark::kMicrosecond);

// 10 setters and 2 triggers; the two themes' styles differ in every value.
std::shared_ptr<const Style> ZehnSetter(double v)
{
    // Every value is derived from v. With 8 the width is 8, the height 9, the minimum width 2, the
    // maximum width 32, the side margins 1 and the opacity 0.08; with 16 they are 16, 17, 4, 64, 2
    // and 0.16. The threshold of 10 lies between the two, so alignment and layout rounding differ
    // as well.
    auto stil = std::make_shared<Style>(Rahmen::kTyp);
    stil->Setze(FrameworkElement::WidthProperty(), v)
        .Setze(FrameworkElement::HeightProperty(), v + 1)
        .Setze(FrameworkElement::MinWidthProperty(), v / 4)
        .Setze(FrameworkElement::MinHeightProperty(), v / 4 + 1)
        .Setze(FrameworkElement::MaxWidthProperty(), v * 4)
        .Setze(FrameworkElement::MaxHeightProperty(), v * 4 + 1)
        .Setze(FrameworkElement::MarginProperty(), Thickness{v / 8, 0, v / 8, 0})
        .Setze(FrameworkElement::HorizontalAlignmentProperty(),
            v > 10 ? HorizontalAlignment::Left : HorizontalAlignment::Right)
        .Setze(Visual::OpacityProperty(), v / 100)
        .Setze(UIElement::UseLayoutRoundingProperty(), v > 10);
    auto an = std::make_shared<Trigger>();
    // The trigger that TriggerWechsel flips: while An is true it asks for opacity 1, where the
    // setter above gives v / 100.
    an->Und(Rahmen::An(), true).Setze(Visual::OpacityProperty(), 1.0);
    stil->Triggers().Add(an);
    auto links = std::make_shared<Trigger>();
    // Its condition reads a property that this same style sets. With v = 16 the alignment is Left
    // and the condition holds, with v = 8 it is Right and does not, so a theme change flips this
    // trigger too.
    links->Und(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
        .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Top);
    stil->Triggers().Add(links);
    return stil;
}

std::shared_ptr<const Theme> ThemeMit(const char* name, double v)
{
    auto theme = std::make_shared<Theme>(name);
    // The style is entered before the resources are frozen.
    theme->SetzeStil(Rahmen::kTyp, ZehnSetter(v));
    theme->Resources()->FriereEin();
    return theme;
}

void ThemeWechsel(benchmark::State& state)
{
    // Both themes are built up front, so the timed part contains only the change itself.
    const auto a = ThemeMit("A", 8), b = ThemeMit("B", 16);
    auto wurzel = Neu<Rahmen>();
    for (int i = 0; i < 1000; ++i)
        wurzel->Fuege(Neu<Rahmen>());
    bool umgekehrt = false;
    const auto lauf = [&] {
        umgekehrt = !umgekehrt;
        // Set on the root alone; its 1,000 children have to get the theme through the tree. The
        // two themes alternate, so no run sets the one already in place.
        wurzel->SetTheme(umgekehrt ? b : a);
    };
    Miss(state, lauf);
}
BENCHMARK(ThemeWechsel)->Unit(benchmark::kMicrosecond);

// The element 64 levels down; each level merges 16 levels of dictionaries,
// and only the top's deepest one holds the key.
void TryFindResourceTief(benchmark::State& state)
{
    static const RessourcenSchluessel<double> schluessel("Tief");
    // Nests dictionaries below the given one and returns the innermost. The loop starts at 1
    // because the given one counts as the first level.
    const auto kette = [](std::shared_ptr<ResourceDictionary> oben) {
        auto d = oben;
        for (int i = 1; i < ResourceDictionary::kMaxTiefe; ++i) {
            auto innen = std::make_shared<ResourceDictionary>();
            d->MergedDictionaries().Add(innen);
            d = innen;
        }
        return d;
    };
    // One chain without the key, shared by the 63 elements below the root. Each of them offers the
    // lookup a full depth of dictionaries in which it finds nothing.
    auto gemeinsam = std::make_shared<ResourceDictionary>();
    kette(gemeinsam);
    auto wurzel = Neu<Rahmen>();
    kette(wurzel->Resources())->Setze(schluessel, 3.0);
    Rahmen* blatt = wurzel.get();
    // Starts at 1 because the root is the first of the 64 levels. The raw pointer moves down to
    // each new child, which the tree keeps alive.
    for (int i = 1; i < 64; ++i) {
        auto kind = Neu<Rahmen>();
        kind->Resources()->MergedDictionaries().Add(gemeinsam);
        blatt->Fuege(kind);
        blatt = kind.get();
    }
    double wert = 0;
    // Checks the value before timing, as a lookup that fails would measure something else. It also
    // keeps the first lookup out of the allocation count.
    if (!blatt->TryFindResource(schluessel, wert) || wert != 3)
        state.SkipWithError("Ressource nicht gefunden");
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        blatt->TryFindResource(schluessel, wert);
        benchmark::DoNotOptimize(wert);
    }
    Allokationen(state, vorher);
}
BENCHMARK(TryFindResourceTief);

void TriggerWechsel(benchmark::State& state)
{
    auto element = Neu<Rahmen>();
    element->SetStyle(ZehnSetter(8));
    bool an = false;
    const auto lauf = [&] {
        an = !an;
        // Each run sets the opposite of the last value, so the trigger on An changes its state
        // every time.
        element->SetValue(Rahmen::An(), an);
    };
    Miss(state, lauf);
}
BENCHMARK(TriggerWechsel);

// The theme's style applied again with nothing changed.
void StilErneut(benchmark::State& state)
{
    const auto theme = ThemeMit("Erneut", 8);
    auto element = Neu<Rahmen>();
    element->SetTheme(theme);
    // Applied once before the counter is read, so the counted calls find the style already in
    // place.
    element->WendeThemeStilAn(*theme);
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        element->WendeThemeStilAn(*theme);
    Allokationen(state, vorher);
}
BENCHMARK(StilErneut);

}

BENCHMARK_MAIN();
