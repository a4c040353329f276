#pragma once
// A point in device-independent units (1/96 inch), y pointing down.

#include "ui/graphics/Wertgleichheit.h"

#include <string>

namespace Zerant::UI::Graphics {

struct Point {
    double X = 0;
    double Y = 0;

    bool operator==(const Point& other) const noexcept { return GleichWert(X, other.X) && GleichWert(Y, other.Y); }
    std::size_t Hash() const noexcept { return HashKombiniere(HashWert(X), HashWert(Y)); }
    std::string ToString() const;
};

}
