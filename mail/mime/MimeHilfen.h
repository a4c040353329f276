#pragma once
// Small helpers shared by the MIME codecs (not part of their interface).

#include "base/Hex.h"
#include "base/Utf.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Zerant::Global::Mail::Detail {

// Decimal digits only; nullopt for anything else, the empty text or an overflow.
inline std::optional<int> DezimalZahl(std::string_view text) noexcept
{
    if (text.empty())
        return std::nullopt;
    int wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || wert > (INT_MAX - (c - '0')) / 10)
            return std::nullopt;
        wert = wert * 10 + (c - '0');
    }
    return wert;
}

// UTF-8 text as ISO-8859-1 bytes; characters beyond U+00FF become "?".
inline void Latin1Bytes(std::string_view text, std::vector<std::uint8_t>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = LiesCodepunkt(text, i);
        out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
    }
}

}
