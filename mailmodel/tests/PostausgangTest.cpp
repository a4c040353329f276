// The outbox against the SMTP server of tools/peers/smtp.sh (aiosmtpd, which
// refuses recipients "abgelehnt…" and saves each message with its envelope):
// what it received, read with Python's email package, and the data file
// afterwards, read with pffexport.
#include "ImapPeer.h"
#include "PffSicht.h"
#include "Schreibfehler.h"
#include "PstBearbeiterHilfen.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "mail/net/SmtpVerbindung.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/ImapZustand.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Kontodienst.h"
#include "mailmodel/Postausgang.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstStrom.h"
#include "testsupport/Umgebung.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::Quote;
using Global::Office::PstTest::TempDir;
using Global::Office::PstTest::Wert;
using Zerant::Test::Umgebung;

const DateTimeOffset kJetzt(DateTime(2026, 12, 15, 10, 30, 0, 0, DateTimeKind::Unspecified), TimeSpan::FromHours(1));

std::set<fs::path> Gespeichert()
{
    std::set<fs::path> out;
    for (const auto& e : fs::directory_iterator(Umgebung("ZERANT_TEST_SMTP_OUT")))
        if (e.path().extension() == ".eml")
            out.insert(e.path());
    return out;
}

// The subject of each message saved since vorher, by how often it arrived.
std::map<std::string, int> Betreffe(const std::set<fs::path>& vorher)
{
    std::map<std::string, int> out;
    for (const fs::path& datei : Gespeichert())
        if (!vorher.contains(datei))
            ++out[ModellTest::Betreffzeile(datei)];
    return out;
}

// Drafts to eins@example.org into the outbox, one per subject.
void InsAusgang(Konto& konto, std::initializer_list<const char*> betreffe)
{
    for (const char* betreff : betreffe) {
        Entwurf e;
        e.An = "eins@example.org";
        e.Betreff = betreff;
        e.Text = "Text";
        konto.Sende(e, kJetzt.LocalDateTime());
    }
}

// Envelope and header fields of a saved message as Python's email package reads them.
std::string PythonSicht(const fs::path& datei)
{
    return ModellTest::Ausgabe("/usr/bin/python3 -c 'import email,sys,email.policy\n"
                               "m=email.message_from_binary_file(open(sys.argv[1],\"rb\"),policy=email.policy.default)\n"
                               "t=m.get_body((\"plain\",)).get_content().strip()\n"
                               "print(\"|\".join(str(m.get(h,\"-\")) for h in (\"X-Envelope-From\",\"X-Envelope-To\",\"From\",\"To\",\"Cc\",\"Bcc\",\"Subject\",\"Date\"))+\"|\"+t)' "
        + Quote(datei));
}

PostausgangErgebnis Sende(const std::shared_ptr<Konto>& konto)
{
    return LaufeSynchron([&]() -> asio::awaitable<PostausgangErgebnis> {
        Global::Mail::MailServer server;
        server.Host = "127.0.0.1";
        server.Port = std::atoi(Umgebung("ZERANT_TEST_SMTP_TLS_PORT"));
        server.Sicherheit = Global::Mail::Verbindungssicherheit::Tls;
        server.Wartezeit = TimeSpan::FromSeconds(10);
        auto smtp = co_await Global::Mail::SmtpVerbindung::VerbindeAsync(server, Kontodienst::kClientName, {});
        co_await smtp->AnmeldenAsync(Umgebung("ZERANT_TEST_SMTP_USER"), Umgebung("ZERANT_TEST_SMTP_PASSWORD"), {});
        // Named, not braced in the call: g++ 12 frees a braced argument of a coroutine twice.
        Global::Mail::MimeAdresse absender { "Absender", "absender@example.org" };
        Postausgang::Uhr uhr = [] { return kJetzt; };
        auto r = co_await Postausgang::SendeAsync(konto, std::move(absender), smtp.get(), std::move(uhr), {}, true);
        co_await smtp->BeendeAsync({});
        co_return r;
    }());
}

}

TEST(Postausgang, a_failure_to_file_after_the_submission_sends_nothing_twice)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT"))
        GTEST_SKIP() << "ZERANT_TEST_SMTP_TLS_PORT ist nicht gesetzt";
    setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_TLS_CA"), 1);
    // The data file's next write after arming fails once: the sent-items
    // folder for the first copy, which is then not filed.
    using Global::Office::PstTest::EinmalKaputt;
    TempDir tmp("zerant-postausgang-fehler");
    auto strom = std::make_shared<EinmalKaputt>(Global::Office::PstTest::Beispieldatei());
    auto ablage = std::make_shared<PstDateiAblage>(
        std::make_shared<Global::Office::PstBearbeiter>(strom, Global::Office::PstStromBesitz::Geliehen), tmp.Pfad() / "konto.pst");
    const auto konto = PstAblage::Lade(ablage, "konto");
    InsAusgang(*konto, { "Eins", "Zwei" });
    const std::set<fs::path> vorher = Gespeichert();
    strom->scharf = true;
    const PostausgangErgebnis erste = Sende(konto);
    EXPECT_EQ(erste.Gesendet, 2);
    ASSERT_EQ(erste.Fehler.size(), 1u);
    EXPECT_EQ(erste.Fehler[0], (std::pair<std::string, std::string>("Eins", "Schreibfehler (Test).")));
    // The second run finds nothing to send: the message went out once and left the outbox.
    const PostausgangErgebnis zweite = Sende(konto);
    EXPECT_EQ(zweite.Gesendet, 0);
    const auto empfangen = Betreffe(vorher);
    EXPECT_EQ(empfangen.at("Eins"), 1);
    EXPECT_EQ(empfangen.at("Zwei"), 1);
    // The file says the same once reopened: an empty outbox, one copy filed.
    ErsetzeAtomar(tmp.Pfad() / "konto.pst", std::span<const std::uint8_t>(strom->innen.Bytes()));
    konto->Schliesse();
    const auto wieder = PstAblage::Oeffne(tmp.Pfad() / "konto.pst", true);
    EXPECT_TRUE(Postausgang::Ausgang(*wieder)->Nachrichten().empty());
    std::vector<std::string> kopien;
    for (const auto& n : wieder->OrdnerDerArt(Ordnerart::Gesendet, "")->Nachrichten())
        kopien.push_back(n->Betreff());
    EXPECT_EQ(kopien, (std::vector<std::string> { "Zwei" }));
}

// The batch's commit fails after the copy was filed and the message removed
// in it: the file holds neither change, so the model and the IMAP queue
// drop them too; the message, which went out, then leaves the outbox alone.
TEST(Postausgang, a_failed_commit_of_the_batch_leaves_model_file_and_queue_agreeing)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT"))
        GTEST_SKIP() << "ZERANT_TEST_SMTP_TLS_PORT ist nicht gesetzt";
    setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_TLS_CA"), 1);
    using Global::Office::PstTest::EinmalKaputt;
    TempDir tmp("zerant-postausgang-commit");
    const fs::path pfad = tmp.Pfad() / "konto.pst";
    auto strom = std::make_shared<EinmalKaputt>(Global::Office::PstTest::Beispieldatei());
    auto innen = std::make_shared<PstDateiAblage>(
        std::make_shared<Global::Office::PstBearbeiter>(strom, Global::Office::PstStromBesitz::Geliehen), pfad);
    const auto konto = PstAblage::Lade(innen, "konto");
    const fs::path zustand = pfad.string() + ".imap.json";
    konto->SetAblage(std::make_shared<ImapAblage>(innen, std::make_shared<ImapZustand>(ImapZustand::Lade(zustand))));
    const auto gesendet = konto->OrdnerDerArt(Ordnerart::Gesendet, "Gesendete Elemente");
    InsAusgang(*konto, { "Commit Eins", "Commit Zwei" });
    const auto& schlange = ModellTest::Ablage(*konto).Zustand().Warteschlange;
    const std::size_t vorher = schlange.size();
    const std::uint32_t eins = PstDateiAblage::Kennung(*Postausgang::Ausgang(*konto)->Nachrichten()[0]);
    const std::set<fs::path> gespeichert = Gespeichert();
    // Armed once the first message's copy is filed and its removal done in
    // the batch: the next write is the batch's commit.
    ImapAblageTestzugang::TueBei("nach Datei", 2, [&] { strom->scharf = true; });
    const PostausgangErgebnis ergebnis = Sende(konto);
    ImapAblageTestzugang::Nirgends();

    EXPECT_EQ(ergebnis.Gesendet, 2);
    EXPECT_EQ(ergebnis.Fehler, (std::vector<std::pair<std::string, std::string>> { { "Commit Eins", "Schreibfehler (Test)." } }));
    EXPECT_TRUE(Postausgang::Ausgang(*konto)->Nachrichten().empty());
    std::vector<std::string> kopien;
    for (const auto& n : gesendet->Nachrichten())
        kopien.push_back(n->Betreff());
    EXPECT_EQ(kopien, (std::vector<std::string> { "Commit Zwei" }));
    // Queued: the first message's removal alone, then the second's copy and removal.
    std::vector<std::string> arten;
    for (std::size_t i = vorher; i < schlange.size(); ++i)
        arten.push_back(schlange[i].Art);
    EXPECT_EQ(arten, (std::vector<std::string> { "Loesche", "Hinzu", "Loesche" }));
    EXPECT_EQ(schlange[vorher].Nid, eins);
    const auto empfangen = Betreffe(gespeichert);
    EXPECT_EQ(empfangen.at("Commit Eins"), 1);
    EXPECT_EQ(empfangen.at("Commit Zwei"), 1);
    // The file and the saved state say the same once reopened.
    // Top folders created here come last in the model, elsewhere in the file.
    const auto zeilen = [](const Konto& k) {
        std::multiset<std::string> out;
        std::istringstream in(ModellTest::Dump(k));
        for (std::string zeile; std::getline(in, zeile);)
            out.insert(zeile);
        return out;
    };
    const auto modell = zeilen(*konto);
    const std::vector<ImapAenderung> gemerkt = schlange;
    ErsetzeAtomar(pfad, std::span<const std::uint8_t>(strom->innen.Bytes()));
    konto->Schliesse();
    const auto wieder = ImapKonto::Oeffne(pfad, "konto@example.org");
    EXPECT_EQ(zeilen(*wieder), modell);
    EXPECT_EQ(ModellTest::Ablage(*wieder).Zustand().Warteschlange, gemerkt);
    wieder->Schliesse();
}

TEST(Postausgang, sends_the_outbox_files_copies_and_keeps_what_failed)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT") || !ModellTest::HatPypff())
        GTEST_SKIP() << "ZERANT_TEST_SMTP_TLS_PORT ist nicht gesetzt";
    setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_TLS_CA"), 1);
    TempDir tmp("zerant-postausgang");
    const fs::path pfad = tmp.Pfad() / "konto.pst";
    ErsetzeAtomar(pfad, std::span<const std::uint8_t>(Global::Office::PstTest::Beispieldatei()));
    const auto konto = PstAblage::Oeffne(pfad, false);
    const DateTime jetzt = kJetzt.LocalDateTime();
    const auto entwurf = [&](const std::string& an, const std::string& cc, const std::string& betreff) {
        Entwurf e;
        e.An = an;
        e.Cc = cc;
        e.Betreff = betreff;
        e.Text = "Text von " + betreff;
        konto->Sende(e, jetzt);
    };
    entwurf("Eins <eins@example.org>", "zwei@example.org", "Erste");
    entwurf("abgelehnt@example.org; drei@example.org", "", "Teils");
    entwurf("abgelehnt@example.org", "", "Keiner");
    // A message of the outbox with a Bcc recipient, filed as a MAPI message.
    const auto ausgang = konto->OrdnerDerArt(Ordnerart::Postausgang, "Postausgang");
    konto->LegeAb(ausgang, ModellTest::Blind());
    // A message of the model whose source is gone.
    auto ohne = std::make_shared<Nachricht>();
    ohne->SetBetreff("Ohne Quelle");
    ausgang->Nachrichten().insert(ausgang->Nachrichten().begin(), ohne);
    ASSERT_EQ(ausgang->Nachrichten().size(), 5u);

    const std::set<fs::path> vorher = Gespeichert();
    const PostausgangErgebnis ergebnis = Sende(konto);

    EXPECT_EQ(ergebnis.Gesendet, 3);
    const std::vector<std::pair<std::string, std::string>> fehler {
        { "Ohne Quelle", "Die Mail im Postausgang hat keine Quelle." },
        { "Teils", "abgelehnt@example.org: 5.1.1 No such user here" },
        { "Keiner", "Der Server nimmt keinen der Empfänger an: abgelehnt@example.org (5.1.1 No such user here)" },
    };
    EXPECT_EQ(ergebnis.Fehler, fehler);

    std::multiset<std::string> empfangen;
    // Only this test's subjects: other tests send to the same server meanwhile.
    const std::set<std::string> eigene { "Erste", "Teils", "Keiner", "Blind" };
    for (const fs::path& datei : Gespeichert())
        if (!vorher.contains(datei) && eigene.contains(ModellTest::Betreffzeile(datei)))
            empfangen.insert(PythonSicht(datei));
    const std::multiset<std::string> erwartet {
        "absender@example.org|eins@example.org,zwei@example.org|Absender <absender@example.org>|Eins <eins@example.org>|zwei@example.org|-|Erste|Tue, 15 Dec 2026 10:30:00 +0100|Text von Erste\n",
        "absender@example.org|drei@example.org|Absender <absender@example.org>|abgelehnt@example.org, drei@example.org|-|-|Teils|Tue, 15 Dec 2026 10:30:00 +0100|Text von Teils\n",
        "absender@example.org|vier@example.org,geheim@example.org|Absender <absender@example.org>|Vier <vier@example.org>|-|-|Blind|Tue, 15 Dec 2026 10:30:00 +0100|Text von Blind\n",
    };
    EXPECT_EQ(empfangen, erwartet);

    // The model: the outbox keeps what failed; the copies are in the sent items, read.
    std::vector<std::string> rest;
    for (const auto& n : ausgang->Nachrichten())
        rest.push_back(n->Betreff());
    EXPECT_EQ(rest, (std::vector<std::string> { "Ohne Quelle", "Keiner" }));
    const auto gesendet = konto->OrdnerDerArt(Ordnerart::Gesendet, "");
    std::multiset<std::string> kopien;
    for (const auto& n : gesendet->Nachrichten()) {
        kopien.insert(n->Betreff());
        EXPECT_TRUE(n->Gelesen());
        EXPECT_FALSE(n->Gekennzeichnet());
    }
    EXPECT_EQ(kopien, (std::multiset<std::string> { "Erste", "Teils", "Blind" }));

    // The data file, read by pffexport.
    konto->Schliesse();
    std::multiset<std::string> datei;
    for (const std::string& zeile : ModellTest::PffSicht(pfad)) {
        const auto a = zeile.find(" | ");
        const auto b = zeile.find(" | ", a + 3);
        const auto c = zeile.find(" | ", b + 3);
        const auto d = zeile.find(" | ", c + 3);
        if (zeile.rfind("/Posteingang", 0) == 0 || zeile.rfind("/Gelöschte", 0) == 0)
            continue;
        // Folder, subject and the flags line.
        datei.insert(zeile.substr(0, b) + " | " + zeile.substr(c + 3, d - c - 3));
    }
    EXPECT_EQ(datei, (std::multiset<std::string> { "/Postausgang | Keiner | 0x00000009 (Read, Unsent)", "/Gesendete Elemente | Erste | 0x00000001 (Read)",
                         "/Gesendete Elemente | Teils | 0x00000001 (Read)", "/Gesendete Elemente | Blind | 0x00000001 (Read)" }));
}

// Killed at random moments while sending an outbox of 50, restarted and run
// once more: every message arrived, one copy of each is filed, the outbox is
// empty and pffexport reads the file. Only a message the server accepted
// just before the kill, before its batch committed, may arrive twice. The
// runs go in children: the first connection starts a thread (see ImKind).
TEST(Postausgang, nothing_lost_or_sent_twice_across_random_kills)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT") || !ModellTest::HatPypff())
        GTEST_SKIP() << "ZERANT_TEST_SMTP_TLS_PORT ist nicht gesetzt";
    setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_TLS_CA"), 1);
    TempDir tmp("zerant-postausgang-kill");
    std::mt19937 zufall(133);
    int getroffen = 0;
    // Round -1 goes uncut and times a whole run, so the kills of the others
    // fall within one on a fast machine as on a loaded one; at least half
    // of them must land inside a run for the test to mean anything.
    std::chrono::microseconds ganz {};
    for (int runde = -1; runde < 30; ++runde) {
        SCOPED_TRACE(runde);
        const fs::path pfad = tmp.Pfad() / fmt::format("runde{}.pst", runde);
        ErsetzeAtomar(pfad, std::span<const std::uint8_t>(Global::Office::PstTest::Beispieldatei()));
        std::set<std::string> betreffe;
        {
            const auto konto = PstAblage::Oeffne(pfad, false);
            for (int i = 0; i < 50; ++i) {
                Entwurf e;
                e.An = "eins@example.org";
                e.Betreff = fmt::format("Abbruch {}-{}", runde, i);
                e.Text = std::string(static_cast<std::size_t>(200 + 97 * i), 'x');
                konto->Sende(e, kJetzt.LocalDateTime());
                betreffe.insert(e.Betreff);
            }
            konto->Schliesse();
        }
        const std::set<fs::path> vorher = Gespeichert();
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            try {
                Sende(PstAblage::Oeffne(pfad, false));
            } catch (const std::exception&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        const auto start = std::chrono::steady_clock::now();
        if (runde >= 0) {
            const auto bis = std::max<std::int64_t>(30000, ganz.count() * 9 / 10);
            ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<std::int64_t>(20000, bis)(zufall)));
            ::kill(kind, SIGKILL);
        }
        int status = 0;
        ::waitpid(kind, &status, 0);
        // Every run that finished before its kill times the next ones anew:
        // the machine's load changes while the rounds go on.
        if (!WIFSIGNALED(status))
            ganz = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "Kind endete mit " << WEXITSTATUS(status);
        getroffen += WIFSIGNALED(status) ? 1 : 0;

        EXPECT_EQ(ModellTest::ImKind([&] {
            const auto konto = PstAblage::Oeffne(pfad, false);
            const auto ergebnis = Sende(konto);
            konto->Schliesse();
            return ergebnis.Fehler.empty() ? 0 : 1;
        }),
            0);
        int doppelt = 0;
        std::set<std::string> angekommen;
        for (const auto& [betreff, mal] : Betreffe(vorher)) {
            if (!betreffe.contains(betreff))
                continue;
            angekommen.insert(betreff);
            doppelt += mal - 1;
        }
        EXPECT_EQ(angekommen, betreffe);
        EXPECT_LE(doppelt, 1);
        std::multiset<std::string> datei;
        for (const std::string& zeile : ModellTest::PffSicht(pfad))
            if (zeile.rfind("/Gesendete Elemente", 0) == 0 || zeile.rfind("/Postausgang", 0) == 0)
                datei.insert(zeile.substr(0, zeile.find(" | ", zeile.find(" | ") + 3)));
        std::multiset<std::string> erwartet;
        for (const std::string& b : betreffe)
            erwartet.insert("/Gesendete Elemente | " + b);
        EXPECT_EQ(datei, erwartet);
    }
    EXPECT_GE(getroffen, 15);
}

}
