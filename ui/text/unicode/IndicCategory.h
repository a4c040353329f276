#pragma once
// Indic_Syllabic_Category and Indic_Positional_Category of Unicode 17.0 in one
// value: positional category × 64 + syllabic category.

#include <cstdint>

namespace Zerant::Global::Text {

class IndicCategory {
public:
    IndicCategory() = delete;

    // 0 (Other, no position) for a value outside U+0000..U+10FFFF.
    static std::uint16_t Raw(std::int32_t codePoint) noexcept;

    // Syllabic category numbers (Raw(c) & 0x3F); a Unicode value missing here
    // is stored as Other.
    enum Silbe : std::uint8_t {
        Other, Consonant, Consonant_Dead, Consonant_Placeholder, Consonant_Preceding_Repha,
        Consonant_Succeeding_Repha, Consonant_Subjoined, Consonant_Medial, Consonant_Final, Consonant_Head_Letter,
        Consonant_Initial_Postfixed, Consonant_With_Stacker, Consonant_Prefixed, Consonant_Killer, Vowel,
        Vowel_Independent, Vowel_Dependent, Virama, Pure_Killer, Invisible_Stacker, Nukta, Bindu, Visarga,
        Avagraha, Cantillation_Mark, Gemination_Mark, Syllable_Modifier, Tone_Mark, Tone_Letter, Register_Shifter,
        Modifying_Letter, Number, Number_Joiner, Brahmi_Joining_Number, Non_Joiner, Joiner,
    };

    // Positional category numbers (Raw(c) >> 6).
    enum Position : std::uint8_t {
        NA, Left, Right, Top, Bottom, Left_And_Right, Top_And_Bottom, Top_And_Right, Top_And_Left,
        Top_And_Left_And_Right, Bottom_And_Right, Bottom_And_Left, Top_And_Bottom_And_Right, Overstruck,
        Visual_Order_Left, Top_And_Bottom_And_Left,
    };
};

}
