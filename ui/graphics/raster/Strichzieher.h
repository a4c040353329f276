#pragma once
// Turns flattened figures and a pen into many small closed polygons (a
// quadrilateral per segment, a piece per join, cap and dot), all wound the
// same way, so that filling them with the non-zero rule gives the stroke.

#include "ui/graphics/raster/Konturen.h"
#include "ui/graphics/Pen.h"

#include <cstdint>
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

    // A figure being stroked: its points and, per point, whether it lies
    // inside one flattened curve.
    struct Linie {
        std::vector<Punkt> p;
        std::vector<std::uint8_t> glatt;

        void Leere() noexcept
        {
            p.clear();
            glatt.clear();
        }
        void Dazu(Punkt q, std::uint8_t g)
        {
            p.push_back(q);
            glatt.push_back(g);
        }
    };

    static void Entdopple(Linie& l);
    void Polylinie(const Linie& l, bool geschlossen);
    void Stricheln(bool geschlossen);
    // Strokes a dash just collected; the first dash of a closed figure waits
    // for the last one, which it continues across the start point.
    void EndeStrich();
    void Viereck(const Punkt& a, const Punkt& b);
    // u is the direction from a to b.
    void Viereck(const Punkt& a, const Punkt& b, const Punkt& u);
    // The join at p1 between segments of directions e (in) and g (out);
    // glatt for a vertex inside a curve, which always bends round.
    void Verbindung(const Punkt& p1, const Punkt& e, const Punkt& g, bool glatt);
    // The round outer wedge at p1 from the outer corner r, turning by winkel.
    void Sektor(const Punkt& p1, const Punkt& r, double winkel);
    int Seiten() const;
    // atan2(y, x) and the cosine and sine of w, remembered by the bits of
    // their arguments: one shape drawn at many places (every button of a
    // toolbar) bends by the same few angles, and the results stay those of
    // the library functions bit for bit.
    double Winkel(double y, double x) noexcept;
    Punkt Drehung(double w) noexcept;
    void Kappe(const Punkt& p, const Punkt& richtung);
    void Punktkappe(const Punkt& p);
    void Kreis(const Punkt& mitte);
    void Polygon(const Punkt* punkte, int anzahl);
    // The same for a piece of N points.
    template <int N>
    void Polygon(const Punkt* punkte);
    bool Voll();

    Linie m_punkte;
    Linie m_strich;
    Linie m_erster;
    // Set while a closed figure's first dash is still being collected, and
    // once it waits for the last one.
    bool m_ersterOffen = false;
    bool m_ersterWartet = false;
    std::vector<Punkt> m_sektor;
    std::vector<Punkt> m_richtungen;
    // cos and sin of the angles of the last round piece's side count.
    std::vector<Punkt> m_kreis;
    int m_kreisSeiten = 0;
    // Seiten() of the stroke being made, and the half width it is for.
    int m_seiten = 8;
    double m_seitenFuer = -1;
    // Every entry is right from the start: atan2(0, 0) is 0, cos 0 is 1
    // and sin 0 is 0.
    struct GemerkterWinkel {
        std::uint64_t Y = 0, X = 0;
        double Wert = 0;
    };
    struct GemerkteDrehung {
        std::uint64_t W = 0;
        Punkt Wert { 1, 0 };
    };
    static constexpr std::size_t kGemerkt = 256;
    std::vector<GemerkterWinkel> m_winkel = std::vector<GemerkterWinkel>(kGemerkt);
    std::vector<GemerkteDrehung> m_drehungen = std::vector<GemerkteDrehung>(kGemerkt);
    Konturen* m_ziel = nullptr;
    const Graphics::Pen* m_pen = nullptr;
    double m_h = 0;
    double m_breite = 0;
    int m_grenzen = 0;
    bool m_voll = false;
};

}
