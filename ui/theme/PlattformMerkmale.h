#pragma once
// What the start-up reads from the environment about the platform: the
// desktop's name, a wished theme and the platform kind. Read anew each time.

#include <cstdint>
#include <optional>
#include <string>

namespace Zerant::UI {

struct PlattformMerkmale {
    // 3 is the Linux desktop, the only kind this build reports.
    static constexpr std::uint8_t kLinux = 3;

    // XDG_CURRENT_DESKTOP, else DESKTOP_SESSION, whichever is not blank;
    // as written, not trimmed.
    std::optional<std::string> Desktop;
    // ZERANT_UI_THEME as written; none when unset.
    std::optional<std::string> ThemeWunsch;
    std::uint8_t Plattform = kLinux;

    bool operator==(const PlattformMerkmale&) const = default;

    static PlattformMerkmale Aktuell();
};

}
