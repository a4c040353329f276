/*
 * Joins, hashes and prints rectangles, working from position and size and deriving the far edges
 * when needed.
 */
#include "ui/graphics/Rect.h"

#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::UI::Graphics {

Rect Rect::Union(const Rect& other) const noexcept
{
    // An empty rectangle adds nothing, not even its position; if both are empty, other is
    // returned.
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    const double left = std::min(X, other.X);
    const double top = std::min(Y, other.Y);
    const double right = std::max(Right(), other.Right());
    const double bottom = std::max(Bottom(), other.Bottom());
    // X 0 with width 10 joined with X 20 with width 5 gives X 0 and width 25.
    return { left, top, right - left, bottom - top };
}

std::size_t Rect::Hash() const noexcept
{
    std::size_t h = HashWert(X);
    h = HashKombiniere(h, HashWert(Y));
    h = HashKombiniere(h, HashWert(Width));
    return HashKombiniere(h, HashWert(Height));
}

std::string Rect::ToString() const
{
    return RecordText("Rect")
        .Feld("X", X)
        .Feld("Y", Y)
        .Feld("Width", Width)
        .Feld("Height", Height)
        .Feld("Left", Left())
        .Feld("Top", Top())
        .Feld("Right", Right())
        .Feld("Bottom", Bottom())
        .Feld("IsEmpty", IsEmpty())
        .Str();
}

}
