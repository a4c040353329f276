// The data-file commands on the headless host, whose file dialogs the test
// answers: opening several files, saving an account as a new data file that
// the independent readers read in full, and compacting in steps.
#include "Befehlsprobe.h"

#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/PstBearbeiter.h"

#include <fstream>

namespace Zerant::Mail::Client::BefehlsTest {
namespace {

// The account becomes Konten()[0]; one that the window opens later is expected at index 1.
std::shared_ptr<Modell::Postfach> Mit(const std::shared_ptr<Konto>& konto)
{
    auto postfach = std::make_shared<Modell::Postfach>();
    postfach->Konten().push_back(konto);
    return postfach;
}

// Opens the file anew and read-only, so the dump shows what has reached the disk, not what an
// account that is still open holds in memory.
std::string Inhalt(const fs::path& pfad)
{
    return Modell::ModellTest::Dump(*Modell::PstAblage::Oeffne(pfad, true));
}

// The good file stands last in the answer, so it opens only if the flow carries on after the
// entries before it. The status must name the damaged file although a later one succeeded, and the
// relative path must neither add an account nor take the damaged file's place in the status.
TEST(Datendateien, of_two_files_the_damaged_first_is_named_and_the_second_opens)
{
    Global::Office::PstTest::TempDir ort("zt-oeffnen");
    const fs::path kaputt = ort.Pfad() / "kaputt.pst";
    // The temporary stream closes at the end of the statement, so all 4096 bytes are on disk
    // before the file is opened.
    std::ofstream(kaputt) << std::string(4096, 'x');
    const fs::path zweite = Kopie("ex-mailbox2-unicode.pst", ort.Pfad(), "zweite.pst");
    const auto erste = Modell::PstAblage::Oeffne(Kopie("ex-mailbox2-unicode.pst", ort.Pfad(), "erste.pst"), false);
    Probe p(Mit(erste));
    p.Host().SetOeffnenAntwort([&](const UI::DateiOeffnenOptionen&) {
        return std::vector<std::string> { "relativ.pst", kaputt.string(), zweite.string() };
    });

    p.Laufe(p.F().OeffneDatendateiAsync());

    const auto anfragen = p.Host().Oeffnenanfragen();
    ASSERT_EQ(anfragen.size(), 1u);
    EXPECT_EQ(anfragen[0].Titel, "PST-Datendatei öffnen");
    EXPECT_TRUE(anfragen[0].Mehrfach);
    ASSERT_EQ(anfragen[0].Dateitypen->size(), 2u);
    EXPECT_EQ((*anfragen[0].Dateitypen)[0]->Name(), "PST-Datendateien");
    EXPECT_EQ(*(*anfragen[0].Dateitypen)[0]->Muster(), (std::vector<std::string> { "*.pst", "*.ost" }));
    EXPECT_EQ((*anfragen[0].Dateitypen)[1], UI::Dateityp::AlleDateien());
    const auto& konten = p.F().Postfach()->Konten();
    ASSERT_EQ(konten.size(), 2u);
    EXPECT_EQ(konten[1]->DateiAblage()->Pfad(), fs::absolute(zweite));
    // The window has moved on to a folder of the newly opened account.
    EXPECT_EQ(p.F().KontoVon(p.F().AktuellerOrdner()), konten[1]);
    EXPECT_EQ(ModellSicht(*konten[1]), ModellSicht(*Modell::PstAblage::Oeffne(Fixture("ex-mailbox2-unicode.pst"), true)));
    // rfind from position 0 is a starts-with test. The reason behind the prefix depends on the
    // failure, so the next line only asks that there is one.
    EXPECT_EQ(p.F().Status().rfind("kaputt.pst: ", 0), 0u) << p.F().Status();
    EXPECT_GT(p.F().Status().size(), std::string("kaputt.pst: ").size());
}

// Exports an account through the window and compares the result with the source four ways:
// reopened by the model, dumped by pypff, and listed by readpst and pffexport. Before and between
// come the cases that must write nothing: no folder chosen, a cancelled dialog and a target in a
// folder that does not exist.
TEST(Datendateien, an_export_is_read_in_full_by_every_reader)
{
    if (!HatLeser())
        GTEST_SKIP() << "pypff, readpst or pffexport is missing (tools/deps.sh)";
    Global::Office::PstTest::TempDir ort("zt-export");
    const auto konto = Modell::PstAblage::Oeffne(Kopie("ex-mailbox2-unicode.pst", ort.Pfad()), false);
    const fs::path ziel = ort.Pfad() / "gesichert.pst";
    Probe p(Mit(konto));

    // Without a folder chosen there is no account to save.
    p.F().WaehleOrdner(nullptr);
    p.Laufe(p.F().SpeichereKontoAsync());
    EXPECT_EQ(p.F().Status(), "Zuerst einen Ordner des Kontos wählen.");

    p.F().WaehleOrdner(OrdnerNamens(*konto, "Inbox"));
    p.Host().SetSpeichernAntwort([](const UI::DateiSpeichernOptionen&) { return std::nullopt; });
    // A marker text: if it still stands after the flow, cancelling the dialog has left the status
    // alone.
    p.F().SetStatus("vorher");
    p.Laufe(p.F().SpeichereKontoAsync());
    EXPECT_EQ(p.F().Status(), "vorher");

    p.Host().SetSpeichernAntwort([&](const UI::DateiSpeichernOptionen&) { return ziel.string(); });
    p.Laufe(p.F().SpeichereKontoAsync());
    const auto anfrage = p.Host().Speicheranfragen().back();
    EXPECT_EQ(anfrage.Titel, "Konto als PST-Datendatei speichern");
    EXPECT_EQ(anfrage.Vorschlag, konto->Name() + ".pst");
    EXPECT_EQ(anfrage.Standardendung, "pst");
    EXPECT_TRUE(anfrage.UeberschreibenFragen);
    ASSERT_EQ(anfrage.Dateitypen->size(), 1u);
    EXPECT_EQ((*anfrage.Dateitypen)[0]->Name(), "PST-Datendatei");
    EXPECT_EQ(p.F().Status(), "14 Elemente nach gesichert.pst gespeichert.");

    // A target the system refuses: its name and the failure, nothing written.
    p.Host().SetSpeichernAntwort([&](const UI::DateiSpeichernOptionen&) { return (ort.Pfad() / "fehlt" / "x.pst").string(); });
    p.Laufe(p.F().SpeichereKontoAsync());
    EXPECT_EQ(p.F().Status().rfind("x.pst: ", 0), 0u) << p.F().Status();
    // The failed export must not create the absent parent folder either.
    EXPECT_FALSE(fs::exists(ort.Pfad() / "fehlt"));

    const Sicht quelle = ModellSicht(*konto);
    EXPECT_EQ(ModellSicht(*Modell::PstAblage::Oeffne(ziel, true)), quelle);
    EXPECT_EQ(Modell::ModellTest::PeerDump(ziel), Inhalt(ziel));
    // Nur drops only lines of folders in which the model has no message. A surplus, lost or
    // altered message in a folder the model does list still breaks the equality.
    EXPECT_EQ(Nur(ReadpstSicht(ziel), quelle), quelle);
    EXPECT_EQ(Nur(PffSicht(ziel), quelle), quelle);
}

TEST(Datendateien, an_export_over_an_open_data_file_is_refused)
{
    Global::Office::PstTest::TempDir ort("zt-export-offen");
    const fs::path pfad = Kopie("ex-mailbox2-unicode.pst", ort.Pfad());
    const fs::path verweis = ort.Pfad() / "verweis.pst";
    // A second name for the same file: comparing path texts would not reveal it. Link and file
    // share the temporary folder because a hard link cannot cross file systems.
    fs::create_hard_link(pfad, verweis);
    const auto konto = Modell::PstAblage::Oeffne(pfad, false);
    const std::string vorher = Modell::ModellTest::Dump(*konto);
    Probe p(Mit(konto));
    p.F().WaehleOrdner(OrdnerNamens(*konto, "Inbox"));

    // The same open file under three spellings: its own path, the hard link, and a path with a "."
    // part in it. The refusal names the file as it was chosen, so the third case expects
    // "postfach.pst" again.
    for (const fs::path& ziel : { pfad, verweis, ort.Pfad() / "." / "postfach.pst" }) {
        SCOPED_TRACE(ziel.string());
        p.Host().SetSpeichernAntwort([&](const UI::DateiSpeichernOptionen&) { return ziel.string(); });
        p.Laufe(p.F().SpeichereKontoAsync());
        EXPECT_EQ(p.F().Status(), ziel.filename().string() + ": Die Datei ist geöffnet und kann nicht ersetzt werden.");
    }
    // The data file is still the one the editor writes to.
    const auto eingang = OrdnerNamens(*konto, "Inbox");
    // Changes a message through the open account and reads the file back through the link. Had an
    // export replaced the link, that name would lead to another file without this change. The
    // inequality first makes sure that the change shows in a dump at all; otherwise the final
    // comparison would prove little.
    p.F().SetzeGelesen(In(eingang, "message 1"), true);
    const std::string nachher = Modell::ModellTest::Dump(*konto);
    EXPECT_NE(nachher, vorher);
    EXPECT_EQ(Inhalt(verweis), nachher);
}

// A window whose test says when an archive run is under way.
class Archivfenster : public Hauptfenster {
public:
    using Hauptfenster::Hauptfenster;
    using Hauptfenster::SetLaufenderVorgang;
};

TEST(Datendateien, while_an_archive_run_is_under_way_its_files_are_refused_too)
{
    Global::Office::PstTest::TempDir ort("zt-export-archiv");
    const auto konto = Modell::PstAblage::Oeffne(Kopie("ex-mailbox2-unicode.pst", ort.Pfad()), false);
    Kopie("ex-mailbox2-unicode.pst", ort.Pfad(), "postfach Archiv.pst");
    Kopie("ex-mailbox2-unicode.pst", ort.Pfad(), "postfach Archiv (2).pst");
    Kopie("ex-mailbox2-unicode.pst", ort.Pfad(), "anders.pst");
    // The null pointer carries only a type: a constructor's template arguments cannot be written
    // out, so Probe deduces the window class from it. That is also what makes the static_cast on
    // the next line valid.
    Probe p(Mit(konto), static_cast<Archivfenster*>(nullptr));
    auto& f = static_cast<Archivfenster&>(p.F());
    f.WaehleOrdner(OrdnerNamens(*konto, "Inbox"));
    const std::string offen = ": Die Datei ist geöffnet und kann nicht ersetzt werden.";
    const std::string gespeichert = "14 Elemente nach ";
    struct Fall {
        const char* ziel;
        bool archiviert;
        std::string status;
    };
    // The first two cases differ only in the running archive, so the refusal must come from the
    // run and not from the existing file, which a plain export may replace. The numbered archive
    // and the account's own file are refused as well, while an unrelated name is still written
    // during the run.
    for (const Fall& fall : { Fall { "postfach Archiv.pst", false, gespeichert + "postfach Archiv.pst gespeichert." },
             Fall { "postfach Archiv.pst", true, "postfach Archiv.pst" + offen },
             Fall { "postfach Archiv (2).pst", true, "postfach Archiv (2).pst" + offen },
             Fall { "postfach.pst", true, "postfach.pst" + offen },
             Fall { "anders.pst", true, gespeichert + "anders.pst gespeichert." } }) {
        SCOPED_TRACE(fall.ziel);
        f.SetLaufenderVorgang(fall.archiviert ? std::optional<std::string>("Archivieren") : std::nullopt);
        // Capturing the loop variable by reference works because Laufe ends the flow within the
        // same pass.
        p.Host().SetSpeichernAntwort([&](const UI::DateiSpeichernOptionen&) { return (ort.Pfad() / fall.ziel).string(); });
        p.Laufe(f.SpeichereKontoAsync());
        EXPECT_EQ(f.Status(), fall.status);
    }
}

// A copy whose first folders were deleted: their space lies before the
// rest of the file.
std::shared_ptr<Konto> Zerstueckelt(const fs::path& ordner, Probe* p = nullptr)
{
    // Opened for writing and under Kopie's default name: the tests that call this look for
    // "postfach.pst" in the same folder.
    const auto konto = Modell::PstAblage::Oeffne(Kopie("ex-mailbox-unicode.pst", ordner), false);
    for (const char* name : { "Inbox", "Custom Folder 1" }) {
        const auto o = OrdnerNamens(*konto, name);
        if (p)
            p->F().LoescheOrdner(o);
        else
            konto->LoescheOrdner(o);
    }
    return konto;
}

TEST(Datendateien, a_fragmented_file_shrinks_in_steps_with_the_same_content)
{
    Global::Office::PstTest::TempDir ort("zt-komprimieren");
    const auto konto = Zerstueckelt(ort.Pfad());
    const fs::path pfad = ort.Pfad() / "postfach.pst";
    // Dump, view and size are taken after the deletions, so they describe the file just before
    // compaction, whose only allowed effect is a smaller size.
    const std::string inhalt = Modell::ModellTest::Dump(*konto);
    const Sicht sicht = ModellSicht(*konto);
    const auto groesse = fs::file_size(pfad);
    Probe p(Mit(konto));

    std::optional<std::int64_t> frei;
    // The flow's completion writes to frei by reference, so the variable must live until the flow
    // has ended.
    p.Starte(p.F().KomprimiereAsync(konto), frei);
    // Each step waits for the lowest priority: the window turns meanwhile,
    // and a second compaction only says that one runs.
    p.Verteiler().Abarbeiten();
    EXPECT_EQ(p.F().LaufenderVorgang(), std::optional<std::string>("Komprimieren"));
    EXPECT_EQ(p.F().Status(), "Komprimieren … 0,0 MB frei gegeben");
    std::optional<std::pair<std::int64_t, std::string>> zweite;
    // The lambda captures nothing and takes window and account as parameters. The closure is a
    // temporary that is gone once this statement ends, while parameters are kept in the
    // coroutine's frame until it finishes.
    p.Starte(
        [](Hauptfenster& f, std::shared_ptr<Konto> k) -> asio::awaitable<std::pair<std::int64_t, std::string>> {
            const std::int64_t n = co_await f.KomprimiereAsync(k);
            // The status is taken at once, together with the result, because the first compaction
            // goes on and overwrites it with its own closing message.
            co_return std::pair(n, f.Status());
        }(p.F(), konto),
        zweite);
    p.Turns();
    ASSERT_TRUE(zweite && frei);
    EXPECT_EQ(zweite->first, 0);
    EXPECT_EQ(zweite->second, "Komprimieren läuft noch; bitte warten, bis es fertig ist.");
    EXPECT_EQ(p.F().LaufenderVorgang(), std::nullopt);

    EXPECT_GT(*frei, 0);
    // The returned value is in bytes and must equal the shrinkage of the file exactly.
    EXPECT_EQ(fs::file_size(pfad), groesse - static_cast<std::uintmax_t>(*frei));
    // fmt writes a decimal point and the window a comma. For example, 1572864 bytes / 1048576
    // gives "1.5", which becomes "1,5".
    std::string mb = fmt::format("{:.1f}", static_cast<double>(*frei) / 1048576.0);
    EXPECT_EQ(p.F().Status(), konto->Name() + " komprimiert: " + mb.replace(mb.find('.'), 1, ",") + " MB frei gegeben.");
    EXPECT_EQ(Modell::ModellTest::Dump(*konto), inhalt);
    // The line above checks the account still open in memory, this one the file as read anew from
    // disk.
    EXPECT_EQ(Inhalt(pfad), inhalt);
    if (HatLeser()) {
        EXPECT_EQ(Modell::ModellTest::PeerDump(pfad), inhalt);
        EXPECT_EQ(Nur(PffSicht(pfad), sicht), sicht);
    }

    // Nothing more to gain: one step and the final message.
    EXPECT_EQ(p.Laufe(p.F().KomprimiereAsync(konto)), 0);
    EXPECT_EQ(p.F().Status(), konto->Name() + " komprimiert: 0,0 MB frei gegeben.");
}

// Aendere runs a change and turns the listed exception types into false plus a status text. Other
// types, here NotSupported and OperationCanceled, must reach the caller and leave the status as it
// was.
TEST(Datendateien, a_guarded_change_shows_the_expected_failures_and_passes_on_others)
{
    Probe p(std::make_shared<Modell::Postfach>());
    const std::vector<std::pair<const char*, std::function<void()>>> erwartet {
        { "InvalidOperation", [] { throw InvalidOperationException("a"); } },
        { "ObjectDisposed", [] { throw ObjectDisposedException("b"); } },
        { "IO", [] { throw IOException("c"); } },
        { "FileNotFound", [] { throw FileNotFoundException("d"); } },
        { "Argument", [] { throw ArgumentException("e", "x"); } },
        { "ArgumentNull", [] { throw ArgumentNullException("f"); } },
        { "InvalidData", [] { throw InvalidDataException("g"); } },
        { "UnauthorizedAccess", [] { throw UnauthorizedAccessException("h"); } },
    };
    for (const auto& [name, wurf] : erwartet) {
        SCOPED_TRACE(name);
        // Reset in each pass, so that a text left by the previous case cannot stand in for this
        // one.
        p.F().SetStatus("vorher");
        EXPECT_FALSE(p.F().Aendere(wurf));
        try {
            // Thrown a second time outside the guard to get the expected text from the exception
            // itself, whatever its class adds to the argument.
            wurf();
        } catch (const std::exception& e) {
            EXPECT_EQ(p.F().Status(), e.what());
        }
    }
    p.F().SetStatus("vorher");
    EXPECT_TRUE(p.F().Aendere([] { }));
    EXPECT_THROW(p.F().Aendere([] { throw NotSupportedException("n"); }), NotSupportedException);
    EXPECT_THROW(p.F().Aendere([] { throw OperationCanceledException("o"); }), OperationCanceledException);
    EXPECT_EQ(p.F().Status(), "vorher");
}

// Compares two accounts that cannot gain space: one opened read-only and one without a data file.
// Both return 0, but only the read-only one reports a reason; the other ends with the normal
// closing message. KeinArchiv gives a reason for either.
TEST(Datendateien, a_read_only_file_gives_its_reason_and_nothing_is_freed)
{
    Global::Office::PstTest::TempDir ort("zt-nurlesen");
    const auto konto = Modell::PstAblage::Oeffne(Kopie("ex-mailbox2-unicode.pst", ort.Pfad()), true);
    const auto ohne = std::make_shared<Konto>("Beispiel");
    Probe p(Mit(konto));
    EXPECT_EQ(p.Laufe(p.F().KomprimiereAsync(konto)), 0);
    EXPECT_EQ(p.F().Status(), "Nur zum Lesen geöffnet.");
    EXPECT_EQ(p.F().KeinArchiv(*konto), "Nur zum Lesen geöffnet.");
    EXPECT_EQ(p.Laufe(p.F().KomprimiereAsync(ohne)), 0);
    EXPECT_EQ(p.F().Status(), "Beispiel komprimiert: 0,0 MB frei gegeben.");
    EXPECT_EQ(p.F().KeinArchiv(*ohne), "Beispiel hat keine Datendatei, die archiviert werden kann.");

    // A change on it fails as a whole: the reason shows, the model stays.
    const auto n = In(OrdnerNamens(*konto, "Inbox"), "message 1");
    p.F().SetStatus("vorher");
    p.F().SetzeGelesen(n, true);
    EXPECT_EQ(p.F().Status(), "Nur zum Lesen geöffnet.");
    // The message is unread in the fixture, so a flag set before the failed write and not taken
    // back would show here.
    EXPECT_FALSE(n->Gelesen());
}

// The window closes between two steps of a compaction. The flow must still come to its end, must
// not keep the window alive, and must leave a file that is whole although only partly compacted.
TEST(Datendateien, closing_the_window_during_a_compaction_ends_it)
{
    Global::Office::PstTest::TempDir ort("zt-schliessen");
    const auto konto = Zerstueckelt(ort.Pfad());
    const fs::path pfad = ort.Pfad() / "postfach.pst";
    const std::string inhalt = Modell::ModellTest::Dump(*konto);
    // Declared outside the block because the flow writes to it by reference and the check on the
    // window needs the weak pointer while Probe still exists.
    std::optional<std::int64_t> frei;
    std::weak_ptr<Hauptfenster> weg;
    {
        Probe p(Mit(konto));
        p.Starte(p.F().KomprimiereAsync(konto), frei);
        // Two single rounds instead of Turns(), which would run the compaction to its end and
        // leave nothing to interrupt.
        p.Verteiler().Abarbeiten();
        p.Verteiler().Abarbeiten();
        weg = p.Fenster();
        p.F().Close();
        // Gives up Probe's own reference, so the weak pointer expires only if the flow holds none
        // either. Probe's destructor allows for the null pointer and does not close the window
        // again.
        p.Fenster().reset();
        p.Turns();
        EXPECT_TRUE(weg.expired());
        EXPECT_TRUE(frei.has_value());
    }
    // It stopped part-way: a further step still gains space.
    EXPECT_TRUE(konto->DateiAblage()->Bearbeiter().KomprimiereSchritt());
    // The account outlives the window and is closed here by hand, before the file is read anew
    // from disk.
    konto->Schliesse();
    EXPECT_EQ(Inhalt(pfad), inhalt);
}

}
}
