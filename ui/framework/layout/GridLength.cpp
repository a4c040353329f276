/*
 * Builds, compares, hashes and prints track lengths; Pixel and Star send their number through one
 * shared check first, and equality and hash both combine number and unit.
 */
#include "ui/framework/layout/GridLength.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "ui/graphics/Wertgleichheit.h"

#include <cmath>

#include <fmt/format.h>

namespace Zerant::UI {

void GridLength::Pruefe(double wert, const char* parameter)
{
    // The finite test is needed beside the sign test because NaN < 0 is false; 0 passes as a valid
    // length.
    if (!std::isfinite(wert) || wert < 0)
        throw ArgumentException(fmt::format("Der Wert {} ist keine gültige Länge (endlich, ≥ 0).", wert), parameter);
}

GridLength GridLength::Pixel(double einheiten)
{
    Pruefe(einheiten, "einheiten");
    return {einheiten, UI::GridUnitType::Pixel};
}

GridLength GridLength::Star(double gewicht)
{
    Pruefe(gewicht, "gewicht");
    return {gewicht, UI::GridUnitType::Star};
}

bool GridLength::operator==(const GridLength& other) const noexcept
{
    return GridUnitType == other.GridUnitType && Graphics::GleichWert(Value, other.Value);
}

std::size_t GridLength::Hash() const noexcept
{
    return Graphics::HashKombiniere(Graphics::HashWert(Value), static_cast<std::size_t>(GridUnitType));
}

std::string GridLength::ToString() const
{
    static constexpr const char* kNamen[] = {"Auto", "Pixel", "Star"};
    // The names are indexed by the enum's numeric value, so their order must follow it; a unit
    // outside 0..2 prints as "?".
    const auto art = static_cast<std::size_t>(GridUnitType);
    return RecordText("GridLength")
        .Feld("Value", Value)
        .FeldText("GridUnitType", art < 3 ? kNamen[art] : "?")
        .Feld("IsAbsolute", IsAbsolute())
        .Feld("IsAuto", IsAuto())
        .Feld("IsStar", IsStar())
        .Str();
}

}
