#pragma once
// Test-only: the calendar scene. A main window with four calendars over
// December 2026: one panel with week numbers, a selected day and a
// blacked-out Christmas Eve; three panels from December to February; the
// year view and the decade view. Clicking a day of the first two answers
// with that date (yyyy-MM-dd).

#include "ui/framework/testing/Szenen.h"

#include <array>
#include <memory>

namespace Zerant::UI {
class Calendar;
}

namespace Zerant::UI::Test {

class Kalenderszene final : public Szene {
public:
    static constexpr const char* kName = "kalender";
    static constexpr const char* kTitel = "Zerant – Kalender";
    static constexpr std::int32_t kBreite = 1260;
    static constexpr std::int32_t kHoehe = 640;

    std::shared_ptr<Window> Hauptfenster() override;
    void Gezeigt() override {}

    const std::shared_ptr<Window>& Fenster() const noexcept { return m_haupt; }
    // One panel, three panels, year, decade.
    const std::array<std::shared_ptr<Calendar>, 4>& Kalender() const noexcept { return m_kalender; }

private:
    std::shared_ptr<Window> m_haupt;
    std::array<std::shared_ptr<Calendar>, 4> m_kalender;
};

}
