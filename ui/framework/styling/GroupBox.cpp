/*
 * Builds a group box as a dock panel with the header on top and the framed content after it, and
 * takes the control itself out of focus and tab navigation.
 */
#include "ui/framework/styling/GroupBox.h"

#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

GroupBox::GroupBox()
{
    // The static runs the overrides once, at the first group box. They change the defaults for
    // this type, so nothing has to be set on each instance.
    static const bool einmal = [] {
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(IsTabStopProperty()).OverrideMetadata(&kTyp, false);
        return true;
    }();
    (void)einmal;
}

std::shared_ptr<UIElement> GroupBox::Aufbau(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto kopf = Kopfdarsteller(k);
    kopf->SetValue(FrameworkElement::MarginProperty(), Thickness{0, 0, 0, 4});
    DockPanel::SetDock(kopf.get(), Dock::Top);
    auto rahmen = Neu<Border>();
    rahmen->SetChild(Darsteller(k));
    // Only the frame follows the background and border properties; the header lies outside it and
    // gets neither.
    k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    k->Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
    k->Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    k->Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
    auto wurzel = Neu<DockPanel>();
    wurzel->FuegeHinzu(kopf);
    wurzel->FuegeHinzu(rahmen);
    return wurzel;
}

std::shared_ptr<const ControlTemplate> GroupBox::StandardVorlage() const
{
    // One template serves all group boxes, since the builder keeps no state.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<GroupBox>([](GroupBox&, VorlagenKontext& k) { return Aufbau(&k); });
    return vorlage;
}

}
