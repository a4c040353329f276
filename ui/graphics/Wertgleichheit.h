#pragma once
// Equality and hashing of the graphics value types: doubles are equal when
// numerically equal or both NaN, so +0 equals -0 and every NaN equals every
// other; hashes agree with that.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Zerant::UI::Graphics {

inline bool GleichWert(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

inline std::size_t HashWert(double value) noexcept
{
    if (std::isnan(value))
        return 0x7ff8'0000'0000'0000u;
    if (value == 0)
        return 0;
    return std::hash<std::uint64_t> {}(std::bit_cast<std::uint64_t>(value));
}

inline std::size_t HashKombiniere(std::size_t seed, std::size_t value) noexcept
{
    return seed ^ (value + 0x9e37'79b9'7f4a'7c15u + (seed << 6) + (seed >> 2));
}

}

namespace Zerant::UI::Graphics {

// Hasher for unordered containers of the value types.
template <typename T>
struct WertHash {
    std::size_t operator()(const T& value) const noexcept { return value.Hash(); }
};

}
