/*
 * Lays out a thumb and two page areas along one axis and converts thumb movement back into values.
 * Property changes invalidate measure or arrange; Masse then derives track length, thumb length
 * and range. ArrangeOverride uses these to place the parts, and WertFuerVerschiebung uses the same
 * figures for the reverse conversion, so a dragged thumb and its value stay in step.
 */
#include "ui/controls/basic/Track.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Passing true for messen is for properties that change the desired size, as orientation does; the
// others only move or resize parts inside the given area. A null validator is passed where no
// value needs refusing.
template <typename T>
const ZerantProperty<T>& Eigenschaft(const char* name, T standard, bool (*gueltig)(const T&), bool messen)
{
    return ZerantProperty<T>::template Register<Track>(name,
        {.DefaultValue = standard,
            .Changed =
                [messen](ZerantObject& o, const T&, const T&) {
                    auto& t = static_cast<Track&>(o);
                    messen ? t.InvalidateMeasure() : t.InvalidateArrange();
                },
            .Validate = gueltig});
}

bool Endlich(const double& v)
{
    return std::isfinite(v);
}

}

const ZerantProperty<Orientation>& Track::OrientationProperty()
{
    static const auto& p = Eigenschaft<UI::Orientation>("Orientation", UI::Orientation::Vertical,
        [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) < 2; }, true);
    return p;
}

const ZerantProperty<double>& Track::MinimumProperty()
{
    static const auto& p = Eigenschaft<double>("Minimum", 0, Endlich, false);
    return p;
}

const ZerantProperty<double>& Track::MaximumProperty()
{
    static const auto& p = Eigenschaft<double>("Maximum", 1, Endlich, false);
    return p;
}

const ZerantProperty<double>& Track::ValueProperty()
{
    static const auto& p = Eigenschaft<double>("Value", 0, Endlich, false);
    return p;
}

const ZerantProperty<double>& Track::ViewportSizeProperty()
{
    // NaN must pass here although Endlich refuses it elsewhere, because it selects the thumb's own
    // desired length.
    static const auto& p = Eigenschaft<double>("ViewportSize", std::numeric_limits<double>::quiet_NaN(),
        [](const double& v) { return std::isnan(v) || (std::isfinite(v) && v >= 0); }, false);
    return p;
}

const ZerantProperty<bool>& Track::IsDirectionReversedProperty()
{
    static const auto& p = Eigenschaft<bool>("IsDirectionReversed", false, nullptr, false);
    return p;
}

Track::Track()
{
    OrientationProperty();
    MinimumProperty();
    MaximumProperty();
    ValueProperty();
    ViewportSizeProperty();
    IsDirectionReversedProperty();
}

template <typename T>
void Track::Tausche(std::shared_ptr<T>& platz, std::shared_ptr<T> neu)
{
    PruefeZugriff();
    if (neu == platz)
        return;
    // The new part is added before the old one is removed, so if adding throws, the slot and the
    // old part are unchanged.
    if (neu)
        AddVisualChild(neu);
    if (platz)
        RemoveVisualChild(platz.get());
    platz = neu;
    // The thumb stays the last child: drawn over the page areas, hit first.
    if (m_griff && neu && static_cast<Visual*>(neu.get()) != static_cast<Visual*>(m_griff.get())) {
        const std::shared_ptr<Thumb> griff = m_griff;
        RemoveVisualChild(griff.get());
        AddVisualChild(griff);
    }
    InvalidateMeasure();
}

void Track::SetGriff(std::shared_ptr<Thumb> griff)
{
    Tausche(m_griff, std::move(griff));
}

void Track::SetSeiteZurueck(std::shared_ptr<RepeatButton> seite)
{
    Tausche(m_zurueck, std::move(seite));
}

void Track::SetSeiteVor(std::shared_ptr<RepeatButton> seite)
{
    Tausche(m_vor, std::move(seite));
}

Track::Abmessungen Track::Masse(double width, double height) const
{
    const bool senkrecht = Orientation() == UI::Orientation::Vertical;
    const double laenge = senkrecht ? height : width;
    double bereich = Maximum() - Minimum();
    // A Maximum below Minimum, or a difference that overflows, counts as an empty range.
    if (!std::isfinite(bereich) || bereich < 0)
        bereich = 0;
    double griff = 0;
    const double sichtbar = ViewportSize();
    if (std::isnan(sichtbar)) {
        if (m_griff)
            griff = senkrecht ? m_griff->DesiredSize().Height : m_griff->DesiredSize().Width;
    } else {
        const double summe = bereich + sichtbar;
        // The thumb takes the viewport's share of the whole extent: length 200, range 300 and
        // viewport 100 give 200 * 100 / 400 = 50. When range and viewport are both zero, it fills
        // the track.
        griff = summe > 0 && std::isfinite(summe) ? laenge * sichtbar / summe : laenge;
    }
    if (!std::isfinite(griff))
        griff = laenge;
    // The inner minimum lets a track shorter than kGriffMindestens win: on a track of 5 the thumb
    // is 5, not 8.
    griff = std::min(std::max(griff, std::min(laenge, kGriffMindestens)), laenge);
    return {laenge, griff, bereich};
}

double Track::WertFuerVerschiebung(double dx, double dy) const
{
    const Abmessungen m = Masse(RenderWidth(), RenderHeight());
    const double d = Orientation() == UI::Orientation::Vertical ? dy : dx;
    // A thumb that fills the track has no room to move, so the result is 0 and the division below
    // never sees a zero divisor.
    if (m.Laenge - m.Griff <= 0 || m.Bereich <= 0 || !std::isfinite(d))
        return 0;
    // Only the free length counts: with length 200, thumb 50 and range 300, a move of 30 gives 30
    // * 300 / 150 = 60.
    double wert = d * m.Bereich / (m.Laenge - m.Griff);
    if (IsDirectionReversed())
        wert = -wert;
    return std::isfinite(wert) ? wert : 0;
}

Graphics::Size Track::MeasureOverride(double width, double height)
{
    double breite = 0;
    double hoehe = 0;
    for (UIElement* teil : {static_cast<UIElement*>(m_zurueck.get()), static_cast<UIElement*>(m_vor.get()),
             static_cast<UIElement*>(m_griff.get())}) {
        if (teil == nullptr)
            continue;
        teil->Measure(width, height);
        breite = std::max(breite, teil->DesiredSize().Width);
        hoehe = std::max(hoehe, teil->DesiredSize().Height);
    }
    // Along its axis the track asks for nothing.
    return Orientation() == UI::Orientation::Vertical ? Graphics::Size{breite, 0} : Graphics::Size{0, hoehe};
}

Graphics::Size Track::ArrangeOverride(double width, double height)
{
    const Abmessungen m = Masse(width, height);
    double anteil = 0;
    if (m.Bereich > 0)
        anteil = std::clamp((Value() - Minimum()) / m.Bereich, 0.0, 1.0);
    if (std::isnan(anteil))
        anteil = 0;
    const bool umgekehrt = IsDirectionReversed();
    // With a free length of 150 and a quarter of the range reached, the thumb starts at 37.5, or
    // at 112.5 when reversed.
    const double versatz = (m.Laenge - m.Griff) * (umgekehrt ? 1 - anteil : anteil);
    const bool senkrecht = Orientation() == UI::Orientation::Vertical;
    const auto lege = [&](UIElement* teil, double anfang, double laenge) {
        if (teil == nullptr)
            return;
        // Rounding can leave the last area slightly negative, so lengths are held at zero.
        laenge = std::max(laenge, 0.0);
        if (senkrecht)
            teil->Arrange(0, anfang, width, laenge);
        else
            teil->Arrange(anfang, 0, laenge, height);
    };
    // Reversing swaps the two areas along with the thumb's offset, so m_zurueck stays on the
    // Minimum side. The three parts together cover the track without gaps.
    lege(umgekehrt ? m_vor.get() : m_zurueck.get(), 0, versatz);
    lege(m_griff.get(), versatz, m.Griff);
    lege(umgekehrt ? m_zurueck.get() : m_vor.get(), versatz + m.Griff, m.Laenge - versatz - m.Griff);
    return {width, height};
}

}
