#pragma once
// The separable and non-separable blend modes of W3C Compositing and
// Blending Level 1, composited onto one premultiplied surface word.

#include "ui/graphics/DrawingCommand.h"

#include <cstdint>

namespace Zerant::UI::Raster {

class Mischmodi {
public:
    struct Farbe {
        float R, G, B;
    };

    // The pixel after blending the premultiplied source (sa <= 0: unchanged).
    static std::uint32_t Mische(
        std::uint32_t pixel, Graphics::BlendMode modus, float sr, float sg, float sb, float sa) noexcept;

    static Farbe Mischfarbe(Graphics::BlendMode modus, Farbe cb, Farbe cs) noexcept;
    static float Kanal(Graphics::BlendMode modus, float cb, float cs) noexcept;
    static float HardLight(float b, float s) noexcept;
    static float SoftLight(float b, float s) noexcept;
    static float Sat(Farbe c) noexcept;
    static Farbe SetLum(Farbe c, float l) noexcept;
    static Farbe ClipColor(Farbe c) noexcept;
    static Farbe SetSat(Farbe c, float s) noexcept;
    static std::uint32_t Byte(float v) noexcept;
};

}
