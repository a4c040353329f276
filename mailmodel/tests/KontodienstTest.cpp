// The connection test, a send/receive run and the IDLE listener against the real servers: Dovecot of tools/peers/imap.sh
// with a user of each test's own, and an aiosmtpd (mail/net/tests/smtpd.py)
// started by the test with the same login, besides the shared one.
#include "ImapPeer.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "mail/net/SmtpFehler.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Kontodienst.h"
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

// A server that comes up late: from its start it relays each connection on
// its port to the real server, until it is destroyed.
class Relais {
public:
    Relais(int port, int ziel) : m_ziel(ziel)
    {
        m_horcher = ::socket(AF_INET, SOCK_STREAM, 0);
        const int ja = 1;
        ::setsockopt(m_horcher, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        m_bereit = ::bind(m_horcher, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_horcher, 4) == 0;
        m_faden = std::thread([this] { Laufe(); });
    }
    ~Relais()
    {
        m_ende = true;
        m_faden.join();
        ::close(m_horcher);
    }
    bool Bereit() const { return m_bereit; }

private:
    void Laufe()
    {
        std::vector<std::pair<int, int>> paare;
        while (!m_ende) {
            std::vector<pollfd> fds { { m_horcher, POLLIN, 0 } };
            for (const auto& [a, b] : paare) {
                fds.push_back({ a, POLLIN, 0 });
                fds.push_back({ b, POLLIN, 0 });
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int kunde = ::accept(m_horcher, nullptr, nullptr);
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a {};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(static_cast<std::uint16_t>(m_ziel));
                if (kunde >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    paare.emplace_back(kunde, server);
                continue;
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const auto& paar = paare[(i - 1) / 2];
                const int nach = fds[i].fd == paar.first ? paar.second : paar.first;
                char puffer[16384];
                const ssize_t n = ::read(fds[i].fd, puffer, sizeof puffer);
                if (n > 0)
                    (void)!::write(nach, puffer, static_cast<std::size_t>(n));
            }
        }
        for (const auto& [a, b] : paare) {
            ::close(a);
            ::close(b);
        }
    }

    int m_ziel;
    int m_horcher = -1;
    bool m_bereit = false;
    std::atomic<bool> m_ende { false };
    std::thread m_faden;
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
        m_cas = m_dir.Pfad / "cas.pem";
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
        if (m_smtp > 0) {
            ::kill(m_smtp, SIGTERM);
            ::waitpid(m_smtp, nullptr, 0);
        }
    }

    // An SMTP server that knows this test's user; its TLS port.
    void StarteSmtp()
    {
        const fs::path tls = Umgebung("ZERANT_TEST_TLS_DIR");
        std::vector<std::string> ports;
        for (int i = 0; i < 4; ++i)
            ports.push_back(std::to_string(FreierPort()));
        fs::create_directories(m_dir.Pfad / "out");
        std::vector<std::string> argumente { "/usr/bin/python3", "-W", "ignore",
            std::string(ZERANT_SOURCE_DIR) + "/mail/net/tests/smtpd.py", "--starttls-port", ports[0], "--tls-port",
            ports[1], "--login-port", ports[2], "--plain-port", ports[3], "--cert", (tls / "gueltig.pem").string(), "--key",
            (tls / "gueltig.key").string(), "--out", (m_dir.Pfad / "out").string(), "--user", m_benutzer, "--password", "pw" };
        std::vector<char*> argv;
        for (auto& a : argumente)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its notices go to a log beside the saved mail, not into the test's output.
        const std::string log = (m_dir.Pfad / "smtpd.log").string();
        posix_spawn_file_actions_t dateien;
        posix_spawn_file_actions_init(&dateien);
        posix_spawn_file_actions_addopen(&dateien, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&dateien, 1, 2);
        const int fehler = ::posix_spawn(&m_smtp, argv[0], &dateien, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&dateien);
        ASSERT_EQ(fehler, 0);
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

    void Liefere(const std::string& betreff) const
    {
        const fs::path datei = m_dir.Pfad / "mail.eml";
        std::ofstream(datei, std::ios::binary) << "From: a@example.org\r\nSubject: " << betreff << "\r\n\r\nText\r\n";
        EXPECT_EQ(ModellTest::Ausgabe(fmt::format("doveadm -c {} save -u {} -m INBOX < {} 2>&1",
                      Umgebung("ZERANT_TEST_IMAP_CONF"), m_benutzer, Global::Office::PstTest::Quote(datei))),
            "");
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
    EXPECT_TRUE(fs::is_empty(m_dir.Pfad / "out"));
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

    // A refused login is not retried for ever (the server may lock the account).
    Lauscher abgelehnt(Einstellung(m_smtpPort), "falsch", TimeSpan::FromSeconds(1));
    ASSERT_TRUE(Lauscher::Binnen(10000, [&] { return abgelehnt.Fertig(); }));
    ASSERT_NE(abgelehnt.Fehler(), nullptr);
    EXPECT_THROW(std::rethrow_exception(abgelehnt.Fehler()), Global::Mail::ImapAblehnung);
}

TEST_F(KontodienstServer, the_listener_reconnects_after_the_wait)
{
    // The server is not there at first; it is when the pause has passed.
    const int port = FreierPort();
    Lauscher lauscher(Einstellung(m_smtpPort, port), "pw", TimeSpan::FromMilliseconds(1500));
    ::usleep(500000);
    EXPECT_FALSE(lauscher.Fertig());
    Relais relais(port, std::atoi(Umgebung("ZERANT_TEST_IMAP_PORT")));
    ASSERT_TRUE(relais.Bereit());
    // The next attempt comes after the pause, then log in, select and idle;
    // the login may take its time when a refused one from this address came
    // just before, so mail is delivered until one is told.
    bool gerufen = false;
    for (int i = 0; i < 8 && !gerufen; ++i) {
        Liefere(fmt::format("Wieder da {}", i));
        gerufen = Lauscher::Binnen(1500, [&] { return lauscher.Rufe() > 0; });
    }
    EXPECT_TRUE(gerufen);
    EXPECT_LT(lauscher.Beende(), 2000);
    EXPECT_EQ(lauscher.Fehler(), nullptr);
}

TEST_F(KontodienstServer, the_listener_waits_the_real_minute_before_it_reconnects)
{
    const int port = FreierPort();
    Lauscher lauscher(Einstellung(m_smtpPort, port), "pw", TimeSpan::FromSeconds(60));
    const auto start = std::chrono::steady_clock::now();
    ::usleep(500000);
    Relais relais(port, std::atoi(Umgebung("ZERANT_TEST_IMAP_PORT")));
    ASSERT_TRUE(relais.Bereit());
    // No attempt before the minute is up: nothing is told of mail delivered meanwhile.
    ::usleep(55 * 1000000);
    Liefere("Zu früh");
    EXPECT_FALSE(Lauscher::Binnen(1000, [&] { return lauscher.Rufe() > 0; }));
    bool gerufen = false;
    for (int i = 0; i < 10 && !gerufen; ++i) {
        Liefere(fmt::format("Nach der Minute {}", i));
        gerufen = Lauscher::Binnen(1500, [&] { return lauscher.Rufe() > 0; });
    }
    EXPECT_TRUE(gerufen);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(lauscher.Fehler(), nullptr);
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
    const auto konto = ImapKonto::Oeffne(m_dir.Pfad / "konto.pst", m_benutzer + "@example.org");
    KontoEinstellung e = Einstellung(m_smtpPort);
    e.Adresse = m_benutzer + "@example.org";
    Liefere("Angekommen");
    // An empty outbox: only the receiving half runs.
    auto ergebnis = LaufeSynchron(Kontodienst::SendenEmpfangenAsync(konto, e, "pw", uhr, {}));
    EXPECT_EQ(ergebnis, (SendenEmpfangenErgebnis { 0, 1, {} })) << ergebnis.ToString();
    EXPECT_TRUE(fs::is_empty(m_dir.Pfad / "out"));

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
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Pfad / "out"), fs::directory_iterator()), 2);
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
}
