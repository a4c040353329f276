// A font file (sfnt, WOFF, WOFF 2.0) walked whole: parse, the character map,
// names, every advance, location, outline and box. Only invalid-data
// failures may leave Parse; the per-glyph readers must never throw. A
// variable font is then instanced at axis values taken from the input's
// last bytes, and the instance walked the same way.
#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/GlyphOutlineSink.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>
#include <span>

namespace {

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

}

namespace {

void Durchlaufe(const std::shared_ptr<const TrueTypeFont>& font)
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

// Axis values from the input's last bytes: beyond both ends, the ends, and
// values between, so the clamp, avar and intermediate regions all run.
std::map<std::string, double> Achswerte(const std::vector<VariationAxis>& axes, std::span<const std::uint8_t> data)
{
    std::map<std::string, double> coords;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const std::uint8_t b = data.size() > i ? data[data.size() - 1 - i] : 0;
        const double t = (b % 11) / 8.0 - 0.125;
        coords[axes[i].Tag] = axes[i].Min + t * (axes[i].Max - axes[i].Min);
    }
    return coords;
}

void Instanziere(const TrueTypeFont& font, std::span<const std::uint8_t> data)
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
        bytes = VariableFont::Instantiate(font, Achswerte(axes, data));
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::shared_ptr<const TrueTypeFont> font;
    try {
        font = TrueTypeFont::Parse(std::span(data, size));
    } catch (const Zerant::InvalidDataException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Durchlaufe(font);
    if (VariableFont::IsVariable(*font))
        Instanziere(*font, std::span(data, size));
    return 0;
}
