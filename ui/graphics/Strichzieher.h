#pragma once
// Turns flattened figures and a pen into many small closed polygons (a
// quadrilateral per segment, a piece per join, cap and dot), all wound the
// same way, so that filling them with the non-zero rule gives the stroke.

#include "ui/graphics/Konturen.h"
#include "ui/graphics/Pen.h"

#include <vector>

namespace Zerant::UI::Raster {

class Strichzieher {
public:
    // More dash and gap ends than this drop the whole stroke.
    static constexpr int kMaxGrenzen = 1'000'000;

    // breite is the full stroke width in device pixels. A stroke whose
    // output passes the point limit is dropped whole (ziel cleared).
    void Erzeuge(const Konturen& quelle, const Graphics::Pen& pen, Konturen& ziel, double breite);

private:
    using Punkt = Graphics::Point;

    void Polylinie(const std::vector<Punkt>& p, bool geschlossen);
    void Stricheln(bool geschlossen);
    void Viereck(Punkt a, Punkt b);
    void Verbindung(Punkt p0, Punkt p1, Punkt p2);
    void Kappe(Punkt p, Punkt richtung);
    void Punktkappe(Punkt p);
    void Kreis(Punkt mitte);
    void Polygon(const Punkt* punkte, int anzahl);
    bool Voll();

    std::vector<Punkt> m_punkte;
    std::vector<Punkt> m_strich;
    Konturen* m_ziel = nullptr;
    const Graphics::Pen* m_pen = nullptr;
    double m_h = 0;
    double m_breite = 0;
    int m_grenzen = 0;
    bool m_voll = false;
};

}
