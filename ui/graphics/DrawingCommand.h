#pragma once
// The command format every recorder writes and the rasterizer plays. Kinds 1,
// 2, 3, 7 and 8 open a nesting level that the next unmatched Pop closes; a
// player skips kinds above 8. Unused fields hold their neutral values.

#include "ui/graphics/Brush.h"
#include "ui/graphics/Matrix.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zerant::UI::Graphics {

class DrawingList;
class GlyphRun;
class ImageSource;
class PathGeometry;
class Pen;

enum class DrawingCommandKind : std::uint8_t {
    DrawGeometry = 0,
    PushTransform = 1,
    PushClip = 2,
    PushOpacity = 3,
    Pop = 4,
    DrawGlyphRun = 5,
    DrawImage = 6,
    PushBlendMode = 7,
    PushOpacityMask = 8,
};

enum class BitmapScalingMode : std::uint8_t { Unspecified = 0, NearestNeighbor = 1, Linear = 2, HighQuality = 3 };

// The compositing blend modes in their standard order.
enum class BlendMode : std::uint8_t {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    HardLight = 8,
    SoftLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
};

std::string ToString(DrawingCommandKind kind);
std::string ToString(BitmapScalingMode mode);
std::string ToString(BlendMode mode);

// A mask given by a drawing, read by its luminance or by its alpha.
class OpacityMask {
public:
    OpacityMask(std::shared_ptr<const DrawingList> zeichnung, bool luminanz) noexcept;
    OpacityMask(const OpacityMask&) = delete;
    OpacityMask& operator=(const OpacityMask&) = delete;

    const std::shared_ptr<const DrawingList>& Zeichnung() const noexcept { return m_zeichnung; }
    bool Luminanz() const noexcept { return m_luminanz; }
    std::string ToString() const { return "OpacityMask"; }

private:
    std::shared_ptr<const DrawingList> m_zeichnung;
    bool m_luminanz;
};

// Reference members compare by identity.
struct DrawingCommand {
    DrawingCommandKind Kind = DrawingCommandKind::DrawGeometry;
    std::shared_ptr<const PathGeometry> Geometry;
    std::shared_ptr<const Graphics::Brush> Brush;
    std::shared_ptr<const Graphics::Pen> Pen;
    Matrix Transform;
    double Opacity = 1;
    std::shared_ptr<const Graphics::GlyphRun> GlyphRun;
    std::shared_ptr<const ImageSource> Image;
    BitmapScalingMode Scaling = BitmapScalingMode::Unspecified;
    BlendMode Blend = BlendMode::Normal;
    std::shared_ptr<const OpacityMask> Mask;

    bool operator==(const DrawingCommand& other) const noexcept;
    std::string ToString() const;
};

}
