// Whole files built in the ANSI and both Unicode layouts and all three block
// encodings, read back through the public reader.

#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

// Lays out 20 zero bytes followed by the node id in little-endian, 24 bytes in all: 0x8022 becomes
// 22 80 00 00 at offset 20. The store's property 0x35E0 carries this value, and the test expects
// Postfach() to arrive at node 0x8022 through it.
Bytes EntryId(std::uint32_t nid)
{
    Bytes id(20, 0);
    const Bytes n = Le32(nid);
    id.insert(id.end(), n.begin(), n.end());
    return id;
}

Bytes Anlagedaten()
{
    // Compressible but not trivial: each 64 KiB block shrinks a lot.
    Bytes daten(200'000);
    // Depends on the index alone, so the store and the later comparison can each generate the same
    // bytes. At i = 17, 119 is below 120 and gives 17 % 13 = 4; at i = 18, 126 gives 'x'.
    for (std::size_t i = 0; i < daten.size(); ++i)
        daten[i] = static_cast<std::uint8_t>((i * 7) % 251 < 120 ? i % 13 : 'x');
    return daten;
}

// Builds a minimal store: store properties, root folder, one subfolder with one message, and the
// name map. Data blocks and subnode blocks are made before whatever refers to them, because a node
// or subnode entry takes the block ids that f.Daten and f.SlBlock return.
Bytes BaueStore(const PstGeometrie& g, std::uint8_t crypt)
{
    PstTestDatei f(g, crypt);
    f.Knoten(0x21, f.Daten(Pc(g, { { 0x3001, 0x001F, Utf16("Teststore") }, { 0x35E0, 0x0102, EntryId(0x8022) } })));
    // The last argument is the parent node. The root names itself, the folder 0x8022 names the
    // root, and the message further down names 0x8022, which Eltern() has to return.
    f.Knoten(0x122, f.Daten(Pc(g, { { 0x3001, 0x001F, Utf16("Wurzel") } })), 0, 0x122);
    // A folder's tables share its id except for the low five bits: 0x122 has its subfolder table
    // at 0x12D, and 0x8022 has its contents table at 0x802E. Each row id is the node id of the
    // child.
    f.Knoten(0x12D, f.Daten(Tc(g, { { 0x67F20003, 4 } }, { { 0x8022, { Le32(0x8022) } } })));
    f.Knoten(0x8022, f.Daten(Pc(g, { { 0x3001, 0x001F, Utf16("Posteingang") } })), 0, 0x122);
    f.Knoten(0x802E, f.Daten(Tc(g, { { 0x67F20003, 4 } }, { { 0x200024, { Le32(0x200024) } } })));

    // The name map: one numeric name in PS_PUBLIC_STRINGS at index 0.
    LeWriter eintrag;
    // The second word packs the name's index into the upper half and the property set, 2 for
    // PS_PUBLIC_STRINGS, above the lowest bit, giving 4. Index 0 corresponds to property id
    // 0x8000, which the message uses below.
    eintrag.U32(0x8540).U32(0u << 16 | 2u << 1);
    f.Knoten(0x61, f.Daten(Pc(g, { { 0x0002, 0x0102, {} }, { 0x0003, 0x0102, eintrag.Take() }, { 0x0004, 0x0102, {} } })));

    const Bytes daten = Anlagedaten();
    const std::uint64_t datenBid = f.Daten(daten);
    // The attachment's content sits two levels down: the message has subnode 0x8025, which has its
    // own subnode 0x200001. Property 0x3701 therefore has no inline bytes and names 0x200001
    // instead.
    const std::uint64_t anlageUnter = f.SlBlock({ { 0x200001, datenBid, 0, 0 } });
    const std::uint64_t anlage = f.Daten(Pc(g,
        { { 0x3704, 0x001F, Utf16("daten.bin") }, { 0x3705, 0x0003, Le32(1) }, { 0x3701, 0x0102, {}, 0x200001 } }));
    const std::uint64_t anlagen = f.Daten(Tc(g, { { 0x67F20003, 4 } }, { { 0x8025, { Le32(0x8025) } } }));
    const std::uint64_t empfaenger = f.Daten(Tc(g, { { 0x67F20003, 4 }, { 0x3001001F, 4 } },
        { { 0, { Le32(0), Utf16("Bob") } } }));
    const std::uint64_t unter = f.SlBlock({ { 0x671, anlagen, 0, 0 }, { 0x692, empfaenger, 0, 0 }, { 0x8025, anlage, anlageUnter, 0 } });
    // Stored as type 0x001E, so reading it back goes through the code page conversion. The message
    // has no code page property, which makes the Windows-1252 fallback part of what is tested.
    const Bytes body { 'G', 'r', 0xFC, 0xDF, 'e', 0, 0 }; // "Grüße" in Windows-1252, with trailing NULs
    f.Knoten(0x200024,
        f.Daten(Pc(g, { { 0x0037, 0x001F, Utf16("Hallo") }, { 0x1000, 0x001E, body }, { 0x8000, 0x0003, Le32(42) } })),
        unter, 0x8022);

    // Enough further nodes that the node B-tree needs an index level.
    for (std::uint32_t i = 0; i < 40; ++i)
        f.Knoten(0x400000 + i * 0x20 + 0x04, 0);
    return f.Fertig();
}

// One layout combined with one block encoding. The geometry is held by pointer because the ANSI
// layout is recognised by comparing addresses with &Ansi.
struct Fall {
    const PstGeometrie* Geometrie;
    std::uint8_t Crypt;
};

class PstLayout : public testing::TestWithParam<Fall> { };

}

TEST_P(PstLayout, reads_back_a_built_store)
{
    const Fall fall = GetParam();
    auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(BaueStore(*fall.Geometrie, fall.Crypt)), PstStromBesitz::Uebernommen);
    // Expects 0 for ANSI, 1 for the normal Unicode layout and 2 for the large one. The address
    // comparison comes first, so Gross decides between the two Unicode layouts only.
    EXPECT_EQ(ndb->Variante(), fall.Geometrie == &Ansi ? 0 : fall.Geometrie->Gross ? 2 : 1);
    EXPECT_EQ(ndb->Verschluesselung(), fall.Crypt);
    const auto datei = PstDatei::Oeffne(std::move(ndb));

    EXPECT_EQ(datei->Name(), "Teststore");
    const PstOrdner postfach = datei->Postfach();
    EXPECT_EQ(postfach.Nid(), 0x8022u);
    EXPECT_EQ(postfach.Name(), "Posteingang");
    const auto unter = PstOrdner(*datei, PstNid::kWurzelordner).Unterordner();
    ASSERT_EQ(unter.size(), 1u);
    EXPECT_EQ(unter[0].Nid(), 0x8022u);
    // Node 0x802D was not built, so this also checks that a folder without a subfolder table
    // yields an empty list and does not fail.
    EXPECT_TRUE(postfach.Unterordner().empty());
    EXPECT_EQ(datei->Eltern(0x200024), 0x8022u);
    EXPECT_FALSE(datei->GeloeschteElemente().has_value());

    const auto nachricht = datei->Nachricht(0x200024);
    EXPECT_EQ(PstWert::Text(nachricht->Properties(), 0x0037), "Hallo");
    EXPECT_EQ(nachricht->Text(), "Grüße");
    // The stored id 0x8000 has to be resolved through the name map node 0x61 to the set
    // PS_PUBLIC_STRINGS and the number 0x8540.
    const MapiProperty* benannt = PstWert::Finde(nachricht->Properties(), 0x8000);
    ASSERT_NE(benannt, nullptr);
    EXPECT_EQ(benannt->Name, (NamedPropertyName { NamedPropertyName::PsPublicStrings, 0x8540, std::nullopt }));

    ASSERT_EQ(nachricht->Recipients().size(), 1u);
    EXPECT_EQ(PstWert::Text(nachricht->Recipients()[0], 0x3001), "Bob");
    ASSERT_EQ(nachricht->Attachments().size(), 1u);
    const auto& anlage = nachricht->Attachments()[0]->Properties();
    EXPECT_EQ(PstWert::Text(anlage, 0x3704), "daten.bin");
    const MapiProperty* daten = PstWert::Finde(anlage, 0x3701);
    ASSERT_NE(daten, nullptr);
    EXPECT_EQ(*std::get<MapiBytes>(daten->Value), Anlagedaten());
}

INSTANTIATE_TEST_SUITE_P(Alle, PstLayout,
    testing::Values(Fall { &PstGeometrie::Normal, 0 }, Fall { &PstGeometrie::Normal, 1 }, Fall { &PstGeometrie::Normal, 2 },
        Fall { &PstGeometrie::Gross4K, 0 }, Fall { &PstGeometrie::Gross4K, 1 }, Fall { &PstGeometrie::Gross4K, 2 },
        Fall { &Ansi, 0 }, Fall { &Ansi, 1 }, Fall { &Ansi, 2 }),
    [](const testing::TestParamInfo<Fall>& info) {
        // Test names may hold letters, digits and underscores and must be unique within the suite;
        // this yields names such as Ansi_2.
        const char* lage = info.param.Geometrie == &Ansi ? "Ansi" : info.param.Geometrie->Gross ? "Gross4K" : "Normal";
        return std::string(lage) + "_" + std::to_string(info.param.Crypt);
    });

TEST(PstLayout, large_layout_compresses_data_blocks)
{
    // The 200 KB attachment lies in 64 KiB blocks that are stored deflated.
    const Bytes datei = BaueStore(PstGeometrie::Gross4K, 1);
    // The attachment alone has 200,000 bytes before compression, so a whole file smaller than that
    // can only result from deflated blocks.
    EXPECT_LT(datei.size(), 200'000u);
    auto ndb = PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(datei), PstStromBesitz::Uebernommen);
    // Walks message, attachment and content subnode by hand, since the block division is not
    // visible through the message interface.
    const auto nachricht = ndb->Knoten(0x200024);
    ASSERT_TRUE(nachricht.has_value());
    const PstKnoten knoten(*ndb, *nachricht);
    const auto anlage = knoten.Unterknoten(0x8025);
    ASSERT_NE(anlage, nullptr);
    const auto daten = anlage->Unterknoten(0x200001);
    ASSERT_NE(daten, nullptr);
    ASSERT_EQ(daten->Bloecke().size(), 4u);
    // Sizes are those after inflating: 64 KiB less 24 bytes is 65,512. Three full blocks cover
    // 196,536 bytes, which leaves 3,464 for the fourth.
    EXPECT_EQ(daten->Bloecke()[0].size(), 65'512u);
    EXPECT_EQ(daten->Bloecke()[3].size(), 200'000u - 3 * 65'512u);
}
