/*
 * Computes the values between the two ends of a transition. Brushes go through MischePinsel, which
 * settles the ends and the non-solid cases first and passes only solid colours on to Mische. The
 * mixed colour then lands in the caller's buffer or, without one, in a new brush.
 */
#include "ui/framework/animation/Interpolationen.h"

#include "ui/framework/animation/PinselPuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Zerant::UI {

namespace {

std::uint8_t Byte(double wert) noexcept
{
    // Halves round to even in the default rounding mode, so 127.5 gives 128. The clamp comes
    // before the cast because converting a double outside the byte range is undefined.
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(wert), 0.0, 255.0));
}

const Graphics::SolidColorBrush* AlsFarbe(const Interpolationen::Pinselzeiger& p) noexcept
{
    return p && p->Art() == Graphics::BrushArt::Solid ? static_cast<const Graphics::SolidColorBrush*>(p.get())
                                                      : nullptr;
}

}

// The sides run independently and t is not clamped: 0 to 40 at 1.1 gives 44.
Thickness Interpolationen::Rand(const Thickness& a, const Thickness& b, double t) noexcept
{
    return {Zahl(a.Left, b.Left, t), Zahl(a.Top, b.Top, t), Zahl(a.Right, b.Right, t), Zahl(a.Bottom, b.Bottom, t)};
}

Interpolationen::Pinselzeiger Interpolationen::Pinsel(
    const Interpolationen::Pinselzeiger& von, const Interpolationen::Pinselzeiger& nach, double t)
{
    return MischePinsel(von, nach, nullptr, t);
}

Interpolationen::Pinselzeiger Interpolationen::MischePinsel(
    const Interpolationen::Pinselzeiger& von, const Interpolationen::Pinselzeiger& nach, PinselPuffer* puffer, double t)
{
    if (!von && !nach)
        return nullptr;
    // Hands back the target object itself, null included, so a finished fade leaves no copy
    // behind.
    if (t >= 1)
        return nach;
    if (t <= 0)
        return von;
    const Graphics::SolidColorBrush* a = AlsFarbe(von);
    const Graphics::SolidColorBrush* b = AlsFarbe(nach);
    if ((von && !a) || (nach && !b))
        return t < 0.5 ? von : nach;
    // A missing side borrows the other's colour at alpha 0. At least one side exists here, so b is
    // set whenever a is null.
    const Graphics::Color anfang = a ? a->Color() : Durchsichtig(b->Color());
    const Graphics::Color ende = b ? b->Color() : Durchsichtig(anfang);
    const Graphics::Color farbe = Mische(anfang, ende, t);
    if (puffer)
        return puffer->Zwischen(farbe);
    return std::make_shared<Graphics::SolidColorBrush>(farbe);
}

Graphics::Color Interpolationen::Mische(Graphics::Color a, Graphics::Color b, double t) noexcept
{
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    // Divided by the unrounded alpha, rounded once at the end.
    const double alpha = a.A + (b.A - a.A) * t;
    // Two transparent ends would otherwise divide by zero below.
    if (alpha <= 0)
        return {};
    const auto kanal = [&](std::uint8_t ca, std::uint8_t cb) {
        const double pa = static_cast<double>(ca) * a.A;
        const double pb = static_cast<double>(cb) * b.A;
        return Byte((pa + (pb - pa) * t) / alpha);
    };
    return {Byte(alpha), kanal(a.R, b.R), kanal(a.G, b.G), kanal(a.B, b.B)};
}

}
