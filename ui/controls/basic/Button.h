#pragma once
// The push button: a ButtonBase with the default and cancel roles that its
// window gives Enter and Escape, and an optional flyout shown after a click.

#include "ui/controls/basic/ButtonBase.h"

#include <memory>

namespace Zerant::UI {

class FlyoutBase;
class Window;

class Button : public ButtonBase {
    ZERANT_TYP(Button, ButtonBase)

    Button();

    // A change makes the button's window look for its default button again.
    static const ZerantProperty<bool>& IsDefaultProperty();
    static const ZerantProperty<bool>& IsCancelProperty();
    // True on the button that Enter would click; only the window writes it.
    static const ZerantPropertyKey<bool>& IsDefaultedPropertyKey();
    static const ZerantProperty<bool>& IsDefaultedProperty() { return IsDefaultedPropertyKey().Property(); }
    static const ZerantProperty<std::shared_ptr<FlyoutBase>>& FlyoutProperty();

    bool IsDefault() const { return GetValue(IsDefaultProperty()); }
    void SetIsDefault(bool value) { SetValue(IsDefaultProperty(), value); }
    bool IsCancel() const { return GetValue(IsCancelProperty()); }
    void SetIsCancel(bool value) { SetValue(IsCancelProperty(), value); }
    bool IsDefaulted() const { return GetValue(IsDefaultedProperty()); }
    std::shared_ptr<FlyoutBase> Flyout() const { return GetValue(FlyoutProperty()); }
    void SetFlyout(std::shared_ptr<FlyoutBase> value) { SetValue(FlyoutProperty(), std::move(value)); }

    // Click and command, then the flyout; a cancel button in an open dialog
    // without a result gives it false, which closes it.
    void OnClick() override;

private:
    friend class Window;
    void SetzeIsDefaulted(bool wert) { SetValue(IsDefaultedPropertyKey(), wert); }
};

}
