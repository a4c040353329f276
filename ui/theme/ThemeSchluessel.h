#pragma once
// The theme resources the drawn elements read. The light theme holds none
// of them yet; elements fall back to their own defaults.

#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/graphics/Brush.h"

#include <memory>

namespace Zerant::UI::ThemeSchluessel {

using BrushZeiger = std::shared_ptr<const Graphics::Brush>;

const RessourcenSchluessel<double>& IconGroesse();
const RessourcenSchluessel<BrushZeiger>& Icon();
const RessourcenSchluessel<BrushZeiger>& IconAus();

}
