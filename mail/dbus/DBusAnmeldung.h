#pragma once
// The client side of the SASL EXTERNAL handshake that opens a D-Bus
// connection. It carries no transport: the caller sends what Beginn and Nimm
// return and feeds what it receives into Nimm.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Zerant::Global::DBus {

class DBusAnmeldung {
public:
    static constexpr std::size_t kHoechsteZeile = 512;

    // Whether descriptor passing is wished (set by the creator).
    bool MitDeskriptoren = false;

    bool DeskriptorenVereinbart() const noexcept { return m_deskriptorenVereinbart; }
    // The bus's GUID from its OK line.
    const std::string& Guid() const noexcept { return m_guid; }
    bool Fertig() const noexcept { return m_fertig; }

    // The first bytes to send: a NUL, then AUTH EXTERNAL with the user id.
    static std::string Beginn(std::uint32_t benutzer);

    // Handles at most one complete line of the bytes and reports how many it
    // consumed; returns what to send, or none while a line is incomplete.
    // Once finished it consumes nothing, so the bytes that follow stay with
    // the caller as the start of the message stream.
    std::optional<std::string> Nimm(std::span<const std::uint8_t> bytes, std::size_t& verbraucht);

private:
    std::string Antworte(const std::string& zeile);

    std::string m_zeile;
    bool m_wagenruecklauf = false;
    bool m_wartetAufDeskriptoren = false;
    bool m_deskriptorenVereinbart = false;
    std::string m_guid;
    bool m_fertig = false;
};

}
