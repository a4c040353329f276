#pragma once
// One D-Bus message: the header read from and written to the little-endian
// wire form, and its body. The codec carries no transport.

#include "mail/dbus/DBusLeser.h"
#include "mail/dbus/DBusSchreiber.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::DBus {

// Whether a message read from a buffer copies its body or borrows it.
enum class DBusRumpf { Kopieren, Leihen };

class DBusNachricht {
public:
    static constexpr std::uint8_t kMethodenaufruf = 1;
    static constexpr std::uint8_t kMethodenantwort = 2;
    static constexpr std::uint8_t kFehler = 3;
    static constexpr std::uint8_t kSignal = 4;

    static constexpr std::size_t kHoechsteKopffeldlaenge = 65536;
    static constexpr std::size_t kHoechsteKopffelder = 64;

    std::uint8_t Art = kMethodenaufruf;
    std::uint8_t Flags = 0;
    std::uint32_t Nummer = 0;
    std::uint32_t AntwortAuf = 0;
    std::optional<std::string> Pfad;
    std::optional<std::string> Schnittstelle;
    std::optional<std::string> Mitglied;
    std::optional<std::string> Fehlername;
    std::optional<std::string> Ziel;
    std::optional<std::string> Absender;
    std::string Signatur;
    std::uint32_t Deskriptoren = 0;

    // The body. A borrowed body lies in the receiving connection's buffer and
    // is valid only until the connection reuses it; a copied one is shared by
    // copies of the message.
    std::span<const std::uint8_t> Rumpf() const noexcept { return m_rumpf; }
    bool RumpfGeliehen() const noexcept { return m_rumpfGeliehen; }
    DBusLeser Leser() const noexcept { return DBusLeser(m_rumpf); }

    // Takes one whole message from the start of bytes: true with the message
    // and the bytes consumed, false with nothing consumed when more bytes are
    // needed. A borrowed body refers into bytes instead of a copy. A message
    // of a type above kSignal comes back with its Art for the receiver to
    // drop, as the protocol wants unknown types ignored.
    static bool Lese(std::span<const std::uint8_t> bytes, std::size_t maximum, DBusRumpf rumpf,
        DBusNachricht& nachricht, std::size_t& verbraucht);

    // Serialises the message with the given body into the writer, which it
    // empties first. Nothing is validated.
    void Schreibe(DBusSchreiber& schreiber, std::span<const std::uint8_t> rumpf) const;

private:
    void LiesKopffelder(DBusLeser& leser, std::size_t ende);

    std::span<const std::uint8_t> m_rumpf;
    std::shared_ptr<const std::vector<std::uint8_t>> m_rumpfKopie;
    bool m_rumpfGeliehen = false;
};

}
