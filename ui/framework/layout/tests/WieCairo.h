#pragma once
// cairo as the independent peer of the drawn elements: a white surface of
// the window's size under its scale, and the comparison at the end.

#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/testing/CairoPfad.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace Zerant::UI::Test {

// The context owns the surface.
inline cairo_t* CairoFlaeche(int breite, int hoehe, double skalierung)
{
    cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, breite, hoehe);
    cairo_t* cr = cairo_create(flaeche);
    cairo_surface_destroy(flaeche);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, skalierung, skalierung);
    return cr;
}

// Ends cairo's drawing and expects our frame to agree with it within 2 per
// channel away from edges, over more than `mindestens` compared pixels.
inline void ErwarteWieCairo(const TestFenster& fenster, cairo_t* cr, int mindestens)
{
    cairo_surface_t* flaeche = cairo_surface_reference(cairo_get_target(cr));
    cairo_destroy(cr);
    cairo_surface_flush(flaeche);
    const Raster::Vergleich v = Raster::Vergleiche(fenster.Flaeche(), flaeche, 2, true);
    cairo_surface_destroy(flaeche);
    EXPECT_EQ(v.abweichend, 0) << "schlimmste Abweichung " << v.schlimmste;
    EXPECT_GT(v.geprueft, mindestens);
}

}
