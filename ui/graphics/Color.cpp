/*
 * Prints a colour as record text, channels in A, R, G, B order.
 */
#include "ui/graphics/Color.h"

#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

std::string Color::ToString() const
{
    return RecordText("Color").Feld("A", A).Feld("R", R).Feld("G", G).Feld("B", B).Str();
}

}
