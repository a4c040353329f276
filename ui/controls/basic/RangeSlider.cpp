/*
 * Builds and lays out a slider with two thumbs that mark a lower and an upper value. The static
 * accessors register the properties once, and Baue assembles the template: tick bars for both
 * sides and a track holding rail, fill and thumbs, with sizes and brushes bound to the control and
 * the theme. The track does the geometry, turning both values into positions whenever it is
 * arranged. Changes of orientation or direction only invalidate that track, so without one they
 * have nothing to do.
 */
#include "ui/controls/basic/RangeSlider.h"
#include "ui/accessibility/RangeBaseAutomationPeer.h"

#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

constexpr double kGriff = 12;
constexpr double kDicke = 4;

bool Endlich(const double& v)
{
    return std::isfinite(v);
}

bool NichtNegativ(const double& v)
{
    return std::isfinite(v) && v >= 0;
}

// For properties that need no more than a default and a check; without pruefe, Validate stays
// unset. Each call registers, so the callers keep the result in a static.
template <typename T>
const ZerantProperty<T>& Eigenschaft(const char* name, T standard, bool (*pruefe)(const T&) = nullptr)
{
    PropertyMetadata<T> m{.DefaultValue = standard};
    if (pruefe)
        m.Validate = pruefe;
    return ZerantProperty<T>::template Register<RangeSlider>(name, std::move(m));
}

double Griffgroesse(const Control& c)
{
    double g = kGriff;
    // A missing, non-finite or negative size falls back to kGriff, while 0 is accepted. The reset
    // is needed because the lookup may have written an unusable number into g.
    if (!c.TryFindResource(ThemeMasse::BereichsreglerGriffGroesse(), g) || !std::isfinite(g) || g < 0)
        g = kGriff;
    return g;
}

bool Senkrecht(const Control& c)
{
    return c.GetValue(RangeSlider::OrientationProperty()) == Orientation::Vertical;
}

// The disabled rail and fill, or none without the theme's brush.
Pinsel SpurAus(const Control& c)
{
    Pinsel p;
    if (!c.TryFindResource(ThemeFarben::BereichsreglerSpurAus(), p))
        p = nullptr;
    return p;
}

}

const ZerantProperty<double>& RangeSlider::MinimumProperty()
{
    static const auto& p = Eigenschaft<double>("Minimum", 0, &Endlich);
    return p;
}

const ZerantProperty<double>& RangeSlider::MaximumProperty()
{
    static const auto& p = Eigenschaft<double>("Maximum", 100, &Endlich);
    return p;
}

const ZerantProperty<double>& RangeSlider::LowerValueProperty()
{
    // Registered without check or coercion, so the value may lie outside the range or above
    // UpperValue; the track copes with that when it places the thumbs.
    static const auto& p = Eigenschaft<double>("LowerValue", 0);
    return p;
}

const ZerantProperty<double>& RangeSlider::UpperValueProperty()
{
    static const auto& p = Eigenschaft<double>("UpperValue", 100);
    return p;
}

const ZerantProperty<double>& RangeSlider::MinSeparationProperty()
{
    static const auto& p = ZerantProperty<double>::Register<RangeSlider>("MinSeparation",
        {.Coerce = [](ZerantObject&, const double& v) { return std::isfinite(v) && v > 0 ? v : 0.0; }});
    return p;
}

const ZerantProperty<double>& RangeSlider::SmallChangeProperty()
{
    static const auto& p = Eigenschaft<double>("SmallChange", 1, &NichtNegativ);
    return p;
}

const ZerantProperty<double>& RangeSlider::LargeChangeProperty()
{
    static const auto& p = Eigenschaft<double>("LargeChange", 10, &NichtNegativ);
    return p;
}

const ZerantProperty<double>& RangeSlider::TickFrequencyProperty()
{
    static const auto& p = Eigenschaft<double>("TickFrequency", 1, &NichtNegativ);
    return p;
}

const ZerantProperty<TickPlacement>& RangeSlider::TickPlacementProperty()
{
    static const auto& p = Eigenschaft<UI::TickPlacement>("TickPlacement", UI::TickPlacement::None,
        [](const UI::TickPlacement& v) { return static_cast<std::uint8_t>(v) < 4; });
    return p;
}

const ZerantProperty<bool>& RangeSlider::IsSnapToTickEnabledProperty()
{
    static const auto& p = Eigenschaft<bool>("IsSnapToTickEnabled", false);
    return p;
}

const ZerantProperty<Orientation>& RangeSlider::OrientationProperty()
{
    static const auto& p = ZerantProperty<UI::Orientation>::Register<RangeSlider>("Orientation",
        {.DefaultValue = UI::Orientation::Horizontal,
            .Changed =
                [](ZerantObject& o, const auto&, const auto&) {
                    // Turning swaps the track's length and thickness, so its desired size changes
                    // and arranging alone would not do.
                    if (Doppelbahn* bahn = static_cast<RangeSlider&>(o).Bahn())
                        bahn->InvalidateMeasure();
                },
            .Validate = [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) < 2; }});
    return p;
}

const ZerantProperty<bool>& RangeSlider::IsDirectionReversedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<RangeSlider>("IsDirectionReversed",
        {.Changed = [](ZerantObject& o, const bool&, const bool&) {
            // Mirroring only moves the parts; the desired size stays, so no measure is needed.
            if (Doppelbahn* bahn = static_cast<RangeSlider&>(o).Bahn())
                bahn->InvalidateArrange();
        }});
    return p;
}

void RangeSlider::Registriere()
{
    static const bool einmal = [] {
        MinimumProperty();
        MaximumProperty();
        LowerValueProperty();
        UpperValueProperty();
        MinSeparationProperty();
        SmallChangeProperty();
        LargeChangeProperty();
        TickFrequencyProperty();
        TickPlacementProperty();
        IsSnapToTickEnabledProperty();
        OrientationProperty();
        IsDirectionReversedProperty();
        return true;
    }();
    (void)einmal;
}

RangeSlider::RangeSlider()
{
    Registriere();
}

bool RangeSlider::Umgekehrt(const Control& regler)
{
    // Screen y grows downwards, so an upright slider is mirrored to have its minimum at the
    // bottom. Vertical and not reversed gives false != true, hence mirrored; vertical and reversed
    // gives true != true, so the minimum is on top. Horizontal follows the flag alone.
    return regler.GetValue(IsDirectionReversedProperty()) != Senkrecht(regler);
}

std::shared_ptr<TickBar> RangeSlider::Teilstriche(VorlagenKontext* k, UI::TickPlacement platz)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    // One bar stands for one side, so a placement other than these two is refused.
    if (platz != UI::TickPlacement::TopLeft && platz != UI::TickPlacement::BottomRight)
        throw ArgumentOutOfRangeException("platz");
    auto striche = Neu<TickBar>();
    striche->SetMargin(Thickness{});
    k->Binde<double>(striche.get(), &TickBar::ReservedSpaceProperty(), nullptr, [](Control& c) { return Griffgroesse(c); }, nullptr);
    k->Binde(striche.get(), &TickBar::MinimumProperty(), &MinimumProperty());
    k->Binde(striche.get(), &TickBar::MaximumProperty(), &MaximumProperty());
    k->Binde(striche.get(), &TickBar::TickFrequencyProperty(), &TickFrequencyProperty());
    k->Binde(striche.get(), &TickBar::OrientationProperty(), &OrientationProperty());
    // Both properties are listed as triggers because Umgekehrt reads both; with one left out, the
    // ticks would keep their old direction after it changed.
    k->Binde<bool>(striche.get(), &TickBar::IsDirectionReversedProperty(), nullptr,
        [](Control& c) { return Umgekehrt(c); }, nullptr, {&OrientationProperty(), &IsDirectionReversedProperty()});
    k->Binde<Pinsel>(
        striche.get(), &TickBar::FillProperty(), nullptr,
        [](Control& c) {
            Pinsel p;
            if (c.TryFindResource(ThemeFarben::TextSekundaer(), p) && p)
                return p;
            return TextElement::WirksamerVordergrund(c);
        },
        nullptr, {&TextElement::ForegroundProperty()});
    Slider::Strichlage(*k, *striche, platz, TickPlacementProperty(), OrientationProperty());
    return striche;
}

std::shared_ptr<UIElement> RangeSlider::Baue(VorlagenKontext* k, std::shared_ptr<const ControlTemplate> griffVorlage)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    // Checked before the static cast below, which would not notice a control of another type.
    if (!k->Control().LaufzeitTyp().IstGleichOderAbgeleitet(kTyp))
        throw ArgumentException("k");
    const auto regler = std::static_pointer_cast<RangeSlider>(k->Control().shared_from_this());
    auto unten = k->Teil("PART_LowerThumb", Neu<BereichsGriff>(regler, true));
    auto oben = k->Teil("PART_UpperThumb", Neu<BereichsGriff>(regler, false));
    for (BereichsGriff* griff : {unten.get(), oben.get()}) {
        if (griffVorlage)
            griff->SetTemplate(griffVorlage);
        // One size for width and height keeps the thumbs square and alike, which the track's
        // measuring relies on.
        for (const auto* seite : {&FrameworkElement::WidthProperty(), &FrameworkElement::HeightProperty()})
            k->Binde<double>(griff, seite, nullptr, [](Control& c) { return Griffgroesse(c); }, nullptr);
    }
    auto schiene = Neu<Border>();
    // IsEnabled is a trigger here and for the fill, since it decides between the control's own
    // brush and the disabled one.
    k->Binde<Pinsel>(
        schiene.get(), &Border::BackgroundProperty(), nullptr,
        [](Control& c) { return c.IsEnabled() ? c.Background() : SpurAus(c); }, nullptr,
        {&UIElement::IsEnabledProperty(), &Control::BackgroundProperty()});
    auto fuellung = Neu<Border>();
    k->Binde<Pinsel>(
        fuellung.get(), &Border::BackgroundProperty(), nullptr,
        [](Control& c) { return c.IsEnabled() ? TextElement::WirksamerVordergrund(c) : SpurAus(c); }, nullptr,
        {&UIElement::IsEnabledProperty(), &TextElement::ForegroundProperty()});
    auto bahn = k->Teil("PART_Track", Neu<Doppelbahn>(regler, schiene, fuellung, unten, oben));
    auto wurzel = Neu<DockPanel>();
    // Both bars are built whatever TickPlacement says; Strichlage gets the property itself, not
    // its present value.
    for (const UI::TickPlacement platz : {UI::TickPlacement::TopLeft, UI::TickPlacement::BottomRight})
        wurzel->FuegeHinzu(Teilstriche(k, platz));
    wurzel->FuegeHinzu(bahn);
    return wurzel;
}

std::shared_ptr<const ControlTemplate> RangeSlider::StandardVorlage() const
{
    // One template object serves every slider that uses the default. Baue runs with each control's
    // own context, so nothing of a single slider may be captured here.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<RangeSlider>([](RangeSlider&, VorlagenKontext& k) { return Baue(&k); });
    return vorlage;
}

void RangeSlider::OnApplyTemplate()
{
    m_bahn = GetTemplateChild<Doppelbahn>("PART_Track");
}

// --- Thumb and track ---

BereichsGriff::BereichsGriff(const std::shared_ptr<RangeSlider>& regler, bool unten)
    : m_regler(regler)
    , m_unten(unten)
{
}

Doppelbahn::Doppelbahn(const std::shared_ptr<RangeSlider>& regler, std::shared_ptr<FrameworkElement> schiene,
    std::shared_ptr<FrameworkElement> fuellung, std::shared_ptr<BereichsGriff> unten, std::shared_ptr<BereichsGriff> oben)
    : m_regler(regler)
    , m_schiene(std::move(schiene))
    , m_fuellung(std::move(fuellung))
    , m_unten(std::move(unten))
    , m_oben(std::move(oben))
{
    // The child order is rail, fill, lower thumb, upper thumb; painted in that order, the thumbs
    // cover the fill and the upper one lies on top where they meet.
    for (const std::shared_ptr<FrameworkElement>& kind :
        {m_schiene, m_fuellung, std::static_pointer_cast<FrameworkElement>(m_unten),
            std::static_pointer_cast<FrameworkElement>(m_oben)})
        AddVisualChild(kind);
}

bool Doppelbahn::HitTestCore(double x, double y)
{
    // The whole area counts, not just the thin rail, so a press beside the rail still hits the
    // track. The far edges are outside: at width 100, x = 0 hits and x = 100 does not.
    return 0 <= x && x < RenderWidth() && 0 <= y && y < RenderHeight();
}

double Doppelbahn::Dicke() const
{
    const std::shared_ptr<RangeSlider> regler = m_regler.lock();
    double d = kDicke;
    if (!regler || !regler->TryFindResource(ThemeMasse::BereichsreglerDicke(), d) || !std::isfinite(d) || d < 0)
        d = kDicke;
    return d;
}

Graphics::Size Doppelbahn::MeasureOverride(double width, double height)
{
    for (FrameworkElement* kind : {m_schiene.get(), m_fuellung.get(), static_cast<FrameworkElement*>(m_unten.get()),
             static_cast<FrameworkElement*>(m_oben.get())})
        kind->Measure(width, height);
    const std::shared_ptr<RangeSlider> regler = m_regler.lock();
    const bool senkrecht = regler && regler->Orientation() == Orientation::Vertical;
    const Graphics::Size g = m_unten->DesiredSize();
    // Thumbs of 12 by 12 and a rail of 4 give 12 across and 2 * 12 = 24 along, room for both
    // thumbs side by side. Only the lower thumb is asked, standing for both.
    const double quer = std::max({g.Width, g.Height, Dicke()});
    const double laengs = 2 * std::max(g.Width, g.Height);
    return senkrecht ? Graphics::Size{quer, laengs} : Graphics::Size{laengs, quer};
}

// The thumbs' middles run between half a thumb from either end; the rail
// runs there too, the fill between the two thumbs.
Graphics::Size Doppelbahn::ArrangeOverride(double width, double height)
{
    const std::shared_ptr<RangeSlider> regler = m_regler.lock();
    if (!regler)
        return {width, height};
    const bool senkrecht = regler->Orientation() == Orientation::Vertical;
    const bool umgekehrt = RangeSlider::Umgekehrt(*regler);
    const double laenge = senkrecht ? height : width, quer = senkrecht ? width : height;
    const Graphics::Size g = m_unten->DesiredSize();
    const double griff = senkrecht ? g.Height : g.Width, griffQuer = senkrecht ? g.Width : g.Height;
    // A length of 212 and a thumb of 12 leave 200 for the middle to travel; a track shorter than
    // its thumb leaves 0.
    const double weg = std::max(laenge - griff, 0.0);
    const double r = regler->Maximum() - regler->Minimum();
    const auto mitte = [&](double wert) {
        // On that track with a range of 0 to 100, the value 25 gives t = 0.25 and a middle at 6 +
        // 50 = 56, or 6 + 150 = 156 when mirrored. An empty or inverted range and a non-finite
        // value give t = 0, so nothing is divided by zero.
        const double t = r > 0 && std::isfinite(wert) ? std::clamp((wert - regler->Minimum()) / r, 0.0, 1.0) : 0.0;
        return griff / 2 + weg * (umgekehrt ? 1 - t : t);
    };
    // Limited to the room across, so that the offset q in lege does not turn negative.
    const double d = std::min(Dicke(), quer);
    const double a = mitte(regler->LowerValue()), b = mitte(regler->UpperValue());
    const auto lege = [&](FrameworkElement& e, double von, double bis, double dicke) {
        // When mirrored, the lower value lies farther along than the upper one, so the ends are
        // sorted here: 156 and 106 give start 106 and length 50.
        const double lo = std::min(von, bis), l = std::abs(bis - von), q = (quer - dicke) / 2;
        if (senkrecht)
            e.Arrange(q, lo, dicke, l);
        else
            e.Arrange(lo, q, l, dicke);
    };
    lege(*m_schiene, griff / 2, griff / 2 + weg, d);
    lege(*m_fuellung, a, b, d);
    // A middle at 56 puts a thumb of 12 at 50 to 62.
    lege(*m_unten, a - griff / 2, a + griff / 2, griffQuer);
    lege(*m_oben, b - griff / 2, b + griff / 2, griffQuer);
    return {width, height};
}

std::unique_ptr<AutomationPeer> BereichsGriff::OnCreateAutomationPeer()
{
    // Each thumb has a peer of its own, so accessibility clients can tell the two apart.
    return std::make_unique<Automation::BereichsGriffAutomationPeer>(*this);
}

}
