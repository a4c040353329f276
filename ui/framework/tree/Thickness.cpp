/*
 * Gives Thickness its comparison, hash and text. Equality and hash both go through the helpers of
 * Wertgleichheit.h and must stay paired, because plain == would make a NaN side unequal to itself.
 */
#include "ui/framework/tree/Thickness.h"

#include "base/RecordText.h"
#include "ui/graphics/Wertgleichheit.h"

#include <cmath>

namespace Zerant::UI {

std::size_t VierWerteHash(double a, double b, double c, double d) noexcept
{
    using namespace Graphics;
    // The first side seeds the hash and the other three are folded in one after the other.
    std::size_t h = HashWert(a);
    for (double v : {b, c, d})
        h = HashKombiniere(h, HashWert(v));
    return h;
}

bool Thickness::IstEndlich() const noexcept
{
    return std::isfinite(Left) && std::isfinite(Top) && std::isfinite(Right) && std::isfinite(Bottom);
}

bool Thickness::operator==(const Thickness& other) const noexcept
{
    using Graphics::GleichWert;
    return GleichWert(Left, other.Left) && GleichWert(Top, other.Top) && GleichWert(Right, other.Right)
        && GleichWert(Bottom, other.Bottom);
}

std::size_t Thickness::Hash() const noexcept
{
    return VierWerteHash(Left, Top, Right, Bottom);
}

std::string Thickness::ToString() const
{
    // The text also carries derived values: Left 3 and Right 4 give Waagrecht 7.
    return RecordText("Thickness")
        .Feld("Left", Left)
        .Feld("Top", Top)
        .Feld("Right", Right)
        .Feld("Bottom", Bottom)
        .Feld("Waagrecht", Waagrecht())
        .Feld("Senkrecht", Senkrecht())
        .Feld("IstEndlich", IstEndlich())
        .Str();
}

}
