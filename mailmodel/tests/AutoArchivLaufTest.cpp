// Auto-archive runs over data files written for the test: steps of 25 under
// the rules file, checked after each step with pffexport, readpst and the
// pypff reader of the model; a failure between the archive's commit and the
// source's delete; full archive files; accounts that cannot be archived.

#include "ModellPeer.h"
#include "PffSicht.h"
#include "Schreibfehler.h"
#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/AutoArchivLauf.h"
#include "mailmodel/AutoArchivSpeicher.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/ImapZustand.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstSchreiber.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Zerant;
using namespace Zerant::Mail::Modell;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;
namespace fs = std::filesystem;

namespace {

// Property sets for the named fields below. Such a field is identified by set and id together, so
// each id must be paired with the right one of these two.
const Guid kAppointment = Guid::Parse("00062002-0000-0000-C000-000000000046");
const Guid kTask = Guid::Parse("00062003-0000-0000-C000-000000000046");

// The property id passed on is 0x8000 for every named field; what tells two of them apart is the
// set and number in the name. The two fields of one task below therefore share the id but not the
// name.
MapiProperty Benannt(const Guid& set, std::int32_t id, std::uint16_t typ, MapiWert wert)
{
    return Wert(0x8000, typ, std::move(wert), NamedPropertyName { set, id, std::nullopt });
}

// A mail with its sender's address, so a reply (and the peer's model) has one.
std::shared_ptr<MapiMessage> Brief(const std::string& betreff, bool gelesen, DateTime eingang, MapiPropertyListe extra = {},
    const std::string& klasse = "IPM.Note")
{
    // The list is taken by value, so appending here leaves the caller's properties alone. They
    // come first in the message, followed by the sender fields.
    extra.push_back(Wert(0x0C1F, 0x001F, std::string("absender@example.org")));
    extra.push_back(Wert(0x0C1E, 0x001F, std::string("SMTP")));
    extra.push_back(Wert(0x0042, 0x001F, std::string("Absender Beispiel")));
    extra.push_back(Wert(0x0065, 0x001F, std::string("absender@example.org")));
    extra.push_back(Wert(0x0064, 0x001F, std::string("SMTP")));
    return PstTest::Mail(betreff, gelesen, eingang, std::move(extra), klasse);
}

// Mail old and new in the inbox and below it, a folder the rules keep, sent
// mail with its own age, appointments, tasks, and deleted items with a
// subfolder; 55 items are older than the rules allow.
void SchreibeReich(const fs::path& pfad)
{
    // Both dates must stay on their side of each cutoff used below: alt lies before 2022-01-01 and
    // is over seven years old at the first test's "now" of 2026-12-01, while neu is one month old
    // then.
    const DateTime alt = Tag(2019, 3, 1);
    const DateTime neu = Tag(2026, 11, 1);
    auto s = PstSchreiber::Erzeuge(pfad, "Reich");
    auto& ein = s->Ordner(&s->Postfach(), "Posteingang", "IPF.Note");
    // Every fourth mail is new, so 10 of the 40 stay and 30 are old. Read state follows i % 3
    // instead, so both age groups contain read and unread mail.
    for (int i = 0; i < 40; ++i)
        s->Nachricht(&ein, Brief(fmt::format("Eingang {}", i), i % 3 == 0, i % 4 == 0 ? neu : alt).get());
    auto& projekte = s->Ordner(&ein, "Projekte", "IPF.Note");
    for (int i = 0; i < 10; ++i)
        s->Nachricht(&projekte, Brief(fmt::format("Projekt {}", i), true, alt).get());
    // These five lie below the folder the rules keep and are still among the 55, which shows that
    // a rule for a folder does not cover its subfolders.
    auto& altprojekte = s->Ordner(&projekte, "Alt", "IPF.Note");
    for (int i = 0; i < 5; ++i)
        s->Nachricht(&altprojekte, Brief(fmt::format("Altprojekt {}", i), true, alt).get());
    auto& gesendet = s->Ordner(&s->Postfach(), "Gesendete Elemente", "IPF.Note");
    for (int i = 0; i < 10; ++i)
        s->Nachricht(&gesendet, Brief(fmt::format("Gesendet {}", i), true, i < 5 ? Tag(2010, 1, 1) : alt).get());
    // All four appointments arrived on the old date; only the named date differs. "Termin 3" has a
    // new one and must stay, so an archiver that went by arrival would fail the tests.
    auto& kalender = s->Ordner(&s->Postfach(), "Kalender", "IPF.Appointment");
    for (int i = 0; i < 4; ++i)
        s->Nachricht(&kalender, Brief(fmt::format("Termin {}", i), true, alt,
            { Wert(0x3008, 0x0040, alt), Benannt(kAppointment, 0x820E, 0x0040, i < 3 ? alt : neu) }, "IPM.Appointment").get());
    // The tasks have the same old dates and differ only in the flag, true for 0 and 1. "Aufgabe 2"
    // must stay however old it is.
    auto& aufgaben = s->Ordner(&s->Postfach(), "Aufgaben", "IPF.Task");
    for (int i = 0; i < 3; ++i)
        s->Nachricht(&aufgaben, Brief(fmt::format("Aufgabe {}", i), true, alt,
            { Benannt(kTask, 0x811C, 0x000B, i < 2), Benannt(kTask, 0x810F, 0x0040, alt) }, "IPM.Task").get());
    // These five and the five in the subfolder complete the 55: 30 from the inbox, 5 from "Alt", 5
    // sent, 3 appointments, 2 tasks and 10 deleted. The file holds 82 items in all, so 27 remain.
    for (int i = 0; i < 5; ++i)
        s->Nachricht(&s->GeloeschteElemente(), Brief(fmt::format("Gelöscht {}", i), true, alt).get());
    auto& weg = s->Ordner(&s->GeloeschteElemente(), "Weg", "IPF.Note");
    for (int i = 0; i < 5; ++i)
        s->Nachricht(&weg, Brief(fmt::format("Weg {}", i), true, alt).get());
    s->Abschliessen();
}

// Old mails in the inbox: riesig of 4 MB ("Riesig n"), klein of 200 KB ("Mail n").
void SchreibeGross(const fs::path& pfad, int riesig, int klein)
{
    auto s = PstSchreiber::Erzeuge(pfad, "Gross");
    auto& ein = s->Ordner(&s->Postfach(), "Posteingang", "IPF.Note");
    // The size comes from one binary property of that many equal bytes, so the subject and sender
    // fields add next to nothing to it.
    const auto mail = [&](const std::string& betreff, std::size_t groesse) {
        const MapiProperty rtf = Wert(0x1009, 0x0102, AlsBytes(std::vector<std::uint8_t>(groesse, 0x52)));
        s->Nachricht(&ein, Brief(betreff, true, Tag(2019, 1, 1), { rtf }).get());
    };
    // Written first, so that a run's first step already meets the large items.
    for (int i = 0; i < riesig; ++i)
        mail(fmt::format("Riesig {}", i), 4'000'000);
    for (int i = 0; i < klein; ++i)
        mail(fmt::format("Mail {}", i), 200'000);
    s->Abschliessen();
}

// Subjects of every item of a data file, by our reader.
std::multiset<std::string> Betreffe(const fs::path& pfad)
{
    // A multiset, so an item that exists twice counts twice. An item without a subject is entered
    // as an empty string rather than dropped, which keeps the count right.
    std::multiset<std::string> out;
    const auto d = Lies(DateiBytes(pfad));
    for (const std::uint32_t ordner : Alle(*d))
        for (const PstZeile& z : Zeilen(*d, ordner))
            out.insert(PstWert::Text(z.Zellen, 0x0037).value_or(""));
    return out;
}

// The mail subjects pffexport finds.
std::multiset<std::string> PffBetreffe(const fs::path& pfad)
{
    std::multiset<std::string> out;
    for (const std::string& zeile : ModellTest::PffSicht(pfad)) {
        // The subject is the second field between " | " marks. In "Posteingang | Eingang 0 | x"
        // the first mark is at 11 and the next at 23, so the text starts at 14 and is 23 - 11 - 3
        // = 9 characters long. A test subject must not contain the mark itself, or it would be cut
        // there.
        const auto a = zeile.find(" | ");
        out.insert(zeile.substr(a + 3, zeile.find(" | ", a + 3) - a - 3));
    }
    return out;
}

// Both peers read the file without complaint.
void PeersLesen(const fs::path& pfad)
{
    SCOPED_TRACE(pfad.filename().string());
    TempDir aus("zerant-autoarchiv-peer");
    PeerOeffnet(fmt::format("pffexport -q -t x {}", Quote(pfad)), aus.Pfad(), Fehlerausgabe::OhneFehler);
    // readpst writes into a directory that must already exist.
    fs::create_directories(aus.Pfad() / "r");
    PeerOeffnet(fmt::format("readpst -j 0 -q -D -b -S -o r {}", Quote(pfad)), aus.Pfad(), Fehlerausgabe::Leer);
}

std::vector<fs::path> Archive(const AutoArchivLauf& lauf)
{
    std::vector<fs::path> out;
    const fs::path ordner = lauf.ArchivPfad().parent_path();
    const std::string stamm = lauf.ArchivPfad().stem().string();
    // The first file has no number and the next is "(2)". The search ends at the first name not
    // found, so the numbering must have no gaps. Before anything is archived the result is empty.
    for (int n = 1;; ++n) {
        const fs::path p = n == 1 ? lauf.ArchivPfad() : ordner / fmt::format("{} ({}).pst", stamm, n);
        if (!fs::exists(p))
            return out;
        out.push_back(p);
    }
}

// Counts what the model shows, not what the file holds: appointments and tasks are not in it.
std::size_t Nachrichten(const Konto& konto)
{
    std::size_t n = 0;
    for (const auto& o : konto.AlleOrdner())
        n += o->Nachrichten().size();
    return n;
}

bool PeersDa()
{
    return HatProgramm("pffexport") && HatProgramm("readpst") && ModellTest::HatPypff();
}

}

// Three steps of at most 25 move 25, 25 and 5 items. After each one the source and archives
// together must hold exactly the subjects from the start, so a loss or a double shows at the step
// that caused it.
TEST(AutoArchivLauf, runs_in_steps_under_the_rules_and_every_item_stays_in_one_file)
{
    if (!PeersDa())
        GTEST_SKIP() << "pffexport, readpst or python3-pypff is not installed (tools/deps.sh)";
    TempDir tmp("zerant-autoarchiv-lauf");
    const fs::path pfad = tmp.Pfad() / "reich.pst";
    SchreibeReich(pfad);
    // Taken before the run, as the reference for every step.
    const std::multiset<std::string> alle = Betreffe(pfad);
    const std::multiset<std::string> alleMails = PffBetreffe(pfad);

    AutoArchivSpeicher regeln(tmp.Pfad() / "autoarchiv.txt");
    regeln.SetzeOrdner(pfad, { "Posteingang", "Projekte" }, { false, std::nullopt });
    // With 120 the sent mails of 2010 go and those of 2019 stay, although the same 2019 date is
    // old enough in the inbox.
    regeln.SetzeOrdner(pfad, { "Gesendete Elemente" }, { true, 120 });
    const auto konto = PstAblage::Oeffne(pfad, false);
    const std::size_t vorher = Nachrichten(*konto);
    // The time is passed in, so the outcome does not depend on the day the test runs. The limit of
    // 2 GiB is far more than these items need, hence a single archive file.
    AutoArchivLauf lauf(konto, regeln.Regel(pfad, DateTime(2026, 12, 1, 9, 0, 0, 0, DateTimeKind::Local)),
        std::int64_t { 2 } << 30);
    EXPECT_EQ(lauf.ArchivPfad(), tmp.Pfad() / "reich Archiv.pst");

    int schritte = 0;
    for (bool weiter = true; weiter;) {
        SCOPED_TRACE(schritte);
        weiter = lauf.Schritt(25);
        ++schritte;
        EXPECT_EQ(lauf.Archiviert(), std::min(25 * schritte, 55));
        // The outside readers open the files next, so the run lets go of them first. This does not
        // end the run: the next pass calls Schritt again and the count carries on.
        lauf.Dispose();
        // The model is what the file now holds, read independently.
        EXPECT_EQ(ModellTest::PeerDump(pfad), ModellTest::Dump(*konto));
        std::multiset<std::string> zusammen = Betreffe(pfad);
        std::multiset<std::string> mails = PffBetreffe(pfad);
        PeersLesen(pfad);
        for (const fs::path& archiv : Archive(lauf)) {
            PeersLesen(archiv);
            // merge on a multiset takes equal entries too, so a subject present in both files
            // appears twice and breaks the comparison below.
            zusammen.merge(Betreffe(archiv));
            mails.merge(PffBetreffe(archiv));
        }
        EXPECT_EQ(zusammen, alle);
        EXPECT_EQ(mails, alleMails);
        // Ends the loop if a run never reports that it is done.
        ASSERT_LT(schritte, 5);
    }
    EXPECT_EQ(schritte, 3);
    EXPECT_EQ(lauf.Archiviert(), 55);
    EXPECT_EQ(lauf.ZuGross(), 0);
    EXPECT_EQ(lauf.Datei(), lauf.ArchivPfad());
    EXPECT_EQ(Archive(lauf).size(), 1u);
    // The model lost the 50 moved mails; appointments and tasks it does not show.
    EXPECT_EQ(vorher - Nachrichten(*konto), 50u);

    std::multiset<std::string> bleibt;
    for (int i = 0; i < 40; i += 4)
        bleibt.insert(fmt::format("Eingang {}", i));
    for (int i = 0; i < 10; ++i)
        bleibt.insert(fmt::format("Projekt {}", i));
    // The 2019 half of the sent mail; the first five are from 2010.
    for (int i = 5; i < 10; ++i)
        bleibt.insert(fmt::format("Gesendet {}", i));
    bleibt.insert({ "Termin 3", "Aufgabe 2" });
    EXPECT_EQ(Betreffe(pfad), bleibt);

    // A step that finds nothing changes nothing and keeps the file of the earlier ones.
    const std::string modell = ModellTest::Dump(*konto);
    EXPECT_FALSE(lauf.Schritt(25));
    EXPECT_EQ(lauf.Archiviert(), 55);
    EXPECT_EQ(lauf.Datei(), lauf.ArchivPfad());
    EXPECT_EQ(ModellTest::Dump(*konto), modell);
}

TEST(AutoArchivLauf, a_failure_between_the_archive_and_the_source_loses_nothing)
{
    if (!PeersDa())
        GTEST_SKIP() << "pffexport, readpst or python3-pypff is not installed (tools/deps.sh)";
    TempDir tmp("zerant-autoarchiv-fehler");
    const fs::path pfad = tmp.Pfad() / "quelle.pst";
    SchreibeReich(pfad);
    const std::multiset<std::string> alle = Betreffe(pfad);

    // The source's first write after arming fails once: the write that
    // deletes the copied items, after the archive committed them.
    using Global::Office::PstTest::EinmalKaputt;
    // The source lives in memory, where a write can be made to fail; the file on disk is only a
    // copy of it.
    auto strom = std::make_shared<EinmalKaputt>(DateiBytes(pfad));
    // The stream is lent, so the test can still read its bytes. The path is given as well, because
    // the archive's place is derived from it.
    auto ablage = std::make_shared<PstDateiAblage>(std::make_shared<PstBearbeiter>(strom, PstStromBesitz::Geliehen), pfad);
    const auto konto = PstAblage::Lade(ablage, "quelle");
    // The peers and Betreffe read the disk, so the stream's bytes must be written there before
    // each check; otherwise they would see an outdated file.
    const auto sichere = [&] { ErsetzeAtomar(pfad, std::span<const std::uint8_t>(strom->innen.Bytes())); };

    const std::string modell = ModellTest::Dump(*konto);
    {
        AutoArchivLauf lauf(konto, DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local), std::int64_t { 2 } << 30);
        // Armed only once the store is loaded and the run is built, so the failure falls inside
        // the step.
        strom->scharf = true;
        EXPECT_THROW(lauf.Schritt(25), IOException);
        // Items count as archived only once they have left the source; the 25 already copied do
        // not.
        EXPECT_EQ(lauf.Archiviert(), 0);
        lauf.Dispose();
        sichere();
        PeersLesen(pfad);
        PeersLesen(lauf.ArchivPfad());
        // The step's items are in both files, and still in the model.
        EXPECT_EQ(Betreffe(pfad), alle);
        EXPECT_EQ(Betreffe(lauf.ArchivPfad()).size(), 25u);
        EXPECT_EQ(ModellTest::Dump(*konto), modell);
        EXPECT_EQ(ModellTest::PeerDump(pfad), modell);
    }
    // A new run (as after a restart) finishes the move without doubling anything.
    AutoArchivLauf lauf(konto, DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local), std::int64_t { 2 } << 30);
    // The stream fails only once, so these steps go through. Of the 82 items 70 end up in the
    // archive, including the 25 copied by the failed step, and 12 stay.
    while (lauf.Schritt(25)) {
    }
    lauf.Dispose();
    sichere();
    PeersLesen(pfad);
    PeersLesen(lauf.ArchivPfad());
    EXPECT_EQ(ModellTest::PeerDump(pfad), ModellTest::Dump(*konto));
    std::multiset<std::string> zusammen = Betreffe(pfad);
    zusammen.merge(Betreffe(lauf.ArchivPfad()));
    EXPECT_EQ(zusammen, alle);
    // With one date for every folder the deleted items and the kept folder go too.
    EXPECT_EQ(Betreffe(pfad), (std::multiset<std::string> { "Eingang 0", "Eingang 4", "Eingang 8", "Eingang 12", "Eingang 16",
                                  "Eingang 20", "Eingang 24", "Eingang 28", "Eingang 32", "Eingang 36", "Termin 3", "Aufgabe 2" }));
}

TEST(AutoArchivLauf, a_small_limit_fills_one_archive_file_after_another)
{
    if (!PeersDa())
        GTEST_SKIP() << "pffexport, readpst or python3-pypff is not installed (tools/deps.sh)";
    TempDir tmp("zerant-autoarchiv-voll");
    const fs::path pfad = tmp.Pfad() / "viel.pst";
    // 4,000,000 bytes is less than the limit of 8,388,608, yet the run is expected to refuse the
    // item. Check this expectation again when changing either size.
    SchreibeGross(pfad, 1, 60);
    const auto konto = PstAblage::Oeffne(pfad, false);
    // About 37 items of 200 KB fit under 8 MiB; the one of 4 MB fits in no file.
    AutoArchivLauf lauf(konto, DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local), 8 << 20);
    // The count of items too large is the last step's: the first step meets it.
    EXPECT_TRUE(lauf.Schritt(25));
    EXPECT_EQ(lauf.ZuGross(), 1);
    int schritte = 1;
    while (lauf.Schritt(25))
        ASSERT_LT(++schritte, 10);
    lauf.Dispose();
    EXPECT_EQ(lauf.Archiviert(), 60);
    EXPECT_EQ(lauf.ZuGross(), 0);
    const std::vector<fs::path> archive = Archive(lauf);
    // At about 37 items a file, the 60 need two: the first is filled and the rest go into "(2)".
    ASSERT_EQ(archive, (std::vector<fs::path> { tmp.Pfad() / "viel Archiv.pst", tmp.Pfad() / "viel Archiv (2).pst" }));
    EXPECT_EQ(lauf.Datei(), archive[1]);
    std::size_t zusammen = 0;
    for (const fs::path& a : archive) {
        EXPECT_LE(fs::file_size(a), std::uintmax_t { 8 << 20 });
        PeersLesen(a);
        zusammen += PffBetreffe(a).size();
    }
    EXPECT_EQ(zusammen, 60u);
    EXPECT_EQ(Nachrichten(*konto), 1u);
    EXPECT_NE(ModellTest::MitBetreff(*konto, "Riesig 0"), nullptr);

    // Only items too large for any file: one step ends the run.
    const fs::path gross = tmp.Pfad() / "gross.pst";
    SchreibeGross(gross, 2, 0);
    const auto grossKonto = PstAblage::Oeffne(gross, false);
    AutoArchivLauf grosserLauf(grossKonto, DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local), 8 << 20);
    // The step must return false when all that is left is too large, or a caller looping on
    // Schritt would never finish.
    EXPECT_FALSE(grosserLauf.Schritt(25));
    EXPECT_EQ(grosserLauf.Archiviert(), 0);
    EXPECT_EQ(grosserLauf.ZuGross(), 2);
    EXPECT_EQ(Nachrichten(*grossKonto), 2u);
}

TEST(AutoArchivLauf, only_writable_data_files_can_be_archived)
{
    TempDir tmp("zerant-autoarchiv-moeglich");
    const auto jetzt = DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local);
    // Returns the message of the refusal, or "kein Fehler" if the run could be built, so a
    // comparison fails with readable text. Any other exception type passes through and fails the
    // test.
    const auto fehler = [&](const std::shared_ptr<Konto>& konto) {
        try {
            AutoArchivLauf lauf(konto, jetzt, std::int64_t { 2 } << 30);
            return std::string("kein Fehler");
        } catch (const InvalidOperationException& e) {
            return std::string(e.what());
        }
    };
    EXPECT_FALSE(AutoArchivLauf::Moeglich(nullptr));
    const auto ohne = std::make_shared<Konto>("Ohne");
    EXPECT_FALSE(AutoArchivLauf::Moeglich(ohne.get()));
    EXPECT_EQ(fehler(ohne), "Dieses Konto hat keine Datendatei, die archiviert werden kann.");
    EXPECT_THROW(AutoArchivLauf(nullptr, jetzt, std::int64_t { 2 } << 30), ArgumentNullException);
    // The typed null pointer selects the overload that takes a decision. The account has no data
    // file either, so this also shows that the argument is checked before the account.
    EXPECT_THROW(AutoArchivLauf(ohne, std::shared_ptr<const AutoArchivLauf::Entscheidung>(), std::int64_t { 2 } << 30), ArgumentNullException);

    const fs::path pfad = tmp.Pfad() / "alt.pst";
    ErsetzeAtomar(pfad, std::span<const std::uint8_t>(Beispieldatei()));
    const auto lesend = PstAblage::Oeffne(pfad, true);
    EXPECT_FALSE(AutoArchivLauf::Moeglich(lesend.get()));
    EXPECT_EQ(fehler(lesend), "Nur zum Lesen geöffnet.");
    // Closed before the same path is opened again for writing further down.
    lesend->Schliesse();

    const fs::path ost = tmp.Pfad() / "beispiel.ost";
    fs::copy_file(fs::path(ZERANT_FIXTURES_DIR) / "pst" / "ex-sample.ost", ost);
    // Opened as writable, yet refused: the limit comes from the kind of file, and the error must
    // be the very reason the store gives.
    const auto ostKonto = PstAblage::Oeffne(ost, false);
    EXPECT_FALSE(AutoArchivLauf::Moeglich(ostKonto.get()));
    EXPECT_EQ(fehler(ostKonto), *ostKonto->DateiAblage()->Hinweis());
    ostKonto->Schliesse();

    // An IMAP account's items live on the server, even though its store wraps a data file.
    const auto schreibend = PstAblage::Oeffne(pfad, false);
    const auto innen = std::dynamic_pointer_cast<PstDateiAblage>(schreibend->Ablage());
    ASSERT_NE(innen, nullptr);
    EXPECT_TRUE(AutoArchivLauf::Moeglich(schreibend.get()));
    {
        // Building a run only works out the archive's name; no file may appear before a step has
        // something to move.
        AutoArchivLauf lauf(schreibend, jetzt, std::int64_t { 2 } << 30);
        EXPECT_EQ(lauf.ArchivPfad(), tmp.Pfad() / "alt Archiv.pst");
        EXPECT_FALSE(fs::exists(lauf.ArchivPfad()));
    }
    const auto imap = std::make_shared<Konto>("Imap");
    // Wraps the very store that was just accepted, so the refusal can only come from the IMAP
    // store around it.
    imap->SetAblage(std::make_shared<ImapAblage>(innen, std::make_shared<ImapZustand>()));
    EXPECT_FALSE(AutoArchivLauf::Moeglich(imap.get()));
    EXPECT_EQ(fehler(imap), "Dieses Konto hat keine Datendatei, die archiviert werden kann.");
}
