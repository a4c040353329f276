#include "PstBaumDump.h"

#include "base/Exception.h"
#include "pst/PstKnoten.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / name;
}

const PstTest::OrdnerDump* Ordner(const std::vector<PstTest::OrdnerDump>& baum, const std::string& pfad)
{
    auto it = std::find_if(baum.begin(), baum.end(), [&](const auto& o) { return o.Pfad == pfad; });
    return it == baum.end() ? nullptr : &*it;
}

}

TEST(PstFixtures, every_file_opens_and_walks)
{
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst")) {
        if (e.path().extension() != ".pst" && e.path().extension() != ".ost")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        auto datei = PstDatei::Oeffne(e.path());
        const auto baum = PstTest::LeseBaum(*datei, datei->Postfach());
        EXPECT_GE(baum.size(), 1u);
        for (const auto& o : baum)
            for (const auto& n : o.Nachrichten)
                datei->Nachricht(n.Nid)->Text();
    }
}

TEST(PstFixtures, ansi_and_unicode_files_read_the_same_message)
{
    for (const char* name : { "sdk-sample1-unicode.pst", "sdk-sample2-ansi.pst" }) {
        SCOPED_TRACE(name);
        auto datei = PstDatei::Oeffne(Fixture(name));
        EXPECT_EQ(datei->Ndb().Variante(), std::string(name).find("ansi") != std::string::npos ? 0 : 1);
        const auto baum = PstTest::LeseBaum(*datei, PstOrdner(*datei, PstNid::kWurzelordner));
        const auto* ordner = Ordner(baum, std::string("Top of Outlook data file/")
                + (std::string(name).find("ansi") != std::string::npos ? "Sample2" : "Sample1"));
        ASSERT_NE(ordner, nullptr);
        ASSERT_EQ(ordner->Nachrichten.size(), 1u);
        const auto& n = ordner->Nachrichten[0];
        EXPECT_EQ(n.Betreff, "Here is a sample message");
        EXPECT_EQ(n.Absender, "Terry Mahaffey");
        EXPECT_EQ(n.Empfaenger, 1u);
        ASSERT_EQ(n.Anlagen.size(), 1u);
        EXPECT_EQ(n.Anlagen[0].Name, "leah_thumper.jpg");
        EXPECT_EQ(n.Anlagen[0].Groesse, 93142u);

        // The attachment is a JPEG: its data survived decoding and block assembly intact.
        const auto nachricht = datei->Nachricht(n.Nid);
        const auto* daten = PstWert::Finde(nachricht->Attachments()[0]->Properties(), 0x3701);
        ASSERT_NE(daten, nullptr);
        EXPECT_EQ(daten->PropertyType, 0x0102);
        const auto& bytes = *std::get<MapiBytes>(daten->Value);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
        EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
        EXPECT_FALSE(nachricht->Text().empty());
    }
}

TEST(PstFixtures, embedded_message_is_read_through_the_attachment)
{
    auto datei = PstDatei::Oeffne(Fixture("sdk-submessage-unicode.pst"));
    const auto baum = PstTest::LeseBaum(*datei, datei->Postfach());
    const auto* ordner = Ordner(baum, "submessage");
    ASSERT_NE(ordner, nullptr);
    ASSERT_EQ(ordner->Nachrichten.size(), 1u);
    const auto nachricht = datei->Nachricht(ordner->Nachrichten[0].Nid);
    ASSERT_EQ(nachricht->Attachments().size(), 1u);
    const auto eingebettet = nachricht->Attachments()[0]->EmbeddedMessage();
    ASSERT_NE(eingebettet, nullptr);
    EXPECT_EQ(PstWert::Text(eingebettet->Properties(), 0x0037), "This is an embedded message");
    // No object bytes are handed out for an embedded message.
    EXPECT_EQ(PstWert::Finde(nachricht->Attachments()[0]->Properties(), 0x3701), nullptr);
}

TEST(PstFixtures, store_names_mailbox_and_wastebasket)
{
    auto datei = PstDatei::Oeffne(Fixture("ex-mailbox-unicode.pst"));
    EXPECT_EQ(datei->Name(), "Outlook");
    EXPECT_EQ(datei->Postfach().Name(), "Top of Personal Folders");
    ASSERT_TRUE(datei->GeloeschteElemente().has_value());
    EXPECT_EQ(datei->GeloeschteElemente()->Name(), "Deleted Items");
    EXPECT_EQ(datei->Eltern(datei->GeloeschteElemente()->Nid()), datei->Postfach().Nid());
    EXPECT_FALSE(datei->Eltern(0x7FFFFFE1).has_value());
    EXPECT_THROW(datei->Knoten(0x7FFFFFE1), InvalidDataException);

    // Named properties of messages carry their names from the file's map.
    EXPECT_GT(datei->Namen().Anzahl(), 0u);
    const auto baum = PstTest::LeseBaum(*datei, datei->Postfach());
    const auto* inbox = Ordner(baum, "Inbox");
    ASSERT_NE(inbox, nullptr);
    ASSERT_FALSE(inbox->Nachrichten.empty());
    const auto nachricht = datei->Nachricht(inbox->Nachrichten[0].Nid);
    bool benannt = false;
    for (const auto& p : nachricht->Properties()) {
        if (p.PropertyId >= 0x8000 && p.Name) {
            benannt = true;
            EXPECT_FALSE(p.Name->PropertySet.IstLeer());
        }
    }
    EXPECT_TRUE(benannt);
}
