#pragma once
// The text style the HTML reader carries from element to element, and the
// small subset of inline CSS and HTML presentation attributes it honours.

#include "base/Uri.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

// Immutable; a start tag derives its own from the one in force.
struct HtmlStil {
    std::optional<std::int32_t> Gewicht;   // 100 to 1000, 400 normal, 700 bold
    std::optional<std::uint8_t> Kursiv;    // FontStyle: 0 normal, 1 italic
    std::uint8_t Linien = 0;               // TextDecorations flags: 1 underline, 2 strikethrough
    std::shared_ptr<const Graphics::Brush> Farbe;
    std::optional<std::string> Familie;
    std::optional<double> Groesse;         // device-independent pixels
    std::uint8_t Lage = 0;                 // BaselineAlignment: 0 baseline, 1 superscript, 2 subscript
    // An absolute http, https or mailto address; shared, as a style is
    // copied for every styling tag inside a link.
    std::shared_ptr<const Uri> Verweis;
    bool Vorformatiert = false;

    // Addresses compare by value, brushes by instance.
    bool operator==(const HtmlStil& b) const noexcept
    {
        return Gewicht == b.Gewicht && Kursiv == b.Kursiv && Linien == b.Linien && Farbe == b.Farbe
            && Familie == b.Familie && Groesse == b.Groesse && Lage == b.Lage
            && (Verweis == b.Verweis || (Verweis && b.Verweis && *Verweis == *b.Verweis))
            && Vorformatiert == b.Vorformatiert;
    }
    std::string ToString() const;

    // This style with the declarations of a "style" attribute applied.
    HtmlStil MitStilattribut(std::string_view style) const;
    // The same, or none when the attribute holds none of the declarations
    // read here: the reader then keeps sharing the style in force.
    std::optional<HtmlStil> AusStilattribut(std::string_view style) const;
};

namespace HtmlWerte {

// The trimmed value of the first declaration of that name (any case) in a
// "style" attribute, or none.
std::optional<std::string_view> StilWert(std::string_view style, std::string_view name) noexcept;

// A CSS or HTML colour as an opaque solid brush, or none.
std::shared_ptr<const Graphics::SolidColorBrush> Farbe(std::string_view text);

// A decimal integer with optional sign, surrounded by white space at most.
std::optional<std::int32_t> Ganzzahl(std::string_view text) noexcept;
// A decimal number with optional sign, point and exponent; finite only.
std::optional<double> Zahl(std::string_view text) noexcept;

// A font size in pixels from "12pt", "1.5em", "13px" or "13"; > 0 and <= 10000.
std::optional<double> Groesse(std::string_view text) noexcept;
// An indent or line height in pixels from "px" or "pt", clamped to +-100000.
std::optional<double> Laenge(std::string_view text) noexcept;
// An image's width or height attribute in pixels; > 0 and <= 10000.
std::optional<double> Pixel(std::string_view text) noexcept;
// A font family list's first name without quotation marks.
std::string Familie(std::string_view text);
// A font element's size 1 to 7 in pixels.
double FontGroesse(std::int32_t size) noexcept;

}

}
