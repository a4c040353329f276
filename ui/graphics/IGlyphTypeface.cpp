/*
 * Supplies the record text of the two colour glyph records and the default answers of a typeface
 * without bitmaps or layers.
 */
#include "ui/graphics/IGlyphTypeface.h"

#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/PathGeometry.h"

#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

std::string Farbbild::ToString() const
{
    return RecordText("Farbbild").Feld("Bild", Bild).Feld("Lage", Lage).Str();
}

std::string Farbebene::ToString() const
{
    return RecordText("Farbebene").Feld("Umriss", Umriss).Feld("Pinsel", Pinsel).Feld("Transform", Transform).Str();
}

bool IGlyphTypeface::TryGetFarbbild(std::int32_t, Farbbild& bild, double) const
{
    // Cleared despite the failure, so a reused record keeps nothing of an earlier glyph.
    bild = {};
    return false;
}

bool IGlyphTypeface::TryGetFarbebenen(std::int32_t, std::vector<Farbebene>& ebenen) const
{
    ebenen.clear();
    return false;
}

}
