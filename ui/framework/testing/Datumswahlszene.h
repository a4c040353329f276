#pragma once
// Test-only: the picker scene. A main window with a date picker, a
// date-time picker (its calendar dropped down once the window shows) and a
// time picker, over 17 December 2026, 09:30. A day clicked in the open
// calendar answers with the picker's new value (yyyy-MM-dd HH:mm).

#include "ui/framework/testing/Szenen.h"

#include <memory>

namespace Zerant::UI {
class DatePicker;
class DateTimePicker;
class TimePicker;
}

namespace Zerant::UI::Test {

class Datumswahlszene final : public Szene {
public:
    static constexpr const char* kName = "datumswahl";
    static constexpr const char* kTitel = "Zerant – Datumswahl";
    static constexpr std::int32_t kBreite = 760;
    static constexpr std::int32_t kHoehe = 420;

    std::shared_ptr<Window> Hauptfenster() override;
    void Gezeigt() override;

    const std::shared_ptr<Window>& Fenster() const noexcept { return m_haupt; }
    const std::shared_ptr<DatePicker>& Datum() const noexcept { return m_datum; }
    const std::shared_ptr<DateTimePicker>& DatumZeit() const noexcept { return m_datumZeit; }
    const std::shared_ptr<TimePicker>& Zeit() const noexcept { return m_zeit; }

private:
    std::shared_ptr<Window> m_haupt;
    std::shared_ptr<DatePicker> m_datum;
    std::shared_ptr<DateTimePicker> m_datumZeit;
    std::shared_ptr<TimePicker> m_zeit;
};

}
