#pragma once
// Margins, paddings and border widths: four sides in the order left, top,
// right, bottom. Equal when every side is equal, NaN counting as equal to NaN.

#include <cstddef>
#include <string>

namespace Zerant::UI {

struct Thickness {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    double Waagrecht() const noexcept { return Left + Right; }
    double Senkrecht() const noexcept { return Top + Bottom; }
    bool IstEndlich() const noexcept;

    bool operator==(const Thickness& other) const noexcept;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

// Combines four doubles that compare by Graphics::GleichWert into one hash.
std::size_t VierWerteHash(double a, double b, double c, double d) noexcept;

}
