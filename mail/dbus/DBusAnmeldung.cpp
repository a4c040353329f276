/*
 * Runs the client side of the D-Bus sign-in as a small state machine. Beginn gives the first bytes
 * to send; Nimm then gathers received bytes into a line and hands each full one to Antworte, whose
 * result is the next text to send. An accepted sign-in leads to BEGIN, after a question about
 * passing descriptors if MitDeskriptoren is set. The partial line and the state live in members,
 * so a line may arrive over several calls.
 */
#include "mail/dbus/DBusAnmeldung.h"

#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"

#include <string_view>

namespace Zerant::Global::DBus {

namespace {

bool IstHex(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A line from the bus may hold anything; the message shows it as text.
std::string AlsText(const std::string& zeile)
{
    return Utf8Repariert(zeile);
}

}

std::string DBusAnmeldung::Beginn(std::uint32_t benutzer)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string text(1, '\0');
    text += "AUTH EXTERNAL ";
    for (const char ziffer : std::to_string(benutzer)) {
        // Each decimal digit goes out as the two hex digits of its character code: user 1000
        // becomes "31303030".
        text.push_back(kHex[static_cast<unsigned char>(ziffer) >> 4]);
        text.push_back(kHex[static_cast<unsigned char>(ziffer) & 0xF]);
    }
    text += "\r\n";
    return text;
}

std::optional<std::string> DBusAnmeldung::Nimm(std::span<const std::uint8_t> bytes, std::size_t& verbraucht)
{
    verbraucht = 0;
    if (m_fertig)
        return std::nullopt;
    while (verbraucht < bytes.size()) {
        const char c = static_cast<char>(bytes[verbraucht++]);
        if (m_wagenruecklauf && c != '\n')
            throw DBusFormatException("Wagenrücklauf mitten in der Anmeldezeile.");
        if (c == '\n') {
            m_wagenruecklauf = false;
            std::string zeile = std::move(m_zeile);
            m_zeile.clear();
            // Returns right behind the line end, so verbraucht leaves the bytes after it to the
            // caller.
            return Antworte(zeile);
        }
        if (c == '\r') {
            m_wagenruecklauf = true;
            continue;
        }
        if (m_zeile.size() >= kHoechsteZeile)
            throw DBusFormatException("Anmeldezeile zu lang.");
        m_zeile.push_back(c);
    }
    return std::nullopt;
}

std::string DBusAnmeldung::Antworte(const std::string& zeile)
{
    if (m_wartetAufDeskriptoren) {
        if (zeile == "AGREE_UNIX_FD")
            m_deskriptorenVereinbart = true;
        else if (zeile.rfind("ERROR", 0) != 0)
            throw DBusFormatException("Unerwartete Antwort auf NEGOTIATE_UNIX_FD: " + AlsText(zeile));
        // Reached on ERROR too: the sign-in then completes without descriptors.
        m_wartetAufDeskriptoren = false;
        m_fertig = true;
        return "BEGIN\r\n";
    }
    constexpr std::string_view kOk = "OK ";
    // "OK " and 32 hex digits, 35 characters in all.
    bool gut = zeile.size() == kOk.size() + 32 && zeile.compare(0, kOk.size(), kOk) == 0;
    for (std::size_t i = kOk.size(); gut && i < zeile.size(); ++i)
        gut = IstHex(zeile[i]);
    if (!gut)
        throw DBusFormatException("Der Bus lehnt die Anmeldung ab: " + AlsText(zeile));
    m_guid = zeile.substr(kOk.size());
    if (MitDeskriptoren) {
        m_wartetAufDeskriptoren = true;
        return "NEGOTIATE_UNIX_FD\r\n";
    }
    m_fertig = true;
    return "BEGIN\r\n";
}

}
