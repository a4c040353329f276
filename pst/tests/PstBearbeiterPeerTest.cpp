// After each kind of edit, two independent readers of the format read the
// changed file without complaint and show the change: the folders, the
// items in each folder with their subjects and read state.

#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"

#include "pst/PstArchivierer.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstLtpAenderung.h"

#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;
namespace fs = std::filesystem;

namespace {

// Folder path below the top folder -> "subject|read" of each item.
using Baum = std::map<std::string, std::multiset<std::string>>;

std::string Eintrag(const std::string& betreff, bool gelesen)
{
    return betreff + (gelesen ? "|gelesen" : "|ungelesen");
}

Baum Unserer(const PstDatei& d)
{
    Baum out;
    JederOrdner(d.Postfach(), "", UnterPfad, [&](const PstOrdner& o, const std::string& pfad) {
        auto& items = out[pfad];
        for (const PstZeile& z : Zeilen(d, o.Nid()))
            items.insert(Eintrag(PstWert::Text(z.Zellen, 0x0037).value_or(""), PstWert::Zahl(z.Zellen, 0x0E07) & 1));
        const Ordnerstand s = Stand(d, o.Nid());
        EXPECT_EQ(s.Eigen, s.Inhalt) << pfad;
        EXPECT_EQ(s.Zeile, s.Inhalt) << pfad;
        return true;
    });
    return out;
}

// What the exporting reader wrote to export: one folder per folder, one per
// item with its headers and flags.
Baum VonPffexport(const fs::path& export_, const std::string& oberster)
{
    Baum out;
    const fs::path oben = export_ / oberster;
    for (const auto& e : fs::recursive_directory_iterator(oben)) {
        if (!e.is_directory())
            continue;
        const std::string name = e.path().filename().string();
        if (const auto h = PstTest::Kopfdatei(e.path())) {
            const std::string pfad = fs::relative(e.path().parent_path(), oben).string();
            out[pfad == "." ? "" : "/" + pfad].insert(
                Eintrag(Kopfzeile(*h, "Subject"), Kopfzeile(*h, "Flags").find("(Read") != std::string::npos));
        } else if (name.rfind("Message", 0) != 0 && name != "Attachments") {
            out[ "/" + fs::relative(e.path(), oben).string()];
        }
    }
    out[""];
    return out;
}

// What the converter wrote to ziel: one .eml per item, only for folders with items.
Baum VonReadpst(const fs::path& ziel, const std::string& speicher)
{
    Baum out;
    const fs::path oben = ziel / speicher;
    if (!fs::exists(oben))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(oben)) {
        if (!e.is_regular_file() || e.path().extension() != ".eml")
            continue;
        const std::string pfad = fs::relative(e.path().parent_path(), oben).string();
        out[pfad == "." ? "" : "/" + pfad].insert(
            Eintrag(Kopfzeile(e.path(), "Subject"), Kopfzeile(e.path(), "Status").find('R') != std::string::npos));
    }
    return out;
}

Baum OhneLeere(const Baum& b)
{
    Baum out;
    for (const auto& [pfad, items] : b)
        if (!items.empty())
            out[pfad] = items;
    return out;
}

}

TEST(PstBearbeiterPeers, read_the_file_after_every_kind_of_edit)
{
    const bool pff = HatProgramm("pffexport");
    const bool rp = HatProgramm("readpst");
    if (!pff && !rp)
        GTEST_SKIP() << "pffexport und readpst fehlen (Pakete pff-tools, pst-utils)";
    TempDir tmp("zerant-bearbeiter-peers");
    const fs::path pst = tmp.Pfad() / "probe.pst";
    {
        const auto bytes = Beispieldatei();
        std::ofstream(pst, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto b = PstBearbeiter::Oeffne(pst);
    const auto d = b->Datei();
    const std::uint32_t postfach = d->Postfach().Nid();
    const std::string oberster = d->Postfach().Name();
    const std::string speicher = d->Name();
    const std::uint32_t ein = Unterordner(*d, postfach, "Posteingang");
    const std::uint32_t projekte = Unterordner(*d, ein, "Projekte");
    const std::uint32_t kalender = Unterordner(*d, postfach, "Kalender");
    std::vector<std::uint32_t> mails;
    for (const PstZeile& z : Zeilen(*d, ein))
        mails.push_back(z.Kennung);
    std::uint32_t neuerOrdner = 0;
    const NamedPropertyName benannt { Guid::Parse("00020329-0000-0000-C000-000000000046"), std::nullopt, std::string("Stichwort") };

    const std::vector<std::pair<std::string, std::function<void()>>> schritte {
        { "gelesen", [&] { b->SetzeGelesen(mails[0], true); } },
        { "ungelesen", [&] { b->SetzeGelesen(mails[4], false); } },
        { "gekennzeichnet", [&] { b->SetzeKennzeichen(mails[1], true); } },
        { "verschoben", [&] { b->Verschiebe(mails[2], projekte); } },
        { "gelöscht", [&] { b->Loesche(mails[3]); } },
        { "hinzugefügt", [&] { b->Hinzufuegen(ein, Mail("Neu mit Namen", false, Tag(2025, 1, 1), { Wert(0x8000, 0x001F, std::string("x"), benannt) }).get()); } },
        { "neuer Ordner", [&] {
             neuerOrdner = b->NeuerOrdner(postfach, "Neuer Ordner", "IPF.Note");
             b->Hinzufuegen(neuerOrdner, Mail("Im neuen Ordner", true, Tag(2025, 2, 2)).get());
         } },
        { "umbenannt", [&] { b->Umbenenne(neuerOrdner, "Umbenannt"); } },
        { "Ordner gelöscht", [&] { b->LoescheOrdner(kalender); } },
        { "Arbeitsgang", [&] {
             auto gang = b->Arbeitsgang();
             for (int i = 0; i < 30; ++i)
                 b->Hinzufuegen(projekte, Mail(fmt::format("Stapel {}", i), i % 2 == 0, Tag(2023, 1, 1 + i % 28)).get());
             b->Verschiebe(mails[0], neuerOrdner);
             b->SetzeGelesen(mails[5], false);
             gang.Dispose();
         } },
        { "komprimiert", [&] { while (b->KomprimiereSchritt()) { } } },
    };
    for (const auto& [name, schritt] : schritte) {
        SCOPED_TRACE(name);
        schritt();
        const Baum unserer = Unserer(*Lies(DateiBytes(pst)));
        if (pff) {
            fs::remove_all(tmp.Pfad() / "pff.export");
            ASSERT_NO_FATAL_FAILURE(
                PeerOeffnet(fmt::format("pffexport -q -t pff {}", Quote(pst)), tmp.Pfad(), Fehlerausgabe::Egal));
            EXPECT_EQ(VonPffexport(tmp.Pfad() / "pff.export", oberster), unserer);
        }
        if (rp) {
            fs::remove_all(tmp.Pfad() / "readpst");
            fs::create_directories(tmp.Pfad() / "readpst");
            // -j 0: without it readpst forks workers that may still write after it exits.
            ASSERT_NO_FATAL_FAILURE(
                PeerOeffnet(fmt::format("readpst -q -j 0 -S -e -o readpst {}", Quote(pst)), tmp.Pfad(), Fehlerausgabe::Leer));
            EXPECT_EQ(OhneLeere(VonReadpst(tmp.Pfad() / "readpst", speicher)), OhneLeere(unserer));
        }
    }
}

namespace {

// Folder path below the top folder -> number of items, as we and each peer see them.
using Anzahlen = std::map<std::string, int>;

Anzahlen UnsereAnzahlen(const PstDatei& d)
{
    Anzahlen out;
    JederOrdner(d.Postfach(), "", UnterPfad, [&](const PstOrdner& o, const std::string& pfad) {
        out[pfad] = static_cast<int>(Zeilen(d, o.Nid()).size());
        return true;
    });
    return out;
}

std::string Relativ(const fs::path& p, const fs::path& oben)
{
    const std::string r = fs::relative(p, oben).string();
    return r == "." ? "" : "/" + r;
}

// The exporter writes an item as a folder with its text files in it, and a
// folder without a name as "Folder" and its place among its siblings, which
// changes when one before it goes.
Anzahlen PffAnzahlen(const fs::path& export_, const std::string& oberster)
{
    const fs::path oben = export_ / oberster;
    const auto pfad = [&](const fs::path& p) {
        std::string r = Relativ(p, oben);
        for (std::size_t at = r.find("/Folder"); at != std::string::npos; at = r.find("/Folder", at + 1))
            if (r.size() >= at + 12 && std::all_of(r.begin() + static_cast<std::ptrdiff_t>(at + 7),
                    r.begin() + static_cast<std::ptrdiff_t>(at + 12), [](char c) { return c >= '0' && c <= '9'; }))
                r.replace(at + 7, 5, "#");
        return r;
    };
    Anzahlen out { { "", 0 } };
    for (auto it = fs::recursive_directory_iterator(oben); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_directory())
            continue;
        const bool item = std::any_of(fs::directory_iterator(it->path()), fs::directory_iterator(),
            [](const fs::directory_entry& e) { return e.is_regular_file(); });
        if (item) {
            ++out[pfad(it->path().parent_path())];
            it.disable_recursion_pending();
        } else {
            out[pfad(it->path())];
        }
    }
    return out;
}

// The converter writes an item as a file "<n>.<kind>" and only folders with items.
Anzahlen ReadpstAnzahlen(const fs::path& ziel, const std::string& speicher)
{
    const fs::path oben = ziel / speicher;
    Anzahlen out;
    if (!fs::exists(oben))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(oben)) {
        const std::string name = e.path().filename().string();
        const auto punkt = name.find('.');
        if (e.is_regular_file() && punkt != std::string::npos && punkt > 0
            && std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(punkt), [](char c) { return c >= '0' && c <= '9'; }))
            ++out[Relativ(e.path().parent_path(), oben)];
    }
    return out;
}

struct PeerStand {
    std::optional<Anzahlen> Pff;
    std::optional<Anzahlen> Readpst;
};

PeerStand LiesMitPeers(const fs::path& pst, const fs::path& arbeit, const std::string& oberster, const std::string& speicher)
{
    PeerStand out;
    if (HatProgramm("pffexport")) {
        fs::remove_all(arbeit / "pff.export");
        PeerOeffnet(fmt::format("pffexport -q -t pff {}", Quote(pst)), arbeit, Fehlerausgabe::Egal);
        out.Pff = PffAnzahlen(arbeit / "pff.export", oberster);
    }
    if (HatProgramm("readpst")) {
        fs::remove_all(arbeit / "readpst");
        fs::create_directories(arbeit / "readpst");
        // -D: the deleted items too, which an archive keeps in a folder of its own.
        PeerOeffnet(fmt::format("readpst -q -j 0 -D -S -e -o readpst {}", Quote(pst)), arbeit, Fehlerausgabe::Egal);
        out.Readpst = ReadpstAnzahlen(arbeit / "readpst", speicher);
    }
    return out;
}

// What was seen before, less one item of a folder and a whole folder tree
// (none when weg is empty); folders left without items are dropped when ohneLeere.
Anzahlen Ohne(Anzahlen a, const std::string& ordner, const std::string& weg, bool ohneLeere)
{
    if (const auto it = a.find(ordner); it != a.end() && it->second > 0)
        --it->second;
    if (!weg.empty())
        std::erase_if(a, [&](const auto& e) { return e.first == weg || e.first.rfind(weg + "/", 0) == 0; });
    if (ohneLeere)
        std::erase_if(a, [](const auto& e) { return e.second == 0; });
    return a;
}

// Runs pruefe on an editor over a copy of each fixture that may be edited
// (not an OST), in a folder of its own for the peers' output.
void JedeBearbeitbareFixture(const std::function<void(const fs::path& pst, const fs::path& arbeit, std::unique_ptr<PstBearbeiter>& b)>& pruefe)
{
    for (const fs::path& quelle : FixturePfade()) {
        SCOPED_TRACE(quelle.filename().string());
        TempDir tmp("zerant-bearbeiter-fixture");
        const fs::path pst = tmp.Pfad() / "probe.pst";
        fs::copy_file(quelle, pst);
        auto b = PstBearbeiter::Oeffne(pst);
        if (!b->IstOst())
            pruefe(pst, tmp.Pfad(), b);
    }
}

}

// Real files keep unusual nodes (a search folder's criteria under a node of
// the search-table type, for one): a delete and a folder delete work on each
// and the peers see exactly these two changes.
TEST(PstBearbeiterPeers, deletes_and_folder_deletes_on_every_fixture)
{
    if (!HatProgramm("pffexport") && !HatProgramm("readpst"))
        GTEST_SKIP() << "pffexport und readpst fehlen (Pakete pff-tools, pst-utils)";
    JedeBearbeitbareFixture([](const fs::path& pst, const fs::path& arbeit, std::unique_ptr<PstBearbeiter>& b) {
        const auto d = b->Datei();
        const std::string oberster = d->Postfach().Name();
        const std::string speicher = d->Name();
        std::set<std::uint32_t> eigene { PstNid::kWurzelordner, d->Postfach().Nid() };
        for (const std::uint16_t id : { MapiId::kIpmWastebasket, MapiId::kFinder })
            eigene.insert(PstWert::Eintrag(d->Speicher(), id));
        // The first folder with items gives the message; the next one with
        // items outside it, of the file's own folders none, goes as a whole.
        std::string mailOrdner, ordnerPfad;
        std::uint32_t mail = 0, ordner = 0;
        JederOrdner(d->Postfach(), "", UnterPfad, [&](const PstOrdner& o, const std::string& pfad) {
            const auto zeilen = Zeilen(*d, o.Nid());
            if (zeilen.empty() || ordner != 0)
                return ordner == 0;
            if (mail == 0) {
                mail = zeilen.front().Kennung;
                mailOrdner = pfad;
            } else if (!eigene.contains(o.Nid()) && !o.Name().empty() && pfad.rfind(mailOrdner + "/", 0) != 0) {
                ordner = o.Nid();
                ordnerPfad = pfad;
            }
            return true;
        });
        if (mail == 0)
            return;
        const PeerStand vorher = LiesMitPeers(pst, arbeit, oberster, speicher);
        const Anzahlen unsere = UnsereAnzahlen(*d);
        b->Loesche(mail);
        if (ordner != 0)
            b->LoescheOrdner(ordner);
        b.reset();
        const PeerStand nachher = LiesMitPeers(pst, arbeit, oberster, speicher);
        EXPECT_EQ(UnsereAnzahlen(*Lies(DateiBytes(pst))), Ohne(unsere, mailOrdner, ordnerPfad, false));
        if (vorher.Pff) {
            EXPECT_EQ(*nachher.Pff, Ohne(*vorher.Pff, mailOrdner, ordnerPfad, false));
        }
        if (vorher.Readpst) {
            EXPECT_EQ(*nachher.Readpst, Ohne(*vorher.Readpst, mailOrdner, ordnerPfad, true));
        }
    });
}

// The folder list reads the flag from the contents table's row; files whose
// tables were written without that column get it, with every other cell
// kept, and the peers still read every item.
TEST(PstBearbeiterPeers, a_flag_shows_in_contents_tables_that_lacked_its_column)
{
    constexpr std::uint32_t kFlagSpalte = 0x10900003;
    int ohneSpalte = 0;
    JedeBearbeitbareFixture([&](const fs::path& pst, const fs::path& arbeit, std::unique_ptr<PstBearbeiter>& b) {
        const auto d = b->Datei();
        std::uint32_t ordner = 0;
        JederOrdner(d->Postfach(), "", UnterPfad, [&](const PstOrdner& o, const std::string&) {
            const auto knoten = d->KnotenOderNull(MitTyp(o.Nid(), PstKnotentyp::kInhalt));
            if (ordner == 0 && knoten && !Zeilen(*d, o.Nid()).empty()) {
                const auto spalten = PstLtpAenderung::Spalten(*knoten);
                if (std::find(spalten.begin(), spalten.end(), kFlagSpalte) == spalten.end())
                    ordner = o.Nid();
            }
            return ordner == 0;
        });
        if (ordner == 0)
            return;
        ++ohneSpalte;
        const std::vector<PstZeile> vorher = Zeilen(*d, ordner);
        const std::uint32_t mail = vorher.back().Kennung;
        const std::string oberster = d->Postfach().Name();
        const std::string speicher = d->Name();
        const PeerStand peersVorher = LiesMitPeers(pst, arbeit, oberster, speicher);
        b->SetzeKennzeichen(mail, true);
        {
            const auto nachher = Lies(DateiBytes(pst));
            const std::vector<PstZeile> zeilen = Zeilen(*nachher, ordner);
            ASSERT_EQ(zeilen.size(), vorher.size());
            // Cells by tag and text: byte values compare by content.
            const auto zellen = [](const PstZeile& z) {
                std::map<std::uint32_t, std::string> out;
                for (const MapiProperty& p : z.Zellen)
                    if (p.PropertyId != 0x1090)
                        out.emplace(p.Tag(), MapiWertText(p.Value));
                return out;
            };
            for (std::size_t i = 0; i < zeilen.size(); ++i)
                EXPECT_EQ(zellen(zeilen[i]), zellen(vorher[i])) << i;
            EXPECT_EQ(PstWert::Zahl(Zeile(zeilen, mail)->Zellen, 0x1090), 2);
            EXPECT_EQ(PstWert::Zahl(nachher->Nachricht(mail)->Properties(), 0x1090), 2);
        }
        const PeerStand peersNachher = LiesMitPeers(pst, arbeit, oberster, speicher);
        EXPECT_EQ(peersNachher.Pff, peersVorher.Pff);
        EXPECT_EQ(peersNachher.Readpst, peersVorher.Readpst);
        b->SetzeKennzeichen(mail, false);
        EXPECT_EQ(PstWert::Finde(Zeile(Zeilen(*Lies(DateiBytes(pst)), ordner), mail)->Zellen, 0x1090), nullptr);
    });
    EXPECT_GT(ohneSpalte, 0);
}

// An archive run over each fixture moves every old item once: what the peers
// count in the source afterwards and in the archive adds up to what they
// counted in the source before.
TEST(PstBearbeiterPeers, an_archive_run_on_every_fixture_moves_each_item_once)
{
    const auto summe = [](const std::optional<Anzahlen>& a) {
        int n = 0;
        for (const auto& [pfad, anzahl] : a.value_or(Anzahlen {}))
            n += anzahl;
        return n;
    };
    const auto alles = std::make_shared<const PstArchivierer::Entscheidung>(
        [](const PstArchivOrdner&) { return std::optional(Tag(2200, 1, 1)); });
    JedeBearbeitbareFixture([&](const fs::path& pst, const fs::path& arbeit, std::unique_ptr<PstBearbeiter>& b) {
        const auto d = b->Datei();
        const std::string oberster = d->Postfach().Name();
        const std::string speicher = d->Name();
        const int unsereVorher = summe(UnsereAnzahlen(*d));
        const PeerStand vorher = LiesMitPeers(pst, arbeit, oberster, speicher);
        PstArchivierer archivierer(arbeit / "archiv", "Archiv", std::int64_t { 2 } << 30);
        const PstArchivErgebnis r = archivierer.Archiviere(b.get(), alles, 100'000);
        archivierer.Dispose();
        b.reset();
        if (r.Archiviert == 0)
            return;
        const auto archiv = Lies(DateiBytes(*r.Datei));
        const int unsereNachher = summe(UnsereAnzahlen(*Lies(DateiBytes(pst))));
        EXPECT_EQ(unsereNachher, unsereVorher - r.Archiviert);
        EXPECT_EQ(summe(UnsereAnzahlen(*archiv)), r.Archiviert);
        const PeerStand nachher = LiesMitPeers(pst, arbeit, oberster, speicher);
        const PeerStand imArchiv = LiesMitPeers(*r.Datei, arbeit, archiv->Postfach().Name(), archiv->Name());
        if (vorher.Pff) {
            EXPECT_EQ(summe(nachher.Pff) + summe(imArchiv.Pff), summe(vorher.Pff));
        }
        if (vorher.Readpst) {
            EXPECT_EQ(summe(nachher.Readpst) + summe(imArchiv.Readpst), summe(vorher.Readpst));
        }
    });
}
