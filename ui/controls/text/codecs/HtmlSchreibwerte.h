#pragma once
// The text forms the HTML writer puts into markup: escaped text and the
// number forms, all independent of the process locale.

#include <string>
#include <string_view>

namespace Zerant::UI::HtmlWerte {

// "&", "<", ">", '"' and "'" as references, U+00A0 to U+00FF and characters
// beyond U+FFFF as decimal references, broken UTF-8 as U+FFFD.
void Maskiere(std::string& aus, std::string_view text);
std::string Maskiert(std::string_view text);

// The shortest text that reads back to the same double: "." as decimal
// separator, no grouping, exponent form ("1E+21", "1E-05") below 0.0001 and
// from 1E+15 on.
std::string Kurzform(double wert);

// At most two decimals of the value's first 15 significant digits, rounded
// half away from zero, without trailing zeros.
std::string Hundertstel(double wert);

}
