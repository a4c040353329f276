#pragma once
// A small asynchronous session-bus client for the password store's keyring
// work: connects over a Unix socket, authenticates, says Hello, sends method
// calls one at a time and waits for their replies, keeps signals that arrive
// meanwhile and waits for a signal that meets a condition. One bus serves one
// asynchronous flow; after any failure its owner disposes it.

#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/passwords/KennwortspeicherException.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::Global::Kennwort {

class DBusBus {
public:
    static constexpr std::size_t kHoechsteSignale = 256;
    static constexpr std::size_t kHoechsterEmpfang = 4259840;

    ~DBusBus();
    DBusBus(const DBusBus&) = delete;
    DBusBus& operator=(const DBusBus&) = delete;

    // A connected bus, or none when the address (by default the environment's
    // DBUS_SESSION_BUS_ADDRESS) names no Unix socket.
    static asio::awaitable<std::unique_ptr<DBusBus>> VerbindeAsync(std::optional<std::string> adresse,
        std::optional<std::uint32_t> benutzer, std::stop_token token);

    // Calls a method and returns its reply. The reply must come from the
    // connection that owns the destination name (looked up once per name), so
    // no other peer can answer in its place; an error reply fails with
    // DBusFehlerException.
    asio::awaitable<DBus::DBusNachricht> RufeAsync(std::string_view ziel, std::string_view pfad,
        std::string_view schnittstelle, std::string_view mitglied, std::string_view signatur,
        const DBus::DBusSchreiber* rumpf, std::stop_token token);

    // The first signal, queued or arriving, that meets the condition.
    asio::awaitable<DBus::DBusNachricht> WarteAufSignalAsync(std::function<bool(const DBus::DBusNachricht&)> passt,
        std::stop_token token);

    // The unique name of the connection that owns a well-known name, looked
    // up (and the service started when nobody owns it yet) on first use.
    asio::awaitable<std::string> BesitzerAsync(std::string name, std::stop_token token);

    // The unique name the bus gave this connection.
    const std::string& EindeutigerName() const noexcept { return m_eindeutigerName; }

    asio::awaitable<void> DisposeAsync();

    // Runs a read of received bytes; a malformed message is the bus's fault
    // and fails as "Fehlerhafte D-Bus-Nachricht: " and the reader's message.
    template <typename F>
    static auto LiesGeprueft(F&& lies)
    {
        try {
            return lies();
        } catch (const DBus::DBusFormatException& e) {
            throw KennwortspeicherException(std::string("Fehlerhafte D-Bus-Nachricht: ") + e.what(),
                std::current_exception());
        }
    }

private:
    struct Verbindung;
    explicit DBusBus(std::unique_ptr<Verbindung> verbindung);

    asio::awaitable<void> MeldeAnAsync(std::uint32_t benutzer, std::stop_token token);
    asio::awaitable<DBus::DBusNachricht> LiesAsync(std::stop_token token);
    asio::awaitable<void> FuelleAsync(std::stop_token token);
    asio::awaitable<void> SendeAsync(std::span<const std::uint8_t> daten, std::stop_token token);
    asio::awaitable<DBus::DBusNachricht> RufeVonAsync(std::string_view absender, std::string_view ziel,
        std::string_view pfad, std::string_view schnittstelle, std::string_view mitglied, std::string_view signatur,
        const DBus::DBusSchreiber* rumpf, std::stop_token token);
    void EntferneVorne(std::size_t n) noexcept;
    static std::uint32_t Getuid();

    std::unique_ptr<Verbindung> m_verbindung;
    DBus::DBusSchreiber m_schreiber{256};
    std::vector<std::uint8_t> m_empfang;
    std::size_t m_empfangen = 0;
    std::uint32_t m_nummer = 0;
    std::deque<DBus::DBusNachricht> m_signale;
    std::string m_eindeutigerName;
    std::vector<std::pair<std::string, std::string>> m_besitzer;
};

}
