#include "ui/theme/ThemeSchluessel.h"

namespace Zerant::UI::ThemeSchluessel {

const RessourcenSchluessel<double>& IconGroesse()
{
    static const RessourcenSchluessel<double> k("Theme.IconGroesse");
    return k;
}

const RessourcenSchluessel<BrushZeiger>& Icon()
{
    static const RessourcenSchluessel<BrushZeiger> k("Theme.Icon");
    return k;
}

const RessourcenSchluessel<BrushZeiger>& IconAus()
{
    static const RessourcenSchluessel<BrushZeiger> k("Theme.IconAus");
    return k;
}

}
