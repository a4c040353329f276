/*
 * Reads raw UTF-8 bytes from a pointer and a length, and counts in UTF-16 units, where a character
 * above U+FFFF takes two. A null pointer or a limit of zero or less gives an empty result.
 */
#include "ui/hosts/Textumwandlung.h"

#include "base/Utf.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Zerant::UI {

std::string Textumwandlung::AusUtf8(const std::uint8_t* bytes, std::size_t anzahl, std::int32_t maximum)
{
    if (maximum <= 0 || anzahl == 0 || !bytes)
        return {};
    // A UTF-16 unit needs at most 3 bytes of UTF-8, so bytes beyond this bound cannot fit and need
    // no decoding.
    const std::size_t grenze = 3 * static_cast<std::size_t>(maximum);
    if (anzahl > grenze) {
        anzahl = grenze;
        // Back to the start of a character.
        while (anzahl > 0 && (bytes[anzahl] & 0xC0) == 0x80)
            --anzahl;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes), anzahl);
    std::string aus;
    aus.reserve(anzahl);
    std::size_t einheiten = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = LiesCodepunkt(text, i);
        const std::size_t n = c > 0xFFFF ? 2 : 1;
        // Stops before a character that does not fit whole: with maximum 3, two letters and an
        // emoji give just the two letters.
        if (einheiten + n > static_cast<std::size_t>(maximum))
            break;
        einheiten += n;
        AnhaengenUtf8(aus, c);
    }
    return aus;
}

std::int32_t Textumwandlung::Laenge(const std::uint8_t* bytes, std::int32_t maximum) noexcept
{
    if (!bytes || maximum < 1)
        return 0;
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(maximum));
    return nul ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(nul) - bytes) : maximum;
}

std::int32_t Textumwandlung::Utf16Index(const std::uint8_t* bytes, std::size_t anzahl, std::int64_t versatz) noexcept
{
    if (versatz <= 0 || !bytes)
        return 0;
    std::size_t ende = std::min(anzahl, static_cast<std::size_t>(versatz));
    // A sequence cut off by the end is not counted.
    for (std::size_t zurueck = 1; zurueck <= 3 && zurueck <= ende; ++zurueck) {
        const std::uint8_t b = bytes[ende - zurueck];
        if ((b & 0xC0) == 0x80)
            continue;
        // The lead byte tells the full length. For E2 82 at the end, the loop steps over 82 and
        // finds E2 at distance 2; it needs 3 bytes, so both are dropped.
        const std::size_t laenge = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        if (laenge > zurueck)
            ende -= zurueck;
        break;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes), ende);
    std::int32_t einheiten = 0;
    for (std::size_t i = 0; i < text.size();)
        einheiten += LiesCodepunkt(text, i) > 0xFFFF ? 2 : 1;
    return einheiten;
}

}
