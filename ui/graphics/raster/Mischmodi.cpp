/*
 * Blends a premultiplied source colour onto a packed pixel, alpha in the top byte, under a chosen
 * blend mode. Mische divides both colours by their alpha, has Mischfarbe mix them, then weights
 * the result by coverage and packs it premultiplied again. Most modes work channel by channel in
 * Kanal, while the hue, saturation, colour and luminosity modes need the whole colour and go
 * through SetSat and SetLum. No state is kept between calls.
 */
#include "ui/graphics/raster/Mischmodi.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Raster {

using Graphics::BlendMode;

namespace {

constexpr float kEinDurch255 = 0.003921569f;

// The weights add up to 1, so adding d to each channel raises the result by d; SetLum and
// ClipColor rely on this.
float Lum(Mischmodi::Farbe c) noexcept
{
    return 0.3f * c.R + 0.59f * c.G + 0.11f * c.B;
}

}

std::uint32_t Mischmodi::Byte(float v) noexcept
{
    const float w = v * 255 + 0.5f;
    // The negated test also catches NaN, which must not reach the integer cast.
    if (!(w >= 1))
        return 0;
    return w >= 255 ? 255u : static_cast<std::uint32_t>(w);
}

std::uint32_t Mischmodi::Mische(std::uint32_t pixel, BlendMode modus, float sr, float sg, float sb, float sa) noexcept
{
    // Also keeps the divisions by sa below from meeting zero.
    if (!(sa > 0))
        return pixel;
    const float da = static_cast<float>(pixel >> 24) * kEinDurch255;
    const float dr = static_cast<float>(pixel >> 16 & 255) * kEinDurch255;
    const float dg = static_cast<float>(pixel >> 8 & 255) * kEinDurch255;
    const float db = static_cast<float>(pixel & 255) * kEinDurch255;
    const Farbe cb = da > 0 ? Farbe { dr / da, dg / da, db / da } : Farbe { 0, 0, 0 };
    const Farbe cs { sr / sa, sg / sa, sb / sa };
    const Farbe b = Mischfarbe(modus, cb, cs);
    // Source alone, backdrop alone, then the overlap. Multiply with sa = 0.5, da = 1, s = 0.25, d
    // = 0.8 mixes 0.5 and 0.8 to 0.4, giving 0.4 + 0.2 = 0.6, byte 153.
    auto kanal = [&](float s, float d, float gemischt) { return Byte(s * (1 - da) + d * (1 - sa) + sa * da * gemischt); };
    return Byte(sa + da - sa * da) << 24 | kanal(sr, dr, b.R) << 16 | kanal(sg, dg, b.G) << 8 | kanal(sb, db, b.B);
}

Mischmodi::Farbe Mischmodi::Mischfarbe(BlendMode modus, Farbe cb, Farbe cs) noexcept
{
    switch (modus) {
    case BlendMode::Hue:
        // SetSat changes the luminosity, so SetLum has to come last.
        return SetLum(SetSat(cs, Sat(cb)), Lum(cb));
    case BlendMode::Saturation:
        return SetLum(SetSat(cb, Sat(cs)), Lum(cb));
    case BlendMode::Color:
        return SetLum(cs, Lum(cb));
    case BlendMode::Luminosity:
        return SetLum(cb, Lum(cs));
    default:
        return { Kanal(modus, cb.R, cs.R), Kanal(modus, cb.G, cs.G), Kanal(modus, cb.B, cs.B) };
    }
}

float Mischmodi::Kanal(BlendMode modus, float cb, float cs) noexcept
{
    switch (modus) {
    case BlendMode::Multiply:
        return cb * cs;
    case BlendMode::Screen:
        return cb + cs - cb * cs;
    case BlendMode::Overlay:
        return HardLight(cs, cb);
    case BlendMode::Darken:
        return std::min(cb, cs);
    case BlendMode::Lighten:
        return std::max(cb, cs);
    case BlendMode::ColorDodge: {
        // Tested before cs, so a black backdrop stays black even under a full source.
        if (cb <= 0)
            return 0;
        const float q = cb / (1 - cs);
        return cs >= 1 || q > 1 ? 1 : q;
    }
    case BlendMode::ColorBurn:
        // The mirror case: a white backdrop stays white even where cs is 0.
        if (cb >= 1)
            return 1;
        if (cs <= 0)
            return 0;
        return 1 - std::min(1.0f, (1 - cb) / cs);
    case BlendMode::HardLight:
        return HardLight(cb, cs);
    case BlendMode::SoftLight:
        return SoftLight(cb, cs);
    case BlendMode::Difference:
        return std::abs(cb - cs);
    case BlendMode::Exclusion:
        return cb + cs - 2 * cb * cs;
    default:
        return cs;
    }
}

float Mischmodi::HardLight(float b, float s) noexcept
{
    // Both branches give b at s = 0.5, so the curve has no jump.
    if (s <= 0.5f)
        return 2 * b * s;
    return (2 * s - 1) + b - (2 * s - 1) * b;
}

float Mischmodi::SoftLight(float b, float s) noexcept
{
    // The two pieces meet at b = 0.25, where both give 0.5.
    const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    if (s <= 0.5f)
        return b - (1 - 2 * s) * b * (1 - b);
    return (2 * s - 1) * (d - b) + b;
}

float Mischmodi::Sat(Farbe c) noexcept
{
    return std::max({ c.R, c.G, c.B }) - std::min({ c.R, c.G, c.B });
}

Mischmodi::Farbe Mischmodi::SetLum(Farbe c, float l) noexcept
{
    const float d = l - Lum(c);
    return ClipColor({ c.R + d, c.G + d, c.B + d });
}

Mischmodi::Farbe Mischmodi::ClipColor(Farbe c) noexcept
{
    const float l = Lum(c);
    const float n = std::min({ c.R, c.G, c.B });
    const float x = std::max({ c.R, c.G, c.B });
    // Pulls the channels toward l until the lowest is 0, which keeps the luminosity.
    if (n < 0 && l - n > 0) {
        auto f = [&](float v) { return ((v - l) * l) / (l - n) + l; };
        c = { f(c.R), f(c.G), f(c.B) };
    }
    // Likewise brings the highest to 1: (1.2, 0.6, 0.6) has l = 0.78 and becomes about (1, 0.686,
    // 0.686).
    if (x > 1 && x - l > 0) {
        auto f = [&](float v) { return ((v - l) * (1 - l)) / (x - l) + l; };
        c = { f(c.R), f(c.G), f(c.B) };
    }
    return c;
}

Mischmodi::Farbe Mischmodi::SetSat(Farbe c, float s) noexcept
{
    const float mx = std::max({ c.R, c.G, c.B });
    const float mn = std::min({ c.R, c.G, c.B });
    // A grey has no spread to stretch, and the division below would be by zero.
    if (mx <= mn)
        return { 0, 0, 0 };
    // Maps the lowest channel to 0 and the highest to s: (0.2, 0.5, 0.8) with s = 0.3 gives (0,
    // 0.15, 0.3).
    auto f = [&](float v) { return v == mx ? s : v == mn ? 0 : (v - mn) * s / (mx - mn); };
    return { f(c.R), f(c.G), f(c.B) };
}

}
