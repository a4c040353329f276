#pragma once
// A date typed into a text box or picked from a calendar that drops down
// below it. The text shows the selected date in the picker's format; what
// the user types is read when Enter is pressed or the text box loses the
// focus, and a text that gives no allowed date is put back, the reason shown
// as the text box's tool tip. The picker takes no focus itself.

#include "ui/controls/basic/date/Calendar.h"
#include "ui/framework/styling/Control.h"

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Border;
class Button;
class KeyEventArgs;
class Popup;
class TextBox;
class VorlagenKontext;

enum class DatePickerFormat : std::uint8_t { Long = 0, Short = 1, Custom = 2 };

class DatePicker : public Control {
    ZERANT_TYP(DatePicker, Control)

    // A text longer than this many bytes is not read.
    static constexpr std::size_t kEingabelaenge = 256;

    DatePicker();

    using Format = std::shared_ptr<const UI::Kalenderformat>;
    using Sperrpraedikat = std::shared_ptr<const Sperrpruefung>;
    using Textwert = std::optional<std::string>;

    static const ZerantProperty<std::optional<DateTime>>& SelectedDateProperty();
    static const ZerantProperty<DateTime>& DisplayDateProperty();
    static const ZerantProperty<std::optional<DateTime>>& DisplayDateStartProperty();
    static const ZerantProperty<std::optional<DateTime>>& DisplayDateEndProperty();
    static const ZerantProperty<bool>& IsDropDownOpenProperty();
    static const ZerantProperty<bool>& IsTodayHighlightedProperty();
    static const ZerantProperty<std::optional<std::int32_t>>& FirstDayOfWeekProperty();
    static const ZerantProperty<DatePickerFormat>& SelectedDateFormatProperty();
    static const ZerantProperty<Textwert>& CustomDateFormatProperty();
    static const ZerantProperty<Textwert>& PlaceholderTextProperty();
    static const ZerantProperty<Textwert>& TextProperty();
    static const ZerantProperty<Format>& KalenderformatProperty();
    static const ZerantProperty<Sperrpraedikat>& IstGesperrtProperty();
    static const ZerantPropertyKey<bool>& TextfeldFokusPropertyKey();
    static const ZerantProperty<bool>& TextfeldFokusProperty() { return TextfeldFokusPropertyKey().Property(); }
    static const ZerantPropertyKey<Textwert>& PlatzhalterAnzeigePropertyKey();
    static const ZerantProperty<Textwert>& PlatzhalterAnzeigeProperty() { return PlatzhalterAnzeigePropertyKey().Property(); }

    // Raised after every change of SelectedDate: the old date removed, the new added.
    static const TypedRoutedEvent<CalendarDateChangedEventArgs>& SelectedDateChangedEvent();

    std::optional<DateTime> SelectedDate() const { return GetValue(SelectedDateProperty()); }
    void SetSelectedDate(std::optional<DateTime> v) { SetValue(SelectedDateProperty(), v); }
    DateTime DisplayDate() const { return GetValue(DisplayDateProperty()); }
    void SetDisplayDate(DateTime v) { SetValue(DisplayDateProperty(), v); }
    std::optional<DateTime> DisplayDateStart() const { return GetValue(DisplayDateStartProperty()); }
    void SetDisplayDateStart(std::optional<DateTime> v) { SetValue(DisplayDateStartProperty(), v); }
    std::optional<DateTime> DisplayDateEnd() const { return GetValue(DisplayDateEndProperty()); }
    void SetDisplayDateEnd(std::optional<DateTime> v) { SetValue(DisplayDateEndProperty(), v); }
    bool IsDropDownOpen() const { return GetValue(IsDropDownOpenProperty()); }
    void SetIsDropDownOpen(bool v) { SetValue(IsDropDownOpenProperty(), v); }
    bool IsTodayHighlighted() const { return GetValue(IsTodayHighlightedProperty()); }
    void SetIsTodayHighlighted(bool v) { SetValue(IsTodayHighlightedProperty(), v); }
    std::optional<std::int32_t> FirstDayOfWeek() const { return GetValue(FirstDayOfWeekProperty()); }
    void SetFirstDayOfWeek(std::optional<std::int32_t> v) { SetValue(FirstDayOfWeekProperty(), v); }
    DatePickerFormat SelectedDateFormat() const { return GetValue(SelectedDateFormatProperty()); }
    void SetSelectedDateFormat(DatePickerFormat v) { SetValue(SelectedDateFormatProperty(), v); }
    Textwert CustomDateFormat() const { return GetValue(CustomDateFormatProperty()); }
    void SetCustomDateFormat(Textwert v) { SetValue(CustomDateFormatProperty(), std::move(v)); }
    Textwert PlaceholderText() const { return GetValue(PlaceholderTextProperty()); }
    void SetPlaceholderText(Textwert v) { SetValue(PlaceholderTextProperty(), std::move(v)); }
    std::string Text() const { return GetValue(TextProperty()).value_or(std::string()); }
    void SetText(Textwert v) { SetValue(TextProperty(), std::move(v)); }
    Format Kalenderformat() const { return GetValue(KalenderformatProperty()); }
    void SetKalenderformat(Format v) { SetValue(KalenderformatProperty(), std::move(v)); }
    Sperrpraedikat IstGesperrt() const { return GetValue(IstGesperrtProperty()); }
    void SetIstGesperrt(Sperrpraedikat v) { SetValue(IstGesperrtProperty(), std::move(v)); }
    bool TextfeldFokus() const { return GetValue(TextfeldFokusProperty()); }
    std::string PlatzhalterAnzeige() const { return GetValue(PlatzhalterAnzeigeProperty()).value_or(std::string()); }

    // The set format, else Kalenderformat::Aktuell.
    const UI::Kalenderformat& WirksamesFormat() const;
    // The pattern SelectedDateFormat names; a missing custom one is the short date.
    std::string Muster() const;
    // The placeholder shows while the text is empty and the text box has no focus.
    bool PlatzhalterSichtbar() const { return Text().empty() && !TextfeldFokus(); }
    // Why the last text read gave no date; empty after one that did.
    const std::string& Fehler() const noexcept { return m_fehler; }

    // Reads the text as a date of the pattern (day, month and year in its
    // order, the month also by name, a year of one or two digits completed
    // against today); none for what gives no date.
    static std::optional<DateTime> Lies(
        std::string_view text, const UI::Kalenderformat& format, std::string_view muster, DateTime heute);

    // The default template's drop-down: PART_Popup holding PART_Kalender in
    // the frame given, or in one following the picker's brushes.
    // ArgumentNullException "k"; InvalidOperationException in another
    // control's template.
    static std::shared_ptr<Popup> Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen = nullptr);
    static std::shared_ptr<const ControlTemplate> Standard();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override { return Standard(); }
    void OnApplyTemplate() override;
    void NachErzeugung() override;

private:
    struct Registrierung;
    static const Registrierung& R();

    void DatumGeaendert(const std::optional<DateTime>& alt, const std::optional<DateTime>& neu);
    void TextGeaendert(const Textwert& neu);
    void Zeige();
    void Uebernimm();
    void Melde(const std::string& fehler);
    void OffenGeaendert(bool neu);
    void Taste(KeyEventArgs& e);
    void FokusWechsel(UIElement* quelle, bool bekommen);
    void FeldGeaendert(UIElement* quelle);
    void Gewaehlt(DateTime tag);

    std::shared_ptr<TextBox> m_text;
    std::shared_ptr<Popup> m_klappe;
    std::shared_ptr<Calendar> m_kalender;
    std::string m_fehler;
    // The text is being written by the picker or copied from its text box.
    bool m_schreibt = false;
    bool m_ausFeld = false;
    Abmeldung m_aktivAbo;
};

}
