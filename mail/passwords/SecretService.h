#pragma once
// The client of the desktop keyring's Secret Service API that the password
// store uses for its key: a "plain" session, searching items by attributes,
// unlocking through the keyring's prompts, reading one secret and creating or
// replacing an item in the default collection.

#include "base/InsertionOrderedMap.h"
#include "mail/passwords/DBusBus.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Global::Kennwort {

using Attribute = Zerant::InsertionOrderedMap<std::string, std::string>;

class SecretService {
public:
    static constexpr std::string_view kDienst = "org.freedesktop.secrets";

    struct Suchergebnis {
        std::vector<std::string> Entsperrt;
        std::vector<std::string> Gesperrt;
    };

    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;
    ~SecretService();

    // A service with an open session, or none when there is no session bus.
    static asio::awaitable<std::unique_ptr<SecretService>> VerbindeAsync(std::optional<std::string> adresse,
        std::stop_token token);

    asio::awaitable<Suchergebnis> SucheAsync(Attribute attribute, std::stop_token token);
    // The unlocked paths; empty when the user dismissed the prompt.
    asio::awaitable<std::vector<std::string>> EntsperreAsync(std::vector<std::string> pfade, std::stop_token token);
    // The paths of the prompt's result, or none when the user dismissed it.
    asio::awaitable<std::optional<std::vector<std::string>>> RueckfrageAsync(std::string rueckfrage,
        std::stop_token token);
    // Completes a prompt that must not be dismissed.
    asio::awaitable<void> BestaetigeAsync(std::string rueckfrage, std::stop_token token);
    asio::awaitable<std::optional<std::vector<std::uint8_t>>> HoleAsync(Attribute attribute, std::stop_token token);
    asio::awaitable<void> SetzeAsync(std::string bezeichnung, Attribute attribute,
        std::span<const std::uint8_t> geheimnis, std::stop_token token);

    // Closes the session (skipped once the token is stopped) and the bus.
    asio::awaitable<void> DisposeAsync(std::stop_token token = {});

private:
    SecretService(std::unique_ptr<DBusBus> bus, std::string besitzer);

    asio::awaitable<DBus::DBusNachricht> RufeAsync(std::string_view pfad, std::string_view schnittstelle,
        std::string_view mitglied, std::string_view signatur, const DBus::DBusSchreiber* rumpf, std::stop_token token);

    std::unique_ptr<DBusBus> m_bus;
    // The unique name that owns the service: only its signals count.
    std::string m_besitzer;
    std::string m_sitzung;
};

}
