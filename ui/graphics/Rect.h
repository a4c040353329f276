#pragma once
// An axis-aligned rectangle as position and size. Sizes are never normalised:
// negative or NaN sizes stay and make the rectangle empty.

#include "ui/graphics/Point.h"

namespace Zerant::UI::Graphics {

struct Rect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;

    double Left() const noexcept { return X; }
    double Top() const noexcept { return Y; }
    double Right() const noexcept { return X + Width; }
    double Bottom() const noexcept { return Y + Height; }
    // True unless both sizes are positive (NaN is not).
    bool IsEmpty() const noexcept { return !(Width > 0 && Height > 0); }

    // The right and bottom edges are outside.
    bool Contains(double x, double y) const noexcept
    {
        return X <= x && x < X + Width && Y <= y && y < Y + Height;
    }
    Rect Union(const Rect& other) const noexcept;

    bool operator==(const Rect& other) const noexcept
    {
        return GleichWert(X, other.X) && GleichWert(Y, other.Y) && GleichWert(Width, other.Width)
            && GleichWert(Height, other.Height);
    }
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

}
