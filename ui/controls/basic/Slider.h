#pragma once
// The range control with a thumb along a rail and optional tick marks. It
// brings its registrations and template builders; the theme builds its
// look from the same builders. It has no pointer or key input of its own.

#include "ui/controls/basic/RangeBase.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/TickBar.h"
#include "ui/controls/basic/Track.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Zerant::UI {

class VorlagenKontext;

enum class TickPlacement : std::uint8_t { None = 0, TopLeft = 1, BottomRight = 2, Both = 3 };

class Slider : public RangeBase {
    ZERANT_TYP(Slider, RangeBase)

    Slider();

    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantProperty<bool>& IsDirectionReversedProperty();
    static const ZerantProperty<double>& TickFrequencyProperty();
    static const ZerantProperty<UI::TickPlacement>& TickPlacementProperty();
    static const ZerantProperty<bool>& IsSnapToTickEnabledProperty();
    static const ZerantProperty<bool>& IsMoveToPointEnabledProperty();

    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { RangeBase::SetValue(OrientationProperty(), v); }
    bool IsDirectionReversed() const { return GetValue(IsDirectionReversedProperty()); }
    void SetIsDirectionReversed(bool v) { RangeBase::SetValue(IsDirectionReversedProperty(), v); }
    double TickFrequency() const { return GetValue(TickFrequencyProperty()); }
    void SetTickFrequency(double v) { RangeBase::SetValue(TickFrequencyProperty(), v); }
    UI::TickPlacement TickPlacement() const { return GetValue(TickPlacementProperty()); }
    void SetTickPlacement(UI::TickPlacement v) { RangeBase::SetValue(TickPlacementProperty(), v); }
    bool IsSnapToTickEnabled() const { return GetValue(IsSnapToTickEnabledProperty()); }
    void SetIsSnapToTickEnabled(bool v) { RangeBase::SetValue(IsSnapToTickEnabledProperty(), v); }
    bool IsMoveToPointEnabled() const { return GetValue(IsMoveToPointEnabledProperty()); }
    void SetIsMoveToPointEnabled(bool v) { RangeBase::SetValue(IsMoveToPointEnabledProperty(), v); }
    using RangeBase::SetValue;

    // The unfilled rail without a Background: #72808080.
    static const std::shared_ptr<const Graphics::Brush>& SchienenFallback();
    // ArgumentNullException "k". The thumb, two rail buttons and the track
    // "PART_Track".
    static std::shared_ptr<Track> Bahn(VorlagenKontext* k);
    using PinselBerechnung = std::function<std::shared_ptr<const Graphics::Brush>(Control&)>;
    // ArgumentNullException "k"; ArgumentOutOfRangeException "platz" unless
    // TopLeft or BottomRight. Without a brush function the ticks take the
    // slider's effective foreground.
    static std::shared_ptr<TickBar> Teilstriche(VorlagenKontext* k, UI::TickPlacement platz, PinselBerechnung pinsel = nullptr);
    static std::shared_ptr<RepeatButton> Schienenknopf();
    // A vertical slider has its minimum at the bottom, so its track runs
    // reversed unless IsDirectionReversed turns it back.
    static bool Umgekehrt(const Control& slider);
    // Binds a tick bar's visibility to its placement and its size and dock
    // edge to the axis, for the slider and the range slider alike.
    static void Strichlage(VorlagenKontext& k, TickBar& striche, UI::TickPlacement platz,
        const ZerantProperty<UI::TickPlacement>& platzierung, const ZerantProperty<UI::Orientation>& achse);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
};

}
