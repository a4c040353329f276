#pragma once
// Hexadecimal digits, for the escapes and text forms of the wire formats.

namespace Zerant {

// The value of a hexadecimal digit of either case, or -1.
constexpr int HexWert(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline constexpr char kHexKlein[] = "0123456789abcdef";
inline constexpr char kHexGross[] = "0123456789ABCDEF";

}
