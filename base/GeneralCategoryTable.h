#pragma once
// The general category of a code point (General_Category of Unicode 17.0),
// for the letter, digit and mark tests of the mail model and the text stack.

#include <cstdint>

namespace Zerant {

// The Unicode short names; unassigned code points are Cn.
enum class GeneralCategory : std::uint8_t {
    Cn, Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl, No, Pc, Pd, Ps, Pe, Pi, Pf, Po, Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf,
    Cs, Co,
};

class GeneralCategoryTable {
public:
    GeneralCategoryTable() = delete;

    // Cn for a value outside U+0000..U+10FFFF.
    static GeneralCategory Of(std::int32_t codePoint) noexcept;
    // Lu, Ll, Lt, Lm or Lo.
    static bool IstBuchstabe(std::int32_t codePoint) noexcept;
    // Mn, Mc or Me.
    static bool IstMarke(std::int32_t codePoint) noexcept;
};

}
