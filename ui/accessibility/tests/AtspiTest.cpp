/*
 * Checks how accessibility nodes are translated into AT-SPI terms: role numbers and names, state
 * bits, interfaces, actions, object and text attributes. The first test runs a Python script that
 * prints the installed at-spi2 tables and compares the toolkit's numbers with them. The other
 * tests build nodes by hand with Knoten, change the fields they are about and compare the results
 * with written-out expectations, where the order of entries counts too.
 */
#include "ui/accessibility/AtspiUebersetzung.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace Zerant::UI::Hosts::Barriere {
namespace {

using R = AutomationRolle;
using S = AtspiZustand;
using Z = AutomationZustand;
using M = BarriereMuster;

// Folds patterns into the 16-bit mask of Muster. The outer cast is needed because | on two
// std::uint16_t values yields an int.
std::uint16_t Bits(std::initializer_list<M> m)
{
    std::uint16_t b = 0;
    for (const M x : m)
        b = static_cast<std::uint16_t>(b | static_cast<std::uint16_t>(x));
    return b;
}

// Builds an expected state set through Setze, so expectations follow its bit layout. The last
// check of the state test pins that layout down separately.
std::uint64_t Zustaende(std::initializer_list<S> s)
{
    std::uint64_t z = 0;
    for (const S x : s)
        AtspiUebersetzung::Setze(z, static_cast<std::uint32_t>(x));
    return z;
}

// Makes the base node the tests start from. Id 7 returns as "k7" in the expected attributes, and
// the 10 by 10 rectangle gives Visible and Showing, which a zero width or NaN takes away.
BarriereKnoten Knoten(R rolle, Z zustand = Z::Keiner, std::initializer_list<M> muster = {})
{
    BarriereKnoten k;
    k.Id = 7;
    k.Rolle = rolle;
    k.Zustand = zustand;
    k.Muster = Bits(muster);
    k.Rechteck = { 0, 0, 10, 10 };
    return k;
}

// at-spi2-core's own tables, read through introspection.
struct Tabellen {
    std::map<std::uint32_t, std::string> rollen;
    std::map<std::string, std::uint32_t> zustaende;
};

// Sorts the script's lines by their first word into the two maps and skips others. A pipe that
// can't be opened, or a script that prints nothing, gives empty tables and no error, so callers
// must check the size.
Tabellen LiesTabellen()
{
    const std::string befehl
        = "/usr/bin/python3 " + std::string(ZERANT_SOURCE_DIR) + "/ui/accessibility/tests/atspi_tabellen.py";
    // The deleter closes the pipe on both ways out; unique_ptr doesn't call it when popen returned
    // null.
    std::unique_ptr<FILE, int (*)(FILE*)> rohr(popen(befehl.c_str(), "r"), pclose);
    Tabellen t;
    if (!rohr)
        return t;
    char zeile[256];
    while (fgets(zeile, sizeof zeile, rohr.get()) != nullptr) {
        std::istringstream in(zeile);
        std::string art;
        in >> art;
        if (art == "role") {
            // The name is the rest of the line, so spaces in it survive. The newline kept by fgets
            // ends the getline and isn't stored: "role 2 alert" becomes rollen[2] = "alert".
            std::uint32_t n = 0;
            in >> n >> std::ws;
            std::string name;
            std::getline(in, name);
            t.rollen[n] = name;
        } else if (art == "state") {
            std::string name;
            std::uint32_t n = 0;
            in >> name >> n;
            t.zustaende[name] = n;
        }
    }
    return t;
}

TEST(AtspiUebersetzung, every_role_and_state_we_send_matches_at_spi2_core)
{
    const Tabellen t = LiesTabellen();
    ASSERT_GT(t.rollen.size(), 100u) << "gir1.2-atspi-2.0 and python3-gi are needed";
    // Number and name are checked together for the roles 0 to 45; contains comes first because
    // at() throws on a missing key.
    for (std::int32_t r = 0; r <= 45; ++r) {
        const std::uint32_t n = AtspiUebersetzung::RolleVon(static_cast<R>(r));
        ASSERT_TRUE(t.rollen.contains(n)) << r;
        EXPECT_EQ(AtspiUebersetzung::Rollenname(n), t.rollen.at(n)) << "role " << r << " as " << n;
    }
    // Role 2 depends on a node's Meldungsdialog flag and 75 names the application, so both are
    // compared on their own.
    for (const std::uint32_t n : { 2u, 75u })
        EXPECT_EQ(AtspiUebersetzung::Rollenname(n), t.rollen.at(n));
    // A new state is checked only once it has a line here, since the loop below runs over this
    // map, not the enumeration.
    const std::map<std::string, S> unsere = {
        { "ACTIVE", S::Active }, { "CHECKED", S::Checked }, { "COLLAPSED", S::Collapsed },
        { "EDITABLE", S::Editable }, { "ENABLED", S::Enabled }, { "EXPANDABLE", S::Expandable },
        { "EXPANDED", S::Expanded }, { "FOCUSABLE", S::Focusable }, { "FOCUSED", S::Focused },
        { "HAS_TOOLTIP", S::HasTooltip }, { "HORIZONTAL", S::Horizontal }, { "MODAL", S::Modal },
        { "MULTI_LINE", S::MultiLine }, { "MULTISELECTABLE", S::Multiselectable },
        { "SELECTABLE", S::Selectable }, { "SELECTED", S::Selected }, { "SENSITIVE", S::Sensitive },
        { "SHOWING", S::Showing }, { "SINGLE_LINE", S::SingleLine }, { "VERTICAL", S::Vertical },
        { "VISIBLE", S::Visible }, { "INDETERMINATE", S::Indeterminate }, { "CHECKABLE", S::Checkable },
        { "HAS_POPUP", S::HasPopup }, { "READ_ONLY", S::ReadOnly },
    };
    for (const auto& [name, zustand] : unsere) {
        ASSERT_TRUE(t.zustaende.contains(name)) << name;
        EXPECT_EQ(static_cast<std::uint32_t>(zustand), t.zustaende.at(name)) << name;
    }
}

TEST(AtspiUebersetzung, roles_dialogs_and_unknown_values)
{
    BarriereKnoten meldung = Knoten(R::Dialog);
    meldung.Meldungsdialog = true;
    EXPECT_EQ(AtspiUebersetzung::Rolle(meldung), 2u);
    EXPECT_EQ(AtspiUebersetzung::Rollenname(2), "alert");
    EXPECT_EQ(AtspiUebersetzung::Zustand(meldung, false) & Zustaende({ S::Active, S::Modal }),
        Zustaende({ S::Active, S::Modal }));
    EXPECT_EQ(AtspiUebersetzung::Rolle(Knoten(R::Dialog)), 16u);
    EXPECT_EQ(AtspiUebersetzung::Rolle(Knoten(R::Suchfeld)), 79u);
    // 200 lies far beyond the roles checked above and falls back to 67 instead of failing.
    EXPECT_EQ(AtspiUebersetzung::Rolle(Knoten(static_cast<R>(200))), 67u);
    EXPECT_EQ(AtspiUebersetzung::Rollenname(1), "unknown");
    EXPECT_EQ(AtspiUebersetzung::Rollenname(75), "application");
}

TEST(AtspiUebersetzung, state_sets_follow_the_rules_in_order)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fall {
        const char* was;
        BarriereKnoten knoten;
        bool fokussiert;
        std::uint64_t erwartet;
    };
    // Z::Aktiv is what adds Enabled and Sensitive; the cases without it expect neither.
    // Indeterminate takes the place of Checked.
    BarriereKnoten unbestimmt = Knoten(R::Kontrollkaestchen, Z::Aktiv, { M::Umschalten });
    unbestimmt.Umschaltzustand = ToggleState::Indeterminate;
    BarriereKnoten an = Knoten(R::Kontrollkaestchen, Z::Keiner, { M::Umschalten });
    an.Umschaltzustand = ToggleState::On;
    // A leaf has the Klappen pattern but gets neither Expandable nor Collapsed; Selectable comes
    // from Auswahleintrag.
    BarriereKnoten blatt = Knoten(R::Baumeintrag, Z::Keiner, { M::Klappen, M::Auswahleintrag });
    blatt.Klappzustand = ExpandCollapseState::LeafNode;
    BarriereKnoten offen = Knoten(R::Baumeintrag, Z::Keiner, { M::Klappen });
    offen.Klappzustand = ExpandCollapseState::Expanded;
    BarriereKnoten zu = Knoten(R::Baumeintrag, Z::Keiner, { M::Klappen });
    zu.Klappzustand = ExpandCollapseState::Collapsed;
    BarriereKnoten schmal = Knoten(R::Text);
    schmal.Rechteck = { 0, 0, 0, 10 };
    // A separator's direction is derived from its shape: 100 wide and 2 high counts as Horizontal.
    BarriereKnoten teiler = Knoten(R::Teiler);
    teiler.Rechteck = { 0, 0, 100, 2 };
    BarriereKnoten wert = Knoten(R::Eingabefeld, Z::Keiner, { M::Wert });
    wert.WertNurLesen = true;
    BarriereKnoten hilfe = Knoten(R::Schaltflaeche, Z::HatPopup);
    hilfe.Hilfetext = "Öffnet das Menü";
    // NaN has to count as no size. NaN <= 0 is false, so a check written that way would take the
    // node for visible.
    hilfe.Rechteck = { nan, nan, nan, nan };
    BarriereKnoten liste = Knoten(R::Liste);
    liste.Mehrfachauswahl = true;
    const std::vector<Fall> faelle = {
        { "indeterminate check box", unbestimmt, false,
            Zustaende({ S::Visible, S::Showing, S::Enabled, S::Sensitive, S::Checkable, S::Indeterminate }) },
        { "checked toggle", an, false, Zustaende({ S::Visible, S::Showing, S::Checkable, S::Checked }) },
        { "leaf tree item", blatt, false, Zustaende({ S::Visible, S::Showing, S::Selectable }) },
        { "expanded", offen, false, Zustaende({ S::Visible, S::Showing, S::Expandable, S::Expanded }) },
        { "collapsed", zu, false, Zustaende({ S::Visible, S::Showing, S::Expandable, S::Collapsed }) },
        { "zero width, focused", schmal, true, Zustaende({ S::Focused }) },
        { "read-only text box",
            Knoten(R::Eingabefeld, Z::Schreibgeschuetzt | Z::Mehrzeilig | Z::Fokussierbar, { M::Text }), false,
            Zustaende({ S::Visible, S::Showing, S::Focusable, S::ReadOnly, S::MultiLine }) },
        { "text box", Knoten(R::Eingabefeld, Z::Keiner, { M::Text }), false,
            Zustaende({ S::Visible, S::Showing, S::Editable, S::SingleLine }) },
        { "read-only value", wert, false, Zustaende({ S::Visible, S::Showing, S::ReadOnly }) },
        { "help and popup, no size", hilfe, false, Zustaende({ S::HasPopup, S::HasTooltip }) },
        { "horizontal separator", teiler, false, Zustaende({ S::Visible, S::Showing, S::Horizontal }) },
        { "list of several", liste, false, Zustaende({ S::Visible, S::Showing, S::Multiselectable }) },
        { "frame", Knoten(R::Fenster, Z::Ausgewaehlt | Z::Angekreuzt), false,
            Zustaende({ S::Visible, S::Showing, S::Selected, S::Checked, S::Active }) },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(AtspiUebersetzung::Zustand(f.knoten, f.fokussiert), f.erwartet) << f.was;
    std::uint64_t z = 0;
    // Shifting a 64-bit value by 65 is undefined in C++, so the number is reduced first: 65 - 64 =
    // 1, and bit 1 is the value 2.
    AtspiUebersetzung::Setze(z, 65);
    EXPECT_EQ(z, 2u) << "bit n modulo 64";
}

TEST(AtspiUebersetzung, interfaces_and_actions_follow_the_capabilities)
{
    using V = std::vector<std::string_view>;
    const V basis{ "org.a11y.atspi.Accessible", "org.a11y.atspi.Component" };
    EXPECT_EQ(AtspiUebersetzung::Schnittstellen(Knoten(R::Text)), basis);
    // The node has no Text pattern: Wert together with the password flag leads to Text and
    // EditableText. Value belongs to Bereich, as the next case shows.
    BarriereKnoten kennwort = Knoten(R::Kennwortfeld, Z::Keiner, { M::Wert });
    kennwort.Kennwort = true;
    EXPECT_EQ(AtspiUebersetzung::Schnittstellen(kennwort),
        (V{ "org.a11y.atspi.Accessible", "org.a11y.atspi.Component", "org.a11y.atspi.Text",
            "org.a11y.atspi.EditableText" }));
    // Six patterns give seven interfaces beyond the two basic ones, because Text brings
    // EditableText along.
    const BarriereKnoten alles = Knoten(R::Tabelle, Z::Keiner,
        { M::Ausloesen, M::Bereich, M::Text, M::Auswahl, M::Tabelle, M::Tabelleneintrag });
    EXPECT_EQ(AtspiUebersetzung::Schnittstellen(alles),
        (V{ "org.a11y.atspi.Accessible", "org.a11y.atspi.Component", "org.a11y.atspi.Action",
            "org.a11y.atspi.Value", "org.a11y.atspi.Text", "org.a11y.atspi.EditableText",
            "org.a11y.atspi.Selection", "org.a11y.atspi.Table", "org.a11y.atspi.TableCell" }));

    using A = std::vector<AtspiAktion>;
    // PartiallyExpanded still counts as expandable, so the third action is "expand". Fully
    // expanded turns that place into "collapse", and a leaf loses it, leaving four of five.
    BarriereKnoten eintrag
        = Knoten(R::Baumeintrag, Z::Keiner, { M::Ausloesen, M::Umschalten, M::Klappen, M::Auswahleintrag, M::InSicht });
    eintrag.Klappzustand = ExpandCollapseState::PartiallyExpanded;
    EXPECT_EQ(AtspiUebersetzung::Aktionen(eintrag),
        (A{ { "click", BarriereAktion::Ausloesen }, { "toggle", BarriereAktion::Umschalten },
            { "expand", BarriereAktion::Aufklappen }, { "select", BarriereAktion::Waehlen },
            { "scroll into view", BarriereAktion::InSichtRollen } }));
    eintrag.Klappzustand = ExpandCollapseState::Expanded;
    EXPECT_EQ(AtspiUebersetzung::Aktionen(eintrag)[2], (AtspiAktion{ "collapse", BarriereAktion::Zuklappen }));
    eintrag.Klappzustand = ExpandCollapseState::LeafNode;
    EXPECT_EQ(AtspiUebersetzung::Aktionen(eintrag).size(), 4u) << "a leaf neither expands nor collapses";
}

TEST(AtspiUebersetzung, object_attributes_in_order)
{
    using L = AtspiAttribute;
    // For a row, rowindex comes from the one-based Position: 3 is expected although Zeile is 7.
    BarriereKnoten zeile = Knoten(R::Tabellenzeile);
    zeile.Position = 3;
    zeile.Satzgroesse = 9;
    zeile.Zeile = 7;
    zeile.Live = AutomationLiveSetting::Polite;
    EXPECT_EQ(AtspiUebersetzung::Attribute(zeile), (L{ { "toolkit", "Zerant.UI" }, { "id", "k7" },
                                                       { "posinset", "3" }, { "setsize", "9" }, { "rowindex", "3" },
                                                       { "live", "polite" } }));
    // For a cell, the zero-based Zeile and Spalte are raised by one: 1 and 0 become rowindex 2 and
    // colindex 1. Spalten is set, yet no colcount is expected.
    BarriereKnoten zelle = Knoten(R::Tabellenzelle);
    zelle.Zeile = 1;
    zelle.Spalte = 0;
    zelle.Ebene = 2;
    zelle.Zeilen = 4;
    zelle.Spalten = 5;
    zelle.Live = AutomationLiveSetting::Assertive;
    EXPECT_EQ(AtspiUebersetzung::Attribute(zelle),
        (L{ { "toolkit", "Zerant.UI" }, { "id", "k7" }, { "level", "2" }, { "rowindex", "2" }, { "colindex", "1" },
            { "rowcount", "4" }, { "live", "assertive" } }));
    BarriereKnoten tabelle = Knoten(R::Tabelle);
    tabelle.Spalten = 5;
    EXPECT_EQ(AtspiUebersetzung::Attribute(tabelle).back(), (std::pair<std::string, std::string>{ "colcount", "5" }));
    // A column header's Position is already one-based and is written unchanged as colindex.
    BarriereKnoten kopf = Knoten(R::Spaltenkopf);
    kopf.Position = 2;
    EXPECT_EQ(AtspiUebersetzung::Attribute(kopf).back(), (std::pair<std::string, std::string>{ "colindex", "2" }));
    EXPECT_EQ(AtspiUebersetzung::Attribute(Knoten(R::Suchfeld)).back(),
        (std::pair<std::string, std::string>{ "xml-roles", "searchbox" }));
    EXPECT_EQ(AtspiUebersetzung::Attribute(Knoten(R::Optionsgruppe)).back(),
        (std::pair<std::string, std::string>{ "xml-roles", "radiogroup" }));
}

TEST(AtspiUebersetzung, text_attributes_write_invariant_numbers)
{
    // Sizes are written as three quarters of the value: 16 gives 12, 15 gives 11.25. Colour parts
    // are multiplied by 257, so 255 becomes 65535; the first of a colour's four numbers doesn't
    // appear in the output.
    Automation::Textformat f;
    f.Familie = "Inter";
    f.Groesse = 16;
    f.Gewicht = 700;
    f.Kursiv = true;
    f.Lage = BaselineAlignment::Superscript;
    f.Farbe = Graphics::Color{ 255, 255, 0, 0 };
    using L = AtspiAttribute;
    EXPECT_EQ(AtspiUebersetzung::Textattribute(f),
        (L{ { "family-name", "Inter" }, { "size", "12" }, { "weight", "700" }, { "style", "italic" },
            { "underline", "none" }, { "strikethrough", "false" }, { "text-position", "super" },
            { "fg-color", "65535,0,0" } }));
    f.Groesse = 15;
    EXPECT_EQ(AtspiUebersetzung::Textattribute(f)[1].second, "11.25");
    f.Groesse = std::numeric_limits<double>::quiet_NaN();
    f.Hintergrund = Graphics::Color{ 255, 0, 1, 2 };
    f.Unterstrichen = true;
    f.Durchgestrichen = true;
    f.Lage = BaselineAlignment::Subscript;
    const L ohneGroesse = AtspiUebersetzung::Textattribute(f);
    // Without the size entry the later ones move up by one: weight from index 2 to 1, underline
    // from 4 to 3, text-position from 6 to 5.
    EXPECT_EQ(ohneGroesse[1].first, "weight") << "no size for a size that is not a number";
    EXPECT_EQ(ohneGroesse.back(), (std::pair<std::string, std::string>{ "bg-color", "0,257,514" }));
    EXPECT_EQ(ohneGroesse[3].second, "single");
    EXPECT_EQ(ohneGroesse[5].second, "sub");
    // At most two decimals, no trailing zeros and no exponent: 1.105 gives "1.1". -0.001 rounds to
    // zero and must not show as "-0".
    for (const auto& [zahl, text] : std::vector<std::pair<double, std::string>>{
             { 0.004, "0" }, { -0.001, "0" }, { 1.105, "1.1" }, { 1234567.5, "1234567.5" }, { -2.5, "-2.5" } })
        EXPECT_EQ(AtspiUebersetzung::Zahl(zahl), text) << zahl;
}

}
}
