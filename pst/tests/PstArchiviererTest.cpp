// The archiver over sample files: which items are old, where they go in the
// archive, the size limit of each archive file, steps, and a failure between
// the copy and the delete; the few contents-table columns it decodes give
// every item the age the whole rows give.

#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"
#include "Schreibfehler.h"

#include "base/Exception.h"
#include "pst/PstArchivierer.h"
#include "pst/PstBearbeiter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;
namespace fs = std::filesystem;

namespace {

// Property set ids for the named properties the tests write. An id such as 0x820E says nothing by
// itself: 0x820E, 0x8223 and 0x8236 are used here with the appointment set, 0x811C and 0x810F with
// the task set.
const Guid kAppointment = Guid::Parse("00062002-0000-0000-C000-000000000046");
const Guid kTask = Guid::Parse("00062003-0000-0000-C000-000000000046");

// Gives the same cutoff for whatever folder it is asked about. The date is captured by value, so
// the callback may outlive the caller's variable.
std::shared_ptr<const PstArchivierer::Entscheidung> Vor(DateTime grenze)
{
    return std::make_shared<const PstArchivierer::Entscheidung>([grenze](const PstArchivOrdner&) { return grenze; });
}

// Subjects of every item by folder path below the top folder; deleted items
// under "G", the rest under "P".
std::map<std::string, std::multiset<std::string>> Inhalt(const PstDatei& d)
{
    // A folder gets a key only once it has a row. Two files therefore compare equal whatever empty
    // folders they hold, and at() throws for a folder that has been emptied.
    std::map<std::string, std::multiset<std::string>> out;
    const auto geloescht = d.GeloeschteElemente();
    JederOrdner(
        d.Postfach(), "P",
        [&](const std::string& pfad, const std::vector<PstOrdner>& kinder, std::size_t i) {
            // The deleted items folder is found by its node id and gets the fixed key "G" instead
            // of its own name. Its subfolders build on that key, as in "G/Alt".
            return geloescht && kinder[i].Nid() == geloescht->Nid() ? std::string("G") : UnterPfad(pfad, kinder, i);
        },
        [&](const PstOrdner& o, const std::string& pfad) {
            // A multiset keeps equal subjects apart, so an item copied twice shows up in a
            // comparison. A row without a subject counts as an empty string.
            for (const PstZeile& z : Zeilen(d, o.Nid()))
                out[pfad].insert(PstWert::Text(z.Zellen, 0x0037).value_or(""));
            // These checks run in any test that reads a file through this helper, so a move that
            // leaves a folder's figures out of step with its rows fails there even if the subjects
            // are right.
            const Ordnerstand s = Stand(d, o.Nid());
            EXPECT_EQ(s.Eigen, s.Inhalt) << pfad;
            EXPECT_EQ(s.Zeile, s.Inhalt) << pfad;
            return true;
        });
    std::erase_if(out, [](const auto& e) { return e.second.empty(); });
    return out;
}

// An editor over a PST held in memory. Strom must stay declared before Bearbeiter: members are
// initialised in that order and the editor is built on the stream, which it only borrows. In
// reverse order of destruction the editor also goes first.
struct Quelle {
    std::shared_ptr<PstSpeicherStrom> Strom;
    std::unique_ptr<PstBearbeiter> Bearbeiter;
    explicit Quelle(std::vector<std::uint8_t> bytes = Beispieldatei())
        : Strom(std::make_shared<PstSpeicherStrom>(std::move(bytes)))
        , Bearbeiter(std::make_unique<PstBearbeiter>(Strom, PstStromBesitz::Geliehen))
    {
    }
};

}

TEST(PstArchivierer, names_limits_and_kinds)
{
    // The length of an empty archive is the lower bound for the size limit: below, the limit leer
    // is refused and leer + 1 is accepted.
    const std::int64_t leer = PstArchivierer::LeereLaenge();
    EXPECT_GT(leer, 0);
    // The shift is done in 64 bits because 2 << 30 is 2147483648, one more than a 32-bit int can
    // hold.
    PstArchivierer a("/tmp/archiv", "Post Archiv", std::int64_t { 2 } << 30);
    // The first archive carries the bare name; the number in brackets starts with the second.
    EXPECT_EQ(a.Pfad(1), fs::path("/tmp/archiv/Post Archiv.pst"));
    EXPECT_EQ(a.Pfad(2), fs::path("/tmp/archiv/Post Archiv (2).pst"));
    EXPECT_EQ(a.Pfad(12), fs::path("/tmp/archiv/Post Archiv (12).pst"));
    // A try block instead of EXPECT_THROW, because the name of the rejected parameter is checked
    // too. ADD_FAILURE is reached only if nothing was thrown.
    try {
        PstArchivierer("", "x", std::int64_t { 1 } << 30);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "ordner");
    }
    try {
        PstArchivierer("/tmp", "", std::int64_t { 1 } << 30);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "grundname");
    }
    try {
        PstArchivierer("/tmp", "x", leer);
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "grenze");
    }
    EXPECT_NO_THROW(PstArchivierer("/tmp", "x", leer + 1));

    // Folder class and the kind expected for it. An empty class counts as mail, case is ignored
    // and a longer class such as "ipf.note.irgendwas" still matches its beginning. Kind 0, here
    // for contacts and the bare "IPF", means the folder is not archived.
    struct Fall {
        const char* Klasse;
        int Art;
    };
    for (const Fall f : { Fall { "", 1 }, Fall { "IPF.Note", 1 }, Fall { "ipf.note.irgendwas", 1 }, Fall { "IPF.Appointment", 2 },
             Fall { "IPF.Task", 3 }, Fall { "IPF.StickyNote", 4 }, Fall { "IPF.Journal", 4 }, Fall { "IPF.Contact", 0 },
             Fall { "IPF", 0 } })
        EXPECT_EQ(PstArchivierer::ArtVon(f.Klasse), f.Art) << f.Klasse;

    Quelle q;
    EXPECT_THROW(a.Archiviere(nullptr, Vor(Tag(2022, 1, 1)), 1), ArgumentNullException);
    EXPECT_THROW(a.Archiviere(q.Bearbeiter.get(), nullptr, 1), ArgumentNullException);
    // The number of items per call must be at least 1; a call with 0 could never make progress.
    try {
        a.Archiviere(q.Bearbeiter.get(), Vor(Tag(2022, 1, 1)), 0);
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "hoechstens");
    }
}

TEST(PstArchivierer, moves_old_items_into_the_archive_keeping_their_folders)
{
    TempDir tmp("zerant-archiv");
    Quelle q;
    // The test does not create the "Archive" subfolder, so the archiver has to do it before it can
    // write the file.
    PstArchivierer a(tmp.Pfad() / "Archive", "Beispiel Archiv", std::int64_t { 2 } << 30);
    // The callback below records into this vector by reference, so the vector has to outlive both
    // runs that use the callback.
    std::vector<PstArchivOrdner> gefragt;
    const auto stichtag = std::make_shared<const PstArchivierer::Entscheidung>([&](const PstArchivOrdner& o) {
        gefragt.push_back(o);
        return std::optional(DateTime(2022, 1, 1, 0, 0, 0, 0, DateTimeKind::Local));
    });
    const auto vorher = Inhalt(*q.Bearbeiter->Datei());
    // A maximum of 100 is well above the six old items, so a single call finishes. The expected
    // result lists in order the items moved, left over and too large, then the archive file used.
    const PstArchivErgebnis r = a.Archiviere(q.Bearbeiter.get(), stichtag, 100);
    EXPECT_EQ(r, (PstArchivErgebnis { 6, 0, 0, tmp.Pfad() / "Archive" / "Beispiel Archiv.pst" }));
    EXPECT_EQ(a.Archivierte().size(), 6u);

    // Folders asked about: every folder below the top except the contacts (kind 0).
    std::set<std::string> namen;
    // Collected in a set, so neither the order of the questions nor a repeated one matters. The
    // suffix "(G)" shows that the flag for deleted items reaches the subfolder "Alt" as well.
    for (const auto& o : gefragt)
        namen.insert(fmt::format("{}", fmt::join(*o.Pfad, "/")) + (o.InGeloeschten ? " (G)" : ""));
    EXPECT_EQ(namen, (std::set<std::string> { "Posteingang", "Posteingang/Projekte", "Kalender", "Gelöschte Elemente (G)",
                         "Gelöschte Elemente/Alt (G)" }));

    // Dispose comes before the file is read from disk, so that the archive is closed and complete.
    // The archiver itself stays usable: the second run at the end of this test calls it again.
    a.Dispose();
    const auto archiv = Lies(DateiBytes(*r.Datei));
    EXPECT_EQ(archiv->Name(), "Beispiel Archiv");
    const std::map<std::string, std::multiset<std::string>> erwartet {
        { "P/Posteingang", { "Mail 0", "Mail 1", "Mail 2" } },
        { "P/Posteingang/Projekte", { "Projekt A" } },
        { "G", { "Weg" } },
        { "G/Alt", { "Ganz alt" } },
    };
    EXPECT_EQ(Inhalt(*archiv), erwartet);
    // The folder in the archive must take over the class too, not just the name.
    EXPECT_EQ(PstOrdner(*archiv, Unterordner(*archiv, archiv->Postfach().Nid(), "Posteingang")).Klasse(), "IPF.Note");
    // With both deleted items gone there is no "G" key left in the source.
    const std::map<std::string, std::multiset<std::string>> bleibt {
        { "P/Posteingang", { "Mail 3", "Mail 4", "Mail 5" } },
        { "P/Posteingang/Projekte", { "Projekt B" } },
    };
    EXPECT_EQ(Inhalt(*q.Bearbeiter->Datei()), bleibt);
    // The named property went along with its name.
    const auto projekte = Zeilen(*archiv, Unterordner(*archiv, Unterordner(*archiv, archiv->Postfach().Nid(), "Posteingang"), "Projekte"));
    ASSERT_EQ(projekte.size(), 1u);
    // Searched by the id within the name, not by property id: ids from 0x8000 up are assigned per
    // file, so the archive may use another number for the same name.
    bool benannt = false;
    const auto nachricht = archiv->Nachricht(projekte[0].Kennung);
    for (const auto& p : nachricht->Properties())
        benannt = benannt || (p.Name && p.Name->Id == 0x8580);
    EXPECT_TRUE(benannt);

    // Nothing old is left: a second run moves nothing and uses no archive.
    EXPECT_EQ(a.Archiviere(q.Bearbeiter.get(), stichtag, 100), (PstArchivErgebnis { 0, 0, 0, std::nullopt }));
}

TEST(PstArchivierer, moves_step_by_step_and_skips_what_moved_meanwhile)
{
    TempDir tmp("zerant-archiv-schritte");
    Quelle q;
    PstArchivierer a(tmp.Pfad(), "Schritte", std::int64_t { 2 } << 30);
    const auto stichtag = Vor(Tag(2022, 1, 1));
    // One item per call: of the six old items one is moved and five are reported as left over.
    PstArchivErgebnis r = a.Archiviere(q.Bearbeiter.get(), stichtag, 1);
    EXPECT_EQ(r.Archiviert, 1);
    EXPECT_EQ(r.Uebrig, 5);
    ASSERT_EQ(a.Archivierte().size(), 1u);
    // The next candidate (in the inbox) goes to the projects folder meanwhile.
    const auto d = q.Bearbeiter->Datei();
    const std::uint32_t ein = Unterordner(*d, d->Postfach().Nid(), "Posteingang");
    const std::uint32_t projekte = Unterordner(*d, ein, "Projekte");
    // Stays 0 if no "Mail 1" is found in the inbox; the row's id is what the editor needs to move
    // the item.
    std::uint32_t naechste = 0;
    for (const PstZeile& z : Zeilen(*d, ein))
        if (PstWert::Text(z.Zellen, 0x0037) == "Mail 1")
            naechste = z.Kennung;
    // Moved through the same editor between two steps, so the archiver still expects the item in
    // the inbox when its turn comes.
    q.Bearbeiter->Verschiebe(naechste, projekte);
    int runden = 0;
    // Starts at 1 for the item moved by the first call above.
    std::int32_t gesamt = 1;
    do {
        r = a.Archiviere(q.Bearbeiter.get(), stichtag, 1);
        gesamt += r.Archiviert;
        // Stops the test after nine full rounds if the number left over never falls to 0, where
        // the loop would otherwise run forever.
        ASSERT_LT(++runden, 10);
    } while (r.Uebrig > 0);
    // Six old items less the one that was moved away. It is skipped, not counted as archived.
    EXPECT_EQ(gesamt, 5);
    // "Projekt A" has been archived, while "Mail 1" stays in its new folder although it is older
    // than the cutoff.
    EXPECT_EQ(Inhalt(*q.Bearbeiter->Datei()).at("P/Posteingang/Projekte"), (std::multiset<std::string> { "Mail 1", "Projekt B" }));
}

TEST(PstArchivierer, a_failure_between_copy_and_delete_loses_nothing)
{
    TempDir tmp("zerant-archiv-fehler");
    // The source's first write (its delete batch) fails once; the archive has committed its copies by then.
    auto strom = std::make_shared<EinmalKaputt>(Beispieldatei());
    PstBearbeiter quelle(strom, PstStromBesitz::Geliehen);
    // Taken before the stream is armed, as the state the source must still have after the failed
    // run.
    const auto alt = Inhalt(*quelle.Datei());
    PstArchivierer a(tmp.Pfad(), "Fehler", std::int64_t { 2 } << 30);
    const auto stichtag = Vor(Tag(2022, 1, 1));
    // Armed only now, directly before the run, so that the failure hits the run's own write and
    // not an earlier one.
    strom->scharf = true;
    EXPECT_THROW(a.Archiviere(&quelle, stichtag, 100), IOException);
    // The failed batch must leave the editor usable and the source unchanged; the second run below
    // goes on with this same editor.
    EXPECT_FALSE(quelle.Unbrauchbar());
    EXPECT_EQ(Inhalt(*quelle.Datei()), alt);
    a.Dispose();
    // The three old inbox mails are already in the archive while the source still has them as
    // well. This is the doubled state the next run has to resolve.
    const auto kopie = Inhalt(*Lies(DateiBytes(a.Pfad(1))));
    EXPECT_EQ(kopie.at("P/Posteingang").size(), 3u);

    // The next run (here by another archiver, as after a restart) finds the
    // copies of the failed step and only deletes their sources.
    a.Dispose();
    // Same folder and same base name, so it comes upon the file that the failed run left behind.
    PstArchivierer nochmal(tmp.Pfad(), "Fehler", std::int64_t { 2 } << 30);
    const PstArchivErgebnis r = nochmal.Archiviere(&quelle, stichtag, 100);
    // Items whose copies were already there count as archived too, since their sources are removed
    // in this run.
    EXPECT_EQ(r.Archiviert, 6);
    nochmal.Dispose();
    // Every old item is in exactly one of the files, none is lost or doubled.
    const auto archiv = Inhalt(*Lies(DateiBytes(a.Pfad(1))));
    const auto rest = Inhalt(*quelle.Datei());
    for (const auto& [pfad, items] : alt)
        for (const std::string& betreff : items) {
            // Tests only whether the subject occurs, not how often. A second copy inside the
            // archive would pass here, which is why the number of inbox mails is checked after the
            // loop: 3, not 6.
            const bool dort = archiv.contains(pfad) && archiv.at(pfad).contains(betreff);
            const bool hier = rest.contains(pfad) && rest.at(pfad).contains(betreff);
            EXPECT_TRUE(dort != hier) << pfad << " " << betreff;
        }
    EXPECT_EQ(archiv.at("P/Posteingang").size(), 3u);
}

TEST(PstArchivierer, full_archives_continue_in_a_new_file_and_too_large_items_stay)
{
    TempDir tmp("zerant-archiv-voll");
    // 90 items of 200,000 bytes make 18,000,000 bytes. Two files of at most 8,388,608 bytes hold
    // 16,777,216 together, so the run needs a third.
    constexpr int kAnzahl = 90;
    constexpr std::int64_t kGrenze = 8 << 20;
    auto strom = std::make_shared<PstSpeicherStrom>();
    {
        PstSchreiber s(strom, PstStromBesitz::Geliehen, "Viel");
        auto& ein = s.Ordner(&s.Postfach(), "Posteingang", "IPF.Note");
        const NamedPropertyName name { kTask, 0x8101, std::nullopt };
        // Written ahead of the small mails and just as old by the cutoff, so the run must pass
        // over it and still archive the others.
        s.Nachricht(&ein, Mail("Riesig", true, Tag(2019, 1, 1), { Wert(0x1009, 0x0102, AlsBytes(std::vector<std::uint8_t>(4'000'000, 0x52))),
                                                                   Wert(0x8000, 0x0003, std::int32_t { 1 }, name) }).get());
        for (int i = 0; i < kAnzahl; ++i)
            s.Nachricht(&ein, Mail(fmt::format("Mail {}", i), true, Tag(2019, 2, 1), { Wert(0x1009, 0x0102, AlsBytes(std::vector<std::uint8_t>(200'000, 0x5A))) }).get());
        s.Abschliessen();
    }
    Quelle q(strom->Bytes());
    // Items of about 200 KB under a limit of 8 MiB (reserve 256 KiB, more
    // than the region by which a file grows): some 37 fit in one file; the
    // item of 4 MB fits in none.
    PstArchivierer a(tmp.Pfad(), "Voll", kGrenze);
    // Files 1 and 3 exist, 2 does not: the run goes on in file 1.
    PstSchreiber::Erzeuge(a.Pfad(1), "Voll")->Abschliessen();
    // Number 2 is free, so file 1 counts as the one to go on with. Once it is full, the next free
    // numbers are 2 and then 4, as 3 is taken.
    PstSchreiber::Erzeuge(a.Pfad(3), "Voll")->Abschliessen();
    // The maximum of 1000 exceeds the 91 items, so only the size limit decides when a file ends.
    const PstArchivErgebnis r = a.Archiviere(q.Bearbeiter.get(), Vor(Tag(2022, 1, 1)), 1000);
    a.Dispose();
    EXPECT_EQ(r.Archiviert, kAnzahl);
    EXPECT_EQ(r.ZuGross, 1);
    EXPECT_EQ(r.Uebrig, 0);
    // File 3 of the earlier run stays as it was; the run goes on in file 4.
    std::size_t gesamt = 0;
    // The files the run should have written. Each must keep to the limit and hold at least one
    // mail, and together they must hold exactly 90, so nothing is lost or doubled at a change of
    // file.
    for (std::int32_t n : { 1, 2, 4 }) {
        SCOPED_TRACE(n);
        EXPECT_LE(fs::file_size(a.Pfad(n)), static_cast<std::uintmax_t>(kGrenze));
        const auto inhalt = Inhalt(*Lies(DateiBytes(a.Pfad(n))));
        ASSERT_TRUE(inhalt.contains("P/Posteingang"));
        gesamt += inhalt.at("P/Posteingang").size();
    }
    EXPECT_EQ(gesamt, static_cast<std::size_t>(kAnzahl));
    // The result names the last archive written to, not the first.
    EXPECT_EQ(r.Datei, a.Pfad(4));
    EXPECT_TRUE(Inhalt(*Lies(DateiBytes(a.Pfad(3)))).empty());
    EXPECT_EQ(Inhalt(*q.Bearbeiter->Datei()).at("P/Posteingang"), (std::multiset<std::string> { "Riesig" }));
    // The too large item is counted again on the next run and still stays.
    EXPECT_EQ(a.Archiviere(q.Bearbeiter.get(), Vor(Tag(2022, 1, 1)), 1000), (PstArchivErgebnis { 0, 0, 1, a.Pfad(4) }));
}

TEST(PstArchivierer, ages_of_appointments_tasks_and_contacts)
{
    TempDir tmp("zerant-archiv-alter");
    auto strom = std::make_shared<PstSpeicherStrom>();
    // 0x8000 is only a placeholder id. One item may carry several such properties, as the series
    // below do, and it is the name that tells them apart.
    const auto benannt = [](const Guid& set, std::int32_t id, std::uint16_t typ, MapiWert wert) {
        return Wert(0x8000, typ, std::move(wert), NamedPropertyName { set, id, std::nullopt });
    };
    // One date on either side of the 2022 cutoff used in the first run.
    const DateTime alt = Tag(2019, 1, 1);
    const DateTime neu = Tag(2024, 1, 1);
    {
        PstSchreiber s(strom, PstStromBesitz::Geliehen, "Alter");
        auto& kal = s.Ordner(&s.Postfach(), "Kalender", "IPF.Appointment");
        const auto termin = [&](const std::string& betreff, MapiPropertyListe p) {
            // Every appointment gets an old modification time. "Termin neu" nevertheless stays in
            // the first run, which shows that this time does not decide the age of an appointment.
            p.push_back(Wert(0x3008, 0x0040, alt));
            s.Nachricht(&kal, Mail(betreff, true, alt, std::move(p), "IPM.Appointment").get());
        };
        // For a single appointment the end time 0x820E decides.
        termin("Termin alt", { benannt(kAppointment, 0x820E, 0x0040, alt) });
        termin("Termin neu", { benannt(kAppointment, 0x820E, 0x0040, neu) });
        // Marked as recurring by 0x8223 but without a series end 0x8236: the old end of the single
        // appointment must not be used in its place.
        termin("Serie ohne Ende", { benannt(kAppointment, 0x8223, 0x000B, true), benannt(kAppointment, 0x820E, 0x0040, alt) });
        // The reverse case: the series end is old and the appointment's own end is new, and the
        // series end wins.
        termin("Serie alt", { benannt(kAppointment, 0x8223, 0x000B, true), benannt(kAppointment, 0x8236, 0x0040, alt),
                                benannt(kAppointment, 0x820E, 0x0040, neu) });
        auto& auf = s.Ordner(&s.Postfach(), "Aufgaben", "IPF.Task");
        const auto aufgabe = [&](const std::string& betreff, MapiPropertyListe p) {
            s.Nachricht(&auf, Mail(betreff, true, alt, std::move(p), "IPM.Task").get());
        };
        // Completed, but with no completion date to take an age from.
        aufgabe("Erledigt ohne Daten", { benannt(kTask, 0x811C, 0x000B, true) });
        aufgabe("Erledigt alt", { benannt(kTask, 0x811C, 0x000B, true), benannt(kTask, 0x810F, 0x0040, alt) });
        // Has an old completion date but is not marked complete, so the date must be ignored.
        aufgabe("Offen", { benannt(kTask, 0x811C, 0x000B, false), benannt(kTask, 0x810F, 0x0040, alt) });
        auto& kontakte = s.Ordner(&s.Postfach(), "Kontakte", "IPF.Contact");
        // The folder decides, not the item: this contact stays because its folder has kind 0,
        // while the one in the deleted items is archived.
        s.Nachricht(&kontakte, Mail("Kontakt", true, alt, {}, "IPM.Contact").get());
        s.Nachricht(&s.GeloeschteElemente(), Mail("Gelöschter Kontakt", true, alt, {}, "IPM.Contact").get());
        auto& notizen = s.Ordner(&s.Postfach(), "Notizen", "IPF.StickyNote");
        // Without the modification time 0x3008 a note has no age. The old date passed to Mail does
        // not stand in for it.
        s.Nachricht(&notizen, Mail("Notiz ohne Änderung", true, alt, {}, "IPM.StickyNote").get());
        s.Nachricht(&notizen, Mail("Notiz alt", true, alt, { Wert(0x3008, 0x0040, alt) }, "IPM.StickyNote").get());
        s.Abschliessen();
    }
    Quelle q(strom->Bytes());
    PstArchivierer a(tmp.Pfad(), "Alter", std::int64_t { 1 } << 30);
    auto r = a.Archiviere(q.Bearbeiter.get(), Vor(Tag(2022, 1, 1)), 100);
    a.Dispose();
    // Not const, because the second run adds to the same archive and its item is entered here
    // afterwards.
    std::map<std::string, std::multiset<std::string>> erwartet {
        { "P/Kalender", { "Termin alt", "Serie alt" } },
        { "P/Aufgaben", { "Erledigt alt" } },
        { "P/Notizen", { "Notiz alt" } },
        { "G", { "Gelöschter Kontakt" } },
    };
    EXPECT_EQ(Inhalt(*Lies(DateiBytes(*r.Datei))), erwartet);
    // The end of time (a completed task without dates) is never before any
    // cutoff; a series without its end and an open task have no age at all.
    r = a.Archiviere(q.Bearbeiter.get(), Vor(DateTime(DateTime::MaxTicks)), 100);
    a.Dispose();
    EXPECT_EQ(r.Archiviert, 1);
    // Only the appointment of 2024 is left to move, even with the latest possible cutoff. The
    // completed task without dates has exactly that latest time as its age and, since an item must
    // be older than the cutoff, stays.
    erwartet["P/Kalender"].insert("Termin neu");
    EXPECT_EQ(Inhalt(*Lies(DateiBytes(*r.Datei))), erwartet);
    const std::map<std::string, std::multiset<std::string>> bleibt {
        { "P/Kalender", { "Serie ohne Ende" } },
        { "P/Aufgaben", { "Erledigt ohne Daten", "Offen" } },
        { "P/Kontakte", { "Kontakt" } },
        { "P/Notizen", { "Notiz ohne Änderung" } },
    };
    EXPECT_EQ(Inhalt(*q.Bearbeiter->Datei()), bleibt);
}

TEST(PstArchivierer, the_age_columns_give_the_ages_of_the_whole_rows)
{
    std::vector<std::pair<std::string, std::shared_ptr<PstDatei>>> dateien;
    for (const auto& e : fs::directory_iterator(fs::path(ZERANT_FIXTURES_DIR) / "pst"))
        if (e.path().extension() == ".pst" || e.path().extension() == ".ost")
            dateien.emplace_back(e.path().filename().string(), PstDatei::Oeffne(e.path()));
    {
        // Folders of mails as an archive run meets them, and tasks and
        // appointments whose ages come from named properties.
        auto strom = std::make_shared<PstSpeicherStrom>();
        PstSchreiber s(strom, PstStromBesitz::Geliehen, "Spalten");
        // Three folders of 200 mails make 600 rows. Every fifth mail is from 2019, so 40 per
        // folder and 120 in total are old. The day 1 + i % 28 stays between 1 and 28.
        for (int o = 0; o < 3; ++o) {
            auto& f = s.Ordner(&s.Postfach(), fmt::format("Ordner {}", o), "IPF.Note");
            for (int i = 0; i < 200; ++i)
                s.Nachricht(&f, Mail(fmt::format("Mail {}", i), i % 2 == 0, Tag(i % 5 == 0 ? 2019 : 2025, 1, 1 + i % 28)).get());
        }
        const auto benannt = [](const Guid& set, std::int32_t id, std::uint16_t typ, MapiWert wert) {
            return Wert(0x8000, typ, std::move(wert), NamedPropertyName { set, id, std::nullopt });
        };
        auto& kal = s.Ordner(&s.Postfach(), "Kalender", "IPF.Appointment");
        // The end time differs from the mail date, so an age taken from the wrong property would
        // not go unnoticed as an equal value.
        s.Nachricht(&kal, Mail("Termin", true, Tag(2019, 1, 1), { benannt(kAppointment, 0x820E, 0x0040, Tag(2019, 2, 2)) }, "IPM.Appointment").get());
        auto& auf = s.Ordner(&s.Postfach(), "Aufgaben", "IPF.Task");
        s.Nachricht(&auf, Mail("Aufgabe", true, Tag(2019, 1, 1), { benannt(kTask, 0x811C, 0x000B, true), benannt(kTask, 0x810F, 0x0040, Tag(2019, 3, 3)) }, "IPM.Task").get());
        // The file has to be finished before its bytes are opened for reading.
        s.Abschliessen();
        dateien.emplace_back("erzeugt", Lies(strom->Bytes()));
    }
    // One entry is the file built above, so at least five sample files must have been found. A
    // wrong fixture folder cannot pass unnoticed.
    ASSERT_GT(dateien.size(), 5u);

    std::size_t zeilen = 0;
    std::size_t alt = 0;
    for (const auto& [name, datei] : dateien) {
        SCOPED_TRACE(name);
        const std::shared_ptr<PstDatei> d = datei;
        // Built anew for each file, since the column ids of named properties differ from file to
        // file.
        const PstArchivierer::Alter alter(*d);
        const std::vector<std::uint16_t> spalten = alter.Spalten();
        for (const std::uint32_t ordner : Alle(*d)) {
            // The low five bits of a node id are its type. Replacing them with 0x0E leads from a
            // folder to its contents table: 0x122 becomes 0x12E. A folder without that node is
            // skipped.
            const auto knoten = d->KnotenOderNull((ordner & ~0x1Fu) | 0x0E);
            if (!knoten)
                continue;
            const std::vector<PstZeile> ganz = PstLtp::Tabelle(*knoten);
            const std::vector<PstZeile> teil = PstLtp::Tabelle(*knoten, spalten);
            // Must hold before the loop indexes both tables with the same r.
            ASSERT_EQ(teil.size(), ganz.size());
            for (std::size_t r = 0; r < ganz.size(); ++r) {
                ASSERT_EQ(teil[r].Kennung, ganz[r].Kennung);
                // The expected cells are those of the whole row with the unselected columns
                // removed. Their order is kept, so the partial read must deliver the cells in the
                // same order too.
                MapiPropertyListe erwartet = ganz[r].Zellen;
                std::erase_if(erwartet, [&](const MapiProperty& p) {
                    return std::find(spalten.begin(), spalten.end(), p.PropertyId) == spalten.end();
                });
                EXPECT_EQ(teil[r].Zellen, erwartet);
                // The size for the fit test, too.
                EXPECT_EQ(PstWert::Zahl(teil[r].Zellen, 0x0E08), PstWert::Zahl(ganz[r].Zellen, 0x0E08));
                std::optional<MapiPropertyListe> voll;
                // Loads the item's full properties only when an age needs them, and at most once
                // per row. The returned reference points into voll, which lives outside the
                // lambda. An item without a node yields an empty list.
                const auto eigenschaften = [&]() -> const MapiPropertyListe& {
                    if (!voll) {
                        const auto k = d->KnotenOderNull(ganz[r].Kennung);
                        voll = k ? PstLtp::Eigenschaften(*k) : MapiPropertyListe();
                    }
                    return *voll;
                };
                // Each row is tried as all four kinds, whatever its folder holds, so the age rules
                // also meet rows that lack the columns they look for.
                for (int art = 1; art <= 4; ++art) {
                    const auto a = alter.Von(art, teil[r].Zellen, eigenschaften);
                    EXPECT_EQ(a, alter.Von(art, ganz[r].Zellen, eigenschaften)) << "Art " << art;
                    // Adds 1 or 0, and 0 for a row without an age. A row may count once per kind,
                    // so this is a number of ages found old, not of items.
                    alt += a && a->Ticks() < Tag(2022, 1, 1).Ticks();
                }
                ++zeilen;
            }
        }
    }
    // Rows of every kind of file were compared, many of them old.
    EXPECT_GT(zeilen, 600u);
    // The 120 old mails alone do not exceed this bound; at least one more old age has to be found,
    // such as that of the appointment or the task.
    EXPECT_GT(alt, 120u);
}
