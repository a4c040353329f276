/*
 * Tests the value types Rect, Matrix, Color, Point and GradientStop. Hand-computed cases cover
 * emptiness, order of multiplication, failed inversion, text forms and hashing. A random test
 * holds Matrix against cairo, using AlsCairo to convert the input and ErwarteNahe to compare the
 * results entry by entry.
 */
#include "ui/graphics/Color.h"
#include "ui/graphics/GradientStop.h"
#include "ui/graphics/Matrix.h"
#include "ui/graphics/Rect.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <unordered_set>

namespace Zerant::UI::Graphics {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Rect, emptiness_containment_and_union)
{
    // A rectangle is empty unless both sides are greater than zero, which also makes NaN and
    // negative sizes empty.
    EXPECT_TRUE((Rect { 0, 0, 10, 0 }).IsEmpty());
    EXPECT_TRUE((Rect { 0, 0, kNaN, 5 }).IsEmpty());
    EXPECT_TRUE((Rect { 0, 0, -1, 5 }).IsEmpty());
    EXPECT_FALSE((Rect { 0, 0, 1, 1 }).IsEmpty());

    // The right edge 2 + 10 = 12 and the bottom edge 3 + 5 = 8 no longer belong to the rectangle.
    const Rect r { 2, 3, 10, 5 };
    EXPECT_TRUE(r.Contains(2, 3));
    EXPECT_FALSE(r.Contains(12, 4));
    EXPECT_FALSE(r.Contains(5, 8));
    EXPECT_FALSE(r.Contains(kNaN, 4));

    struct Fall {
        Rect a, b, erwartet;
    };
    // An empty side is ignored, even where it lies outside the other; if both are empty, the
    // second one is returned. The third row spans x from 0 to 15 and y from -5 to 10.
    const Fall faelle[] = {
        { { 0, 0, 0, 0 }, { 5, 5, 0, 0 }, { 5, 5, 0, 0 } },
        { { 0, 0, 10, 10 }, { 20, 20, 0, 5 }, { 0, 0, 10, 10 } },
        { { 0, 0, 10, 10 }, { 5, -5, 10, 10 }, { 0, -5, 15, 15 } },
        { { 0, 0, kNaN, 1 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.a.Union(f.b), f.erwartet) << f.a.ToString() << " | " << f.b.ToString();
}

TEST(Matrix, products_and_inversion_edge_cases)
{
    const Matrix t = Matrix::CreateTranslation(10, 0);
    const Matrix s = Matrix::CreateScale(2, 2);
    // The left factor applies first: (1 + 10) * 2 = 22, against 1 * 2 + 10 = 12 the other way
    // round.
    EXPECT_EQ((t * s).Transform(1, 1), (Point { 22, 2 }));
    EXPECT_EQ((s * t).Transform(1, 1), (Point { 12, 2 }));

    // Filled with sevens to show that a failed inversion overwrites the output with the identity.
    // In the 1e300 case each entry is finite, but the determinant overflows.
    Matrix inv { 7, 7, 7, 7, 7, 7 };
    EXPECT_FALSE((Matrix { 2, 0, 0, 0, 5, 5 }).TryInvert(inv));
    EXPECT_TRUE(inv.IsIdentity());
    EXPECT_FALSE((Matrix { kNaN, 0, 0, 1, 0, 0 }).TryInvert(inv));
    EXPECT_FALSE((Matrix { 1e300, 0, 0, 1e300, 0, 0 }).TryInvert(inv));
    EXPECT_TRUE(Matrix::CreateScale(2, 4).TryInvert(inv));
    EXPECT_EQ(inv, (Matrix { 0.5, 0, 0, 0.25, 0, 0 }));

    // Equality treats NaN as equal to NaN, unlike the plain comparison of doubles.
    EXPECT_EQ((Matrix { kNaN, 0, 0, 1, 0, 0 }), (Matrix { kNaN, 0, 0, 1, 0, 0 }));
    EXPECT_TRUE((Matrix { 1, 0, -0.0, 1, 0, 0 }).IsIdentity());
    EXPECT_EQ((Matrix { 2, 1, 1, 3, 0, 0 }).Determinant(), 5);
}

cairo_matrix_t AlsCairo(const Matrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.M11, m.M12, m.M21, m.M22, m.OffsetX, m.OffsetY);
    return c;
}

// Cairo's fields are listed as xx, yx, xy, yy to line up with M11, M12, M21, M22. The tolerance
// grows with the size of the entry, and 0 demands exact equality.
void ErwarteNahe(const Matrix& m, const cairo_matrix_t& c, double toleranz)
{
    const double a[] = { m.M11, m.M12, m.M21, m.M22, m.OffsetX, m.OffsetY };
    const double b[] = { c.xx, c.yx, c.xy, c.yy, c.x0, c.y0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], b[i], toleranz * (1 + std::abs(b[i]))) << m.ToString() << " Eintrag " << i;
}

TEST(Matrix, agrees_with_cairo_on_random_matrices)
{
    std::mt19937_64 zufall(42);
    std::uniform_real_distribution<double> wert(-10, 10);
    // Braces evaluate their elements from left to right, so the six random numbers land in the
    // same fields on each run.
    auto neu = [&] { return Matrix { wert(zufall), wert(zufall), wert(zufall), wert(zufall), wert(zufall), wert(zufall) }; };
    for (int i = 0; i < 2000; ++i) {
        const Matrix a = neu(), b = neu();
        cairo_matrix_t ca = AlsCairo(a), cb = AlsCairo(b), produkt;
        cairo_matrix_multiply(&produkt, &ca, &cb);
        ErwarteNahe(a * b, produkt, 0);

        double x = wert(zufall), y = wert(zufall);
        const Point p = a.Transform(x, y);
        cairo_matrix_transform_point(&ca, &x, &y);
        EXPECT_EQ(p, (Point { x, y }));

        Matrix inv;
        const bool ok = a.TryInvert(inv);
        // Inverts ca in place, so the product and point checks that need the original have to come
        // first.
        const bool cairoOk = cairo_matrix_invert(&ca) == CAIRO_STATUS_SUCCESS;
        ASSERT_EQ(ok, cairoOk);
        if (ok)
            ErwarteNahe(inv, ca, 1e-9);
    }
}

TEST(Werte, equality_hash_and_text_forms)
{
    EXPECT_NE((Color { 1, 2, 3, 4 }), (Color { 2, 2, 3, 4 }));
    EXPECT_EQ((Color { 255, 255, 0, 0 }).ToString(), "Color { A = 255, R = 255, G = 0, B = 0 }");
    EXPECT_EQ((Point { 1, 2.5 }).ToString(), "Point { X = 1, Y = 2.5 }");
    EXPECT_EQ((Rect { 1, 2, 3, 0 }).ToString(),
        "Rect { X = 1, Y = 2, Width = 3, Height = 0, Left = 1, Top = 2, Right = 4, Bottom = 2, IsEmpty = True }");
    EXPECT_EQ(Matrix::Identity().ToString(),
        "Matrix { M11 = 1, M12 = 0, M21 = 0, M22 = 1, OffsetX = 0, OffsetY = 0, IsIdentity = True, Determinant = 1 }");
    EXPECT_EQ((GradientStop { 0.5, { 255, 1, 2, 3 } }).ToString(),
        "GradientStop { Offset = 0.5, Color = Color { A = 255, R = 1, G = 2, B = 3 } }");

    // Equal values hash alike, whatever their zero sign or NaN payload.
    const double andererNaN = -std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((Point { 0.0, kNaN }), (Point { -0.0, andererNaN }));
    EXPECT_EQ((Point { 0.0, kNaN }).Hash(), (Point { -0.0, andererNaN }).Hash());
    std::unordered_set<Rect, WertHash<Rect>> menge { { 0, 0, kNaN, 1 } };
    EXPECT_TRUE(menge.contains({ -0.0, 0, andererNaN, 1 }));
}

}
}
