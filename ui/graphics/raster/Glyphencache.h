#pragma once
// Coverage masks of glyphs per typeface, glyph, scale and horizontal quarter
// pixel, under a byte budget with least-recently-used eviction.

#include "ui/graphics/raster/Akkumulator.h"
#include "ui/graphics/IGlyphTypeface.h"
#include "ui/graphics/raster/Konturen.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zerant::UI::Raster {

struct GlyphSchluessel {
    const Graphics::IGlyphTypeface* Schrift = nullptr;
    std::int32_t Glyphe = 0;
    double Sx = 0;
    double Sy = 0;
    std::int32_t StufeX = 0;

    bool operator==(const GlyphSchluessel& other) const noexcept;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

struct GlyphMaske {
    GlyphSchluessel Schluessel;
    // Keeps the typeface alive so that its address in the key stays unique.
    std::shared_ptr<const Graphics::IGlyphTypeface> Halter;
    std::vector<std::uint8_t> Maske;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Breite = 0;
    std::int32_t Hoehe = 0;
    // Bounds above 512 pixels: the caller fills the outline instead.
    bool ZuGross = false;
};

class Glyphencache {
public:
    static constexpr std::int64_t kStandardBudget = 4'194'304;

    explicit Glyphencache(std::int64_t budget = kStandardBudget);

    // None: draw the glyph as an outline. The pointer stays valid until the
    // next Hole or Leere.
    const GlyphMaske* Hole(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift, std::int32_t glyphe, std::int32_t stufeX,
        double sx, double sy);
    GlyphMaske Rastere(const GlyphSchluessel& schluessel);
    void Leere();

    std::int64_t Budget() const noexcept { return m_budget; }
    std::int64_t Belegt() const noexcept { return m_belegt; }
    std::size_t Anzahl() const noexcept { return m_liste.size(); }

private:
    using Liste = std::list<GlyphMaske>;
    std::unordered_map<GlyphSchluessel, Liste::iterator, Graphics::WertHash<GlyphSchluessel>> m_index;
    Liste m_liste;
    std::int64_t m_budget;
    std::int64_t m_belegt = 0;
    GlyphMaske m_einmal;
    Akkumulator m_akkumulator;
    Konturen m_konturen;
    std::vector<float> m_zeile;
};

}
