#pragma once
// The character format of the rich-text editor's flat model, and a run of
// text in one format. Brushes compare by identity, addresses by their text.

#include "base/Uri.h"
#include "ui/controls/text/Inline.h"
#include "ui/controls/text/TextElement.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::UI {

struct ZeichenFormat {
    std::optional<std::string> Familie;
    std::optional<double> Groesse;
    std::optional<std::int32_t> Gewicht;
    std::optional<FontStyle> Stil;
    TextDecorations Linien = TextDecorations::None;
    std::shared_ptr<const Graphics::Brush> Farbe;
    std::shared_ptr<const Graphics::Brush> Hintergrund;
    BaselineAlignment Lage = BaselineAlignment::Baseline;
    std::shared_ptr<const Zerant::Uri> Verweis;

    bool Fett() const noexcept { return Gewicht && *Gewicht >= 600; }
    bool Kursiv() const noexcept { return Stil && *Stil == FontStyle::Italic; }

    // Two NaN sizes are equal.
    bool operator==(const ZeichenFormat& o) const noexcept;
    std::string ToString() const;
};

struct FormatLauf {
    std::int32_t Laenge = 0;
    ZeichenFormat Format;

    bool operator==(const FormatLauf&) const = default;
    std::string ToString() const;
};

}
