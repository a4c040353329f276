/*
 * Gives the peers one common way to refuse an action and to word the refusal, with numbers in
 * German notation.
 */
#include "ui/accessibility/Peerregeln.h"

#include "ui/framework/tree/UIElement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Automation {

void PruefeAktiv(const UIElement& element, std::string_view aktion)
{
    ElementNotEnabledException::WennInaktiv(&element, std::string(aktion));
}

void PruefeSchreiben(const UIElement& element, bool schreibgeschuetzt, const std::optional<std::string_view>& value)
{
    // The order decides which error is seen: a disabled, read-only field throws
    // ArgumentNullException without a value and the disabled refusal with one.
    if (!value)
        throw ArgumentNullException("value");
    PruefeAktiv(element, Aktion::WertSetzen);
    if (schreibgeschuetzt)
        WirfSchreibgeschuetzt();
}

void WirfSchreibgeschuetzt()
{
    throw ElementNotEnabledException("Wert setzen ist nicht möglich: Das Feld ist schreibgeschützt.");
}

void WirfAusserhalb(const char* parameter, double minimum, double maximum)
{
    // Limits 0.5 and 2.5 give "Erlaubt ist 0,5 bis 2,5.".
    throw ArgumentOutOfRangeException(parameter, "Erlaubt ist " + Zahltext(minimum) + " bis " + Zahltext(maximum) + ".");
}

UI::ToggleState Umschaltzustand(std::optional<bool> wert) noexcept
{
    if (!wert)
        return UI::ToggleState::Indeterminate;
    return *wert ? UI::ToggleState::On : UI::ToggleState::Off;
}

std::string Zahltext(double wert)
{
    // Caught before formatting, because fmt would write "nan" and "inf".
    if (std::isnan(wert))
        return "NaN";
    if (std::isinf(wert))
        return wert < 0 ? "-∞" : "∞";
    // This format ignores the locale, so the decimal sign to replace is a point.
    std::string s = fmt::format("{}", wert);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

void WirfNichtMehrAngeboten()
{
    throw InvalidOperationException("Das Element bietet diese Aktion nicht mehr an.");
}

}
