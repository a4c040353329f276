#pragma once
// Reads variation settings in the style of CSS font-variation-settings:
// "'wght' 700, \"wdth\" 80, slnt -10".

#include "ui/text/faces/Schrift.h"

#include <memory>
#include <string_view>

namespace Zerant::UI::Text {

class Schriftvariationen {
public:
    Schriftvariationen() = delete;

    static constexpr std::size_t kEintraegeDeckel = 64;

    // Axis tag to value; entries that do not parse are skipped. Blank text
    // and text without a valid entry give the one shared empty map.
    static std::shared_ptr<const Schrift::Achswerte_t> Lies(std::string_view text);
    static const std::shared_ptr<const Schrift::Achswerte_t>& Leer();
};

}
