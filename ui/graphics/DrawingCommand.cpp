/*
 * Compares drawing commands and turns them and their enums into text. The enum overloads of
 * ToString look their value up in a name table through Name, and DrawingCommand::ToString puts
 * those names into the record text beside the other members.
 */
#include "ui/graphics/DrawingCommand.h"

#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"

#include "base/RecordText.h"

#include <array>
#include <string_view>

namespace Zerant::UI::Graphics {

namespace {

template <std::size_t N>
std::string Name(const std::array<std::string_view, N>& namen, std::size_t wert)
{
    // A value beyond the table prints as its number, so a command of kind 12 shows "12" instead of
    // reading past the end.
    return wert < N ? std::string(namen[wert]) : std::to_string(wert);
}

}

std::string ToString(DrawingCommandKind kind)
{
    // The enum value is the index, so the names must stay in enumerator order. The array size is
    // written out: a forgotten name would compile and print as empty text.
    static constexpr std::array<std::string_view, 9> namen { "DrawGeometry", "PushTransform", "PushClip",
        "PushOpacity", "Pop", "DrawGlyphRun", "DrawImage", "PushBlendMode", "PushOpacityMask" };
    return Name(namen, static_cast<std::size_t>(kind));
}

std::string ToString(BitmapScalingMode mode)
{
    static constexpr std::array<std::string_view, 4> namen { "Unspecified", "NearestNeighbor", "Linear",
        "HighQuality" };
    return Name(namen, static_cast<std::size_t>(mode));
}

std::string ToString(BlendMode mode)
{
    static constexpr std::array<std::string_view, 16> namen { "Normal", "Multiply", "Screen", "Overlay", "Darken",
        "Lighten", "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",
        "Saturation", "Color", "Luminosity" };
    return Name(namen, static_cast<std::size_t>(mode));
}

OpacityMask::OpacityMask(std::shared_ptr<const DrawingList> zeichnung, bool luminanz) noexcept
    : m_zeichnung(std::move(zeichnung))
    , m_luminanz(luminanz)
{
}

bool DrawingCommand::operator==(const DrawingCommand& other) const noexcept
{
    // Two separately built geometries with the same outline make the commands unequal, since the
    // shared pointers are compared and not what they point to.
    return Kind == other.Kind && Geometry == other.Geometry && Brush == other.Brush && Pen == other.Pen
        && Transform == other.Transform && GleichWert(Opacity, other.Opacity) && GlyphRun == other.GlyphRun
        && Image == other.Image && Scaling == other.Scaling && Blend == other.Blend && Mask == other.Mask;
}

std::string DrawingCommand::ToString() const
{
    // The Graphics:: qualifier is needed because the member ToString hides the namespace functions
    // of that name.
    return RecordText("DrawingCommand")
        .FeldText("Kind", Graphics::ToString(Kind))
        .Feld("Geometry", Geometry)
        .Feld("Brush", Brush)
        .Feld("Pen", Pen)
        .Feld("Transform", Transform)
        .Feld("Opacity", Opacity)
        .Feld("GlyphRun", GlyphRun)
        .Feld("Image", Image)
        .FeldText("Scaling", Graphics::ToString(Scaling))
        .FeldText("Blend", Graphics::ToString(Blend))
        .Feld("Mask", Mask)
        .Str();
}

}
