/*
 * Sets up the tip control: the constructor adjusts class-wide defaults, and the default template
 * calls Rahmen, which puts the content presenter into a Border whose look is bound to the
 * templated control.
 */
#include "ui/controls/basic/ToolTip.h"

#include "base/Exception.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

ToolTip::ToolTip()
{
    // The static initialiser runs with the first ToolTip constructed, so the overrides are made
    // once for the type and not again for each instance.
    static const bool einmal = [] {
        // Registered mutable; the accessors only hand them out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        const_cast<ZerantProperty<bool>&>(IsHitTestVisibleProperty()).OverrideMetadata(&kTyp, false);
        const_cast<ZerantProperty<Thickness>&>(PaddingProperty()).OverrideMetadata(&kTyp, Thickness{8, 5, 8, 7});
        return true;
    }();
    (void)einmal;
    Automation().SetRolle(AutomationRolle::QuickInfo);
}

std::shared_ptr<Border> ToolTip::Rahmen(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rahmen = Neu<Border>();
    rahmen->SetChild(Darsteller(k));
    k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    k->Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
    k->Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    k->Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
    return rahmen;
}

std::shared_ptr<const ControlTemplate> ToolTip::StandardVorlage() const
{
    // One template object is shared by the tips that use the default; Rahmen still builds a fresh
    // Border whenever the template's builder runs.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ToolTip>([](ToolTip&, VorlagenKontext& k) { return Rahmen(&k); });
    return vorlage;
}

}
