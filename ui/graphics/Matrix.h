#pragma once
// An affine 2D transform in the row-vector convention: (x, y) maps to
// (x*M11 + y*M21 + OffsetX, x*M12 + y*M22 + OffsetY). a * b applies a first,
// then b, so a child's transform to the root is child * parent.

#include "ui/graphics/Point.h"
#include "ui/graphics/Rect.h"

namespace Zerant::UI::Graphics {

struct Matrix {
    double M11 = 1;
    double M12 = 0;
    double M21 = 0;
    double M22 = 1;
    double OffsetX = 0;
    double OffsetY = 0;

    static constexpr Matrix Identity() noexcept { return {}; }
    static constexpr Matrix CreateTranslation(double x, double y) noexcept { return { 1, 0, 0, 1, x, y }; }
    static constexpr Matrix CreateScale(double sx, double sy) noexcept { return { sx, 0, 0, sy, 0, 0 }; }

    bool IsIdentity() const noexcept { return *this == Identity(); }
    double Determinant() const noexcept { return M11 * M22 - M12 * M21; }

    Point Transform(double x, double y) const noexcept
    {
        return { x * M11 + y * M21 + OffsetX, x * M12 + y * M22 + OffsetY };
    }
    // The axis-aligned bounds of the transformed rectangle.
    Rect TransformBounds(const Rect& r) const noexcept;
    // False, with the identity as inverse, when the determinant is 0, NaN or infinite.
    bool TryInvert(Matrix& inverse) const noexcept;

    bool operator==(const Matrix& other) const noexcept
    {
        return GleichWert(M11, other.M11) && GleichWert(M12, other.M12) && GleichWert(M21, other.M21)
            && GleichWert(M22, other.M22) && GleichWert(OffsetX, other.OffsetX)
            && GleichWert(OffsetY, other.OffsetY);
    }
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

Matrix operator*(const Matrix& a, const Matrix& b) noexcept;

}
