/*
 * Checks the size, fill and placement of an icon drawn from a path. Size and fill can each come
 * from a value on the icon itself or from theme resources, and the tests set these one after
 * another to show which one wins. The last test draws a square path in a window and reads single
 * pixels at its edges.
 */
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Graphics::Size;

std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

TEST(PathIcon, size_from_local_value_or_theme_capped)
{
    auto icon = Neu<PathIcon>();
    icon->Measure(500, 500);
    EXPECT_EQ(icon->DesiredSize(), (Size{16, 16}));
    // A resource set on the icon itself overrides the theme's value. The size is limited to 1000,
    // and a negative one falls back to 16.
    icon->Resources()->Setze(ThemeMasse::IconGroesse(), 5000.0);
    icon->InvalidateMeasure();
    icon->Measure(5000, 5000);
    EXPECT_EQ(icon->DesiredSize(), (Size{1000, 1000}));
    icon->Resources()->Setze(ThemeMasse::IconGroesse(), -3.0);
    icon->InvalidateMeasure();
    icon->Measure(500, 500);
    EXPECT_EQ(icon->DesiredSize(), (Size{16, 16}));
    icon->SetEntwurfsgroesse(24);
    // The space is the same as in the measure before, so the new size shows up only if the setter
    // has invalidated the measure itself.
    icon->Measure(500, 500);
    EXPECT_EQ(icon->DesiredSize(), (Size{24, 24}));
    EXPECT_ANY_THROW(icon->SetEntwurfsgroesse(0));
}

TEST(PathIcon, fill_prefers_foreground_then_theme_by_enabled_state)
{
    auto icon = Neu<PathIcon>();
    const auto an = Pinsel({255, 0, 0, 200}), aus = Pinsel({255, 150, 150, 150}), vorne = Pinsel({255, 200, 0, 0});
    // The light theme's icon brush is its primary text brush.
    std::shared_ptr<const Graphics::Brush> text;
    ASSERT_TRUE(Fluent::Hell()->Resources()->TryGet(Fluent::Farben::TextPrimaer(), text));
    EXPECT_EQ(icon->Fuellung(), text);
    EXPECT_EQ(static_cast<const Graphics::SolidColorBrush&>(*icon->Fuellung()).Color(), (Color{0xE4, 0, 0, 0}));
    icon->Resources()->Setze(ThemeFarben::Icon(), std::shared_ptr<const Graphics::Brush>(an));
    icon->Resources()->Setze(ThemeFarben::IconAus(), std::shared_ptr<const Graphics::Brush>(aus));
    EXPECT_EQ(icon->Fuellung(), an);
    icon->SetIsEnabled(false);
    EXPECT_EQ(icon->Fuellung(), aus);
    // The icon is still disabled here, so the foreground wins over the brush for the disabled
    // state as well.
    icon->SetValue(TextElement::ForegroundProperty(), std::shared_ptr<const Graphics::Brush>(vorne));
    EXPECT_EQ(icon->Fuellung(), vorne);
}

// A 16-unit square path in a 32 x 24 box: scaled by 1.5 and moved to x 4.
TEST(PathIcon, path_is_scaled_uniformly_and_centred)
{
    auto icon = Neu<PathIcon>();
    icon->SetData(Graphics::PathGeometry::Parse(std::string_view("M0,0 L16,0 L16,16 L0,16 Z")));
    icon->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(Pinsel({255, 0, 0, 255})));
    icon->SetWidth(32);
    icon->SetHeight(24);
    // Aligned to the top left, the box starts at the window's origin, so window pixels and box
    // coordinates agree.
    icon->SetHorizontalAlignment(HorizontalAlignment::Left);
    icon->SetVerticalAlignment(VerticalAlignment::Top);
    TestFenster fenster(icon, 40, 30);
    fenster.Bild();
    const auto px = [&](int x, int y) { return fenster.Flaeche().Pixel()[static_cast<std::size_t>(y * 40 + x)]; };
    // The scaled square is 24 units wide and covers columns 4 to 27 and rows 0 to 23; the probes
    // sit on both sides of its left and right edges.
    EXPECT_EQ(px(3, 10), 0xffffffffu);
    EXPECT_EQ(px(4, 10), 0xff0000ffu);
    EXPECT_EQ(px(27, 23), 0xff0000ffu);
    EXPECT_EQ(px(28, 10), 0xffffffffu);
    // x 30 is beside the square but within the 32 wide box, so the whole box can be hit and not
    // just the path.
    EXPECT_TRUE(icon->HitTest(30, 20));
}

}
}
