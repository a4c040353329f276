#pragma once
// Coverage masks of glyphs per typeface, glyph, scale and horizontal quarter
// pixel, under a byte budget with least-recently-used eviction.

#include "ui/graphics/raster/Akkumulator.h"
#include "ui/graphics/IGlyphTypeface.h"
#include "ui/graphics/raster/Konturen.h"
#include "ui/graphics/Wertgleichheit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Raster {

struct GlyphSchluessel {
    const Graphics::IGlyphTypeface* Schrift = nullptr;
    std::int32_t Glyphe = 0;
    double Sx = 0;
    double Sy = 0;
    std::int32_t StufeX = 0;

    // Inline: every glyph a frame draws compares its key at least once.
    bool operator==(const GlyphSchluessel& o) const noexcept
    {
        return Schrift == o.Schrift && Glyphe == o.Glyphe && Graphics::GleichWert(Sx, o.Sx)
            && Graphics::GleichWert(Sy, o.Sy) && StufeX == o.StufeX;
    }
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
    std::size_t Anzahl() const noexcept { return m_anzahl; }

private:
    // A mask in its slot, linked from the youngest to the oldest by last use.
    struct Platz {
        GlyphMaske Maske;
        std::size_t Streuwert = 0;
        std::int32_t Juenger = -1;
        std::int32_t Aelter = -1;
    };

    // Where the index holds the slot (which must be in it).
    std::size_t IndexVon(std::int32_t platz) const noexcept;
    void Haenge(std::int32_t platz) noexcept;
    void Loese(std::int32_t platz) noexcept;
    void Verdraenge();
    void Wachse();
    // Hole's miss: rasterises and files the mask.
    const GlyphMaske* Lege(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift,
        const GlyphSchluessel& schluessel, std::size_t streuwert);

    // Open addressing with linear probing over slot numbers (-1: free), at
    // most half full; a frame looks up every glyph it draws.
    std::vector<std::int32_t> m_index;
    std::vector<Platz> m_plaetze;
    std::vector<std::int32_t> m_frei;
    std::int32_t m_juengster = -1;
    std::int32_t m_aeltester = -1;
    std::size_t m_anzahl = 0;
    std::int64_t m_budget;
    std::int64_t m_belegt = 0;
    GlyphMaske m_einmal;
    Akkumulator m_akkumulator;
    Konturen m_konturen;
    std::vector<float> m_zeile;
};

}
