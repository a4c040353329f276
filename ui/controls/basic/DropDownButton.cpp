/*
 * Opens a flyout from a click or a key and mirrors its open state in a read-only property.
 * Assigning a flyout goes through an ownership check, and FlyoutGewechselt then moves ownership
 * and the subscription from the old flyout to the new. The open state is written only there, so it
 * follows the flyout even when something else hides it.
 */
#include "ui/controls/basic/DropDownButton.h"

#include "base/Exception.h"
#include "ui/controls/basic/FlyoutBase.h"
#include "ui/controls/basic/Klappteil.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

namespace Zerant::UI {

const ZerantProperty<std::shared_ptr<FlyoutBase>>& DropDownButton::FlyoutProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<FlyoutBase>>::Register<DropDownButton>("Flyout",
        {.Changed =
                [](ZerantObject& o, const std::shared_ptr<FlyoutBase>& alt, const std::shared_ptr<FlyoutBase>& neu) {
                    static_cast<DropDownButton&>(o).FlyoutGewechselt(alt, neu);
                },
            .Coerce = [](ZerantObject& o, const std::shared_ptr<FlyoutBase>& wert) {
                return Klappteil::PruefeBesitz(static_cast<DropDownButton&>(o), wert);
            }});
    return p;
}

const ZerantPropertyKey<bool>& DropDownButton::IsFlyoutOpenPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<DropDownButton>("IsFlyoutOpen");
    return k;
}

DropDownButton::DropDownButton()
{
    // The function-local static runs once, at the first construction; the key handler is
    // registered for the class and serves later buttons too.
    static const bool einmal = [] {
        FlyoutProperty();
        IsFlyoutOpenPropertyKey();
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            auto& knopf = static_cast<DropDownButton&>(e);
            const bool alt = Hat(a.Modifikatoren, ModifierKeys::Alt);
            // F4 counts with any modifiers, Down only with Alt. Without a flyout the key stays
            // unhandled.
            if (a.Handled() || !knopf.Flyout() || !((a.Key == Key::Down && alt) || a.Key == Key::F4))
                return;
            a.SetHandled(true);
            knopf.Flyout()->ZeigeFuer(knopf);
        });
        return true;
    }();
    (void)einmal;
}

DropDownButton::~DropDownButton()
{
    // The flyout is shared and may outlive the button, so the owner mark is removed, but only
    // while it still names this button.
    if (const auto flyout = Flyout(); flyout && Klappteil::KlappknopfBesitzer(*flyout) == this)
        flyout->ClearValue(Klappteil::KlappknopfBesitzerProperty());
}

std::shared_ptr<FrameworkElement> DropDownButton::Pfeil()
{
    auto pfeil = Neu<PathIcon>();
    pfeil->SetData(Symbole::ChevronUnten());
    pfeil->SetWidth(12);
    pfeil->SetHeight(12);
    return pfeil;
}

std::shared_ptr<UIElement> DropDownButton::MitPfeil(std::shared_ptr<UIElement> inhalt)
{
    if (!inhalt)
        throw ArgumentNullException("inhalt");
    auto pfeil = Pfeil();
    pfeil->SetMargin(Thickness{8, 0, 0, 0});
    pfeil->SetVerticalAlignment(UI::VerticalAlignment::Center);
    DockPanel::SetDock(pfeil.get(), Dock::Right);
    auto leiste = Neu<DockPanel>();
    // A dock panel hands out space in child order, so the chevron goes in before the content to
    // get its strip at the right edge first.
    leiste->FuegeHinzu(std::move(pfeil));
    leiste->FuegeHinzu(std::move(inhalt));
    return leiste;
}

std::shared_ptr<const ControlTemplate> DropDownButton::StandardVorlage() const
{
    // One template serves all buttons; what differs from button to button comes in through the
    // bindings.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<DropDownButton>([](DropDownButton&, VorlagenKontext& k) {
              auto rahmen = Neu<Border>();
              rahmen->SetChild(MitPfeil(Darsteller(&k)));
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              return rahmen;
          });
    return vorlage;
}

void DropDownButton::OnClick()
{
    // A click handler may drop the last outside reference to the button; this one keeps it alive
    // until the flyout is shown.
    const auto halte = shared_from_this();
    ButtonBase::OnClick();
    // Read after the base click, so a flyout that a click handler has just assigned is the one
    // shown.
    if (const auto flyout = Flyout())
        flyout->ZeigeFuer(*this);
}

void DropDownButton::FlyoutGewechselt(const std::shared_ptr<FlyoutBase>& alt, const std::shared_ptr<FlyoutBase>& neu)
{
    // The old subscription is let go before ownership moves, so changes to the old flyout no
    // longer reach this button's state.
    m_offenAbo = {};
    Klappteil::Wechsel(*this, alt, neu);
    if (neu) {
        m_offenAbo = neu->Abonniere<bool>(FlyoutBase::IsOpenProperty(),
            [this](ZerantObject&, const bool&, const bool& offen) { SetValue(IsFlyoutOpenPropertyKey(), offen); });
    }
    // The new flyout may already be open, and the subscription reports only later changes. Null
    // gives false.
    SetValue(IsFlyoutOpenPropertyKey(), neu && neu->IsOpen());
}

}
