/*
 * Draws the two passive parts of a slider, the tick marks and the rail. Every property is
 * registered through Eigenschaft, which ties a change to a repaint and optionally attaches a
 * validity check. The checks look at single values only; combinations such as a Maximum below
 * Minimum are accepted and sorted out in OnRender. Positions are computed from the current
 * properties at each render and nothing is cached between renders.
 */
#include "ui/controls/basic/TickBar.h"

#include "ui/controls/basic/Slider.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

// Requests a repaint only, not a new layout. The cast requires that owners registered through
// Eigenschaft derive from FrameworkElement.
template <typename T>
void Neuzeichnen(ZerantObject& o, const T&, const T&)
{
    static_cast<FrameworkElement&>(o).InvalidateVisual();
}

bool Endlich(const double& v)
{
    return std::isfinite(v);
}

bool NichtNegativ(const double& v)
{
    return std::isfinite(v) && v >= 0;
}

// Admits the values 0 and 1, so a number such as 2 cast to the enum is rejected.
bool Achse(const UI::Orientation& v)
{
    return static_cast<std::uint8_t>(v) < 2;
}

// E is the owning type, and T follows from the default value. Each call registers anew, so callers
// keep the result in a function-local static. Without a check, Validate stays unset.
template <typename E, typename T>
const ZerantProperty<T>& Eigenschaft(const char* name, T standard, bool (*pruefe)(const T&) = nullptr)
{
    PropertyMetadata<T> m{.DefaultValue = standard, .Changed = &Neuzeichnen<T>};
    if (pruefe)
        m.Validate = pruefe;
    return ZerantProperty<T>::template Register<E>(name, std::move(m));
}

using Pinsel = std::shared_ptr<const Graphics::Brush>;

}

const ZerantProperty<double>& TickBar::MinimumProperty()
{
    static const auto& p = Eigenschaft<TickBar>("Minimum", 0.0, &Endlich);
    return p;
}

// Not compared with Minimum, so the two can be set in either order, even if the range is briefly
// reversed.
const ZerantProperty<double>& TickBar::MaximumProperty()
{
    static const auto& p = Eigenschaft<TickBar>("Maximum", 1.0, &Endlich);
    return p;
}

const ZerantProperty<double>& TickBar::TickFrequencyProperty()
{
    static const auto& p = Eigenschaft<TickBar>("TickFrequency", 1.0, &NichtNegativ);
    return p;
}

const ZerantProperty<double>& TickBar::ReservedSpaceProperty()
{
    static const auto& p = Eigenschaft<TickBar>("ReservedSpace", 0.0, &NichtNegativ);
    return p;
}

const ZerantProperty<Orientation>& TickBar::OrientationProperty()
{
    static const auto& p = Eigenschaft<TickBar>("Orientation", UI::Orientation::Horizontal, &Achse);
    return p;
}

const ZerantProperty<bool>& TickBar::IsDirectionReversedProperty()
{
    static const auto& p = Eigenschaft<TickBar>("IsDirectionReversed", false);
    return p;
}

const ZerantProperty<Pinsel>& TickBar::FillProperty()
{
    static const auto& p = Eigenschaft<TickBar>("Fill", Pinsel{});
    return p;
}

TickBar::TickBar()
{
    static const bool einmal = [] {
        MinimumProperty();
        MaximumProperty();
        TickFrequencyProperty();
        ReservedSpaceProperty();
        OrientationProperty();
        IsDirectionReversedProperty();
        FillProperty();
        return true;
    }();
    (void)einmal;
}

void TickBar::OnRender(Graphics::DrawingContext& kontext)
{
    const Pinsel fill = Fill();
    const double f = TickFrequency();
    const double r = Maximum() - Minimum();
    // Written as negated comparisons so that NaN fails too. A frequency of 0 means no ticks, and
    // the division below never sees it.
    if (!fill || !(f > 0) || !(r > 0))
        return;
    // The small addend rescues ticks lost to rounding: 0.3 / 0.1 gives 2.9999999999999996, whose
    // floor would be 2 and would drop the tick at the maximum.
    const double n = std::floor(r / f + 1e-9);
    // There are n + 1 ticks, as both ends count. Beyond the limit nothing is drawn at all: 999
    // steps give 1000 lines, 1000 steps give none. This also stops an infinite n before the cast
    // to int.
    if (!(n + 1 <= kMaxStriche))
        return;
    const bool senkrecht = Orientation() == UI::Orientation::Vertical;
    const double laenge = senkrecht ? RenderHeight() : RenderWidth();
    const double dicke = senkrecht ? RenderWidth() : RenderHeight();
    // Half of the reserved space goes to each end. Limiting it to the length keeps the remaining
    // span from turning negative.
    const double e = std::min(ReservedSpace(), laenge) * 0.5;
    const bool umgekehrt = IsDirectionReversed();
    for (int i = 0; i <= static_cast<int>(n); ++i) {
        const double t = i * f / r;
        // With length 210, reserved space 10, range 10 and frequency 2, e is 5 and the tick for i
        // = 1 has t = 0.2. It lands at 5 + 200 * 0.2 = 45, or at 165 when reversed. If the range
        // is no multiple of the frequency, no tick falls on Maximum.
        const double p = e + (laenge - 2 * e) * (umgekehrt ? 1 - t : t);
        // The half unit centres the line, which is 1 unit thick, on p.
        if (senkrecht)
            kontext.DrawRectangle(fill, nullptr, 0, p - 0.5, dicke, 1);
        else
            kontext.DrawRectangle(fill, nullptr, p - 0.5, 0, 1, dicke);
    }
}

bool TickBar::HitTestCore(double, double)
{
    return false;
}

// --- Rail ---

const ZerantProperty<Pinsel>& Schiene::FuellungProperty()
{
    static const auto& p = Eigenschaft<Schiene>("Fuellung", Pinsel{});
    return p;
}

const ZerantProperty<double>& Schiene::DickeProperty()
{
    static const auto& p = Eigenschaft<Schiene>("Dicke", 4.0, &NichtNegativ);
    return p;
}

Schiene::Schiene()
{
    static const bool einmal = [] {
        FuellungProperty();
        DickeProperty();
        return true;
    }();
    (void)einmal;
}

std::optional<Orientation> Schiene::Achse() const
{
    // The search starts at the parent and stops at the nearest slider; types derived from Slider
    // count as well.
    const Visual* v = VisualParent();
    for (int tiefe = 0; v != nullptr && tiefe < 32; ++tiefe, v = v->VisualParent()) {
        if (v->LaufzeitTyp().IstGleichOderAbgeleitet(Slider::kTyp))
            return static_cast<const Slider*>(v)->Orientation();
    }
    return std::nullopt;
}

void Schiene::OnRender(Graphics::DrawingContext& kontext)
{
    const Pinsel fuellung = Fuellung();
    const double w = RenderWidth(), h = RenderHeight(), d = Dicke();
    if (!fuellung || !(w > 0) || !(h > 0) || !(d > 0))
        return;
    const std::optional<UI::Orientation> achse = Achse();
    // The slider's axis wins over the shape, so a short vertical slider keeps a vertical rail.
    // Without a slider, a square area is treated as horizontal.
    const bool senkrecht = achse ? *achse == UI::Orientation::Vertical : w < h;
    // Half the thickness makes the ends semicircles. A horizontal rail with height 20 and Dicke 4
    // starts at 8, is 4 high and has radius 2.
    const double radius = d * 0.5;
    if (senkrecht)
        kontext.DrawRoundedRectangle(fuellung, nullptr, (w - d) * 0.5, 0, std::min(d, w), h, radius, radius);
    else
        kontext.DrawRoundedRectangle(fuellung, nullptr, 0, (h - d) * 0.5, w, std::min(d, h), radius, radius);
}

}
