/*
 * Checks the PNG decoder with a suite of image files and with small PNGs assembled in memory. The
 * helpers build a file from the inside out: header bytes and filtered lines go into chunks, and
 * the chunks follow the signature. The same data is then decoded to RGBA samples and, by a second
 * path, straight to premultiplied words; converting the samples afterwards must give the same
 * words. Damaged input is judged by exception type and message together.
 */
#include "ui/graphics/imaging/Bilddatei.h"
#include "ui/graphics/imaging/PngDecoder.h"

#include "base/Datei.h"
#include "base/Exception.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Imaging;
using Zerant::UI::Graphics::Bilddatei;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes LiesBytes(const std::filesystem::path& pfad)
{
    const std::string inhalt = LiesDatei(pfad);
    return Bytes(inhalt.begin(), inhalt.end());
}

// Most significant byte first, as PNG wants it: 40 becomes 00 00 00 28.
void Be32(Bytes& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

// The length is given separately from the content so that a test can declare a wrong one. The type
// must point to at least four characters.
void Chunk(Bytes& out, const char* typ, const Bytes& inhalt, std::uint32_t laenge)
{
    Be32(out, laenge);
    out.insert(out.end(), typ, typ + 4);
    out.insert(out.end(), inhalt.begin(), inhalt.end());
    Be32(out, 0); // the CRC is never checked
}

void Chunk(Bytes& out, const char* typ, const Bytes& inhalt)
{
    Chunk(out, typ, inhalt, std::uint32_t(inhalt.size()));
}

// The fixed order gives 13 bytes: width and height with four each, then depth, colour type,
// compression and filter method (both 0), and interlace.
Bytes Ihdr(std::uint32_t w, std::uint32_t h, int depth, int colorType, int interlace = 0)
{
    Bytes b;
    Be32(b, w);
    Be32(b, h);
    b.insert(b.end(), {std::uint8_t(depth), std::uint8_t(colorType), 0, 0, std::uint8_t(interlace)});
    return b;
}

Bytes Zlib(const Bytes& roh)
{
    // Holds the capacity going in, the worst case for this input, and the size really used coming
    // out. The buffer is then cut to it.
    uLongf n = compressBound(uLong(roh.size()));
    Bytes out(n);
    compress(out.data(), &n, roh.data(), uLong(roh.size()));
    out.resize(n);
    return out;
}

// A PNG of the given header and (filtered) image data, with optional extra chunks before IDAT.
Bytes Png(const Bytes& ihdr, const Bytes& filtered, const std::vector<std::pair<const char*, Bytes>>& extra = {})
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Chunk(out, "IHDR", ihdr);
    // The extra chunks keep the order of the list, so a caller has to name PLTE before tRNS.
    for (const auto& [typ, inhalt] : extra)
        Chunk(out, typ, inhalt);
    Chunk(out, "IDAT", Zlib(filtered));
    Chunk(out, "IEND", {});
    return out;
}

// Gives the message only for the expected exception type; another type gets a prefix, and a decode
// that succeeds has its own text. One string comparison thus covers type and wording.
template <typename Fehler>
std::string Meldung(const Bytes& data)
{
    try {
        Bilddatei::Dekodiere(data);
    } catch (const Fehler& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("falsche Art: ") + e.what();
    }
    return "kein Fehler";
}

}

TEST(PngDecoder, decodes_every_suite_image_to_the_expected_pixels_and_refuses_the_broken_ones)
{
    const std::filesystem::path ordner = std::filesystem::path(ZERANT_FIXTURES_DIR) / "png";
    int gelesen = 0;
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner / "png")) {
        const std::string name = eintrag.path().stem().string();
        SCOPED_TRACE(name);
        const Bytes data = LiesBytes(eintrag.path());
        // CRCs are not checked, so the two files broken only in a CRC decode.
        if (name == "xcsn0g01" || name == "xhdn0g08") {
            EXPECT_NO_THROW(PngDecoder::Decode(data));
            continue;
        }
        // In this suite a name that starts with x marks a file broken on purpose. The two
        // exceptions above have to be sorted out before this point.
        if (name[0] == 'x') {
            EXPECT_THROW(PngDecoder::Decode(data), Exception);
            // The image front's line-by-line path fails with the same message
            // (a broken signature is not taken for a PNG there).
            std::string einzeln, front;
            try {
                PngDecoder::Decode(data);
            } catch (const std::exception& e) {
                einzeln = e.what();
            }
            try {
                Bilddatei::Dekodiere(data);
            } catch (const std::exception& e) {
                front = e.what();
            }
            if (PngDecoder::IsPng(data)) {
                EXPECT_EQ(front, einzeln);
            }
            continue;
        }
        const RgbaImage bild = PngDecoder::Decode(data);
        const auto worte = Bilddatei::Dekodiere(data);
        const auto ueberRgba = Bilddatei::AusRgba(bild);
        EXPECT_TRUE(std::equal(worte->Pixels().begin(), worte->Pixels().end(), ueberRgba->Pixels().begin(),
            ueberRgba->Pixels().end()));
        // The expected pixels are a flat list of numbers, four per pixel, as the size check below
        // demands. One value above 255 marks the whole list as 16-bit, and 0x12FF is then compared
        // as 0x12.
        auto erwartet = nlohmann::json::parse(LiesDatei(ordner / "json" / (name + ".json"))).get<std::vector<int>>();
        // 16-bit samples keep their high byte (the suite's _to8 copies round instead).
        if (std::any_of(erwartet.begin(), erwartet.end(), [](int v) { return v > 255; }))
            for (int& v : erwartet)
                v >>= 8;
        ASSERT_EQ(erwartet.size(), bild.Rgba().size());
        std::size_t abweichend = 0;
        // Differences are counted and reported once, so a wrong image doesn't flood the log with a
        // message per sample.
        for (std::size_t i = 0; i < erwartet.size(); ++i)
            abweichend += bild.Rgba()[i] != erwartet[i];
        EXPECT_EQ(abweichend, 0u);
        ++gelesen;
    }
    EXPECT_GT(gelesen, 100);
}

TEST(PngDecoder, reports_damaged_and_unsupported_files_in_its_own_words)
{
    const Bytes signatur = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes grau = {0, 10, 0, 20};
    Bytes langerChunk = signatur;
    // A length with the top bit set would turn negative in a signed 32-bit integer. It must be
    // reported as a cut chunk.
    Chunk(langerChunk, "IHDR", Ihdr(1, 1, 8, 0), 0x8000'0000u);
    Bytes kurzerChunk = signatur;
    // Declares 40 bytes, but only the 13 of the header and 4 of the CRC follow.
    Chunk(kurzerChunk, "IHDR", Ihdr(1, 1, 8, 0), 40);
    Bytes kurzerKopf = signatur;
    // Twelve bytes of value 1, one short of a full header, with a declared length that matches
    // them.
    Chunk(kurzerKopf, "IHDR", Bytes(12, 1));
    Bytes kaputtesDeflate = signatur;
    Chunk(kaputtesDeflate, "IHDR", Ihdr(2, 2, 8, 0));
    // The first two bytes are a valid zlib header. The 0xFF after them names the reserved block
    // type 3, so the failure comes from inflating and not from the header.
    Chunk(kaputtesDeflate, "IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF});

    struct Fall {
        const char* Name;
        Bytes Daten;
        std::string Erwartet;
        // Selects the exception type expected for the row: false stands for InvalidDataException.
        bool NichtUnterstuetzt = false;
    };
    // The rows change one thing each. 8001 * 8000 is 64008000, just over the limit. The filter
    // type 5 sits at the start of the second line, so the first one must pass. A 2x2 grey image
    // needs 2 * (1 + 2) = 6 bytes, and the short stream has 3. The last three rows are too short
    // for either format to be recognised.
    const std::vector<Fall> faelle = {
        {"only the signature", signatur, "PNG ohne gueltigen IHDR."},
        {"length with top bit", langerChunk, "PNG-Chunk abgeschnitten."},
        {"chunk cut short", kurzerChunk, "PNG-Chunk abgeschnitten."},
        {"IHDR of 12 bytes", kurzerKopf, "IHDR zu kurz."},
        {"too many pixels", Png(Ihdr(8001, 8000, 8, 0), grau),
            "PNG ist zu gross: 8001x8000 Pixel ueberschreitet die Grenze von 64000000 Pixeln."},
        {"palette with 16 bits", Png(Ihdr(1, 1, 16, 3), grau),
            "PNG mit Farbtyp 3 und 16 Bit wird nicht unterstuetzt — diese Kombination ist im PNG-Standard nicht "
            "vorgesehen.",
            true},
        {"colour type 5", Png(Ihdr(1, 1, 8, 5), grau), "Unbekannter PNG-Farbtyp 5."},
        {"interlace method 2", Png(Ihdr(1, 1, 8, 0, 2), grau),
            "PNG mit Interlace-Verfahren 2 wird nicht unterstuetzt (der Standard kennt nur 0 = keines und 1 = "
            "Adam7).",
            true},
        {"palette missing", Png(Ihdr(1, 1, 8, 3), grau), "Indexed-PNG mit fehlender/ungueltiger PLTE."},
        {"filter type 5", Png(Ihdr(1, 2, 8, 0), {0, 10, 5, 20}), "Unbekannter PNG-Zeilenfilter 5."},
        {"stream ends early", Png(Ihdr(2, 2, 8, 0), {0, 1, 2}), "PNG-Bilddaten zu kurz."},
        {"damaged deflate", kaputtesDeflate, "PNG-Bilddaten (Deflate) sind beschaedigt."},
        {"seven signature bytes", Bytes(signatur.begin(), signatur.begin() + 7),
            "Unbekanntes Bildformat (erwartet PNG oder JPEG)."},
        {"empty", {}, "Unbekanntes Bildformat (erwartet PNG oder JPEG)."},
        {"one byte 0xFF", {0xFF}, "Unbekanntes Bildformat (erwartet PNG oder JPEG)."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        if (f.NichtUnterstuetzt)
            EXPECT_EQ(Meldung<NotSupportedException>(f.Daten), f.Erwartet);
        else
            EXPECT_EQ(Meldung<InvalidDataException>(f.Daten), f.Erwartet);
    }
}

TEST(PngDecoder, compares_sixteen_bit_colour_keys_on_the_full_sample)
{
    // Two grey pixels 0x12FF and 0x1200 share their high byte; only the first matches the key.
    const auto grau = PngDecoder::Decode(Png(Ihdr(2, 1, 16, 0), {0, 0x12, 0xFF, 0x12, 0x00}, {{"tRNS", {0x12, 0xFF}}}));
    EXPECT_EQ(Bytes(grau.Rgba().begin(), grau.Rgba().end()), (Bytes{0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}));

    // The pixels are 0x0102, 0x0304, 0x0506 and the same with 0x0507 in blue; the key is the
    // second one. All high bytes agree, so a comparison after the cut to 8 bits would make both
    // transparent.
    const auto farbe = PngDecoder::Decode(Png(Ihdr(2, 1, 16, 2), {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 7},
        {{"tRNS", {1, 2, 3, 4, 5, 7}}}));
    EXPECT_EQ(farbe.Rgba()[3], 255);
    EXPECT_EQ(farbe.Rgba()[7], 0);
}

TEST(PngDecoder, handles_sub_byte_keys_palette_overflow_and_tiny_interlaced_images)
{
    // 2-bit grey, key 1: raw value 1 (stretched 85) becomes transparent.
    const auto zweiBit = PngDecoder::Decode(Png(Ihdr(4, 1, 2, 0), {0, 0b00011011}, {{"tRNS", {0, 1}}}));
    // The byte holds the values 0, 1, 2, 3, stretched by 85 to the full range. The key has to be
    // compared before that, since no stretched value equals 1.
    EXPECT_EQ(Bytes(zweiBit.Rgba().begin(), zweiBit.Rgba().end()),
        (Bytes{0, 0, 0, 255, 85, 85, 85, 0, 170, 170, 170, 255, 255, 255, 255, 255}));

    // Index 1 lies beyond a one-entry palette: opaque black, whatever tRNS says.
    const auto palette = PngDecoder::Decode(
        Png(Ihdr(2, 1, 8, 3), {0, 0, 1}, {{"PLTE", {9, 8, 7}}, {"tRNS", {100, 50}}}));
    EXPECT_EQ(Bytes(palette.Rgba().begin(), palette.Rgba().end()), (Bytes{9, 8, 7, 100, 0, 0, 0, 255}));

    // 3x3 Adam7: passes 1x1, -, -, 1x1, 2x1, 1x2, 3x1, and no filter byte for the empty ones.
    const Bytes roh = {0, 1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7, 8, 9};
    const auto adam7 = PngDecoder::Decode(Png(Ihdr(3, 3, 8, 0, 1), roh));
    Bytes grau;
    for (std::size_t i = 0; i < 9; ++i)
        grau.push_back(adam7.Rgba()[4 * i]);
    // The first pass puts 1 at the top left and the fourth puts 2 at the top right. The fifth sets
    // 3 and 4 in the bottom corners, the sixth 5 and 6 in the middle column, and the last fills
    // the middle line with 7, 8, 9.
    EXPECT_EQ(grau, (Bytes{1, 5, 2, 7, 8, 9, 3, 6, 4}));
}

TEST(Bilddatei, line_path_equals_the_full_decode_across_blocks_of_lines)
{
    // Lines of every filter type, each undone against the line above, over
    // more inflate blocks than one. Repeating lines let matches reach back
    // into lines already taken out; noise gives stored blocks.
    auto gefiltert = [](std::size_t zeilenBytes, int zeilen, bool rauschen) {
        Bytes roh;
        std::uint32_t zufall = 12345;
        for (int y = 0; y < zeilen; ++y) {
            // The filter type runs through 0 to 4 again and again. The bytes behind it are taken
            // as already filtered, so any content is valid.
            roh.push_back(std::uint8_t(y % 5));
            for (std::size_t i = 0; i < zeilenBytes; ++i) {
                zufall = zufall * 1103515245u + 12345u;
                roh.push_back(std::uint8_t(rauschen ? zufall >> 24 : (i * 7 + std::size_t(y % 3)) ^ (zufall >> 30)));
            }
        }
        return roh;
    };
    Bytes plte;
    for (int i = 0; i < 200; ++i)
        plte.insert(plte.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    Bytes trns;
    // Only 150 alphas for 200 colours, and the values wrap at 256: entry 86 gets 258 - 256 = 2.
    // Indices from 150 to 199 have a colour but no alpha of their own, and those from 200 have
    // neither.
    for (int i = 0; i < 150; ++i)
        trns.push_back(std::uint8_t(i * 3));
    // The second argument of gefiltert must equal the bytes of a line: 300 * 4 = 1200 for RGBA,
    // and 333 pixels of 4 bits round up to 167. The first three images are larger than 200000
    // bytes unpacked.
    const struct {
        const char* Name;
        Bytes Daten;
    } faelle[] = {
        {"RGBA", Png(Ihdr(300, 250, 8, 6), gefiltert(1200, 250, false))},
        {"RGB, Rauschen", Png(Ihdr(300, 250, 8, 2), gefiltert(900, 250, true))},
        {"Palette mit tRNS und Indizes jenseits der Palette", Png(Ihdr(700, 300, 8, 3), gefiltert(700, 300, false),
            {{"PLTE", plte}, {"tRNS", trns}})},
        {"4-Bit-Palette", Png(Ihdr(333, 400, 4, 3), gefiltert(167, 400, false), {{"PLTE", plte}})},
        {"Eine Zeile", Png(Ihdr(2, 1, 8, 3), {0, 0, 1}, {{"PLTE", {9, 8, 7}}, {"tRNS", {100, 50}}})},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        const auto worte = PngDecoder::DecodeWorte(PngDecoder::ReadChunks(f.Daten));
        ASSERT_TRUE(worte);
        const auto ueberRgba = Bilddatei::AusRgba(PngDecoder::Decode(f.Daten));
        EXPECT_TRUE(std::equal(worte->begin(), worte->end(), ueberRgba->Pixels().begin(), ueberRgba->Pixels().end()));
    }
}

TEST(Bilddatei, premultiplies_png_pixels)
{
    // Red 255 at alpha 128 becomes 128 = 0x80. Alpha 0 clears the colour as well, so the word is
    // 0, and an opaque pixel keeps its samples.
    const RgbaImage rgba(3, 1, {255, 0, 0, 128, 200, 100, 50, 0, 10, 20, 30, 255});
    const auto bitmap = Bilddatei::AusRgba(rgba);
    EXPECT_EQ(bitmap->Pixels()[0], 0x80800000u);
    EXPECT_EQ(bitmap->Pixels()[1], 0u);
    EXPECT_EQ(bitmap->Pixels()[2], 0xFF0A141Eu);
    EXPECT_EQ(bitmap->DpiX(), 96.0);
    // Two pixels need 8 bytes; a buffer of 4 must be refused by the constructor.
    EXPECT_THROW(RgbaImage(2, 1, Bytes(4)), ArgumentException);
}
