/*
 * Formats a point as record text with its two coordinates.
 */
#include "ui/graphics/Point.h"

#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

std::string Point::ToString() const
{
    return RecordText("Point").Feld("X", X).Feld("Y", Y).Str();
}

}
