#include "mail/net/Netz.h"

#include "base/Async.h"
#include "mail/net/MailException.h"
#include "mail/net/NetzFehler.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <asio/system_error.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <type_traits>

namespace Zerant::Global::Mail {

namespace {

using asio::ip::tcp;

// OpenSSL frees the state it keeps per thread when the thread ends, unless
// its exit handler ran before. Set up at start, ahead of the I/O threads,
// that handler runs only after they were joined.
[[maybe_unused]] const bool kOpenSslBereit = OPENSSL_init_ssl(0, nullptr) == 1;

std::string Adresse(const MailServer& server) { return server.Host + ":" + std::to_string(server.Port); }

bool IstEnde(const asio::error_code& fehler)
{
    // A TLS peer that closes without close_notify ends the stream just the same.
    return fehler == asio::error::eof || fehler == asio::ssl::error::stream_truncated;
}

[[noreturn]] void WirfUnterbrochen(const std::string& adresse, const asio::system_error& fehler)
{
    throw IOException("Die Verbindung zu " + adresse + " ist unterbrochen (" + SocketFehlerName(fehler.code()) + ").",
        std::make_exception_ptr(fehler));
}

// Writes all bytes, each piece within `frist`: a server that takes no byte
// for that long fails the write with TimeoutException instead of holding a
// send forever. The socket's buffer takes what it can, so the limit applies
// to stalled progress, not to the size of the data.
template <typename Strom>
asio::awaitable<void> SchreibeMitFrist(Strom& strom, std::span<const std::uint8_t> daten,
    std::chrono::steady_clock::duration frist, std::stop_token token)
{
    for (std::size_t geschrieben = 0; geschrieben < daten.size();) {
        geschrieben += co_await MitZeitlimit(
            token, frist,
            [&](std::stop_token t) {
                return strom.async_write_some(
                    asio::buffer(daten.data() + geschrieben, daten.size() - geschrieben), MitAbbruch(t));
            },
            "Der Server antwortet nicht.");
    }
}

// What the stream holds already, without waiting: the bytes the kernel has
// received (and, over TLS, decrypted records) up to the free space. Each
// awaited read costs a hop between threads, and a server that writes one
// response per record would otherwise cost one per response. Any failure
// ends the attempt; the next awaited read reports it.
template <typename Strom>
std::size_t LiesVorhandenes(Strom& strom, std::span<std::uint8_t> frei)
{
    std::size_t n = 0;
    auto& socket = [&]() -> tcp::socket& {
        if constexpr (std::is_same_v<Strom, tcp::socket>)
            return strom;
        else
            return strom.next_layer();
    }();
    asio::error_code fehler;
    socket.non_blocking(true, fehler);
    while (!fehler && n < frei.size()) {
        const std::size_t m = strom.read_some(asio::buffer(frei.data() + n, frei.size() - n), fehler);
        if (m == 0)
            break;
        n += m;
    }
    return n;
}

class TcpVerbindung final : public Verbindung {
public:
    TcpVerbindung(std::string adresse, std::chrono::steady_clock::duration schreibfrist)
        : m_socket(IoContext())
        , m_adresse(std::move(adresse))
        , m_schreibfrist(schreibfrist)
    {
    }
    ~TcpVerbindung() override { Schliesse(); }

    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token token) override
    {
        std::size_t n = 0;
        try {
            n = co_await m_socket.async_read_some(asio::buffer(puffer.data(), puffer.size()), MitAbbruch(token));
        } catch (const asio::system_error& e) {
            if (IstEnde(e.code()))
                co_return 0;
            WirfUnterbrochen(m_adresse, e);
        }
        co_return n + LiesVorhandenes(m_socket, puffer.subspan(n));
    }

    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token) override
    {
        try {
            co_await SchreibeMitFrist(m_socket, daten, m_schreibfrist, std::move(token));
        } catch (const TimeoutException&) {
            // Part of the data may be on its way: the stream cannot be used again.
            Schliesse();
            throw;
        } catch (const asio::system_error& e) {
            WirfUnterbrochen(m_adresse, e);
        }
    }

    bool Verschluesselt() const noexcept override { return false; }

    void Schliesse() noexcept override
    {
        asio::error_code ignoriert;
        m_socket.shutdown(tcp::socket::shutdown_both, ignoriert);
        m_socket.close(ignoriert);
    }

    tcp::socket& Socket() noexcept { return m_socket; }
    const std::string& Adresse() const noexcept { return m_adresse; }
    std::chrono::steady_clock::duration Schreibfrist() const noexcept { return m_schreibfrist; }

private:
    tcp::socket m_socket;
    std::string m_adresse;
    std::chrono::steady_clock::duration m_schreibfrist;
};

// What the certificate callback of one handshake decides and remembers.
struct Zertifikatentscheidung {
    const MailServer* server = nullptr;
    std::optional<Zertifikat> abgelehnt;
    Zertifikatprobleme probleme = Zertifikatprobleme::Keine;
    std::exception_ptr pruefungsFehler;
};

// The validation problems of the running X509_verify_cert call; the chain is
// verified synchronously inside the callback on one thread.
thread_local Zertifikatprobleme* t_probleme = nullptr;

int MerkeProblem(int ok, X509_STORE_CTX* kontext)
{
    if (!ok && t_probleme) {
        const int fehler = X509_STORE_CTX_get_error(kontext);
        const bool name = fehler == X509_V_ERR_HOSTNAME_MISMATCH || fehler == X509_V_ERR_IP_ADDRESS_MISMATCH;
        *t_probleme = *t_probleme | (name ? Zertifikatprobleme::NameFalsch : Zertifikatprobleme::Kette);
    }
    return 1; // go on, so every problem of the chain is seen
}

std::vector<std::uint8_t> DerBytes(X509* zertifikat)
{
    const int laenge = i2d_X509(zertifikat, nullptr);
    if (laenge <= 0)
        return {};
    std::vector<std::uint8_t> der(static_cast<std::size_t>(laenge));
    unsigned char* p = der.data();
    i2d_X509(zertifikat, &p);
    return der;
}

// Replaces OpenSSL's chain verification: verifies the chain and the host name
// with every problem recorded, then the server's decision applies.
int PruefeZertifikat(X509_STORE_CTX* kontext, void* argument)
{
    auto& entscheidung = *static_cast<Zertifikatentscheidung*>(argument);
    Zertifikatprobleme probleme = Zertifikatprobleme::Keine;
    X509* blatt = X509_STORE_CTX_get0_cert(kontext);
    if (blatt == nullptr) {
        probleme = Zertifikatprobleme::NichtVorhanden;
    } else {
        X509_STORE_CTX_set_verify_cb(kontext, MerkeProblem);
        t_probleme = &probleme;
        if (X509_verify_cert(kontext) <= 0)
            probleme = probleme | Zertifikatprobleme::Kette;
        t_probleme = nullptr;
    }
    try {
        std::optional<Zertifikat> zertifikat;
        if (blatt)
            zertifikat.emplace(DerBytes(blatt));
        const auto& pruefung = entscheidung.server->Zertifikatpruefung;
        const bool angenommen = pruefung && zertifikat ? (*pruefung)(*zertifikat, probleme)
                                                       : probleme == Zertifikatprobleme::Keine;
        if (angenommen) {
            X509_STORE_CTX_set_error(kontext, X509_V_OK);
            return 1;
        }
        entscheidung.abgelehnt = std::move(zertifikat);
        entscheidung.probleme = probleme;
    } catch (...) {
        // Exceptions must not cross OpenSSL; the handshake fails and the
        // failure is thrown again afterwards.
        entscheidung.pruefungsFehler = std::current_exception();
    }
    X509_STORE_CTX_set_error(kontext, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

class TlsVerbindung final : public Verbindung {
public:
    TlsVerbindung(std::unique_ptr<TcpVerbindung> tcp, const MailServer& server)
        : m_tcp(std::move(tcp))
        , m_kontext(asio::ssl::context::tls_client)
    {
        m_entscheidung.server = &server;
        // The platform's trust store: SSL_CERT_FILE and SSL_CERT_DIR are honoured.
        m_kontext.set_default_verify_paths();
        m_kontext.set_verify_mode(asio::ssl::verify_peer);
        SSL_CTX_set_cert_verify_callback(m_kontext.native_handle(), PruefeZertifikat, &m_entscheidung);
        m_strom.emplace(m_tcp->Socket(), m_kontext);

        SSL* ssl = m_strom->native_handle();
        const std::string host = AsciiHost(server.Host);
        asio::error_code keineAdresse;
        asio::ip::make_address(host, keineAdresse);
        if (keineAdresse) {
            SSL_set_tlsext_host_name(ssl, host.c_str());
            SSL_set1_host(ssl, host.c_str());
        } else {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
        }
    }
    ~TlsVerbindung() override { Schliesse(); }

    asio::awaitable<void> HandshakeAsync(std::stop_token token)
    {
        co_await m_strom->async_handshake(asio::ssl::stream_base::client, MitAbbruch(token));
    }

    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token token) override
    {
        std::size_t n = 0;
        try {
            n = co_await m_strom->async_read_some(asio::buffer(puffer.data(), puffer.size()), MitAbbruch(token));
        } catch (const asio::system_error& e) {
            if (IstEnde(e.code()))
                co_return 0;
            WirfUnterbrochen(m_tcp->Adresse(), e);
        }
        // A pending write (DONE during IDLE) owns the engine's output: a read
        // that had to answer the server must not run beside it.
        if (m_schreibend == 0)
            n += LiesVorhandenes(*m_strom, puffer.subspan(n));
        co_return n;
    }

    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token) override
    {
        ++m_schreibend;
        try {
            co_await SchreibeMitFrist(*m_strom, daten, m_tcp->Schreibfrist(), std::move(token));
            --m_schreibend;
        } catch (const TimeoutException&) {
            --m_schreibend;
            Schliesse();
            throw;
        } catch (const asio::system_error& e) {
            --m_schreibend;
            WirfUnterbrochen(m_tcp->Adresse(), e);
        }
    }

    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override { m_tcp->Schliesse(); }

    const Zertifikatentscheidung& Entscheidung() const noexcept { return m_entscheidung; }
    const std::string& Adresse() const noexcept { return m_tcp->Adresse(); }

private:
    std::unique_ptr<TcpVerbindung> m_tcp;
    asio::ssl::context m_kontext;
    Zertifikatentscheidung m_entscheidung;
    std::optional<asio::ssl::stream<tcp::socket&>> m_strom;
    // Writes under way; the reader only looks, so a count is enough.
    std::atomic<int> m_schreibend = 0;
};

}

asio::awaitable<std::unique_ptr<Verbindung>> Netz::OeffneAsync(const MailServer& server, TlsBeginn tls,
    std::stop_token token)
{
    if (server.Port < 1 || server.Port > 65535)
        throw ArgumentOutOfRangeException("server", "Der Port " + std::to_string(server.Port) + " ist ungültig.");
    auto verbindung = std::make_unique<TcpVerbindung>(Adresse(server), Wartedauer(server.Wartezeit));
    const std::string host = AsciiHost(server.Host);
    tcp::resolver aufloeser(IoContext());
    try {
        co_await MitZeitlimit(token, Wartedauer(server.Wartezeit), [&](std::stop_token t) -> asio::awaitable<void> {
            const auto ziele = co_await aufloeser.async_resolve(host, std::to_string(server.Port), MitAbbruch(t));
            co_await asio::async_connect(verbindung->Socket(), ziele, MitAbbruch(t));
        });
    } catch (const TimeoutException&) {
        throw MailException(Adresse(server) + " antwortet nicht.");
    } catch (const asio::system_error& e) {
        throw MailException(Adresse(server) + " ist nicht erreichbar (" + SocketFehlerName(e.code()) + ").",
            std::make_exception_ptr(e));
    }
    asio::error_code ignoriert;
    verbindung->Socket().set_option(tcp::no_delay(true), ignoriert);
    // A peer that vanishes during a long IDLE sends nothing more: keep-alive
    // probes let the kernel notice within minutes and fail the pending read.
    verbindung->Socket().set_option(asio::socket_base::keep_alive(true), ignoriert);
    verbindung->Socket().set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPIDLE>(60), ignoriert);
    verbindung->Socket().set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPINTVL>(20), ignoriert);
    verbindung->Socket().set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPCNT>(3), ignoriert);
    if (tls == TlsBeginn::NachStartTls)
        co_return verbindung;
    co_return co_await TlsAsync(std::move(verbindung), server, token);
}

asio::awaitable<std::unique_ptr<Verbindung>> Netz::TlsAsync(std::unique_ptr<Verbindung> strom,
    const MailServer& server, std::stop_token token)
{
    auto* tcp = dynamic_cast<TcpVerbindung*>(strom.get());
    if (tcp == nullptr)
        throw ArgumentException("TLS lässt sich nur über eine unverschlüsselte Verbindung aufbauen.", "strom");
    strom.release();
    auto tls = std::make_unique<TlsVerbindung>(std::unique_ptr<TcpVerbindung>(tcp), server);
    try {
        co_await MitZeitlimit(token, Wartedauer(server.Wartezeit),
            [&](std::stop_token t) { return tls->HandshakeAsync(t); });
    } catch (const TimeoutException&) {
        throw MailException(Adresse(server) + " antwortet nicht.");
    } catch (const asio::system_error& e) {
        if (e.code().category() != asio::error::get_ssl_category())
            WirfUnterbrochen(Adresse(server), e);
        tls->Schliesse();
        const auto& entscheidung = tls->Entscheidung();
        if (entscheidung.pruefungsFehler)
            std::rethrow_exception(entscheidung.pruefungsFehler);
        const auto ursache = std::make_exception_ptr(
            Exception("Die TLS-Anmeldung ist gescheitert: " + e.code().message(), std::make_exception_ptr(e)));
        if (entscheidung.abgelehnt)
            throw ZertifikatAbgelehnt(server, *entscheidung.abgelehnt, entscheidung.probleme, ursache);
        throw MailException("Die verschlüsselte Verbindung zu " + server.Host
                + " kam nicht zustande: das Zertifikat ist ungültig oder TLS wird nicht unterstützt.",
            ursache);
    }
    co_return tls;
}

}
