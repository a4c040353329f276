#pragma once
// Stand-in until the basic controls bring the button: the base of buttons
// as far as the visual states read it, whether it is pressed.

#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/tree/Nahtstellen.h"

namespace Zerant::UI {

class ButtonBase : public ContentControl {
    ZERANT_TYP(ButtonBase, ContentControl)

    ButtonBase() { IsPressedProperty(); }

    // Registering it also tells the visual states where to find it.
    static const ZerantProperty<bool>& IsPressedProperty()
    {
        static const auto& p = []() -> const ZerantProperty<bool>& {
            const auto& registriert = ZerantProperty<bool>::Register<ButtonBase>("IsPressed");
            Nahtstelle::GedruecktProperty.Setze(&GedruecktVon);
            return registriert;
        }();
        return p;
    }
    bool IsPressed() const { return GetValue(IsPressedProperty()); }
    void SetIsPressed(bool value) { SetValue(IsPressedProperty(), value); }

private:
    static const ZerantProperty<bool>* GedruecktVon(const Visual& element)
    {
        return element.LaufzeitTyp().IstGleichOderAbgeleitet(kTyp) ? &IsPressedProperty() : nullptr;
    }
};

}
