#pragma once
// The range control of the scroll viewer: a line button at each end and a
// track between them whose thumb shows the visible part. Value is the
// offset, Maximum the largest offset, ViewportSize the visible length,
// SmallChange the line step and LargeChange the page step. It handles no
// keys and no wheel: the scroll viewer does.

#include "ui/controls/basic/RangeBase.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/Track.h"
#include "ui/framework/layout/Panel.h"

#include <memory>

namespace Zerant::UI {

class VorlagenKontext;

class ScrollBar : public RangeBase {
    ZERANT_TYP(ScrollBar, RangeBase)

    ScrollBar();

    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantProperty<double>& ViewportSizeProperty();

    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { RangeBase::SetValue(OrientationProperty(), v); }
    double ViewportSize() const { return GetValue(ViewportSizeProperty()); }
    void SetViewportSize(double v) { RangeBase::SetValue(ViewportSizeProperty(), v); }
    using RangeBase::SetValue;

    // The track part "PART_Track", for this and the theme's templates.
    // ArgumentNullException "k".
    static std::shared_ptr<Track> Bahn(VorlagenKontext* k);
    // One line or page button: transparent, unfocusable, without content.
    static std::shared_ptr<RepeatButton> Schaltflaeche();

    // The bars' fixed thickness and their line buttons' length.
    static constexpr double kDicke = 16;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;

private:
    static void Registriere();
    void Geklickt(RoutedEventArgs& e);
    void ZiehenBeginnt(ZiehArgs& e);
    void Gezogen(ZiehArgs& e);

    std::shared_ptr<Track> m_bahn;
    std::shared_ptr<RepeatButton> m_zeileZurueck;
    std::shared_ptr<RepeatButton> m_zeileVor;
    double m_startwert = 0;
};

}
