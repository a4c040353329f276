#pragma once
// Native UTF-8 text that the display servers and other clients hand the
// hosts, read with limits counted in UTF-16 code units.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zerant::UI {

// Invalid sequences become U+FFFD; nothing throws.
class Textumwandlung {
public:
    Textumwandlung() = delete;
    // At most maximum UTF-16 units (never half a pair), as UTF-8.
    static std::string AusUtf8(const std::uint8_t* bytes, std::size_t anzahl, std::int32_t maximum);
    // The bytes before the first NUL, at most maximum.
    static std::int32_t Laenge(const std::uint8_t* bytes, std::int32_t maximum) noexcept;
    // The UTF-16 units the first min(anzahl, versatz) bytes give; an
    // incomplete sequence at the end does not count.
    static std::int32_t Utf16Index(const std::uint8_t* bytes, std::size_t anzahl, std::int64_t versatz) noexcept;
};

}
