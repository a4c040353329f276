/*
 * Registers the push button's four properties and extends the base click with a flyout and a
 * cancel step. The constructor touches each property accessor, so all four are registered once a
 * button exists. A click runs the base's Click and command first, then the flyout, then the dialog
 * result.
 */
#include "ui/controls/basic/Button.h"

#include "ui/controls/basic/FlyoutBase.h"
#include "ui/controls/basic/Window.h"

namespace Zerant::UI {

const ZerantProperty<bool>& Button::IsDefaultProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Button>("IsDefault",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            auto& knopf = static_cast<Button&>(o);
            // Cleared here as well, since a button without a window gets no AktualisiereStandard.
            if (!neu)
                knopf.SetzeIsDefaulted(false);
            if (Window* fenster = Window::FensterVon(&knopf))
                fenster->AktualisiereStandard();
        }});
    return p;
}

const ZerantProperty<bool>& Button::IsCancelProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Button>("IsCancel");
    return p;
}

const ZerantPropertyKey<bool>& Button::IsDefaultedPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<Button>("IsDefaulted");
    return k;
}

const ZerantProperty<std::shared_ptr<FlyoutBase>>& Button::FlyoutProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<FlyoutBase>>::Register<Button>("Flyout");
    return p;
}

Button::Button()
{
    IsDefaultProperty();
    IsCancelProperty();
    IsDefaultedPropertyKey();
    FlyoutProperty();
}

void Button::OnClick()
{
    // Keeps the button alive past the base call, whose handlers may drop the last reference.
    const auto halte = shared_from_this();
    ButtonBase::OnClick();
    if (const auto flyout = Flyout())
        flyout->ZeigeFuer(*this);
    if (!IsCancel())
        return;
    Window* fenster = Window::FensterVon(this);
    // Checked after the handlers ran, so a result that one of them has set is kept.
    if (fenster != nullptr && fenster->IstOffenerDialog() && fenster->IstGezeigt() && !fenster->DialogResult()) {
        const auto halteFenster = fenster->shared_from_this();
        fenster->SetDialogResult(false);
    }
}

}
