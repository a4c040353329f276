/*
 * Opens the fixture mailboxes with PstDatei and checks what the reader makes of them, from walks
 * over the whole directory to exact values in two known files. LeseBaum turns a folder and what
 * lies below it into a flat list of dumps, and the node ids in those dumps lead back into the open
 * file through Nachricht. One test compares two readers over the same content, one on the file and
 * one on a rewritten copy in memory. No test writes to a fixture or shares an open file with
 * another test.
 */
#include "PstAenderungHilfen.h"
#include "PstBaumDump.h"
#include "PstPeerHilfen.h"
#include "PstTestDatei.h"

#include "base/Exception.h"
#include "pst/PstKnoten.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / name;
}

// The result points into baum, so it is good only while that vector lives unchanged. A path that
// is not there gives null, which callers assert on before use.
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
        // The texts are thrown away: the test is that reading every body raises no exception, as
        // gtest reports one as a failure under the traced file name.
        for (const auto& o : baum)
            for (const auto& n : o.Nachrichten)
                datei->Nachricht(n.Nid)->Text();
    }
}

// Each fixture written again in the ANSI layout, block for block: every
// folder, message, recipient count, attachment and body reads the same
// through 32-bit ids, offsets and entries.
TEST(PstFixtures, every_file_reads_the_same_written_as_ansi)
{
    // Flattens a file into one string, so a single comparison covers order, nesting and values. A
    // body enters as its length, not as its text.
    const auto text = [](const PstDatei& datei) {
        std::string out;
        // The walk starts at the root folder, not at Postfach(), so folders beside the mailbox are
        // compared too.
        for (const auto& o : PstTest::LeseBaum(datei, PstOrdner(datei, PstNid::kWurzelordner))) {
            out += fmt::format("{} {:X}\n", o.Pfad, o.Nid);
            for (const auto& n : o.Nachrichten) {
                out += fmt::format("  {:X} {} | {} | {} |", n.Nid, n.Betreff, n.Absender, n.Empfaenger);
                for (const auto& a : n.Anlagen)
                    out += fmt::format(" [{} {} {}]", a.Name, a.Groesse, a.Eingebettet);
                out += fmt::format(" {}\n", datei.Nachricht(n.Nid)->Text().size());
            }
        }
        return out;
    };
    for (const auto& pfad : PstTest::FixturePfade()) {
        SCOPED_TRACE(pfad.filename().string());
        const auto unicode = PstDatei::Oeffne(pfad);
        const auto ansi = PstDatei::Oeffne(PstNdb::Oeffne(std::make_shared<PstSpeicherStrom>(
                                               PstTest::Umgeschrieben(PstTest::LiesBytes(pfad), PstTest::Ansi, 2)),
            PstStromBesitz::Uebernommen));
        // Shows that the rewritten copy really is taken for the other layout; without this the
        // comparisons below could pass on two readers of the same kind.
        EXPECT_EQ(ansi->Ndb().Variante(), 0);
        EXPECT_EQ(ansi->Name(), unicode->Name());
        EXPECT_EQ(text(*ansi), text(*unicode));
    }
}

TEST(PstFixtures, embedded_messages_are_read_through_their_attachments)
{
    auto datei = PstDatei::Oeffne(Fixture("ex-mailbox2-unicode.pst"));
    const auto baum = PstTest::LeseBaum(*datei, datei->Postfach());
    const auto* ordner = Ordner(baum, "Inbox");
    ASSERT_NE(ordner, nullptr);
    auto it = std::find_if(ordner->Nachrichten.begin(), ordner->Nachrichten.end(),
        [](const auto& n) { return n.Betreff == "this message contains embedded MSG"; });
    ASSERT_NE(it, ordner->Nachrichten.end());
    // Both counts are asserted because the loop indexes the dump and the message's own attachments
    // with the same i.
    ASSERT_EQ(it->Anlagen.size(), 2u);
    const auto nachricht = datei->Nachricht(it->Nid);
    ASSERT_EQ(nachricht->Attachments().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(it->Anlagen[i].Eingebettet);
        const auto eingebettet = nachricht->Attachments()[i]->EmbeddedMessage();
        ASSERT_NE(eingebettet, nullptr);
        // Subjects count from 1 while i counts from 0: attachment 0 must hold "message 1",
        // attachment 1 "message 2". This also pins the order of the attachments.
        EXPECT_EQ(PstWert::Text(eingebettet->Properties(), 0x0037), "message " + std::to_string(i + 1));
        // No object bytes are handed out for an embedded message.
        EXPECT_EQ(PstWert::Finde(nachricht->Attachments()[i]->Properties(), 0x3701), nullptr);
    }
}

TEST(PstFixtures, store_names_mailbox_and_wastebasket)
{
    auto datei = PstDatei::Oeffne(Fixture("ex-mailbox-unicode.pst"));
    EXPECT_EQ(datei->Name(), PstWert::Text(datei->Speicher(), 0x3001).value_or(""));
    EXPECT_FALSE(datei->Name().empty());
    EXPECT_EQ(datei->Postfach().Name(), "Top of Personal Folders");
    ASSERT_TRUE(datei->GeloeschteElemente().has_value());
    EXPECT_EQ(datei->GeloeschteElemente()->Name(), "Deleted Items");
    EXPECT_EQ(datei->Eltern(datei->GeloeschteElemente()->Nid()), datei->Postfach().Nid());
    // The same unknown id is answered in two ways: Eltern gives an empty optional, Knoten throws.
    EXPECT_FALSE(datei->Eltern(0x7FFFFFE1).has_value());
    EXPECT_THROW(datei->Knoten(0x7FFFFFE1), InvalidDataException);

    // Named properties of messages carry their names from the file's map.
    EXPECT_GT(datei->Namen().Anzahl(), 0u);
    const auto baum = PstTest::LeseBaum(*datei, datei->Postfach());
    const auto* inbox = Ordner(baum, "Inbox");
    ASSERT_NE(inbox, nullptr);
    ASSERT_FALSE(inbox->Nachrichten.empty());
    const auto nachricht = datei->Nachricht(inbox->Nachrichten[0].Nid);
    // Set by the first named property found. Without it the loop would also pass on a message that
    // has no names at all.
    bool benannt = false;
    for (const auto& p : nachricht->Properties()) {
        // Property ids from 0x8000 up are the range that MAPI maps to names; lower ids have a
        // fixed meaning.
        if (p.PropertyId >= 0x8000 && p.Name) {
            benannt = true;
            EXPECT_FALSE(p.Name->PropertySet.IstLeer());
        }
    }
    EXPECT_TRUE(benannt);
}
