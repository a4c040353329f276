#pragma once
// A colour with straight (not premultiplied) alpha, four bytes in A, R, G, B order.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zerant::UI::Graphics {

struct Color {
    std::uint8_t A = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    bool operator==(const Color&) const = default;
    std::size_t Hash() const noexcept
    {
        return static_cast<std::size_t>(A) << 24 | static_cast<std::size_t>(R) << 16
            | static_cast<std::size_t>(G) << 8 | B;
    }
    std::string ToString() const;
};

}
