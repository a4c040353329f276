/*
 * Tests a mail store that records local changes in a queue, saved as JSON beside the account's
 * data file. The tests make changes through the account or directly through the store that
 * Ablage(*konto) returns, then compare the queue in memory with the state file. Most of them close
 * and reopen the account as well, to see what really reached the disk. Entries refer to mails and
 * folders by node id, so these ids have to survive reopening. The last two tests kill a child
 * process in mid-change and let the parent reopen what it left behind.
 */
#include "ImapPeer.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAblage.h"
#include "pst/MapiMessage.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::TempDir;
using ModellTest::Ablage;
using ModellTest::Dump;
using ModellTest::MitBetreff;
using ModellTest::OrdnerNamens;
using ModellTest::PythonSicht;

// The suffix goes after the full file name, so konto.pst gets konto.pst.imap.json. Tests append
// ".neu" or ".defekt" to this result to reach the files next to it.
std::string ZustandsPfad(const fs::path& pst)
{
    return pst.string() + ".imap.json";
}

// The subject is also the key by which MitBetreff finds the mail again, so a test has to keep its
// subjects distinct.
Global::Office::MapiMessage Mail(const std::string& betreff)
{
    Entwurf e;
    e.An = "bob@example.org";
    e.Betreff = betreff;
    e.Text = "Text von " + betreff;
    return e.Mapi(DateTime(2024, 7, 1, 14, 5, 0, 0, DateTimeKind::Local));
}

// A fresh account with an inbox of unread messages, nothing queued.
std::shared_ptr<Konto> MitPosteingang(const fs::path& pfad, int mails)
{
    auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    {
        // The handle keeps the folder and the mails out of the queue. The block ends it before the
        // account closes.
        const auto still = Ablage(*konto).Still();
        const auto eingang = konto->NeuerOrdner(nullptr, "Posteingang", Ordnerart::Posteingang);
        for (int i = 0; i < mails; ++i)
            Ablage(*konto).Hinzufuegen(*eingang, Mail("Mail " + std::to_string(i)));
    }
    konto->Schliesse();
    // Mails added directly through the store show up in the folder only after reopening, and the
    // loop below needs them there.
    konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    // The reopened account has its own store, so silence has to be requested again. The handle
    // ends on return, and the caller gets an account that queues normally.
    const auto still = Ablage(*konto).Still();
    for (const auto& n : OrdnerNamens(*konto, "Posteingang")->Nachrichten())
        konto->SetzeGelesen(n, false);
    return konto;
}

TEST(ImapAblage, OpensAMissingFileAndQueuesEveryChange)
{
    TempDir dir("zerant-imap");
    const fs::path pfad = dir.Pfad() / "a" / "b" / "konto.pst";
    auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    EXPECT_EQ(konto->Name(), "anna@example.org");
    EXPECT_TRUE(fs::exists(pfad));
    EXPECT_FALSE(fs::exists(ZustandsPfad(pfad)));
    // A pointer rather than a reference, because reopening the account below brings a new store
    // and this has to be set again.
    auto* ablage = &Ablage(*konto);
    EXPECT_TRUE(ablage->Zustand().Warteschlange.empty());
    EXPECT_EQ(ablage->Zustand().Pfad, fs::path(ZustandsPfad(pfad)));

    const auto eingang = konto->NeuerOrdner(nullptr, "Posteingang", Ordnerart::Posteingang);
    const auto archiv = konto->NeuerOrdner(eingang, "Archiv", Ordnerart::Normal);
    const std::uint32_t a = ablage->Hinzufuegen(*eingang, Mail("A"));
    const std::uint32_t b = ablage->Hinzufuegen(*eingang, Mail("B"));
    // The fields are kind, node id, flag, target folder id and name. A top-level folder has 0 as
    // its parent, while Archiv carries the id of Posteingang.
    std::vector<ImapAenderung> erwartet {
        { "NeuerOrdner", eingang->Kennung(), false, 0, "Posteingang" },
        { "NeuerOrdner", archiv->Kennung(), false, eingang->Kennung(), "Archiv" },
        { "Hinzu", a, false, eingang->Kennung() },
        { "Hinzu", b, false, eingang->Kennung() },
    };
    EXPECT_EQ(ablage->Zustand().Warteschlange, erwartet);
    // Read back while the account is still open: the queue is saved with the changes, not first on
    // closing.
    EXPECT_EQ(ImapZustand::Lade(ZustandsPfad(pfad)).Warteschlange, erwartet);

    // Queued changes survive closing; the added messages show after reopening.
    konto->Schliesse();
    konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    ablage = &Ablage(*konto);
    EXPECT_EQ(ablage->Zustand().Warteschlange, erwartet);
    const auto mailA = MitBetreff(*konto, "A");
    const auto mailB = MitBetreff(*konto, "B");
    const auto alt = OrdnerNamens(*konto, "Archiv");
    ASSERT_TRUE(mailA && mailB && alt);
    EXPECT_EQ(mailA->Kennung(), a);

    // Filed drafts are read; the store records even a call that changes nothing.
    ASSERT_TRUE(mailA->Gelesen());
    konto->SetzeGelesen(mailA, false);
    ablage->SetzeGelesen(*mailA, false);
    konto->SetzeKennzeichen(mailA, true);
    konto->Verschiebe(mailA, alt);
    konto->Entferne(mailB);
    konto->Umbenenne(alt, "Älter");
    // Entries are appended in call order and not merged, so the repeated "Gelesen" for the same
    // mail stays as two entries. Fields left out are false, 0 or empty; "Gelesen" without a flag
    // therefore means marked unread.
    erwartet.insert(erwartet.end(),
        {
            { "Gelesen", a },
            { "Gelesen", a },
            { "Kennzeichen", a, true },
            { "Verschiebe", a, false, alt->Kennung() },
            { "Loesche", b },
            { "Umbenenne", alt->Kennung(), false, 0, "Älter" },
        });
    EXPECT_EQ(ablage->Zustand().Warteschlange, erwartet);
    const std::string datei = LiesDatei(ZustandsPfad(pfad));
    EXPECT_EQ(datei, ablage->Zustand().Text());
    EXPECT_EQ(PythonSicht(ZustandsPfad(pfad)), datei);
    // Taken before closing and compared after reopening, so a change that lived only in memory
    // would show as a difference.
    const std::string modell = Dump(*konto);
    konto->Schliesse();

    konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    EXPECT_EQ(Dump(*konto), modell);
    if (ModellTest::HatPypff()) {
        EXPECT_EQ(ModellTest::PeerDump(pfad), modell);
    }
    // The folder still holds mail A, which was moved there before the renaming. The entry is
    // expected under the id the folder had before reopening.
    konto->LoescheOrdner(OrdnerNamens(*konto, "Älter"));
    EXPECT_EQ(Ablage(*konto).Zustand().Warteschlange.back(), ImapAenderung("LoescheOrdner", alt->Kennung()));
    konto->Schliesse();
}

TEST(ImapAblage, SilencedChangesReachTheFileButNotTheQueue)
{
    TempDir dir("zerant-imap");
    const fs::path pfad = dir.Pfad() / "konto.pst";
    auto konto = MitPosteingang(pfad, 2);
    auto& ablage = Ablage(*konto);
    const auto m0 = MitBetreff(*konto, "Mail 0");
    const auto m1 = MitBetreff(*konto, "Mail 1");
    // One ordinary change first, so that there is a saved state file and a queue entry that the
    // silenced changes must leave alone.
    konto->SetzeGelesen(m0, true);
    const std::string vorher = LiesDatei(ZustandsPfad(pfad));
    {
        auto aussen = ablage.Still();
        {
            // Silence nests: when the inner handle ends, the outer one still holds, as the check
            // after this block shows.
            auto innen = ablage.Still();
            konto->SetzeKennzeichen(m0, true);
        }
        EXPECT_TRUE(ablage.IstStill());
        // Moving hands the silence over without ending it, so the changes up to the Dispose call
        // are still not queued.
        auto verschoben = std::move(aussen);
        konto->SetzeGelesen(m1, true);
        // Even an entry handed straight to the store is dropped while it is silent.
        ablage.Merke({ "Loesche", 1 });
        const auto neu = konto->NeuerOrdner(nullptr, "Still", Ordnerart::Normal);
        ablage.Hinzufuegen(*neu, Mail("Still"));
        verschoben.Dispose();
        EXPECT_FALSE(ablage.IstStill());
        // A second disposal and the moved-from handle lower nothing.
        verschoben.Dispose();
    }
    EXPECT_FALSE(ablage.IstStill());
    EXPECT_EQ(ablage.Zustand().Warteschlange, (std::vector<ImapAenderung> { { "Gelesen", m0->Kennung(), true } }));
    EXPECT_EQ(LiesDatei(ZustandsPfad(pfad)), vorher);
    // Queueing has to work again after all the handles are gone: this change brings the queue from
    // one entry to two.
    konto->SetzeGelesen(m1, false);
    EXPECT_EQ(ablage.Zustand().Warteschlange.size(), 2U);
    konto->Schliesse();

    konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    EXPECT_TRUE(MitBetreff(*konto, "Mail 0")->Gekennzeichnet());
    EXPECT_TRUE(MitBetreff(*konto, "Still"));
    konto->Schliesse();
}

// A change whose work or save fails leaves the queue, its file and the data file as they were.
TEST(ImapAblage, FailedChangesQueueNothing)
{
    TempDir dir("zerant-imap");
    const fs::path pfad = dir.Pfad() / "konto.pst";
    auto konto = MitPosteingang(pfad, 1);
    auto& ablage = Ablage(*konto);
    const auto mail = MitBetreff(*konto, "Mail 0");
    // Leaves one entry in the queue, so that a failure which wrongly emptied it would be noticed
    // too.
    konto->SetzeKennzeichen(mail, true);
    const std::string vorher = LiesDatei(ZustandsPfad(pfad));
    const auto schlange = ablage.Zustand().Warteschlange;

    // This message has no node id at all, whereas the next one has an id that the data file does
    // not hold. Both must fail before anything is queued.
    Nachricht fremd;
    EXPECT_THROW(ablage.SetzeGelesen(fremd, true), InvalidOperationException);
    Nachricht falsch;
    falsch.SetHatKennung(true);
    falsch.SetKennung(0x7FFFFFE4);
    EXPECT_ANY_THROW(ablage.SetzeGelesen(falsch, true));
    EXPECT_ANY_THROW(ablage.Loesche(falsch));
    // The mail is valid here; only the target folder, which was never created in the account,
    // makes the move fail.
    Mailordner ohne("X", Ordnerart::Normal);
    EXPECT_THROW(ablage.Verschiebe(*mail, ohne), InvalidOperationException);
    EXPECT_EQ(ablage.Zustand().Warteschlange, schlange);
    EXPECT_EQ(LiesDatei(ZustandsPfad(pfad)), vorher);

    // The state cannot be saved: the read state is not changed either.
    fs::create_directory(ZustandsPfad(pfad) + ".neu");
    // The directory created above occupies the name the new state is written under, so saving
    // fails. The exception must come before the model or the data file takes the read mark.
    EXPECT_THROW(konto->SetzeGelesen(mail, true), IOException);
    EXPECT_FALSE(mail->Gelesen());
    EXPECT_EQ(ablage.Zustand().Warteschlange, schlange);
    fs::remove(ZustandsPfad(pfad) + ".neu");
    konto->Schliesse();
    konto = ImapKonto::Oeffne(pfad, "anna@example.org");
    // Reopening shows the data file itself, not just the object in memory, still has the mail
    // unread.
    EXPECT_FALSE(MitBetreff(*konto, "Mail 0")->Gelesen());
    konto->Schliesse();
}

TEST(ImapAblage, OpenFailures)
{
    TempDir dir("zerant-imap");
    EXPECT_THROW(ImapKonto::Oeffne({}, "a@example.org"), ArgumentNullException);
    EXPECT_THROW(ImapAblage(nullptr, std::make_shared<ImapZustand>()), ArgumentNullException);

    const fs::path pfad = dir.Pfad() / "konto.pst";
    ImapKonto::Oeffne(pfad, "a@example.org")->Schliesse();
    // A flock belongs to the open file description, so this separate descriptor conflicts with the
    // account's own even within one process, just as another program's would.
    const int fremd = ::open(pfad.c_str(), O_RDWR);
    ASSERT_EQ(::flock(fremd, LOCK_EX | LOCK_NB), 0);
    try {
        ImapKonto::Oeffne(pfad, "a@example.org");
        ADD_FAILURE() << "opened a file another program edits";
    } catch (const IOException& e) {
        EXPECT_EQ(std::string(e.what()), "Die Datendatei des Kontos lässt sich nicht beschreiben: " + pfad.string());
    }
    ::close(fremd);

    // A negative node id makes the state unusable. Opening still succeeds, but with an empty queue
    // and a ".defekt" file beside the data.
    ErsetzeAtomar(ZustandsPfad(pfad), std::string_view("{\"Warteschlange\":[{\"Nid\":-1}]}"));
    const auto konto = ImapKonto::Oeffne(pfad, "a@example.org");
    EXPECT_TRUE(Ablage(*konto).Zustand().Warteschlange.empty());
    EXPECT_TRUE(fs::exists(ZustandsPfad(pfad) + ".defekt"));
    konto->Schliesse();
}

// Killed at random while marking mails read: every mail read in the data
// file has its change queued in a state that still parses.
TEST(ImapAblage, NoChangeLostAcrossACrash)
{
    // The fixed seed repeats the same delays in each run, though where the kill lands still
    // depends on the machine's speed.
    std::mt19937 zufall(26);
    for (int runde = 0; runde < 8; ++runde) {
        SCOPED_TRACE(runde);
        TempDir dir("zerant-imap-absturz");
        const fs::path pfad = dir.Pfad() / "konto.pst";
        MitPosteingang(pfad, 40)->Schliesse();
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        // The child leaves through _exit, which skips destructors and exit handlers, so it does
        // not clean up the directory the parent goes on to check.
        if (kind == 0) {
            const auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
            for (const auto& n : OrdnerNamens(*konto, "Posteingang")->Nachrichten()) {
                konto->SetzeGelesen(n, true);
                konto->SetzeKennzeichen(n, true);
            }
            ::_exit(0);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(50000, 1500000)(zufall));
        ::kill(kind, SIGKILL);
        // The status is not checked, since a fast child may have finished before the kill. Waiting
        // matters, though: the file may be reopened only once the child is gone.
        int status = 0;
        ::waitpid(kind, &status, 0);

        const auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
        EXPECT_FALSE(fs::exists(ZustandsPfad(pfad) + ".defekt"));
        const auto& schlange = Ablage(*konto).Zustand().Warteschlange;
        for (const auto& n : OrdnerNamens(*konto, "Posteingang")->Nachrichten()) {
            // Checked in one direction only. A kill after the queue is saved but before the data
            // file changes leaves an entry for a mail that is still unread, and that is allowed; a
            // read mail without its entry is not.
            const auto gemerkt = [&](const char* art) {
                return std::find(schlange.begin(), schlange.end(), ImapAenderung(art, n->Kennung(), true))
                    != schlange.end();
            };
            if (n->Gelesen()) {
                EXPECT_TRUE(gemerkt("Gelesen")) << n->Betreff();
            }
            if (n->Gekennzeichnet()) {
                EXPECT_TRUE(gemerkt("Kennzeichen")) << n->Betreff();
            }
        }
        konto->Schliesse();
    }
}

}
}

namespace Zerant::Mail::Modell {
namespace {

// Killed right before or right after the data file takes an addition: the
// queue holds it with its node id exactly when the file does, and no
// reservation is left for the next run to trip over.
TEST(ImapAblage, AnAdditionIsQueuedExactlyWhenTheFileHoldsIt)
{
    struct Fall {
        const char* Was;
        const char* Wo;
    };
    const Fall faelle[] = {
        { "Hinzu", "vor Datei" },
        { "Hinzu", "nach Datei" },
        { "NeuerOrdner", "vor Datei" },
        { "NeuerOrdner", "nach Datei" },
        { "Unterordner", "vor Datei" },
        { "Unterordner", "nach Datei" },
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.Was) + " " + fall.Wo);
        TempDir dir("zerant-imap-zusatz");
        const fs::path pfad = dir.Pfad() / "konto.pst";
        MitPosteingang(pfad, 3)->Schliesse();
        // A std::string, so that the comparisons below look at the text and not at pointers.
        const std::string was = fall.Was;
        EXPECT_TRUE(ModellTest::GetoetetImKind([&] {
            const auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
            const auto eingang = OrdnerNamens(*konto, "Posteingang");
            // Set only after the account is open and the folder found, so that the addition is
            // what runs into it.
            ImapAblageTestzugang::StirbBei(fall.Wo, 1);
            if (was == "Hinzu")
                Ablage(*konto).Hinzufuegen(*eingang, Mail("Neu"));
            else
                konto->NeuerOrdner(was == "Unterordner" ? eingang : nullptr, "Neu", Ordnerart::Normal);
        }));

        const auto konto = ImapKonto::Oeffne(pfad, "anna@example.org");
        const auto eingang = OrdnerNamens(*konto, "Posteingang");
        const auto& schlange = Ablage(*konto).Zustand().Warteschlange;
        std::vector<ImapAenderung> erwartet;
        // MitPosteingang queues nothing, so the expected queue is exact: after the file took the
        // mail there are 3 + 1 = 4 mails and one entry, before it 3 mails and none.
        if (std::string(fall.Wo) == "nach Datei") {
            if (was == "Hinzu") {
                ASSERT_EQ(eingang->Nachrichten().size(), 4U);
                erwartet.emplace_back("Hinzu", MitBetreff(*konto, "Neu")->Kennung(), false, eingang->Kennung());
            } else {
                const auto neu = OrdnerNamens(*konto, "Neu");
                ASSERT_NE(neu, nullptr);
                // The id is taken from the reopened file, so the entry must name the node that
                // really exists there. The parent is 0 unless the folder was made under
                // Posteingang.
                erwartet.emplace_back("NeuerOrdner", neu->Kennung(), false, was == "Unterordner" ? eingang->Kennung() : 0U,
                    "Neu");
            }
        } else {
            EXPECT_EQ(eingang->Nachrichten().size(), 3U);
            EXPECT_EQ(OrdnerNamens(*konto, "Neu"), nullptr);
        }
        EXPECT_EQ(schlange, erwartet);
        EXPECT_EQ(PythonSicht(ZustandsPfad(pfad)), LiesDatei(ZustandsPfad(pfad)));
        konto->Schliesse();
    }
}

}
}
