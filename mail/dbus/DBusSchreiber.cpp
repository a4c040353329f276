/*
 * Builds D-Bus wire data in one reusable buffer. m_puffer's size is the capacity and m_laenge the
 * part in use; new bytes get their room from Platz, which enforces the limit and grows the buffer.
 * Values are aligned relative to the buffer's start, so a message must begin at position 0. Arrays
 * are written between BeginneFeld and BeendeFeld, which fills in the length afterwards.
 */
#include "mail/dbus/DBusSchreiber.h"

#include "mail/dbus/DBusFormatException.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace Zerant::Global::DBus {

DBusSchreiber::DBusSchreiber(std::size_t anfangsgroesse)
    : m_puffer(std::min(anfangsgroesse, kHoechstlaenge))
{
}

void DBusSchreiber::SetLaenge(std::size_t laenge)
{
    if (laenge > m_laenge)
        throw ArgumentOutOfRangeException("laenge");
    m_laenge = laenge;
}

std::uint8_t* DBusSchreiber::Platz(std::size_t n)
{
    // m_laenge never exceeds the limit, so the subtraction cannot wrap, whereas a sum with a huge
    // n could.
    if (n > kHoechstlaenge - m_laenge)
        throw DBusFormatException("Nachricht grösser als " + std::to_string(kHoechstlaenge) + " Bytes.");
    const std::size_t noetig = m_laenge + n;
    // Doubling keeps repeated appends cheap, and a larger need wins: from 256 bytes, a need of 300
    // gives 512 and a need of 700 gives 700. Resizing may move the buffer, so a returned pointer
    // holds only until the next call.
    if (noetig > m_puffer.size())
        m_puffer.resize(std::min(std::max(m_puffer.size() * 2, noetig), kHoechstlaenge));
    std::uint8_t* ziel = m_puffer.data() + m_laenge;
    m_laenge = noetig;
    return ziel;
}

void DBusSchreiber::Richte(std::size_t ausrichtung)
{
    const std::size_t luecke = (ausrichtung - m_laenge % ausrichtung) % ausrichtung;
    // The zeros must be written explicitly, since a shortened buffer still holds the bytes of
    // earlier content.
    if (luecke != 0)
        std::memset(Platz(luecke), 0, luecke);
}

void DBusSchreiber::Byte(std::uint8_t wert)
{
    *Platz(1) = wert;
}

void DBusSchreiber::Bytes(std::span<const std::uint8_t> bytes)
{
    // An empty span may have a null data pointer, which memcpy must not receive.
    if (bytes.empty())
        return;
    std::memcpy(Platz(bytes.size()), bytes.data(), bytes.size());
}

void DBusSchreiber::Int16(std::int16_t wert)
{
    Richte(2);
    const auto bits = static_cast<std::uint16_t>(wert);
    std::uint8_t* p = Platz(2);
    p[0] = static_cast<std::uint8_t>(bits);
    p[1] = static_cast<std::uint8_t>(bits >> 8);
}

// Overwrites four bytes without a bounds check or a change of length; they must already have been
// reserved through Platz.
void DBusSchreiber::SchreibeUInt32An(std::size_t position, std::uint32_t wert) noexcept
{
    std::uint8_t* p = m_puffer.data() + position;
    p[0] = static_cast<std::uint8_t>(wert);
    p[1] = static_cast<std::uint8_t>(wert >> 8);
    p[2] = static_cast<std::uint8_t>(wert >> 16);
    p[3] = static_cast<std::uint8_t>(wert >> 24);
}

void DBusSchreiber::UInt32(std::uint32_t wert)
{
    Richte(4);
    Platz(4);
    SchreibeUInt32An(m_laenge - 4, wert);
}

void DBusSchreiber::Double(double wert)
{
    Richte(8);
    const std::uint64_t bits = std::isfinite(wert) ? std::bit_cast<std::uint64_t>(wert) : 0;
    std::uint8_t* p = Platz(8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void DBusSchreiber::String(std::string_view text)
{
    // Checked before the cast to 32 bits, which could otherwise cut the length, and before a
    // length word is written.
    if (text.size() > kHoechstlaenge)
        throw DBusFormatException("Nachricht grösser als " + std::to_string(kHoechstlaenge) + " Bytes.");
    UInt32(static_cast<std::uint32_t>(text.size()));
    std::uint8_t* p = Platz(text.size() + 1);
    // An empty view may have no data pointer, which memcpy must not see.
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
}

void DBusSchreiber::Signatur(std::string_view signatur)
{
    if (signatur.size() >= 256)
        throw DBusFormatException("Signatur länger als 255 Zeichen.");
    // Two extra bytes hold the length and the terminator: "(ii)" takes six, namely 4, the four
    // characters and 0.
    std::uint8_t* p = Platz(signatur.size() + 2);
    p[0] = static_cast<std::uint8_t>(signatur.size());
    if (!signatur.empty())
        std::memcpy(p + 1, signatur.data(), signatur.size());
    p[signatur.size() + 1] = 0;
}

// The mark holds offsets rather than pointers, so it survives a growing buffer and arrays can
// nest. From position 8 with alignment 8, the length goes to 8, padding fills 12 to 15, and Anfang
// is 16.
DBusSchreiber::FeldMarke DBusSchreiber::BeginneFeld(std::size_t elementAusrichtung)
{
    UInt32(0);
    const std::size_t laengenPosition = m_laenge - 4;
    Richte(elementAusrichtung);
    return {laengenPosition, m_laenge};
}

void DBusSchreiber::BeendeFeld(FeldMarke marke)
{
    // Counting from Anfang leaves out the padding after the length word: elements from 16 to 40
    // give 24.
    SchreibeUInt32An(marke.LaengenPosition, static_cast<std::uint32_t>(m_laenge - marke.Anfang));
}

void DBusSchreiber::VarianteString(std::string_view text)
{
    Signatur("s");
    String(text);
}

void DBusSchreiber::VarianteInt32(std::int32_t wert)
{
    Signatur("i");
    UInt32(static_cast<std::uint32_t>(wert));
}

void DBusSchreiber::VarianteDouble(double wert)
{
    Signatur("d");
    Double(wert);
}

void DBusSchreiber::VarianteBool(bool wert)
{
    Signatur("b");
    UInt32(wert ? 1 : 0);
}

void DBusSchreiber::VarianteZweiInt32(std::int32_t a, std::int32_t b)
{
    Signatur("(ii)");
    // The signature takes six bytes at any offset, so the struct behind it must be aligned anew.
    Richte(8);
    UInt32(static_cast<std::uint32_t>(a));
    UInt32(static_cast<std::uint32_t>(b));
}

void DBusSchreiber::Referenz(std::string_view busName, std::string_view pfad)
{
    // Being a struct, it is aligned to 8 although its first member would need only 4.
    Richte(8);
    String(busName);
    String(pfad);
}

}
