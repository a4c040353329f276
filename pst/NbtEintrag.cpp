/*
 * Builds the entry's text form by passing its four fields to RecordText in declaration order.
 */
#include "pst/NbtEintrag.h"

#include "base/RecordText.h"

namespace Zerant::Global::Office {

std::string NbtEintrag::ToString() const
{
    return RecordText("NbtEintrag")
        .Feld("Nid", Nid)
        .Feld("BidDaten", BidDaten)
        .Feld("BidUnter", BidUnter)
        .Feld("NidEltern", NidEltern)
        .Str();
}

}
