#pragma once
// A date and time edited segment by segment, between MinDate and MaxDate,
// with an optional check box that switches the value off, optional up and
// down buttons that spin the active segment, and a calendar that drops down
// to pick the day (the time of day stays). The picker takes no focus
// itself; its segmented field does.

#include "ui/framework/styling/Control.h"

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::UI {

class Border;
class Calendar;
class CheckBox;
class Kalenderformat;
class KeyEventArgs;
class Popup;
class Segmentfeld;
class VorlagenKontext;

enum class DateTimePickerFormat : std::uint8_t { Long = 1, Short = 2, Time = 3, Custom = 4 };
enum class LeftRightAlignment : std::uint8_t { Left = 0, Right = 1 };

class DateTimePicker : public Control {
    ZERANT_TYP(DateTimePicker, Control)

    static constexpr std::size_t kMusterlaenge = 128;

    DateTimePicker();

    using Kalenderzeiger = std::shared_ptr<const UI::Kalenderformat>;
    using Textwert = std::optional<std::string>;

    static const ZerantProperty<DateTime>& ValueProperty();
    static const ZerantProperty<DateTime>& MinDateProperty();
    static const ZerantProperty<DateTime>& MaxDateProperty();
    static const ZerantProperty<DateTimePickerFormat>& FormatProperty();
    static const ZerantProperty<Textwert>& CustomFormatProperty();
    static const ZerantProperty<bool>& ShowCheckBoxProperty();
    static const ZerantProperty<bool>& CheckedProperty();
    static const ZerantProperty<bool>& ShowUpDownProperty();
    static const ZerantProperty<LeftRightAlignment>& DropDownAlignProperty();
    static const ZerantProperty<Kalenderzeiger>& KalenderformatProperty();
    static const ZerantPropertyKey<bool>& SegmentFokusPropertyKey();
    static const ZerantProperty<bool>& SegmentFokusProperty() { return SegmentFokusPropertyKey().Property(); }

    DateTime Value() const { return GetValue(ValueProperty()); }
    void SetValue(DateTime v) { ZerantObject::SetValue(ValueProperty(), v); }
    DateTime MinDate() const { return GetValue(MinDateProperty()); }
    void SetMinDate(DateTime v) { ZerantObject::SetValue(MinDateProperty(), v); }
    DateTime MaxDate() const { return GetValue(MaxDateProperty()); }
    void SetMaxDate(DateTime v) { ZerantObject::SetValue(MaxDateProperty(), v); }
    DateTimePickerFormat Format() const { return GetValue(FormatProperty()); }
    void SetFormat(DateTimePickerFormat v) { ZerantObject::SetValue(FormatProperty(), v); }
    Textwert CustomFormat() const { return GetValue(CustomFormatProperty()); }
    void SetCustomFormat(Textwert v) { ZerantObject::SetValue(CustomFormatProperty(), std::move(v)); }
    bool ShowCheckBox() const { return GetValue(ShowCheckBoxProperty()); }
    void SetShowCheckBox(bool v) { ZerantObject::SetValue(ShowCheckBoxProperty(), v); }
    bool Checked() const { return GetValue(CheckedProperty()); }
    void SetChecked(bool v) { ZerantObject::SetValue(CheckedProperty(), v); }
    bool ShowUpDown() const { return GetValue(ShowUpDownProperty()); }
    void SetShowUpDown(bool v) { ZerantObject::SetValue(ShowUpDownProperty(), v); }
    LeftRightAlignment DropDownAlign() const { return GetValue(DropDownAlignProperty()); }
    void SetDropDownAlign(LeftRightAlignment v) { ZerantObject::SetValue(DropDownAlignProperty(), v); }
    Kalenderzeiger Kalenderformat() const { return GetValue(KalenderformatProperty()); }
    void SetKalenderformat(Kalenderzeiger v) { ZerantObject::SetValue(KalenderformatProperty(), std::move(v)); }
    bool SegmentFokus() const { return GetValue(SegmentFokusProperty()); }
    using ZerantObject::SetValue;

    // Long: the long date; Short: the short date; Time: the long time;
    // Custom: CustomFormat, the short date when it is missing or empty.
    std::string Muster() const;
    // The value kept between the bounds; bounds that cross leave MinDate.
    static DateTime Begrenze(DateTime wert, DateTime minimum, DateTime maximum) noexcept;
    // Whether the calendar is dropped down.
    bool KalenderOffen() const;
    void OeffneKalender(bool offen);
    // What the up and down buttons do: the active segment (else the first
    // editable one) one step on.
    void Drehe(std::int32_t schritt);

    // The default template's drop-down: PART_Popup holding PART_Kalender.
    // ArgumentNullException "k"; InvalidOperationException in another
    // control's template.
    static std::shared_ptr<Popup> Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen = nullptr);
    static std::shared_ptr<const ControlTemplate> Standard();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override { return Standard(); }
    void OnApplyTemplate() override;

private:
    struct Registrierung;
    static const Registrierung& R();

    void Uebertrage();
    void ZeigeTeile();
    void FeldGeaendert();
    void Taste(KeyEventArgs& e);
    void FokusWechsel(UIElement* quelle, bool bekommen);

    std::shared_ptr<Segmentfeld> m_feld;
    std::shared_ptr<Popup> m_klappe;
    std::shared_ptr<Calendar> m_kalender;
    bool m_schreibt = false;
};

}
