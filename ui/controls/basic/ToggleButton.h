#pragma once
// A button with a checked state of three values: true, false or none
// (indeterminate). A click advances the state before Click is raised, so
// handlers and the command see the new one. The check box is the same
// control under its own type, for its own style.

#include "ui/controls/basic/ButtonBase.h"

#include <optional>

namespace Zerant::UI {

class ToggleButton : public ButtonBase {
    ZERANT_TYP(ToggleButton, ButtonBase)

    ToggleButton();

    static const TypedRoutedEvent<RoutedEventArgs>& CheckedEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& UncheckedEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& IndeterminateEvent();
    static const ZerantProperty<std::optional<bool>>& IsCheckedProperty();
    static const ZerantProperty<bool>& IsThreeStateProperty();

    std::optional<bool> IsChecked() const { return GetValue(IsCheckedProperty()); }
    void SetIsChecked(std::optional<bool> value) { SetValue(IsCheckedProperty(), value); }
    bool IsThreeState() const { return GetValue(IsThreeStateProperty()); }
    void SetIsThreeState(bool value) { SetValue(IsThreeStateProperty(), value); }

    // What a click or the automation toggle does: false, true, then none
    // when three-state, else false again.
    virtual void OnToggle();
    // OnToggle, then Click and the command.
    void OnClick() override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    // After every change of IsChecked, before the state event.
    virtual void OnIsCheckedChanged(std::optional<bool> neu);

private:
    static void Registriere();
    void ZustandGeaendert(std::optional<bool> neu);
};

class CheckBox : public ToggleButton {
    ZERANT_TYP(CheckBox, ToggleButton)
};

}
