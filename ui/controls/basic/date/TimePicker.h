#pragma once
// A time of day edited segment by segment, empty while no time is chosen,
// with a list of the day's times in MinuteIncrement steps that drops down
// from the clock button. The picker takes no focus itself; its segmented
// field does.

#include "ui/framework/styling/Control.h"

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::UI {

class Border;
class Kalenderformat;
class KeyEventArgs;
class ListBox;
class Popup;
class Segmentfeld;
class VorlagenKontext;

class TimePicker : public Control {
    ZERANT_TYP(TimePicker, Control)

    // The day the field counts the time from.
    static const DateTime kTag;

    TimePicker();

    using Kalenderzeiger = std::shared_ptr<const UI::Kalenderformat>;
    using Textwert = std::optional<std::string>;

    static const ZerantProperty<std::optional<TimeSpan>>& SelectedTimeProperty();
    static const ZerantProperty<Textwert>& ClockIdentifierProperty();
    static const ZerantProperty<std::int32_t>& MinuteIncrementProperty();
    static const ZerantProperty<bool>& UseSecondsProperty();
    static const ZerantProperty<Textwert>& PlaceholderTextProperty();
    static const ZerantProperty<bool>& IsDropDownOpenProperty();
    static const ZerantProperty<Kalenderzeiger>& KalenderformatProperty();
    static const ZerantPropertyKey<bool>& SegmentFokusPropertyKey();
    static const ZerantProperty<bool>& SegmentFokusProperty() { return SegmentFokusPropertyKey().Property(); }

    std::optional<TimeSpan> SelectedTime() const { return GetValue(SelectedTimeProperty()); }
    void SetSelectedTime(std::optional<TimeSpan> v) { SetValue(SelectedTimeProperty(), v); }
    Textwert ClockIdentifier() const { return GetValue(ClockIdentifierProperty()); }
    void SetClockIdentifier(Textwert v) { SetValue(ClockIdentifierProperty(), std::move(v)); }
    std::int32_t MinuteIncrement() const { return GetValue(MinuteIncrementProperty()); }
    void SetMinuteIncrement(std::int32_t v) { SetValue(MinuteIncrementProperty(), v); }
    bool UseSeconds() const { return GetValue(UseSecondsProperty()); }
    void SetUseSeconds(bool v) { SetValue(UseSecondsProperty(), v); }
    Textwert PlaceholderText() const { return GetValue(PlaceholderTextProperty()); }
    void SetPlaceholderText(Textwert v) { SetValue(PlaceholderTextProperty(), std::move(v)); }
    bool IsDropDownOpen() const { return GetValue(IsDropDownOpenProperty()); }
    void SetIsDropDownOpen(bool v) { SetValue(IsDropDownOpenProperty(), v); }
    Kalenderzeiger Kalenderformat() const { return GetValue(KalenderformatProperty()); }
    void SetKalenderformat(Kalenderzeiger v) { SetValue(KalenderformatProperty(), std::move(v)); }
    bool SegmentFokus() const { return GetValue(SegmentFokusProperty()); }

    // At least 0 and less than one day.
    static bool Gilt(TimeSpan zeit) noexcept;
    // Nothing, "12HourClock" or "24HourClock".
    static bool IstUhr(const Textwert& kennung) noexcept;
    // Hours and minutes, seconds with UseSeconds: the format's own short or
    // long time without ClockIdentifier, else in 12 or 24 hours.
    std::string Muster() const;

    // The default template's drop-down: PART_Popup holding PART_Liste, the
    // times of the day. ArgumentNullException "k"; InvalidOperationException
    // in another control's template.
    static std::shared_ptr<Popup> Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen = nullptr);
    static std::shared_ptr<const ControlTemplate> Standard();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override { return Standard(); }
    void OnApplyTemplate() override;
    void NachErzeugung() override;

private:
    struct Registrierung;
    static const Registrierung& R();

    void Uebertrage();
    void FeldGeaendert();
    void OffenGeaendert(bool neu);
    void Gewaehlt();
    void Taste(KeyEventArgs& e);
    void FokusWechsel(UIElement* quelle, bool bekommen);

    std::shared_ptr<Segmentfeld> m_feld;
    std::shared_ptr<Popup> m_klappe;
    std::shared_ptr<ListBox> m_liste;
    bool m_schreibt = false;
    Abmeldung m_aktivAbo;
};

}
