/*
 * Checks a control that applies a transform to its child during layout and not just when drawing.
 * The largest child size that fits the space once transformed is tested as a pure function, then
 * through Measure and Arrange on a real child, and last as a drawn window compared with a stored
 * picture. Transforms that cannot be inverted or contain NaN are replaced by the identity and
 * counted in the application's message counter.
 */
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/LayoutTransformControl.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace Zerant::UI::Test {
namespace {

using Graphics::Matrix;
using Graphics::Size;

Matrix Drehung(double grad)
{
    const double r = grad * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0, 0};
}

TEST(LayoutTransform, largest_fitting_size)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Each row gives a transform, the available space and the expected child size. A quarter turn
    // swaps the sides, and a scale divides them: 200 / 2 = 100 and 100 / 4 = 25. A NaN width
    // counts as unlimited and a negative height as 0.
    const struct {
        Matrix m;
        double w, h;
        Size erwartet;
    } faelle[] = {
        {Drehung(90), 200, 100, {100, 200}},
        {{}, 200, 100, {200, 100}},
        {Matrix::CreateScale(2, 4), 200, 100, {100, 25}},
        {{}, kInf, 50, {kInf, 50}},
        {{}, NAN, -3, {kInf, 0}},
    };
    for (const auto& f : faelle) {
        const Size s = LayoutTransformControl::GroessteFlaeche(f.m, f.w, f.h);
        // Infinity minus infinity is NaN, so a comparison with a tolerance would fail here.
        if (std::isinf(f.erwartet.Width)) {
            EXPECT_TRUE(std::isinf(s.Width));
        } else {
            // The cosine of 90 degrees comes out as a tiny number instead of 0, hence the
            // tolerance.
            EXPECT_NEAR(s.Width, f.erwartet.Width, 1e-9);
        }
        EXPECT_NEAR(s.Height, f.erwartet.Height, 1e-9);
    }
    // A 45° turn in a square: the largest square inside, side 100 / √2.
    const Size q = LayoutTransformControl::GroessteFlaeche(Drehung(45), 100, 100);
    EXPECT_NEAR(q.Width * q.Height, 5000, 1e-6);
}

TEST(LayoutTransform, a_quarter_turn_gives_the_child_the_crossed_space)
{
    auto ltc = Neu<LayoutTransformControl>();
    auto kind = NeuerKasten(10, 10);
    ltc->SetChild(kind);
    ltc->SetLayoutTransform(Drehung(90));
    ltc->Measure(200, 100);
    ltc->Arrange(0, 0, 200, 100);
    // The box asks for just 10 x 10 but is stretched to the whole crossed space.
    EXPECT_EQ(kind->RenderWidth(), 100);
    EXPECT_EQ(kind->RenderHeight(), 200);
    // Offsets in the transform change nothing.
    const Matrix vorher = ltc->Traeger().RenderTransform();
    Matrix verschoben = Drehung(90);
    verschoben.OffsetX = 37;
    verschoben.OffsetY = -5;
    ltc->SetLayoutTransform(verschoben);
    ltc->Measure(200, 100);
    ltc->Arrange(0, 0, 200, 100);
    EXPECT_EQ(ltc->Traeger().RenderTransform(), vorher);
    EXPECT_EQ(ltc->HitTest(100, 50), kind);
}

TEST(LayoutTransform, a_singular_transform_acts_as_identity_and_is_reported_per_change)
{
    auto ltc = Neu<LayoutTransformControl>();
    ltc->SetChild(NeuerKasten(30, 20));
    // The counter belongs to the application and not to this control, so only its growth is
    // compared.
    const std::int32_t vorher = Anwendung::Meldungen();
    ltc->SetLayoutTransform(Matrix::CreateScale(0, 2));
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 1);
    EXPECT_TRUE(ltc->WirksameTransformation().IsIdentity());
    ltc->Measure(200, 100);
    // The new width forces another measure with the same bad transform, which must not report
    // again.
    ltc->Measure(300, 100);
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 1);
    EXPECT_EQ(ltc->DesiredSize(), (Size{30, 20}));
    // A different unusable matrix is a new change and so gets its own report.
    ltc->SetLayoutTransform({NAN, 0, 0, 1, 0, 0});
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 2);
}

// A horizontal stack of three boxes turned a quarter in a wide window.
TEST(LayoutTransform, golden_quarter_turn)
{
    auto ltc = Neu<LayoutTransformControl>();
    auto stapel = Neu<StackPanel>();
    stapel->SetOrientation(Orientation::Horizontal);
    stapel->SetSpacing(4);
    stapel->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 220, 220, 220}));
    // The boxes are 10, 18 and 26 wide, which with two gaps of 4 makes 62 and fits the 80 units
    // that the turned stack has along its length.
    for (int i = 0; i < 3; ++i)
        stapel->FuegeHinzu(NeuerKasten(10 + 8 * i, 12, {255, static_cast<std::uint8_t>(80 * i), 40, 180}));
    ltc->SetChild(stapel);
    ltc->SetLayoutTransform(Drehung(90));
    TestFenster fenster(ltc, 120, 80);
    fenster.Bild();
    EXPECT_EQ(stapel->RenderWidth(), 80);
    EXPECT_EQ(stapel->RenderHeight(), 120);
    fenster.PruefeGolden(
        "vierteldrehung", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/layout/tests/golden");
}

}
}
