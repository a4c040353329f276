// The sfnt container, the writer and the web font primitives on small fonts
// built here, where one byte shows the fault.
#include "ui/text/fonts/tests/FontFixtures.h"

#include "ui/text/fonts/SfntLayout.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/Woff2Font.h"
#include "ui/text/fonts/Woff2GlyfTransform.h"
#include "ui/text/fonts/WoffFont.h"

#include "base/Exception.h"

#include <gtest/gtest.h>
#include <atomic>
#include <brotli/encode.h>
#include <thread>
#include <zlib.h>

namespace Zerant::Global::Fonts::Test {
namespace {

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return Lies<std::uint32_t, Endian::Big>(bytes, offset);
}

// An empty string means that parsing succeeded. Exceptions other than InvalidDataException pass
// through and fail the test.
std::string ParseFehler(const std::vector<std::uint8_t>& bytes)
{
    try {
        TrueTypeFont::Parse(bytes);
    } catch (const InvalidDataException& e) {
        return e.what();
    }
    return "";
}

// Builds the 12-byte header and 16 bytes per record, with checksums and search fields left at 0
// and no table data behind them. count is written as given, so it can promise more records than
// follow.
std::vector<std::uint8_t> Verzeichnis(std::uint16_t count, const std::vector<std::array<std::uint32_t, 3>>& records)
{
    BeWriter w;
    w.U32(0x00010000).U16(count).U16(0).U16(0).U16(0);
    for (const auto& [tag, offset, length] : records)
        w.U32(tag).U32(0).U32(offset).U32(length);
    return w.Take();
}

TEST(TrueTypeFont, ParseFehlerMitMeldung)
{
    auto ohneEm = MiniFont{};
    ohneEm.UnitsPerEm = 0;
    // The cases move step by step deeper into the parser. A length of 0x80000000 no longer fits a
    // signed 32-bit value and fails in the directory, while the offset 0x7FFFFFFF still fits, gets
    // past the directory and fails at the first read of head.
    const struct {
        std::vector<std::uint8_t> Bytes;
        const char* Meldung;
    } faelle[] = {
        {std::vector<std::uint8_t>(11), "Zu kurz fuer eine sfnt-Datei."},
        {Verzeichnis(0, {}), "Pflichttabelle 'head' fehlt."},
        {Verzeichnis(1, {}), "Tabellenverzeichnis abgeschnitten."},
        {Verzeichnis(1, {{TagBytes("hmtx"), 0, 0x80000000u}}), "Tabelle 'hmtx' hat einen ungueltigen Offset/Laenge."},
        {Verzeichnis(3, {{TagBytes("head"), 0x7FFFFFFF, 54}, {TagBytes("hhea"), 0, 36}, {TagBytes("maxp"), 0, 6}}),
         "sfnt: Lesezugriff jenseits der Datei."},
        {Verzeichnis(2, {{TagBytes("head"), 0, 54}, {TagBytes("hhea"), 0, 36}}), "Pflichttabelle 'maxp' fehlt."},
        {ohneEm.Build(), "sfnt: unitsPerEm ist 0."},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(ParseFehler(fall.Bytes), fall.Meldung);
}

TEST(TrueTypeFont, CmapFormat0ZuKurzUndFormat4Grenzen)
{
    MiniFont kurz;
    // The subtable starts at 12, after the 4-byte cmap header and one 8-byte record. It declares
    // 262 bytes but ends after its 6-byte head, so the 256 glyph entries are absent.
    kurz.Tables["cmap"] = BeWriter().U16(0).U16(1).U16(1).U16(0).U32(12).U16(0).U16(262).U16(0).Take();
    EXPECT_EQ(ParseFehler(kurz.Build()), "sfnt: cmap Format 0 zu kurz.");

    // Segments 0x41-0x42 with idDelta -0x41 (0x41 wraps to glyph 0, unmapped),
    // and the 0xFFFF end segment, which maps nothing.
    BeWriter f4;
    // The length 32 is 14 bytes of head, then 4 for the end codes, 2 of padding and 4 each for
    // start codes, deltas and range offsets. The segment count is stored doubled, so 4 means two
    // segments.
    f4.U16(4).U16(32).U16(0).U16(4).U16(0).U16(0).U16(0);
    f4.U16(0x42).U16(0xFFFF).U16(0).U16(0x41).U16(0xFFFF);
    // Deltas are added modulo 65536: 0x42 - 0x41 is glyph 1, and 0xFFFF + 1 wraps to glyph 0.
    f4.U16(static_cast<std::uint16_t>(-0x41)).U16(1);
    f4.U16(0).U16(0);
    MiniFont font;
    font.Tables["cmap"] = BeWriter().U16(0).U16(1).U16(3).U16(1).U32(12).Bytes(f4.Take()).Take();
    const auto bytes = font.Build();
    const auto parsed = TrueTypeFont::Parse(bytes);
    EXPECT_EQ(parsed->CharacterMap(), (std::unordered_map<std::int32_t, std::int32_t>{{0x42, 1}}));
}

TEST(TrueTypeFont, Format12HaeltBeiDerGrenze)
{
    BeWriter f12;
    // The length 40 is a 16-byte head and two groups of 12 bytes.
    f12.U16(12).U16(0).U32(40).U32(0).U32(2);
    // Cut at the last Unicode code point 0x10FFFF, this group yields two entries, glyphs 5 and 6,
    // instead of running on to 0xFFFFFFFF.
    f12.U32(0x10FFFE).U32(0xFFFFFFFF).U32(5);
    // This group alone would give 2,000,001 entries. The expected total of 262,144 shows that the
    // limit counts entries over both groups.
    f12.U32(0).U32(2'000'000).U32(1);
    MiniFont font;
    font.Tables["cmap"] = BeWriter().U16(0).U16(1).U16(3).U16(10).U32(12).Bytes(f12.Take()).Take();
    const auto bytes = font.Build();
    const auto parsed = TrueTypeFont::Parse(bytes);
    EXPECT_EQ(parsed->GidForCodepoint(0x10FFFE), 5);
    EXPECT_EQ(parsed->GidForCodepoint(0x10FFFF), 6);
    EXPECT_EQ(parsed->CharacterMap().size(), 262'144u) << "2 from the first group, the rest from the second";
}

// Variation sequences (cmap format 14): a default sequence takes the nominal
// glyph, a non-default one its own; damage ends the reading, keeping the
// selectors read whole, and the nominal map stays.
TEST(TrueTypeFont, Format14Variationen)
{
    // Format 4 maps U+2764 and U+263A to glyphs 1 and 2.
    BeWriter f4;
    // Three segments of one code point each, the last being the end segment. The length is 14 + 6
    // + 2 + 3 * 6 = 40.
    f4.U16(4).U16(40).U16(0).U16(6).U16(0).U16(0).U16(0);
    f4.U16(0x263A).U16(0x2764).U16(0xFFFF).U16(0).U16(0x263A).U16(0x2764).U16(0xFFFF);
    // The deltas are chosen backwards from the wanted glyphs: 0x263A + (2 - 0x263A) is 2, and
    // 0x2764 + (1 - 0x2764) is 1.
    f4.U16(static_cast<std::uint16_t>(2 - 0x263A)).U16(static_cast<std::uint16_t>(1 - 0x2764)).U16(1);
    f4.U16(0).U16(0).U16(0);
    // Format 14 stores code points and selectors in three bytes, high byte first. Returning the
    // writer lets the call chain go on with the fields behind them.
    const auto u24 = [](BeWriter& w, std::uint32_t v) -> BeWriter& {
        return w.U8(static_cast<std::uint8_t>(v >> 16)).U8(static_cast<std::uint8_t>(v >> 8)).U8(static_cast<std::uint8_t>(v));
    };
    // FE0E: default for U+2764 and U+263A (one range of two code points
    // would not hold both, so two ranges). FE0F: U+2764 -> glyph 7.
    const auto f14 = [&](std::uint32_t anzahl, bool abgeschnitten) {
        BeWriter w;
        // The head takes 10 bytes and a selector record 11, so the data begins at 32. The default
        // table is a 4-byte count and two 4-byte ranges, 12 bytes, which puts the non-default
        // table at 44.
        const std::uint32_t kopf = 10 + 11 * 2;
        w.U16(14).U32(0).U32(anzahl);
        // An offset of 0 means that the selector has no table of that kind: FE0E has defaults
        // only, FE0F has its own glyphs only.
        u24(w, 0xFE0E).U32(kopf).U32(0);
        u24(w, 0xFE0F).U32(0).U32(kopf + 12);
        w.U32(2);
        // The second field counts the code points after the first one, so 0 makes a range of
        // exactly one.
        u24(w, 0x263A).U8(0);
        u24(w, 0x2764).U8(0);
        // The damaged table promises 1000 mappings and holds one, so FE0F cannot be read whole and
        // is dropped, its one good entry included.
        w.U32(abgeschnitten ? 1000 : 1);
        u24(w, 0x2764).U16(7);
        return w.Take();
    };
    for (const bool abgeschnitten : {false, true}) {
        SCOPED_TRACE(abgeschnitten);
        // Both passes need the format 4 bytes, so they are read through Buffer here instead of
        // with Take.
        const auto tabelle4 = f4.Buffer();
        // In the damaged pass the count says three selectors where two records exist. A third one
        // would be read out of the default table's bytes at offset 32.
        const auto tabelle14 = f14(abgeschnitten ? 3 : 2, abgeschnitten);
        BeWriter cmap;
        // Two records for platform 0, encodings 3 and 5. The data starts at 4 + 2 * 8 = 20, and
        // the 40 bytes of format 4 put format 14 at 60.
        cmap.U16(0).U16(2).U16(0).U16(3).U32(20).U16(0).U16(5).U32(static_cast<std::uint32_t>(20 + tabelle4.size()));
        cmap.Bytes(tabelle4).Bytes(tabelle14);
        MiniFont font;
        font.Tables["cmap"] = cmap.Take();
        const auto bytes = font.Build();
        const auto parsed = TrueTypeFont::Parse(bytes);
        EXPECT_EQ(parsed->GidForCodepoint(0x2764), 1);
        EXPECT_EQ(parsed->GidForVariation(0x2764, 0xFE0E), 1);
        EXPECT_EQ(parsed->GidForVariation(0x263A, 0xFE0E), 2);
        // FE0F exists but does not list U+263A. The answer is -1, not the nominal glyph 2, so a
        // caller can tell an unsupported sequence from a default one.
        EXPECT_EQ(parsed->GidForVariation(0x263A, 0xFE0F), -1);
        EXPECT_EQ(parsed->GidForVariation(0x2765, 0xFE0E), -1);
        EXPECT_EQ(parsed->GidForVariation(0x2764, 0xFE00), -1);
        EXPECT_EQ(parsed->GidForVariation(0x2764, 0xFE0F), abgeschnitten ? -1 : 7);
    }
}

TEST(TrueTypeFont, VorschubUndOrtGrenzen)
{
    MiniFont font;
    font.NumGlyphs = 3;
    font.NumberOfHMetrics = 2;
    // Two long metrics of advance and side bearing, then a lone side bearing 7 for glyph 2, which
    // must not be taken for an advance.
    font.Tables["hmtx"] = BeWriter().U16(100).U16(0).U16(200).U16(0).U16(7).Take();
    // Short loca entries hold half the byte offset, so 0, 6, 6, 8 stand for bytes 0, 12, 12, 16.
    // Three glyphs need four entries, because a length is the distance to the next entry.
    font.Tables["loca"] = BeWriter().U16(0).U16(6).U16(6).U16(8).Take();
    font.Tables["glyf"] = std::vector<std::uint8_t>(16, 0);
    const auto bytes = font.Build();
    const auto f = TrueTypeFont::Parse(bytes);
    EXPECT_EQ(f->AdvanceWidth(0), 100);
    EXPECT_EQ(f->AdvanceWidth(2), 200) << "beyond numberOfHMetrics: the last long metric";
    EXPECT_EQ(f->AdvanceWidth(3), 0) << "NumGlyphs";
    EXPECT_EQ(f->AdvanceWidth(-1), 0);
    std::int32_t offset = 0;
    std::int32_t length = 0;
    std::int32_t glyf = 0;
    std::int32_t glyfLength = 0;
    ASSERT_TRUE(f->TryGetTable("glyf", glyf, glyfLength));
    EXPECT_TRUE(f->TryGlyphLocation(0, offset, length));
    // The offset counts from the start of the file, not of the glyf table, so glyph 0 lies exactly
    // where the table begins.
    EXPECT_EQ(offset, glyf);
    EXPECT_EQ(length, 12);
    EXPECT_TRUE(f->TryGlyphLocation(1, offset, length));
    EXPECT_EQ(length, 0) << "equal entries: an empty glyph";
    EXPECT_TRUE(f->TryGlyphLocation(2, offset, length)) << "the last glyph reads entry NumGlyphs";
    EXPECT_EQ(length, 4);
    EXPECT_FALSE(f->TryGlyphLocation(3, offset, length));
    // A tag of five characters must not be cut to four and match glyf.
    EXPECT_FALSE(f->TryGetTable("glyf ", offset, length));
    EXPECT_FALSE(f->HasCffOutlines());
}

// The string storage begins after the 6-byte head and 12 bytes per record. String offsets count
// from there, so each one is the size of the storage before its own text is appended. Encoding 1
// is written for platform 3 and 0 otherwise.
std::vector<std::uint8_t> NameTabelle(const std::vector<std::tuple<int, int, int, std::vector<std::uint8_t>>>& records)
{
    BeWriter w;
    w.U16(0).U16(static_cast<std::uint16_t>(records.size())).U16(static_cast<std::uint16_t>(6 + 12 * records.size()));
    std::vector<std::uint8_t> strings;
    for (const auto& [platform, language, id, text] : records) {
        w.U16(static_cast<std::uint16_t>(platform)).U16(platform == 3 ? 1 : 0).U16(static_cast<std::uint16_t>(language));
        w.U16(static_cast<std::uint16_t>(id)).U16(static_cast<std::uint16_t>(text.size()));
        w.U16(static_cast<std::uint16_t>(strings.size()));
        strings.insert(strings.end(), text.begin(), text.end());
    }
    return w.Bytes(strings).Take();
}

TEST(TrueTypeFont, NamenRangUndDekodierung)
{
    // The text is Win, a blank and a NUL. White space is trimmed first and finds the NUL at the
    // end, so the blank survives once the NUL is removed.
    const std::vector<std::uint8_t> utf16 = {0, 'W', 0, 'i', 0, 'n', 0, ' ', 0, 0};
    MiniFont font;
    font.Tables["name"] = NameTabelle({
        {1, 0, 1, {'M', 'a', 'c', 0xE9}},          // Macintosh: ISO-8859-1
        {3, 0x0407, 1, {0, 'D', 0, 'e'}},          // Windows, not en-US
        {3, 0x0409, 2, {0, ' ', 0, 0, 0, ' '}},    // blanks and NULs only: none
        {1, 0, 2, {'R', 'e', 'g'}},
        {3, 0x0409, 16, utf16},
    });
    const auto bytes = font.Build();
    const auto f = TrueTypeFont::Parse(bytes);
    // A Windows record beats the Macintosh one even though that comes first in the table and the
    // Windows language is not en-US.
    EXPECT_EQ(f->ReadNameRecord(1).value_or("-"), "De");
    EXPECT_EQ(f->FamilyName().value_or("-"), "Win ") << "id 16 first; white space goes before the NULs";
    // The en-US record for id 2 comes to nothing after trimming, so the lower-ranked Macintosh
    // record is used instead of an empty name.
    EXPECT_EQ(f->SubfamilyName().value_or("-"), "Reg");
    EXPECT_FALSE(f->ReadNameRecord(5));

    MiniFont mac;
    mac.Tables["name"] = NameTabelle({{1, 0, 1, {'C', 'a', 'f', 0xE9}}});
    const auto macBytes = mac.Build();
    // On the Macintosh platform 0xE9 is one byte for one character, and the result holds it as two
    // bytes of UTF-8.
    EXPECT_EQ(TrueTypeFont::Parse(macBytes)->FamilyName().value_or("-"), "Caf\u00e9");
}

TEST(TrueTypeFont, KerningWirdEinmalGebaut)
{
    const auto bytes = MiniFont{}.Build();
    const auto font = TrueTypeFont::Parse(bytes);
    // Atomic, because a faulty cache could run the builder on several threads at once, and the
    // count must still be right then.
    std::atomic<int> builds = 0;
    const auto build = [&] {
        ++builds;
        // The null result is the hard case: a cache that takes a null pointer for not yet built
        // would run the builder again on the next call.
        return std::shared_ptr<const GlyphKerning>();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { EXPECT_EQ(font->Kerning(build), nullptr); });
    for (auto& t : threads)
        t.join();
    // This call comes after the joins, so it tests the remembered result without a race.
    EXPECT_EQ(font->Kerning(build), nullptr);
    EXPECT_EQ(builds, 1) << "an absent result is remembered too";
}

TEST(SfntWriter, OrdnungAusrichtungUndPruefsumme)
{
    const std::vector<std::uint8_t> head(54, 0x11);
    const std::vector<std::uint8_t> fuenf = {1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> vier = {9, 9, 9, 9};
    // The tables are passed out of order, and the five bytes of name need padding, so sorting and
    // alignment both have work to do.
    const SfntTable tables[] = {{"name", fuenf}, {"head", head}, {"OS/2", vier}, {"cmap", vier}};
    const auto file = SfntWriter::Write(0x00010000, tables);
    // Reading starts at 4, behind the version, with the table count. Four tables give a search
    // range of 4 * 16 = 64, a selector of 2 and a shift of 0.
    BeReader r(file, 4);
    EXPECT_EQ(r.U16(), 4);
    EXPECT_EQ(r.U16(), 64);
    EXPECT_EQ(r.U16(), 2);
    EXPECT_EQ(r.U16(), 0);
    // Tags sort by byte value, so the capitals of OS/2 come before the lower-case tags.
    const char* order[] = {"OS/2", "cmap", "head", "name"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(TagText(U32(file, 12 + 16 * i)), order[i]);
    // A record is 16 bytes: tag, checksum at 4, offset at 8, length at 12. name is the fourth
    // record.
    const auto nameOffset = U32(file, 12 + 16 * 3 + 8);
    EXPECT_EQ(U32(file, 12 + 16 * 3 + 12), 5u);
    // The checksum adds big-endian words, and the last one is filled with zeros: the lone byte 5
    // counts as 0x05000000. The length above stays 5, without the padding.
    EXPECT_EQ(U32(file, 12 + 16 * 3 + 4), 0x01020304u + 0x05000000u);
    EXPECT_EQ(file.size(), nameOffset + 8u) << "5 bytes and 3 of padding";
    // The whole file must add up to this constant, which works only when checkSumAdjustment in
    // head is computed last. The 0x11 bytes passed in for that field cannot stay.
    EXPECT_EQ(Checksum(file), 0xB1B0AFBAu);

    const std::vector<std::uint8_t> eins = {1};
    const SfntTable ab[] = {{"ab", eins}};
    const auto ohneHead = SfntWriter::Write(0x4F54544F, ab);
    // A short tag is filled with blanks to four bytes. The file has 12 + 16 bytes of directory and
    // one data byte padded to four, 32 in all.
    EXPECT_EQ(TagText(U32(ohneHead, 12)), "ab  ");
    EXPECT_EQ(ohneHead.size(), 32u);
    EXPECT_EQ(SfntWriter::Write(0x00010000, {}).size(), 12u);
}

// The range is 16 times the largest power of two not above the count, the selector its exponent,
// the shift the rest. For 17 tables that is 16 * 16 = 256, 4 and 17 * 16 - 256 = 16. The exact
// powers 1 and 16 leave no rest.
TEST(SfntWriter, Suchfelder)
{
    const struct {
        std::uint16_t Tabellen;
        std::uint16_t Range;
        std::uint16_t Selector;
        std::uint16_t Shift;
    } faelle[] = {{1, 16, 0, 0}, {5, 64, 2, 16}, {16, 256, 4, 0}, {17, 256, 4, 16}};
    for (const auto& fall : faelle) {
        const auto p = SearchParams(fall.Tabellen);
        EXPECT_EQ(p.SearchRange, fall.Range);
        EXPECT_EQ(p.EntrySelector, fall.Selector);
        EXPECT_EQ(p.RangeShift, fall.Shift);
    }
}

// As in ParseFehler, an empty string means success. The unpacked font is thrown away, since the
// callers compare messages only.
std::string UnpackFehler(std::span<const std::uint8_t> bytes, bool woff2)
{
    try {
        woff2 ? Woff2Font::Unpack(bytes) : WoffFont::Unpack(bytes);
    } catch (const InvalidDataException& e) {
        return e.what();
    }
    return "";
}

// A WOFF 1.0 file with one table given as stored bytes.
std::vector<std::uint8_t> Woff(std::uint16_t numTables, std::span<const std::uint8_t> stored, std::uint32_t origLength)
{
    // The header is 44 bytes and the one entry 20, hence the data offset 64. numTables can claim
    // more entries than the one written.
    BeWriter w;
    w.U32(TagBytes("wOFF")).U32(0x00010000).U32(0).U16(numTables).U16(0).U32(0).Zeros(24);
    w.U32(TagBytes("abcd")).U32(64).U32(static_cast<std::uint32_t>(stored.size())).U32(origLength).U32(0x1234);
    return w.Bytes(stored).Take();
}

TEST(WoffFont, GespeichertUndKomprimiert)
{
    std::vector<std::uint8_t> daten(100, 7);
    daten[0] = 1;
    const auto sfnt = WoffFont::Unpack(Woff(1, daten, 100));
    // Equal stored and original lengths mark the table as uncompressed. 100 bytes need no padding,
    // so the data runs from 28, after header and record, to the end of the file.
    ASSERT_EQ(sfnt.size(), 12u + 16 + 100);
    EXPECT_EQ(std::vector<std::uint8_t>(sfnt.begin() + 28, sfnt.end()), daten);
    EXPECT_EQ(U32(sfnt, 16), 0x1234u) << "origChecksum kept";

    std::vector<std::uint8_t> zlib(64);
    // compress reads the buffer's capacity from size and writes the compressed length back, so the
    // vector is cut to it afterwards.
    uLongf size = zlib.size();
    compress(zlib.data(), &size, daten.data(), daten.size());
    zlib.resize(size);
    // Both ways of storing the table must give the same file byte for byte.
    EXPECT_EQ(WoffFont::Unpack(Woff(1, zlib, 100)), sfnt);
    EXPECT_EQ(UnpackFehler(Woff(1, zlib, 101), false), "WOFF: dekomprimierte Tabelle hat die falsche Laenge.");
    auto kaputt = zlib;
    // Bytes 0 and 1 are the zlib header. Flipping the two behind them damages the compressed data
    // itself and leaves the header valid.
    kaputt[2] ^= 0xFF;
    kaputt[3] ^= 0xFF;
    EXPECT_EQ(UnpackFehler(Woff(1, kaputt, 100), false), "WOFF: Tabelle liess sich nicht dekomprimieren.");
    EXPECT_EQ(UnpackFehler(Woff(4097, daten, 100), false), "WOFF: ungueltige Tabellenzahl 4097.");
    // Seven entries would need 44 + 7 * 20 = 184 bytes, but the file has 164. Six would have
    // fitted exactly.
    EXPECT_EQ(UnpackFehler(Woff(7, daten, 100), false), "WOFF: Tabellenverzeichnis abgeschnitten.");
    // A stored length of 100 above the original 99 is refused, since compression may not make a
    // table larger.
    EXPECT_EQ(UnpackFehler(Woff(1, daten, 99), false), "WOFF: ungueltiger Tabelleneintrag.");
    // One byte less than the 44-byte header.
    EXPECT_EQ(UnpackFehler(std::vector<std::uint8_t>(43), false), "Keine WOFF-1.0-Datei (Signatur fehlt).");
}

// These are the 48 bytes of the header alone, without directory or compressed data. The 47 bytes
// in the test below are one short of it.
std::vector<std::uint8_t> Woff2Kopf(std::uint32_t flavor, std::uint16_t numTables)
{
    BeWriter w;
    w.U32(TagBytes("wOF2")).U32(flavor).U32(0).U16(numTables).U16(0).U32(0).U32(0).Zeros(24);
    return w.Take();
}

TEST(Woff2Font, KopfFehler)
{
    EXPECT_EQ(UnpackFehler(Woff2Kopf(0x00010000, 4097), true), "WOFF2: ungueltige Tabellenzahl 4097.");
    EXPECT_EQ(UnpackFehler(Woff2Kopf(TagBytes("ttcf"), 1), true), "WOFF2: Schriftsammlungen werden nicht unterstuetzt.");
    EXPECT_EQ(UnpackFehler(Woff2Kopf(0x00010000, 1), true), "WOFF2: fehlerhafter Aufbau.") << "no directory";
    EXPECT_EQ(UnpackFehler(std::vector<std::uint8_t>(47), true), "Keine WOFF-2.0-Datei (Signatur fehlt).");
}

// Each byte carries seven bits, high group first, and its top bit says that more follow: 0x81 0x00
// is 1 * 128 + 0. In the longest valid case the first byte adds 15 * 2^28, which just fills 32
// bits. Five bytes of 0xFF would go past that and are reported as too large, not as too long.
TEST(Woff2Font, Base128)
{
    const struct {
        std::vector<std::uint8_t> Bytes;
        std::uint32_t Wert;
        const char* Meldung;
    } faelle[] = {
        {{0x3F}, 63, ""},
        {{0x81, 0x00}, 128, ""},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFFu, ""},
        {{0x80, 0x01}, 0, "WOFF2: UIntBase128 mit fuehrender Null."},
        {{0x81, 0x80, 0x80, 0x80, 0x80}, 0, "WOFF2: UIntBase128 laenger als 5 Byte."},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, "WOFF2: UIntBase128 zu gross."},
    };
    for (const auto& fall : faelle) {
        std::size_t position = 0;
        try {
            EXPECT_EQ(Woff2Font::ReadBase128(fall.Bytes, position), fall.Wert);
            // Reached when nothing was thrown, so it fails a case that expected a message.
            EXPECT_STREQ(fall.Meldung, "");
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(std::string(e.what()), fall.Meldung);
        }
    }
}

// 253 announces a 16-bit value, 0x0100 = 256. 254 adds the next byte to 506, and 255 adds it to
// 253, so the same byte 10 gives 516 and 263. 252 is the largest value that stands for itself. The
// eight bytes are then used up and the next read throws.
TEST(Woff2GlyfTransform, Read255)
{
    const std::vector<std::uint8_t> bytes = {253, 0x01, 0x00, 254, 10, 255, 10, 252};
    Woff2GlyfTransform::Reader r(bytes, 0, bytes.size());
    EXPECT_EQ(r.Read255(), 256);
    EXPECT_EQ(r.Read255(), 516);
    EXPECT_EQ(r.Read255(), 263);
    EXPECT_EQ(r.Read255(), 252);
    EXPECT_THROW(r.Read255(), InvalidDataException);
}

// A transformed glyf of the given streams (WOFF 2.0 §5.1).
std::vector<std::uint8_t> Transformiert(std::uint16_t optionFlags, std::uint16_t numGlyphs, std::uint16_t indexFormat,
                                        const std::array<std::vector<std::uint8_t>, 7>& streams,
                                        const std::vector<std::uint8_t>& overlap = {})
{
    // The head is 8 bytes and seven 4-byte stream sizes, 36 in all. The overlap bitmap comes last
    // and has no size field. Bit 0 of optionFlags announces it.
    BeWriter w;
    w.U16(0).U16(optionFlags).U16(numGlyphs).U16(indexFormat);
    for (const auto& s : streams)
        w.U32(static_cast<std::uint32_t>(s.size()));
    for (const auto& s : streams)
        w.Bytes(s);
    return w.Bytes(overlap).Take();
}

TEST(Woff2GlyfTransform, EinfacheLeereUndZusammengesetzteGlyphen)
{
    // Glyph 0: one contour of 3 points (dx, dy) = (0, +1) on, (+1, 0) off,
    // (0, -1) on, no box bit; glyph 1 empty; glyph 2 a composite with
    // instructions (flag 0x0100) of 3 bytes.
    const std::array<std::vector<std::uint8_t>, 7> streams = {
        std::vector<std::uint8_t>{0, 1, 0, 0, 0xFF, 0xFF}, // nContour: 1, 0, -1
        std::vector<std::uint8_t>{3},
        std::vector<std::uint8_t>{1, 0x80 | 11, 0},  // flags: dy +, dx + (off), dy -
        std::vector<std::uint8_t>{1, 1, 1, 0, 3},    // triplet bytes, instructionLength 0, composite's 3
        std::vector<std::uint8_t>{0x01, 0x02, 0, 1, 5, 6}, // flags 0x0102, glyph 1, args 5 6
        std::vector<std::uint8_t>{0x20, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9}, // bitmap word (glyph 2), its box
        std::vector<std::uint8_t>{7, 8, 9},
    };
    // The overlap bitmap runs from the high bit down, so 0x80 marks glyph 0 and nothing else.
    const auto r = Woff2GlyfTransform::Rebuild(Transformiert(1, 3, 0, streams, {0x80}));
    // The points are (0, 1), (1, 1) and (1, 0), so the computed box is 0, 0, 1, 1. The last point
    // index 2 and an instruction length of 0 follow. Flag 0x41 is on-curve plus the overlap bit
    // 0x40, set on the first point. The deltas are written as full 16-bit values, all x before all
    // y: 10 + 2 + 2 + 3 + 12 = 29 bytes.
    const std::vector<std::uint8_t> einfach = {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0x41, 0, 1,
                                               0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF};
    ASSERT_GE(r.Glyf.size(), einfach.size() + 1);
    EXPECT_EQ(std::vector<std::uint8_t>(r.Glyf.begin(), r.Glyf.begin() + 29), einfach);
    EXPECT_EQ(r.Glyf[29], 0) << "odd length padded";
    EXPECT_EQ(r.LocaFormat, 0);
    // Short loca counts in units of two bytes: glyph 0 takes 30 with its padding, so 15 appears as
    // the start and the end of glyph 1.
    const std::vector<std::uint8_t> loca = {0, 0, 0, 15, 0, 15, 0, static_cast<std::uint8_t>(r.Glyf.size() / 2)};
    EXPECT_EQ(r.Loca, loca) << "the empty glyph takes no bytes";
    // Contour count -1, then the box from its stream, the component record as it was, the
    // instruction length 3 and the three bytes. The length itself came from the stream of triplet
    // bytes.
    const std::vector<std::uint8_t> zusammen = {0xFF, 0xFF, 0, 0, 0, 0, 0, 9, 0, 9, 0x01, 0x02, 0, 1, 5, 6, 0, 3, 7, 8, 9};
    EXPECT_EQ(std::vector<std::uint8_t>(r.Glyf.begin() + 30, r.Glyf.begin() + 51), zusammen);
    EXPECT_EQ(r.XMins, (std::vector<std::int16_t>{0, 0, 0}));

    const auto lang = Woff2GlyfTransform::Rebuild(Transformiert(1, 3, 1, streams, {0x80}));
    EXPECT_EQ(lang.LocaFormat, 1);
    // Three glyphs have four entries of four bytes.
    EXPECT_EQ(lang.Loca.size(), 16u);

    auto kurz = streams;
    // Three points now find two flags. The read must stop at the end of its own stream instead of
    // running into the next one.
    kurz[2].pop_back();
    try {
        Woff2GlyfTransform::Rebuild(Transformiert(0, 3, 0, kurz));
        ADD_FAILURE();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "WOFF2: Teilstrom zu kurz.");
    }
    EXPECT_THROW(Woff2GlyfTransform::Rebuild(std::vector<std::uint8_t>(35)), InvalidDataException);
}

// A composite glyph of `records` component records of 8 bytes plus `small`
// of 6 bytes: 10 + 8 * records + 6 * small bytes of glyf.
std::vector<std::uint8_t> GrosseZusammensetzung(std::size_t records, std::size_t small)
{
    BeWriter composite;
    for (std::size_t i = 0; i < records + small; ++i) {
        const bool last = i + 1 == records + small;
        const bool words = i < records;
        // Flag 0x0001 makes the two arguments 16-bit, so a record has 8 bytes instead of 6. Flag
        // 0x0020 says that another component follows and must be absent on the last one, which
        // ends the glyph.
        composite.U16(static_cast<std::uint16_t>((words ? 0x0001 : 0) | (last ? 0 : 0x0020))).U16(0);
        composite.Zeros(words ? 4 : 2);
    }
    // Contour count -1 marks the composite. Its box is given explicitly, as 0x80 in the bitmap
    // says for glyph 0, because it cannot be computed from points here.
    const std::array<std::vector<std::uint8_t>, 7> streams = {
        std::vector<std::uint8_t>{0xFF, 0xFF}, {}, {}, {}, composite.Take(),
        std::vector<std::uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}, {},
    };
    return Transformiert(0, 1, 0, streams);
}

TEST(Woff2GlyfTransform, KurzeLocaBis131070Bytes)
{
    // 10 + 16375 * 8 + 10 * 6 = 131,070 bytes, whose half is 65,535, the largest value a short
    // entry can hold.
    const auto kurz = Woff2GlyfTransform::Rebuild(GrosseZusammensetzung(16375, 10));
    EXPECT_EQ(kurz.Glyf.size(), 131'070u);
    EXPECT_EQ(kurz.LocaFormat, 0);
    // 10 + 16382 * 8 + 6 = 131,072 bytes, half of which is 65,536. The format must change to long
    // although the header asks for short.
    const auto lang = Woff2GlyfTransform::Rebuild(GrosseZusammensetzung(16382, 1));
    EXPECT_EQ(lang.Glyf.size(), 131'072u);
    EXPECT_EQ(lang.LocaFormat, 1);
    EXPECT_EQ(lang.Loca.size(), 8u);
}

TEST(Woff2GlyfTransform, KoordinatenSummenLaufenNichtUeber)
{
    // One contour of 65,535 points, each moving by (+65,535, +65,535).
    constexpr std::size_t kPunkte = 65'535;
    // Flag 127 takes four bytes, 16 bits for x and 16 for y, both positive.
    std::vector<std::uint8_t> glyph;
    for (std::size_t i = 0; i < kPunkte; ++i)
        glyph.insert(glyph.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    // The instruction length 0 follows the triplets in the same stream.
    glyph.push_back(0);
    const std::array<std::vector<std::uint8_t>, 7> streams = {
        std::vector<std::uint8_t>{0, 1}, std::vector<std::uint8_t>{253, 0xFF, 0xFF},
        std::vector<std::uint8_t>(kPunkte, 127), glyph, {}, std::vector<std::uint8_t>(4, 0), {},
    };
    // The coordinates add up to 65,535 * 65,535 = 4,294,836,225, about twice what a signed 32-bit
    // sum can hold. No box is given, so these sums also go into its computation.
    const auto r = Woff2GlyfTransform::Rebuild(Transformiert(0, 1, 0, streams));
    // Header, last point index and instruction length, then five bytes per point for one flag and
    // two 16-bit deltas. That is 327,689, an odd number, so one byte of padding follows.
    EXPECT_EQ(r.Glyf.size(), 10u + 2 + 2 + kPunkte * 5 + 1);
}

// The low six bits of Flags are the index of a known tag, the upper two the transform version.
// OrigLength is written as given and may disagree with Bytes, which the truncated case relies on.
struct Woff2Eintrag {
    std::uint8_t Flags;
    std::string Tag; // written explicitly when the flags' index is 63
    std::vector<std::uint8_t> Bytes;
    std::uint32_t OrigLength;
};

// The groups come off low end first and are written in reverse. 128 is collected as 0x00, 0x01 and
// written as 0x81, 0x00. The bottom group goes out with n at 0 and so without the continuation
// bit. The do loop writes one byte even for 0, and five groups hold 35 bits, enough for 32.
void Base128(BeWriter& w, std::uint32_t value)
{
    std::uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n-- > 0)
        w.U8(static_cast<std::uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

std::vector<std::uint8_t> Woff2Datei(const std::vector<Woff2Eintrag>& entries)
{
    std::vector<std::uint8_t> stream;
    BeWriter directory;
    for (const auto& e : entries) {
        directory.U8(e.Flags);
        if ((e.Flags & 0x3F) == 63)
            directory.U32(TagBytes(e.Tag));
        Base128(directory, e.OrigLength);
        // For glyf (10) and loca (11) version 0 means transformed, for other tables a version
        // other than 0 does. The second length belongs in the directory exactly when the table is
        // transformed. With one too many or too few, the reader would lose its place.
        const bool glyfOrLoca = (e.Flags & 0x3F) == 10 || (e.Flags & 0x3F) == 11;
        if (glyfOrLoca ? (e.Flags >> 6) == 0 : (e.Flags >> 6) != 0)
            Base128(directory, static_cast<std::uint32_t>(e.Bytes.size()));
        // The tables follow one another without padding and are compressed as one stream, so a
        // reader finds their borders from the directory lengths alone.
        stream.insert(stream.end(), e.Bytes.begin(), e.Bytes.end());
    }
    std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(stream.size()) + 16);
    // In: the capacity of the buffer. Out: the compressed length, which the header needs as well.
    std::size_t size = compressed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, stream.size(),
                          stream.data(), &size, compressed.data());
    compressed.resize(size);
    BeWriter w;
    w.U32(TagBytes("wOF2")).U32(0x00010000).U32(0).U16(static_cast<std::uint16_t>(entries.size())).U16(0);
    w.U32(0).U32(static_cast<std::uint32_t>(compressed.size())).Zeros(24);
    return w.Bytes(directory.Take()).Bytes(compressed).Take();
}

TEST(Woff2Font, EigeneTagsGlyfOhneLocaUndLangeLoca)
{
    const std::vector<std::uint8_t> head(54, 0);
    const std::vector<std::uint8_t> zzzz = {1, 2, 3};
    // 10 + 17,499 * 8 bytes. That is above 131,070, so the rebuild has to choose the long loca
    // format.
    const auto glyf = GrosseZusammensetzung(17'499, 0); // 140,002 bytes rebuilt
    const auto sfnt = Woff2Font::Unpack(Woff2Datei({{1, "", head, 54}, {63, "zzzz", zzzz, 3}, {10, "", glyf, 140'002}}));
    const auto tag = [&](std::size_t i) { return TagText(U32(sfnt, 12 + 16 * i)); };
    // The tables keep the order of the WOFF2 directory: glyf stays behind zzzz and is not sorted.
    EXPECT_EQ(tag(0), "head");
    EXPECT_EQ(tag(1), "zzzz");
    EXPECT_EQ(tag(2), "glyf");
    EXPECT_EQ(U32(sfnt, 12 + 16 * 2 + 12), 140'002u) << "glyf rebuilt, no loca written";
    // head is the first record, so its offset stands at 12 + 8, and the field lies at byte 50 of
    // the table. The input head is all zeros, so a 1 here can only have been patched in after glyf
    // was rebuilt.
    const std::uint16_t indexToLocFormat = Lies<std::uint16_t, Endian::Big>(sfnt, U32(sfnt, 12 + 8) + 50);
    EXPECT_EQ(indexToLocFormat, 1) << "head.indexToLocFormat";
    // The WOFF2 directory carries no checksums, so Unpack has to compute them. Byte 4 of the
    // second record is the one for zzzz.
    EXPECT_EQ(U32(sfnt, 12 + 16 + 4), Checksum(zzzz)) << "checksums computed";

    // The directory claims 54 bytes, the stream holds 10.
    const auto zuKurz = Woff2Datei({{1, "", std::vector<std::uint8_t>(10), 54}});
    try {
        Woff2Font::Unpack(zuKurz);
        ADD_FAILURE();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "WOFF2: Tabellendaten abgeschnitten.");
    }
}

}
}
