// Text shaped with a font from the input: ShapeVisual with its shapers,
// GSUB, GPOS, kerning and marks on the way. Every cluster must lie in the
// text; where the font's space is said to split the shaping, the text made
// printable ASCII must shape as its pieces before each space do, and word
// by word through a word store (twice, the second time from the store),
// wherever it goes that way, as the whole text. Input: direction (1 byte),
// features flag (1 byte), the number of code points n (1 byte), n code
// points of 3 bytes each (big-endian), then the font file.
#include "ui/text/shaping/TextShaper.h"
#include "ui/text/shaping/Wortspeicher.h"

#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Zerant::Global;
    if (size < 3)
        return 0;
    const std::int32_t richtung = data[0] % 3;
    const bool features = (data[1] & 1) != 0;
    const std::size_t n = data[2];
    if (size < 3 + 3 * n)
        return 0;
    std::vector<std::int32_t> text(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = data + 3 + 3 * i;
        text[i] = static_cast<std::int32_t>((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]) % 0x110000;
    }
    std::shared_ptr<const Fonts::TrueTypeFont> font;
    try {
        font = Fonts::TrueTypeFont::Parse(std::span(data + 3 + 3 * n, size - 3 - 3 * n));
    } catch (const Zerant::InvalidDataException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const auto glyphen = Text::Satz::TextShaper::ShapeVisual(text, *font, richtung, features);
    for (const auto& glyph : *glyphen) {
        if (glyph.Cluster < 0 || static_cast<std::size_t>(glyph.Cluster) >= n)
            __builtin_trap();
    }
    (void)Text::Satz::TextShaper::ResolveParagraphBaseDirection(text);
    if (!Text::Satz::TextShaper::TrenntVorLeerzeichen(*font))
        return 0;
    // One script at level 0: printable ASCII, one in four a space.
    for (auto& cp : text)
        cp = cp % 4 == 0 ? 0x20 : 0x21 + cp % 0x5E;
    const auto ganz = Text::Satz::TextShaper::ShapeVisual(text, *font, 0, true);
    Text::Satz::Wortspeicher woerter;
    for (int runde = 0; runde < 2; ++runde) {
        const auto wortweise = Text::Satz::TextShaper::ShapeWortweise(text, *font, woerter);
        if (wortweise && *wortweise != *ganz)
            __builtin_trap();
    }
    for (std::size_t stelle = 1; stelle < n; ++stelle) {
        if (text[stelle] != 0x20)
            continue;
        const std::span<const std::int32_t> alle(text);
        auto geteilt = *Text::Satz::TextShaper::ShapeVisual(alle.first(stelle), *font, 0, true);
        const auto rest = Text::Satz::TextShaper::ShapeVisual(alle.subspan(stelle), *font, 0, true);
        for (auto g : *rest) {
            g.Cluster += static_cast<std::int32_t>(stelle);
            geteilt.push_back(g);
        }
        if (geteilt != *ganz)
            __builtin_trap();
    }
    return 0;
}
