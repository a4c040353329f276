// The CFF2 table reader and its variation store, on tables built here.
#include "ui/text/fonts/tests/Cff2Fixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/Cff2Tables.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Fonts::Test {
namespace {

// Turns the outcome of Parse into a string to compare: the message of an InvalidDataException,
// "Bereich" for a range failure, and empty when the table was read. Other exceptions pass through
// and fail the test.
std::string Fehler(const Bytes& bytes)
{
    try {
        Cff2Tables::Parse(bytes);
    } catch (const InvalidDataException& e) {
        return e.Message();
    } catch (const ArgumentOutOfRangeException&) {
        return "Bereich";
    }
    return "";
}

TEST(Cff2Tabellen, FontDictsSubroutinenUndFdSelect)
{
    Cff2Bau bau;
    bau.CharStrings = {{14}, {14}, {14}, {14}, {14}};
    bau.GlobalSubrs = {{11}, {11}};
    // Three, none and one subroutine, so the sizes checked below reveal a list that ended up with
    // the wrong Font DICT.
    bau.LocalSubrs = {{{11}, {11}, {11}}, {}, {{11}}};
    bau.PrivateLeer = {false, true, false};
    // Not ascending, and Font DICT 0 comes back at the end, so a range format needs four ranges
    // for the five glyphs.
    bau.Fds = {0, 2, 2, 1, 0};
    for (const int format : {-1, 0, 3, 4, 9}) {
        SCOPED_TRACE(format);
        bau.FdSelectFormat = format;
        const auto table = bau.Build();
        const auto tables = Cff2Tables::Parse(table);
        EXPECT_EQ(tables.CharStrings.size(), 5u);
        EXPECT_EQ(tables.GlobalSubrs.size(), 2u);
        ASSERT_EQ(tables.LocalSubrs.size(), 3u);
        EXPECT_EQ(tables.LocalSubrs[0].size(), 3u);
        EXPECT_TRUE(tables.LocalSubrs[1].empty());
        EXPECT_EQ(tables.LocalSubrs[2].size(), 1u);
        // With -1 and 9 the table is still accepted, and the five glyphs fall back to Font DICT 0.
        const bool gelesen = format == 0 || format == 3 || format == 4;
        const std::vector<std::int32_t> erwartet = gelesen ? std::vector<std::int32_t>{0, 2, 2, 1, 0} : std::vector<std::int32_t>(5, 0);
        EXPECT_EQ(tables.FdSelect, erwartet);
        // Items lie where the INDEX says: each charstring is the one byte 14.
        for (const auto& range : tables.CharStrings)
            EXPECT_EQ(table[range.Offset], 14);
        EXPECT_EQ(tables.VarStore.RegionIndexes.size(), 1u);
    }
    // A cut format 3 range is a range failure.
    bau.FdSelectFormat = 3;
    auto cut = bau.Build();
    cut.resize(cut.size() - 2);
    EXPECT_EQ(Fehler(cut), "Bereich");
}

TEST(Cff2Tabellen, DictsMitRealZahlenUndAbbruch)
{
    const Bytes dict{
        30, 0x1A, 0x2F, 17, // a real (1.2), then operator 17
        31, 255, 139, 19,   // 31 and 255 skipped, 0, operator 19
        28, 0x01, 0x00, 12, 36, // 256, escape 36
        248, 0x00, 22,          // 364, vsindex as a DICT operator
        29, 0x00};              // cut inside a 32-bit operand
    // Damage inside the DICT does not throw: the cut operand at the end just stops the reading,
    // and the four entries before it remain.
    const auto entries = Cff2Tables::ParseDict(dict, 0, dict.size());
    ASSERT_EQ(entries.size(), 4u);
    // The real number is not evaluated. It reads as 0 but still takes its place as an operand.
    EXPECT_EQ(entries[0], (DictEntry{17, {0}}));
    EXPECT_EQ(entries[1], (DictEntry{19, {0}}));
    // Two-byte operators are stored as 1200 plus the second byte, which keeps them apart from the
    // one-byte ones.
    EXPECT_EQ(entries[2], (DictEntry{1236, {256}}));
    // (248 - 247) · 256 + 0 + 108 = 364.
    EXPECT_EQ(entries[3], (DictEntry{22, {364}}));
    // An escape without its second byte yields no entry.
    EXPECT_EQ(Cff2Tables::ParseDict(Bytes{139, 12}, 0, 2).size(), 0u);
    // The last argument is a length, not an end: 10 + 18 reaches past the 18 bytes. A range
    // outside the data throws, unlike an operand cut within it.
    EXPECT_THROW(Cff2Tables::ParseDict(dict, 10, dict.size()), ArgumentOutOfRangeException);
}

TEST(Cff2Tabellen, IndexFehler)
{
    // An INDEX is a four-byte count, the offSize, count + 1 offsets and the data. Offsets start at
    // 1 and must not fall, so 0 1 and 1 3 2 are rejected, as is 1 3 with a single data byte behind
    // it.
    const struct {
        Bytes Daten;
        const char* Meldung;
    } faelle[] = {
        {{0, 0, 0}, "CFF2: INDEX-Header jenseits der Tabelle."},
        {{0, 0, 0, 1}, "CFF2: INDEX ohne offSize."},
        {{0, 0, 0, 1, 5}, "CFF2: ungueltige offSize."},
        {{0, 0, 0, 2, 1, 1, 2}, "CFF2: INDEX-Offsets abgeschnitten."},
        {{0, 0, 0, 1, 1, 1, 3, 9}, "CFF2: INDEX-Objekt jenseits der Tabelle."},
        {{0, 0, 0, 1, 1, 0, 1, 9}, "CFF2: INDEX-Objekt jenseits der Tabelle."},
        {{0, 0, 0, 2, 1, 1, 3, 2, 9, 9}, "CFF2: INDEX-Objekt jenseits der Tabelle."},
    };
    for (const auto& fall : faelle) {
        try {
            Cff2Tables::ReadIndex32(fall.Daten, 0);
            // Reached only if ReadIndex32 did not throw.
            ADD_FAILURE() << fall.Meldung;
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(e.Message(), fall.Meldung);
        }
    }
    // An empty INDEX is its count alone. It ends at 4, and the 7 behind it is not taken for an
    // offSize.
    const auto [leer, ende] = Cff2Tables::ReadIndex32(Bytes{0, 0, 0, 0, 7}, 0);
    EXPECT_TRUE(leer.empty());
    EXPECT_EQ(ende, 4u);
    // The offsets 1 2 4 fill bytes 5 to 7, so positions count from byte 7. The second item lies at
    // 7 + 2 = 9 with length 4 - 2 = 2, and the INDEX ends at 7 + 4 = 11, before the trailing 5.
    const auto [zwei, hinten] = Cff2Tables::ReadIndex32(Bytes{0, 0, 0, 2, 1, 1, 2, 4, 7, 8, 9, 5}, 0);
    ASSERT_EQ(zwei.size(), 2u);
    EXPECT_EQ(zwei[1].Offset, 9u);
    EXPECT_EQ(zwei[1].Length, 2u);
    EXPECT_EQ(hinten, 11u);
}

TEST(Cff2Tabellen, KopfFehler)
{
    Cff2Bau bau;
    bau.CharStrings = {{14}};
    const auto gut = bau.Build();
    auto major = gut;
    major[0] = 1;
    auto top = gut;
    // Byte 3 is the high byte of the Top DICT's length, which becomes at least 32,512.
    top[3] = 0x7F;
    Cff2Bau ohne;
    ohne.CharStrings = {{14}};
    ohne.MitVarStore = false;
    EXPECT_EQ(Fehler(major), "CFF2: kein Header (major != 2).");
    // The version is right here, but four bytes are one short of a header, and that gives the same
    // message.
    EXPECT_EQ(Fehler(Bytes{2, 0, 5, 0}), "CFF2: kein Header (major != 2).");
    EXPECT_EQ(Fehler(top), "CFF2: Top DICT jenseits der Tabelle.");
    auto format = gut;
    const auto tables = Cff2Tables::Parse(gut);
    EXPECT_TRUE(Cff2Tables::Parse(ohne.Build()).VarStore.Regions.empty());
    // The store's format field sits two bytes past the vstore offset, right
    // after the CharStrings INDEX.
    const std::size_t store = tables.CharStrings.back().Offset + tables.CharStrings.back().Length;
    // The format is a 16-bit number after the store's two-byte length. Changing its low byte makes
    // it 7.
    format[store + 3] = 7;
    EXPECT_EQ(Fehler(format), "CFF2: unbekanntes ItemVariationStore-Format 7.");
    // Top DICT without CharStrings: only FDArray and vstore remain.
    Bytes ohneCharStrings{2, 0, 5, 0, 2, 139, 24};
    // The zeros can be read as an empty global subroutine INDEX, so it is the missing offsets that
    // are reported and not a table that ends too early.
    ohneCharStrings.resize(12, 0);
    EXPECT_EQ(Fehler(ohneCharStrings), "CFF2: CharStrings/FDArray fehlt.");
    Cff2Bau viele;
    viele.CharStrings = {{14}};
    // 256 is still accepted; the first count to fail is 257.
    viele.LocalSubrs.resize(256);
    EXPECT_EQ(Cff2Tables::Parse(viele.Build()).LocalSubrs.size(), 256u);
    viele.LocalSubrs.resize(257);
    EXPECT_EQ(Fehler(viele.Build()), "CFF2: mehr als 256 Font DICTs.");
}

TEST(Cff2Tabellen, VariationsspeicherUndSkalare)
{
    Cff2Bau bau;
    bau.CharStrings = {{14}};
    bau.Regions = {{{{0, 1, 1}, {0, 0, 0}}}, {{{-1, -1, 0}, {0, 1, 1}}}, {{{-0.5, 0.5, 1}, {0, 0.5, 1}}}};
    // Region 7 does not exist. The reader keeps the index as it stands, and only the scalars deal
    // with it.
    bau.VarData = {{0, 1}, {2, 7}};
    const auto table = bau.Build();
    const auto store = Cff2Tables::Parse(table).VarStore;
    ASSERT_EQ(store.Regions.size(), 3u);
    EXPECT_EQ(store.Regions[1][0].Start, -1);
    EXPECT_EQ(store.RegionIndexes, (std::vector<std::vector<std::uint16_t>>{{0, 1}, {2, 7}}));
    // Region 2 crosses zero on the first axis, which then counts as 1; the
    // missing region 7 scales by 0.
    const auto scalars = store.ComputeScalars(std::vector<double>{0.5, 0.25});
    // At 0.5 and 0.25 region 0 gives 0.5, and region 1 gives 0 because its first axis lies below
    // zero. Region 2 gives 0.25 / 0.5 = 0.5 from its second axis.
    EXPECT_EQ(scalars, (std::vector<std::vector<double>>{{0.5, 0}, {0.5, 0}}));
    // Here region 1 gives 0.5 · 1, and region 2 gives 0 because the second coordinate sits on the
    // region's end.
    EXPECT_EQ(store.ComputeScalars(std::vector<double>{-0.5, 1}), (std::vector<std::vector<double>>{{0, 0.5}, {0, 0}}));
    // Coordinates shorter than a region count as 0 on the missing axes.
    EXPECT_EQ(store.ComputeScalars(std::vector<double>{1}), (std::vector<std::vector<double>>{{1, 0}, {0, 0}}));

    // At the peak the scalar is 1 even where peak and end coincide, while the start itself gives
    // 0. Between them it is linear: 0.75 in 0, 0.5, 1 gives (1 - 0.75) / 0.5 = 0.5. An axis with
    // peak 0, out of order or crossing zero has no say and counts as 1, wherever the coordinate
    // lies.
    const struct {
        std::array<double, 3> Achse;
        double C;
        double Skalar;
    } faelle[] = {
        {{0, 1, 1}, 1, 1},        {{0, 1, 1}, 0.25, 0.25}, {{0, 0.5, 1}, 0.75, 0.5}, {{0, 1, 1}, 0, 0},
        {{0, 1, 1}, -0.5, 0},     {{0.5, 1, 1}, 0.5, 0},   {{0, 0, 1}, 0.7, 1},     {{0.8, 0.5, 1}, 0.1, 1},
        {{-1, -0.5, 0}, -0.75, 0.5}, {{-0.5, 0.5, 1}, -1, 1},
    };
    for (const auto& fall : faelle) {
        const Cff2VarStore::AxisRange axis{fall.Achse[0], fall.Achse[1], fall.Achse[2]};
        EXPECT_DOUBLE_EQ(Cff2VarStore::SupportScalar(std::span(&axis, 1), std::span(&fall.C, 1)), fall.Skalar)
            << fall.Achse[0] << " " << fall.Achse[1] << " " << fall.Achse[2] << " bei " << fall.C;
    }

    // Without ItemVariationData there is still index 0, without regions.
    bau.VarData.clear();
    // The expected value is one empty list, not no list, so vsindex 0 stays valid in a font
    // without variation data.
    EXPECT_EQ(Cff2Tables::Parse(bau.Build()).VarStore.RegionIndexes, (std::vector<std::vector<std::uint16_t>>{{}}));
    EXPECT_EQ(Cff2VarStore::Empty().RegionIndexes.size(), 1u);
}

TEST(Cff2Tabellen, CantarellWieFontTools)
{
    const auto files = PaketDateien("pango1.0-tests", "/Cantarell-VF.otf");
    if (files.empty())
        GTEST_SKIP() << "pango1.0-tests fehlt (tools/deps.sh)";
    const auto bytes = LiesDatei(files.front());
    const auto font = TrueTypeFont::Parse(bytes);
    std::int32_t offset = 0;
    std::int32_t length = 0;
    ASSERT_TRUE(font->TryGetTable("CFF2", offset, length));
    // Only the CFF2 table is handed over, because the offsets inside it count from its own start.
    const auto tables = Cff2Tables::Parse(Teil(bytes, static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    // What fontTools reads: 1,322 charstrings, one Font DICT with 1,211
    // local subroutines, no global ones, one ItemVariationData on 2 regions.
    EXPECT_EQ(tables.CharStrings.size(), 1322u);
    EXPECT_TRUE(tables.GlobalSubrs.empty());
    // Fatal, since the next check reads the first list.
    ASSERT_EQ(tables.LocalSubrs.size(), 1u);
    // Below 1,240, so calls in this font use the bias of 107.
    EXPECT_EQ(tables.LocalSubrs[0].size(), 1211u);
    EXPECT_EQ(tables.VarStore.Regions.size(), 2u);
    EXPECT_EQ(tables.VarStore.RegionIndexes, (std::vector<std::vector<std::uint16_t>>{{0, 1}}));
}

}
}
