#pragma once
// A split button with a checked state: its main part is a toggle button
// that presents the content and flips IsChecked, its second part a narrow
// button with a down chevron that shows the flyout. A flyout belongs to
// one button at a time.

#include "base/Ereignis.h"
#include "ui/framework/styling/ContentControl.h"

#include <memory>

namespace Zerant::UI {

class FlyoutBase;

class ToggleSplitButton : public ContentControl {
    ZERANT_TYP(ToggleSplitButton, ContentControl)

    ToggleSplitButton();
    ~ToggleSplitButton() override;

    static const ZerantProperty<bool>& IsCheckedProperty();
    // InvalidOperationException when another button owns the flyout.
    static const ZerantProperty<std::shared_ptr<FlyoutBase>>& FlyoutProperty();

    bool IsChecked() const { return GetValue(IsCheckedProperty()); }
    void SetIsChecked(bool value) { SetValue(IsCheckedProperty(), value); }
    std::shared_ptr<FlyoutBase> Flyout() const { return GetValue(FlyoutProperty()); }
    void SetFlyout(std::shared_ptr<FlyoutBase> value) { SetValue(FlyoutProperty(), std::move(value)); }

    // After every change of IsChecked.
    Ereignis<ToggleSplitButton&>& IsCheckedChanged() noexcept { return m_isCheckedChanged; }

    // The default template: "PART_Hauptknopf" (a ToggleButton with the
    // content) and "PART_Klappknopf" (a Button with the chevron) docked at
    // the right. ArgumentNullException "k".
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    Ereignis<ToggleSplitButton&> m_isCheckedChanged;
};

}
