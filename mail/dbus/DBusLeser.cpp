/*
 * Decodes D-Bus values by moving one cursor through a borrowed byte span. The readers align the
 * cursor where the type demands it and check the remaining bytes before touching them. A value
 * known only by its signature can be skipped: UeberspringeRoh validates the signature, then
 * UeberspringeEinen walks signature and data side by side and recurses into containers. Alignment
 * is counted from the start of the span, so the span must begin at a message offset divisible by
 * 8.
 */
#include "mail/dbus/DBusLeser.h"

#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusSignatur.h"

#include <bit>
#include <cmath>

namespace Zerant::Global::DBus {

namespace {

std::uint32_t LiesLe32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Signatures that arrive as bytes are widened byte by byte.
std::string_view AlsZeichen(std::span<const std::uint8_t> bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}

void DBusLeser::Brauche(std::size_t n) const
{
    // Comparing with the remainder avoids an overflowing sum, but it relies on m_position never
    // lying past the end. SetPosition does not check this, so its callers must keep to it.
    if (n > m_daten.size() - m_position)
        throw DBusFormatException("Nachricht endet zu früh.");
}

void DBusLeser::Richte(std::size_t ausrichtung)
{
    // The outer modulo turns a full gap into none: with alignment 8, position 13 gives (8 - 5) % 8
    // = 3, while position 16 gives 8 % 8 = 0.
    const std::size_t luecke = (ausrichtung - m_position % ausrichtung) % ausrichtung;
    if (luecke > m_daten.size() - m_position)
        throw DBusFormatException("Ausrichtung über das Ende.");
    for (std::size_t i = 0; i < luecke; ++i) {
        if (m_daten[m_position + i] != 0)
            throw DBusFormatException("Füllbyte ist nicht 0.");
    }
    m_position += luecke;
}

std::uint8_t DBusLeser::Byte()
{
    Brauche(1);
    return m_daten[m_position++];
}

bool DBusLeser::Bool()
{
    const std::uint32_t wert = UInt32();
    if (wert > 1)
        throw DBusFormatException("Wahrheitswert ist weder 0 noch 1.");
    return wert == 1;
}

std::int16_t DBusLeser::Int16()
{
    Richte(2);
    Brauche(2);
    // The bytes are joined as unsigned bits first and reinterpreted as signed at the end, so FE FF
    // reads as -2.
    const auto bits = static_cast<std::uint16_t>(m_daten[m_position] | m_daten[m_position + 1] << 8);
    m_position += 2;
    return static_cast<std::int16_t>(bits);
}

std::uint32_t DBusLeser::UInt32()
{
    Richte(4);
    Brauche(4);
    const std::uint32_t wert = LiesLe32(m_daten.data() + m_position);
    m_position += 4;
    return wert;
}

double DBusLeser::Double()
{
    Richte(8);
    Brauche(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(m_daten[m_position + static_cast<std::size_t>(i)]) << (8 * i);
    m_position += 8;
    const double wert = std::bit_cast<double>(bits);
    return std::isfinite(wert) ? wert : 0.0;
}

// Checks a string's length word and terminator; returns the byte count and
// leaves the position on the first string byte.
std::size_t DBusLeser::LaengeEinerZeichenkette()
{
    const std::size_t n = UInt32();
    // Equality fails too, because the terminator needs one byte beyond the text: n = 4 requires 5
    // remaining bytes. This also keeps the read of the terminator below inside the span.
    if (n >= m_daten.size() - m_position)
        throw DBusFormatException("Zeichenkette länger als die Nachricht.");
    if (m_daten[m_position + n] != 0)
        throw DBusFormatException("Zeichenkette ohne Null.");
    return n;
}

std::string DBusLeser::String()
{
    const std::size_t n = LaengeEinerZeichenkette();
    const std::string_view roh(reinterpret_cast<const char*>(m_daten.data() + m_position), n);
    // The view points into m_daten, not at the cursor, so moving past text and terminator first
    // does not disturb it.
    m_position += n + 1;
    return Utf8Repariert(roh);
}

std::span<const std::uint8_t> DBusLeser::SignaturRoh()
{
    // A signature's length is a single byte, so unlike a string it needs no alignment.
    const std::size_t l = Byte();
    if (l + 1 > m_daten.size() - m_position)
        throw DBusFormatException("Nachricht endet zu früh.");
    if (m_daten[m_position + l] != 0)
        throw DBusFormatException("Signatur ohne Null.");
    const auto roh = m_daten.subspan(m_position, l);
    m_position += l + 1;
    return roh;
}

std::string DBusLeser::Signatur()
{
    const auto roh = SignaturRoh();
    // Bytes of 128 and above keep the prefilled question mark. That is no type code, so a later
    // DBusSignatur check rejects such a signature.
    std::string text(roh.size(), '?');
    for (std::size_t i = 0; i < roh.size(); ++i) {
        if (roh[i] < 0x80)
            text[i] = static_cast<char>(roh[i]);
    }
    return text;
}

std::size_t DBusLeser::Feld(std::size_t elementAusrichtung)
{
    const std::size_t laenge = UInt32();
    if (laenge > kHoechsteFeldlaenge)
        throw DBusFormatException("Feld länger als 64 MiB.");
    // The padding before the first element is not part of the array's length, so the end is
    // computed only after aligning. The padding is required even when the array is empty.
    Richte(elementAusrichtung);
    if (laenge > m_daten.size() - m_position)
        throw DBusFormatException("Feld länger als die Nachricht.");
    return m_position + laenge;
}

std::size_t DBusLeser::Ausrichtung(std::string_view signatur, std::size_t pos)
{
    if (pos >= signatur.size())
        throw DBusFormatException("Feld ohne Elementart.");
    switch (signatur[pos]) {
    case 'y': case 'g': case 'v':
        return 1;
    case 'n': case 'q':
        return 2;
    case 'd': case 't': case 'x': case '(': case '{':
        return 8;
    // Covers b, h, i, u and the types that start with a 32-bit length: a, o and s. Unknown codes
    // land here as well; in the array case of UeberspringeEinen, UeberspringeTyp then rejects
    // them.
    default:
        return 4;
    }
}

void DBusLeser::UeberspringeEinen(std::string_view signatur, std::size_t& pos, int tiefe)
{
    if (pos >= signatur.size())
        throw DBusFormatException("Signatur endet zu früh.");
    const char code = signatur[pos++];
    const bool behaelter = code == 'a' || code == '(' || code == '{' || code == 'v';
    // tiefe counts the containers around this value. Variants count here although DBusSignatur
    // does not count them, since their content can open further levels that no outer signature
    // shows.
    if (behaelter && tiefe >= DBusSignatur::kHoechsteTiefe)
        throw DBusFormatException("Zu tief verschachtelt.");
    switch (code) {
    case '(':
    case '{': {
        const char ende = code == '(' ? ')' : '}';
        // Structs and dict entries start on 8 bytes whatever their members are; the members then
        // align themselves.
        Richte(8);
        while (true) {
            if (pos >= signatur.size())
                throw DBusFormatException("Signatur endet zu früh.");
            if (signatur[pos] == ende)
                break;
            UeberspringeEinen(signatur, pos, tiefe + 1);
        }
        ++pos;
        return;
    }
    case 'a': {
        // For "a{sv}" pos is now 1, the brace gives alignment 8, UeberspringeTyp moves pos to 5,
        // and element becomes "{sv}".
        const std::size_t ende = Feld(Ausrichtung(signatur, pos));
        const std::size_t elementAnfang = pos;
        // The element type is passed over in the signature before any data is read, so pos ends up
        // behind it even when the array has no elements.
        DBusSignatur::UeberspringeTyp(signatur, pos, tiefe + 1);
        const std::string_view element = signatur.substr(elementAnfang, pos - elementAnfang);
        std::size_t anzahl = 0;
        while (m_position < ende) {
            if (++anzahl > kHoechsteFeldelemente)
                throw DBusFormatException("Zu viele Feldelemente.");
            // Each element is walked with the same element signature from its start, hence the
            // fresh position.
            std::size_t elementPos = 0;
            UeberspringeEinen(element, elementPos, tiefe + 1);
        }
        // The last element may have read beyond the declared end, as when a length of 6 holds
        // 4-byte integers. The loop alone would accept that.
        if (m_position > ende)
            throw DBusFormatException("Feldlänge passt nicht zu den Elementen.");
        return;
    }
    case 'b':
        Bool();
        return;
    case 'd': case 't': case 'x':
        Richte(8);
        Brauche(8);
        m_position += 8;
        return;
    case 'h': case 'i': case 'u':
        UInt32();
        return;
    case 'n': case 'q':
        Int16();
        return;
    case 'y':
        Byte();
        return;
    case 'o': case 's':
        // The compound assignment evaluates its right side first, so the addition applies to the
        // position the call leaves on the first text byte.
        m_position += LaengeEinerZeichenkette() + 1;
        return;
    case 'g':
        SignaturRoh();
        return;
    case 'v': {
        const auto innen = AlsZeichen(SignaturRoh());
        // The signature comes from the data, so it must prove to be exactly one complete type
        // before it steers the recursion.
        DBusSignatur::ValidiereEinen(innen);
        std::size_t innenPos = 0;
        // One level deeper, so that variants nested in variants are bounded too.
        UeberspringeEinen(innen, innenPos, tiefe + 1);
        return;
    }
    default:
        WirfUnbekannteArt(code);
    }
}

void DBusLeser::UeberspringeRoh(std::span<const std::uint8_t> signatur, int tiefe)
{
    // Signatures from SignaturRoh cannot exceed 255 bytes, as their length is one byte; the check
    // covers spans from elsewhere.
    if (signatur.size() >= 256)
        throw DBusFormatException("Signatur länger als 255 Zeichen.");
    const auto text = AlsZeichen(signatur);
    DBusSignatur::ValidiereEinen(text);
    std::size_t pos = 0;
    UeberspringeEinen(text, pos, tiefe);
}

}
