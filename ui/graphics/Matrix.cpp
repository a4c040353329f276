/*
 * Composes, inverts, hashes and prints affine transforms, and finds the bounds of a transformed
 * rectangle. The formulas rely on the row-vector convention, so the order of factors matters.
 */
#include "ui/graphics/Matrix.h"

#include "base/RecordText.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Graphics {

Matrix operator*(const Matrix& a, const Matrix& b) noexcept
{
    // The offset of a passes through b's linear part: a translation by 5 followed by a scale of 2
    // gives OffsetX 10, the reverse order gives 5.
    return {
        a.M11 * b.M11 + a.M12 * b.M21,
        a.M11 * b.M12 + a.M12 * b.M22,
        a.M21 * b.M11 + a.M22 * b.M21,
        a.M21 * b.M12 + a.M22 * b.M22,
        a.OffsetX * b.M11 + a.OffsetY * b.M21 + b.OffsetX,
        a.OffsetX * b.M12 + a.OffsetY * b.M22 + b.OffsetY,
    };
}

bool Matrix::TryInvert(Matrix& inverse) const noexcept
{
    const double d = Determinant();
    if (d == 0 || !std::isfinite(d)) {
        inverse = Identity();
        return false;
    }
    // One reciprocal multiplied in, not six divisions: the last bit of every
    // entry depends on it and hit tests compare against it.
    const double r = 1 / d;
    // The offsets undo the translation after unscaling: scale 2 with OffsetX 10 inverts to scale
    // 0.5 with OffsetX -5. All values are computed before the assignment, so inverse may be this
    // very matrix.
    inverse = {
        M22 * r,
        -M12 * r,
        -M21 * r,
        M11 * r,
        (M21 * OffsetY - M22 * OffsetX) * r,
        (M12 * OffsetX - M11 * OffsetY) * r,
    };
    return true;
}

std::size_t Matrix::Hash() const noexcept
{
    std::size_t h = HashWert(M11);
    for (double v : { M12, M21, M22, OffsetX, OffsetY })
        h = HashKombiniere(h, HashWert(v));
    return h;
}

std::string Matrix::ToString() const
{
    return RecordText("Matrix")
        .Feld("M11", M11)
        .Feld("M12", M12)
        .Feld("M21", M21)
        .Feld("M22", M22)
        .Feld("OffsetX", OffsetX)
        .Feld("OffsetY", OffsetY)
        .Feld("IsIdentity", IsIdentity())
        .Feld("Determinant", Determinant())
        .Str();
}

Rect Matrix::TransformBounds(const Rect& r) const noexcept
{
    // Returned as is, so no rounding creeps in through the corners.
    if (IsIdentity())
        return r;
    // Any corner can become an extreme under rotation or mirroring. With M12 = 1, M21 = -1 and a
    // zero diagonal, the 4 x 2 rectangle at the origin becomes X -2, Y 0, width 2, height 4.
    const Point ecken[4] = {Transform(r.X, r.Y), Transform(r.Right(), r.Y), Transform(r.X, r.Bottom()),
        Transform(r.Right(), r.Bottom())};
    double links = ecken[0].X, rechts = ecken[0].X, oben = ecken[0].Y, unten = ecken[0].Y;
    for (const Point& p : ecken) {
        links = std::min(links, p.X);
        rechts = std::max(rechts, p.X);
        oben = std::min(oben, p.Y);
        unten = std::max(unten, p.Y);
    }
    return {links, oben, rechts - links, unten - oben};
}

}
