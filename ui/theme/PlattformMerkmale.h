#pragma once
// What the running platform is, as the theme and the host choice read it.
// Until the theme's own reading of the platform lands, only the kind is
// known: this build runs on Linux.

#include <cstdint>

namespace Zerant::UI {

struct PlattformMerkmale {
    // 1 Windows, 2 macOS, 3 Linux, 5 Android, 6 iOS, 7 browser.
    std::int32_t Art = 3;

    static const PlattformMerkmale& Aktuell() noexcept
    {
        static const PlattformMerkmale merkmale{};
        return merkmale;
    }
};

}
