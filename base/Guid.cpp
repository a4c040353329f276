/*
 * Converts GUIDs between their 16 stored bytes and text, and makes random ones. Parse and ToString
 * walk the bytes in text order and use the same index table to find each one's place in storage,
 * so a parsed GUID prints with the same digits. Malformed text, too few bytes, an unknown format
 * letter and a failing random source are reported as exceptions.
 */
#include "base/Guid.h"

#include "base/Exception.h"
#include "base/Hex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace Zerant {

namespace {

[[noreturn]] void WirfKeineGuid(std::string_view text)
{
    // Untrusted text: keep the message short however long the input is.
    constexpr std::size_t kZeigeHoechstens = 64;
    // Counts bytes, not characters; the ellipsis is added only if something was cut.
    std::string gezeigt(text.substr(0, kZeigeHoechstens));
    if (text.size() > kZeigeHoechstens)
        gezeigt += "…";
    throw FormatException("„" + gezeigt + "“ ist keine gültige GUID.");
}

// The 32 digits in text order: Data1 (4 bytes), Data2, Data3 (2 each), Data4.
// Data1..Data3 are stored little-endian, so their bytes are reversed.
constexpr std::array<int, 16> kTextZuSpeicher { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };

}

Guid::Guid(std::span<const std::uint8_t, 16> bytes) noexcept
{
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

Guid Guid::AusBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 16)
        throw ArgumentException("Eine GUID braucht 16 Bytes, gegeben sind " + std::to_string(bytes.size()) + ".",
            "bytes");
    return Guid(bytes.first<16>());
}

Guid Guid::Parse(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    // Braces are removed only around the 36-character form; 32 digits in braces make 34 characters
    // and fail the length check below.
    if (rest.size() == 38 && rest.front() == '{' && rest.back() == '}')
        rest = rest.substr(1, 36);

    bool mitStrichen = rest.size() == 36;
    if (!mitStrichen && rest.size() != 32)
        WirfKeineGuid(text);

    Guid guid;
    std::size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        // The dashes stand before bytes 4, 6, 8 and 10 in text order. The length check has left
        // exactly 32 characters besides these four, so pos + 1 stays inside the text.
        if (mitStrichen && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (rest[pos] != '-')
                WirfKeineGuid(text);
            ++pos;
        }
        int hoch = HexWert(rest[pos]);
        int tief = HexWert(rest[pos + 1]);
        if (hoch < 0 || tief < 0)
            WirfKeineGuid(text);
        // For text starting "00112233", the first byte 00 goes to index 3 and 33 to index 0, which
        // stores 33 22 11 00.
        guid.m_bytes[kTextZuSpeicher[i]] = static_cast<std::uint8_t>(hoch << 4 | tief);
        pos += 2;
    }
    return guid;
}

Guid Guid::NewGuid()
{
    Guid guid;
    std::size_t gelesen = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // continues behind what has already arrived.
    while (gelesen < guid.m_bytes.size()) {
        ssize_t n = getrandom(guid.m_bytes.data() + gelesen, guid.m_bytes.size() - gelesen, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IOException(std::string("Der Zufallsgenerator des Systems ist nicht verfügbar (")
                + strerrorname_np(errno) + ").");
        }
        gelesen += static_cast<std::size_t>(n);
    }
    // Version 4 lives in the high nibble of Data3 (stored little-endian, so
    // byte 7); the variant 10xx in the top bits of Data4[0].
    guid.m_bytes[7] = static_cast<std::uint8_t>((guid.m_bytes[7] & 0x0F) | 0x40);
    // Clears the top two bits and then sets them to 10, so the byte ends up between 0x80 and 0xBF.
    guid.m_bytes[8] = static_cast<std::uint8_t>((guid.m_bytes[8] & 0x3F) | 0x80);
    return guid;
}

std::string Guid::ToString(char format) const
{
    if (format != 'D' && format != 'N')
        throw FormatException(std::string("Unbekanntes GUID-Format „") + format + "“.");
    std::string text;
    // 36 is the length of the dashed form, the longer of the two.
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (format == 'D' && (i == 4 || i == 6 || i == 8 || i == 10))
            text += '-';
        std::uint8_t b = m_bytes[kTextZuSpeicher[i]];
        text += kHexKlein[b >> 4];
        text += kHexKlein[b & 0x0F];
    }
    return text;
}

bool Guid::IstLeer() const noexcept
{
    // True for a default-constructed GUID, whose bytes start as zero.
    return std::all_of(m_bytes.begin(), m_bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}
