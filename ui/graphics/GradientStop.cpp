/*
 * Formats a gradient stop as record text with offset and colour.
 */
#include "ui/graphics/GradientStop.h"

#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

std::string GradientStop::ToString() const
{
    return RecordText("GradientStop").Feld("Offset", Offset).Feld("Color", Color).Str();
}

}
