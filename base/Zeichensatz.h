#pragma once
// Character sets by name and by Windows code page, through glibc's iconv with
// one alias table. Decoding replaces bad bytes with U+FFFD and goes on: UTF-8
// one per maximal bad subsequence, UTF-16 and UTF-32 one per bad code unit,
// every other charset one per byte that cannot start a character. Any thread
// may call these functions at any time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant {

class Zeichensatz {
public:
    // The iconv name of a MIME/IANA charset name or alias (any case), or
    // nullopt when unknown.
    static std::optional<std::string> IconvName(std::string_view name);
    // The iconv name for a Windows code page (1250-1258, 874, 932, 936, 949,
    // 950, 20127, 28591-28605, 65001, 1200, 20866, 21866, 50220, 51932, 54936,
    // 437, 850, 852, 866), or nullopt.
    static std::optional<std::string> IconvNameAusCodepage(int codePage);
    // The Windows code page of a charset name, or nullopt.
    static std::optional<int> CodepageAusName(std::string_view name);
    static bool Bekannt(std::string_view name);

    // Bytes in the named charset to UTF-8; ArgumentException for an unknown name.
    static std::string Dekodiere(std::string_view name, std::span<const std::uint8_t> bytes);
    static std::string DekodiereCodepage(int codePage, std::span<const std::uint8_t> bytes);
    // UTF-8 to the named charset; characters it lacks become '?'.
    static std::vector<std::uint8_t> Kodiere(std::string_view name, std::string_view utf8);
    static std::vector<std::uint8_t> KodiereCodepage(int codePage, std::string_view utf8);
};

}
