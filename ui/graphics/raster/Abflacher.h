#pragma once
// Transforms a geometry into device space and replaces its curves by chords
// within 0.1 pixel (Wang's bound), writing the figures into a Konturen buffer.

#include "ui/graphics/raster/Konturen.h"
#include "ui/graphics/Matrix.h"
#include "ui/graphics/PathGeometry.h"

namespace Zerant::UI::Raster {

class Abflacher {
public:
    // False, with ziel cleared, when nothing drawable resulted: no point, a
    // NaN coordinate, or more than a million points.
    static bool Flache(const Graphics::PathGeometry& geometrie, const Graphics::Matrix& matrix, Konturen& ziel);

    // Chord count for Wang's measure v: 1 .. 1000, 1000 when v is not finite.
    static int Teile(double v) noexcept;
};

}
