/*
 * Keeps Minimum, Maximum and Value consistent through the change and coercion callbacks of the
 * property system. Minimum is never coerced and so leads: its change coerces Maximum and then
 * Value, and a change of Maximum coerces Value. A change of Value reaches OnValueChanged, which
 * raises the event. SetzeBegrenzt is the way in for a step that may overshoot the range.
 */
#include "ui/controls/basic/RangeBase.h"
#include "ui/accessibility/RangeBaseAutomationPeer.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

bool Endlich(const double& v)
{
    return std::isfinite(v);
}

bool EndlichNichtNegativ(const double& v)
{
    return std::isfinite(v) && v >= 0;
}

}

const ZerantProperty<double>& RangeBase::MinimumProperty()
{
    static const auto& p = ZerantProperty<double>::Register<RangeBase>("Minimum",
        {.Changed = [](ZerantObject& o, const double&, const double&) { static_cast<RangeBase&>(o).GrenzenGeaendert(); },
            .Validate = Endlich});
    return p;
}

const ZerantProperty<double>& RangeBase::MaximumProperty()
{
    static const auto& p = ZerantProperty<double>::Register<RangeBase>("Maximum",
        {.DefaultValue = 1,
            .Changed = [](ZerantObject& o, const double&, const double&) { o.CoerceValue(ValueProperty()); },
            .Coerce = [](ZerantObject& o, const double& v) { return std::max(v, static_cast<RangeBase&>(o).Minimum()); },
            .Validate = Endlich});
    return p;
}

const ZerantProperty<double>& RangeBase::ValueProperty()
{
    static const auto& p = ZerantProperty<double>::Register<RangeBase>("Value",
        {.Changed = [](ZerantObject& o, const double& alt,
                        const double& neu) { static_cast<RangeBase&>(o).OnValueChanged(alt, neu); },
            .Coerce =
                [](ZerantObject& o, const double& v) {
                    const auto& r = static_cast<RangeBase&>(o);
                    // std::clamp needs a lower bound that is not above the upper one; Maximum's
                    // coercion provides that.
                    return std::clamp(v, r.Minimum(), r.Maximum());
                },
            .Validate = Endlich});
    return p;
}

const ZerantProperty<double>& RangeBase::SmallChangeProperty()
{
    static const auto& p = ZerantProperty<double>::Register<RangeBase>(
        "SmallChange", {.DefaultValue = 0.1, .Validate = EndlichNichtNegativ});
    return p;
}

const ZerantProperty<double>& RangeBase::LargeChangeProperty()
{
    static const auto& p = ZerantProperty<double>::Register<RangeBase>(
        "LargeChange", {.DefaultValue = 1, .Validate = EndlichNichtNegativ});
    return p;
}

void RangeBase::Registriere()
{
    static const bool einmal = [] {
        MinimumProperty();
        MaximumProperty();
        ValueProperty();
        SmallChangeProperty();
        LargeChangeProperty();
        return true;
    }();
    (void)einmal;
}

RangeBase::RangeBase()
{
    Registriere();
}

void RangeBase::NachErzeugung()
{
    Control::NachErzeugung();
    Control::SetValue(MaximumProperty(), MaximumProperty().GetDefaultValue(&LaufzeitTyp()), Vorrang::Theme);
    Control::SetValue(ValueProperty(), 0.0, Vorrang::Theme);
}

void RangeBase::GrenzenGeaendert()
{
    // Maximum must come first. With Minimum raised from 0 to 5 and Maximum at 1, Maximum becomes 5
    // and Value is clamped to 5; the other way round Value would be clamped between 5 and 1, which
    // std::clamp leaves undefined. The second call still matters when Maximum did not move.
    CoerceValue(MaximumProperty());
    CoerceValue(ValueProperty());
}

void RangeBase::OnValueChanged(double alt, double neu)
{
    if (m_valueChanged.Count() > 0)
        m_valueChanged.Raise(*this, WertGeaendertArgs{alt, neu});
}

void RangeBase::SetzeBegrenzt(double wert)
{
    // NaN would pass through std::clamp unchanged. Unlike in a coercion, the clamped number is
    // what gets stored: at a Maximum of 1, a step to 1.05 stays 1 even if the range grows later.
    if (std::isnan(wert))
        return;
    SetValue(std::clamp(wert, Minimum(), Maximum()));
}

std::unique_ptr<AutomationPeer> RangeBase::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::RangeBaseAutomationPeer>(*this);
}

}
