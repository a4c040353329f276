#pragma once

#include "ui/graphics/Color.h"
#include "ui/graphics/Point.h"

namespace Zerant::UI::Graphics {

// One triangle of a mesh gradient with a colour at each corner.
struct MeshTriangle {
    Point A;
    Color ColorA;
    Point B;
    Color ColorB;
    Point C;
    Color ColorC;

    bool operator==(const MeshTriangle&) const = default;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

}
