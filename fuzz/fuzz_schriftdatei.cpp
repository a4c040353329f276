// A font file (sfnt, WOFF, WOFF 2.0) walked whole: parse, the character map,
// names, every advance, location, outline and box. Only invalid-data
// failures may leave Parse; the per-glyph readers must never throw.
#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/GlyphOutlineSink.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <new>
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
    return 0;
}
