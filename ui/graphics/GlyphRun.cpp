/*
 * Holds glyph indices and positions in two parallel arrays, either fixed at construction or
 * refilled through Setze. Both routes pass through Pruefe first. In a reusable run the arrays may
 * be longer than the glyphs in use, and m_anzahl marks where the valid part ends.
 */
#include "ui/graphics/GlyphRun.h"

#include "ui/graphics/PathGeometry.h"

#include "base/Exception.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Graphics {

namespace {

constexpr std::size_t kMaxArray = 2'147'483'591;

}

const std::shared_ptr<const IGlyphTypeface>& GlyphRun::OhneUmrisse::Instanz()
{
    static const std::shared_ptr<const IGlyphTypeface> instanz = std::make_shared<const OhneUmrisse>();
    return instanz;
}

bool GlyphRun::OhneUmrisse::TryGetGlyphOutline(std::int32_t, std::shared_ptr<const PathGeometry>& outline) const
{
    outline = nullptr;
    return false;
}

void GlyphRun::Pruefe(const IGlyphTypeface* typeface, std::size_t glyphen, std::size_t positionen, double emSize)
{
    if (typeface == nullptr)
        throw ArgumentNullException("typeface");
    // The negated comparison and isfinite together turn away zero, negative, NaN and infinite
    // sizes.
    if (!std::isfinite(emSize) || !(emSize > 0))
        throw ArgumentOutOfRangeException("emSize", "Die Em-Grösse muss endlich und grösser als 0 sein.");
    if (glyphen != positionen)
        throw ArgumentException("Je Glyphe ist genau eine Position nötig.", "positions");
}

GlyphRun::GlyphRun(std::shared_ptr<const IGlyphTypeface> typeface, std::span<const std::int32_t> glyphIndices,
    std::span<const Point> positions, double emSize, double originX, double originY)
    : m_wiederverwendbar(false)
{
    Pruefe(typeface.get(), glyphIndices.size(), positions.size(), emSize);
    m_typeface = std::move(typeface);
    m_glyphen.assign(glyphIndices.begin(), glyphIndices.end());
    m_positionen.assign(positions.begin(), positions.end());
    m_anzahl = m_glyphen.size();
    m_emSize = emSize;
    m_originX = originX;
    m_originY = originY;
}

GlyphRun::GlyphRun(int kapazitaet)
    : m_typeface(OhneUmrisse::Instanz())
    , m_wiederverwendbar(true)
{
    // Checked before the cast, which would turn a negative value into a huge size.
    if (kapazitaet < 0)
        throw ArgumentOutOfRangeException("kapazitaet");
    // Resized rather than reserved, because Kapazitaet reads the vector's size; m_anzahl stays 0,
    // so the run starts out empty.
    m_glyphen.resize(static_cast<std::size_t>(kapazitaet));
    m_positionen.resize(static_cast<std::size_t>(kapazitaet));
}

void GlyphRun::Setze(std::shared_ptr<const IGlyphTypeface> typeface, std::span<const std::int32_t> glyphIndices,
    std::span<const Point> positions, double emSize, double originX, double originY)
{
    if (!m_wiederverwendbar)
        throw InvalidOperationException("Ein öffentlich erzeugter GlyphRun ist unveränderlich.");
    // Runs before any member changes, so a rejected call leaves the run as it was.
    Pruefe(typeface.get(), glyphIndices.size(), positions.size(), emSize);
    const std::size_t anzahl = glyphIndices.size();
    if (Kapazitaet() < anzahl) {
        // Doubling keeps regrowth rare: from room for 8, 10 glyphs give 16, while 40 glyphs give
        // 40.
        const std::size_t neu = std::min(std::max(2 * Kapazitaet(), anzahl), kMaxArray);
        if (neu < anzahl)
            throw ArgumentOutOfRangeException("glyphIndices");
        m_glyphen = std::vector<std::int32_t>(neu);
        m_positionen = std::vector<Point>(neu);
    }
    // Only the first anzahl entries are written. Older glyphs may remain behind them, hidden
    // because the accessors cut at m_anzahl.
    std::copy(glyphIndices.begin(), glyphIndices.end(), m_glyphen.begin());
    std::copy(positions.begin(), positions.end(), m_positionen.begin());
    m_anzahl = anzahl;
    m_typeface = std::move(typeface);
    m_emSize = emSize;
    m_originX = originX;
    m_originY = originY;
}

}
