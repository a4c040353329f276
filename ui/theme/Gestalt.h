#pragma once
// The resources of every control family in a Fluent theme being built:
// sizes, radii, spacings, switches and brushes. Many family brushes are the
// very objects of the palette, so a family follows the palette and accent.

#include "ui/framework/styling/ResourceDictionary.h"
#include "ui/framework/styling/Theme.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class Gestalt {
public:
    Gestalt() = delete;

    // The common metrics, written while the palette is filled.
    static void TrageMasse(ResourceDictionary& d, std::uint8_t art);
    // Every family, in an order where later ones copy what earlier stored.
    static void TrageFamilien(Theme& theme);
    static void TragePlatzhalter(ResourceDictionary& d, std::uint8_t art, bool dunkel);

    // A new solid brush of the brush's colour at that alpha; none when the
    // brush is not a solid one.
    static std::shared_ptr<const Graphics::Brush> Akzentanteil(
        const std::shared_ptr<const Graphics::Brush>& pinsel, std::uint8_t alpha);
};

}
