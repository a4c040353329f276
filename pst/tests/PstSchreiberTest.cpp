// New files: every fixture copied folder by folder and message by message
// into a new file, read back and compared; the copies opened by the peers.

#include "PstPeerHilfen.h"

#include "base/ByteOrder.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstGeometrie.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstNamen.h"
#include "pst/PstNdb.h"
#include "pst/PstSchreiber.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

namespace {

using PstTest::FixturePfade;
using PstTest::HatProgramm;
using PstTest::Quote;
using PstTest::TempDir;

// Copies mailboxes through the reader and the writer and compares source and copy property by
// property. The comparison helpers turn each value into a line of text, leave out what the writer
// sets itself, and compare named properties by name because ids may differ between files. Other
// tests build their messages in memory, write them, and then look at the raw pages, the name map
// or the subnode ids as well as at the messages read back. Where pffinfo, pffexport and readpst
// are installed, they have to open the results too; without them that part is skipped.
std::string Inhalt(const MapiWert& v)
{
    if (const auto* b = std::get_if<MapiBytes>(&v))
        return *b ? std::string((*b)->begin(), (*b)->end()) : std::string();
    if (const auto* f = std::get_if<MapiFeld<MapiBytes>>(&v)) {
        std::string out;
        if (*f)
            for (const auto& b : **f)
                out += (b ? std::string(b->begin(), b->end()) : std::string()) + '\x01';
        return out;
    }
    return MapiWertText(v);
}

// A property's type and value as the writer keeps them: 8-bit strings as text.
std::string Normiert(const MapiProperty& p, std::int32_t cp)
{
    std::uint16_t typ = p.PropertyType;
    std::string wert = Inhalt(p.Value);
    // The source may hold the text as bytes while the copy has it as Unicode. Both end in the same
    // line: C0 E1 of type 0x001E under code page 1251 becomes "001F=Аб".
    if (typ == 0x001E) {
        typ = 0x001F;
        if (const auto* b = std::get_if<MapiBytes>(&p.Value); b && *b)
            wert = PstWert::Ansi(**b, cp);
    }
    // The multi-valued case needs the same step for each element, and goes through MapiWertText so
    // that its form equals that of a list which was Unicode from the start.
    if (typ == 0x101E && std::holds_alternative<MapiFeld<MapiBytes>>(p.Value)) {
        typ = 0x101F;
        auto texte = std::make_shared<std::vector<std::string>>();
        for (const auto& b : *std::get<MapiFeld<MapiBytes>>(p.Value))
            texte->push_back(b ? PstWert::Ansi(*b, cp) : std::string());
        wert = MapiWertText(MapiFeld<std::string>(texte));
    }
    return fmt::format("{:04X}={}", typ, wert);
}

// What the writer keeps of a property list, as comparable lines; named
// properties (Benannte), the rewritten size and flags left out.
std::multiset<std::string> Vergleichbar(const MapiPropertyListe& liste)
{
    // A multiset ignores the order of the properties but still notices one that is missing or
    // written twice.
    std::multiset<std::string> out;
    // The code page comes from the list itself. Recipients and attachments are therefore decoded
    // by their own 0x3FFD and not by that of the message.
    const std::int32_t cp = PstWert::Zahl(liste, 0x3FFD);
    for (const auto& p : liste) {
        // Type 0x000D stands for an object, whose content is compared as an embedded message
        // instead. 0x67F2 and 0x67F3 belong to table rows and not to the message.
        if (p.PropertyType == 0x000D || p.PropertyId == 0x67F2 || p.PropertyId == 0x67F3 || p.PropertyId == 0x0E08
            || p.PropertyId == 0x0E07 || p.PropertyId >= 0x8000)
            continue;
        out.insert(fmt::format("{:04X}/{}", p.PropertyId, Normiert(p, cp)));
    }
    return out;
}

// Named properties by name. The copy has one id per name: where the source's
// map gives several ids one name (ex-mailbox-unicode.pst), the last one's value is kept.
std::map<std::string, std::string> Benannte(const MapiPropertyListe& liste, std::size_t* anzahl = nullptr)
{
    std::map<std::string, std::string> out;
    const std::int32_t cp = PstWert::Zahl(liste, 0x3FFD);
    for (const auto& p : liste)
        if (p.PropertyId >= 0x8000 && p.Name && p.PropertyType != 0x000D) {
            // A later property of the same name replaces the earlier one, while the counter still
            // rises. A count above the size of the map thus shows that one name occurred under two
            // ids.
            out[p.Name->ToString()] = Normiert(p, cp);
            if (anzahl)
                ++*anzahl;
        }
    return out;
}

// The sides are not interchangeable: a is the source and b the copy. What the writer may add is
// tolerated in b only. An ASSERT here ends just this call, so a caller goes on with its next
// message.
void VergleicheNachricht(const IMapiMessage& a, const IMapiMessage& b)
{
    auto ohneKlasse = [](std::multiset<std::string> s) {
        std::erase_if(s, [](const std::string& x) { return x.rfind("001A/", 0) == 0; });
        return s;
    };
    // If the source has no message class, the copy may still carry one, and 0x001A is dropped from
    // the comparison. If the source has one, it must match.
    const bool klasse = PstWert::Finde(a.Properties(), 0x001A) != nullptr;
    EXPECT_EQ(klasse ? Vergleichbar(a.Properties()) : ohneKlasse(Vergleichbar(a.Properties())),
        klasse ? Vergleichbar(b.Properties()) : ohneKlasse(Vergleichbar(b.Properties())));
    std::size_t benannte = 0;
    const auto kopie = Benannte(b.Properties(), &benannte);
    EXPECT_EQ(Benannte(a.Properties()), kopie);
    EXPECT_EQ(benannte, kopie.size()) << "a name under two ids in the copy";
    if (!a.Attachments().empty()) {
        // The flags are left out of the general comparison, so the one bit that depends on the
        // content, 0x10 for "has attachments", is checked separately.
        EXPECT_EQ(PstWert::Zahl(b.Properties(), 0x0E07) & 0x10, 0x10);
    }
    // The counts are asserted before the loop, as it indexes both lists with the same i.
    ASSERT_EQ(a.Recipients().size(), b.Recipients().size());
    for (std::size_t i = 0; i < a.Recipients().size(); ++i) {
        EXPECT_EQ(Vergleichbar(a.Recipients()[i]), Vergleichbar(b.Recipients()[i]));
        EXPECT_EQ(Benannte(a.Recipients()[i]), Benannte(b.Recipients()[i]));
    }
    ASSERT_EQ(a.Attachments().size(), b.Attachments().size());
    for (std::size_t i = 0; i < a.Attachments().size(); ++i) {
        const auto& x = *a.Attachments()[i];
        const auto& y = *b.Attachments()[i];
        // The size 0x0E20 and the rendering position 0x370B may differ in the copy; everything
        // else about an attachment has to agree.
        auto ohne = [](std::multiset<std::string> s) {
            std::erase_if(s, [](const std::string& z) { return z.rfind("0E20/", 0) == 0 || z.rfind("370B/", 0) == 0; });
            return s;
        };
        EXPECT_EQ(ohne(Vergleichbar(x.Properties())), ohne(Vergleichbar(y.Properties())));
        EXPECT_EQ(Benannte(x.Properties()), Benannte(y.Properties()));
        // Either both sides have an embedded message or neither has; only then may both pointers
        // be followed. The recursion covers messages nested to any depth.
        ASSERT_EQ(x.EmbeddedMessage() != nullptr, y.EmbeddedMessage() != nullptr);
        if (x.EmbeddedMessage())
            VergleicheNachricht(*x.EmbeddedMessage(), *y.EmbeddedMessage());
    }
}

struct Kopie {
    std::size_t Ordner = 0;
    std::size_t Nachrichten = 0;
};

// Copies one folder with its messages first, then goes down into the subfolders. The target folder
// must exist before the call, so each child is created in the argument of the recursive call. The
// starting folder itself is not counted. The pairs collected hold the nid in the source and the
// one in the copy.
void KopiereOrdner(const PstDatei& quelle, const PstOrdner& von, PstSchreiber& ziel, PstZielordner& nach,
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& nachrichten, Kopie& zahl)
{
    // The messages come from the contents table: folder nid with type 0x0E. A folder without that
    // table is passed over, and so is a row whose node does not exist, since there is nothing to
    // copy for it.
    if (const auto inhalt = quelle.KnotenOderNull((von.Nid() & ~0x1Fu) | 0x0E))
        for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt))
            if (quelle.KnotenOderNull(zeile.Kennung)) {
                const auto mail = quelle.Nachricht(zeile.Kennung);
                nachrichten.emplace_back(zeile.Kennung, ziel.Nachricht(&nach, mail.get()));
                ++zahl.Nachrichten;
            }
    for (const PstOrdner& kind : von.Unterordner()) {
        ++zahl.Ordner;
        KopiereOrdner(quelle, kind, ziel, ziel.Ordner(&nach, kind.Name(), kind.Klasse()), nachrichten, zahl);
    }
}

}

TEST(PstSchreiber, every_fixture_survives_a_copy_into_a_new_file)
{
    TempDir tmp("zerant-pst-schreib");
    const bool peers = HatProgramm("pffexport") && HatProgramm("readpst") && HatProgramm("pffinfo");
    for (const fs::path& fixture : FixturePfade()) {
        SCOPED_TRACE(fixture.filename().string());
        auto quelle = PstDatei::Oeffne(fixture);
        const fs::path ziel = tmp.Pfad() / (fixture.stem().string() + "-kopie.pst");
        std::vector<std::pair<std::uint32_t, std::uint32_t>> nachrichten;
        Kopie zahl;
        {
            auto schreiber = PstSchreiber::Erzeuge(ziel, quelle->Name());
            KopiereOrdner(*quelle, quelle->Postfach(), *schreiber, schreiber->Postfach(), nachrichten, zahl);
            // Until it is closed, the new file does not appear under its final name, so an aborted
            // run leaves no half-written PST there. Afterwards the side file ending in ".neu" must
            // be gone.
            EXPECT_FALSE(fs::exists(ziel));
            schreiber->Abschliessen();
        }
        ASSERT_TRUE(fs::exists(ziel));
        EXPECT_FALSE(fs::exists(fs::path(ziel.string() + ".neu")));

        auto kopie = PstDatei::Oeffne(ziel);
        EXPECT_EQ(kopie->Name(), quelle->Name());
        EXPECT_EQ(kopie->Postfach().Name(), "Oberste Ebene der PST-Datendatei");
        for (const auto& [alt, neu] : nachrichten) {
            SCOPED_TRACE(fmt::format("{:#x} -> {:#x}", alt, neu));
            // Both files are read afresh for each pair, so the comparison sees what was stored and
            // not what the writer still had in memory.
            VergleicheNachricht(*quelle->Nachricht(alt), *kopie->Nachricht(neu));
        }
        // The folder tree: the copied folders below the fixed deleted-items folder.
        std::size_t ordner = 0;
        // A std::function is needed because the lambda calls itself by name. The folder it starts
        // with is not counted, which matches how KopiereOrdner counts.
        std::function<void(const PstOrdner&)> zaehle = [&](const PstOrdner& o) {
            for (const auto& k : o.Unterordner()) {
                ++ordner;
                zaehle(k);
            }
        };
        zaehle(kopie->Postfach());
        // One more than was copied: the writer adds the deleted-items folder on its own. For 5
        // copied folders the tree has 6.
        EXPECT_EQ(ordner, zahl.Ordner + 1);

        // Both peers list the same folders, items, subjects, senders,
        // recipients and attachments as our reader finds in the copy.
        if (peers) {
            const std::string name = fixture.filename().string();
            const fs::path arbeit = tmp.Pfad() / (fixture.stem().string() + "-pffinfo");
            fs::create_directories(arbeit);
            PstTest::PeerOeffnet(fmt::format("pffinfo {}", Quote(ziel)), arbeit);
            // The exporter types the copies of the contacts it cannot
            // type in the source: none of the source's differences apply.
            PstTest::VergleicheMitPffexport(ziel, "", true);
            PstTest::VergleicheMitReadpst(ziel, name, true);
        }
    }
}

namespace {

// The name stays empty; callers that want a named property set it afterwards.
MapiProperty Prop(std::uint16_t id, std::uint16_t type, MapiWert v)
{
    return MapiProperty { id, type, std::move(v), std::nullopt };
}

// Builds a complete small message: sender in both property groups, a body derived from the
// subject, one named property and any number of recipients. The defaults give one recipient and no
// attachment.
std::shared_ptr<MapiMessage> Mail(const std::string& betreff, MapiAnlagenListe anlagen = {}, std::size_t empfaenger = 1)
{
    // A name in a property set of its own, kept in the map's GUID stream.
    static const Guid kEigene = Guid::NewGuid();
    MapiProperty benannt = Prop(0x8000, 0x001F, std::string("Wert"));
    benannt.Name = NamedPropertyName { kEigene, 0x8501, std::nullopt };
    MapiEmpfaengerListe liste;
    for (std::size_t i = 0; i < empfaenger; ++i)
        liste.push_back({ Prop(0x3001, 0x001F, fmt::format("Empfänger {}", i)),
            Prop(0x3003, 0x001F, fmt::format("e{}@example.org", i)), Prop(0x0C15, 0x0003, std::int32_t { 1 }) });
    return std::make_shared<MapiMessage>(
        MapiPropertyListe { Prop(0x0037, 0x001F, betreff), Prop(0x0C1A, 0x001F, std::string("Absender")),
            Prop(0x0C1E, 0x001F, std::string("SMTP")), Prop(0x0C1F, 0x001F, std::string("absender@example.org")),
            Prop(0x0042, 0x001F, std::string("Absender")), Prop(0x0064, 0x001F, std::string("SMTP")),
            Prop(0x0065, 0x001F, std::string("absender@example.org")),
            Prop(0x1000, 0x001F, "Text von " + betreff), benannt },
        std::move(liste), std::move(anlagen));
}

std::shared_ptr<MapiAttachment> Anlage(const std::string& name, std::size_t groesse)
{
    std::vector<std::uint8_t> daten(groesse);
    // The quotient breaks the repetition after 256 bytes: 8192 * 31 ends in the byte 0, and adding
    // 1 makes it differ from the byte at 0. Blocks put together in the wrong order thus change the
    // content.
    for (std::size_t i = 0; i < groesse; ++i)
        daten[i] = static_cast<std::uint8_t>(i * 31 + i / 8191);
    return std::make_shared<MapiAttachment>(MapiPropertyListe { Prop(0x3701, 0x0102, AlsBytes(std::move(daten))),
        Prop(0x3707, 0x001F, name), Prop(0x3705, 0x0003, std::int32_t { 1 }) });
}

// Returns the level of a tree's root page. The header holds the page's file offset at
// wurzelStelle, and byte 491 of the page is its level, where 0 is a leaf. An offset outside the
// file makes at() throw instead of reading wild memory.
std::uint8_t Ebene(const std::vector<std::uint8_t>& datei, std::size_t wurzelStelle)
{
    const auto ib = Lies<std::uint64_t>(datei, wurzelStelle);
    return datei.at(ib + 491);
}

}

// One file with what only large inputs reach: a value over 8 MB (a data tree of
// two levels), a message with more subnodes than one subnode block holds, many
// allocation regions and node and block trees of three levels.
TEST(PstSchreiber, large_values_many_subnodes_and_deep_trees)
{
    TempDir tmp("zerant-pst-gross");
    const fs::path ziel = tmp.Pfad() / "gross.pst";
    // An XBLOCK lists up to 1021 data blocks of 8176 bytes, 8,347,696 in all. 9,000,000 bytes need
    // 1101 blocks and so a second level above them.
    constexpr std::size_t kGross = 9'000'000;
    std::uint32_t grosseNid = 0;
    std::uint32_t vieleNid = 0;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<MapiMessage>>> geschrieben;
    {
        auto schreiber = PstSchreiber::Erzeuge(ziel, "Gross");
        auto& eingang = schreiber->Ordner(&schreiber->Postfach(), "Posteingang", "IPF.Note");
        // eingang is used again after this call, so a reference returned by Ordner has to stay
        // valid while further folders are created.
        auto& archiv = schreiber->Ordner(&eingang, "Archiv", "IPF.Note");
        // Enough rows in one folder that part of them waits in the temporary file.
        for (std::size_t i = 0; i < 900; ++i) {
            // Subjects that begin with a non-ASCII character too.
            auto mail = Mail(i % 7 == 0 ? fmt::format("Über {}", i) : fmt::format("Nachricht {}", i));
            // Every eighth message goes to the subfolder: 113 to archiv and 787 to eingang, taking
            // turns, so the rows of two tables grow side by side. The message is kept with its nid
            // for the comparison at the end.
            geschrieben.emplace_back(schreiber->Nachricht(i % 8 ? &eingang : &archiv, mail.get()), mail);
        }
        auto gross = Mail("Groß", { Anlage("gross.bin", kGross) });
        grosseNid = schreiber->Nachricht(&eingang, gross.get());
        geschrieben.emplace_back(grosseNid, gross);
        MapiAnlagenListe viele;
        for (std::size_t i = 0; i < 400; ++i)
            viele.push_back(Anlage(fmt::format("a{}.txt", i), 10 + i));
        // 400 attachments and 60 recipients: each attachment is a subnode of its own, which is
        // what pushes the list of subnodes past one block.
        auto mitVielen = Mail("Viele Anlagen", viele, 60);
        vieleNid = schreiber->Nachricht(&archiv, mitVielen.get());
        geschrieben.emplace_back(vieleNid, mitVielen);
        schreiber->Abschliessen();
    }

    const std::vector<std::uint8_t> bytes = [&] {
        const std::string text = LiesDatei(ziel);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }();
    const PstGeometrie& g = PstGeometrie::Normal;
    // The file must reach into the region with index 37, so space was taken from many regions in
    // turn.
    EXPECT_GT(bytes.size(), g.Anfang(37));
    // Behind the header area the file consists of whole regions, even if the last one is only
    // partly used.
    EXPECT_EQ((bytes.size() - g.ErsterBereich) % g.Bereichsgroesse, 0u);
    // Regions count from 0, hence the minus 1. For a file with a single region this gives the
    // start of the first one, the value the header of an empty file shows.
    EXPECT_EQ(Lies<std::uint64_t>(bytes, 192), g.Anfang((bytes.size() - g.ErsterBereich) / g.Bereichsgroesse - 1));
    // Offsets 224 and 240 hold the positions of the two root pages. A root at level 2 has one
    // level of inner pages and the leaves below it, three levels in total.
    EXPECT_GE(Ebene(bytes, 224), 2); // node tree
    EXPECT_GE(Ebene(bytes, 240), 2); // block tree

    auto datei = PstDatei::Oeffne(ziel);
    const PstNdb& ndb = datei->Ndb();
    const auto viele = ndb.Knoten(vieleNid);
    ASSERT_TRUE(viele);
    const auto siblock = ndb.Block(viele->BidUnter);
    // The first byte is the block type and the second its level: type 2 with level 1 is a list of
    // lists, whereas a single list would have level 0.
    EXPECT_EQ(siblock.at(0), 0x02);
    EXPECT_EQ(siblock.at(1), 1) << "subnodes of one message in an SIBLOCK";
    PstKnoten grossKnoten(ndb, *ndb.Knoten(grosseNid));
    bool xxblock = false;
    // Low bits 0x05 mark an attachment's subnode. The file content lies one step further down, as
    // a subnode of the attachment.
    for (const auto& [nid, eintrag] : grossKnoten.Unter())
        if ((nid & 0x1F) == 0x05) {
            PstKnoten anlage(ndb, eintrag);
            // Bit 1 of a block id marks an internal block. Only such a block starts with type and
            // level; in a plain data block these two bytes are content and could match by chance.
            for (const auto& [unterNid, wert] : anlage.Unter())
                if (const auto b = ndb.Block(wert.BidDaten); wert.BidDaten & 2)
                    xxblock = xxblock || (b.at(0) == 0x01 && b.at(1) == 2);
        }
    EXPECT_TRUE(xxblock) << "a value over 8 MB in an XXBLOCK";

    for (const auto& [nid, mail] : geschrieben) {
        SCOPED_TRACE(fmt::format("{:#x}", nid));
        VergleicheNachricht(*mail, *datei->Nachricht(nid));
    }
    // Held in a variable because daten points into this message; taken from a temporary, the
    // pointer would dangle.
    const auto gross = datei->Nachricht(grosseNid);
    ASSERT_EQ(gross->Attachments().size(), 1u);
    const auto* daten = std::get_if<MapiBytes>(&PstWert::Finde(gross->Attachments()[0]->Properties(), 0x3701)->Value);
    ASSERT_TRUE(daten && *daten);
    // The loop above filled the indices 0 to 899, so the message with the large attachment is at
    // 900. If the number of messages changes, this index has to follow.
    EXPECT_EQ(**daten, **std::get_if<MapiBytes>(&PstWert::Finde(geschrieben[900].second->Attachments()[0]->Properties(), 0x3701)->Value));

    if (HatProgramm("pffinfo") && HatProgramm("pffexport") && HatProgramm("readpst")) {
        PstTest::PeerOeffnet(fmt::format("pffinfo {}", Quote(ziel)), tmp.Pfad());
        PstTest::VergleicheMitPffexport(ziel, "", true);
        // The converter writes no attachment of a message whose subnodes
        // need a second level (more than 340), although it reads the rest.
        std::multiset<std::pair<std::string, std::size_t>> anlagen;
        // The set sorts by name as text, not by number: a0.txt, a1.txt, a10.txt, a100.txt. The
        // expected line is built in that order, with sizes of 10 + i.
        for (std::size_t i = 0; i < 400; ++i)
            anlagen.emplace(fmt::format("a{}.txt", i), 10 + i);
        std::string text = "Mail | Viele Anlagen | Absender |";
        for (const auto& [name, groesse] : anlagen)
            text += fmt::format(" [{} {}]", name, groesse);
        PstTest::VergleicheMitReadpst(ziel, "", true, { { "Gross/Posteingang/Archiv", text, "Mail | Viele Anlagen | Absender |" } });
    }
}

namespace {

// Unlike Mail, the caller decides which names the message carries. The ids are simply numbered
// from 0x8000 by position and hold only within this message; the file may assign others.
std::shared_ptr<MapiMessage> MailMitNamen(const std::string& betreff, const std::vector<NamedPropertyName>& namen)
{
    MapiPropertyListe p { Prop(0x0037, 0x001F, betreff), Prop(0x0C1A, 0x001F, std::string("Absender")),
        Prop(0x0042, 0x001F, std::string("Absender")), Prop(0x1000, 0x001F, "Text von " + betreff) };
    for (std::size_t i = 0; i < namen.size(); ++i) {
        MapiProperty benannt = Prop(static_cast<std::uint16_t>(0x8000 + i), 0x001F, fmt::format("Wert {}", i));
        benannt.Name = namen[i];
        p.push_back(std::move(benannt));
    }
    MapiEmpfaengerListe empfaenger { { Prop(0x3001, 0x001F, std::string("Empfänger")),
        Prop(0x3003, 0x001F, std::string("e@example.org")), Prop(0x0C15, 0x0003, std::int32_t { 1 }) } };
    return std::make_shared<MapiMessage>(std::move(p), std::move(empfaenger), MapiAnlagenListe {});
}

// Does nothing unless all three programs are installed, so the tests also run on a machine without
// them.
void PeersOeffnen(const fs::path& datei, const fs::path& arbeit)
{
    if (!HatProgramm("pffinfo") || !HatProgramm("pffexport") || !HatProgramm("readpst"))
        return;
    fs::create_directories(arbeit);
    PstTest::PeerOeffnet(fmt::format("pffinfo {}", Quote(datei)), arbeit);
    PstTest::VergleicheMitPffexport(datei, "", true);
    PstTest::VergleicheMitReadpst(datei, "", true);
}

}

// Other readers refuse a name map without an entry or without a GUID: a map
// that has no GUID of its own ends in one unused placeholder, which neither
// our reader nor later edits take for a name.
TEST(PstSchreiber, a_name_map_without_a_property_set_of_its_own_ends_in_a_placeholder)
{
    const Guid eigene = Guid::Parse("6ed8da90-450b-101b-98da-00aa003f1305");
    // One row of the table below: the names each message carries, and whether the writer is
    // expected to close the map with a placeholder.
    struct Fall {
        const char* Name;
        std::vector<NamedPropertyName> Namen;
        bool Platzhalter;
    };
    const Fall faelle[] = {
        { "ohne", {}, true },
        { "mapi", { { NamedPropertyName::PsMapi, 0x8540, std::nullopt },
                      { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("Keywords") } },
            true },
        { "eigen", { { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("Keywords") },
                       { eigene, 0x8501, std::nullopt } },
            false },
    };
    const NamedPropertyName spaeter { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("Zerant-Spaeter") };
    {
        SCOPED_TRACE("leer");
        TempDir tmp("zerant-pst-namen-leer");
        PstSchreiber::Erzeuge(tmp.Pfad() / "leer.pst", "Leer")->Abschliessen();
        // Even a file without any message counts one entry, and that is the placeholder.
        EXPECT_EQ(PstDatei::Oeffne(tmp.Pfad() / "leer.pst")->Namen().Anzahl(), 1u);
        PeersOeffnen(tmp.Pfad() / "leer.pst", tmp.Pfad() / "peers");
    }
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.Name);
        TempDir tmp(std::string("zerant-pst-namen-") + f.Name);
        const fs::path ziel = tmp.Pfad() / "namen.pst";
        std::vector<std::pair<std::uint32_t, std::shared_ptr<MapiMessage>>> geschrieben;
        std::uint32_t ordnerNid = 0;
        {
            auto schreiber = PstSchreiber::Erzeuge(ziel, f.Name);
            auto& ordner = schreiber->Ordner(&schreiber->Postfach(), "Posteingang", "IPF.Note");
            ordnerNid = ordner.Nid();
            for (int i = 0; i < 2; ++i) {
                auto mail = MailMitNamen(fmt::format("Nachricht {}", i), f.Namen);
                geschrieben.emplace_back(schreiber->Nachricht(&ordner, mail.get()), mail);
            }
            schreiber->Abschliessen();
        }

        std::size_t anzahl = 0;
        {
            auto datei = PstDatei::Oeffne(ziel);
            const MsgNamen& namen = datei->Namen();
            anzahl = namen.Anzahl();
            // Both messages carry the same names, yet each is counted once: 0 + 1 = 1 for "ohne",
            // 2 + 1 = 3 for "mapi" and 2 + 0 = 2 for "eigen".
            ASSERT_EQ(anzahl, f.Namen.size() + (f.Platzhalter ? 1 : 0));
            // Node 0x61 holds the name map. It is read raw, since the streams themselves are
            // checked here: eight bytes per entry and sixteen per GUID.
            const auto roh = PstLtp::Eigenschaften(*datei->Knoten(0x61), PstLtp::Werte::Roh);
            const auto guids = PstNamen::Bytes(roh, PstNamenkarte::kGuidStrom);
            EXPECT_EQ(PstNamen::Bytes(roh, PstNamenkarte::kEintragStrom).size(), 8 * anzahl);
            if (f.Platzhalter) {
                EXPECT_EQ(guids, std::vector<std::uint8_t>(16, 0));
                // The placeholder is a numeric entry (id 0), not an empty string name.
                if (f.Namen.empty()) {
                    EXPECT_TRUE(PstNamen::Bytes(roh, PstNamenkarte::kNamenStrom).empty());
                }
                // Ids follow the position in the map, so the placeholder, being last, has 0x8000 +
                // anzahl - 1: 0x8000 for "ohne" and 0x8002 for "mapi".
                EXPECT_TRUE(namen.Name(static_cast<std::uint32_t>(0x8000 + anzahl - 1))->PropertySet.IstLeer());
            } else {
                // The stream holds the set of our own and nothing else. The well-known sets are
                // not stored in it, which is why "mapi" needs a placeholder although it has two
                // names.
                EXPECT_EQ(guids, std::vector<std::uint8_t>(eigene.Bytes().begin(), eigene.Bytes().end()));
            }
            for (const auto& [nid, mail] : geschrieben)
                VergleicheNachricht(*mail, *datei->Nachricht(nid));
        }
        PeersOeffnen(ziel, tmp.Pfad() / "neu");

        // A message added later gets the index after the placeholder.
        std::vector<NamedPropertyName> mehr = f.Namen;
        mehr.push_back(spaeter);
        const auto mail = MailMitNamen("Später", mehr);
        std::uint32_t nid = 0;
        {
            auto bearbeiter = PstBearbeiter::Oeffne(ziel);
            nid = bearbeiter->Hinzufuegen(ordnerNid, mail.get());
            // The editor is closed before the file is opened again, so the reader sees the
            // finished state.
            bearbeiter->Dispose();
        }
        auto datei = PstDatei::Oeffne(ziel);
        EXPECT_EQ(datei->Namen().Anzahl(), anzahl + 1);
        const auto gelesen = datei->Nachricht(nid);
        VergleicheNachricht(*mail, *gelesen);
        const auto& p = gelesen->Properties();
        const auto it = std::find_if(p.begin(), p.end(), [&](const MapiProperty& q) { return q.Name == spaeter; });
        ASSERT_NE(it, p.end());
        // The id shows that the placeholder keeps its place and is not reused: 0x8001 for "ohne",
        // 0x8003 for "mapi" and 0x8002 for "eigen".
        EXPECT_EQ(it->PropertyId, 0x8000 + anzahl);
        PeersOeffnen(ziel, tmp.Pfad() / "bearbeitet");
    }
}

namespace {

// Every numbered subnode nid anywhere below the node, counted.
void SammleNids(const PstNdb& ndb, std::uint64_t bidUnter, int tiefe, std::map<std::uint32_t, int>& nids)
{
    // A block id of 0 means there are no subnodes. The depth limit ends the walk even if a damaged
    // file pointed back to itself.
    if (bidUnter == 0 || tiefe > 8)
        return;
    for (const auto& [nid, e] : ndb.Unterknoten(bidUnter)) {
        // Indices below 1024 belong to fixed nids such as the recipient table 0x692, with 0x692 >>
        // 5 = 52. An embedded message has its own under the same number, so they may repeat.
        if ((nid >> 5) >= 1024)
            ++nids[nid];
        SammleNids(ndb, e.BidUnter, tiefe + 1, nids);
    }
}

std::vector<std::uint32_t> Doppelte(const fs::path& pfad, std::uint32_t nid)
{
    const auto datei = PstDatei::Oeffne(pfad);
    std::map<std::uint32_t, int> nids;
    SammleNids(datei->Ndb(), datei->Ndb().Knoten(nid)->BidUnter, 0, nids);
    std::vector<std::uint32_t> out;
    for (const auto& [n, anzahl] : nids)
        if (anzahl > 1)
            out.push_back(n);
    // Guards the result: a walk that found nothing would report no duplicates either.
    EXPECT_GT(nids.size(), 6u);
    return out;
}

}

// Readers that gather all subnodes below a message into one list find a
// value by its nid alone: no nid appears twice in a message's trees, as
// written, nor once its states were rewritten beside the kept attachments.
TEST(PstSchreiber, a_messages_subnodes_have_nids_of_their_own_throughout)
{
    TempDir tmp("zerant-pst-nids");
    const fs::path ziel = tmp.Pfad() / "nids.pst";
    auto eingebettet = Mail("Innen", { Anlage("innen.bin", 5000) });
    // Both attachments exceed the 3580 bytes of a heap allocation and so need subnodes. The third,
    // with method 5, nests a message that has such a value itself, which puts nids on several
    // depths.
    MapiAnlagenListe anlagen { Anlage("a.bin", 5000), Anlage("b.bin", 9000),
        std::make_shared<MapiAttachment>(MapiPropertyListe { Prop(0x3705, 0x0003, std::int32_t { 5 }),
                                             Prop(0x3001, 0x001F, std::string("Innen")) },
            eingebettet) };
    MapiPropertyListe p = Mail("Aussen")->Properties();
    // The short body is removed before the long one is added, or the message would hold 0x1000
    // twice. 6000 characters are 12000 bytes in UTF-16, too many for the heap, so the body takes a
    // nid as well.
    std::erase_if(p, [](const MapiProperty& q) { return q.PropertyId == 0x1000; });
    p.push_back(Prop(0x1000, 0x001F, std::string(6000, 'x')));
    const MapiMessage mail(std::move(p), Mail("Aussen")->Recipients(), std::move(anlagen));
    std::uint32_t nid = 0;
    {
        auto schreiber = PstSchreiber::Erzeuge(ziel, "Nids");
        nid = schreiber->Nachricht(&schreiber->Ordner(&schreiber->Postfach(), "Posteingang", "IPF.Note"), &mail);
        schreiber->Abschliessen();
    }
    EXPECT_EQ(Doppelte(ziel, nid), std::vector<std::uint32_t> {});
    VergleicheNachricht(mail, *PstDatei::Oeffne(ziel)->Nachricht(nid));
    {
        auto bearbeiter = PstBearbeiter::Oeffne(ziel);
        // Changing the read state rewrites the message's own properties while the attachments keep
        // their subnodes. Numbers handed out anew could meet the old ones here.
        bearbeiter->SetzeGelesen(nid, true);
        bearbeiter->Dispose();
    }
    EXPECT_EQ(Doppelte(ziel, nid), std::vector<std::uint32_t> {});
    const auto gelesen = PstDatei::Oeffne(ziel)->Nachricht(nid);
    // Unique nids alone are not enough: body and attachments must still lead to their own content
    // after the edit.
    EXPECT_EQ(gelesen->Text(), std::string(6000, 'x'));
    ASSERT_EQ(gelesen->Attachments().size(), 3u);
    // Only the first two attachments have data in 0x3701; the third is the embedded message.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Inhalt(PstWert::Finde(gelesen->Attachments()[i]->Properties(), 0x3701)->Value),
            Inhalt(PstWert::Finde(mail.Attachments()[i]->Properties(), 0x3701)->Value));
}
