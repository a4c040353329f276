#pragma once
// The joining type of a code point (Unicode 16.0): the explicit values of
// ArabicShaping.txt, T for the other marks (Mn, Me) and format characters
// (Cf), U for everything else. Characters first assigned in Unicode 17.0
// read as U.

#include <cstdint>

namespace Zerant::Global::Text {

enum class JoiningType : std::uint8_t {
    U, // Non_Joining
    R, // Right_Joining
    L, // Left_Joining
    D, // Dual_Joining
    C, // Join_Causing
    T, // Transparent
};

class JoiningTypeTable {
public:
    JoiningTypeTable() = delete;

    // U for a value outside U+0000..U+10FFFF.
    static JoiningType Of(std::int32_t codePoint) noexcept;
};

}
