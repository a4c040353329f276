#pragma once
// The theme's resource keys beyond the palette: ThemeMasse holds sizes,
// thicknesses, corner radii, switches and counts, ThemeFarben the colours of
// the control families and, as the very same objects, the palette keys of
// Fluent::Farben. Keys compare by identity, so a control reads its look only
// through these objects, never through a key of its own under a theme name.

#include "ui/framework/tree/CornerRadius.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/theme/Fluent.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class ThemeMasse {
public:
    using Pinsel = std::shared_ptr<const Graphics::Brush>;
    using Geometrie = std::shared_ptr<const Graphics::PathGeometry>;
    ThemeMasse() = delete;
#define ZERANT_X(name, typ) static const RessourcenSchluessel<typ>& name();
    ZERANT_THEME_MASSE(ZERANT_X)
#undef ZERANT_X
};

class ThemeFarben {
public:
    using Pinsel = std::shared_ptr<const Graphics::Brush>;
    ThemeFarben() = delete;
#define ZERANT_X(name, typ) static const RessourcenSchluessel<typ>& name();
    ZERANT_THEME_FARBEN(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, hell, dunkel, akzent) \
    static const RessourcenSchluessel<Pinsel>& name() { return Fluent::Farben::name(); }
    ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
};

}
