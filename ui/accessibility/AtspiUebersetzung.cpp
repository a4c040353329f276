/*
 * Derives what AT-SPI2 is told about a node purely from the node's fields, keeping no state
 * between calls. Roles come from a table indexed by the automation role, while states, interfaces
 * and attributes are each gathered by testing patterns, flags and values in turn. Schnittstellen
 * asks Aktionen whether there is anything to offer, so the Action interface and the action list
 * cannot disagree for the same node. Textattribute describes a text run instead of a node and
 * shares the number format of Zahl.
 */
#include "ui/accessibility/AtspiUebersetzung.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Zerant::UI::Hosts::Barriere {

namespace {

// A row of kRollen. RolleVon finds it by position and Rollenname by number, where the first match
// wins; rows that share a number, such as the two with 50, must therefore share the name too.
struct Rollenpaar {
    std::uint32_t Nummer;
    std::string_view Name;
};

// Indexed by AutomationRolle.
constexpr std::array<Rollenpaar, 44> kRollen{ {
    { 67, "unknown" }, { 23, "frame" }, { 39, "panel" }, { 29, "label" }, { 43, "push button" },
    { 7, "check box" }, { 44, "radio button" }, { 79, "entry" }, { 31, "list" }, { 32, "list item" },
    { 65, "tree" }, { 91, "tree item" }, { 37, "page tab" }, { 33, "menu" }, { 35, "menu item" },
    { 48, "scroll bar" }, { 51, "slider" }, { 42, "progress bar" }, { 27, "image" }, { 64, "tool tip" },
    { 11, "combo box" }, { 62, "toggle button" }, { 62, "toggle button" }, { 52, "spin button" },
    { 38, "page tab list" }, { 34, "menu bar" }, { 50, "separator" }, { 49, "scroll pane" },
    { 40, "password text" }, { 55, "table" }, { 90, "table row" }, { 56, "table cell" },
    { 57, "table column header" }, { 88, "link" }, { 50, "separator" }, { 16, "dialog" }, { 5, "calendar" },
    { 12, "date editor" }, { 129, "push button menu" }, { 79, "entry" }, { 39, "panel" }, { 63, "tool bar" },
    { 54, "status bar" }, { 101, "notification" },
} };

// No row of kRollen has this number, so Rollenname has to answer for it before searching the
// table.
constexpr std::uint32_t kAlarm = 2;

bool Hat(const BarriereKnoten& k, BarriereMuster m) noexcept
{
    return k.HatMuster(m);
}

// Inside AtspiUebersetzung the member of the same name hides this overload, and a scoped enum does
// not convert to its integer parameter. That is why Zustand calls this one with the namespace in
// front.
void Setze(std::uint64_t& z, AtspiZustand s) noexcept
{
    AtspiUebersetzung::Setze(z, static_cast<std::uint32_t>(s));
}

std::string Farbe(const Graphics::Color& c)
{
    // The factor 257 stretches 0..255 evenly to 0..65535: 255 becomes 65535 and 128 becomes 32896.
    return std::to_string(c.R * 257) + "," + std::to_string(c.G * 257) + "," + std::to_string(c.B * 257);
}

}

std::uint32_t AtspiUebersetzung::RolleVon(AutomationRolle rolle) noexcept
{
    const auto i = static_cast<std::size_t>(rolle);
    // A value beyond the last row, for instance from a cast, becomes unknown instead of reading
    // past the array.
    return i < kRollen.size() ? kRollen[i].Nummer : kUnbekannt;
}

std::uint32_t AtspiUebersetzung::Rolle(const BarriereKnoten& knoten) noexcept
{
    if (knoten.Rolle == AutomationRolle::Dialog && knoten.Meldungsdialog)
        return kAlarm;
    return RolleVon(knoten.Rolle);
}

std::string_view AtspiUebersetzung::Rollenname(std::uint32_t rolle) noexcept
{
    if (rolle == kAlarm)
        return "alert";
    if (rolle == kAnwendung)
        return "application";
    for (const Rollenpaar& p : kRollen) {
        if (p.Nummer == rolle)
            return p.Name;
    }
    return "unknown";
}

std::uint64_t AtspiUebersetzung::Zustand(const BarriereKnoten& k, bool fokussiert) noexcept
{
    using S = AtspiZustand;
    using Z = AutomationZustand;
    std::uint64_t z = 0;
    // A node with no width or no height gets neither state; both are decided by the rectangle's
    // size alone, not by its position.
    if (k.Rechteck.Width > 0 && k.Rechteck.Height > 0) {
        Barriere::Setze(z, S::Visible);
        Barriere::Setze(z, S::Showing);
    }
    if (k.HatZustand(Z::Aktiv)) {
        Barriere::Setze(z, S::Enabled);
        Barriere::Setze(z, S::Sensitive);
    }
    if (k.HatZustand(Z::Fokussierbar))
        Barriere::Setze(z, S::Focusable);
    // The caller can declare the node focused even when the snapshot's own flag is not set.
    if (k.HatZustand(Z::Fokussiert) || fokussiert)
        Barriere::Setze(z, S::Focused);
    if (k.HatZustand(Z::Ausgewaehlt))
        Barriere::Setze(z, S::Selected);
    if (Hat(k, BarriereMuster::Auswahleintrag))
        Barriere::Setze(z, S::Selectable);
    if (Hat(k, BarriereMuster::Umschalten)) {
        Barriere::Setze(z, S::Checkable);
        if (k.Umschaltzustand == ToggleState::On)
            Barriere::Setze(z, S::Checked);
    }
    // Checked may already be set by the toggle state above; setting a bit twice changes nothing.
    if (k.HatZustand(Z::Angekreuzt))
        Barriere::Setze(z, S::Checked);
    if (k.HatZustand(Z::Unbestimmt) || k.Umschaltzustand == ToggleState::Indeterminate)
        Barriere::Setze(z, S::Indeterminate);
    // A leaf gets none of the three states. PartiallyExpanded counts as collapsed, which matches
    // the "expand" action that Aktionen offers for it.
    if (Hat(k, BarriereMuster::Klappen) && k.Klappzustand != ExpandCollapseState::LeafNode) {
        Barriere::Setze(z, S::Expandable);
        Barriere::Setze(z, k.Klappzustand == ExpandCollapseState::Expanded ? S::Expanded : S::Collapsed);
    }
    // ReadOnly excludes Editable, so a read-only text field reports only the former. A writable
    // value alone does not make a node editable; that takes the Editierbar flag or the text
    // pattern.
    if (k.HatZustand(Z::Schreibgeschuetzt) || (Hat(k, BarriereMuster::Wert) && k.WertNurLesen))
        Barriere::Setze(z, S::ReadOnly);
    else if (k.HatZustand(Z::Editierbar) || Hat(k, BarriereMuster::Text))
        Barriere::Setze(z, S::Editable);
    if (Hat(k, BarriereMuster::Text))
        Barriere::Setze(z, k.HatZustand(Z::Mehrzeilig) ? S::MultiLine : S::SingleLine);
    if (k.HatZustand(Z::Mehrfachauswahl) || k.Mehrfachauswahl)
        Barriere::Setze(z, S::Multiselectable);
    if (k.HatZustand(Z::HatPopup))
        Barriere::Setze(z, S::HasPopup);
    if (!k.Hilfetext.empty())
        Barriere::Setze(z, S::HasTooltip);
    if (k.Rolle == AutomationRolle::Fenster || k.Rolle == AutomationRolle::Dialog)
        Barriere::Setze(z, S::Active);
    if (k.Rolle == AutomationRolle::Dialog)
        Barriere::Setze(z, S::Modal);
    const AutomationOrientation teiler = k.TeilerAusrichtung();
    if (teiler == AutomationOrientation::Vertical)
        Barriere::Setze(z, S::Vertical);
    else if (teiler == AutomationOrientation::Horizontal)
        Barriere::Setze(z, S::Horizontal);
    return z;
}

std::vector<std::string_view> AtspiUebersetzung::Schnittstellen(const BarriereKnoten& k)
{
    std::vector<std::string_view> s{ "org.a11y.atspi.Accessible", "org.a11y.atspi.Component" };
    // A node whose only pattern is Klappen and which is a leaf has no action, so it does not carry
    // the interface either.
    if (!Aktionen(k).empty())
        s.emplace_back("org.a11y.atspi.Action");
    if (Hat(k, BarriereMuster::Bereich))
        s.emplace_back("org.a11y.atspi.Value");
    // A password field that offers only a value still appears as text to the client.
    if (Hat(k, BarriereMuster::Text) || (k.Kennwort && Hat(k, BarriereMuster::Wert))) {
        s.emplace_back("org.a11y.atspi.Text");
        s.emplace_back("org.a11y.atspi.EditableText");
    }
    if (Hat(k, BarriereMuster::Auswahl))
        s.emplace_back("org.a11y.atspi.Selection");
    if (Hat(k, BarriereMuster::Tabelle))
        s.emplace_back("org.a11y.atspi.Table");
    if (Hat(k, BarriereMuster::Tabelleneintrag))
        s.emplace_back("org.a11y.atspi.TableCell");
    return s;
}

std::vector<AtspiAktion> AtspiUebersetzung::Aktionen(const BarriereKnoten& k)
{
    // AT-SPI2 clients invoke an action by its index, so the order of these tests is part of the
    // result: an expanded node that can also be toggled has "toggle" at 0 and "collapse" at 1.
    std::vector<AtspiAktion> a;
    if (Hat(k, BarriereMuster::Ausloesen))
        a.push_back({ "click", BarriereAktion::Ausloesen });
    if (Hat(k, BarriereMuster::Umschalten))
        a.push_back({ "toggle", BarriereAktion::Umschalten });
    if (Hat(k, BarriereMuster::Klappen)) {
        if (k.Klappzustand == ExpandCollapseState::Expanded)
            a.push_back({ "collapse", BarriereAktion::Zuklappen });
        else if (k.Klappzustand == ExpandCollapseState::Collapsed
            || k.Klappzustand == ExpandCollapseState::PartiallyExpanded)
            a.push_back({ "expand", BarriereAktion::Aufklappen });
    }
    if (Hat(k, BarriereMuster::Auswahleintrag))
        a.push_back({ "select", BarriereAktion::Waehlen });
    if (Hat(k, BarriereMuster::InSicht))
        a.push_back({ "scroll into view", BarriereAktion::InSichtRollen });
    return a;
}

AtspiAttribute AtspiUebersetzung::Attribute(const BarriereKnoten& k)
{
    AtspiAttribute a;
    a.emplace_back("toolkit", "Zerant.UI");
    a.emplace_back("id", "k" + std::to_string(k.Id));
    // Zero stands for not given in these three fields, and the attribute is then left out.
    if (k.Ebene > 0)
        a.emplace_back("level", std::to_string(k.Ebene));
    if (k.Position > 0)
        a.emplace_back("posinset", std::to_string(k.Position));
    if (k.Satzgroesse > 0)
        a.emplace_back("setsize", std::to_string(k.Satzgroesse));
    // Position is written as it is, while Zeile counts from 0 and is raised by one: Zeile 0
    // becomes "1". A negative Zeile means no row.
    if (k.Rolle == AutomationRolle::Tabellenzeile && k.Position > 0)
        a.emplace_back("rowindex", std::to_string(k.Position));
    else if (k.Zeile >= 0)
        a.emplace_back("rowindex", std::to_string(k.Zeile + 1));
    // The same shift applies to columns: a cell with Spalte 2 gets "3", while a header's Position
    // is used unchanged.
    if (k.Rolle == AutomationRolle::Tabellenzelle && k.Spalte >= 0)
        a.emplace_back("colindex", std::to_string(k.Spalte + 1));
    else if (k.Rolle == AutomationRolle::Spaltenkopf && k.Position > 0)
        a.emplace_back("colindex", std::to_string(k.Position));
    if (k.Zeilen > 0)
        a.emplace_back("rowcount", std::to_string(k.Zeilen));
    if (k.Rolle == AutomationRolle::Tabelle && k.Spalten > 0)
        a.emplace_back("colcount", std::to_string(k.Spalten));
    if (k.Live == AutomationLiveSetting::Assertive)
        a.emplace_back("live", "assertive");
    else if (k.Live == AutomationLiveSetting::Polite)
        a.emplace_back("live", "polite");
    // These roles share their number with the plain entry and panel in kRollen; the attribute
    // keeps them distinguishable.
    if (k.Rolle == AutomationRolle::Suchfeld)
        a.emplace_back("xml-roles", "searchbox");
    else if (k.Rolle == AutomationRolle::Optionsgruppe)
        a.emplace_back("xml-roles", "radiogroup");
    return a;
}

std::string AtspiUebersetzung::Zahl(double wert)
{
    if (!std::isfinite(wert))
        return "0";
    char puffer[64];
    // to_chars ignores the locale, so the separator stays a point. A number too long for the
    // buffer, such as 1e70, fails here and becomes "0".
    const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::fixed, 2);
    if (fehler != std::errc())
        return "0";
    std::string text(puffer, ende);
    if (const auto punkt = text.find('.'); punkt != std::string::npos) {
        // The point stops this loop, so zeros before it survive: "100.00" becomes "100" and
        // "12.50" becomes "12.5".
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A small negative value rounds to "-0.00" and is trimmed to "-0", which must not reach the
    // client: -0.001 gives "0".
    return text == "-0" ? "0" : text;
}

AtspiAttribute AtspiUebersetzung::Textattribute(const Automation::Textformat& f)
{
    AtspiAttribute a;
    a.emplace_back("family-name", f.Familie);
    // Converts 96 units per inch to points, so 16 becomes "12". A size that is not finite is left
    // out, since Zahl would report it as "0".
    if (std::isfinite(f.Groesse))
        a.emplace_back("size", Zahl(f.Groesse * 72 / 96));
    a.emplace_back("weight", std::to_string(f.Gewicht));
    a.emplace_back("style", f.Kursiv ? "italic" : "normal");
    a.emplace_back("underline", f.Unterstrichen ? "single" : "none");
    a.emplace_back("strikethrough", f.Durchgestrichen ? "true" : "false");
    a.emplace_back("text-position", f.Lage == BaselineAlignment::Superscript ? "super"
            : f.Lage == BaselineAlignment::Subscript                          ? "sub"
                                                                              : "baseline");
    // A run without a colour of its own omits the attribute, so the client does not mistake a
    // default for a set colour.
    if (f.Farbe)
        a.emplace_back("fg-color", Farbe(*f.Farbe));
    if (f.Hintergrund)
        a.emplace_back("bg-color", Farbe(*f.Hintergrund));
    return a;
}

}
