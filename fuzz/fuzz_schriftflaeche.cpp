// A font face loaded at every index of the input (collections cut out face
// by face), then per glyph its outline, its colour layers (COLR versions 0
// and 1, the latter also at variation coordinates from the input's last
// bytes), the bitmap strikes and images at two sizes through the image
// decoder, coverage of sample code points and one instance. Only
// invalid-data failures may leave Laden and the variation store; nothing
// per glyph may throw.
#include "ui/text/faces/Schrift.h"
#include "ui/text/fonts/ColorBitmapFont.h"
#include "ui/text/fonts/ColorFont.h"
#include "ui/text/fonts/ColorFontV1.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace {

using namespace Zerant::Global::Fonts;
using Zerant::UI::Text::Schrift;

// Glyphs walked per face; the table readers are linear in the glyph count.
constexpr std::int32_t kGlyphen = 256;

void Durchlaufe(const Schrift& schrift, std::span<const std::uint8_t> data)
{
    const TrueTypeFont& font = *schrift.Font();
    const std::vector<double> koordinaten{data.empty() ? 0.5 : (data.back() % 21) / 10.0 - 1,
                                          data.size() < 2 ? -0.25 : (data[data.size() - 2] % 21) / 10.0 - 1};
    (void)ColorFont::Palettes(font);
    (void)ColorFont::RawLayers(font);
    bool cbdt = false;
    (void)ColorBitmapFont::StrikePpems(font, cbdt);
    const std::int32_t anzahl = std::min(font.NumGlyphs() + 1, kGlyphen);
    std::vector<Zerant::UI::Graphics::Farbebene> ebenen;
    for (std::int32_t g = -1; g < anzahl; ++g) {
        std::shared_ptr<const Zerant::UI::Graphics::PathGeometry> umriss;
        (void)schrift.TryGetGlyphOutline(g, umriss);
        (void)schrift.TryGetFarbebenen(g, ebenen);
        try {
            (void)ColorFontV1::Layers(font, g, 1, koordinaten);
        } catch (const Zerant::InvalidDataException&) {
        }
        Zerant::UI::Graphics::Farbbild bild;
        (void)schrift.TryGetFarbbild(g, bild, 16);
        (void)schrift.TryGetFarbbild(g, bild, 300);
        (void)schrift.HatFarbbild(g);
    }
    for (const std::int32_t c : {0x20, 0x41, 0xE4, 0x4E2D, 0x1F600, 0xE000, 0xD800, 0x110000})
        (void)schrift.KannZeichnen(c);
    if (!schrift.Achsen().empty())
        (void)schrift.Instanz({{schrift.Achsen().front().Tag, koordinaten[0] * 1000}});
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    std::int32_t gesichter = 1;
    try {
        gesichter = Schrift::AnzahlInSammlung(bytes);
    } catch (const Zerant::InvalidDataException&) {
        return 0;
    }
    for (std::int32_t index = 0; index < gesichter; ++index) {
        std::shared_ptr<const Schrift> schrift;
        try {
            schrift = Schrift::Laden(bytes, index);
        } catch (const Zerant::InvalidDataException&) {
            continue;
        } catch (const std::bad_alloc&) {
            continue;
        }
        Durchlaufe(*schrift, bytes);
    }
    return 0;
}
