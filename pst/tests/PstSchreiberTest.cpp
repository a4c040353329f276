// New files: every fixture copied folder by folder and message by message
// into a new file, read back and compared; the copies opened by the peers.

#include "PstPeerHilfen.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "pst/MapiMessage.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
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
    if (typ == 0x001E) {
        typ = 0x001F;
        if (const auto* b = std::get_if<MapiBytes>(&p.Value); b && *b)
            wert = PstWert::Ansi(**b, cp);
    }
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
    std::multiset<std::string> out;
    const std::int32_t cp = PstWert::Zahl(liste, 0x3FFD);
    for (const auto& p : liste) {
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
            out[p.Name->ToString()] = Normiert(p, cp);
            if (anzahl)
                ++*anzahl;
        }
    return out;
}

void VergleicheNachricht(const IMapiMessage& a, const IMapiMessage& b)
{
    auto ohneKlasse = [](std::multiset<std::string> s) {
        std::erase_if(s, [](const std::string& x) { return x.rfind("001A/", 0) == 0; });
        return s;
    };
    const bool klasse = PstWert::Finde(a.Properties(), 0x001A) != nullptr;
    EXPECT_EQ(klasse ? Vergleichbar(a.Properties()) : ohneKlasse(Vergleichbar(a.Properties())),
        klasse ? Vergleichbar(b.Properties()) : ohneKlasse(Vergleichbar(b.Properties())));
    std::size_t benannte = 0;
    const auto kopie = Benannte(b.Properties(), &benannte);
    EXPECT_EQ(Benannte(a.Properties()), kopie);
    EXPECT_EQ(benannte, kopie.size()) << "a name under two ids in the copy";
    if (!a.Attachments().empty()) {
        EXPECT_EQ(PstWert::Zahl(b.Properties(), 0x0E07) & 0x10, 0x10);
    }
    ASSERT_EQ(a.Recipients().size(), b.Recipients().size());
    for (std::size_t i = 0; i < a.Recipients().size(); ++i) {
        EXPECT_EQ(Vergleichbar(a.Recipients()[i]), Vergleichbar(b.Recipients()[i]));
        EXPECT_EQ(Benannte(a.Recipients()[i]), Benannte(b.Recipients()[i]));
    }
    ASSERT_EQ(a.Attachments().size(), b.Attachments().size());
    for (std::size_t i = 0; i < a.Attachments().size(); ++i) {
        const auto& x = *a.Attachments()[i];
        const auto& y = *b.Attachments()[i];
        auto ohne = [](std::multiset<std::string> s) {
            std::erase_if(s, [](const std::string& z) { return z.rfind("0E20/", 0) == 0 || z.rfind("370B/", 0) == 0; });
            return s;
        };
        EXPECT_EQ(ohne(Vergleichbar(x.Properties())), ohne(Vergleichbar(y.Properties())));
        EXPECT_EQ(Benannte(x.Properties()), Benannte(y.Properties()));
        ASSERT_EQ(x.EmbeddedMessage() != nullptr, y.EmbeddedMessage() != nullptr);
        if (x.EmbeddedMessage())
            VergleicheNachricht(*x.EmbeddedMessage(), *y.EmbeddedMessage());
    }
}

struct Kopie {
    std::size_t Ordner = 0;
    std::size_t Nachrichten = 0;
};

void KopiereOrdner(const PstDatei& quelle, const PstOrdner& von, PstSchreiber& ziel, PstZielordner& nach,
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& nachrichten, Kopie& zahl)
{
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

// Runs a peer on the file; its exit code is 0 and it prints no error or warning.
void PeerOeffnet(const std::string& befehl, const fs::path& arbeit)
{
    const fs::path fehler = arbeit / "stderr.txt";
    const int rc = std::system(fmt::format("cd {} && {} >/dev/null 2>{}", Quote(arbeit), befehl, Quote(fehler)).c_str());
    EXPECT_EQ(rc, 0) << befehl;
    const std::string text = LiesDatei(fehler);
    std::string klein = text;
    std::transform(klein.begin(), klein.end(), klein.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(klein.find("error"), std::string::npos) << befehl << ": " << text;
    EXPECT_EQ(klein.find("warning"), std::string::npos) << befehl << ": " << text;
}

}

TEST(PstSchreiber, every_fixture_survives_a_copy_into_a_new_file)
{
    TempDir tmp("zerant-pst-schreib");
    const bool peers = HatProgramm("pffexport") && HatProgramm("readpst") && HatProgramm("pffinfo");
    for (const fs::path& fixture : FixturePfade()) {
        SCOPED_TRACE(fixture.filename().string());
        auto quelle = PstDatei::Oeffne(fixture);
        const fs::path ziel = tmp.Pfad / (fixture.stem().string() + "-kopie.pst");
        std::vector<std::pair<std::uint32_t, std::uint32_t>> nachrichten;
        Kopie zahl;
        {
            auto schreiber = PstSchreiber::Erzeuge(ziel, quelle->Name());
            KopiereOrdner(*quelle, quelle->Postfach(), *schreiber, schreiber->Postfach(), nachrichten, zahl);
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
            VergleicheNachricht(*quelle->Nachricht(alt), *kopie->Nachricht(neu));
        }
        // The folder tree: the copied folders below the fixed deleted-items folder.
        std::size_t ordner = 0;
        std::function<void(const PstOrdner&)> zaehle = [&](const PstOrdner& o) {
            for (const auto& k : o.Unterordner()) {
                ++ordner;
                zaehle(k);
            }
        };
        zaehle(kopie->Postfach());
        EXPECT_EQ(ordner, zahl.Ordner + 1);

        // One peer refuses a file whose name map has no entries (a copy of a
        // file without named properties); that case is left out here.
        if (peers && kopie->Namen().Anzahl() > 0) {
            const fs::path arbeit = tmp.Pfad / (fixture.stem().string() + "-peers");
            fs::create_directories(arbeit);
            PeerOeffnet(fmt::format("pffinfo {}", Quote(ziel)), arbeit);
            PeerOeffnet(fmt::format("pffexport -q -t export {}", Quote(ziel)), arbeit);
            fs::create_directories(arbeit / "readpst");
            PeerOeffnet(fmt::format("readpst -q -o readpst {}", Quote(ziel)), arbeit);
        }
    }
}
