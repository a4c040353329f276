#pragma once

#include "ui/graphics/Color.h"
#include "ui/graphics/Wertgleichheit.h"

namespace Zerant::UI::Graphics {

// One colour stop of a gradient; offsets may lie outside 0..1.
struct GradientStop {
    double Offset = 0;
    Graphics::Color Color;

    bool operator==(const GradientStop& other) const noexcept
    {
        return GleichWert(Offset, other.Offset) && Color == other.Color;
    }
    std::size_t Hash() const noexcept { return HashKombiniere(HashWert(Offset), Color.Hash()); }
    std::string ToString() const;
};

}
