/*
 * Gives a toggle control the look of a switch: a pill with a sliding knob and a label beside it.
 * No input is handled here; the template reads IsChecked and IsPressed and derives brushes, sizes,
 * position and text from them through bindings. Each binding names the properties it depends on,
 * and that list has to match what its function reads, or the part keeps an outdated value. The
 * helpers take a plain Control and check its type before casting, so they also give an answer for
 * controls that are no toggle.
 */
#include "ui/controls/basic/ToggleSwitch.h"

#include "ui/controls/basic/ButtonBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/animation/Beschleunigungen.h"
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/graphics/Brush.h"

#include <initializer_list>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

// The colour of the switched-off outline and knob: the control's own background if it has one,
// otherwise the shared default.
Pinsel AusOderHintergrund(Control& c)
{
    Pinsel eigen = c.Background();
    return eigen ? eigen : ToggleSwitch::AusPinsel();
}

}

const ZerantProperty<Objekt>& ToggleSwitch::OnContentProperty()
{
    // Empty by default, which Beschriftung takes as a sign to use the ordinary content.
    static const auto& p = ZerantProperty<Objekt>::Register<ToggleSwitch>("OnContent", {});
    return p;
}

const ZerantProperty<Objekt>& ToggleSwitch::OffContentProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<ToggleSwitch>("OffContent", {});
    return p;
}

void ToggleSwitch::Registriere()
{
    // Registers both properties at the first construction rather than at their first use.
    static const bool einmal = [] {
        OnContentProperty();
        OffContentProperty();
        return true;
    }();
    (void)einmal;
}

ToggleSwitch::ToggleSwitch()
{
    Registriere();
}

TimeSpan ToggleSwitch::KnopfDauer() noexcept
{
    return TimeSpan::FromMilliseconds(167);
}

const std::shared_ptr<const Uebergang<Thickness>>& ToggleSwitch::KnopfUebergang()
{
    // One immutable transition is shared by all switches. It is used for the knob's margin alone;
    // the other bindings pass none and change at once.
    static const std::shared_ptr<const Uebergang<Thickness>> u
        = std::make_shared<const Uebergang<Thickness>>(KnopfDauer(), &Interpolationen::Rand, &Beschleunigungen::KubischAus);
    return u;
}

const Pinsel& ToggleSwitch::AusPinsel()
{
    // Created once, so repeated evaluations of a binding return the same brush object.
    static const Pinsel p = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0x9E, 0x60, 0x60, 0x60});
    return p;
}

const Pinsel& ToggleSwitch::AnKnopfPinsel()
{
    static const Pinsel p = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0xFF, 0xFF, 0xFF, 0xFF});
    return p;
}

bool ToggleSwitch::An(const Control& c)
{
    // Only an explicit true counts as on; an indeterminate button looks switched off, as does a
    // control that is not a ToggleButton.
    return c.LaufzeitTyp().IstGleichOderAbgeleitet(ToggleButton::kTyp)
        && static_cast<const ToggleButton&>(c).IsChecked() == std::optional<bool>(true);
}

double ToggleSwitch::Durchmesser(const Control& c)
{
    // A control without a pressed state gets the resting size.
    const bool gedrueckt = c.LaufzeitTyp().IstGleichOderAbgeleitet(ButtonBase::kTyp)
        && static_cast<const ButtonBase&>(c).IsPressed();
    return gedrueckt ? 14 : 12;
}

Thickness ToggleSwitch::KnopfRand(const Control& c)
{
    // The knob is moved by its left margin alone. In the pill of width 40, a knob of 12 at 24 ends
    // at 36, leaving the same 4 units on the right that the off position has on the left. Pressed,
    // it is 14 wide and ends at 38, still inside.
    return Thickness{An(c) ? 24.0 : 4.0, 0, 0, 0};
}

Objekt ToggleSwitch::Beschriftung(const Control& c)
{
    Objekt wahl = c.GetValue(An(c) ? OnContentProperty() : OffContentProperty());
    // The fallback works per state: with only OnContent set, the switch shows that when on and its
    // Content when off. A control that is no ContentControl gets the empty value.
    if (!wahl.HatWert() && c.LaufzeitTyp().IstGleichOderAbgeleitet(ContentControl::kTyp))
        return static_cast<const ContentControl&>(c).Content();
    return wahl;
}

std::shared_ptr<const ControlTemplate> ToggleSwitch::StandardVorlage() const
{
    // Shared by all switches, so the binding functions capture nothing and receive the control
    // they work for as an argument.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ToggleSwitch>([](ToggleSwitch&, VorlagenKontext& k) {
              // What every brush of the switch depends on.
              const std::initializer_list<const ZerantProperty<>*> pinsel = {&ToggleButton::IsCheckedProperty(),
                  &UIElement::IsEnabledProperty(), &TextElement::ForegroundProperty(), &Control::BackgroundProperty()};
              auto reihe = Neu<StackPanel>();
              reihe->SetOrientation(Orientation::Horizontal);
              auto feld = Neu<Grid>();
              feld->SetVerticalAlignment(VerticalAlignment::Center);

              auto pille = k.Teil("PART_Pille", Neu<Border>());
              pille->SetWidth(40);
              pille->SetHeight(20);
              // Half the height of 20, which makes both ends semicircles.
              pille->SetCornerRadius(UI::CornerRadius{10, 10, 10, 10});
              pille->SetBorderThickness(Thickness{1, 1, 1, 1});
              pille->SetVerticalAlignment(VerticalAlignment::Center);
              // Switched on, the pill is filled with the effective foreground; switched off, it
              // has no fill.
              k.Binde<Pinsel>(
                  pille.get(), &Border::BackgroundProperty(), nullptr,
                  [](Control& c) { return An(c) ? TextElement::WirksamerVordergrund(c) : Pinsel{}; }, nullptr, pinsel);
              // The counterpart to the fill: the outline brush exists only while the switch is
              // off, so the pill shows either a fill or an outline.
              k.Binde<Pinsel>(
                  pille.get(), &Border::BorderBrushProperty(), nullptr,
                  [](Control& c) { return An(c) ? Pinsel{} : AusOderHintergrund(c); }, nullptr, pinsel);

              auto knopf = k.Teil("PART_Knopf", Neu<Border>());
              knopf->SetWidth(12);
              knopf->SetHeight(12);
              knopf->SetCornerRadius(UI::CornerRadius{6, 6, 6, 6});
              // Needed for KnopfRand to work: the left margin is a position only as long as the
              // knob is aligned to the left.
              knopf->SetHorizontalAlignment(HorizontalAlignment::Left);
              knopf->SetVerticalAlignment(VerticalAlignment::Center);
              // Width and height come from the same function, so the knob stays as wide as it is
              // high when it grows on a press.
              for (const auto* seite : {&FrameworkElement::WidthProperty(), &FrameworkElement::HeightProperty()})
                  k.Binde<double>(knopf.get(), seite, nullptr, [](Control& c) { return Durchmesser(c); }, nullptr,
                      {&ButtonBase::IsPressedProperty()});
              k.Binde<UI::CornerRadius>(
                  knopf.get(), &Border::CornerRadiusProperty(), nullptr,
                  [](Control& c) {
                      // The radius follows the size, 6 at rest and 7 when pressed. A fixed 6 would
                      // leave the pressed knob of 14 with short straight edges.
                      const double r = Durchmesser(c) / 2;
                      return UI::CornerRadius{r, r, r, r};
                  },
                  nullptr, {&ButtonBase::IsPressedProperty()});
              // The only animated binding: a change of IsChecked lets the margin glide between 4
              // and 24 over KnopfDauer.
              k.Binde<Thickness>(knopf.get(), &FrameworkElement::MarginProperty(), nullptr,
                  [](Control& c) { return KnopfRand(c); }, KnopfUebergang(), {&ToggleButton::IsCheckedProperty()});
              // On the filled pill the knob takes its own brush, to stand out from the foreground
              // colour; when off it matches the outline.
              k.Binde<Pinsel>(
                  knopf.get(), &Border::BackgroundProperty(), nullptr,
                  [](Control& c) { return An(c) ? AnKnopfPinsel() : AusOderHintergrund(c); }, nullptr, pinsel);
              // The pill is added before the knob, as both share one cell and the knob has to lie
              // on top.
              feld->FuegeHinzu(pille);
              feld->FuegeHinzu(knopf);

              auto inhalt = k.Teil("PART_Inhalt", Neu<ContentPresenter>());
              inhalt->SetMargin(Thickness{12, 0, 0, 0});
              inhalt->SetVerticalAlignment(VerticalAlignment::Center);
              // Content is among the dependencies because Beschriftung falls back to it; without
              // it, a changed Content would not reach the label.
              k.Binde<Objekt>(inhalt.get(), &ContentPresenter::ContentProperty(), nullptr,
                  [](Control& c) { return Beschriftung(c); }, nullptr,
                  {&ToggleButton::IsCheckedProperty(), &OnContentProperty(), &OffContentProperty(),
                      &ContentControl::ContentProperty()});
              reihe->FuegeHinzu(feld);
              reihe->FuegeHinzu(inhalt);
              return reihe;
          });
    return vorlage;
}

}
