/*
 * Cuts the display name out of the stored path.
 */
#include "ui/accessibility/Linuxdatei.h"

namespace Zerant::UI {

std::string Linuxdatei::Name() const
{
    const std::string& pfad = Pfad();
    const std::size_t schraeg = pfad.rfind('/');
    // A path ending in "/" gives an empty name.
    return schraeg == std::string::npos ? pfad : pfad.substr(schraeg + 1);
}

}
