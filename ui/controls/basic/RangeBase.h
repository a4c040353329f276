#pragma once
// The base of the controls that show one number inside a range (scroll bar,
// progress bar). Maximum is kept at or above Minimum and Value inside both;
// each coercion starts from the requested value, so a value survives a range
// that narrowed for a while.

#include "base/Ereignis.h"
#include "ui/framework/styling/Control.h"

namespace Zerant::UI {

class RangeBase;

struct WertGeaendertArgs {
    double OldValue;
    double NewValue;
};

class RangeBase : public Control {
    ZERANT_TYP(RangeBase, Control)

    RangeBase();

    static const ZerantProperty<double>& MinimumProperty();
    static const ZerantProperty<double>& MaximumProperty();
    static const ZerantProperty<double>& ValueProperty();
    static const ZerantProperty<double>& SmallChangeProperty();
    static const ZerantProperty<double>& LargeChangeProperty();

    double Minimum() const { return GetValue(MinimumProperty()); }
    void SetMinimum(double v) { SetValue(MinimumProperty(), v); }
    double Maximum() const { return GetValue(MaximumProperty()); }
    void SetMaximum(double v) { SetValue(MaximumProperty(), v); }
    double Value() const { return GetValue(ValueProperty()); }
    void SetValue(double v) { Control::SetValue(ValueProperty(), v); }
    double SmallChange() const { return GetValue(SmallChangeProperty()); }
    void SetSmallChange(double v) { Control::SetValue(SmallChangeProperty(), v); }
    double LargeChange() const { return GetValue(LargeChangeProperty()); }
    void SetLargeChange(double v) { Control::SetValue(LargeChangeProperty(), v); }
    using Control::SetValue;

    // After every change of the effective Value, inside its notification.
    Ereignis<RangeBase&, const WertGeaendertArgs&>& ValueChanged() noexcept { return m_valueChanged; }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    // The concrete type's default Maximum and Value 0, at the theme level, so
    // both pass coercion from the start; a base constructor cannot see the
    // concrete type.
    void NachErzeugung() override;
    // Raises ValueChanged when it has subscribers.
    virtual void OnValueChanged(double alt, double neu);
    // Value plus a step, kept in the range, written locally.
    void SetzeBegrenzt(double wert);

private:
    static void Registriere();
    void GrenzenGeaendert();

    Ereignis<RangeBase&, const WertGeaendertArgs&> m_valueChanged;
};

}
