#pragma once
// The interpolation functions of transitions and the colour arithmetic of
// brush fades.

#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/Color.h"

#include <memory>

namespace Zerant::UI {

class PinselPuffer;

class Interpolationen {
public:
    using Pinselzeiger = std::shared_ptr<const Graphics::Brush>;

    Interpolationen() = delete;

    static double Zahl(const double& a, const double& b, double t) noexcept { return (b - a) * t + a; }
    static Thickness Rand(const Thickness& a, const Thickness& b, double t) noexcept;
    // MischePinsel without a buffer; runs recognise it and use their buffer.
    static Pinselzeiger Pinsel(const Pinselzeiger& von, const Pinselzeiger& nach, double t);

    // Solid colours blend premultiplied; other brushes switch at one half.
    static Pinselzeiger MischePinsel(const Pinselzeiger& von, const Pinselzeiger& nach, PinselPuffer* puffer, double t);
    // Premultiplied blend, so a fade to transparent keeps its hue.
    static Graphics::Color Mische(Graphics::Color a, Graphics::Color b, double t) noexcept;
    static Graphics::Color Durchsichtig(Graphics::Color farbe) noexcept
    {
        farbe.A = 0;
        return farbe;
    }
};

}
