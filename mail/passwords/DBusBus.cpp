/*
 * Carries D-Bus method calls and signals over one Unix socket as coroutines. VerbindeAsync has to
 * come first: it connects, authenticates and says Hello before it hands the object out. Incoming
 * bytes collect in m_empfang, where FuelleAsync appends, LiesAsync cuts off whole messages and
 * EntferneVorne moves the rest to the front. RufeVonAsync sends a call and reads until its reply
 * comes, putting signals into m_signale, which WarteAufSignalAsync looks through first. Buffer,
 * writer and serial number are shared without a lock, so two operations must not overlap on one
 * bus.
 */
#include "mail/passwords/DBusBus.h"

#include "base/Async.h"
#include "mail/dbus/DBusAdresse.h"
#include "mail/dbus/DBusAnmeldung.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/passwords/KennwortspeicherException.h"

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Zerant::Global::Kennwort {

using DBus::DBusNachricht;

namespace {

constexpr std::string_view kBusName = "org.freedesktop.DBus";
constexpr std::string_view kBusPfad = "/org/freedesktop/DBus";
// FuelleAsync doubles this when the buffer is full: six doublings give 4194304 bytes, and the
// seventh is cut to kHoechsterEmpfang, 4259840.
constexpr std::size_t kErsterEmpfang = 65536;

}

struct DBusBus::Verbindung {
    asio::local::stream_protocol::socket Socket{IoContext()};
};

DBusBus::DBusBus(std::unique_ptr<Verbindung> verbindung)
    : m_verbindung(std::move(verbindung))
    , m_empfang(kErsterEmpfang)
{
}

// Defined here because unique_ptr can delete a Verbindung only where that type is complete.
DBusBus::~DBusBus()
{
    // The error_code overload keeps close from throwing out of the destructor.
    asio::error_code ignoriert;
    m_verbindung->Socket.close(ignoriert);
}

std::uint32_t DBusBus::Getuid()
{
    return static_cast<std::uint32_t>(::getuid());
}

asio::awaitable<std::unique_ptr<DBusBus>> DBusBus::VerbindeAsync(std::optional<std::string> adresse,
    std::optional<std::uint32_t> benutzer, std::stop_token token)
{
    if (!adresse) {
        if (const char* umgebung = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            adresse = umgebung;
    }
    // Only an address without a Unix path gives null; a failed connection, login or Hello leaves
    // as an exception.
    const auto pfad = DBus::DBusAdresse::UnixPfad(adresse);
    if (!pfad)
        co_return nullptr;

    // A path beginning with NUL is an abstract name; the endpoint keeps its length.
    std::unique_ptr<DBusBus> bus(new DBusBus(std::make_unique<Verbindung>()));
    co_await bus->m_verbindung->Socket.async_connect(asio::local::stream_protocol::endpoint(*pfad),
        MitAbbruch(token));
    co_await bus->MeldeAnAsync(benutzer ? *benutzer : Getuid(), token);
    // The bus expects Hello as the first message after the login and answers it with the
    // connection's unique name.
    const auto antwort = co_await bus->RufeVonAsync(kBusName, kBusName, kBusPfad, kBusName, "Hello", "", nullptr, token);
    bus->m_eindeutigerName = LiesGeprueft([&] { return antwort.Leser().String(); });
    co_return bus;
}

asio::awaitable<void> DBusBus::MeldeAnAsync(std::uint32_t benutzer, std::stop_token token)
{
    const std::string beginn = DBus::DBusAnmeldung::Beginn(benutzer);
    co_await SendeAsync({reinterpret_cast<const std::uint8_t*>(beginn.data()), beginn.size()}, token);
    DBus::DBusAnmeldung anmeldung;
    while (!anmeldung.Fertig()) {
        // Reads only when the buffer is empty, since one read may bring more than Nimm consumes in
        // one step. Bytes left over after the login stay in m_empfang for LiesAsync.
        if (m_empfangen == 0)
            co_await FuelleAsync(token);
        std::size_t verbraucht = 0;
        const auto antwort = anmeldung.Nimm({m_empfang.data(), m_empfangen}, verbraucht);
        EntferneVorne(verbraucht);
        if (antwort)
            co_await SendeAsync({reinterpret_cast<const std::uint8_t*>(antwort->data()), antwort->size()}, token);
    }
}

// Drops the first n bytes; n must not exceed m_empfangen, or the unsigned subtraction wraps. With
// 100 bytes held and n = 60, the last 40 move to the front; the ranges may overlap, hence memmove.
void DBusBus::EntferneVorne(std::size_t n) noexcept
{
    std::memmove(m_empfang.data(), m_empfang.data() + n, m_empfangen - n);
    m_empfangen -= n;
}

asio::awaitable<void> DBusBus::SendeAsync(std::span<const std::uint8_t> daten, std::stop_token token)
{
    // Asio sends on sockets with MSG_NOSIGNAL: a peer that has gone away gives
    // EPIPE here instead of a SIGPIPE that would end the process.
    co_await asio::async_write(m_verbindung->Socket, asio::buffer(daten.data(), daten.size()), MitAbbruch(token));
}

// Returns only after a read has added bytes to m_empfang; otherwise it throws. Growing may move
// the buffer, so no pointer into it may be kept across this call.
asio::awaitable<void> DBusBus::FuelleAsync(std::stop_token token)
{
    if (m_empfangen == m_empfang.size()) {
        if (m_empfang.size() >= kHoechsterEmpfang)
            throw KennwortspeicherException("D-Bus-Nachricht zu gross.");
        m_empfang.resize(std::min(m_empfang.size() * 2, kHoechsterEmpfang));
    }
    bool geschlossen = false;
    try {
        const std::size_t gelesen = co_await m_verbindung->Socket.async_read_some(
            asio::buffer(m_empfang.data() + m_empfangen, m_empfang.size() - m_empfangen), MitAbbruch(token));
        m_empfangen += gelesen;
    } catch (const asio::system_error& e) {
        // End of stream becomes the store's own exception; other errors, cancellation included,
        // pass through unchanged.
        if (e.code() != asio::error::eof)
            throw;
        geschlossen = true;
    }
    if (geschlossen)
        throw KennwortspeicherException("Der Bus hat die Verbindung geschlossen.");
}

asio::awaitable<DBusNachricht> DBusBus::LiesAsync(std::stop_token token)
{
    while (true) {
        if (m_empfangen > 0) {
            DBusNachricht nachricht;
            std::size_t verbraucht = 0;
            // An incomplete message gives false and stays in the buffer; it is parsed again from
            // its start after the next read. The body is copied because EntferneVorne shifts the
            // bytes underneath it straight afterwards.
            const bool ganz = LiesGeprueft([&] {
                return DBusNachricht::Lese({m_empfang.data(), m_empfangen}, DBus::DBusSchreiber::kHoechstlaenge,
                    DBus::DBusRumpf::Kopieren, nachricht, verbraucht);
            });
            if (ganz) {
                EntferneVorne(verbraucht);
                co_return nachricht;
            }
        }
        co_await FuelleAsync(token);
    }
}

asio::awaitable<DBusNachricht> DBusBus::RufeAsync(std::string_view ziel, std::string_view pfad,
    std::string_view schnittstelle, std::string_view mitglied, std::string_view signatur,
    const DBus::DBusSchreiber* rumpf, std::stop_token token)
{
    // Replies carry the sender's unique name, so a well-known name must be resolved before the two
    // can be compared. Names starting with ':' are unique already, and the bus signs with its own
    // name.
    std::string absender(ziel);
    if (ziel != kBusName && !ziel.starts_with(':'))
        absender = co_await BesitzerAsync(std::string(ziel), token);
    co_return co_await RufeVonAsync(absender, ziel, pfad, schnittstelle, mitglied, signatur, rumpf, token);
}

asio::awaitable<DBusNachricht> DBusBus::RufeVonAsync(std::string_view absender, std::string_view ziel,
    std::string_view pfad, std::string_view schnittstelle, std::string_view mitglied, std::string_view signatur,
    const DBus::DBusSchreiber* rumpf, std::stop_token token)
{
    DBusNachricht aufruf;
    aufruf.Art = DBusNachricht::kMethodenaufruf;
    // Counting up before use makes the first serial 1, as D-Bus forbids 0.
    aufruf.Nummer = ++m_nummer;
    aufruf.Ziel = std::string(ziel);
    aufruf.Pfad = std::string(pfad);
    aufruf.Schnittstelle = std::string(schnittstelle);
    aufruf.Mitglied = std::string(mitglied);
    aufruf.Signatur = std::string(signatur);
    aufruf.Schreibe(m_schreiber, rumpf ? rumpf->Daten() : std::span<const std::uint8_t>());
    co_await SendeAsync(m_schreiber.Daten(), token);

    while (true) {
        auto nachricht = co_await LiesAsync(token);
        if (nachricht.Art == DBusNachricht::kSignal) {
            // Once the queue is full, further signals are dropped, so a chatty peer cannot make it
            // grow without bound.
            if (m_signale.size() < kHoechsteSignale)
                m_signale.push_back(std::move(nachricht));
            continue;
        }
        const bool antwort = nachricht.Art == DBusNachricht::kMethodenantwort || nachricht.Art == DBusNachricht::kFehler;
        // Skips calls from other peers and late replies: while call 6 waits, an answer to call 5
        // is thrown away.
        if (!antwort || nachricht.AntwortAuf != aufruf.Nummer)
            continue;
        // Only the callee answers; the bus itself may refuse the call.
        const bool vomBus = nachricht.Art == DBusNachricht::kFehler && nachricht.Absender == kBusName;
        if (nachricht.Absender != absender && !vomBus)
            continue;
        if (nachricht.Art == DBusNachricht::kFehler) {
            // An error's text is optional: it is read only if the first argument is a string, and
            // is empty otherwise.
            const std::string text = nachricht.Signatur.starts_with('s')
                ? LiesGeprueft([&] { return nachricht.Leser().String(); })
                : std::string();
            throw DBusFehlerException(nachricht.Fehlername.value_or("Fehler"), text);
        }
        co_return nachricht;
    }
}

asio::awaitable<std::string> DBusBus::BesitzerAsync(std::string name, std::stop_token token)
{
    for (const auto& [bekannt, besitzer] : m_besitzer) {
        if (bekannt == name)
            co_return besitzer;
    }
    DBus::DBusSchreiber rumpf(64);
    rumpf.String(name);
    // Stays empty when nobody owns the name. The service is started after the handler, because
    // co_await is not allowed inside a catch block.
    std::optional<DBusNachricht> antwort;
    try {
        antwort = co_await RufeVonAsync(kBusName, kBusName, kBusPfad, kBusName, "GetNameOwner", "s", &rumpf, token);
    } catch (const DBusFehlerException& e) {
        if (e.Fehlername() != "org.freedesktop.DBus.Error.NameHasNoOwner")
            throw;
    }
    if (!antwort) {
        // A call to a well-known name would have started its service: do that explicitly.
        rumpf.UInt32(0);
        co_await RufeVonAsync(kBusName, kBusName, kBusPfad, kBusName, "StartServiceByName", "su", &rumpf, token);
        // Rewinds the writer, as the flags appended for "su" would not fit the signature "s" of
        // the next call.
        rumpf.SetLaenge(0);
        rumpf.String(name);
        antwort = co_await RufeVonAsync(kBusName, kBusName, kBusPfad, kBusName, "GetNameOwner", "s", &rumpf, token);
    }
    std::string besitzer = LiesGeprueft([&] { return antwort->Leser().String(); });
    m_besitzer.emplace_back(name, besitzer);
    co_return besitzer;
}

asio::awaitable<DBusNachricht> DBusBus::WarteAufSignalAsync(std::function<bool(const DBusNachricht&)> passt,
    std::stop_token token)
{
    if (!passt)
        throw ArgumentNullException("passt");
    // Queued signals that fail the condition are removed for good, so a later wait with another
    // condition will not see them.
    while (!m_signale.empty()) {
        auto signal = std::move(m_signale.front());
        m_signale.pop_front();
        if (passt(signal))
            co_return signal;
    }
    // Has no time limit of its own: it ends with a match, a failure or a stop request through the
    // token. Messages other than signals are discarded.
    while (true) {
        auto nachricht = co_await LiesAsync(token);
        if (nachricht.Art == DBusNachricht::kSignal && passt(nachricht))
            co_return nachricht;
    }
}

// Errors are ignored because the peer may be gone already.
asio::awaitable<void> DBusBus::DisposeAsync()
{
    asio::error_code ignoriert;
    m_verbindung->Socket.shutdown(asio::socket_base::shutdown_both, ignoriert);
    m_verbindung->Socket.close(ignoriert);
    co_return;
}

}
