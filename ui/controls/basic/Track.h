#pragma once
// The layout element that turns a range into geometry: a thumb between two
// page areas, sized by the viewport's share of the range, and a thumb
// displacement turned back into a value change. Its parts are given in code
// by the template builders; the thumb stays the last child, drawn on top.
// The track does not mirror itself: the tree mirrors whole subtrees.

#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/framework/layout/Panel.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <memory>

namespace Zerant::UI {

class Track : public FrameworkElement {
    ZERANT_TYP(Track, FrameworkElement)

    Track();

    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantProperty<double>& MinimumProperty();
    static const ZerantProperty<double>& MaximumProperty();
    static const ZerantProperty<double>& ValueProperty();
    // NaN: the thumb keeps its desired length.
    static const ZerantProperty<double>& ViewportSizeProperty();
    static const ZerantProperty<bool>& IsDirectionReversedProperty();

    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { SetValue(OrientationProperty(), v); }
    double Minimum() const { return GetValue(MinimumProperty()); }
    void SetMinimum(double v) { SetValue(MinimumProperty(), v); }
    double Maximum() const { return GetValue(MaximumProperty()); }
    void SetMaximum(double v) { SetValue(MaximumProperty(), v); }
    double Value() const { return GetValue(ValueProperty()); }
    void SetValue(double v) { FrameworkElement::SetValue(ValueProperty(), v); }
    double ViewportSize() const { return GetValue(ViewportSizeProperty()); }
    void SetViewportSize(double v) { FrameworkElement::SetValue(ViewportSizeProperty(), v); }
    bool IsDirectionReversed() const { return GetValue(IsDirectionReversedProperty()); }
    void SetIsDirectionReversed(bool v) { FrameworkElement::SetValue(IsDirectionReversedProperty(), v); }
    using FrameworkElement::SetValue;

    const std::shared_ptr<Thumb>& Griff() const noexcept { return m_griff; }
    void SetGriff(std::shared_ptr<Thumb> griff);
    // The page area on the Minimum side, and on the Maximum side.
    const std::shared_ptr<RepeatButton>& SeiteZurueck() const noexcept { return m_zurueck; }
    void SetSeiteZurueck(std::shared_ptr<RepeatButton> seite);
    const std::shared_ptr<RepeatButton>& SeiteVor() const noexcept { return m_vor; }
    void SetSeiteVor(std::shared_ptr<RepeatButton> seite);

    struct Abmessungen {
        double Laenge;
        double Griff;
        double Bereich;
    };
    // Track length, thumb length and range for a size.
    Abmessungen Masse(double width, double height) const;
    // The value change for a thumb moved by (dx, dy) of the track's units.
    double WertFuerVerschiebung(double dx, double dy) const;

    // The shortest thumb, unless the track itself is shorter.
    static constexpr double kGriffMindestens = 8;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    template <typename T>
    void Tausche(std::shared_ptr<T>& platz, std::shared_ptr<T> neu);

    std::shared_ptr<Thumb> m_griff;
    std::shared_ptr<RepeatButton> m_zurueck;
    std::shared_ptr<RepeatButton> m_vor;
};

}
