/*
 * Holds a width and a height as given, with equality and hash built from the same two values so
 * that equal sizes hash alike.
 */
#pragma once
// A size in device-independent units; no range check.

#include "ui/graphics/Wertgleichheit.h"

#include <string>

namespace Zerant::UI::Graphics {

struct Size {
    double Width = 0;
    double Height = 0;

    bool operator==(const Size& other) const noexcept
    {
        return GleichWert(Width, other.Width) && GleichWert(Height, other.Height);
    }
    std::size_t Hash() const noexcept { return HashKombiniere(HashWert(Width), HashWert(Height)); }
    std::string ToString() const;
};

}
