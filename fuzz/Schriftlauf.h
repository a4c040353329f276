#pragma once
// The walk over a parsed font that the font fuzz targets share: every
// character-map entry, name, advance, location, outline and box, and a
// variable font instanced and walked the same way. Only invalid-data
// failures may leave Parse; the per-glyph readers must never throw.
#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/GlyphOutlineSink.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace Schriftlauf {

using namespace Zerant::Global::Fonts;

class Zaehler : public IQuadraticGlyphOutlineSink {
public:
    void MoveTo(double, double) override { ++m_segmente; }
    void LineTo(double, double) override { ++m_segmente; }
    void QuadTo(double, double, double, double) override { ++m_segmente; }
    void CubicTo(double, double, double, double, double, double) override { ++m_segmente; }

private:
    long m_segmente = 0;
};

inline void Durchlaufe(const std::shared_ptr<const TrueTypeFont>& font)
{
    for (const auto& [codePoint, glyph] : font->CharacterMap())
        if (font->GidForCodepoint(codePoint) != glyph)
            __builtin_trap();
    (void)font->FamilyName();
    (void)font->SubfamilyName();
    const auto reader = GlyphBoundsReader::Create(font);
    for (std::int32_t g = -1; g <= font->NumGlyphs(); ++g) {
        (void)font->AdvanceWidth(g);
        std::int32_t offset = 0;
        std::int32_t length = 0;
        if (font->TryGlyphLocation(g, offset, length)
            && (offset < 0 || length < 0 || std::size_t(offset) + std::size_t(length) > font->Data().size()))
            __builtin_trap();
        Zaehler zaehler;
        (void)reader->TryGetOutline(g, zaehler);
        GlyphBox box;
        (void)reader->TryGetBounds(g, box);
    }
}

// Axis values from the given bytes, two per axis: the default, a grid that
// holds both ends and steps beyond them, or any value from a quarter of the
// range below the minimum to a quarter above the maximum; so the clamp,
// avar and intermediate regions all run.
inline std::map<std::string, double> Achswerte(const std::vector<VariationAxis>& axes, std::span<const std::uint8_t> werte)
{
    std::map<std::string, double> coords;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const std::uint32_t hoch = 2 * i < werte.size() ? werte[2 * i] : 0;
        const std::uint32_t tief = 2 * i + 1 < werte.size() ? werte[2 * i + 1] : 0;
        const VariationAxis& a = axes[i];
        if (hoch == 0x7f) {
            coords[a.Tag] = a.Default;
            continue;
        }
        const double t = hoch & 0x80 ? static_cast<double>(((hoch & 0x7f) << 8) | tief) / 32767.0 * 1.5 - 0.25
                                     : static_cast<double>(tief % 13) / 8.0 - 0.25;
        coords[a.Tag] = a.Min + t * (a.Max - a.Min);
    }
    return coords;
}

// The instance at the values, parsed and walked; failures the instancer
// reports for damaged data end the run quietly.
inline void Instanziere(const TrueTypeFont& font, std::span<const std::uint8_t> werte)
{
    std::vector<VariationAxis> axes;
    try {
        axes = VariableFont::Axes(font);
        (void)VariableFont::AvarSegments(font);
    } catch (const Zerant::ArgumentOutOfRangeException&) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = VariableFont::Instantiate(font, Achswerte(axes, werte));
    } catch (const Zerant::InvalidDataException&) {
        return;
    } catch (const Zerant::NotSupportedException&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    std::shared_ptr<const TrueTypeFont> instance;
    try {
        instance = TrueTypeFont::Parse(bytes);
    } catch (const Zerant::InvalidDataException&) {
        return;
    }
    Durchlaufe(instance);
}

}
