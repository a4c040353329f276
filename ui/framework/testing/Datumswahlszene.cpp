/*
 * Shows a date picker, a date and time picker and a time picker in a row, then opens the middle
 * one's calendar. Confirming a day there reports the picked value through Beendet and closes the
 * window. Hauptfenster must run before Gezeigt, which uses the picker it made.
 */
#include "ui/framework/testing/Datumswahlszene.h"

#include "ui/controls/basic/Window.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/DatePicker.h"
#include "ui/controls/basic/date/DateTimePicker.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/TimePicker.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/Kalendervorlage.h"

namespace Zerant::UI::Test {

std::shared_ptr<Window> Datumswahlszene::Hauptfenster()
{
    // Done before the pickers are made, so the calendar template is known by the time they need
    // it.
    Kalendervorlage::Registriere();
    m_haupt = Neu<Window>();
    m_haupt->SetTitle(kTitel);
    m_haupt->SetWidth(kBreite);
    m_haupt->SetHeight(kHoehe);
    if (TestSchriften())
        MitTestSchriften(*m_haupt);

    const auto& de = Kalenderformat::StandardFuer("de");
    // Same height and margin for the three pickers; with 8 on both sides the row takes 196 + 276 +
    // 156 = 628 in width.
    const auto stelle = [](FrameworkElement& e, double breite) {
        e.SetWidth(breite);
        e.SetHeight(32);
        e.SetMargin(Thickness{8, 8, 8, 8});
        e.SetVerticalAlignment(VerticalAlignment::Top);
    };
    m_datum = Neu<DatePicker>();
    m_datum->SetKalenderformat(de);
    m_datum->SetSelectedDate(DateTime(2026, 12, 17));
    stelle(*m_datum, 180);
    m_datumZeit = Neu<DateTimePicker>();
    m_datumZeit->SetKalenderformat(de);
    m_datumZeit->SetFormat(DateTimePickerFormat::Custom);
    m_datumZeit->SetCustomFormat("dd.MM.yyyy HH:mm");
    m_datumZeit->SetShowCheckBox(true);
    m_datumZeit->SetValue(DateTime(2026, 12, 17, 9, 30, 0));
    stelle(*m_datumZeit, 260);
    m_zeit = Neu<TimePicker>();
    m_zeit->SetKalenderformat(de);
    // Time of day in ticks, here 9:30.
    m_zeit->SetSelectedTime(TimeSpan(9 * TimeSpan::TicksPerHour + 30 * TimeSpan::TicksPerMinute));
    stelle(*m_zeit, 140);

    auto reihe = Neu<StackPanel>();
    reihe->SetOrientation(Orientation::Horizontal);
    reihe->FuegeHinzu(m_datum);
    reihe->FuegeHinzu(m_datumZeit);
    reihe->FuegeHinzu(m_zeit);
    m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(reihe)));
    return m_haupt;
}

void Datumswahlszene::Gezeigt()
{
    m_datumZeit->OeffneKalender(true);
    // Looked up after opening. Without this part the calendar stays open and no day is reported.
    const auto kalender = m_datumZeit->GetTemplateChild<Calendar>("PART_Kalender");
    if (!kalender)
        return;
    // After the picker took the day.
    const auto vorher = kalender->TagBestaetigt;
    // Takes the place of the picker's own handler, so that one is kept and called first; otherwise
    // Value would still hold the old day.
    kalender->TagBestaetigt = [this, vorher](DateTime tag) {
        if (vorher)
            vorher(tag);
        if (Beendet)
            Beendet(m_datumZeit->Value().ToIsoString().substr(0, 16).replace(10, 1, " "));
        m_haupt->Close();
    };
}

}
