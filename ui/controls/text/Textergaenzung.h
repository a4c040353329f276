#pragma once
// Finds the item whose text matches typed text: the type-ahead and the
// edited-text match of selectors. Texts are compared as code points in
// order; ignoring case folds each code point to its invariant capital.

#include "ui/core/Objekt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Textergaenzung {
public:
    // The text of an item, none for an item without one.
    using Textfunktion = std::function<std::optional<std::string>(const Objekt&)>;

    Textergaenzung() = delete;

    // The index of the first of the first min(grenze, count) items whose text
    // starts with the prefix; -1 when none does or the prefix is empty.
    // ArgumentNullException "textVon".
    static std::int32_t Suche(std::span<const Objekt> items, std::string_view prefix, bool grossKlein,
        std::int32_t grenze, const Textfunktion& textVon);
    // The same for a text equal to the given one, case counting.
    static std::int32_t SucheGleich(
        std::span<const Objekt> items, std::string_view text, std::int32_t grenze, const Textfunktion& textVon);
    // The text form of an item, of a content control's content in its place;
    // none for none. A failure while forming it goes to the application;
    // taken, the result is none.
    static std::optional<std::string> TextVon(const Objekt& item);
};

}
