#pragma once
// Pure translations of a snapshot node into AT-SPI2 terms: role number and
// name, the 64-bit state set, interfaces, actions, object attributes and the
// text attributes of a rich-text run. Numbers are written with invariant
// digits.

#include "ui/accessibility/BarriereEreignis.h"
#include "ui/accessibility/BarriereStand.h"
#include "ui/accessibility/DokumentText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {

// AT-SPI2 state numbers.
enum class AtspiZustand : std::uint8_t {
    Active = 1, Checked = 4, Collapsed = 5, Editable = 7, Enabled = 8, Expandable = 9, Expanded = 10,
    Focusable = 11, Focused = 12, HasTooltip = 13, Horizontal = 14, Modal = 16, MultiLine = 17,
    Multiselectable = 18, Selectable = 22, Selected = 23, Sensitive = 24, Showing = 25, SingleLine = 26,
    Vertical = 29, Visible = 30, Indeterminate = 32, Checkable = 41, HasPopup = 42, ReadOnly = 43,
};

struct AtspiAktion {
    std::string_view Name;
    BarriereAktion Aktion = BarriereAktion::Ausloesen;

    bool operator==(const AtspiAktion&) const = default;
};

using AtspiAttribute = std::vector<std::pair<std::string, std::string>>;

class AtspiUebersetzung {
public:
    AtspiUebersetzung() = delete;

    static constexpr std::uint32_t kAnwendung = 75;
    static constexpr std::uint32_t kUnbekannt = 67;

    static std::uint32_t Rolle(const BarriereKnoten& knoten) noexcept;
    // By AT-SPI role number.
    static std::string_view Rollenname(std::uint32_t rolle) noexcept;
    // The AT-SPI role of an automation role; unknown outside the table.
    static std::uint32_t RolleVon(AutomationRolle rolle) noexcept;

    static std::uint64_t Zustand(const BarriereKnoten& knoten, bool fokussiert) noexcept;
    // Sets bit n modulo 64.
    static void Setze(std::uint64_t& zustand, std::uint32_t n) noexcept { zustand |= std::uint64_t{ 1 } << (n % 64); }

    static std::vector<std::string_view> Schnittstellen(const BarriereKnoten& knoten);
    static std::vector<AtspiAktion> Aktionen(const BarriereKnoten& knoten);
    static AtspiAttribute Attribute(const BarriereKnoten& knoten);
    static AtspiAttribute Textattribute(const Automation::Textformat& format);

    // "0.##" with "." as separator.
    static std::string Zahl(double wert);
};

}
