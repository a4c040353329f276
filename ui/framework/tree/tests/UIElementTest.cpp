/*
 * Checks the layout and state rules of UIElement on small trees: how odd sizes are cleaned up, how
 * invalidation climbs to the root, how lengths snap to pixels and how disabling spreads downwards.
 */
#include "ui/framework/tree/tests/TestElemente.h"

#include <gtest/gtest.h>

#include <limits>

namespace Zerant::UI::Test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(UIElement, measure_sanitises_and_caches_the_constraint)
{
    auto k = NeuerKasten(30, 20);
    // Both values become 0, so the next Measure(0, 0) repeats the constraint and MeasureCore is
    // not run again.
    k->Measure(-5, NAN);
    EXPECT_EQ(k->Messungen, 1);
    k->Measure(0, 0);
    EXPECT_EQ(k->Messungen, 1);
    // Positive infinity falls back to the desired width of 30, negative infinity becomes 0.
    k->Arrange(1, 2, kInf, -kInf);
    EXPECT_EQ(k->RenderWidth(), 30);
    EXPECT_EQ(k->RenderHeight(), 0);
    k->SetVisibility(Visibility::Collapsed);
    k->Measure(0, 0);
    EXPECT_EQ(k->DesiredSize(), (Graphics::Size{0, 0}));
}

TEST(UIElement, invalidation_marks_every_ancestor_and_requests_one_frame)
{
    auto wurzel = NeuerKasten(10, 10), mitte = NeuerKasten(5, 5), blatt = NeuerKasten(1, 1);
    wurzel->Fuege(mitte);
    mitte->Fuege(blatt);
    for (auto* e : {blatt.get(), mitte.get(), wurzel.get()})
        Platziere(*e, 0, 0);
    int anforderungen = 0;
    wurzel->BildAngefordert().Add([&] { ++anforderungen; });
    blatt->InvalidateMeasure();
    EXPECT_FALSE(wurzel->IsMeasureValid());
    EXPECT_FALSE(mitte->IsMeasureValid());
    EXPECT_EQ(anforderungen, 1);
    blatt->InvalidateMeasure();
    EXPECT_EQ(anforderungen, 1);
}

TEST(UIElement, skalierung_and_pixel_rounding)
{
    auto k = NeuerKasten(1, 1);
    // Values are kept within 0.25 to 16, while 0 and NaN fall back to 1. The last case leaves 1.5
    // set, so Runde below takes the right edge 10.7 to 16.05 pixels and then to 16.
    const std::pair<double, double> faelle[] = {{100, 16}, {0, 1}, {0.1, 0.25}, {NAN, 1}, {1.5, 1.5}};
    for (auto [gesetzt, gelesen] : faelle) {
        k->SetSkalierung(gesetzt);
        EXPECT_EQ(k->Skalierung(), gelesen) << gesetzt;
    }
    EXPECT_DOUBLE_EQ(UIElement::AufPixel(1.0, 1.5), 2 / 1.5);
    EXPECT_DOUBLE_EQ(UIElement::AufPixel(-1.0, 1.5), -2 / 1.5);
    const Graphics::Rect r = k->Runde(0.4, 0.4, 10.3, 10.3);
    EXPECT_DOUBLE_EQ(r.X * 1.5, 1);
    EXPECT_DOUBLE_EQ((r.X + r.Width) * 1.5, 16);
}

TEST(UIElement, disabled_parent_disables_descendants)
{
    auto eltern = NeuerKasten(1, 1), kind = NeuerKasten(1, 1), enkel = NeuerKasten(1, 1);
    eltern->Fuege(kind);
    kind->Fuege(enkel);
    // An element's own true does not override a disabled ancestor, but counts again once that
    // ancestor is enabled.
    enkel->SetIsEnabled(true);
    eltern->SetIsEnabled(false);
    EXPECT_FALSE(kind->IsEnabled());
    EXPECT_FALSE(enkel->IsEnabled());
    eltern->SetIsEnabled(true);
    EXPECT_TRUE(enkel->IsEnabled());
}

}
}
