#include "ui/theme/ThemeSchluessel.h"

namespace Zerant::UI {

namespace {

// All keys of a class are made together, once, the first time any of them
// is read; a function-local static makes that safe when threads race.
struct Masse {
    using Pinsel = ThemeMasse::Pinsel;
    using Geometrie = ThemeMasse::Geometrie;
#define ZERANT_X(name, typ) const RessourcenSchluessel<typ> name{"Theme." #name};
    ZERANT_THEME_MASSE(ZERANT_X)
#undef ZERANT_X
};

struct Farben {
    using Pinsel = ThemeFarben::Pinsel;
#define ZERANT_X(name, typ) const RessourcenSchluessel<typ> name{"Theme." #name};
    ZERANT_THEME_FARBEN(ZERANT_X)
#undef ZERANT_X
};

const Masse& AlleMasse()
{
    static const Masse m;
    return m;
}

const Farben& AlleFarben()
{
    static const Farben f;
    return f;
}

}

// Trailing return types, so the type names resolve in the class.
#define ZERANT_X(name, typ) \
    auto ThemeMasse::name()->const RessourcenSchluessel<typ>& { return AlleMasse().name; }
ZERANT_THEME_MASSE(ZERANT_X)
#undef ZERANT_X

#define ZERANT_X(name, typ) \
    auto ThemeFarben::name()->const RessourcenSchluessel<typ>& { return AlleFarben().name; }
ZERANT_THEME_FARBEN(ZERANT_X)
#undef ZERANT_X

}
