// The connection test, a send/receive run and the IDLE listener against the real servers: Dovecot of tools/peers/imap.sh
// with a user of each test's own, and an aiosmtpd (mail/net/tests/smtpd.py)
// started by the test with the same login, besides the shared one. Tests
// whose server goes away and comes back start a Dovecot of their own.
#include "ImapPeer.h"
#include "PffSicht.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "mail/net/SmtpFehler.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Kontodienst.h"
#include "pst/MapiMessage.h"
#include "testsupport/Umgebung.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::TempDir;
using Zerant::Test::Umgebung;

int FreierPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t laenge = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &laenge);
    ::close(s);
    return ntohs(a.sin_port);
}

bool PortOffen(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool offen = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return offen;
}

// Starts the program with its output in log; its pid.
pid_t StarteProgramm(std::vector<std::string> argumente, const fs::path& log)
{
    std::vector<char*> argv;
    for (auto& a : argumente)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string ziel = log.string();
    posix_spawn_file_actions_t dateien;
    posix_spawn_file_actions_init(&dateien);
    posix_spawn_file_actions_addopen(&dateien, 1, ziel.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&dateien, 1, 2);
    pid_t pid = 0;
    const int fehler = ::posix_spawn(&pid, argv[0], &dateien, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&dateien);
    if (fehler != 0)
        throw std::runtime_error("posix_spawn " + argumente[0]);
    return pid;
}

void Beende(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

// A Dovecot of the test's own, which it stops and starts again: configured
// by tools/peers/imap.sh with the shared one's certificate and users.
class EigenerDovecot {
public:
    explicit EigenerDovecot(const fs::path& ordner)
        : m_ordner(ordner)
        , m_port(FreierPort())
    {
        // Its processes run as other users and must reach the folder.
        fs::create_directories(ordner);
        fs::permissions(ordner.parent_path(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
            fs::perm_options::add);
        pid_t konfig = StarteProgramm({ "/bin/bash", "-c", "source \"$0/tools/peers/imap.sh\" && peer_imap_konfig \"$1\" \"$2\" \"$3\" ''",
                                  ZERANT_SOURCE_DIR, ordner.string(), std::to_string(m_port), std::to_string(FreierPort()) },
            ordner / "konfig.log");
        int status = 0;
        ::waitpid(konfig, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("peer_imap_konfig");
        Starte();
    }
    ~EigenerDovecot() { Stoppe(); }

    void Starte()
    {
        m_pid = StarteProgramm({ "/usr/sbin/dovecot", "-F", "-c", Konfig().string() }, m_ordner / "stdout.log");
        for (int i = 0; i < 100 && !PortOffen(m_port); ++i)
            ::usleep(50000);
        // An open port is the master's; on a loaded machine its login
        // process may answer much later, so wait for the greeting itself.
        const std::string gruss = fmt::format(
            "printf 'a LOGOUT\\r\\n' | timeout 5 openssl s_client -quiet -connect 127.0.0.1:{} 2>/dev/null | head -c 4", m_port);
        for (int i = 0; i < 60 && ModellTest::Ausgabe(gruss) != "* OK"; ++i)
            ::usleep(250000);
    }
    // Its processes outlive the master and go on serving their connections,
    // so a server that goes away takes them along: each names itself after
    // the instance, which is this test's own.
    void Stoppe()
    {
        if (m_pid <= 0)
            return;
        Beende(m_pid);
        const std::string konfig = LiesDatei(Konfig());
        const auto anfang = konfig.find("instance_name = ") + 16;
        const std::string name = konfig.substr(anfang, konfig.find('\n', anfang) - anfang) + "/";
        for (int runde = 0; runde < 100; ++runde) {
            bool uebrig = false;
            for (const auto& e : fs::directory_iterator("/proc")) {
                if (!std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0])))
                    continue;
                std::string befehl;
                std::getline(std::ifstream(e.path() / "cmdline"), befehl, '\0');
                if (befehl.rfind(name, 0) == 0) {
                    ::kill(std::atoi(e.path().filename().c_str()), SIGKILL);
                    uebrig = true;
                }
            }
            if (!uebrig)
                break;
            ::usleep(20000);
        }
    }
    int Port() const { return m_port; }
    fs::path Konfig() const { return m_ordner / "dovecot.conf"; }

private:
    fs::path m_ordner;
    int m_port;
    pid_t m_pid = 0;
};

// A listener on a thread of its own, as the mail application runs it beside its UI.
class Lauscher {
public:
    Lauscher(KontoEinstellung einstellung, std::string kennwort, TimeSpan pause)
        : m_faden([this, einstellung, kennwort, pause] {
            try {
                LaufeSynchron(Kontodienst::LauscheAsync(einstellung, kennwort, [this] { ++m_rufe; }, m_stopp.get_token(), pause));
            } catch (const std::exception&) {
                m_fehler = std::current_exception();
            }
            m_fertig = true;
        })
    {
    }
    ~Lauscher() { Beende(); }

    // Whether the condition came true within ms milliseconds.
    static bool Binnen(int ms, const std::function<bool()>& bedingung)
    {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!bedingung()) {
            if (std::chrono::steady_clock::now() > ende)
                return false;
            ::usleep(20000);
        }
        return true;
    }
    // Cancels and waits for the end; how long that took in ms.
    std::int64_t Beende()
    {
        const auto start = std::chrono::steady_clock::now();
        m_stopp.request_stop();
        if (m_faden.joinable())
            m_faden.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
    int Rufe() const { return m_rufe; }
    bool Fertig() const { return m_fertig; }
    std::exception_ptr Fehler() const { return m_fertig ? m_fehler : nullptr; }

private:
    std::stop_source m_stopp;
    std::atomic<int> m_rufe { 0 };
    std::atomic<bool> m_fertig { false };
    std::exception_ptr m_fehler;
    std::thread m_faden;
};

class KontodienstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Umgebung("ZERANT_TEST_IMAP_PORT") || !Umgebung("ZERANT_TEST_SMTP_TLS_PORT"))
            GTEST_SKIP() << "ZERANT_TEST_IMAP_PORT oder ZERANT_TEST_SMTP_TLS_PORT ist nicht gesetzt";
        // Both test authorities, as a system trust store would hold them.
        m_cas = m_dir.Pfad() / "cas.pem";
        ErsetzeAtomar(m_cas, LiesDatei(Umgebung("ZERANT_TEST_IMAP_CA")) + LiesDatei(Umgebung("ZERANT_TEST_TLS_CA")));
        setenv("SSL_CERT_FILE", m_cas.c_str(), 1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_benutzer = fmt::format("pruefe{}{}", ::getpid(), info->name());
        for (char& c : m_benutzer)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const fs::path nutzer = fs::path(Umgebung("ZERANT_TEST_IMAP_CONF")).parent_path().parent_path() / "users";
        std::ofstream(nutzer, std::ios::app) << m_benutzer << ":{PLAIN}pw::::::\n";
        for (int i = 0; i < 50 && ModellTest::Ausgabe(fmt::format("doveadm -c {} user {} 2>&1", Umgebung("ZERANT_TEST_IMAP_CONF"), m_benutzer)).find("doesn't exist") != std::string::npos; ++i)
            ::usleep(100000);
        StarteSmtp();
    }

    void TearDown() override
    {
        Beende(m_smtp);
    }

    // An SMTP server that knows this test's user; its TLS port.
    void StarteSmtp()
    {
        const fs::path tls = Umgebung("ZERANT_TEST_TLS_DIR");
        std::vector<std::string> ports;
        for (int i = 0; i < 4; ++i)
            ports.push_back(std::to_string(FreierPort()));
        fs::create_directories(m_dir.Pfad() / "out");
        std::vector<std::string> argumente { "/usr/bin/python3", "-W", "ignore",
            std::string(ZERANT_SOURCE_DIR) + "/mail/net/tests/smtpd.py", "--starttls-port", ports[0], "--tls-port",
            ports[1], "--login-port", ports[2], "--plain-port", ports[3], "--cert", (tls / "gueltig.pem").string(), "--key",
            (tls / "gueltig.key").string(), "--out", (m_dir.Pfad() / "out").string(), "--user", m_benutzer, "--password", "pw" };
        // Its notices go to a log beside the saved mail, not into the test's output.
        m_smtp = StarteProgramm(std::move(argumente), m_dir.Pfad() / "smtpd.log");
        m_smtpPort = std::stoi(ports[1]);
        for (const auto& p : ports)
            for (int i = 0; i < 100 && !PortOffen(std::stoi(p)); ++i)
                ::usleep(100000);
    }

    KontoEinstellung Einstellung(int smtpPort, int imapPort = std::atoi(Umgebung("ZERANT_TEST_IMAP_PORT"))) const
    {
        KontoEinstellung e;
        e.Benutzer = m_benutzer;
        e.Imap = { "127.0.0.1", imapPort, Global::Mail::Verbindungssicherheit::Tls, std::nullopt };
        e.Smtp = { "127.0.0.1", smtpPort, Global::Mail::Verbindungssicherheit::Tls, std::nullopt };
        return e;
    }

    static void Pruefe(const KontoEinstellung& e, const std::string& kennwort)
    {
        LaufeSynchron(Kontodienst::PruefeAsync(e, kennwort, {}));
    }

    void Liefere(const std::string& betreff, const fs::path& konfig = Umgebung("ZERANT_TEST_IMAP_CONF")) const
    {
        const fs::path datei = m_dir.Pfad() / "mail.eml";
        std::ofstream(datei, std::ios::binary) << "From: a@example.org\r\nSubject: " << betreff << "\r\n\r\nText\r\n";
        EXPECT_EQ(ModellTest::Ausgabe(fmt::format("doveadm -c {} save -u {} -m INBOX < {} 2>&1",
                      Global::Office::PstTest::Quote(konfig), m_benutzer, Global::Office::PstTest::Quote(datei))),
            "");
    }

    // Delivers mail until the listener tells of one; whether it did.
    bool LiefereBisGerufen(const Lauscher& lauscher, const std::string& betreff, int versuche, const fs::path& konfig) const
    {
        const int vorher = lauscher.Rufe();
        for (int i = 0; i < versuche; ++i) {
            Liefere(fmt::format("{} {}", betreff, i), konfig);
            if (Lauscher::Binnen(1500, [&] { return lauscher.Rufe() > vorher; }))
                return true;
        }
        return false;
    }

    TempDir m_dir { "zerant-kontodienst" };
    fs::path m_cas;
    std::string m_benutzer;
    pid_t m_smtp = 0;
    int m_smtpPort = 0;
};

TEST_F(KontodienstServer, the_connection_test_logs_in_to_both_servers)
{
    EXPECT_NO_THROW(Pruefe(Einstellung(m_smtpPort), "pw"));
    // Nothing was sent.
    EXPECT_TRUE(fs::is_empty(m_dir.Pfad() / "out"));
}

TEST_F(KontodienstServer, the_first_failure_ends_the_connection_test)
{
    // The IMAP login is refused before any SMTP connection.
    EXPECT_THROW(Pruefe(Einstellung(m_smtpPort), "falsch"), Global::Mail::ImapAblehnung);
    // The IMAP server accepts, the SMTP server (which knows another user) refuses.
    EXPECT_THROW(Pruefe(Einstellung(std::atoi(Umgebung("ZERANT_TEST_SMTP_TLS_PORT"))), "pw"), Global::Mail::SmtpFehler);
    // The SMTP server's certificate comes from an authority not trusted here.
    setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_IMAP_CA"), 1);
    EXPECT_THROW(Pruefe(Einstellung(m_smtpPort), "pw"), Global::Mail::ZertifikatAbgelehnt);
    setenv("SSL_CERT_FILE", m_cas.c_str(), 1);
}


TEST_F(KontodienstServer, the_listener_calls_back_for_new_mail_and_ends_when_cancelled)
{
    Lauscher lauscher(Einstellung(m_smtpPort), "pw", TimeSpan::FromSeconds(60));
    // Time to log in, select and begin to idle (longer when a refused login
    // from this address came just before): each delivery until one is told
    // has 2 s.
    ::usleep(1500000);
    EXPECT_EQ(lauscher.Rufe(), 0);
    bool gerufen = false;
    for (int i = 0; i < 6 && !gerufen; ++i) {
        Liefere(fmt::format("Neu {}", i));
        gerufen = Lauscher::Binnen(2000, [&] { return lauscher.Rufe() > 0; });
    }
    EXPECT_TRUE(gerufen);
    EXPECT_FALSE(lauscher.Fertig());
    EXPECT_LT(lauscher.Beende(), 2000);
    EXPECT_EQ(lauscher.Fehler(), nullptr);
}

TEST_F(KontodienstServer, the_listener_ends_without_idle_and_on_a_refused_login)
{
    // The narrow server offers no IDLE: the listener logs in once and ends for good.
    Lauscher schmal(Einstellung(m_smtpPort, std::atoi(Umgebung("ZERANT_TEST_IMAP_SCHMAL_PORT"))), "pw", TimeSpan::FromSeconds(1));
    ASSERT_TRUE(Lauscher::Binnen(5000, [&] { return schmal.Fertig(); }));
    EXPECT_EQ(schmal.Fehler(), nullptr);
    EXPECT_EQ(schmal.Rufe(), 0);
    // The narrow instance's log, after a pause longer than the listener's:
    // one login of this test's user, no second.
    ::usleep(1500000);
    const std::string log = LiesDatei(fs::path(Umgebung("ZERANT_PEER_RUN")) / "imap/schmal/dovecot.log");
    std::size_t anmeldungen = 0;
    for (std::size_t i = log.find("Login: user=<" + m_benutzer + ">"); i != std::string::npos;
         i = log.find("Login: user=<" + m_benutzer + ">", i + 1))
        ++anmeldungen;
    EXPECT_EQ(anmeldungen, 1u) << log;

    // A refused login is not retried for ever (the server may lock the account).
    Lauscher abgelehnt(Einstellung(m_smtpPort), "falsch", TimeSpan::FromSeconds(1));
    ASSERT_TRUE(Lauscher::Binnen(10000, [&] { return abgelehnt.Fertig(); }));
    ASSERT_NE(abgelehnt.Fehler(), nullptr);
    EXPECT_THROW(std::rethrow_exception(abgelehnt.Fehler()), Global::Mail::ImapAblehnung);
}

TEST_F(KontodienstServer, the_listener_reconnects_after_the_wait)
{
    EigenerDovecot dovecot(m_dir.Pfad() / "dovecot");
    Lauscher lauscher(Einstellung(m_smtpPort, dovecot.Port()), "pw", TimeSpan::FromMilliseconds(1500));
    // The login may take its time when a refused one from this address came
    // just before, so mail is delivered until one is told.
    EXPECT_TRUE(LiefereBisGerufen(lauscher, "Erste", 6, dovecot.Konfig()));
    // The server goes away while the listener idles and is back a moment later.
    dovecot.Stoppe();
    ::usleep(300000);
    dovecot.Starte();
    EXPECT_FALSE(lauscher.Fertig());
    EXPECT_TRUE(LiefereBisGerufen(lauscher, "Wieder da", 8, dovecot.Konfig()));
    EXPECT_LT(lauscher.Beende(), 2000);
    EXPECT_EQ(lauscher.Fehler(), nullptr);
}

TEST_F(KontodienstServer, the_listener_waits_the_real_minute_before_it_reconnects)
{
    EigenerDovecot dovecot(m_dir.Pfad() / "dovecot");
    Lauscher lauscher(Einstellung(m_smtpPort, dovecot.Port()), "pw", TimeSpan::FromSeconds(60));
    EXPECT_TRUE(LiefereBisGerufen(lauscher, "Erste", 6, dovecot.Konfig()));
    dovecot.Stoppe();
    const auto weg = std::chrono::steady_clock::now();
    dovecot.Starte();
    // No attempt before the minute is up: nothing is told of mail delivered meanwhile.
    std::this_thread::sleep_until(weg + std::chrono::seconds(57));
    const int vorher = lauscher.Rufe();
    Liefere("Zu früh", dovecot.Konfig());
    EXPECT_FALSE(Lauscher::Binnen(1000, [&] { return lauscher.Rufe() > vorher; }));
    EXPECT_TRUE(LiefereBisGerufen(lauscher, "Nach der Minute", 10, dovecot.Konfig()));
    EXPECT_GE(std::chrono::steady_clock::now() - weg, std::chrono::seconds(60));
    EXPECT_EQ(lauscher.Fehler(), nullptr);
}

// The server goes away in the middle of a receiving half and is back for
// the next run: the first run reports "Empfangen: …", the next one brings
// the rest, and every message is in the inbox once.
TEST_F(KontodienstServer, a_server_stopped_while_receiving_loses_and_doubles_nothing)
{
    EigenerDovecot dovecot(m_dir.Pfad() / "dovecot");
    // Straight into the user's Maildir: faster than one doveadm per message.
    const fs::path maildir = m_dir.Pfad() / "dovecot/mail" / m_benutzer;
    for (const char* unter : { "", "cur", "new", "tmp" }) {
        fs::create_directories(maildir / unter);
        ASSERT_EQ(::chown((maildir / unter).c_str(), 65534, 65534), 0);
    }
    constexpr int kAnzahl = 300;
    const std::string text(20000, 'x');
    for (int i = 0; i < kAnzahl; ++i) {
        const fs::path datei = maildir / "new" / fmt::format("{}.M{}P1.zerant", 1700000000 + i, i);
        std::ofstream(datei, std::ios::binary) << "From: a@example.org\r\nSubject: Stapel " << i << "\r\n\r\n" << text << "\r\n";
        ASSERT_EQ(::chown(datei.c_str(), 65534, 65534), 0);
    }
    const Postausgang::Uhr uhr = [] { return DateTimeOffset::Now(); };
    const auto konto = ImapKonto::Oeffne(m_dir.Pfad() / "konto.pst", m_benutzer + "@example.org");
    const KontoEinstellung e = Einstellung(m_smtpPort, dovecot.Port());
    // Gone once the third batch of downloads is in the file.
    ImapAblageTestzugang::TueBei("nach Datei", 3, [&] { dovecot.Stoppe(); });
    const auto erste = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {}));
    ImapAblageTestzugang::Nirgends();
    // A failed receiving half counts nothing new, though its filed batches stay.
    EXPECT_EQ(erste.Neu, 0);
    ASSERT_EQ(erste.Fehler.size(), 1u) << erste.ToString();
    EXPECT_EQ(erste.Fehler[0].rfind("Empfangen: ", 0), 0u) << erste.Fehler[0];
    const auto posteingang = ModellTest::OrdnerNamens(*konto, "Posteingang");
    EXPECT_EQ(posteingang->Nachrichten().size(), 75u);
    dovecot.Starte();
    const auto zweite = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {}));
    EXPECT_TRUE(zweite.Fehler.empty()) << zweite.ToString();
    EXPECT_EQ(zweite.Neu, kAnzahl - 75);
    std::multiset<std::string> betreffe;
    for (const auto& n : posteingang->Nachrichten())
        betreffe.insert(n->Betreff());
    EXPECT_EQ(betreffe.size(), static_cast<std::size_t>(kAnzahl));
    for (int i = 0; i < kAnzahl; ++i)
        EXPECT_EQ(betreffe.count(fmt::format("Stapel {}", i)), 1u) << i;
    konto->Schliesse();
}

TEST_F(KontodienstServer, the_listener_waits_after_a_lost_connection_and_cancelling_the_wait_ends_it_at_once)
{
    // Nothing listens on the port: the connection fails and the listener waits for its next attempt.
    Lauscher lauscher(Einstellung(m_smtpPort, FreierPort()), "pw", TimeSpan::FromSeconds(60));
    ::usleep(1000000);
    EXPECT_FALSE(lauscher.Fertig());
    EXPECT_LT(lauscher.Beende(), 1000);
    EXPECT_EQ(lauscher.Fehler(), nullptr);
}


TEST_F(KontodienstServer, send_receive_sends_the_outbox_and_then_receives)
{
    const DateTimeOffset jetzt(DateTime(2026, 12, 15, 10, 30, 0, 0, DateTimeKind::Unspecified), TimeSpan::FromHours(1));
    const Postausgang::Uhr uhr = [jetzt] { return jetzt; };
    const auto konto = ImapKonto::Oeffne(m_dir.Pfad() / "konto.pst", m_benutzer + "@example.org");
    KontoEinstellung e = Einstellung(m_smtpPort);
    e.Adresse = m_benutzer + "@example.org";
    Liefere("Angekommen");
    // An empty outbox: only the receiving half runs.
    auto ergebnis = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {}));
    EXPECT_EQ(ergebnis, (SendenEmpfangenErgebnis { 0, 1, {} })) << ergebnis.ToString();
    EXPECT_TRUE(fs::is_empty(m_dir.Pfad() / "out"));

    for (const char* an : { "eins@example.org", "abgelehnt@example.org; zwei@example.org" }) {
        Entwurf entwurf;
        entwurf.An = an;
        entwurf.Betreff = std::string("An ") + an;
        entwurf.Text = "Text";
        konto->Sende(entwurf, jetzt.LocalDateTime());
    }
    Liefere("Noch eine");
    ergebnis = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {}));
    EXPECT_EQ(ergebnis, (SendenEmpfangenErgebnis { 2, 1,
                            { "„An abgelehnt@example.org; zwei@example.org“: abgelehnt@example.org: 5.1.1 No such user here" } }))
        << ergebnis.ToString();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Pfad() / "out"), fs::directory_iterator()), 2);
    // The filed copies reached the server's sent folder in the same run's receiving half.
    const std::string server = ModellTest::Ausgabe(fmt::format("doveadm -c {} fetch -u {} 'mailbox hdr.subject' all 2>&1",
        Umgebung("ZERANT_TEST_IMAP_CONF"), m_benutzer));
    EXPECT_NE(server.find("mailbox: Sent\nhdr.subject: An eins@example.org"), std::string::npos) << server;
    EXPECT_NE(server.find("mailbox: Sent\nhdr.subject: An abgelehnt@example.org; zwei@example.org"), std::string::npos) << server;

    // The SMTP login refused: the sending half reports it, the receiving half still runs.
    Entwurf entwurf;
    entwurf.An = "drei@example.org";
    entwurf.Betreff = "Bleibt";
    konto->Sende(entwurf, jetzt.LocalDateTime());
    Liefere("Dritte");
    ergebnis = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, Einstellung(std::atoi(Umgebung("ZERANT_TEST_SMTP_TLS_PORT"))), "pw", uhr, {}));
    EXPECT_EQ(ergebnis.Gesendet, 0);
    EXPECT_EQ(ergebnis.Neu, 1);
    ASSERT_EQ(ergebnis.Fehler.size(), 1u);
    EXPECT_EQ(ergebnis.Fehler[0].rfind("Senden: ", 0), 0u) << ergebnis.Fehler[0];
    EXPECT_EQ(Postausgang::Ausgang(*konto)->Nachrichten().size(), 1u);
}

}

// Each message aiosmtpd saved, as Python's email package reads it: envelope,
// From, To, Cc, Bcc, subject, date, text and each attachment's name, type and
// MD5.
std::multiset<std::string> PythonSichten(const fs::path& ordner)
{
    std::multiset<std::string> out;
    for (const auto& e : fs::directory_iterator(ordner))
        if (e.path().extension() == ".eml")
            out.insert(ModellTest::Ausgabe("/usr/bin/python3 -c 'import email,sys,email.policy,hashlib\n"
                                           "m=email.message_from_binary_file(open(sys.argv[1],\"rb\"),policy=email.policy.default)\n"
                                           "t=m.get_body((\"plain\",)).get_content().strip()\n"
                                           "a=[p.get_filename()+\":\"+p.get_content_type()+\":\"+hashlib.md5(p.get_payload(decode=True)).hexdigest() for p in m.iter_attachments()]\n"
                                           "print(\"|\".join(str(m.get(h,\"-\")) for h in (\"X-Envelope-From\",\"X-Envelope-To\",\"From\",\"To\",\"Cc\",\"Bcc\",\"Subject\",\"Date\"))+\"|\"+t+\"|\"+\",\".join(a))' "
                + Global::Office::PstTest::Quote(e.path())));
    return out;
}

std::shared_ptr<const Global::Office::IMapiAttachment> Anlage(const std::string& name, const std::string& typ, std::vector<std::uint8_t> daten)
{
    return std::make_shared<Global::Office::MapiAttachment>(Global::Office::MapiPropertyListe {
        { 0x3701, 0x0102, std::make_shared<const std::vector<std::uint8_t>>(std::move(daten)), std::nullopt },
        { 0x3707, 0x001F, name, std::nullopt }, { 0x370E, 0x001F, typ, std::nullopt } });
}

std::string Md5(const fs::path& datei)
{
    const std::string zeile = ModellTest::Ausgabe("md5sum " + Global::Office::PstTest::Quote(datei));
    return zeile.substr(0, zeile.find(' '));
}

std::string Md5(const std::vector<std::uint8_t>& daten, const fs::path& tmp)
{
    ErsetzeAtomar(tmp, std::span<const std::uint8_t>(daten));
    return Md5(tmp);
}

// One send/receive of an IMAP account's outbox with attachments, a partly
// refused message and a MAPI message with a Bcc recipient, compared with
// what aiosmtpd received (Python's email package), the data file (pffexport
// and readpst) and the server's sent folder after the run's receiving half.
TEST_F(KontodienstServer, send_receive_end_to_end_against_the_servers_and_readers)
{
    if (!ModellTest::HatPypff() || !Global::Office::PstTest::HatProgramm("pffexport") || !Global::Office::PstTest::HatProgramm("readpst"))
        GTEST_SKIP() << "pffexport, readpst oder pypff fehlt";
    const DateTimeOffset jetzt(DateTime(2026, 12, 15, 10, 30, 0, 0, DateTimeKind::Unspecified), TimeSpan::FromHours(1));
    const Postausgang::Uhr uhr = [jetzt] { return jetzt; };
    const fs::path pfad = m_dir.Pfad() / "konto.pst";
    const std::string adresse = m_benutzer + "@example.org";
    auto konto = ImapKonto::Oeffne(pfad, adresse);
    KontoEinstellung e = Einstellung(m_smtpPort);
    e.Adresse = adresse;
    e.Name = "Anna Absender";
    // A first run mirrors the server's folders, its sent folder among them.
    EXPECT_EQ(LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {})), (SendenEmpfangenErgebnis {}));

    std::vector<std::uint8_t> pdf(30000);
    for (std::size_t i = 0; i < pdf.size(); ++i)
        pdf[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const std::string notiz = "Zeile eins\r\nZeile zwei: äöü\r\n";
    const std::vector<std::uint8_t> notizBytes(notiz.begin(), notiz.end());
    {
        Entwurf mit;
        mit.An = "Eins <eins@example.org>";
        mit.Cc = "zwei@example.org";
        mit.Betreff = "Mit Anlagen";
        mit.Text = "Text mit Anlagen";
        mit.Anhaenge = { Anlage("bericht.pdf", "application/pdf", pdf), Anlage("notiz.txt", "text/plain", notizBytes) };
        konto->Sende(mit, jetzt.LocalDateTime());
        Entwurf teils;
        teils.An = "abgelehnt@example.org; drei@example.org";
        teils.Betreff = "Teils";
        teils.Text = "Text an zwei";
        konto->Sende(teils, jetzt.LocalDateTime());
    }
    konto->LegeAb(konto->OrdnerDerArt(Ordnerart::Postausgang, "Postausgang"), ModellTest::Blind());
    Liefere("Angekommen");

    const auto ergebnis = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {}));
    EXPECT_EQ(ergebnis, (SendenEmpfangenErgebnis { 3, 1, { "„Teils“: abgelehnt@example.org: 5.1.1 No such user here" } }))
        << ergebnis.ToString();

    const std::string von = "Anna Absender <" + adresse + ">";
    const std::string datum = "Tue, 15 Dec 2026 10:30:00 +0100";
    const std::multiset<std::string> erwartet {
        fmt::format("{}|eins@example.org,zwei@example.org|{}|Eins <eins@example.org>|zwei@example.org|-|Mit Anlagen|{}|Text mit Anlagen|"
                    "bericht.pdf:application/pdf:{},notiz.txt:text/plain:{}\n",
            adresse, von, datum, Md5(pdf, m_dir.Pfad() / "a.bin"), Md5(notizBytes, m_dir.Pfad() / "b.bin")),
        fmt::format("{}|drei@example.org|{}|abgelehnt@example.org, drei@example.org|-|-|Teils|{}|Text an zwei|\n", adresse, von, datum),
        fmt::format("{}|vier@example.org,geheim@example.org|{}|Vier <vier@example.org>|-|-|Blind|{}|Text von Blind|\n", adresse, von, datum),
    };
    EXPECT_EQ(PythonSichten(m_dir.Pfad() / "out"), erwartet);

    // The server's sent folder holds the three copies, uploaded by the queue in the same run.
    const std::string server = ModellTest::Ausgabe(fmt::format("doveadm -c {} fetch -u {} 'mailbox hdr.subject' mailbox Sent 2>&1",
        Umgebung("ZERANT_TEST_IMAP_CONF"), m_benutzer));
    std::multiset<std::string> gesendet;
    for (std::size_t i = server.find("hdr.subject: "); i != std::string::npos; i = server.find("hdr.subject: ", i + 1))
        gesendet.insert(server.substr(i + 13, server.find('\n', i) - i - 13));
    EXPECT_EQ(gesendet, (std::multiset<std::string> { "Mit Anlagen", "Teils", "Blind" })) << server;

    // A provider that files sent mail itself: the message goes out, no copy is filed or uploaded.
    {
        KontoEinstellung selbst = e;
        selbst.ServerLegtGesendetesAb = true;
        Entwurf entwurf;
        entwurf.An = "fuenf@example.org";
        entwurf.Betreff = "Vom Server abgelegt";
        entwurf.Text = "Text";
        konto->Sende(entwurf, jetzt.LocalDateTime());
        EXPECT_EQ(LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, selbst, "pw", uhr, {})), (SendenEmpfangenErgebnis { 1, 0, {} }));
        EXPECT_EQ(ModellTest::MitBetreff(*konto, "Vom Server abgelegt"), nullptr);
        EXPECT_EQ(ModellTest::Ausgabe(fmt::format("doveadm -c {} fetch -u {} 'mailbox hdr.subject' mailbox Sent 2>&1",
                      Umgebung("ZERANT_TEST_IMAP_CONF"), m_benutzer)),
            server);
        EXPECT_EQ(PythonSichten(m_dir.Pfad() / "out").size(), 4u);
    }

    // The data file: the outbox empty, each copy in the sent items, read, not flagged, with its attachments.
    konto->Schliesse();
    konto = nullptr;
    std::multiset<std::string> datei;
    for (const std::string& zeile : ModellTest::PffSicht(pfad)) {
        if (zeile.rfind("/Posteingang", 0) == 0 || zeile.rfind("/Inbox", 0) == 0)
            continue;
        const auto a = zeile.find(" | ");
        const auto b = zeile.find(" | ", a + 3);
        const auto c = zeile.find(" | ", b + 3);
        const auto d = zeile.find(" | ", c + 3);
        const auto f = zeile.find(" | ", d + 3);
        const auto g = zeile.find(" | ", f + 3);
        datei.insert(zeile.substr(0, b) + " | " + zeile.substr(c + 3, d - c - 3) + " | " + zeile.substr(g + 3));
    }
    EXPECT_EQ(datei, (std::multiset<std::string> {
                         "/Gesendete Elemente | Mit Anlagen | 0x00000011 (Read, Has attachments) | 1_bericht.pdf=30000;2_notiz.txt=" + std::to_string(notiz.size()) + ";",
                         "/Gesendete Elemente | Teils | 0x00000001 (Read) | ", "/Gesendete Elemente | Blind | 0x00000001 (Read) | " }));
    // readpst: the same three in the sent folder, each message's subject and the attachments byte for byte.
    const fs::path r = m_dir.Pfad() / "readpst";
    fs::create_directories(r);
    Global::Office::PstTest::PeerOeffnet(fmt::format("readpst -j 0 -q -D -b -S -o {} {}", Global::Office::PstTest::Quote(r), Global::Office::PstTest::Quote(pfad)),
        m_dir.Pfad(), Global::Office::PstTest::Fehlerausgabe::Leer);
    std::multiset<std::string> gelesen;
    for (const auto& eintrag : fs::recursive_directory_iterator(r)) {
        if (!eintrag.is_regular_file() || eintrag.path().parent_path().filename() != "Gesendete Elemente")
            continue;
        const std::string name = eintrag.path().filename().string();
        if (name.find('-') != std::string::npos) {
            gelesen.insert(name.substr(name.find('-') + 1) + "=" + Md5(eintrag.path()));
            continue;
        }
        gelesen.insert(ModellTest::Betreffzeile(eintrag.path()));
    }
    EXPECT_EQ(gelesen, (std::multiset<std::string> { "Mit Anlagen", "Teils", "Blind", "bericht.pdf=" + Md5(pdf, m_dir.Pfad() / "a.bin"),
                           "notiz.txt=" + Md5(notizBytes, m_dir.Pfad() / "b.bin") }));
}
}
