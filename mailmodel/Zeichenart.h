#pragma once
// Which characters start an initial. One function, so the test can move to
// the general-category table once that lives in base/.

namespace Zerant::Mail::Modell {

// A letter (Lu, Ll, Lt, Lm, Lo) or a decimal digit (Nd).
bool IstBuchstabeOderZiffer(char32_t codePoint) noexcept;

}
