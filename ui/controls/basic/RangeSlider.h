/*
 * Declares a slider control with two values, the track it is drawn with and the thumb type used at
 * both ends. The control's state sits in registered properties, which the getters and setters read
 * and write without keeping a copy in a field. Ownership runs downwards, from control to track and
 * from track to thumbs, while track and thumbs point back to the control weakly. The template
 * builders are public and static, so a template other than the default one can call them too.
 */
#pragma once
// A sub-range [LowerValue, UpperValue] of [Minimum, Maximum] chosen with
// two thumbs on one rail. Of it there are the registrations, the template
// builders, the two-thumb track and its thumbs; how the two values stay in
// order and its pointer and key input are not built yet.

#include "ui/controls/basic/Slider.h"
#include "ui/controls/basic/Thumb.h"

#include <memory>

namespace Zerant::UI {

// Needed ahead of its definition because the thumb and the track name the control in their
// constructors and back references; a weak_ptr and the plain pointer from Regler() do with an
// incomplete type.
class RangeSlider;

class BereichsGriff : public Thumb {
    ZERANT_TYP(BereichsGriff, Thumb)

    BereichsGriff(const std::shared_ptr<RangeSlider>& regler, bool unten);

    // Null once the control is gone. The shared_ptr from lock() ends with this expression, so the
    // result does not keep the control alive: test it at each use and do not store it.
    RangeSlider* Regler() const noexcept { return m_regler.lock().get(); }
    bool IstUnten() const noexcept { return m_unten; }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    // Weak, since the control holds the track in m_bahn and the track holds this thumb in m_unten
    // or m_oben; a shared_ptr here would close the circle and none of the three would be freed.
    std::weak_ptr<RangeSlider> m_regler;
    bool m_unten;
};

// The rail, the range fill and the two thumbs, in this drawing order. The
// whole track takes the pointer, also between its parts.
class Doppelbahn : public FrameworkElement {
    ZERANT_TYP(Doppelbahn, FrameworkElement)

    Doppelbahn(const std::shared_ptr<RangeSlider>& regler, std::shared_ptr<FrameworkElement> schiene,
        std::shared_ptr<FrameworkElement> fuellung, std::shared_ptr<BereichsGriff> unten,
        std::shared_ptr<BereichsGriff> oben);

    // References, not pointers: the four accessors dereference their members unchecked, so all
    // four parts have to be there from construction on.
    FrameworkElement& Schiene() const noexcept { return *m_schiene; }
    FrameworkElement& Fuellung() const noexcept { return *m_fuellung; }
    BereichsGriff& Unten() const noexcept { return *m_unten; }
    BereichsGriff& Oben() const noexcept { return *m_oben; }

protected:
    bool HitTestCore(double x, double y) override;
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    double Dicke() const;

    // Weak for the same reason as in the thumb: the control owns this track.
    std::weak_ptr<RangeSlider> m_regler;
    std::shared_ptr<FrameworkElement> m_schiene;
    std::shared_ptr<FrameworkElement> m_fuellung;
    std::shared_ptr<BereichsGriff> m_unten;
    std::shared_ptr<BereichsGriff> m_oben;
};

class RangeSlider : public Control {
    ZERANT_TYP(RangeSlider, Control)

    RangeSlider();

    static const ZerantProperty<double>& MinimumProperty();
    static const ZerantProperty<double>& MaximumProperty();
    static const ZerantProperty<double>& LowerValueProperty();
    static const ZerantProperty<double>& UpperValueProperty();
    static const ZerantProperty<double>& MinSeparationProperty();
    static const ZerantProperty<double>& SmallChangeProperty();
    static const ZerantProperty<double>& LargeChangeProperty();
    static const ZerantProperty<double>& TickFrequencyProperty();
    // Written UI::TickPlacement because the getter TickPlacement() below hides the enum's name
    // within this class; Orientation has the same clash.
    static const ZerantProperty<UI::TickPlacement>& TickPlacementProperty();
    static const ZerantProperty<bool>& IsSnapToTickEnabledProperty();
    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantProperty<bool>& IsDirectionReversedProperty();

    double Minimum() const { return GetValue(MinimumProperty()); }
    void SetMinimum(double v) { SetValue(MinimumProperty(), v); }
    double Maximum() const { return GetValue(MaximumProperty()); }
    void SetMaximum(double v) { SetValue(MaximumProperty(), v); }
    double LowerValue() const { return GetValue(LowerValueProperty()); }
    void SetLowerValue(double v) { SetValue(LowerValueProperty(), v); }
    double UpperValue() const { return GetValue(UpperValueProperty()); }
    void SetUpperValue(double v) { SetValue(UpperValueProperty(), v); }
    double MinSeparation() const { return GetValue(MinSeparationProperty()); }
    void SetMinSeparation(double v) { SetValue(MinSeparationProperty(), v); }
    double SmallChange() const { return GetValue(SmallChangeProperty()); }
    void SetSmallChange(double v) { SetValue(SmallChangeProperty(), v); }
    double LargeChange() const { return GetValue(LargeChangeProperty()); }
    void SetLargeChange(double v) { SetValue(LargeChangeProperty(), v); }
    double TickFrequency() const { return GetValue(TickFrequencyProperty()); }
    void SetTickFrequency(double v) { SetValue(TickFrequencyProperty(), v); }
    UI::TickPlacement TickPlacement() const { return GetValue(TickPlacementProperty()); }
    void SetTickPlacement(UI::TickPlacement v) { SetValue(TickPlacementProperty(), v); }
    bool IsSnapToTickEnabled() const { return GetValue(IsSnapToTickEnabledProperty()); }
    void SetIsSnapToTickEnabled(bool v) { SetValue(IsSnapToTickEnabledProperty(), v); }
    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { SetValue(OrientationProperty(), v); }
    bool IsDirectionReversed() const { return GetValue(IsDirectionReversedProperty()); }
    void SetIsDirectionReversed(bool v) { SetValue(IsDirectionReversedProperty(), v); }

    // The templated control must be a RangeSlider (ArgumentException "k";
    // ArgumentNullException "k" for none).
    static std::shared_ptr<UIElement> Baue(VorlagenKontext* k, std::shared_ptr<const ControlTemplate> griffVorlage = nullptr);
    static std::shared_ptr<TickBar> Teilstriche(VorlagenKontext* k, UI::TickPlacement platz);
    // As the slider: a vertical one has its minimum at the bottom.
    static bool Umgekehrt(const Control& regler);

    // Null while m_bahn is empty. The control keeps the ownership, so do not hold the pointer
    // beyond the life of this track.
    Doppelbahn* Bahn() const noexcept { return m_bahn.get(); }

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;

private:
    static void Registriere();
    std::shared_ptr<Doppelbahn> m_bahn;
};

}
