/*
 * Lays out the visible children as one row or one stack. Measure computes the row's width, decides
 * whether it fits and keeps the answer in m_gestapelt; arrange follows that answer without
 * deciding again, so it relies on the last measure. Both passes read the gap and the switches from
 * the theme themselves and leave collapsed children out of count and gaps.
 */
#include "ui/controls/basic/Knopfreihe.h"

#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Zerant::UI {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}

double Knopfreihe::Abstand(const FrameworkElement& element)
{
    double wert = kStandardAbstand;
    if (!element.TryFindResource(ThemeMasse::DialogKnopfAbstand(), wert) || !std::isfinite(wert) || wert < 0)
        return kStandardAbstand;
    return std::min(wert, kGroessterAbstand);
}

bool Knopfreihe::Schalter(const FrameworkElement& element, const RessourcenSchluessel<bool>& schluessel)
{
    bool wert = false;
    return element.TryFindResource(schluessel, wert) && wert;
}

Graphics::Size Knopfreihe::MeasureOverride(double width, double)
{
    const double g = Abstand(*this);
    const bool textknoepfe = Schalter(*this, ThemeMasse::DialogTextknoepfe());
    std::int32_t n = 0;
    double maxW = 0, maxH = 0, sumW = 0, sumH = 0;
    JedesKind([&](UIElement& kind) {
        // Unlimited space lets each child report the size it wants, which the fit test below then
        // holds against the real width.
        kind.Measure(kInf, kInf);
        if (IstZusammengeklappt(kind))
            return;
        const Graphics::Size d = kind.DesiredSize();
        maxW = std::max(maxW, d.Width);
        maxH = std::max(maxH, d.Height);
        sumW += d.Width;
        sumH += d.Height;
        ++n;
    });
    const double luecken = n > 0 ? (n - 1) * g : 0;
    const double zeile = Endlich(luecken + (textknoepfe ? sumW : n * maxW));
    // Three buttons wanting 60, 80 and 70 with a gap of 8 need 2 * 8 + 3 * 80 = 256 at uniform
    // width, but 16 + 210 = 226 as text buttons; with 240 available only the uniform row stacks. A
    // single button stays a row even when it is too wide.
    m_gestapelt = n > 1 && ((Schalter(*this, ThemeMasse::DialogKnoepfeGestapelt()) && n >= 3) || zeile > width);
    if (m_gestapelt)
        return { maxW, Endlich(luecken + sumH) };
    return { zeile, maxH };
}

Graphics::Size Knopfreihe::ArrangeOverride(double width, double height)
{
    const double g = Abstand(*this);
    const bool textknoepfe = Schalter(*this, ThemeMasse::DialogTextknoepfe());
    std::vector<UIElement*> kinder;
    double maxW = 0, sumW = 0;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind)) {
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        kinder.push_back(&kind);
        maxW = std::max(maxW, kind.DesiredSize().Width);
        sumW += kind.DesiredSize().Width;
    });
    const auto n = static_cast<std::int32_t>(kinder.size());
    const double luecken = n > 0 ? (n - 1) * g : 0;

    if (m_gestapelt) {
        double y = 0;
        for (UIElement* kind : kinder) {
            const Graphics::Size d = kind->DesiredSize();
            // The limit keeps a text button wider than the panel from starting left of zero.
            const double breite = textknoepfe ? std::min(d.Width, width) : width;
            kind->Arrange(width - breite, y, breite, d.Height);
            y = Endlich(y + d.Height + g);
        }
        return { width, height };
    }

    double einheitlich = maxW;
    double x = 0;
    if (Schalter(*this, ThemeMasse::DialogTextMittig()) && n > 0) {
        // A width of 316 with three buttons and gaps of 8 gives (316 - 16) / 3 = 100 each.
        einheitlich = std::max(0.0, (width - luecken) / n);
    } else {
        const double alle = textknoepfe ? sumW : n * einheitlich;
        x = std::max(0.0, width - Endlich(luecken + alle));
    }
    // Affects the row only, since the stack has returned above: the first child ends up rightmost.
    if (Schalter(*this, ThemeMasse::DialogBestaetigenZuletzt()))
        std::reverse(kinder.begin(), kinder.end());
    for (UIElement* kind : kinder) {
        const double breite = textknoepfe ? kind->DesiredSize().Width : einheitlich;
        kind->Arrange(x, 0, breite, height);
        x = Endlich(x + breite + g);
    }
    return { width, height };
}

}
