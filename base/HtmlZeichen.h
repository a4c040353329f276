#pragma once
// HTML character references (named, decimal and hexadecimal) as HTML5 decodes
// them in text, with the table of named references every reader of HTML
// shares.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant {

namespace Detail {
struct HtmlZeichenEintrag {
    std::string_view Name; // as written after "&", with its ";" where HTML5 wants one
    std::string_view Wert; // UTF-8
};
struct HtmlNummerEintrag {
    char32_t Nummer;
    std::string_view Wert;
};
extern const HtmlZeichenEintrag kHtmlNamen[];
extern const std::size_t kHtmlNamenAnzahl;
extern const HtmlNummerEintrag kHtmlErsatz[];
extern const std::size_t kHtmlErsatzAnzahl;
extern const char32_t kHtmlVerworfen[];
extern const std::size_t kHtmlVerworfenAnzahl;
}

// The text of a named reference, its name with or without the ";" as the
// table holds it ("amp;", "amp"), or none.
std::optional<std::string_view> HtmlZeichenName(std::string_view name) noexcept;

// Replaces every character reference in UTF-8 text; what is no reference
// stays as it is. Numbers outside Unicode and surrogates become U+FFFD.
std::string HtmlZeichenEntschluesseln(std::string_view text);

}
