/*
 * Renders a stored value's bytes for record output by wrapping them as a binary MAPI value.
 */
#include "pst/PstRohWert.h"

#include "base/RecordText.h"
#include "pst/MapiProperty.h"

#include <variant>

namespace Zerant::Global::Office {

std::string PstRohWert::ToString() const
{
    return RecordText("PstRohWert").FeldText("Daten", MapiWertText(MapiWert(std::in_place_type<MapiBytes>, Daten))).Str();
}

}
