#pragma once
// Turns flattened figures and a pen into many small closed polygons (a
// quadrilateral per segment, a piece per join, cap and dot), all wound the
// same way, so that filling them with the non-zero rule gives the stroke.

#include "ui/graphics/raster/Konturen.h"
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
    // u is the direction from a to b.
    void Viereck(Punkt a, Punkt b, Punkt u);
    // The join at p1 between segments of directions e (in) and g (out).
    void Verbindung(Punkt p1, Punkt e, Punkt g);
    void Kappe(Punkt p, Punkt richtung);
    void Punktkappe(Punkt p);
    void Kreis(Punkt mitte);
    void Polygon(const Punkt* punkte, int anzahl);
    bool Voll();

    std::vector<Punkt> m_punkte;
    std::vector<Punkt> m_strich;
    std::vector<Punkt> m_richtungen;
    // cos and sin of the angles of the last round piece's side count.
    std::vector<Punkt> m_kreis;
    int m_kreisSeiten = 0;
    Konturen* m_ziel = nullptr;
    const Graphics::Pen* m_pen = nullptr;
    double m_h = 0;
    double m_breite = 0;
    int m_grenzen = 0;
    bool m_voll = false;
};

}
