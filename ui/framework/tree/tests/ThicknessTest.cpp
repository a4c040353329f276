/*
 * Pins down edge cases of the border geometry types: NaN and signed zero in Thickness, and the
 * fitting, shrinking and filling of rounded corners in CornerRadius.
 */
#include "ui/framework/tree/CornerRadius.h"
#include "ui/graphics/PathGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zerant::UI {
namespace {

TEST(Thickness, nan_sides_are_not_finite_but_compare_equal)
{
    const Thickness a{NAN, 1, 2, 3}, b{NAN, 1, 2, 3};
    EXPECT_FALSE(a.IstEndlich());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    // 0.0 and -0.0 compare equal as doubles, so they must hash alike.
    EXPECT_EQ((Thickness{0.0, 1, 2, 3}).Hash(), (Thickness{-0.0, 1, 2, 3}).Hash());
    EXPECT_EQ((Thickness{1, 2, 3, 4}).ToString(),
        "Thickness { Left = 1, Top = 2, Right = 3, Bottom = 4, Waagrecht = 4, Senkrecht = 6, IstEndlich = True }");
}

TEST(CornerRadius, radii_shrink_to_fit_and_thick_borders_square_inner_corners)
{
    // The top radii need 100 of the 60 available, so both scale by 0.6 to 30.
    const CornerRadius aussen = CornerRadius{50, 50, 0, 0}.Aussen(60, 100);
    EXPECT_EQ(aussen, (CornerRadius{30, 30, 0, 0}));
    const CornerRadius::Radien innen = CornerRadius{4, 4, 4, 4}.Innen({0, 0, 100, 100}, {6, 6, 6, 6});
    for (double r : innen)
        EXPECT_EQ(r, 0);
    // NaN and negative inputs count as 0. The lower radii sum to 20 on a width of 15, so they
    // scale by 0.75 to 7.5.
    const auto rr = CornerRadius::Berechne(CornerRadius::Ellipsen({NAN, -1, 10, 10}), {NAN, 5, 15, 40});
    EXPECT_EQ(rr.Left, 0);
    EXPECT_EQ(rr.Right, 15);
    EXPECT_EQ(rr.R[0], 0);
    EXPECT_DOUBLE_EQ(rr.R[4], 7.5);
    EXPECT_FALSE((CornerRadius{1, -1, 0, 0}).IstGueltig());
    EXPECT_TRUE(CornerRadius{}.IstEckig());
}

TEST(CornerRadius, ring_covers_the_border_and_not_the_inside)
{
    // Even-odd filling leaves out points that lie inside both outlines.
    auto ring = Graphics::PathGeometry::EigenerPuffer(true, 2, Graphics::FillRule::EvenOdd);
    CornerRadius{8, 8, 8, 8}.FuelleRing(*ring, true, {0, 0, 40, 30}, {2, 2, 2, 2});
    EXPECT_TRUE(ring->Contains(1, 15));
    EXPECT_FALSE(ring->Contains(20, 15));
    EXPECT_FALSE(ring->Contains(0.5, 0.5));  // outside the rounded corner
}

}
}
