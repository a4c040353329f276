/*
 * Checks how named properties are added to an existing name map node. Maps are represented as raw
 * property lists, PstNamen::Ergaenze extends them in place, and the resulting GUID, entry, name
 * and bucket streams are compared byte for byte. MsgNamen serves as the reference: it builds the
 * streams of a complete map at once and reads extended streams back into names. Further cases
 * cover the padding of string names and the range of permitted bucket counts.
 */
#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstNamen.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Neue = std::vector<std::pair<NamedPropertyName, std::uint32_t>>;

// Neither set is one of the two with a fixed index, 1 for PsMapi and 2 for PsPublicStrings. They
// have to be stored in the GUID stream, whose first entry has index 3.
const Guid kAppointment = Guid::Parse("00062002-0000-0000-C000-000000000046");
const Guid kTask = Guid::Parse("00062003-0000-0000-C000-000000000046");

// A name has either a number or a text; this one and Text below each leave the other field empty.
NamedPropertyName Zahl(const Guid& set, std::int32_t id)
{
    return { set, id, std::nullopt };
}

NamedPropertyName Text(const Guid& set, std::string name)
{
    return { set, std::nullopt, std::move(name) };
}

// One 8-byte record as it stands in the entry stream, and for numeric names also in a bucket.
Bytes Satz(std::uint32_t a, std::uint32_t b)
{
    LeWriter w;
    w.U32(a).U32(b);
    return w.Take();
}

// The properties of a name-map node as a file holds them, read in raw mode.
MapiPropertyListe AlsKnoten(const MsgNamenStroeme& s, std::optional<std::uint32_t> eimer)
{
    // Raw values are bytes whatever the property type, so the bucket count with type 0x0003 is
    // also written out as four little-endian bytes.
    const auto roh = [](const Bytes& b) { return PstRohWert { AlsBytes(b) }; };
    MapiPropertyListe p;
    // Without a count the property is left out altogether, which stands for a map that does not
    // state its number of buckets.
    if (eimer) {
        LeWriter w;
        w.U32(*eimer);
        p.push_back({ PstNamenkarte::kEimerzahl, 0x0003, roh(w.Take()), std::nullopt });
    }
    p.push_back({ PstNamenkarte::kGuidStrom, 0x0102, roh(s.Guids), std::nullopt });
    p.push_back({ PstNamenkarte::kEintragStrom, 0x0102, roh(s.Eintraege), std::nullopt });
    p.push_back({ PstNamenkarte::kNamenStrom, 0x0102, roh(s.Namen), std::nullopt });
    for (const auto& [b, bytes] : s.Eimer)
        p.push_back({ static_cast<std::uint16_t>(PstNamenkarte::kErsterEimer + b), 0x0102, roh(bytes), std::nullopt });
    return p;
}

// Reads names back from the three streams without consulting the buckets, so the buckets need a
// comparison of their own.
MsgNamen Gelesen(const MapiPropertyListe& p)
{
    return MsgNamen::Aus(PstNamen::Bytes(p, PstNamenkarte::kGuidStrom), PstNamen::Bytes(p, PstNamenkarte::kEintragStrom),
        PstNamen::Bytes(p, PstNamenkarte::kNamenStrom));
}

}

TEST(PstNamen, numeric_public_strings_name_goes_to_its_entry_and_bucket)
{
    MapiPropertyListe p;
    // The number 5 comes from the caller and is written as given, although the map is empty. The
    // second word is 5 << 16 plus set index 2 << 1, which is 0x50004.
    const Neue neu { { Zahl(NamedPropertyName::PsPublicStrings, 0x8001), 5 } };
    PstNamen::Ergaenze(p, neu);
    EXPECT_EQ(PstNamen::Bytes(p, PstNamenkarte::kEintragStrom), Satz(0x8001, 0x50004));
    // The bucket is the number XOR the lower half of the second word, modulo 251 when no count is
    // stored: 0x8001 ^ 4 = 0x8005, or 32773, which leaves 143 = 0x8F. Buckets start at property id
    // 0x1000.
    EXPECT_EQ(PstNamen::Bytes(p, 0x108F), Satz(0x8001, 0x50004));
    EXPECT_TRUE(PstNamen::Bytes(p, PstNamenkarte::kGuidStrom).empty());
    // Missing streams are created; the bucket count property stays absent.
    for (std::uint16_t id : { PstNamenkarte::kGuidStrom, PstNamenkarte::kEintragStrom, PstNamenkarte::kNamenStrom, std::uint16_t(0x108F) })
        EXPECT_EQ(std::count_if(p.begin(), p.end(), [&](const MapiProperty& q) { return q.PropertyId == id && q.PropertyType == 0x0102; }), 1) << id;
    // The three streams and one bucket, so neither a bucket count nor further empty buckets were
    // added.
    EXPECT_EQ(p.size(), 4u);
}

TEST(PstNamen, extending_a_map_gives_the_streams_of_the_whole_map)
{
    // Whatever the split between existing and new names, the extended node
    // holds exactly what a map written at once with all names holds.
    const std::vector<NamedPropertyName> alle { Zahl(kAppointment, 0x820E), Text(NamedPropertyName::PsPublicStrings, "Keywords"),
        Zahl(NamedPropertyName::PsMapi, 0x0037), Text(kTask, "x"), Text(kTask, "Ärger€"), Zahl(kTask, 0x811C),
        Text(Guid::Parse("11111111-2222-3333-4444-555555555555"), "abc") };
    MsgNamen ganz;
    for (const auto& n : alle)
        ganz.Nummer(n);
    // Covers a missing count, for which 251 is expected, the same count stated explicitly, and a
    // small one that shows the stored value is used.
    for (std::optional<std::uint32_t> eimer : { std::optional<std::uint32_t>(), std::optional<std::uint32_t>(251), std::optional<std::uint32_t>(7) }) {
        const MsgNamenStroeme erwartet = ganz.Stroeme(eimer.value_or(251));
        // Runs up to and including the full size, so both ends are covered: a map in which all
        // names are new and one to which nothing is added.
        for (std::size_t schon = 0; schon <= alle.size(); ++schon) {
            SCOPED_TRACE(testing::Message() << "schon " << schon << " eimer " << eimer.value_or(0));
            MsgNamen alt;
            for (std::size_t i = 0; i < schon; ++i)
                alt.Nummer(alle[i]);
            MapiPropertyListe p = AlsKnoten(alt.Stroeme(eimer.value_or(251)), eimer);
            Neue neu;
            // New numbers continue where the existing names stop, which keeps every name at its
            // position in the complete list.
            for (std::size_t i = schon; i < alle.size(); ++i)
                neu.emplace_back(alle[i], static_cast<std::uint32_t>(i));
            PstNamen::Ergaenze(p, neu);
            EXPECT_EQ(PstNamen::Bytes(p, PstNamenkarte::kGuidStrom), erwartet.Guids);
            EXPECT_EQ(PstNamen::Bytes(p, PstNamenkarte::kEintragStrom), erwartet.Eintraege);
            EXPECT_EQ(PstNamen::Bytes(p, PstNamenkarte::kNamenStrom), erwartet.Namen);
            for (const auto& [b, bytes] : erwartet.Eimer)
                EXPECT_EQ(PstNamen::Bytes(p, static_cast<std::uint16_t>(PstNamenkarte::kErsterEimer + b)), bytes) << b;
            const MsgNamen zurueck = Gelesen(p);
            ASSERT_EQ(zurueck.Anzahl(), alle.size());
            for (std::size_t i = 0; i < alle.size(); ++i)
                EXPECT_EQ(zurueck.Name(static_cast<std::uint32_t>(0x8000 + i)), alle[i]);
        }
    }
}

TEST(PstNamen, string_names_start_at_multiples_of_four_and_new_guids_are_appended)
{
    MapiPropertyListe p;
    const Guid neu = Guid::Parse("01020304-0506-0708-090a-0b0c0d0e0f10");
    // Two names share a new set and the third brings another, so the GUID stream must grow by two
    // entries of 16 bytes and not by three.
    const Neue namen { { Text(neu, "a"), 0 }, { Text(neu, "bcd"), 1 }, { Text(kTask, "e"), 2 } };
    PstNamen::Ergaenze(p, namen);
    const Bytes guids = PstNamen::Bytes(p, PstNamenkarte::kGuidStrom);
    ASSERT_EQ(guids.size(), 32u);
    EXPECT_TRUE(std::equal(neu.Bytes().begin(), neu.Bytes().end(), guids.begin()));
    const Bytes eintraege = PstNamen::Bytes(p, PstNamenkarte::kEintragStrom);
    ASSERT_EQ(eintraege.size(), 24u);
    // "a": 4 + 2 bytes at 0; "bcd" at 8 (padded from 6); "e" at 8 + 4 + 6 = 18, padded to 20.
    EXPECT_EQ(Lies<std::uint32_t>(eintraege, 0), 0u);
    EXPECT_EQ(Lies<std::uint32_t>(eintraege, 8), 8u);
    EXPECT_EQ(Lies<std::uint32_t>(eintraege, 16), 20u);
    // The lowest bit marks a name given as text. Stream positions 0 and 1 become set indexes 3 and
    // 4, because the lower indexes are not kept in the stream; the last word is therefore 2 << 16
    // | 4 << 1 | 1 = 0x20009.
    EXPECT_EQ(Lies<std::uint32_t>(eintraege, 4), (0u << 16) | (3u << 1) | 1u);
    EXPECT_EQ(Lies<std::uint32_t>(eintraege, 20), (2u << 16) | (4u << 1) | 1u);

    std::vector<std::uint8_t> strom = guids;
    // A set that is already there is found at its position in the stream, without the offset of 3,
    // and the stream does not grow.
    EXPECT_EQ(PstNamen::GuidIndex(strom, kTask), 1u);
    EXPECT_EQ(strom.size(), 32u);
}

TEST(PstNamen, bucket_counts_that_would_wrap_into_the_streams_are_refused)
{
    // With 0 buckets the modulo has no result. With 0xF001 the last bucket would be 0x1000 +
    // 0xF000 = 0x10000, which no longer fits into a 16-bit property id.
    for (std::uint32_t eimer : { 0u, 0xF001u }) {
        MapiPropertyListe p = AlsKnoten({}, eimer);
        const Neue neu { { Zahl(NamedPropertyName::PsMapi, 1), 0 } };
        EXPECT_THROW(PstNamen::Ergaenze(p, neu), InvalidDataException) << eimer;
    }
    // The largest permitted count. Set index 1 gives 0xEFFD ^ 2 = 0xEFFF, the last of the 0xF000
    // buckets, and so property id 0xFFFF, where one 8-byte record must appear.
    MapiPropertyListe p = AlsKnoten({}, 0xF000u);
    const Neue neu { { Zahl(NamedPropertyName::PsMapi, 0xEFFD), 0 } };
    PstNamen::Ergaenze(p, neu);
    EXPECT_EQ(PstNamen::Bytes(p, 0xFFFF).size(), 8u);
}
