// Data files we write, read by the two independent readers: every subject,
// text and attachment equal to the Internet message it came from, and the
// same bytes from run to run.
#include "LeserVergleich.h"

#include "base/Async.h"
#include "mail/mime/MimeMapi.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstExport.h"
#include "pst/PstDatei.h"
#include "pst/PstNdb.h"
#include "pst/PstSchreiber.h"
#include "PstBaumDump.h"

#include <gtest/gtest.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::TempDir;

constexpr int kAnzahl = 300;

std::map<int, ModellTest::LeserMail> Quellen()
{
    std::map<int, ModellTest::LeserMail> out;
    for (int i = 0; i < kAnzahl; ++i)
        out.emplace(i, ModellTest::LeserQuelle(i));
    return out;
}

// Each mail's MIME form, made once: its boundaries are random.
std::map<int, std::vector<std::uint8_t>> MimeVon(const std::map<int, ModellTest::LeserMail>& quellen)
{
    std::map<int, std::vector<std::uint8_t>> out;
    for (const auto& [i, m] : quellen)
        out.emplace(i, ModellTest::LeserMime(m, i));
    return out;
}

// The mails as a download stores them: parsed from their MIME bytes.
void Schreibe(const fs::path& pfad, const std::map<int, std::vector<std::uint8_t>>& mimes)
{
    auto pst = Global::Office::PstSchreiber::Erzeuge(pfad, "Leser");
    auto* ordner = &pst->Ordner(&pst->Postfach(), "Posteingang", "IPF.Note");
    for (const auto& [i, mime] : mimes) {
        if (i == kAnzahl / 2)
            ordner = &pst->Ordner(ordner, "Ablage", "IPF.Note");
        const auto mapi = Global::Mail::MimeMapi::AlsMapi(Global::Mail::MimeLeser::Teil(mime));
        pst->Nachricht(ordner, mapi.get());
    }
    pst->Abschliessen();
}

void Knoten(const Global::Office::PstNdb& ndb, const Global::Office::NbtEintrag& e, int tiefe, std::string& out)
{
    out += fmt::format("{}{:x} {:x} {:x}", std::string(static_cast<std::size_t>(tiefe), ' '), e.Nid, e.BidDaten, e.BidUnter);
    if (e.BidDaten != 0)
        for (const auto& block : ndb.Daten(e.BidDaten))
            out += fmt::format(" {}:{:x}", block.size(), std::hash<std::string_view>()(std::string_view(
                reinterpret_cast<const char*>(block.data()), block.size())));
    out += "\n";
    if (e.BidUnter == 0)
        return;
    std::vector<Global::Office::NbtEintrag> unter;
    for (const auto& [nid, kind] : ndb.Unterknoten(e.BidUnter))
        unter.push_back(kind);
    std::sort(unter.begin(), unter.end(), [](const auto& a, const auto& b) { return a.Nid < b.Nid; });
    for (const auto& kind : unter)
        Knoten(ndb, kind, tiefe + 1, out);
}

// Every message node with its block ids, its subnodes and its blocks' sizes
// and contents, and the file's length: the same for two files laid out
// alike. The store's identity, which every new file draws anew, is in none
// of them.
std::string Aufbau(const fs::path& pfad)
{
    const auto datei = Global::Office::PstDatei::Oeffne(pfad);
    std::string out = fmt::format("{} Bytes\n", fs::file_size(pfad));
    for (const auto& o : Global::Office::PstTest::LeseBaum(*datei, datei->Postfach()))
        for (const auto& n : o.Nachrichten)
            Knoten(datei->Ndb(), *datei->Ndb().Knoten(n.Nid), 0, out);
    return out;
}

void PruefeBeide(const fs::path& pfad, const std::map<int, ModellTest::LeserMail>& quellen)
{
    std::string meldungen;
    const auto readpst = ModellTest::ReadpstMails(pfad, meldungen);
    ModellTest::PruefeLeser("readpst", quellen, readpst, meldungen);
    ModellTest::PruefeLeser("pffexport", quellen, ModellTest::PffexportMails(pfad));
}

bool HatLeser()
{
    return Global::Office::PstTest::HatProgramm("readpst") && Global::Office::PstTest::HatProgramm("pffexport");
}

}

TEST(PstLeser, BothReadersReadEveryMailOfAWrittenFileAndOfItsExport)
{
    if (!HatLeser())
        GTEST_SKIP() << "readpst or pffexport is missing (tools/deps.sh)";
    TempDir dir("zt-leser");
    const auto quellen = Quellen();
    const auto mimes = MimeVon(quellen);
    const fs::path quelle = dir.Pfad() / "quelle.pst";
    Schreibe(quelle, mimes);
    {
        SCOPED_TRACE("geschrieben");
        PruefeBeide(quelle, quellen);
    }
    // Read and follow-up states changed in place rewrite the messages'
    // property contexts beside their kept attachments.
    {
        const auto konto = PstAblage::Oeffne(quelle, false);
        int i = 0;
        for (const auto& o : konto->AlleOrdner())
            for (const auto& n : std::vector(o->Nachrichten())) {
                if (i % 2 == 0)
                    konto->SetzeGelesen(n, !n->Gelesen());
                if (i % 3 == 0)
                    konto->SetzeKennzeichen(n, true);
                ++i;
            }
        konto->Schliesse();
        SCOPED_TRACE("geändert");
        PruefeBeide(quelle, quellen);
    }
    // The export reads the file on several threads and writes on the pool.
    const auto konto = PstAblage::Oeffne(quelle, true);
    const fs::path ziel = dir.Pfad() / "export.pst";
    EXPECT_EQ(LaufeSynchron(PstExport::SchreibeAsync(konto, ziel)), quellen.size());
    {
        SCOPED_TRACE("exportiert");
        PruefeBeide(ziel, quellen);
    }
    const fs::path zweiter = dir.Pfad() / "zweiter.pst";
    EXPECT_EQ(LaufeSynchron(PstExport::SchreibeAsync(konto, zweiter)), quellen.size());
    EXPECT_EQ(Aufbau(zweiter), Aufbau(ziel)) << "zwei Exporte derselben Mails unterscheiden sich";
    konto->Schliesse();

    const fs::path erster = dir.Pfad() / "erster.pst";
    const fs::path nochmal = dir.Pfad() / "nochmal.pst";
    Schreibe(erster, mimes);
    Schreibe(nochmal, mimes);
    EXPECT_EQ(Aufbau(nochmal), Aufbau(erster)) << "zwei Läufe des Schreibers unterscheiden sich";
}

}
