#pragma once
// The inherited text properties that every text-drawing element reads, and
// the one rule by which they become a face, a size and a brush: whatever the
// element or its theme leaves unset falls back to the library's fallback
// face, 14 units and opaque black.

#include "ui/core/Typ.h"
#include "ui/core/ZerantProperty.h"
#include "ui/graphics/Brush.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zerant::UI {

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1 };

class TextElement {
public:
    static constexpr Typ kTyp{"TextElement", &ZerantObject::kTyp};

    static constexpr double kStandardgroesse = 14;
    static constexpr double kGroessteGroesse = 10000;

    TextElement() = delete;

    // All eight are attached and inherited down the tree. A change of
    // Foreground repaints a visual (an inline: its TextBlock); any other
    // re-measures a UI element (an inline: lays out its TextBlock again).
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& ForegroundProperty();
    static const ZerantProperty<std::string>& FontFamilyProperty();
    // NaN: not set. Otherwise 0 < size <= 10000.
    static const ZerantProperty<double>& FontSizeProperty();
    // 1 to 1000, default 400.
    static const ZerantProperty<std::int32_t>& FontWeightProperty();
    static const ZerantProperty<FontStyle>& FontStyleProperty();
    // 1 to 9, default 5.
    static const ZerantProperty<std::int32_t>& FontStretchProperty();
    // Variation settings as Schriftvariationen::Lies reads them.
    static const ZerantProperty<std::string>& FontVariationsProperty();
    // None: the default library.
    static const ZerantProperty<std::shared_ptr<Text::Schriftbibliothek>>& SchriftbibliothekProperty();

    static std::shared_ptr<Text::Schriftbibliothek> WirksameBibliothek(const ZerantObject& element);
    // Null when the library holds no usable face: nothing to draw.
    static std::shared_ptr<const Text::Schrift> LoeseSchrift(const ZerantObject& element);
    // Explicit values, resolved with the library and resources of kontext.
    static std::shared_ptr<const Text::Schrift> LoeseSchrift(const ZerantObject& kontext, std::string_view familie,
        std::int32_t gewicht, FontStyle stil, std::int32_t dehnung, std::string_view variationen);
    static double WirksameGroesse(const ZerantObject& element);
    static double WirksameGroesse(const ZerantObject& kontext, double groesse);
    // Foreground, else the theme's text colour, else opaque black; never null.
    static std::shared_ptr<const Graphics::Brush> WirksamerVordergrund(const ZerantObject& element);

    // The process-wide library: made by the first caller with the standard
    // limits, the system fonts and the project fonts; concurrent first
    // callers wait for it. It lives until the process ends.
    static const std::shared_ptr<Text::Schriftbibliothek>& Standardbibliothek();
};

}
