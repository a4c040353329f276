/*
 * Shows progress as an indicator in a track: its width follows the value, or, when indeterminate,
 * a piece of fixed share slides across. The template makes both parts and ArrangeOverride sizes
 * and moves them. For the slide, arranging registers m_lauf with the input management; each beat
 * reaches Schritt, which sets m_phase and invalidates the arrange again. Schritt returns false
 * once the bar is hidden, detached, determinate or under reduced motion. An m_start of -1 makes
 * the next beat the start of a new cycle.
 */
#include "ui/controls/basic/ProgressBar.h"
#include "ui/accessibility/RangeBaseAutomationPeer.h"

#include "ui/controls/text/TextElement.h"
#include "ui/framework/animation/Bewegung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

const Pinsel& SpurGrau()
{
    static const Pinsel p = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0x40, 0x80, 0x80, 0x80});
    return p;
}

// NaN counts as equal to NaN: a size that stays unknown rebuilds nothing.
bool Gleich(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <typename T>
void SetzeWennAnders(UIElement& ziel, const ZerantProperty<T>& p, const T& wert)
{
    // ArrangeOverride sets properties that can themselves affect layout. Skipping equal values
    // means that an arrange with the same outcome causes no further change.
    if (!(ziel.GetValue(p) == wert))
        ziel.SetValue(p, wert);
}

}

class ProgressBar::Lauf final : public ITaktTeilnehmer {
public:
    explicit Lauf(ProgressBar& bar) noexcept
        : m_bar(bar)
    {
    }
    bool Takt(std::int64_t jetzt) override { return m_bar.Schritt(jetzt); }

private:
    // The bar owns the run; a registered run keeps the bar alive through
    // the aliasing pointer it is registered with.
    ProgressBar& m_bar;
};

const ZerantProperty<bool>& ProgressBar::IsIndeterminateProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ProgressBar>(
        "IsIndeterminate", {.Changed = [](ZerantObject& o, const bool&, const bool&) {
            static_cast<ProgressBar&>(o).ArtGeaendert();
        }});
    return p;
}

void ProgressBar::Registriere()
{
    static const bool einmal = [] {
        IsIndeterminateProperty();
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        // With a minimum of 0 an unset Maximum makes Value read as a percentage.
        const_cast<ZerantProperty<double>&>(MaximumProperty()).OverrideMetadata(&kTyp, 100);
        return true;
    }();
    (void)einmal;
}

ProgressBar::ProgressBar()
    : m_lauf(std::make_shared<Lauf>(*this))
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Fortschritt);
}

void ProgressBar::NachErzeugung()
{
    RangeBase::NachErzeugung();
    // The determinate indicator follows the range as well as the value.
    for (const ZerantProperty<double>* grenze : {&MinimumProperty(), &MaximumProperty()})
        m_grenzen.push_back(Abonniere(*grenze, [this] { InvalidateArrange(); }));
}

std::shared_ptr<const ControlTemplate> ProgressBar::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ProgressBar>([](ProgressBar&, VorlagenKontext& k) {
              auto spur = k.Teil("PART_Track", Neu<Border>());
              spur->SetMinHeight(4);
              // The bar's own background wins and the shared grey stands in when there is none;
              // the list at the end names the property the result depends on.
              k.Binde<Pinsel>(
                  spur.get(), &Border::BackgroundProperty(), nullptr,
                  [](Control& c) {
                      Pinsel eigen = c.Background();
                      return eigen ? eigen : SpurGrau();
                  },
                  nullptr, {&BackgroundProperty()});
              k.Binde(spur.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              auto anzeige = k.Teil("PART_Indicator", Neu<Border>());
              anzeige->SetHorizontalAlignment(HorizontalAlignment::Left);
              k.Binde<Pinsel>(
                  anzeige.get(), &Border::BackgroundProperty(), nullptr,
                  [](Control& c) { return TextElement::WirksamerVordergrund(c); }, nullptr,
                  {&TextElement::ForegroundProperty()});
              k.Binde(anzeige.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              spur->SetChild(anzeige);
              return spur;
          });
    return vorlage;
}

void ProgressBar::OnApplyTemplate()
{
    m_spur = GetTemplateChild<FrameworkElement>("PART_Track", true);
    m_anzeige = GetTemplateChild<FrameworkElement>("PART_Indicator", true);
    // The clip built so far belonged to the previous track. Forgetting its size makes the next
    // indeterminate arrange build one for the new track.
    m_clipBreite = 0;
    m_clipHoehe = 0;
}

void ProgressBar::OnValueChanged(double alt, double neu)
{
    InvalidateArrange();
    RangeBase::OnValueChanged(alt, neu);
}

Graphics::Size ProgressBar::ArrangeOverride(double width, double height)
{
    // Has to run first, as it arranges the template and so settles the track size read below.
    const Graphics::Size ergebnis = RangeBase::ArrangeOverride(width, height);
    if (!m_spur || !m_anzeige)
        return ergebnis;
    const double w = m_spur->RenderWidth();
    if (!IsIndeterminate()) {
        const double r = Maximum() - Minimum();
        // With a range of 0 to 200, a value of 50 gives 0.25, so 100 in a track 400 wide. An empty
        // or inverted range gives 0 instead of a division by zero.
        const double f = r > 0 ? std::clamp((Value() - Minimum()) / r, 0.0, 1.0) : 0.0;
        SetzeWennAnders(*m_anzeige, FrameworkElement::WidthProperty(), f * w);
        // Takes back the shift that the sliding piece may have left on the indicator.
        SetzeWennAnders(*m_anzeige, Visual::RenderTransformProperty(), Graphics::Matrix{});
        return ergebnis;
    }
    const bool ruhig = Bewegung::GetReduziert(this);
    // Phase 0.5 puts the left edge at (1 - kBreite) / 2 of the track, so the resting piece sits in
    // the middle.
    if (ruhig)
        m_phase = 0.5;
    SetzeWennAnders(*m_anzeige, FrameworkElement::WidthProperty(), kBreite * w);
    // Phase 0 puts the piece just left of the track, at -kBreite * w, and a phase near 1 just past
    // its right end, at almost w. The clip below hides what sticks out.
    SetzeWennAnders(*m_anzeige, Visual::RenderTransformProperty(),
        Graphics::Matrix::CreateTranslation((m_phase * (1 + kBreite) - kBreite) * w, 0));
    const double h = m_spur->RenderHeight();
    if (!Gleich(w, m_clipBreite) || !Gleich(h, m_clipHoehe)) {
        m_spur->SetClip(Graphics::PathGeometry::Rectangle(0, 0, w, h));
        m_clipBreite = w;
        m_clipHoehe = h;
    }
    // Under reduced motion no run is registered, so the phase stays where it was put.
    if (!ruhig)
        MeldeLauf();
    return ergebnis;
}

void ProgressBar::MeldeLauf()
{
    // Without an input management nothing is registered; a later indeterminate arrange tries
    // again.
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
        eingabe->MeldeAnimation(std::shared_ptr<ITaktTeilnehmer>(shared_from_this(), m_lauf.get()));
}

bool ProgressBar::IstSichtbar() const
{
    // One hidden ancestor is enough to hide the bar, so the whole chain is asked, up to the depth
    // limit.
    const Visual* v = this;
    for (std::int32_t i = 0; v != nullptr && i <= kMaximaleTiefe; ++i, v = v->VisualParent()) {
        if (v->Visibility() != Visibility::Visible)
            return false;
    }
    return true;
}

bool ProgressBar::Schritt(std::int64_t t)
{
    // Resetting m_start lets a later run begin at phase 0 instead of jumping ahead by the length
    // of the pause.
    if (!IsIndeterminate() || Bewegung::GetReduziert(this) || !IstSichtbar() || EingabeVerwaltung::Von(this) == nullptr) {
        m_start = -1;
        return false;
    }
    // The first beat is the zero point. A quarter of kZyklus later the phase is 0.25; a clock a
    // quarter behind the start gives a negative remainder, which adding kZyklus turns into 0.75.
    if (m_start == -1)
        m_start = t;
    // The remainder is taken so that a clock that steps back stays in [0, 1).
    m_phase = static_cast<double>(((t - m_start) % kZyklus + kZyklus) % kZyklus) / static_cast<double>(kZyklus);
    InvalidateArrange();
    return true;
}

void ProgressBar::ArtGeaendert()
{
    m_start = -1;
    m_phase = 0;
    // A determinate bar needs no clip. Zeroing the remembered size along with it keeps the two in
    // step, so going back to indeterminate builds the clip anew.
    if (m_spur && !IsIndeterminate()) {
        m_spur->ClearValue(Visual::ClipProperty());
        m_clipBreite = 0;
        m_clipHoehe = 0;
    }
    InvalidateArrange();
}

void ProgressBar::SichtbarWieder()
{
    RangeBase::SichtbarWieder();
    if (!IsIndeterminate())
        return;
    // Schritt ends the run while the bar is hidden, so it has to be registered again here, with a
    // fresh cycle.
    m_start = -1;
    MeldeLauf();
}

std::unique_ptr<AutomationPeer> ProgressBar::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::ProgressBarAutomationPeer>(*this);
}

}
