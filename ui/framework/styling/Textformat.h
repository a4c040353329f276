#pragma once
// Composite formats of content text: "{0}" and "{0:N2}" style items with one
// argument, in the invariant form (decimal point, comma grouping). The
// standard number formats N, F, D, X, E, P and G with an optional precision
// (0 to 99) are understood; anything else is a failure, and the caller shows
// the plain text. Format strings may come from mail: every step is checked
// and nothing is read beyond the string.

#include "ui/core/Objekt.h"

#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Textformat {
public:
    Textformat() = delete;

    // A format without "{" becomes "{0:" + format + "}". ArgumentNullException "format".
    static std::string Zusammengesetzt(const std::string* format);
    // The composite format applied to the value; none when it fails.
    static std::optional<std::string> Formatiere(std::string_view zusammengesetzt, const Objekt& wert);
};

}
