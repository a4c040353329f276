/*
 * Gives a shaped glyph its text form and its hash, both over the five fields that equality
 * compares, so equal glyphs hash alike.
 */
#include "ui/text/shaping/ShapedGlyph.h"

#include "base/RecordText.h"

namespace Zerant::Global::Text::Satz {

std::string ShapedGlyph::ToString() const
{
    return RecordText("ShapedGlyph")
        .Feld("Glyph", Glyph)
        .Feld("XAdvance", XAdvance)
        .Feld("XOffset", XOffset)
        .Feld("YOffset", YOffset)
        .Feld("Cluster", Cluster)
        .Str();
}

}

std::size_t std::hash<Zerant::Global::Text::Satz::ShapedGlyph>::operator()(
    const Zerant::Global::Text::Satz::ShapedGlyph& g) const noexcept
{
    std::size_t wert = 0;
    // The cast to 32 bits stops sign extension: -1 enters as 0xFFFFFFFF.
    for (const std::int32_t teil : {g.Glyph, g.XAdvance, g.XOffset, g.YOffset, g.Cluster})
        wert = (wert ^ static_cast<std::uint32_t>(teil)) * 0x100000001B3ULL;
    return wert;
}
