// UTF-8 and UTF-16 conversion over arbitrary bytes: nothing may crash, one
// pass turns any input into well-formed text, and well-formed text converts
// back and forth unchanged. The casing and trimming helpers ride along, since
// they decode the same input.
#include "base/Unicode.h"
#include "base/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Pruefe(bool bedingung)
{
    if (!bedingung) {
        std::abort();
    }
}

void AlsUtf8(std::string_view bytes)
{
    const std::u16string utf16 = Zerant::Utf8ZuUtf16(bytes);
    Pruefe(utf16.size() == Zerant::Utf16Laenge(bytes));
    Pruefe(utf16.size() <= bytes.size());
    const std::string sauber = Zerant::Utf16ZuUtf8(utf16);
    Pruefe(Zerant::Utf8ZuUtf16(sauber) == utf16);
    Pruefe(Zerant::Utf16ZuUtf8(Zerant::Utf8ZuUtf16(sauber)) == sauber);

    const std::string gross = Zerant::GrossInvariant(bytes);
    Pruefe(Zerant::Utf16ZuUtf8(Zerant::Utf8ZuUtf16(gross)) == gross);
    const std::string_view getrimmt = Zerant::Trimme(bytes);
    Pruefe(getrimmt.data() >= bytes.data() && getrimmt.data() + getrimmt.size() <= bytes.data() + bytes.size());
}

void AlsUtf16(std::string_view bytes)
{
    std::u16string utf16(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        utf16[i] = char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
    }
    const std::string utf8 = Zerant::Utf16ZuUtf8(utf16);
    const std::u16string zurueck = Zerant::Utf8ZuUtf16(utf8);
    // Same length: each lone surrogate became exactly one U+FFFD.
    Pruefe(zurueck.size() == utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        Pruefe(zurueck[i] == utf16[i] || (Zerant::IstSurrogat(utf16[i]) && zurueck[i] == 0xFFFD));
    }
    Pruefe(Zerant::Utf16ZuUtf8(zurueck) == utf8);

    const std::size_t max = bytes.empty() ? 0 : std::uint8_t(bytes[0]) % (utf16.size() + 1);
    const std::u16string_view praefix = Zerant::Utf16Praefix(utf16, max);
    Pruefe(praefix.size() <= max && max - praefix.size() <= 1);
    // No simple case mapping of Unicode 17 crosses the BMP boundary.
    Pruefe(Zerant::GrossInvariant(std::u16string_view(utf16)).size() == utf16.size());
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AlsUtf8(bytes);
    AlsUtf16(bytes);
    return 0;
}
