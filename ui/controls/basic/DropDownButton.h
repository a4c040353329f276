#pragma once
// A button that shows a flyout on a click, or on Alt+Down or F4, and draws a
// down chevron after its content. A flyout belongs to one button at a time.

#include "ui/controls/basic/ButtonBase.h"
#include "ui/core/Abmeldung.h"

#include <memory>

namespace Zerant::UI {

class FlyoutBase;

class DropDownButton : public ButtonBase {
    ZERANT_TYP(DropDownButton, ButtonBase)

    DropDownButton();
    ~DropDownButton() override;

    // InvalidOperationException when another button owns the flyout.
    static const ZerantProperty<std::shared_ptr<FlyoutBase>>& FlyoutProperty();
    static const ZerantPropertyKey<bool>& IsFlyoutOpenPropertyKey();
    static const ZerantProperty<bool>& IsFlyoutOpenProperty() { return IsFlyoutOpenPropertyKey().Property(); }

    std::shared_ptr<FlyoutBase> Flyout() const { return GetValue(FlyoutProperty()); }
    void SetFlyout(std::shared_ptr<FlyoutBase> value) { SetValue(FlyoutProperty(), std::move(value)); }
    bool IsFlyoutOpen() const { return GetValue(IsFlyoutOpenProperty()); }

    // The content with a 12 x 12 down chevron docked at its right, 8 after
    // it. ArgumentNullException "inhalt".
    static std::shared_ptr<UIElement> MitPfeil(std::shared_ptr<UIElement> inhalt);
    // The 12 x 12 down chevron alone.
    static std::shared_ptr<FrameworkElement> Pfeil();

    void OnClick() override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    void FlyoutGewechselt(const std::shared_ptr<FlyoutBase>& alt, const std::shared_ptr<FlyoutBase>& neu);

    Abmeldung m_offenAbo;
};

}
