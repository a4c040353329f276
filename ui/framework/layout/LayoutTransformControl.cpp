/*
 * Lays out a child under a linear transform so that its transformed bounds, not its own size, take
 * part in layout. The control holds a carrier element, which holds the child and receives the
 * render transform. TransformGeaendert stores the effective matrix in m_wirksam; measure and
 * arrange both turn the outer space into an untransformed size with GroessteFlaeche, then map the
 * carrier's size back through that matrix. Arrange also adds the shift that centres the result.
 */
#include "ui/framework/layout/LayoutTransformControl.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Einzelkind.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double EndlichOderNull(double v) noexcept
{
    return std::isfinite(v) ? v : 0;
}

}

// --- TransformTraeger ---

void TransformTraeger::SetKind(std::shared_ptr<UIElement> kind)
{
    SetzeEinzelkind(*this, m_kind, std::move(kind));
}

bool TransformTraeger::HitTestCore(double, double)
{
    // The carrier itself is not a hit target.
    return false;
}

void TransformTraeger::KindEntfernt(Visual& kind)
{
    // Only the held child clears the pointer; another visual being removed leaves it alone.
    if (&kind == m_kind.get())
        m_kind.reset();
    FrameworkElement::KindEntfernt(kind);
}

// --- LayoutTransformControl ---

const ZerantProperty<Graphics::Matrix>& LayoutTransformControl::LayoutTransformProperty()
{
    static const auto& p = ZerantProperty<Graphics::Matrix>::Register<LayoutTransformControl>("LayoutTransform",
        {.Changed = [](ZerantObject& o, const auto&, const Graphics::Matrix& neu) {
            static_cast<LayoutTransformControl&>(o).TransformGeaendert(neu);
        }});
    return p;
}

LayoutTransformControl::LayoutTransformControl()
    : m_traeger(Neu<TransformTraeger>())
{
    LayoutTransformProperty();
    // The carrier is attached once; SetChild swaps only what lies beneath it.
    AddVisualChild(m_traeger);
}

void LayoutTransformControl::SetChild(std::shared_ptr<UIElement> kind)
{
    PruefeZugriff();
    m_traeger->SetKind(std::move(kind));
}

void LayoutTransformControl::TransformGeaendert(const Graphics::Matrix& neu)
{
    // Translation is dropped because arrange computes its own offset and would otherwise shift the
    // child twice.
    const Graphics::Matrix linear{neu.M11, neu.M12, neu.M21, neu.M22, 0, 0};
    Graphics::Matrix inverse;
    // The inverse serves only as a test. Its entries are checked too, since a nearly singular
    // matrix can invert to infinities.
    const bool brauchbar = linear.TryInvert(inverse) && std::isfinite(inverse.M11) && std::isfinite(inverse.M12) &&
        std::isfinite(inverse.M21) && std::isfinite(inverse.M22);
    m_wirksam = brauchbar ? linear : Graphics::Matrix::Identity();
    // A bad matrix is reported rather than thrown, and layout goes on with the identity.
    if (!brauchbar)
        Anwendung::Melde(std::make_exception_ptr(ArgumentException(
            "Die LayoutTransform des LayoutTransformControl ist singulär oder nicht endlich; sie wirkt wie die "
            "Identität.")));
    InvalidateMeasure();
}

// Finds the x by y rectangle of largest area whose transformed bounds fit w by h, that is a*x +
// c*y <= w and b*x + d*y <= h with absolute matrix entries. For a 45 degree turn in 100x100, all
// entries are about 0.7071 and the result is about 70.71 by 70.71.
Graphics::Size LayoutTransformControl::GroessteFlaeche(const Graphics::Matrix& m, double w, double h) noexcept
{
    // NaN counts as unbounded, negative space as none.
    auto normal = [](double v) { return std::isnan(v) ? kInf : v <= 0 ? 0.0 : v; };
    w = normal(w);
    h = normal(h);
    double a = std::abs(m.M11), c = std::abs(m.M21), b = std::abs(m.M12), d = std::abs(m.M22);
    const double groesstes = std::max({a, b, c, d});
    for (double* v : {&a, &b, &c, &d}) {
        // A quarter turn leaves about 6e-17 where 0 belongs; dividing by that residue would give a
        // huge but finite limit in place of infinity.
        if (*v < 1e-12 * groesstes)
            *v = 0;
    }
    const bool wEndlich = std::isfinite(w), hEndlich = std::isfinite(h);
    double xmax = kInf;
    if (wEndlich && a > 0)
        xmax = std::min(xmax, w / a);
    if (hEndlich && b > 0)
        xmax = std::min(xmax, h / b);
    auto hoehe = [&](double x) {
        double y = kInf;
        if (wEndlich && c > 0)
            y = (w - a * x) / c;
        if (hEndlich && d > 0)
            y = std::min(y, (h - b * x) / d);
        return y;
    };
    auto ergebnis = [](double x, double y) {
        auto seite = [](double v) { return std::isnan(v) || v < 0 ? 0.0 : v; };
        return Graphics::Size{seite(x), seite(y)};
    };
    // Here x has no limit, so its coefficient is 0 in any finite constraint; evaluating at 0
    // avoids 0 * infinity, which is NaN.
    if (std::isinf(xmax))
        return ergebnis(kInf, hoehe(0));
    double bestes = -kInf, gewaehlt = xmax;
    auto versuche = [&](double x) {
        if (std::isnan(x) || x < 0 || x > xmax)
            return;
        const double y = hoehe(x);
        // Unlimited height at zero width counts as area 0, again to keep NaN out of the
        // comparison.
        const double flaeche = std::isinf(y) ? (x != 0 ? kInf : 0) : x * std::max(0.0, y);
        if (flaeche > bestes) {
            bestes = flaeche;
            gewaehlt = x;
        }
    };
    versuche(xmax);
    // The area can peak where both limits meet, or at the top of either limit's parabola: x * (w -
    // a*x) / c is largest at x = w / (2a). Candidates beyond xmax are discarded.
    if (wEndlich && hEndlich && a * d - b * c != 0)
        versuche((w * d - h * c) / (a * d - b * c));
    if (wEndlich && a > 0 && c > 0)
        versuche(w / (2 * a));
    if (hEndlich && b > 0 && d > 0)
        versuche(h / (2 * b));
    return ergebnis(gewaehlt, hoehe(gewaehlt));
}

Graphics::Size LayoutTransformControl::MeasureOverride(double width, double height)
{
    const Graphics::Size platz = GroessteFlaeche(m_wirksam, width, height);
    m_traeger->Measure(platz.Width, platz.Height);
    const Graphics::Size d = m_traeger->DesiredSize();
    const Graphics::Rect box = Transformiere(m_wirksam, {0, 0, d.Width, d.Height});
    return {EndlichOderNull(box.Width), EndlichOderNull(box.Height)};
}

Graphics::Size LayoutTransformControl::ArrangeOverride(double width, double height)
{
    Graphics::Size kind = m_traeger->DesiredSize();
    const Graphics::Size passend = GroessteFlaeche(m_wirksam, width, height);
    // The child grows to the fitting size only if its desired size fits in both directions;
    // otherwise it keeps the desired size and may overhang.
    if (std::isfinite(passend.Width) && std::isfinite(passend.Height) && kind.Width <= passend.Width &&
        kind.Height <= passend.Height)
        kind = passend;
    const Graphics::Rect box = Transformiere(m_wirksam, {0, 0, kind.Width, kind.Height});
    // Subtracting box.X undoes the displacement of the turn itself: a 50x200 child turned into a
    // 200x50 slot may have its box start at -200, giving ox = 0 + 200.
    const double ox = EndlichOderNull((width - box.Width) * 0.5 - box.X);
    const double oy = EndlichOderNull((height - box.Height) * 0.5 - box.Y);
    m_traeger->Arrange(0, 0, kind.Width, kind.Height);
    // The shift is multiplied on the right so that it acts after the linear part, in the control's
    // coordinates.
    const Graphics::Matrix transform = m_wirksam * Graphics::Matrix::CreateTranslation(ox, oy);
    // An unchanged matrix is not written again, sparing a property change on repeated arranges.
    if (!(m_traeger->RenderTransform() == transform))
        m_traeger->SetRenderTransform(transform);
    return {width, height};
}

}
