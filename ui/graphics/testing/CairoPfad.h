#pragma once
// Hands our geometries and pens to cairo, the reference of these tests.

#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"
#include "ui/graphics/raster/PixelFlaeche.h"

#include <cairo.h>

namespace Zerant::UI::Graphics {

// Replaces cr's path by the geometry (quadratics as their exact cubics) and
// sets the matching fill rule.
void SchreibeCairoPfad(cairo_t* cr, const PathGeometry& g);
void SetzeCairoStift(cairo_t* cr, const Pen& pen);

}

namespace Zerant::UI::Raster {

struct Vergleich {
    int schlimmste = 0;
    int abweichend = 0;
    int geprueft = 0;
};

// Per channel over cairo's surface, which has the size of ours; with
// kantenfrei, pixels where cairo's own values change within the 3 x 3
// neighbourhood (edges) are left out.
Vergleich Vergleiche(const PixelFlaeche& unsere, cairo_surface_t* cairo, int toleranz, bool kantenfrei);

}
