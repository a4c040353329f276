#pragma once
// Positioned glyphs of one typeface and size. Glyph i is drawn with its
// baseline origin at (OriginX + Positions[i].X, OriginY + Positions[i].Y), its
// outline scaled by EmSize / units per em and mirrored vertically. A publicly
// constructed run never changes; a reusable run (for grid cells) is re-set
// every frame without allocating once its arrays are large enough.

#include "ui/graphics/IGlyphTypeface.h"
#include "ui/graphics/Point.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::UI::Graphics {

class GlyphRun {
public:
    // A typeface without glyphs, the typeface of a fresh reusable run.
    class OhneUmrisse final : public IGlyphTypeface {
    public:
        static const std::shared_ptr<const IGlyphTypeface>& Instanz();
        bool TryGetGlyphOutline(std::int32_t glyphIndex, std::shared_ptr<const PathGeometry>& outline) const override;
    };

    // Copies both sequences. ArgumentNullException for "typeface",
    // ArgumentOutOfRangeException for "emSize", ArgumentException for "positions".
    GlyphRun(std::shared_ptr<const IGlyphTypeface> typeface, std::span<const std::int32_t> glyphIndices,
        std::span<const Point> positions, double emSize, double originX, double originY);
    // A reusable run with room for kapazitaet glyphs and none in use.
    explicit GlyphRun(int kapazitaet);
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;

    // Re-sets a reusable run; InvalidOperationException on a public one.
    void Setze(std::shared_ptr<const IGlyphTypeface> typeface, std::span<const std::int32_t> glyphIndices,
        std::span<const Point> positions, double emSize, double originX, double originY);

    const std::shared_ptr<const IGlyphTypeface>& Typeface() const noexcept { return m_typeface; }
    std::span<const std::int32_t> GlyphIndices() const noexcept
    {
        return std::span<const std::int32_t>(m_glyphen).first(m_anzahl);
    }
    std::span<const Point> Positions() const noexcept { return std::span<const Point>(m_positionen).first(m_anzahl); }
    double EmSize() const noexcept { return m_emSize; }
    double OriginX() const noexcept { return m_originX; }
    double OriginY() const noexcept { return m_originY; }
    bool Wiederverwendbar() const noexcept { return m_wiederverwendbar; }
    // Length of the glyph and position arrays.
    std::size_t Kapazitaet() const noexcept { return m_glyphen.size(); }

    std::string ToString() const { return "GlyphRun"; }

private:
    static void Pruefe(const IGlyphTypeface* typeface, std::size_t glyphen, std::size_t positionen, double emSize);

    std::shared_ptr<const IGlyphTypeface> m_typeface;
    std::vector<std::int32_t> m_glyphen;
    std::vector<Point> m_positionen;
    std::size_t m_anzahl = 0;
    double m_emSize = 1;
    double m_originX = 0;
    double m_originY = 0;
    bool m_wiederverwendbar;
};

}
