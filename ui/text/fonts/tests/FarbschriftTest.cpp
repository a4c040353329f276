// The colour tables against FreeType on fontTools-built fonts, Noto Color
// Emoji and pango's emoji subset, and their rules on hand-built tables.
#include "ui/text/fonts/ColorBitmapFont.h"
#include "ui/text/fonts/ColorFont.h"
#include "ui/text/fonts/ColorFontV1.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/tests/FarbFixtures.h"
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/graphics/imaging/Bilddatei.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include FT_COLOR_H

#include <cmath>
#include <fstream>

namespace Zerant::Global::Fonts {
namespace {

using Test::FontToolsLauf;
using Test::LiesDatei;
using Test::Cbdt;
using Test::CbdtStrike;
using Test::Format17;
using Test::MiniFont;
using Test::Mit;
using Test::TempOrdner;

constexpr const char* kEmoji = Zerant::Test::Schriften::kNotoEmoji;
// An absolute path that need not exist on every machine; PruefeJedeGlyphe skips when it does not.
constexpr const char* kEmojiTeil = "/usr/libexec/installed-tests/pango/fonts/emoji-subset.ttf";

// The static runs the script on the first call only, and later tests reuse the folder. The path is
// empty when the script could not run, so each caller checks empty() and skips.
const std::filesystem::path& Farbschriften()
{
    static const TempOrdner ordner{FontToolsLauf("farbschriften_bauen.py")};
    return ordner.Pfad();
}

// Owns a FreeType library and one face over a font in memory. FT_New_Memory_Face does not copy its
// input, so Bytes has to stay alive and unchanged as long as Face is in use. If the font cannot be
// opened, Face stays null and the constructor reports nothing.
struct FreeType {
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
    std::vector<std::uint8_t> Bytes;
    explicit FreeType(std::vector<std::uint8_t> bytes)
        : Bytes(std::move(bytes))
    {
        FT_Init_FreeType(&Lib);
        FT_New_Memory_Face(Lib, Bytes.data(), static_cast<FT_Long>(Bytes.size()), 0, &Face);
    }
    ~FreeType()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces that belong to the
        // library.
        if (Face)
            FT_Done_Face(Face);
        FT_Done_FreeType(Lib);
    }
};

TEST(ColorFont, layers_and_palettes_match_freetype)
{
    if (Farbschriften().empty())
        GTEST_SKIP() << "fontTools fehlt";
    FreeType ft(LiesDatei(Farbschriften() / "colr0.ttf"));
    ASSERT_NE(ft.Face, nullptr);
    // Both sides read the same bytes, so a difference can only come from the parsing.
    const auto font = TrueTypeFont::Parse(ft.Bytes);
    ASSERT_TRUE(ColorFont::IsColor(*font));
    const auto layers = ColorFont::RawLayers(*font);
    EXPECT_EQ(layers.size(), 3u);
    for (const char c : {'A', 'B', 'C'}) {
        const std::int32_t glyph = font->GidForCodepoint(c);
        std::vector<ColorGlyphLayer> erwartet;
        // The iterator must start zeroed; FreeType takes that as the request for the first layer
        // and advances it on each call until it returns 0.
        FT_LayerIterator iterator{};
        FT_UInt layerGlyph = 0;
        FT_UInt colorIndex = 0;
        while (FT_Get_Color_Glyph_Layer(ft.Face, static_cast<FT_UInt>(glyph), &layerGlyph, &colorIndex, &iterator))
            erwartet.push_back(ColorGlyphLayer{static_cast<std::int32_t>(layerGlyph),
                                               static_cast<std::int32_t>(colorIndex)});
        ASSERT_TRUE(layers.contains(glyph)) << c;
        EXPECT_EQ(layers.at(glyph), erwartet) << c;
    }
    // Palette index 0xFFFF is the OpenType marker for the text's foreground colour. It has to come
    // through unchanged and not be treated as an index into the palette.
    EXPECT_EQ(layers.at(font->GidForCodepoint('C')).front().PaletteIndex, 0xFFFF);

    FT_Palette_Data daten;
    ASSERT_EQ(FT_Palette_Data_Get(ft.Face, &daten), 0);
    const auto palettes = ColorFont::Palettes(*font);
    ASSERT_EQ(palettes.size(), daten.num_palettes);
    for (FT_UShort p = 0; p < daten.num_palettes; ++p) {
        FT_Color* farben = nullptr;
        // FreeType hands out its own colour array, which the next select overwrites, so the
        // pointer is fetched and used within one pass.
        ASSERT_EQ(FT_Palette_Select(ft.Face, p, &farben), 0);
        ASSERT_EQ(palettes[p].size(), daten.num_palette_entries);
        for (std::size_t k = 0; k < palettes[p].size(); ++k) {
            const auto& f = palettes[p][k];
            // Channels are stored as byte / 255, so multiplying by 255 has to give back exactly
            // the byte FreeType reports; no tolerance is needed.
            EXPECT_EQ(f.R * 255, farben[k].red) << p << "/" << k;
            EXPECT_EQ(f.G * 255, farben[k].green) << p << "/" << k;
            EXPECT_EQ(f.B * 255, farben[k].blue) << p << "/" << k;
            EXPECT_EQ(f.A * 255, farben[k].alpha) << p << "/" << k;
        }
    }
}

// COLR v0 with the given base records (glyph, first, count) and layer count,
// each layer (glyph 10 + index, palette index = index).
std::vector<std::uint8_t> Colr(const std::vector<std::array<std::uint16_t, 3>>& basen, std::uint16_t schichten,
                               std::uint16_t genannt)
{
    // The header takes 14 bytes and a base record 6, so with three base records the layers start
    // at 14 + 18 = 32. `genannt` is the layer count the header claims and may differ from
    // `schichten`, the number of records really written; the tests use that to make the table lie
    // about its length.
    BeWriter w;
    w.U16(0).U16(static_cast<std::uint16_t>(basen.size())).U32(14).U32(static_cast<std::uint32_t>(14 + 6 * basen.size()));
    w.U16(genannt);
    for (const auto& b : basen)
        w.U16(b[0]).U16(b[1]).U16(b[2]);
    for (std::uint16_t i = 0; i < schichten; ++i)
        w.U16(static_cast<std::uint16_t>(10 + i)).U16(i);
    return w.Take();
}

// CPAL with the palettes' first record indices over the colour records (BGRA).
std::vector<std::uint8_t> Cpal(std::uint16_t eintraege, const std::vector<std::uint16_t>& erste,
                               const std::vector<std::array<std::uint8_t, 4>>& farben)
{
    // The header takes 12 bytes and is followed by one 16-bit start index per palette, so two
    // palettes put the colour records at byte 16. The start indices count records, not bytes, and
    // palettes may share records.
    BeWriter w;
    w.U16(0).U16(eintraege).U16(static_cast<std::uint16_t>(erste.size())).U16(static_cast<std::uint16_t>(farben.size()));
    w.U32(static_cast<std::uint32_t>(12 + 2 * erste.size()));
    for (const auto e : erste)
        w.U16(e);
    for (const auto& f : farben)
        w.U8(f[0]).U8(f[1]).U8(f[2]).U8(f[3]);
    return w.Take();
}

TEST(ColorFont, layer_records_by_the_rules)
{
    // Glyph 1 runs past the layer count, glyph 2 appears twice (the later wins).
    const auto font = Mit({{"COLR", Colr({{1, 2, 5}, {2, 0, 1}, {2, 1, 2}}, 4, 4)}});
    // There is COLR but no CPAL here, so the font does not count as a colour font, yet RawLayers
    // still reads the records.
    EXPECT_FALSE(ColorFont::IsColor(*font));
    const auto layers = ColorFont::RawLayers(*font);
    // Glyph 1 asks for records 2 to 6 of 4, so only 2 and 3 remain; Colr gives them glyphs 12 and
    // 13.
    EXPECT_EQ(layers.at(1), (std::vector<ColorGlyphLayer>{{12, 2}, {13, 3}}));
    EXPECT_EQ(layers.at(2), (std::vector<ColorGlyphLayer>{{11, 1}, {12, 2}}));

    // 300 base glyphs naming the same 4000 records would make 1.2 million
    // layers; the glyphs complete below the limit are kept.
    std::vector<std::array<std::uint16_t, 3>> viele;
    for (std::uint16_t g = 0; g < 300; ++g)
        viele.push_back({g, 0, 4000});
    EXPECT_EQ(ColorFont::RawLayers(*Mit({{"COLR", Colr(viele, 4000, 4000)}})).size(),
              ColorFont::kMeisteSchichten / 4000);

    // numLayerRecords larger than the records the font holds: the glyph at
    // the cut is missing, the one before it keeps its layers. COLR is the
    // first table, so make its records run past the end of the whole font.
    auto colr = Colr({{1, 0, 2}, {2, 2, 1}}, 2, 40000);
    auto bytes = [&] {
        MiniFont mini;
        mini.Tables = {{"COLR", colr}};
        return mini.Build();
    }();
    // This first parse only serves to find where COLR landed in the file; the font is parsed again
    // after the patch.
    auto kurz = TrueTypeFont::Parse(bytes);
    std::int32_t offset = 0;
    std::int32_t laenge = 0;
    ASSERT_TRUE(kurz->TryGetTable("COLR", offset, laenge));
    // The layer offset counts from the start of COLR, so this value puts the records 8 bytes
    // before the end of the file. That leaves room for exactly two records of 4 bytes: glyph 1
    // fits, glyph 2 would need a third. What those bytes hold does not matter, as only the
    // presence of the glyphs is checked.
    const std::uint32_t ende = static_cast<std::uint32_t>(bytes.size() - std::size_t(offset) - 8);
    // Byte 8 of the COLR header holds the offset of the layer records.
    Schreibe<std::uint32_t, Endian::Big>(bytes, std::size_t(offset) + 8, ende);
    kurz = TrueTypeFont::Parse(bytes);
    const auto geschnitten = ColorFont::RawLayers(*kurz);
    EXPECT_TRUE(geschnitten.contains(1));
    EXPECT_FALSE(geschnitten.contains(2));
}

TEST(ColorFont, palette_colours_and_fallbacks)
{
    // An empty COLR is enough for IsColor once CPAL is there too. The palettes start at records 0
    // and 2.
    const auto font = Mit({{"COLR", Colr({}, 0, 0)},
                           {"CPAL", Cpal(2, {0, 2}, {{0x00, 0x80, 0xFF, 0xFF}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}})}});
    ASSERT_TRUE(ColorFont::IsColor(*font));
    const auto palettes = ColorFont::Palettes(*font);
    ASSERT_EQ(palettes.size(), 2u);
    // The record 00 80 FF FF is in BGRA order, so it reads as red 1, green 128/255, blue 0 and
    // alpha 1.
    EXPECT_EQ(palettes[0][0], (ColorLayer{0, 1, 128.0 / 255, 0, 1}));
    EXPECT_EQ(palettes[1][0], (ColorLayer{0, 7.0 / 255, 6.0 / 255, 5.0 / 255, 8.0 / 255}));
    std::int32_t cpal = 0;
    std::int32_t laenge = 0;
    ASSERT_TRUE(font->TryGetTable("CPAL", cpal, laenge));
    // There is no palette 7, so the request falls back to palette 0.
    EXPECT_EQ(ColorFont::ReadPalette(font->Data(), cpal, 7), palettes[0]);
    // Four bytes before the end of the data the 12-byte CPAL header no longer fits, which must end
    // in an exception and not in a read past the buffer.
    EXPECT_THROW(ColorFont::ReadPalette(font->Data(), std::int64_t(font->Data().size()) - 4, 0),
                 ArgumentOutOfRangeException);

    // A palette without entries is still a palette: the list has one element, and that element is
    // empty.
    const auto leer = Mit({{"CPAL", Cpal(0, {0}, {})}});
    ASSERT_EQ(ColorFont::Palettes(*leer).size(), 1u);
    EXPECT_TRUE(ColorFont::Palettes(*leer)[0].empty());
    EXPECT_TRUE(ColorFont::RawLayers(*leer).empty());
}

// FreeType's colour bitmap of a glyph at strike `strike`, as our record.
struct FreeTypeBild {
    // Stays false when FreeType has no usable colour bitmap for the glyph; the other fields then
    // keep their defaults.
    bool Da = false;
    ColorBitmapGlyph Glyph;
    std::vector<std::uint32_t> Pixel;
};

// Copies everything out of the glyph slot, because the next FT_Load_Glyph on the same face
// overwrites it. A failed load, a bitmap that is not BGRA and an empty one all come back as not
// found, so outline glyphs do not count as images.
FreeTypeBild LadeFreeType(FT_Face face, int strike, FT_UInt glyph)
{
    FreeTypeBild bild;
    if (FT_Select_Size(face, strike) != 0 || FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0)
        return bild;
    const FT_Bitmap& b = face->glyph->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_BGRA || b.width == 0)
        return bild;
    bild.Da = true;
    bild.Glyph.Width = static_cast<std::int32_t>(b.width);
    bild.Glyph.Height = static_cast<std::int32_t>(b.rows);
    bild.Glyph.Left = face->glyph->bitmap_left;
    // bitmap_top is the height of the upper edge above the baseline, while our record holds the
    // lower edge: top 20 with 16 rows gives 4.
    bild.Glyph.Bottom = face->glyph->bitmap_top - static_cast<std::int32_t>(b.rows);
    for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x) {
            // Rows are stepped by pitch and not by 4 * width, since a row may be padded. The cast
            // expects a positive pitch, meaning rows stored from top to bottom.
            const std::uint8_t* p = b.buffer + y * static_cast<unsigned>(b.pitch) + 4 * x;
            // Packs B, G, R, A into 0xAARRGGBB: the bytes 01 02 03 04 become 0x04030201.
            bild.Pixel.push_back(std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        }
    return bild;
}

// Channels may differ by one: FreeType premultiplies with its own rounding.
int GroessteAbweichung(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b)
{
    int schlimmste = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            schlimmste = std::max(schlimmste, std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF)));
    return schlimmste;
}

// Compares every glyph of a font in its first strike with FreeType: whether there is an image, its
// placement and its decoded pixels. The skip and the ASSERT macros return from this function only,
// so a test should do nothing after calling it.
void PruefeJedeGlyphe(const char* pfad, std::size_t mindestens)
{
    if (!std::filesystem::exists(pfad))
        GTEST_SKIP() << pfad << " fehlt";
    FreeType ft(LiesDatei(pfad));
    ASSERT_NE(ft.Face, nullptr);
    const auto font = TrueTypeFont::Parse(ft.Bytes);
    bool cbdt = false;
    const auto stufen = ColorBitmapFont::StrikePpems(*font, cbdt);
    ASSERT_TRUE(cbdt);
    // Equal counts come first, because below strike 0 on FreeType's side is taken to be stufen[0]
    // on ours.
    ASSERT_EQ(stufen.size(), std::size_t(ft.Face->num_fixed_sizes));
    std::size_t gefunden = 0;
    for (std::int32_t g = 0; g < font->NumGlyphs(); ++g) {
        const auto unsere = ColorBitmapFont::TryGetGlyphBitmap(*font, g, stufen[0]);
        const auto ihre = LadeFreeType(ft.Face, 0, static_cast<FT_UInt>(g));
        // Both sides must also agree on the glyphs without an image, so a glyph we miss fails here
        // and is not silently passed over.
        ASSERT_EQ(unsere.Found, ihre.Da) << g;
        if (!unsere.Found)
            continue;
        ++gefunden;
        EXPECT_EQ(unsere.Width, ihre.Glyph.Width) << g;
        EXPECT_EQ(unsere.Height, ihre.Glyph.Height) << g;
        EXPECT_EQ(unsere.Left, ihre.Glyph.Left) << g;
        EXPECT_EQ(unsere.Bottom, ihre.Glyph.Bottom) << g;
        const auto bild = UI::Graphics::Bilddatei::Dekodiere(*unsere.Png);
        // These two stop the test on a mismatch, as GroessteAbweichung would otherwise read past
        // the shorter pixel list.
        ASSERT_EQ(bild->PixelWidth(), ihre.Glyph.Width) << g;
        ASSERT_EQ(bild->PixelHeight(), ihre.Glyph.Height) << g;
        EXPECT_LE(GroessteAbweichung(bild->Pixels(), ihre.Pixel), 1) << g;
    }
    // Without a lower bound the test would pass if both sides found no image at all.
    EXPECT_GE(gefunden, mindestens);
}

TEST(ColorBitmapFont, every_noto_color_emoji_glyph_matches_freetype)
{
    PruefeJedeGlyphe(kEmoji, 3000);
}

TEST(ColorBitmapFont, every_emoji_subset_glyph_matches_freetype)
{
    PruefeJedeGlyphe(kEmojiTeil, 10);
}

TEST(ColorBitmapFont, sbix_strikes_duplicates_and_cycles)
{
    if (Farbschriften().empty())
        GTEST_SKIP() << "fontTools fehlt";
    FreeType ft(LiesDatei(Farbschriften() / "sbix.ttf"));
    const auto font = TrueTypeFont::Parse(ft.Bytes);
    ASSERT_TRUE(ColorBitmapFont::IsColorBitmap(*font));
    // Starts with the opposite of the expected answer, so the check below proves that StrikePpems
    // sets it.
    bool cbdt = true;
    auto stufen = ColorBitmapFont::StrikePpems(*font, cbdt);
    EXPECT_FALSE(cbdt);
    // Sorted because the test pins which strikes exist, not their order in the font.
    std::sort(stufen.begin(), stufen.end());
    EXPECT_EQ(stufen, (std::vector<std::int32_t>{20, 64}));

    // Where FreeType finds an image ("png " records), the placement agrees.
    int verglichen = 0;
    for (int s = 0; s < ft.Face->num_fixed_sizes; ++s) {
        // FreeType gives the size in 26.6 fixed point: 1280 stands for 20 ppem.
        const double ppem = ft.Face->available_sizes[s].y_ppem / 64.0;
        for (FT_UInt g : {1u, 6u}) {
            const auto ihre = LadeFreeType(ft.Face, s, g);
            const auto unsere = ColorBitmapFont::TryGetGlyphBitmap(*font, static_cast<std::int32_t>(g), ppem);
            // Our lookup may answer from another strike when the wanted one has no image, as for
            // glyph 6 at 64, which comes from 20. Such a pair would compare two different images.
            if (!ihre.Da || unsere.Ppem != ppem)
                continue;
            ++verglichen;
            EXPECT_EQ(unsere.Width, ihre.Glyph.Width) << g << "@" << ppem;
            EXPECT_EQ(unsere.Height, ihre.Glyph.Height) << g << "@" << ppem;
            EXPECT_EQ(unsere.Left, ihre.Glyph.Left) << g << "@" << ppem;
            // Bottom plus Height is the upper edge, which on FreeType's side is just bitmap_top
            // again.
            EXPECT_EQ(unsere.Bottom + unsere.Height, ihre.Glyph.Bottom + ihre.Glyph.Height) << g << "@" << ppem;
        }
    }
    // Glyph 1 at 20 and at 64 and glyph 6 at 20 make up the three; fewer would mean that
    // comparisons were skipped unnoticed.
    EXPECT_GE(verglichen, 3);
    struct Fall {
        std::int32_t Glyph;
        double Gewuenscht;
        bool Gefunden;
        double Ppem;
        std::int32_t Breite, Hoehe, Links, Unten;
    };
    // Each row gives glyph, wanted size, found, strike used, width, height, left and bottom. A
    // wanted size of 60 is served from 64, and glyphs 3, 6 and 7 drop to 20 although 64 was
    // wanted. A glyph that is not found leaves all numbers at 0, including the strike.
    for (const Fall& f : {Fall{1, 20, true, 20, 16, 12, 2, -3}, Fall{1, 60, true, 64, 48, 44, 2, -3},
                          Fall{2, 60, true, 64, 48, 44, 2, -3}, Fall{3, 64, true, 20, 12, 10, 1, 0},
                          Fall{4, 64, false, 0, 0, 0, 0, 0}, Fall{5, 64, false, 0, 0, 0, 0, 0},
                          Fall{6, 64, true, 20, 16, 16, 0, 0}, Fall{7, 64, true, 20, 12, 10, 1, 0},
                          Fall{30, 64, false, 0, 0, 0, 0, 0}, Fall{47, 20, false, 0, 0, 0, 0, 0}}) {
        const auto g = ColorBitmapFont::TryGetGlyphBitmap(*font, f.Glyph, f.Gewuenscht);
        EXPECT_EQ(g.Found, f.Gefunden) << f.Glyph;
        EXPECT_EQ(g.Ppem, f.Ppem) << f.Glyph;
        EXPECT_EQ(g.Width, f.Breite) << f.Glyph;
        EXPECT_EQ(g.Height, f.Hoehe) << f.Glyph;
        EXPECT_EQ(g.Left, f.Links) << f.Glyph;
        EXPECT_EQ(g.Bottom, f.Unten) << f.Glyph;
        EXPECT_EQ(g.Advance, 0) << f.Glyph;
    }
    // Glyph 2 must deliver the very bytes of glyph 1, not merely an image of the same size.
    EXPECT_EQ(*ColorBitmapFont::TryGetGlyphBitmap(*font, 2, 20).Png, *ColorBitmapFont::TryGetGlyphBitmap(*font, 1, 20).Png);
}

TEST(ColorBitmapFont, cbdt_strikes_and_index_formats)
{
    const auto bild = Format17(16, 12, 1, 20, 14, "PNGDATEN");
    // Strikes 136, 72 and 20.5: 109 looks in 136 first, a glyph outside a
    // strike's range is looked for in the next one.
    const auto font = Mit(Cbdt({CbdtStrike{136, 136, 1, 1, 1, 17, {Format17(16, 12, 1, 20, 14, "GROSS")}},
                                CbdtStrike{72, 72, 1, 2, 1, 17, {bild, Format17(8, 8, 0, 8, 8, "ZWEI")}},
                                CbdtStrike{20, 21, 1, 3, 1, 17, {bild, bild, bild}}}));
    bool cbdt = false;
    // The list holds the whole number 20 for the strike of 20 by 21, while a glyph found in it
    // reports the mean, 20.5.
    EXPECT_EQ(ColorBitmapFont::StrikePpems(*font, cbdt), (std::vector<std::int32_t>{136, 72, 20}));
    EXPECT_TRUE(cbdt);
    auto g = ColorBitmapFont::TryGetGlyphBitmap(*font, 1, 109);
    ASSERT_TRUE(g.Found);
    EXPECT_EQ(g.Ppem, 136);
    // The payload starts after the 9 bytes of metrics and length that Format17 writes in front.
    EXPECT_EQ(std::string(g.Png->begin(), g.Png->end()), "GROSS");
    // Bearing 20 minus height 16 gives 4.
    EXPECT_EQ(g.Bottom, 4);
    EXPECT_EQ(g.Advance, 14);
    g = ColorBitmapFont::TryGetGlyphBitmap(*font, 2, 109);
    EXPECT_EQ(g.Ppem, 72);
    g = ColorBitmapFont::TryGetGlyphBitmap(*font, 3, 109);
    EXPECT_EQ(g.Ppem, 20.5);
    EXPECT_FALSE(ColorBitmapFont::TryGetGlyphBitmap(*font, 4, 109).Found);

    // An empty glyph (equal offsets) gives nothing for that strike.
    const auto leer = Mit(Cbdt({CbdtStrike{20, 20, 1, 2, 1, 17, {bild, {}}}}));
    EXPECT_TRUE(ColorBitmapFont::TryGetGlyphBitmap(*leer, 1, 20).Found);
    EXPECT_FALSE(ColorBitmapFont::TryGetGlyphBitmap(*leer, 2, 20).Found);

    // Image format 19 only under index format 2, which carries the metrics.
    BeWriter roh;
    // A format 19 record is only a length and the data, with no metrics in front; here that makes
    // 8 bytes.
    roh.U32(4).U8('P').U8('N').U8('G').U8('!');
    const auto format19 = roh.Take();
    EXPECT_FALSE(ColorBitmapFont::TryGetGlyphBitmap(*Mit(Cbdt({CbdtStrike{20, 20, 1, 1, 1, 19, {format19}}})), 1, 20).Found);
    // Asking for the second glyph also checks the step by image size: its record starts 8 bytes
    // into the image data.
    g = ColorBitmapFont::TryGetGlyphBitmap(*Mit(Cbdt({CbdtStrike{20, 20, 1, 2, 2, 19, {format19, format19}}})), 2, 20);
    ASSERT_TRUE(g.Found);
    // Width 16 and bottom 20 - 16 = 4 come from the metrics Cbdt writes into the index subtable.
    // The advance stays 0 although those metrics carry 16.
    EXPECT_EQ(g.Width, 16);
    EXPECT_EQ(g.Bottom, 4);
    EXPECT_EQ(g.Advance, 0);

    // CBLC without CBDT is no colour bitmap font.
    auto nurCblc = Cbdt({CbdtStrike{20, 20, 1, 1, 1, 17, {bild}}});
    nurCblc.erase("CBDT");
    const auto ohne = Mit(nurCblc);
    EXPECT_FALSE(ColorBitmapFont::IsColorBitmap(*ohne));
    EXPECT_TRUE(ColorBitmapFont::StrikePpems(*ohne, cbdt).empty());
}

}
}

namespace Zerant::Global::Fonts {
namespace {

// Like Farbschriften, but for the script that also leaves the expected layers as JSON beside the
// font.
const std::filesystem::path& Colr1Schrift()
{
    static const TempOrdner ordner{FontToolsLauf("colr1_bauen.py")};
    return ordner.Pfad();
}

// Allows an absolute error of 1e-6, since the two sides compute transforms and colours separately;
// `wo` names the value in the failure message.
void Nahe(double unsere, const nlohmann::json& ihre, const std::string& wo)
{
    EXPECT_NEAR(unsere, ihre.get<double>(), 1e-6) << wo;
}

void PruefeSchicht(const ColorV1Layer& unsere, const nlohmann::json& ihre, const std::string& wo)
{
    EXPECT_EQ(unsere.GlyphId, ihre["glyph"].get<int>()) << wo;
    EXPECT_EQ(int(unsere.BlendMode), ihre["mode"].get<int>()) << wo;
    const auto& t = ihre["transform"];
    // The order is column by column, xx, yx, xy, yy, dx, dy, and has to match the array in the
    // JSON; swapping the middle pair would mirror rotations.
    const double transform[6] = {unsere.Transform.XX, unsere.Transform.YX, unsere.Transform.XY,
                                 unsere.Transform.YY, unsere.Transform.Dx, unsere.Transform.Dy};
    for (std::size_t i = 0; i < 6; ++i)
        Nahe(transform[i], t[i], wo + " transform " + std::to_string(i));
    const auto& f = ihre["fill"];
    const auto& fill = unsere.Fill;
    EXPECT_EQ(int(fill.Kind), f["kind"].get<int>()) << wo;
    EXPECT_EQ(int(fill.Extend), f["extend"].get<int>()) << wo;
    const double farbe[4] = {fill.R, fill.G, fill.B, fill.A};
    const double punkte[6] = {fill.X0, fill.Y0, fill.X1, fill.Y1, fill.X2, fill.Y2};
    for (std::size_t i = 0; i < 4; ++i)
        Nahe(farbe[i], f["rgba"][i], wo + " rgba " + std::to_string(i));
    for (std::size_t i = 0; i < 6; ++i)
        Nahe(punkte[i], f["punkte"][i], wo + " punkt " + std::to_string(i));
    Nahe(fill.R0, f["radien"][0], wo + " r0");
    Nahe(fill.R1, f["radien"][1], wo + " r1");
    // The count is asserted first, because the loop indexes the JSON list by our stops.
    ASSERT_EQ(fill.Stops.size(), f["stops"].size()) << wo;
    for (std::size_t i = 0; i < fill.Stops.size(); ++i) {
        const auto& s = fill.Stops[i];
        const double werte[5] = {s.Offset, s.R, s.G, s.B, s.A};
        for (std::size_t k = 0; k < 5; ++k)
            Nahe(werte[k], f["stops"][i][k], wo + " stop " + std::to_string(i));
    }
}

TEST(ColorFontV1, flattened_layers_match_a_walk_over_fonttools_graph)
{
    if (Colr1Schrift().empty())
        GTEST_SKIP() << "fontTools fehlt";
    const auto bytes = LiesDatei(Colr1Schrift() / "colr1.ttf");
    const auto font = TrueTypeFont::Parse(bytes);
    ASSERT_TRUE(ColorFontV1::IsColorV1(*font));
    nlohmann::json erwartet;
    std::ifstream(Colr1Schrift() / "erwartet_colr1.json") >> erwartet;
    std::size_t schichten = 0;
    // The outer keys are axis coordinates and the inner ones glyph ids, both as text because JSON
    // keys are strings.
    for (const auto& [koordinate, glyphen] : erwartet.items()) {
        const std::vector<double> koordinaten{std::stod(koordinate)};
        for (const auto& [glyph, liste] : glyphen.items()) {
            // Coordinate 0 goes through the call without coordinates, so the default instance is
            // covered as well as the varied ones.
            const auto layers = koordinate == "0"
                ? ColorFontV1::Layers(*font, std::stoi(glyph), 0)
                : ColorFontV1::Layers(*font, std::stoi(glyph), 0, koordinaten);
            ASSERT_EQ(layers.size(), liste.size()) << "Glyphe " << glyph << " bei " << koordinate;
            for (std::size_t i = 0; i < layers.size(); ++i)
                PruefeSchicht(layers[i], liste[i], "Glyphe " + glyph + " bei " + koordinate + " Schicht "
                                                       + std::to_string(i));
            schichten += layers.size();
        }
    }
    // Keeps the test from passing on an empty or nearly empty expectation file.
    EXPECT_GT(schichten, 150u);
    // A glyph without a base record, and glyph ids past the list.
    EXPECT_TRUE(ColorFontV1::Layers(*font, 1, 0).empty());
    EXPECT_TRUE(ColorFontV1::Layers(*font, 60000, 0).empty());
}

TEST(ColorFontV1, store_of_another_format_fails_in_german)
{
    if (Colr1Schrift().empty())
        GTEST_SKIP() << "fontTools fehlt";
    auto bytes = LiesDatei(Colr1Schrift() / "colr1.ttf");
    const auto font = TrueTypeFont::Parse(bytes);
    std::int32_t colr = 0;
    std::int32_t laenge = 0;
    ASSERT_TRUE(font->TryGetTable("COLR", colr, laenge));
    // In a COLR version 1 header, byte 30 holds the offset of the ItemVariationStore, counted from
    // the start of COLR. The store begins with its 16-bit format, which is what the next line
    // overwrites.
    const auto store = Lies<std::uint32_t, Endian::Big>(bytes, std::size_t(colr) + 30);
    Schreibe<std::uint16_t, Endian::Big>(bytes, std::size_t(colr) + store, 2);
    const auto kaputt = TrueTypeFont::Parse(bytes);
    const std::int32_t glyph = kaputt->GidForCodepoint(0xE000 + 2); // varsolid
    // Without coordinates no deltas are needed, so the damaged store does not get in the way and
    // the layers still come out.
    EXPECT_FALSE(ColorFontV1::Layers(*kaputt, glyph, 0).empty());
    const std::vector<double> koordinaten{0.5};
    try {
        ColorFontV1::Layers(*kaputt, glyph, 0, koordinaten);
        // Reached only when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "ItemVariationStore: unbekanntes Format 2.");
    }
}

TEST(ColorFontV1, transform_building_blocks)
{
    // Angles count in half turns, so 0.5 is 90 degrees. The cosine is only close to 0 in floating
    // point, hence the tolerance on XX.
    const auto r = ColorFontV1::Rotate(0.5);
    EXPECT_NEAR(r.XX, 0, 1e-12);
    EXPECT_EQ(r.YX, 1);
    EXPECT_EQ(r.XY, -1);
    // A half turn around (100, 0) takes (200, 0) to the origin; around the origin it would land at
    // (-200, 0).
    const auto um = ColorFontV1::AroundCenter(ColorFontV1::Rotate(1.0), 100, 0);
    const auto p = um.Apply(200, 0);
    EXPECT_NEAR(p.X, 0, 1e-9);
    EXPECT_NEAR(p.Y, 0, 1e-9);
    // 0.25 is 45 degrees, whose tangent is 1; the sign is negative because positive angles lean
    // counter-clockwise.
    const auto s = ColorFontV1::Skew(0.25, 0);
    EXPECT_NEAR(s.XY, -1, 1e-12);
    // Compose applies its right operand first.
    const ColorV1Affine verschiebung{1, 0, 0, 1, 10, 0};
    const ColorV1Affine skala{2, 0, 0, 2, 0, 0};
    // Shifting first gives (1 + 10) * 2 = 22; the other order would give 1 * 2 + 10 = 12.
    EXPECT_EQ(ColorFontV1::Compose(skala, verschiebung).Apply(1, 1).X, 22);
    // Scales 2 and 8 give the geometric mean 4, the root of 16, and not the arithmetic mean 5.
    EXPECT_EQ((ColorV1Affine{2, 0, 0, 8, 0, 0}).MeanScale(), 4);
}

}
}
