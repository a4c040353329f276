/*
 * Folds the six members of a triangle into one hash and one text record, both in declaration
 * order, so the hash covers exactly the members that the defaulted equality compares.
 */
#include "ui/graphics/MeshTriangle.h"

#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

std::size_t MeshTriangle::Hash() const noexcept
{
    std::size_t h = A.Hash();
    h = HashKombiniere(h, ColorA.Hash());
    h = HashKombiniere(h, B.Hash());
    h = HashKombiniere(h, ColorB.Hash());
    h = HashKombiniere(h, C.Hash());
    return HashKombiniere(h, ColorC.Hash());
}

std::string MeshTriangle::ToString() const
{
    return RecordText("MeshTriangle")
        .Feld("A", A)
        .Feld("ColorA", ColorA)
        .Feld("B", B)
        .Feld("ColorB", ColorB)
        .Feld("C", C)
        .Feld("ColorC", ColorC)
        .Str();
}

}
