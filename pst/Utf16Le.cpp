#include "pst/Utf16Le.h"

#include "base/Utf.h"

namespace Zerant::Global::Office {

std::u16string Utf16LeEinheiten(std::span<const std::uint8_t> bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return units;
}

std::string Utf16LeZuUtf8(std::span<const std::uint8_t> bytes)
{
    return Utf16ZuUtf8(Utf16LeEinheiten(bytes));
}

std::vector<std::uint8_t> Utf8ZuUtf16Le(std::string_view utf8)
{
    // Mail bodies are mostly ASCII: those bytes are their own code units. One
    // pass copies and checks; any other byte starts over the general way.
    {
        std::vector<std::uint8_t> bytes(utf8.size() * 2, 0);
        unsigned char oder = 0;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            oder |= c;
            bytes[2 * i] = c;
        }
        if (oder < 0x80)
            return bytes;
    }
    const std::u16string units = Utf8ZuUtf16(utf8);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

}
