// Folders, messages and attachments of built files: the fallbacks and the
// optional parts that may be missing.

#include "PstTestDatei.h"

#include "base/ByteOrder.h"
#include "pst/PstDatei.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

const PstGeometrie& g = PstGeometrie::Normal;

std::shared_ptr<PstDatei> Oeffne(PstTestDatei& f)
{
    return PstDatei::Oeffne(PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(f.Fertig()), PstStromBesitz::Uebernommen));
}

}

TEST(PstDatei, mailbox_falls_back_to_the_root_folder)
{
    Bytes kurz(23, 0);
    Bytes fehlt(24, 0);
    fehlt[20] = 0x42; // names node 0x8042, which the file lacks
    for (const Bytes& eintrag : { kurz, fehlt, Bytes {} }) {
        PstTestDatei f(g, 1);
        std::vector<TestWert> store { { 0x3001, 0x001E, { 'S', 0xE4 } } };
        if (!eintrag.empty()) {
            store.push_back({ 0x35E0, 0x0102, eintrag });
            store.push_back({ 0x35E3, 0x0102, eintrag });
        }
        f.Knoten(0x21, f.Daten(Pc(g, store)));
        f.Knoten(0x122, f.Daten(Pc(g, {})));
        const auto datei = Oeffne(f);
        EXPECT_EQ(datei->Postfach().Nid(), PstNid::kWurzelordner);
        EXPECT_FALSE(datei->GeloeschteElemente().has_value());
        EXPECT_EQ(datei->Name(), "Sä"); // PT_STRING8 without a code page reads as Windows-1252
        EXPECT_TRUE(datei->Postfach().Unterordner().empty());
        EXPECT_EQ(datei->Postfach().Name(), "");
        EXPECT_EQ(datei->Namen().Anzahl(), 0u);
    }
}

TEST(PstDatei, attachments_and_named_properties_of_a_message)
{
    PstTestDatei f(g, 1);
    f.Knoten(0x21, f.Daten(Pc(g, {})));
    // A damaged name map leaves the file readable, without names.
    f.Knoten(0x61, f.Daten(Pc(g, { { 0x0003, 0x0102, Bytes { 1, 0, 0, 0, 0, 0, 0, 0 } } })));

    // Attachment 0x8025: method 5, but its object is no property context.
    const std::uint64_t objekt = f.Block(Bytes { 1, 2, 3, 4, 5 });
    const std::uint64_t anlageUnter = f.SlBlock({ { 0x0141, objekt, 0, 0 } });
    const std::uint64_t anlage = f.Daten(Pc(g, { { 0x3705, 0x0003, Le32(5) }, { 0x3701, 0x000D, Le32(0x0141) } }));
    // Attachment rows 0x8025 and 0x8045; the second has no subnode.
    const std::uint64_t tabelle = f.Daten(Tc(g, { { 0x67F20003, 4 } }, { { 0x8025, { Le32(1) } }, { 0x8045, { Le32(2) } } }));
    const std::uint64_t unter = f.SlBlock({ { 0x671, tabelle, 0, 0 }, { 0x8025, anlage, anlageUnter, 0 } });
    f.Knoten(0x200024, f.Daten(Pc(g, { { 0x8000, 0x0003, Le32(1) }, { 0x8123, 0x0003, Le32(2) } })), unter, 0x122);
    const auto datei = Oeffne(f);

    EXPECT_EQ(datei->Namen().Anzahl(), 0u);
    const auto n = datei->Nachricht(0x200024);
    for (const auto& p : n->Properties())
        EXPECT_FALSE(p.Name.has_value());
    EXPECT_TRUE(n->Recipients().empty());
    ASSERT_EQ(n->Attachments().size(), 1u);
    const auto& a = *n->Attachments()[0];
    EXPECT_EQ(a.EmbeddedMessage(), nullptr);
    const MapiProperty* daten = PstWert::Finde(a.Properties(), 0x3701);
    ASSERT_NE(daten, nullptr);
    EXPECT_EQ(daten->PropertyType, 0x0102);
    EXPECT_EQ(*std::get<MapiBytes>(daten->Value), (Bytes { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(a.Properties().size(), 2u); // PR_ATTACH_METHOD and the data; the object property is gone
    EXPECT_EQ(n->Text(), "");
}

TEST(PstDatei, names_beyond_the_map_or_on_placeholders_stay_unnamed)
{
    PstTestDatei f(g, 0);
    f.Knoten(0x21, f.Daten(Pc(g, {})));
    LeWriter eintrag;
    eintrag.U32(0x8540).U32(1u << 16 | 2u << 1); // index 1; index 0 is a placeholder
    f.Knoten(0x61, f.Daten(Pc(g, { { 0x0003, 0x0102, eintrag.Take() } })));
    f.Knoten(0x200024,
        f.Daten(Pc(g, { { 0x8000, 0x0003, Le32(1) }, { 0x8001, 0x0003, Le32(2) }, { 0x8002, 0x0003, Le32(3) } })));
    const auto datei = Oeffne(f);
    const auto nachricht = datei->Nachricht(0x200024);
    const auto& p = nachricht->Properties();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[0].Name.has_value());
    EXPECT_EQ(p[1].Name, (NamedPropertyName { NamedPropertyName::PsPublicStrings, 0x8540, std::nullopt }));
    EXPECT_FALSE(p[2].Name.has_value());
}
