/*
 * Formats a size as record text with width and height.
 */
#include "ui/graphics/Size.h"

#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

std::string Size::ToString() const
{
    return RecordText("Size").Feld("Width", Width).Feld("Height", Height).Str();
}

}
