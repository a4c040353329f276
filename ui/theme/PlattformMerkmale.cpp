/*
 * Fills the struct from environment variables, taking the session's name as the desktop when the
 * first variable is unset or blank.
 */
#include "ui/theme/PlattformMerkmale.h"

#include "base/Unicode.h"

#include <cstdlib>
#include <string_view>

namespace Zerant::UI {

namespace {

std::optional<std::string> Umgebung(const char* name)
{
    if (const char* wert = std::getenv(name))
        return std::string(wert);
    return std::nullopt;
}

std::optional<std::string> NichtLeer(std::optional<std::string> wert)
{
    if (wert && Trimme(std::string_view(*wert)).empty())
        return std::nullopt;
    return wert;
}

}

PlattformMerkmale PlattformMerkmale::Aktuell()
{
    PlattformMerkmale m;
    m.Desktop = NichtLeer(Umgebung("XDG_CURRENT_DESKTOP"));
    if (!m.Desktop)
        m.Desktop = NichtLeer(Umgebung("DESKTOP_SESSION"));
    // Does not pass through NichtLeer, so a variable that is set but blank arrives as a present
    // string, unlike Desktop.
    m.ThemeWunsch = Umgebung("ZERANT_UI_THEME");
    return m;
}

}
