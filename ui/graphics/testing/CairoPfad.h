#pragma once
// Hands our geometries and pens to cairo, the reference of these tests.

#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"

#include <cairo.h>

namespace Zerant::UI::Graphics {

// Replaces cr's path by the geometry (quadratics as their exact cubics) and
// sets the matching fill rule.
void SchreibeCairoPfad(cairo_t* cr, const PathGeometry& g);
void SetzeCairoStift(cairo_t* cr, const Pen& pen);

}
