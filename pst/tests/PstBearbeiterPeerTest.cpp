// After each kind of edit, two independent readers of the format read the
// changed file without complaint and show the change: the folders, the
// items in each folder with their subjects and read state.

#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"

#include "pst/PstBearbeiter.h"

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
    const fs::path pst = tmp.Pfad / "probe.pst";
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
            fs::remove_all(tmp.Pfad / "pff.export");
            ASSERT_NO_FATAL_FAILURE(
                PeerOeffnet(fmt::format("pffexport -q -t pff {}", Quote(pst)), tmp.Pfad, Fehlerausgabe::Egal));
            EXPECT_EQ(VonPffexport(tmp.Pfad / "pff.export", oberster), unserer);
        }
        if (rp) {
            fs::remove_all(tmp.Pfad / "readpst");
            fs::create_directories(tmp.Pfad / "readpst");
            // -j 0: without it readpst forks workers that may still write after it exits.
            ASSERT_NO_FATAL_FAILURE(
                PeerOeffnet(fmt::format("readpst -q -j 0 -S -e -o readpst {}", Quote(pst)), tmp.Pfad, Fehlerausgabe::Leer));
            EXPECT_EQ(OhneLeere(VonReadpst(tmp.Pfad / "readpst", speicher)), OhneLeere(unserer));
        }
    }
}
