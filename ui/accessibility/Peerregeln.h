#pragma once
// What every control peer shares: the German names of its actions, the
// enabled test, the refusals with their texts, and numbers in the German
// form those texts show.

#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/accessibility/AutomationDaten.h"

#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {
class UIElement;
}

namespace Zerant::UI::Automation::Aktion {

inline constexpr std::string_view Ausloesen = "Auslösen";
inline constexpr std::string_view Umschalten = "Umschalten";
inline constexpr std::string_view Aufklappen = "Aufklappen";
inline constexpr std::string_view Zuklappen = "Zuklappen";
inline constexpr std::string_view Waehlen = "Wählen";
inline constexpr std::string_view Auswaehlen = "Auswählen";
inline constexpr std::string_view Hinzufuegen = "Zur Auswahl hinzufügen";
inline constexpr std::string_view Entfernen = "Aus der Auswahl entfernen";
inline constexpr std::string_view WertSetzen = "Wert setzen";
inline constexpr std::string_view Bildlauf = "Bildlauf";
inline constexpr std::string_view Verschieben = "Verschieben";

}

namespace Zerant::UI::Automation {

// ElementNotEnabledException naming the action when the element is disabled.
void PruefeAktiv(const UIElement& element, std::string_view aktion);
// The shared checks before a text is written: ArgumentNullException "value"
// for none, the enabled test, then the read-only refusal.
void PruefeSchreiben(const UIElement& element, bool schreibgeschuetzt, const std::optional<std::string_view>& value);
[[noreturn]] void WirfSchreibgeschuetzt();
// InvalidOperationException "Das Element bietet diese Aktion nicht mehr an.".
[[noreturn]] void WirfNichtMehrAngeboten();
// ArgumentOutOfRangeException for the parameter: "Erlaubt ist min bis max.".
[[noreturn]] void WirfAusserhalb(const char* parameter, double minimum, double maximum);
// A three-valued check state: none is indeterminate.
UI::ToggleState Umschaltzustand(std::optional<bool> wert) noexcept;
// A number as the German texts show it: shortest form, decimal comma.
std::string Zahltext(double wert);

}
