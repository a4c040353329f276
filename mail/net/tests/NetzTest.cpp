/*
 * Exercises Netz::OeffneAsync over real sockets: certificate checks against TLS servers named by
 * environment variables, a refused port, and a handshake that stalls. HoleSeite opens a stream and
 * reads the start of an HTTP reply; the tests drive such coroutines to their end with
 * LaufeSynchron. The certificate tests skip themselves when their variable is missing or
 * VertraueTestCa fails, while the other two need only a local StummerPort. Refusals are compared
 * by exact message text, so new wording in those messages breaks the tests.
 */
#include "base/Async.h"
#include "base/Utf.h"
#include "mail/net/MailException.h"
#include "mail/net/Netz.h"
#include "mail/net/tests/TestUmgebung.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

using namespace Zerant;
using namespace Zerant::Global::Mail;
using namespace NetzTest;

namespace {

// The fingerprint as `openssl x509 -fingerprint -sha256` prints it, without colons.
std::string OpensslFingerabdruck(const std::string& datei)
{
    std::string text = Ausgabe("openssl x509 -noout -fingerprint -sha256 -in '" + datei + "'");
    // The label before "=" must go first, because characters such as the digits in "256" would
    // pass the hex filter below. Without "=" the sum npos + 1 wraps to 0 and the whole text stays.
    text = text.substr(text.find('=') + 1);
    std::string hex;
    for (const char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    return hex;
}

MailServer Server(std::string host, int port)
{
    MailServer server;
    server.Host = std::move(host);
    server.Port = port;
    return server;
}

// The coroutine holds only a reference to `server`. A temporary argument is enough because it
// lives until the full LaufeSynchron expression ends.
asio::awaitable<std::string> HoleSeite(const MailServer& server)
{
    auto strom = co_await Netz::OeffneAsync(server, TlsBeginn::Sofort, {});
    EXPECT_TRUE(strom->Verschluesselt());
    const std::string_view anfrage = "GET / HTTP/1.0\r\n\r\n";
    co_await strom->SchreibeAsync(std::span(reinterpret_cast<const std::uint8_t*>(anfrage.data()), anfrage.size()), {});
    // 64 bytes are plenty, since the callers compare only the first 12 characters, the length of
    // "HTTP/1.0 200".
    std::vector<std::uint8_t> puffer(64);
    const std::size_t n = co_await strom->LiesAsync(puffer, {});
    co_return std::string(puffer.begin(), puffer.begin() + static_cast<std::ptrdiff_t>(n));
}

// A port that listens but never accepts: TCP connects, TLS never answers.
struct StummerPort {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    // Port 0 makes the kernel pick a free port, so getsockname has to follow bind to learn which
    // one it was.
    StummerPort()
    {
        sockaddr_in adresse {};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        listen(fd, 4);
        socklen_t laenge = sizeof adresse;
        getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &laenge);
        port = ntohs(adresse.sin_port);
    }
    ~StummerPort() { close(fd); }
};

}

TEST(Netz, valid_certificate_gives_a_working_tls_stream)
{
    const auto port = Umgebung("ZERANT_TEST_TLS_PORT_GUELTIG");
    if (!port || !VertraueTestCa())
        GTEST_SKIP() << "TLS-Testserver fehlen";
    EXPECT_EQ(LaufeSynchron(HoleSeite(Server("localhost", std::stoi(*port)))).substr(0, 12), "HTTP/1.0 200");
}

// Each case connects twice: without a check of its own, which must be refused, and then with one
// that accepts the fingerprint.
TEST(Netz, bad_certificates_are_refused_with_their_facts_and_pass_once_their_fingerprint_is_accepted)
{
    const auto verzeichnis = Umgebung("ZERANT_TEST_TLS_DIR");
    if (!verzeichnis || !VertraueTestCa())
        GTEST_SKIP() << "TLS-Testserver fehlen";
    // `art` is both the trace label and the base name of the .pem file; `grund` is the text
    // expected in brackets in the message.
    struct Fall {
        const char* art;
        const char* variable;
        Zertifikatprobleme probleme;
        const char* grund;
        const char* inhaber;
        const char* aussteller;
    };
    const Fall faelle[] = {
        { "selbst", "ZERANT_TEST_TLS_PORT_SELBST", Zertifikatprobleme::Kette,
            "selbst ausgestellt, abgelaufen oder von einer unbekannten Stelle", "localhost", "localhost" },
        { "abgelaufen", "ZERANT_TEST_TLS_PORT_ABGELAUFEN", Zertifikatprobleme::Kette,
            "selbst ausgestellt, abgelaufen oder von einer unbekannten Stelle", "localhost", "Zerant Test-CA" },
        { "falschername", "ZERANT_TEST_TLS_PORT_FALSCHERNAME", Zertifikatprobleme::NameFalsch,
            "ausgestellt für einen anderen Namen", "falsch.example", "Zerant Test-CA" },
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        const std::string datei = *verzeichnis + "/" + fall.art + ".pem";
        // Only the directory variable was checked above, so the port variables must be set along
        // with it.
        MailServer server = Server("localhost", std::stoi(*Umgebung(fall.variable)));
        try {
            LaufeSynchron(HoleSeite(server));
            ADD_FAILURE() << "angenommen";
        } catch (const ZertifikatAbgelehnt& e) {
            EXPECT_EQ(e.Message(), std::string("Das Zertifikat von localhost ist nicht vertrauenswürdig (") + fall.grund + ").");
            EXPECT_EQ(e.Fingerabdruck(), OpensslFingerabdruck(datei));
            EXPECT_EQ(e.Fehler(), fall.probleme);
            EXPECT_EQ(e.Inhaber(), fall.inhaber);
            EXPECT_EQ(e.Aussteller(), fall.aussteller);
            EXPECT_EQ(e.Port(), server.Port);
            EXPECT_TRUE(e.InnerException());
            if (std::string_view(fall.art) == "abgelaufen") {
                // UTC keeps the expected year independent of the time zone of the machine.
                EXPECT_EQ(e.GueltigBis().ToUniversalTime().Year(), 2020);
            }
        }

        // The check that accounts build: no problem, or the confirmed fingerprint.
        const std::string bestaetigt = AsciiKlein(OpensslFingerabdruck(datei));
        // No case expects Keine, so the last comparison fails if the check is never called.
        Zertifikatprobleme gesehen = Zertifikatprobleme::Keine;
        server.Zertifikatpruefung = std::make_shared<Zertifikatpruefer>(
            [&](const Zertifikat& z, Zertifikatprobleme p) -> bool {
                gesehen = p;
                // `bestaetigt` is in lower case while openssl prints capitals, so this also needs
                // a comparison that ignores case.
                return p == Zertifikatprobleme::Keine || GleichOhneAsciiFall(z.Fingerabdruck(), bestaetigt);
            });
        EXPECT_EQ(LaufeSynchron(HoleSeite(server)).substr(0, 12), "HTTP/1.0 200");
        EXPECT_EQ(gesehen, fall.probleme);
    }
}

// Takes a port number that was free a moment ago and closes its listener, so that the connection
// attempt is refused.
TEST(Netz, a_refused_port_is_not_reachable)
{
    StummerPort frei;
    const int port = frei.port;
    close(frei.fd);
    // The destructor closes `fd` again; with -1 that call merely fails and cannot hit a descriptor
    // number that has been reused.
    frei.fd = -1;
    try {
        LaufeSynchron(Netz::OeffneAsync(Server("127.0.0.1", port), TlsBeginn::NachStartTls, {}));
        FAIL();
    } catch (const MailException& e) {
        EXPECT_EQ(e.Message(), "127.0.0.1:" + std::to_string(port) + " ist nicht erreichbar (ConnectionRefused).");
    }
}

// The same silent peer is used twice: first the 300 ms wait time ends the handshake, then a stop
// request does.
TEST(Netz, a_stalled_tls_handshake_ends_at_the_wait_time_or_by_the_caller)
{
    StummerPort stumm;
    MailServer server = Server("127.0.0.1", stumm.port);
    server.Wartezeit = TimeSpan::FromMilliseconds(300);
    const auto anfang = std::chrono::steady_clock::now();
    try {
        LaufeSynchron(Netz::OeffneAsync(server, TlsBeginn::Sofort, {}));
        FAIL();
    } catch (const MailException& e) {
        EXPECT_EQ(e.Message(), "127.0.0.1:" + std::to_string(stumm.port) + " antwortet nicht.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(5));

    // With 60 seconds the wait time cannot come first, so the stop after 200 ms must be what ends
    // the call.
    server.Wartezeit = TimeSpan::FromSeconds(60);
    std::stop_source quelle;
    // Declared after `quelle`, the thread is joined before the stop source it refers to is
    // destroyed.
    std::jthread abbrecher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        quelle.request_stop();
    });
    EXPECT_THROW(LaufeSynchron(Netz::OeffneAsync(server, TlsBeginn::Sofort, quelle.get_token())), OperationCanceledException);
}
