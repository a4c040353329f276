/*
 * Draws one glyph run twice through the same rasterizer, from the typeface under test and from
 * FreeType's outlines, and also lets FreeType render the glyphs itself. VergleicheMitFreeType
 * drives this: it fixes the pen positions, has Zeichne produce both pictures and has Vergleiche
 * reduce each comparison to an Abweichung. Having both results lets a test tell a wrong outline
 * from a mere difference between rasterizers. The FT_Face must stay open throughout and comes back
 * with its pixel size changed. The remaining helpers run font scripts and write a pixel surface as
 * PNG.
 */
#pragma once
// Test side of the face tests: the fontTools helpers of this folder, and a
// glyph run drawn through the rasterizer next to FreeType's rendering.

#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "ui/graphics/raster/tests/FreeTypeSchrift.h"

#include "base/ByteOrder.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace Zerant::UI::Text::Test {

using Global::Fonts::Test::TempOrdner;

// Runs a script of this folder like the font tests run theirs.
inline TempOrdner GesichtSkript(const std::string& script, const std::string& args = {})
{
    return Global::Fonts::Test::FontToolsLauf("../../faces/tests/" + script, args);
}

struct Abweichung {
    // Largest alpha difference at a single pixel, 0 to 255.
    int Schlimmste = 0;
    // Number of pixels whose alpha differs by more than 3.
    int Ueber3 = 0;
    // Number of our pixels with alpha above 128; it gives Ueber3 a scale that grows with the text
    // drawn.
    int Tinte = 0;
};

struct Vergleich {
    // Against FreeType's outlines of the face through the same rasterizer.
    Abweichung Umrisse;
    // Against FreeType's own unhinted rendering.
    Abweichung Bild;
};

// The brush is opaque black, so the alpha byte of each returned pixel is the glyph coverage.
inline std::vector<std::uint32_t> Zeichne(std::shared_ptr<const Graphics::IGlyphTypeface> typeface,
                                          const std::vector<std::int32_t>& glyphen,
                                          const std::vector<Graphics::Point>& positionen, int em, int breite, int hoehe,
                                          int grundX, int grundY)
{
    using namespace Graphics;
    const auto run = std::make_shared<GlyphRun>(typeface, glyphen, positionen, em, grundX, grundY);
    DrawingContext dc;
    dc.DrawGlyphRun(std::make_shared<SolidColorBrush>(Color{255, 0, 0, 0}), run);
    Raster::PixelFlaeche flaeche(breite, hoehe);
    Raster::Rasterisierer r;
    r.Zeichne(dc.Close().get(), &flaeche, flaeche.Gesamt(), 1);
    return {flaeche.Pixel().begin(), flaeche.Pixel().end()};
}

// Walks by the size of our picture, so the reference needs at least as many entries.
inline Abweichung Vergleiche(const std::vector<std::uint32_t>& unsere, const std::vector<int>& referenz)
{
    Abweichung a;
    for (std::size_t i = 0; i < unsere.size(); ++i) {
        const int u = static_cast<int>(unsere[i] >> 24);
        const int d = std::abs(u - referenz[i]);
        a.Schlimmste = std::max(a.Schlimmste, d);
        a.Ueber3 += d > 3;
        a.Tinte += u > 128;
    }
    return a;
}

// Draws the glyphs with the typeface through the rasterizer, placed by
// FreeType's advances at `em` pixels, and compares the coverage pixel by
// pixel with FreeType's outlines of `face` drawn alike and with FreeType's
// unhinted rendering.
inline Vergleich VergleicheMitFreeType(std::shared_ptr<const Graphics::IGlyphTypeface> typeface, FT_Face face,
                                       const std::vector<std::int32_t>& glyphen, int em = 16)
{
    using namespace Graphics;
    const int grundX = 4;
    // For em 16 the baseline is row 24 of 32, which leaves 8 rows for descenders.
    const int grundY = em * 3 / 2;
    const int hoehe = em * 2;
    std::vector<Point> positionen;
    double x = 0;
    for (const std::int32_t g : glyphen) {
        // Whole pixel positions are needed because FreeType's bitmaps are placed at integer
        // offsets below; a fractional pen would blur only our side.
        positionen.push_back({std::floor(x), 0});
        FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE);
        // The unscaled advance is in font units: 1024 of 2048 units at em 16 moves the pen 8
        // pixels.
        x += face->glyph->advance.x * static_cast<double>(em) / face->units_per_EM;
    }
    const int breite = static_cast<int>(x) + 2 * em;
    const auto unsere = Zeichne(typeface, glyphen, positionen, em, breite, hoehe, grundX, grundY);
    const auto freetypeUmrisse = Zeichne(std::make_shared<FreeTypeSchrift>(face), glyphen, positionen, em, breite,
                                         hoehe, grundX, grundY);
    std::vector<int> umrisse(freetypeUmrisse.size());
    for (std::size_t i = 0; i < umrisse.size(); ++i)
        umrisse[i] = static_cast<int>(freetypeUmrisse[i] >> 24);

    std::vector<int> referenz(static_cast<std::size_t>(breite * hoehe));
    // The hinting-free rendering below needs the size set; the unscaled loads above do not depend
    // on it.
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em));
    for (std::size_t i = 0; i < glyphen.size(); ++i) {
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyphen[i]), FT_LOAD_NO_HINTING) != 0
            || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        // bitmap_top counts upwards from the baseline while rows count downwards, so it is
        // subtracted: baseline 24 and top 12 start at row 12.
        const int ox = grundX + static_cast<int>(positionen[i].X) + face->glyph->bitmap_left;
        const int oy = grundY - face->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col) {
                const int px = ox + static_cast<int>(col);
                const int py = oy + static_cast<int>(row);
                // Without this clip a column past the right edge would land in the next row.
                if (px < 0 || px >= breite || py < 0 || py >= hoehe)
                    continue;
                auto& wert = referenz[static_cast<std::size_t>(py * breite + px)];
                // Neighbouring glyphs may overlap, so coverage adds up and stops at 255.
                wert = std::min(255, wert + b.buffer[row * static_cast<unsigned>(b.pitch) + col]);
            }
    }
    return {Vergleiche(unsere, umrisse), Vergleiche(unsere, referenz)};
}

// FreeType's library for one test.
struct FreeTypeBibliothek {
    FT_Library Lib = nullptr;
    FreeTypeBibliothek() { FT_Init_FreeType(&Lib); }
    // This also destroys faces still open on the library, so none may be used afterwards.
    ~FreeTypeBibliothek() { FT_Done_FreeType(Lib); }
};

// A PNG file of straight RGBA rows.
inline std::vector<std::uint8_t> Png(const std::vector<std::uint8_t>& rgba, int breite, int hoehe)
{
    std::vector<std::uint8_t> roh;
    for (int y = 0; y < hoehe; ++y) {
        // Each PNG row starts with its filter type; 0 means unfiltered.
        roh.push_back(0);
        const auto zeile = rgba.begin() + std::ptrdiff_t(y) * breite * 4;
        roh.insert(roh.end(), zeile, zeile + breite * 4);
    }
    // An upper bound at first; compress overwrites it with the real size, to which the buffer is
    // then cut.
    uLongf laenge = compressBound(static_cast<uLong>(roh.size()));
    std::vector<std::uint8_t> gepackt(laenge);
    compress(gepackt.data(), &laenge, roh.data(), static_cast<uLong>(roh.size()));
    gepackt.resize(laenge);
    BeWriter aus;
    aus.U32(0x89504E47).U32(0x0D0A1A0A);
    auto chunk = [&aus](const char* art, const std::vector<std::uint8_t>& daten) {
        aus.U32(static_cast<std::uint32_t>(daten.size()));
        // Taken after the length field, because a chunk's CRC covers its type and data only.
        const std::size_t anfang = aus.Size();
        for (int i = 0; i < 4; ++i)
            aus.U8(static_cast<std::uint8_t>(art[i]));
        aus.Bytes(daten);
        aus.U32(static_cast<std::uint32_t>(crc32(0, aus.Buffer().data() + anfang, static_cast<uInt>(aus.Size() - anfang))));
    };
    BeWriter kopf;
    // Bit depth 8 and colour type 6 (RGBA), then default compression and filtering, no
    // interlacing.
    kopf.U32(static_cast<std::uint32_t>(breite)).U32(static_cast<std::uint32_t>(hoehe)).U8(8).U8(6).U8(0).U8(0).U8(0);
    chunk("IHDR", kopf.Take());
    chunk("IDAT", gepackt);
    chunk("IEND", {});
    return aus.Take();
}

// The surface's premultiplied pixels made straight for viewers.
inline void SchreibePng(const std::filesystem::path& pfad, const Raster::PixelFlaeche& flaeche, int breite, int hoehe)
{
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t p : flaeche.Pixel()) {
        const unsigned a = p >> 24;
        // Dividing by alpha undoes the premultiplication: channel 64 at alpha 128 gives 127. Alpha
        // 0 yields 0 instead of a division by zero.
        for (int s : {16, 8, 0})
            rgba.push_back(static_cast<std::uint8_t>(a ? std::min(255u, ((p >> s) & 0xFF) * 255 / a) : 0));
        rgba.push_back(static_cast<std::uint8_t>(a));
    }
    // The width and height must be the surface's own, since Png cuts the rows by them.
    const auto bytes = Png(rgba, breite, hoehe);
    std::ofstream(pfad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}
