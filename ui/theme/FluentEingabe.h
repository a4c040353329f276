#pragma once
// The Fluent look of the input controls: the text field of every text box,
// the slider and its thumb, the progress bar, the toggle switch and the
// number box. Templates, styles, watch lists and transitions are built once
// and shared by every theme; they hold keys, never colours or sizes, and
// read the values from the templated control when a binding is computed.

#include "ui/core/Objekt.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/CornerRadius.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Brush.h"
#include "ui/theme/FluentGlyphe.h"

#include <memory>

namespace Zerant::UI {

class Control;
class RepeatButton;
class UIElement;
class VorlagenKontext;

class FluentEingabe {
public:
    using Pinsel = std::shared_ptr<const Graphics::Brush>;

    FluentEingabe() = delete;

    // The styles of TextBoxBase, Slider, ProgressBar, ToggleSwitch and
    // NumberBox, in this order.
    static void Trage(Theme& theme);

    static const std::shared_ptr<const ControlTemplate>& FeldVorlage();
    static const std::shared_ptr<const ControlTemplate>& ReglerVorlage();
    static const std::shared_ptr<const ControlTemplate>& GriffVorlage();
    static const std::shared_ptr<const ControlTemplate>& BalkenVorlage();
    static const std::shared_ptr<const ControlTemplate>& KippschalterVorlage();
    static const std::shared_ptr<const ControlTemplate>& ZahlenfeldVorlage();

    // The template builders; Balken gives its part "PART_Track".
    static std::shared_ptr<UIElement> Feld(VorlagenKontext& k);
    static std::shared_ptr<UIElement> Regler(VorlagenKontext& k);
    static std::shared_ptr<UIElement> Griff(VorlagenKontext& k);
    static std::shared_ptr<UIElement> Balken(VorlagenKontext& k);
    static std::shared_ptr<UIElement> Kippschalter(VorlagenKontext& k);
    static std::shared_ptr<UIElement> Zahlenfeld(VorlagenKontext& k);

    // The field's edge: critical in error, the theme's focus edge while
    // focused where the theme has that key, else the fallback.
    static Pinsel FeldRand(const Control& c, const RessourcenSchluessel<Pinsel>& ersatz);
    // The thumb's dot: 2 smaller while dragged, 2 larger under the pointer.
    static double Punkt(const Control& c);
    // Round ends for a line thicker than 1, square ones otherwise.
    static UI::CornerRadius LinienRadius(double x);
    static bool An(const Control& c);
    // The knob's margin inside the track, off at the left, on at the right.
    static Thickness KnopfRand(const Control& c);
    static Objekt Beschriftung(const Control& c);
    // An unfocusable repeat button showing an arrow (up or down).
    static std::shared_ptr<RepeatButton> Pfeilknopf(VorlagenKontext& k, GlyphenForm form);
};

}
