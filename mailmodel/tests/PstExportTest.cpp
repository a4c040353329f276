// Export of an account as a new data file, read back by libpff (pypff and
// pffexport) and compared with the model and the source file.
#include "ImapPeer.h"
#include "PffSicht.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/MapiAdressen.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstExport.h"
#include "pst/PstSchreiber.h"
#include "pst/PstWert.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::TempDir;
using ModellTest::Dump;
using ModellTest::PeerDump;
using Global::Office::PstWert;
using ModellTest::PffSicht;

std::size_t Anzahl(const Konto& konto)
{
    std::size_t n = 0;
    for (const auto& o : konto.AlleOrdner())
        n += o->Nachrichten().size();
    return n;
}

// A dump as the new file must give it: the top deleted-items folder is the
// writer's own, and a loaded file lists top folders by kind.
std::string Erwartet(const std::string& dump)
{
    std::vector<std::string> bloecke;
    for (std::size_t i = 0; i < dump.size();) {
        std::size_t ende = i;
        do {
            ende = dump.find('\n', ende);
            ende = ende == std::string::npos ? dump.size() : ende + 1;
        } while (ende < dump.size() && (dump[ende] == ' ' || dump[ende] == '|'));
        std::string block = dump.substr(i, ende - i);
        if (const auto kopf = block.find(" [4]\n"); kopf != std::string::npos && block.find('\n') == kopf + 4)
            block.replace(0, kopf, "Gelöschte Elemente");
        bloecke.push_back(std::move(block));
        i = ende;
    }
    std::sort(bloecke.begin(), bloecke.end());
    std::string out;
    for (const auto& b : bloecke)
        out += b;
    return out;
}

// pffexport's lines for the folders the model shows, named as in the new file.
std::vector<std::string> SichtbareZeilen(const fs::path& datei, const Konto& konto)
{
    std::set<std::string> ordner;
    std::map<std::string, std::string> umbenannt;
    for (const auto& o : konto.AlleOrdner()) {
        const std::vector<std::string> teile = konto.Pfad(o).value_or(std::vector<std::string> {});
        std::string pfad;
        for (const auto& teil : teile)
            pfad += "/" + teil;
        ordner.insert(pfad);
        if (o->Art() == Ordnerart::Geloescht && teile.size() == 1)
            umbenannt["/" + o->Name()] = "/Gelöschte Elemente";
    }
    std::vector<std::string> out;
    for (std::string zeile : PffSicht(datei)) {
        const std::string pfad = zeile.substr(0, zeile.find(" | "));
        if (!ordner.count(pfad) && pfad != "/Gelöschte Elemente")
            continue;
        if (const auto u = umbenannt.find(pfad); u != umbenannt.end())
            zeile.replace(0, pfad.size(), u->second);
        out.push_back(zeile);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A data file of generated messages in an inbox and, from the thousandth
// on, in a subfolder of it.
void Erzeuge(const fs::path& pfad, int anzahl)
{
    auto pst = Global::Office::PstSchreiber::Erzeuge(pfad, "Quelle");
    auto* ordner = &pst->Ordner(&pst->Postfach(), "Posteingang", "IPF.Note");
    for (int i = 0; i < anzahl; ++i) {
        if (i == 1000)
            ordner = &pst->Ordner(ordner, "Unterordner", "IPF.Note");
        const Global::Office::MapiMessage mail({ TextWert(0x0037, "Nachricht " + std::to_string(i)),
                                                   TextWert(0x1000, std::string(500, 'a' + i % 26)),
                                                   TextWert(0x0C1A, "Absender"), TextWert(0x0C1F, "a@example.org"),
                                                   ZahlWert(0x0E07, i % 2) },
            {}, {});
        pst->Nachricht(ordner, &mail);
    }
    pst->Abschliessen();
}

// Each folder's messages in the order the file lists them, with the node
// ids the writer gave them.
std::string Reihenfolge(const Konto& konto)
{
    std::string out;
    for (const auto& o : konto.AlleOrdner()) {
        out += o->Name() + "\n";
        for (const auto& n : o->Nachrichten())
            out += "  " + std::to_string(n->Kennung()) + " " + n->Betreff() + "\n";
    }
    return out;
}

TEST(PstExport, TheSampleMailboxIsWrittenFromItsModelFields)
{
    if (!ModellTest::HatPypff())
        GTEST_SKIP() << "python3-pypff is not installed (tools/deps.sh)";
    TempDir dir("zt-export");
    const auto postfach = Beispielpostfach::Erzeuge(DateTime(2024, 7, 1, 14, 5, 0, 0, DateTimeKind::Local));
    const auto konto = postfach->Konten().front();
    const auto& eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "")->Nachrichten();
    ASSERT_GE(eingang.size(), 2u);
    konto->SetzeGelesen(eingang[0], !eingang[0]->Gelesen());
    konto->SetzeKennzeichen(eingang[1], !eingang[1]->Gekennzeichnet());

    const fs::path ziel = dir.Pfad() / "beispiel.pst";
    EXPECT_EQ(PstExport::Schreibe(konto, ziel), Anzahl(*konto));
    EXPECT_FALSE(fs::exists(dir.Pfad() / "beispiel.pst.neu"));
    // Without MAPI forms there are no attachments to write, and a search
    // folder's kind lives in no file: it comes back as an ordinary folder.
    std::string dump = Dump(*konto);
    for (std::size_t i = dump.find("| "); i != std::string::npos; i = dump.find("| ", i + 1)) {
        const std::size_t ende = dump.find('\n', i);
        if (dump.compare(ende - 4, 1, " ") == 0 && dump.compare(ende - 5, 1, "|") == 0)
            dump[ende - 2] = '0';
    }
    dump.replace(dump.find("Suchordner [9]"), 14, "Suchordner [0]");
    // A sender without a name is written with its address as the name.
    for (const auto& o : konto->AlleOrdner())
        for (const auto& n : o->Nachrichten())
            if (n->Absender().Name.empty())
                for (std::size_t i = 0; (i = dump.find(" | " + n->Absender().Mail + " | ", i)) != std::string::npos; i += 3)
                    dump.insert(i + 3 + n->Absender().Mail.size(), " <" + n->Absender().Mail + ">");
    const std::string erwartet = Erwartet(dump);
    EXPECT_EQ(Erwartet(Dump(*PstAblage::Oeffne(ziel, true))), erwartet);
    EXPECT_EQ(Erwartet(PeerDump(ziel)), erwartet);
    // Recipients and text from the model fields, as pffexport reads them.
    const auto zeilen = PffSicht(ziel);
    const auto& n = *eingang[0];
    std::string an;
    for (const auto& a : n.An())
        an += "To:" + a.Mail + ";";
    bool gefunden = false;
    for (const auto& z : zeilen)
        gefunden |= z.find(" | " + n.Betreff() + " | " + n.Absender().Mail + " | ") != std::string::npos
            && z.find(" | " + an + " | ") != std::string::npos;
    EXPECT_TRUE(gefunden) << n.Betreff() << " " << an;
}

class PstExportFixtures : public ::testing::TestWithParam<std::string> {};

TEST_P(PstExportFixtures, ListsWhatTheSourceShowsWithTheModelsState)
{
    if (!ModellTest::HatPypff() || !Global::Office::PstTest::HatProgramm("pffexport"))
        GTEST_SKIP() << "pypff or pffexport is missing (tools/deps.sh)";
    TempDir dir("zt-export");
    const fs::path quelle = dir.Pfad() / "quelle.pst";
    fs::copy_file(fs::path(ZERANT_FIXTURES_DIR) / "pst" / GetParam(), quelle);
    const auto konto = PstAblage::Oeffne(quelle, false);
    const fs::path ziel = dir.Pfad() / "export.pst";
    // The old file stays until the new one is complete, then is replaced.
    ErsetzeAtomar(ziel, std::string_view("alt"));
    EXPECT_EQ(LaufeSynchron(PstExport::SchreibeAsync(konto, ziel)), Anzahl(*konto));
    EXPECT_EQ(Erwartet(PeerDump(ziel)), Erwartet(Dump(*konto)));
    const auto neu = SichtbareZeilen(ziel, *konto);
    EXPECT_EQ(neu, SichtbareZeilen(quelle, *konto));
    EXPECT_FALSE(neu.empty());
    const std::string geladen = Dump(*PstAblage::Oeffne(ziel, true));
    EXPECT_EQ(geladen.find("Gelöschte Elemente [4]\n"), geladen.rfind("Gelöschte Elemente [4]\n"));
    konto->Schliesse();
}

INSTANTIATE_TEST_SUITE_P(Unicode, PstExportFixtures,
    ::testing::Values("ex-mailbox-unicode.pst", "ex-mailbox2-unicode.pst", "ex-split-part1-unicode.pst"),
    [](const auto& info) { return Global::Office::PstTest::TestName(info.param); });

TEST(PstExport, WritesTheModelsReadAndFollowUpStateOverTheFormsFlags)
{
    TempDir dir("zt-export");
    const fs::path quelle = dir.Pfad() / "quelle.pst";
    fs::copy_file(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst", quelle);
    const auto konto = PstAblage::Oeffne(quelle, false);
    const auto n = ModellTest::MitBetreff(*konto, "message 1");
    ASSERT_TRUE(n);
    ASSERT_FALSE(n->Gelesen());
    const auto form = n->MapiLader()();
    const std::int32_t vorher = PstWert::Zahl(form->Properties(), 0x0E07);
    n->SetGelesen(true);
    n->SetGekennzeichnet(true);
    const auto mapi = PstExport::Mapi(*n);
    EXPECT_EQ(PstWert::Zahl(mapi.Properties(), 0x0E07), vorher | 1);
    EXPECT_EQ(PstWert::Zahl(mapi.Properties(), 0x1090), 2);
    EXPECT_EQ(std::count_if(mapi.Properties().begin(), mapi.Properties().end(),
                  [](const auto& p) { return p.PropertyId == 0x0E07; }),
        1);
    auto text = [](const Global::Office::MapiEmpfaengerListe& zeilen) {
        std::string out;
        for (const auto& zeile : zeilen)
            for (const auto& p : zeile)
                out += p.ToString() + "\n";
        return out;
    };
    EXPECT_EQ(text(mapi.Recipients()), text(form->Recipients()));
    EXPECT_EQ(mapi.Attachments().size(), form->Attachments().size());
    n->SetGelesen(false);
    n->SetGekennzeichnet(false);
    const auto zurueck = PstExport::Mapi(*n);
    EXPECT_EQ(PstWert::Zahl(zurueck.Properties(), 0x0E07), vorher & ~1);
    EXPECT_EQ(PstWert::Finde(zurueck.Properties(), 0x1090), nullptr);
    konto->Schliesse();

    // Without a MAPI form: the fields in their order, one recipient row per address.
    Nachricht ohne;
    ohne.SetAbsender({ "", "a@example.org" });
    ohne.SetAn({ { "Bert", "b@example.org" }, { "", "c@example.org" } });
    ohne.SetBetreff("Ohne Form");
    ohne.SetText("Text");
    const auto felder = PstExport::Felder(ohne);
    std::vector<std::uint16_t> ids;
    for (const auto& p : felder)
        ids.push_back(p.PropertyId);
    EXPECT_EQ(ids, (std::vector<std::uint16_t> { 0x001A, 0x0037, 0x0070, 0x1000, 0x0C1A, 0x0C1F, 0x0042, 0x0065, 0x0E04 }));
    EXPECT_EQ(PstWert::Text(felder, 0x0C1A), "a@example.org");
    EXPECT_EQ(PstWert::Text(felder, 0x0E04), "Bert; c@example.org");
    const auto ohneMapi = PstExport::Mapi(ohne);
    ASSERT_EQ(ohneMapi.Recipients().size(), 2u);
    EXPECT_EQ(PstWert::Text(ohneMapi.Recipients()[0], 0x3001), "Bert");
    EXPECT_EQ(PstWert::Zahl(ohneMapi.Recipients()[1], 0x0C15), 1);
    EXPECT_EQ(PstWert::Zahl(ohneMapi.Properties(), 0x0E07), 0);
}

TEST(PstExport, AFailedExportLeavesTheOldFileAndNoHalfWrittenOne)
{
    TempDir dir("zt-export");
    const fs::path quelle = dir.Pfad() / "quelle.pst";
    fs::copy_file(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-mailbox-unicode.pst", quelle);
    const fs::path ziel = dir.Pfad() / "export.pst";
    ErsetzeAtomar(ziel, std::string_view("alt"));
    // Through the editor and read-only, whose messages are read on several threads.
    for (const bool nurLesen : { false, true }) {
        const auto geschlossen = PstAblage::Oeffne(quelle, nurLesen);
        // The account closes before its messages could be read.
        geschlossen->Schliesse();
        try {
            PstExport::Schreibe(geschlossen, ziel);
            ADD_FAILURE() << "exported a closed account, nurLesen " << nurLesen;
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(std::string(e.what()),
                "Das Konto wurde während des Exports geschlossen; die PST-Datei wurde nicht angelegt.");
        }
        EXPECT_EQ(LiesDatei(ziel), "alt");
        EXPECT_FALSE(fs::exists(dir.Pfad() / "export.pst.neu"));
    }
    const auto konto = PstAblage::Oeffne(quelle, false);
    konto->Schliesse();
    // Nor is there a file when there was none before.
    EXPECT_THROW(PstExport::Schreibe(konto, dir.Pfad() / "neu.pst"), InvalidOperationException);
    EXPECT_FALSE(fs::exists(dir.Pfad() / "neu.pst"));
    EXPECT_FALSE(fs::exists(dir.Pfad() / "neu.pst.neu"));
    EXPECT_THROW(PstExport::Schreibe(nullptr, ziel), ArgumentNullException);
}

// The UI thread moves, deletes, marks and opens messages while the pool
// exports; the export writes the tree as it was when it began.
TEST(PstExport, TheUiThreadMayChangeTheAccountWhileThePoolExports)
{
    TempDir dir("zt-export");
    const fs::path quelle = dir.Pfad() / "quelle.pst";
    // Enough messages that the export is still running while the UI thread works.
    Erzeuge(quelle, 2000);
    const auto konto = PstAblage::Oeffne(quelle, false);
    const std::size_t anzahl = Anzahl(*konto);
    ASSERT_EQ(anzahl, 2000u);
    const std::string vorher = Erwartet(Dump(*konto));
    const std::string vorherPeer = ModellTest::HatPypff() ? Erwartet(PeerDump(quelle)) : "";
    const fs::path ziel = dir.Pfad() / "export.pst";

    asio::io_context ui;
    auto fertig = asio::co_spawn(ui, PstExport::SchreibeAsync(konto, ziel), asio::use_future);
    const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "");
    const auto archiv = konto->NeuerOrdner(nullptr, "Archiv", Ordnerart::Normal);
    int runden = 0;
    for (int runde = 0; fertig.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++runde) {
        runden = runde;
        ui.poll();
        ui.restart();
        auto& liste = eingang->Nachrichten();
        if (liste.empty()) {
            for (const auto& n : std::vector(archiv->Nachrichten()))
                konto->Verschiebe(n, eingang);
            continue;
        }
        const auto n = liste[static_cast<std::size_t>(runde) % liste.size()];
        (void)n->Text();
        konto->SetzeGelesen(n, !n->Gelesen());
        konto->SetzeKennzeichen(n, !n->Gekennzeichnet());
        if (runde % 3 == 0)
            konto->Verschiebe(n, archiv);
        else if (runde % 7 == 0)
            konto->Loesche(n);
    }
    ui.poll();
    EXPECT_EQ(fertig.get(), anzahl);
    EXPECT_GT(runden, 1);
    EXPECT_EQ(Erwartet(Dump(*PstAblage::Oeffne(ziel, true))), vorher);
    if (ModellTest::HatPypff()) {
        EXPECT_EQ(Erwartet(PeerDump(ziel)), vorherPeer);
    }
    konto->Schliesse();
}

// A read-only file is read on several threads at once; the writer still
// takes the messages in tree order, so the file is the one a single reader
// gives: the same order and node ids.
TEST(PstExport, SeveralReadersWriteTheFileOneReaderWrites)
{
    TempDir dir("zt-export");
    const fs::path quelle = dir.Pfad() / "quelle.pst";
    Erzeuge(quelle, 2500);
    const fs::path kopie = dir.Pfad() / "kopie.pst";
    fs::copy_file(quelle, kopie);
    const auto einer = PstAblage::Oeffne(kopie, false);
    const auto mehrere = PstAblage::Oeffne(quelle, true);
    ASSERT_EQ(Anzahl(*mehrere), 2500u);
    const fs::path zielEiner = dir.Pfad() / "einer.pst";
    const fs::path zielMehrere = dir.Pfad() / "mehrere.pst";
    EXPECT_EQ(PstExport::Schreibe(einer, zielEiner), 2500u);
    EXPECT_EQ(LaufeSynchron(PstExport::SchreibeAsync(mehrere, zielMehrere)), 2500u);
    const std::string erwartet = Reihenfolge(*PstAblage::Oeffne(zielEiner, true));
    EXPECT_NE(erwartet.find("Unterordner\n"), std::string::npos);
    EXPECT_EQ(Reihenfolge(*PstAblage::Oeffne(zielMehrere, true)), erwartet);
    EXPECT_EQ(Erwartet(Dump(*PstAblage::Oeffne(zielMehrere, true))), Erwartet(Dump(*mehrere)));
    einer->Schliesse();

    // Closed while its readers run: the export ends with the failure, or was
    // through before, and leaves no unfinished file either way.
    const fs::path ziel = dir.Pfad() / "export.pst";
    asio::io_context ui;
    auto fertig = asio::co_spawn(ui, PstExport::SchreibeAsync(mehrere, ziel), asio::use_future);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mehrere->Schliesse();
    while (fertig.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        ui.poll();
        ui.restart();
    }
    ui.poll();
    try {
        EXPECT_EQ(fertig.get(), 2500u);
        EXPECT_EQ(Reihenfolge(*PstAblage::Oeffne(ziel, true)), erwartet);
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()),
            "Das Konto wurde während des Exports geschlossen; die PST-Datei wurde nicht angelegt.");
        EXPECT_FALSE(fs::exists(ziel));
    }
    EXPECT_FALSE(fs::exists(dir.Pfad() / "export.pst.neu"));
}

}
}
