// The main window against the real servers of tools/peers (Dovecot with
// IDLE, an aiosmtpd of the test's own): the first account replaces the
// sample mailbox and downloads the mail, a second client's delivery wakes
// the listener, a composed mail goes out with a copy in the sent items, and
// the account list holds the account for the next start.
#include "app/Hauptfenster.h"
#include "app/KontoDialog.h"
#include "app/VerfassenFenster.h"
#include "app/tests/Sendenumgebung.h"

#include "base/Datei.h"
#include "testsupport/Befehl.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "mail/net/HttpClient.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

// Drives the main window and the account dialog over real connections to servers on 127.0.0.1.
// SetUp skips without the server variables; otherwise it writes a joint trust file, registers a
// mail user for this test and starts an SMTP process whose port Einstellung passes on to the
// account. Starte puts a coroutine on the dispatcher and Bis turns that dispatcher until the
// result is there, so the windows' work moves on only while the test turns it. The first test is
// one chain in which later stages build on the mailbox left by earlier ones; the second tests the
// dialog alone.
extern char** environ;

namespace Zerant::Mail::Client::Test {
namespace {

namespace fs = std::filesystem;
const char* Variable(const char* name) { return Zerant::Test::Umgebung(name); }

// Only the output is kept, not the exit code, so callers judge by the text and add 2>&1 where an
// error message must be seen.
std::string Befehl(const std::string& befehl) { return Zerant::Test::FuehreAus(befehl).Ausgabe; }

// Counts the first folder of the kind and stops there. A missing folder gives 0 just as an empty
// one does.
std::size_t Anzahl(const Modell::Konto& konto, Modell::Ordnerart art)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->Art() == art)
            return o->Nachrichten().size();
    return 0;
}

class SendenEcht : public Client::Test::Umgebung {
protected:
    void SetUp() override
    {
        Client::Test::Umgebung::SetUp();
        // GTEST_SKIP leaves SetUp and the test body does not run, but TearDown still does, with
        // m_smtp at 0.
        if (!Variable("ZERANT_TEST_IMAP_PORT") || !Variable("ZERANT_TEST_TLS_DIR"))
            GTEST_SKIP() << "IMAP- oder TLS-Testserver fehlt";
        // Both test authorities, as a system trust store would hold them.
        const fs::path cas = m_ordner.Pfad() / "cas.pem";
        // PEM files can simply be joined: the result is a bundle with the authorities of both
        // servers. The variable below holds for the whole process, which lets the second test
        // narrow it again.
        ErsetzeAtomar(cas, LiesDatei(Variable("ZERANT_TEST_IMAP_CA")) + LiesDatei(Variable("ZERANT_TEST_TLS_CA")));
        setenv("SSL_CERT_FILE", cas.c_str(), 1);
        // The server is shared, so each test of each process gets a user of its own and message
        // counts start at zero. With process id 4711 the first test's user begins with
        // "senden4711an_added_account".
        m_benutzer = "senden" + std::to_string(::getpid())
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Dovecot lowercases login names by default, so the entry in the users file must be lower
        // case too. The cast matters because tolower is undefined for negative char values.
        for (char& c : m_benutzer)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The users file lies one folder above that of the configuration: /x/etc/a.conf leads to
        // /x/users. It is opened for appending because it also holds the users of other tests.
        std::ofstream(fs::path(Variable("ZERANT_TEST_IMAP_CONF")).parent_path().parent_path() / "users", std::ios::app)
            << m_benutzer << ":{PLAIN}pw::::::\n";
        // Asks up to 50 times, 100 ms apart, until the server knows the new user. Running out of
        // tries is not reported here; it shows in the first delivery or login.
        for (int i = 0; i < 50 && Befehl("doveadm -c " + std::string(Variable("ZERANT_TEST_IMAP_CONF")) + " user " + m_benutzer
                 + " 2>&1").find("doesn't exist") != std::string::npos; ++i)
            ::usleep(100000);
        StarteSmtp();
    }
    void TearDown() override
    {
        // The windows close and their flows end while the SMTP server still runs; only then is it
        // stopped.
        Client::Test::Umgebung::TearDown();
        // With 0 the call to kill would signal the test's whole process group. waitpid collects
        // the ended child so that no zombie stays behind.
        if (m_smtp > 0) {
            ::kill(m_smtp, SIGTERM);
            ::waitpid(m_smtp, nullptr, 0);
        }
    }

    void StarteSmtp()
    {
        const fs::path tls = Variable("ZERANT_TEST_TLS_DIR");
        // The temporary server object is gone at the end of the statement and only its port number
        // is kept, for smtpd.py to listen on. The account uses this first port; the other three
        // only fill the script's arguments.
        m_smtpPort = Modell::Test::Stummserver(true).Port();
        std::vector<std::string> ports { std::to_string(m_smtpPort) };
        for (int i = 0; i < 3; ++i)
            ports.push_back(std::to_string(Modell::Test::Stummserver(true).Port()));
        fs::create_directories(m_ordner.Pfad() / "out");
        std::vector<std::string> argumente { "/usr/bin/python3", "-W", "ignore",
            std::string(ZERANT_SOURCE_DIR) + "/mail/net/tests/smtpd.py", "--tls-port", ports[0], "--starttls-port",
            ports[1], "--login-port", ports[2], "--plain-port", ports[3], "--cert", (tls / "gueltig.pem").string(),
            "--key", (tls / "gueltig.key").string(), "--out", (m_ordner.Pfad() / "out").string(), "--user",
            m_benutzer, "--password", "pw" };
        // The pointers lead into the strings of argumente, which must not change or grow until the
        // process is spawned. posix_spawn finds the end of the list by the null pointer.
        std::vector<char*> argv;
        for (auto& a : argumente)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = (m_ordner.Pfad() / "smtpd.log").string();
        posix_spawn_file_actions_t dateien;
        posix_spawn_file_actions_init(&dateien);
        // Descriptor 1 must be opened on the log first; the next action then makes descriptor 2 a
        // copy of it. The other way round, errors would go to the test's own output.
        posix_spawn_file_actions_addopen(&dateien, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&dateien, 1, 2);
        ASSERT_EQ(::posix_spawn(&m_smtp, argv[0], &dateien, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&dateien);
        // In bash, a successful connect to /dev/tcp prints nothing and a refused one prints an
        // error. So output means the server is not listening yet; up to 100 tries, 100 ms apart.
        for (int i = 0; i < 100 && Befehl("bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + ports[0] + "' 2>&1").size(); ++i)
            ::usleep(100000);
    }

    // A second client delivers into the inbox.
    void Liefere(const std::string& betreff) const
    {
        // The temporary stream closes with its statement, so the mail is complete on disk before
        // doveadm reads it. doveadm prints nothing on success, hence the empty text expected
        // below.
        const fs::path datei = m_ordner.Pfad() / "mail.eml";
        std::ofstream(datei, std::ios::binary) << "From: Bob <bob@example.org>\r\nDate: Tue, 04 Mar 2025 09:30:00 +0100\r\n"
                                               << "Subject: " << betreff << "\r\n\r\nText\r\n";
        EXPECT_EQ(Befehl("doveadm -c " + std::string(Variable("ZERANT_TEST_IMAP_CONF")) + " save -u " + m_benutzer
                      + " -m INBOX < " + datei.string() + " 2>&1"),
            "");
    }

    // Needs the port StarteSmtp has chosen. Each call builds the same values anew, so a later call
    // can be compared with what was stored. No fingerprint is set, so the certificates must pass
    // by the trust file.
    Modell::KontoEinstellung Einstellung() const
    {
        Modell::KontoEinstellung e;
        e.Adresse = m_benutzer + "@example.org";
        e.Benutzer = m_benutzer;
        e.Imap = { "127.0.0.1", std::atoi(Variable("ZERANT_TEST_IMAP_PORT")), Global::Mail::Verbindungssicherheit::Tls,
            std::nullopt };
        e.Smtp = { "127.0.0.1", m_smtpPort, Global::Mail::Verbindungssicherheit::Tls, std::nullopt };
        e.Pst = (m_ordner.Pfad() / "einstellungen" / (e.Adresse + ".pst")).string();
        e.ServerLegtGesendetesAb = false;
        return e;
    }

    std::string m_benutzer;
    std::int32_t m_smtpPort = 0;
    // 0 means that no server process was started.
    pid_t m_smtp = 0;
};

TEST_F(SendenEcht, an_added_account_downloads_listens_sends_and_is_listed_for_the_next_start)
{
    // Both mails must be in the inbox before the account is added, because the first run has to
    // report exactly "2 neu".
    Liefere("Erste");
    Liefere("Zweite");
    // The keyring on the private bus keeps the password for the next start, when there is one.
    const char* bus = Variable("ZERANT_TEST_DBUS_ADDRESS");
    // Without a test bus the address leads to a socket nobody listens on, not to the session bus
    // of whoever runs the test.
    const Zerant::Test::GesetzteUmgebung sitzung("DBUS_SESSION_BUS_ADDRESS", bus ? bus : "unix:path=/nirgends");
    auto verwaltung = std::make_shared<Modell::KontoVerwaltung>(m_ordner.Pfad() / "einstellungen", bus != nullptr);
    auto postfach = Modell::Beispielpostfach::Erzeuge(DateTime::Now());
    auto f = UI::Neu<Hauptfenster>(postfach, std::nullopt, nullptr, nullptr, verwaltung);
    Zeige(f);

    // The outer optional is empty while the flow runs; the pointer inside can still be null once
    // it has ended. Hence the two assertions, one for each.
    std::optional<std::shared_ptr<Modell::Konto>> konto;
    Starte(f->FuegeKontoHinzuAsync(Einstellung(), "pw"), konto);
    ASSERT_TRUE(Bis([&] { return konto.has_value(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(*konto);
    // A missing Ablage is the mark of a sample account here, so none may be left without one.
    for (const auto& k : postfach->Konten())
        EXPECT_TRUE(k->Ablage()) << k->Name() << " ist vom Beispiel geblieben";
    EXPECT_EQ(Anzahl(**konto, Modell::Ordnerart::Posteingang), 2u);
    EXPECT_EQ(f->Status(), "Senden/Empfangen fertig: 2 neu, 0 gesendet.");

    // The listener started after the first run: a delivery leads to a run of its own.
    bool gerufen = false;
    // A delivery can come before the listener is waiting, so there are up to five, with three
    // seconds for each. Several may then arrive together, which is why the count is checked with
    // >= 3.
    for (int i = 0; i < 5 && !gerufen; ++i) {
        Liefere("Nachgeliefert " + std::to_string(i));
        gerufen = Bis([&] { return Anzahl(**konto, Modell::Ordnerart::Posteingang) >= 3; }, std::chrono::seconds(3));
    }
    EXPECT_TRUE(gerufen) << "kein Lauf nach der Lieferung";
    ASSERT_TRUE(Bis([&] { return !f->SendenEmpfangenLaeuft(); }));

    Modell::Entwurf entwurf;
    entwurf.An = "Bob <bob@example.org>";
    entwurf.Betreff = "Grüße aus dem Test";
    entwurf.Text = "Hallo Bob";
    // Whichever run sends the mail reports it; a notice's run may come first.
    std::vector<std::string> verlauf;
    // Collects each text of the status line, because a later run overwrites the report of the one
    // that sent the mail. verlauf is declared before abo and so is destroyed after it.
    const auto abo = UI::TextBlock::TextProperty().Abonniere(*f->Statuszeile(), [&] { verlauf.push_back(f->Status()); });
    auto fenster = f->Verfasse(*konto, std::make_shared<Modell::Entwurf>(entwurf));
    ASSERT_TRUE(fenster);
    std::optional<bool> gesendet;
    Starte(fenster->SendeAsync(), gesendet);
    ASSERT_TRUE(Bis([&] { return gesendet.has_value(); }));
    ASSERT_EQ(gesendet, true);
    // Sending from the window only puts the mail into the outbox; a send/receive run has to take
    // it from there.
    EXPECT_EQ(Anzahl(**konto, Modell::Ordnerart::Postausgang), 1u);
    // A listener's notice (other tests deliver to the same server) can start
    // a run of its own, and a click during it is ignored: click again after it.
    std::optional<std::int32_t> lauf;
    for (int versuch = 0; versuch < 5; ++versuch) {
        ASSERT_TRUE(Bis([&] { return !f->SendenEmpfangenLaeuft(); }, std::chrono::seconds(30)));
        // Without the reset, the value of the previous round would end the wait below at once.
        lauf.reset();
        Starte(f->SendenEmpfangenAsync(), lauf);
        ASSERT_TRUE(Bis([&] { return lauf.has_value(); }, std::chrono::seconds(30)));
        // rfind with position 0 tries only the start of the text, so this asks whether the status
        // begins with the report of a finished run.
        if (f->Status().rfind("Senden/Empfangen fertig: ", 0) == 0)
            break;
    }
    EXPECT_EQ(f->Status().rfind("Senden/Empfangen fertig: ", 0), 0u) << f->Status();
    // The space before the 1 matters: "11 gesendet." must not count as one sent mail.
    EXPECT_TRUE(std::any_of(verlauf.begin(), verlauf.end(), [](const std::string& z) {
        return z.rfind("Senden/Empfangen fertig: ", 0) == 0 && z.find(" 1 gesendet.") != std::string::npos;
    })) << f->Status();
    EXPECT_EQ(Anzahl(**konto, Modell::Ordnerart::Postausgang), 0u);
    EXPECT_EQ(Anzahl(**konto, Modell::Ordnerart::Gesendet), 1u);
    // The server leaves what it accepted in this folder. All files are joined, so neither their
    // names nor their order matter.
    std::string gespeichert;
    for (const auto& d : fs::directory_iterator(m_ordner.Pfad() / "out"))
        gespeichert += LiesDatei(d.path());
    // The subject has letters outside ASCII, and those travel in a header as an encoded word,
    // which begins with "=?".
    EXPECT_NE(gespeichert.find("Subject: =?"), std::string::npos) << "der Betreff geht als kodiertes Wort";
    EXPECT_NE(gespeichert.find("bob@example.org"), std::string::npos);

    // A forward carries the attachment of the message it forwards.
    {
        const fs::path datei = m_ordner.Pfad() / "anhang.eml";
        std::ofstream(datei, std::ios::binary)
            << "From: Bob <bob@example.org>\r\nSubject: Mit Anhang\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"g\"\r\n\r\n--g\r\nContent-Type: text/plain\r\n\r\nSiehe Anhang\r\n"
               "--g\r\nContent-Type: text/plain; name=\"liste.txt\"\r\nContent-Disposition: attachment; "
               "filename=\"liste.txt\"\r\n\r\nEintrag eins\r\n--g--\r\n";
        Befehl("doveadm -c " + std::string(Variable("ZERANT_TEST_IMAP_CONF")) + " save -u " + m_benutzer + " -m INBOX < "
            + datei.string());
    }
    std::shared_ptr<Modell::Nachricht> mitAnhang;
    // The condition does work itself: while no run is under way it reports new mail to the window,
    // so the fetch does not hang on the listener's notice. The message found is kept in mitAnhang,
    // and the wait ends only when no run is active.
    ASSERT_TRUE(Bis(
        [&] {
            if (!f->SendenEmpfangenLaeuft())
                f->NeueMailGemeldet();
            for (const auto& o : (*konto)->AlleOrdner())
                for (const auto& n : o->Nachrichten())
                    if (n->Betreff() == "Mit Anhang")
                        mitAnhang = n;
            return mitAnhang != nullptr && !f->SendenEmpfangenLaeuft();
        },
        std::chrono::seconds(30)));
    // FuegeHinzu puts the account into the mailbox; the forward looks for it there.
    if (std::find(postfach->Konten().begin(), postfach->Konten().end(), *konto) == postfach->Konten().end())
        postfach->Konten().push_back(*konto);
    f->WaehleNachricht(mitAnhang);
    auto weiter = f->LeiteWeiter();
    ASSERT_TRUE(weiter);
    EXPECT_EQ(weiter->Betreff().Text(), "WG: Mit Anhang");
    // A recipient not used before: the folder still holds the first mail to Bob, so only this
    // address and the file name show that the forward went out.
    weiter->An().SetText("carol@example.org");
    std::optional<bool> weitergeleitet;
    Starte(weiter->SendeAsync(), weitergeleitet);
    ASSERT_TRUE(Bis([&] { return weitergeleitet.has_value(); }));
    ASSERT_EQ(weitergeleitet, true) << weiter->Status();
    // A listener's run may still be under way; a start meanwhile would be dropped.
    ASSERT_TRUE(Bis([&] { return !f->SendenEmpfangenLaeuft(); }, std::chrono::seconds(30)));
    std::optional<std::int32_t> lauf2;
    Starte(f->SendenEmpfangenAsync(), lauf2);
    ASSERT_TRUE(Bis([&] { return lauf2.has_value(); }, std::chrono::seconds(30)));
    std::string alles;
    for (const auto& d : fs::directory_iterator(m_ordner.Pfad() / "out"))
        alles += LiesDatei(d.path());
    EXPECT_EQ(Anzahl(**konto, Modell::Ordnerart::Postausgang), 0u);
    EXPECT_NE(alles.find("liste.txt"), std::string::npos) << "der Anhang geht mit";
    EXPECT_NE(alles.find("carol@example.org"), std::string::npos);

    // The order counts: the window closes and its remaining work is run, then the account is
    // closed and the old administration let go. Only after that does a second one open the same
    // folder.
    f->Close();
    Runden();
    (*konto)->Schliesse();
    // Clears the pointer inside; the optional itself still holds a value, now null.
    konto->reset();
    verwaltung.reset();

    // The next start takes the account from the list and its password from the keyring.
    auto danach = std::make_shared<Modell::KontoVerwaltung>(m_ordner.Pfad() / "einstellungen", bus != nullptr);
    // The list alone can be checked without a keyring. Opening the account needs its password, so
    // the test ends below when there is no bus.
    ASSERT_EQ(danach->Liste().Konten.size(), 1u);
    EXPECT_EQ(danach->Liste().Konten[0].Adresse, Einstellung().Adresse);
    if (!bus)
        return;
    std::vector<std::string> fehler;
    auto neuesPostfach = std::make_shared<Modell::Postfach>();
    // Opening reports failures through fehler, so the list must be checked before the mailbox is
    // used.
    neuesPostfach->Konten() = danach->OeffneAlle(fehler);
    ASSERT_TRUE(fehler.empty()) << fehler.front();
    auto wieder = UI::Neu<Hauptfenster>(neuesPostfach, std::nullopt, nullptr, nullptr, danach);
    Zeige(wieder);
    // Nobody calls SendenEmpfangenAsync this time: the window has to start the run by itself once
    // it is shown.
    ASSERT_TRUE(Bis([&] { return wieder->Status().rfind("Senden/Empfangen fertig: ", 0) == 0; }, std::chrono::seconds(30)))
        << wieder->Status();
    wieder->Close();
    Runden();
    // The accounts opened by danach are closed one by one, after the window that used them.
    for (const auto& [k, e] : danach->Einstellungen())
        k->Schliesse();
}

TEST_F(SendenEcht, the_account_dialog_finds_servers_refuses_a_bad_password_and_pins_an_accepted_certificate)
{
    // Server search: a document of the provider, or a guess when nothing answers.
    if (const char* https = Variable("ZERANT_TEST_HTTPS_PORT")) {
        setenv("SSL_CERT_FILE", Variable("ZERANT_TEST_TLS_CA"), 1);
        // The entry has the form of a curl connect-to rule: empty host and port before the target
        // stand for any. The .test names, which no public DNS knows, thus lead to the local
        // server.
        Global::Mail::HttpClient http({ std::string("::127.0.0.1:") + https });
        auto suche = UI::Neu<KontoDialog>([](const std::string& a) { return a + ".pst"; });
        struct Fall {
            const char* adresse;
            const char* status;
        };
        const Fall faelle[] = {
            { "max@eins.test", "Server gefunden (autoconfig.eins.test)." },
            { "max@vier.test", "Keine Angaben beim Anbieter gefunden; die Server sind geraten. Bitte prüfen." },
        };
        for (const Fall& f : faelle) {
            SCOPED_TRACE(f.adresse);
            suche->Adresse().SetText(f.adresse);
            // Cleared so that the user name of the previous case does not carry over into this
            // search.
            suche->Benutzer().SetText("");
            std::optional<bool> gefunden;
            Starte(suche->SucheServerAsync(&http), gefunden);
            ASSERT_TRUE(Bis([&] { return gefunden.has_value(); }, std::chrono::seconds(40)));
            // Guessing counts as success too, so only the status text tells the two cases apart.
            EXPECT_EQ(gefunden, true);
            EXPECT_EQ(suche->Status(), f.status);
            EXPECT_FALSE(suche->ImapHost().Text().empty());
        }
        EXPECT_EQ(suche->ImapHost().Text(), "imap.vier.test");
        EXPECT_EQ(suche->SmtpPort().Text(), "587");
        EXPECT_EQ(suche->SmtpSicherheit().SelectedIndex(), 1);
    }

    // Only the SMTP server's authority is trusted: Dovecot's own certificate is refused.
    setenv("SSL_CERT_FILE", Variable("ZERANT_TEST_TLS_CA"), 1);
    auto d = UI::Neu<KontoDialog>([this](const std::string& a) { return (m_ordner.Pfad() / (a + ".pst")).string(); });
    Zeige(d);
    const auto e = Einstellung();
    d->Adresse().SetText(e.Adresse);
    d->Benutzer().SetText(e.Benutzer);
    // Wrong from the beginning, yet the first check must stop at the certificate; the password
    // gets its turn only once that is accepted.
    d->KennwortFeld().SetPassword(u"falsch");
    d->ImapHost().SetText(e.Imap.Host);
    d->ImapPort().SetText(std::to_string(e.Imap.Port));
    d->SmtpHost().SetText(e.Smtp.Host);
    d->SmtpPort().SetText(std::to_string(e.Smtp.Port));
    d->SmtpSicherheit().SetSelectedIndex(0);
    // A timeout is recorded as a failure and then counts as false. EXPECT is used because ASSERT
    // returns without a value, which a lambda returning bool does not allow.
    const auto pruefe = [&] {
        std::optional<bool> ergebnis;
        Starte(d->PruefeAsync(), ergebnis);
        EXPECT_TRUE(Bis([&] { return ergebnis.has_value(); }, std::chrono::seconds(30)));
        return ergebnis.value_or(false);
    };
    EXPECT_FALSE(pruefe());
    // Kept as a copy, because accepting the certificate changes the status and the fingerprint is
    // compared with this text afterwards.
    const std::string abgelehnt = d->Status();
    EXPECT_EQ(abgelehnt.rfind("Das Zertifikat von 127.0.0.1 ist nicht vertrauenswürdig", 0), 0u) << abgelehnt;
    EXPECT_NE(abgelehnt.find(". SHA-256: "), std::string::npos) << abgelehnt;
    EXPECT_NE(abgelehnt.find("Nur annehmen, wenn es Ihr eigener Server ist"), std::string::npos);
    EXPECT_EQ(d->Annehmen().Visibility(), UI::Visibility::Visible);
    d->NimmZertifikatAn();
    EXPECT_EQ(d->Status(), "Zertifikat von 127.0.0.1 angenommen.");
    ASSERT_TRUE(d->ImapFingerabdruck());
    // The SMTP certificate comes from the trusted authority, so there was nothing to accept for
    // it.
    EXPECT_FALSE(d->SmtpFingerabdruck()) << "nur für IMAP";
    // What is pinned must be the very fingerprint the user was shown before accepting.
    EXPECT_NE(abgelehnt.find(KontoDialog::Lesbar(*d->ImapFingerabdruck())), std::string::npos);

    // With the certificate pinned the password is what fails now, and it does not show.
    EXPECT_FALSE(pruefe());
    EXPECT_EQ(d->Status().rfind("Das ging nicht: ", 0), 0u) << d->Status();
    EXPECT_EQ(d->Status().find("falsch"), std::string::npos) << d->Status();

    d->KennwortFeld().SetPassword(u"pw");
    EXPECT_TRUE(pruefe());
    EXPECT_EQ(d->Status(), "Verbunden.");
    // After a successful check the dialog offers the finished settings, and the accepted
    // fingerprint must have reached the IMAP part alone.
    ASSERT_TRUE(d->Einstellung());
    EXPECT_EQ(d->Einstellung()->Imap.Fingerabdruck, d->ImapFingerabdruck());
    EXPECT_FALSE(d->Einstellung()->Smtp.Fingerabdruck);
    EXPECT_EQ(d->Einstellung()->ServerLegtGesendetesAb, false);

    // Another host forgets the decision; the certificate is refused again.
    d->ImapHost().SetText("localhost");
    EXPECT_FALSE(d->ImapFingerabdruck());
    EXPECT_FALSE(pruefe());
    EXPECT_EQ(d->Status().rfind("Das Zertifikat von localhost ist nicht vertrauenswürdig", 0), 0u) << d->Status();
    d->Close();
}

}
}
