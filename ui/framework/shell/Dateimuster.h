#pragma once
// The two fixed patterns the file-dialog records check against. Written by
// hand instead of with a regex engine: both are a literal prefix and one
// character class, and a hand-written test cannot blow up on hostile input.
// As with the usual "$", a single final line feed is tolerated.

#include <string_view>

namespace Zerant::UI {

// "*.*" or "*." and 1 to 32 of A-Z a-z 0-9 _ + -, case-sensitive.
struct MusterRegel {
    static bool Passt(std::string_view text) noexcept;
};

// 1 to 32 of a-z 0-9 _ + - (callers lower-case first).
struct EndungRegel {
    static bool Passt(std::string_view text) noexcept;
};

}
