#pragma once
// An on/off switch: a pill with a sliding knob and a label beside it. It
// toggles like a two-state toggle button; IsChecked true means on.

#include "ui/controls/basic/ToggleButton.h"
#include "ui/framework/animation/Uebergang.h"
#include "ui/framework/tree/Thickness.h"

#include <memory>

namespace Zerant::UI {

class ToggleSwitch : public ToggleButton {
    ZERANT_TYP(ToggleSwitch, ToggleButton)

    ToggleSwitch();

    static const ZerantProperty<Objekt>& OnContentProperty();
    static const ZerantProperty<Objekt>& OffContentProperty();

    Objekt OnContent() const { return GetValue(OnContentProperty()); }
    void SetOnContent(Objekt v) { SetValue(OnContentProperty(), std::move(v)); }
    Objekt OffContent() const { return GetValue(OffContentProperty()); }
    void SetOffContent(Objekt v) { SetValue(OffContentProperty(), std::move(v)); }

    // 167 ms; the theme's template slides its knob as long.
    static TimeSpan KnopfDauer() noexcept;
    // Cubic ease-out over KnopfDauer, component by component.
    static const std::shared_ptr<const Uebergang<Thickness>>& KnopfUebergang();
    static const std::shared_ptr<const Graphics::Brush>& AusPinsel();
    static const std::shared_ptr<const Graphics::Brush>& AnKnopfPinsel();

    // The template's computations; the control need not be a switch.
    static bool An(const Control& c);
    static double Durchmesser(const Control& c);
    static Thickness KnopfRand(const Control& c);
    static Objekt Beschriftung(const Control& c);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
};

}
