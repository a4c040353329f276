/*
 * Checks how a window's accessibility tree is answered over D-Bus and how its changes become
 * signals. For calls, a test builds probes and a window, registers its tree with Modell and uses
 * Rufe, which sends a message through writing and reading before the model answers into
 * Mitschrift. The replies are then decoded field by field in wire order. The signal tests need no
 * window: they compare hand-made snapshots and look at the translated list.
 */
#include "base/Utf.h"
#include "ui/accessibility/AtspiObjekte.h"

#include "ui/accessibility/AtspiSignale.h"
#include "ui/accessibility/AtspiText.h"
#include "ui/accessibility/tests/Barrierehilfe.h"
#include "ui/controls/text/PasswordBox.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {
namespace {

using Automation::PatternInterface;
using Global::DBus::DBusLeser;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;
using UI::Test::Barrierefenster;
using UI::Test::IdVon;
using UI::Test::Meldungen;
using UI::Test::NeueProbe;
using R = AutomationRolle;

// What the model answered, in order.
struct Mitschrift final : IAtspiAntwort {
    // Holds either a reply, with Signatur and Rumpf, or a failure, with Fehlername and Text; the
    // other pair stays empty.
    struct Eintrag {
        std::string Signatur;
        std::vector<std::uint8_t> Rumpf;
        std::string Fehlername;
        std::string Text;
        // The reader looks at this entry's Rumpf, so the entry has to outlive it.
        DBusLeser Leser() const { return DBusLeser(Rumpf); }
    };
    std::vector<Eintrag> e;

    void Antworte(const DBusNachricht&, std::string_view signatur, const DBusSchreiber* rumpf) override
    {
        Eintrag n;
        n.Signatur = signatur;
        // A reply without a body is recorded with an empty Rumpf, which is how an empty answer to
        // a property Set appears.
        if (rumpf != nullptr)
            n.Rumpf.assign(rumpf->Daten().begin(), rumpf->Daten().end());
        e.push_back(std::move(n));
    }
    void Fehler(const DBusNachricht&, std::string_view name, std::string_view text) override
    {
        e.push_back({ "", {}, std::string(name), std::string(text) });
    }
};

// A call's arguments, written in order.
struct Argumente {
    DBusSchreiber w{ 256 };
    std::string signatur;
    // The comma expressions write the value, extend the signature and return the object for
    // chaining, so body and signature grow together. Signed values use the unsigned writer, as
    // both take the same four bytes: -1 goes out as 0xFFFFFFFF.
    Argumente& i(std::int32_t v) { return w.UInt32(static_cast<std::uint32_t>(v)), signatur += 'i', *this; }
    Argumente& u(std::uint32_t v) { return w.UInt32(v), signatur += 'u', *this; }
    Argumente& s(std::string_view v) { return w.String(v), signatur += 's', *this; }
};

// Couples the objects under test with a recorder for their answers. Fuege has to be called on
// objekte before elements can be reached through Rufe.
struct Modell {
    AtspiObjekte objekte;
    Mitschrift antworten;
    // Every answer, kept while the readers of a test look at them.
    std::deque<Mitschrift::Eintrag> verlauf;

    // The single answer, or a failure of the test.
    const Mitschrift::Eintrag& Rufe(const std::string& pfad, std::string_view schnittstelle, std::string_view mitglied,
        const Argumente& a = Argumente(), std::optional<std::string> signatur = std::nullopt)
    {
        DBusNachricht n;
        n.Nummer = 7;
        n.Pfad = pfad;
        n.Schnittstelle = std::string(schnittstelle);
        n.Mitglied = std::string(mitglied);
        // A signature given by the caller replaces the collected one. Tests use this for bodies
        // that Argumente cannot describe, such as variants, and for bodies that do not match their
        // signature.
        n.Signatur = signatur.value_or(a.signatur);
        DBusSchreiber roh;
        // The message is serialised and parsed again, so the model gets what a client's bytes
        // would give and not the hand-filled fields.
        n.Schreibe(roh, a.w.Daten());
        DBusNachricht gelesen;
        std::size_t verbraucht = 0;
        EXPECT_TRUE(DBusNachricht::Lese(roh.Daten(), 1u << 20, Global::DBus::DBusRumpf::Kopieren, gelesen, verbraucht));
        antworten.e.clear();
        // False means that no object has this path. No answer is recorded then, so a made-up
        // failure name lets tests compare it like others.
        if (!objekte.Beantworte(gelesen, antworten))
            return verlauf.emplace_back(Mitschrift::Eintrag{ "", {}, "keinObjekt", "" });
        EXPECT_EQ(antworten.e.size(), 1u) << mitglied;
        // The failed expectation above does not end the test, so a missing answer still needs an
        // entry to return. Adding to the end of a deque leaves references to its older entries
        // valid, so readers from earlier calls stay usable.
        return verlauf.emplace_back(antworten.e.empty() ? Mitschrift::Eintrag{} : antworten.e.back());
    }
};

// Builds the object path from the id that the element has in the accessibility tree.
std::string Knoten(UIElement& e)
{
    return AtspiObjekte::Pfad(IdVon(e));
}

// Reads an object reference, a structure of bus name and path. Structures start on a multiple of
// 8; the bus name has to be read to get past it and is dropped.
std::string Pfad(DBusLeser& l)
{
    l.Richte(8);
    l.String();
    return l.String();
}

// Covers path parsing, the errors for bad calls, and the application root with its children and
// properties.
TEST(AtspiObjekte, paths_signatures_and_the_application_root)
{
    // The root parses to -1 and an unusable path to 0. Signs, a trailing space and a missing
    // number are refused, and so is 2147483648, one more than the largest 32-bit signed value.
    for (const auto& [pfad, id] : std::vector<std::pair<std::string, std::int32_t>>{
             { "/org/a11y/atspi/accessible/root", -1 }, { "/org/a11y/atspi/accessible/42", 42 },
             { "/org/a11y/atspi/accessible/0", 0 }, { "/org/a11y/atspi/accessible/-5", 0 },
             { "/org/a11y/atspi/accessible/+5", 0 }, { "/org/a11y/atspi/accessible/12345678901", 0 },
             { "/org/a11y/atspi/accessible/2147483648", 0 }, { "/org/a11y/atspi/accessible/", 0 },
             { "/org/a11y/atspi/null", 0 }, { "/org/a11y/atspi/accessible/4 ", 0 } })
        EXPECT_EQ(AtspiObjekte::Kennung(pfad), id) << pfad;

    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    Barrierefenster f(inhalt);
    Modell m;
    m.objekte.SetEigenerName(":1.5");
    ASSERT_TRUE(m.objekte.Fuege(f.fenster.Fenster().Barriere(), [] { return 1.0; }, [] { return std::pair{ 0, 0 }; }));
    const std::string wurzel(AtspiObjekte::kWurzelpfad);

    // GetText takes two integers, so a single one is refused and the message quotes both
    // signatures.
    auto a = m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Text", "GetText", Argumente().i(0));
    EXPECT_EQ(a.Fehlername, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(a.Text, "org.a11y.atspi.Text.GetText erwartet „ii“, bekam „i“.");
    a = m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Text", "InsertText", Argumente().i(0).s("x").i(1));
    EXPECT_EQ(a.Text, "Unbekannt: org.a11y.atspi.Text.InsertText");
    // An unknown property is reported under the Properties interface that was called, not under
    // the interface named in the arguments.
    a = m.Rufe(Knoten(*inhalt), "org.freedesktop.DBus.Properties", "Get",
        Argumente().s("org.a11y.atspi.Component").s("Alpha"));
    EXPECT_EQ(a.Text, "Unbekannt: org.freedesktop.DBus.Properties.Alpha");
    EXPECT_EQ(m.Rufe("/org/a11y/atspi/accessible/999999", "org.a11y.atspi.Accessible", "GetRole").Fehlername,
        "keinObjekt");
    a = m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Table", "GetRowAtIndex", Argumente().i(1));
    EXPECT_EQ(a.Text, "Unbekannt: org.a11y.atspi.Table.GetRowAtIndex") << "no table capability";
    // A body shorter than its signature says.
    a = m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Accessible", "GetChildAtIndex", Argumente(), "i");
    // The signature promises an integer but the body is empty: this must end in an error answer
    // and not in a read past the end.
    EXPECT_EQ(a.Fehlername, "org.freedesktop.DBus.Error.InvalidArgs");

    // One window is registered, so index 0 is the root's one child; the indexes on both sides of
    // it yield the null path instead of an error.
    for (const std::int32_t i : { -1, 1 }) {
        auto kind = m.Rufe(wurzel, "org.a11y.atspi.Accessible", "GetChildAtIndex", Argumente().i(i)).Leser();
        EXPECT_EQ(Pfad(kind), "/org/a11y/atspi/null") << i;
    }
    auto kind = m.Rufe(wurzel, "org.a11y.atspi.Accessible", "GetChildAtIndex", Argumente().i(0)).Leser();
    EXPECT_EQ(Pfad(kind), AtspiObjekte::Pfad(f.Stand().Wurzel().Id));

    // The string comes first and must leave the id at its initial 0, although the call is answered
    // normally. The integer that follows then sets it to 12. In the other order the check for 0
    // would fail.
    for (const auto& [sig, wert] : { std::pair{ "s", 9 }, { "i", 12 } }) {
        Argumente set;
        set.s("org.a11y.atspi.Application").s("Id");
        // A variant is its value's signature followed by the value. Argumente has no helper for
        // it, so it is written by hand and the full signature is passed to Rufe.
        set.w.Signatur(sig);
        if (std::string_view(sig) == "s")
            set.w.String("9");
        else
            set.w.UInt32(12);
        EXPECT_EQ(m.Rufe(wurzel, "org.freedesktop.DBus.Properties", "Set", set, "ssv").Signatur, "");
        EXPECT_EQ(m.objekte.AnwendungsId(), std::string_view(sig) == "s" ? 0 : wert);
    }
    // The root gives the same list for an interface name it does not know, and the order of the
    // names is part of the expectation.
    for (const std::string_view schnittstelle : { "org.a11y.atspi.Accessible", "irgendwas" }) {
        auto alle = m.Rufe(wurzel, "org.freedesktop.DBus.Properties", "GetAll", Argumente().s(schnittstelle));
        ASSERT_EQ(alle.Signatur, "a{sv}");
        auto l = alle.Leser();
        // Feld yields the position where the array ends. Entries are aligned to 8, and each value
        // has to be skipped by its own signature, or the next name would be read from the wrong
        // place.
        const std::size_t ende = l.Feld(8);
        std::vector<std::string> namen;
        while (l.Position() < ende) {
            l.Richte(8);
            namen.push_back(l.String());
            std::size_t pos = 0;
            const std::string sig = l.Signatur();
            l.UeberspringeEinen(sig, pos, 0);
        }
        EXPECT_EQ(namen, (std::vector<std::string>{ "Name", "Description", "ChildCount", "ToolkitName", "Version",
                             "AtspiVersion", "Id" }));
    }
}

TEST(AtspiObjekte, a_failure_of_no_listed_kind_is_answered_failed_and_reported_once)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    Barrierefenster f(inhalt);
    Meldungen meldungen;
    Modell m;
    // The scale function throws, so the failure arises inside the model while it works out the
    // extents, not in the arguments.
    m.objekte.Fuege(
        f.fenster.Fenster().Barriere(), []() -> double { throw std::runtime_error("Skala kaputt"); },
        [] { return std::pair{ 0, 0 }; });
    // Both calls must be answered with the failure, but the message may be reported just once,
    // which the second round proves.
    for (int n = 0; n < 2; ++n) {
        const auto a = m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Component", "GetExtents", Argumente().u(1));
        EXPECT_EQ(a.Fehlername, "org.freedesktop.DBus.Error.Failed");
        EXPECT_EQ(a.Text, "Skala kaputt");
    }
    EXPECT_EQ(meldungen.Texte(), std::vector<std::string>{ "Skala kaputt" });
}

TEST(AtspiObjekte, extents_and_points_in_every_coordinate_type)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto tafel = NeueProbe(R::Gruppe, "Tafel", 20, 40, 100, 100);
    auto knopf = NeueProbe(R::Schaltflaeche, "Senden", 10, 10, 3, 3);
    auto leer = NeueProbe(R::Schaltflaeche, "Leer", 0, 0, 0, 5);
    inhalt->Fuege(tafel);
    tafel->Fuege(knopf);
    inhalt->Fuege(leer);
    Barrierefenster f(inhalt);
    Modell m;
    // The window is scaled by 1.5 and its content starts at 100, 50 on the screen, so the
    // coordinate types give different numbers.
    m.objekte.Fuege(f.fenster.Fenster().Barriere(), [] { return 1.5; }, [] { return std::pair{ 100, 50 }; });

    // Tafel at 20, 40 plus the button's own 10, 10 gives 30, 50 in the window before scaling; the
    // expected values below rest on this.
    const Graphics::Rect r = f.Knoten(*knopf).Rechteck;
    ASSERT_EQ(r.X, 30);
    ASSERT_EQ(r.Y, 50);
    struct Fall {
        std::uint32_t typ;
        std::array<std::int32_t, 4> erwartet;
    };
    // Window coordinates (1) are 30 * 1.5 = 45 and 50 * 1.5 = 75. Screen coordinates (0) add 100
    // and 50, giving 145, 125. Relative to the parent (2) it is 10 * 1.5 = 15 both ways. The
    // unknown type 7 is treated like the window type. The size 3 * 1.5 = 4.5 comes out as 4.
    for (const Fall& fall : { Fall{ 0, { 145, 125, 4, 4 } }, Fall{ 1, { 45, 75, 4, 4 } }, Fall{ 2, { 15, 15, 4, 4 } },
             Fall{ 7, { 45, 75, 4, 4 } } }) {
        auto l = m.Rufe(Knoten(*knopf), "org.a11y.atspi.Component", "GetExtents", Argumente().u(fall.typ)).Leser();
        l.Richte(8);
        std::array<std::int32_t, 4> e{};
        for (auto& v : e)
            v = static_cast<std::int32_t>(l.UInt32());
        EXPECT_EQ(e, fall.erwartet) << fall.typ;
        // The point the extents name lies in the button, in the same type.
        auto treffer = m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Component", "GetAccessibleAtPoint",
                            Argumente().i(e[0] + 1).i(e[1] + 1).u(fall.typ))
                           .Leser();
        // For type 2 the extents count from Tafel, the button's parent, but the point is asked of
        // Inhalt, whose parent is another. The same numbers then name a different place, so the
        // hit is not compared.
        if (fall.typ != 2) {
            EXPECT_EQ(Pfad(treffer), Knoten(*knopf)) << fall.typ;
        }
        // Contains is asked of the button itself, so its parent-relative point fits too and type 2
        // can be checked.
        auto drin = m.Rufe(Knoten(*knopf), "org.a11y.atspi.Component", "Contains",
            Argumente().i(e[0] + 1).i(e[1] + 1).u(fall.typ));
        EXPECT_EQ(drin.Leser().UInt32(), 1u) << fall.typ;
    }
    // The probe is 0 wide and 5 high; an area that is empty in one direction is reported as 0 by
    // 0.
    auto l = m.Rufe(Knoten(*leer), "org.a11y.atspi.Component", "GetSize").Leser();
    EXPECT_EQ(l.UInt32(), 0u);
    EXPECT_EQ(l.UInt32(), 0u);
    // Even unrounded the button ends at 49.5, so x = 50 lies outside it. The button is asked and
    // not Inhalt, which covers that point.
    auto rand = m.Rufe(Knoten(*knopf), "org.a11y.atspi.Component", "GetAccessibleAtPoint",
        Argumente().i(45 + 5).i(75).u(1)).Leser();
    EXPECT_EQ(Pfad(rand), "/org/a11y/atspi/null") << "the right edge is outside";
}

TEST(AtspiObjekte, text_units_and_their_neighbours)
{
    const std::u16string emoji = u"a\U0001F600b";
    // The emoji takes two UTF-16 units, so the four units of this string are three code points.
    EXPECT_EQ(AtspiText::ZuUnicode(emoji, 4), 3);
    // Offsets count code points: 1 to 2 returns the whole surrogate pair. A start behind the end
    // gives nothing, and an end of -1 means up to the end of the text.
    EXPECT_EQ(std::u16string(AtspiText::Ausschnitt(emoji, 1, 2)), u"\U0001F600");
    EXPECT_EQ(std::u16string(AtspiText::Ausschnitt(emoji, 2, 1)), u"");
    EXPECT_EQ(std::u16string(AtspiText::Ausschnitt(emoji, 0, -1)), emoji);

    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto feld = NeueProbe(R::Eingabefeld, "Feld", 0, 0, 100, 20);
    feld->Muster = { PatternInterface::Value, PatternInterface::Text };
    feld->Wert = "eins  zwei\ndrei \xF0\x9F\x98\x80";
    auto kennwort = Neu<PasswordBox>();
    kennwort->SetPassword(u"geheim");
    inhalt->Fuege(feld);
    inhalt->Fuege(kennwort);
    Barrierefenster f(inhalt);
    Modell m;
    m.objekte.Fuege(f.fenster.Fenster().Barriere(), [] { return 1.0; }, [] { return std::pair{ 0, 0 }; });

    // art is read by method, as the expected texts show: in the calls around an offset 0 is a
    // character, 1 a word and 5 a line, while GetStringAtOffset uses 3 for the line. start and
    // ende are code points, ende being the first one not included.
    struct Fall {
        std::string_view mitglied;
        std::int32_t offset;
        std::uint32_t art;
        std::string text;
        std::int32_t start;
        std::int32_t ende;
    };
    // "eins  zwei\n" is 0..11, "drei " 11..16, the emoji 16..17 in code points.
    const Fall faelle[] = {
        { "GetTextAtOffset", 1, 1, "eins  ", 0, 6 },
        { "GetTextAtOffset", 5, 1, " ", 5, 6 },
        { "GetTextBeforeOffset", 7, 1, "eins  ", 0, 6 },
        { "GetTextBeforeOffset", 2, 1, "", 0, 0 },
        { "GetTextAfterOffset", 1, 1, "zwei\n", 6, 11 },
        { "GetTextAtOffset", 3, 5, "eins  zwei\n", 0, 11 },
        { "GetTextBeforeOffset", 13, 5, "eins  zwei\n", 0, 11 },
        { "GetTextAfterOffset", 3, 5, "drei \xF0\x9F\x98\x80", 11, 17 },
        { "GetTextAfterOffset", 12, 5, "", 17, 17 },
        { "GetTextAtOffset", 16, 0, "\xF0\x9F\x98\x80", 16, 17 },
        { "GetTextBeforeOffset", 16, 0, " ", 15, 16 },
        { "GetTextAfterOffset", 15, 0, "\xF0\x9F\x98\x80", 16, 17 },
        { "GetStringAtOffset", 12, 3, "drei \xF0\x9F\x98\x80", 11, 17 },
    };
    // Without a neighbour the text is empty and both offsets meet at the edge: 0 before the first
    // word, 17 after the last line. The reply holds text, start and end in this order, so the
    // reads cannot be swapped.
    for (const Fall& fall : faelle) {
        auto l = m.Rufe(Knoten(*feld), "org.a11y.atspi.Text", fall.mitglied, Argumente().i(fall.offset).u(fall.art))
                     .Leser();
        EXPECT_EQ(l.String(), fall.text) << fall.mitglied << " " << fall.offset << " " << fall.art;
        EXPECT_EQ(static_cast<std::int32_t>(l.UInt32()), fall.start) << fall.mitglied << " " << fall.offset;
        EXPECT_EQ(static_cast<std::int32_t>(l.UInt32()), fall.ende) << fall.mitglied << " " << fall.offset;
    }
    auto zeichen = m.Rufe(Knoten(*feld), "org.a11y.atspi.Text", "GetCharacterAtOffset", Argumente().i(16)).Leser();
    // The character is returned as a whole code point, not as the first half of its surrogate
    // pair.
    EXPECT_EQ(zeichen.UInt32(), 0x1F600u);

    // The password has six characters, yet neither its length nor its text may appear.
    auto anzahl = m.Rufe(Knoten(*kennwort), "org.freedesktop.DBus.Properties", "Get",
        Argumente().s("org.a11y.atspi.Text").s("CharacterCount")).Leser();
    // Get replies with a variant, so its signature has to be read before the number.
    anzahl.Signatur();
    EXPECT_EQ(anzahl.UInt32(), 0u);
    auto text = m.Rufe(Knoten(*kennwort), "org.a11y.atspi.Text", "GetText", Argumente().i(0).i(-1)).Leser();
    EXPECT_EQ(text.String(), "");
}

// Actions and selection calls are checked by their result and by the calls that reach the probe.
TEST(AtspiObjekte, actions_and_selection_go_through_the_tree)
{
    auto inhalt = NeueProbe(R::Liste, "Liste", 0, 0, 300, 200);
    auto knopf = NeueProbe(R::Schaltflaeche, "Senden", 0, 0, 30, 10);
    knopf->Muster = { PatternInterface::Invoke };
    inhalt->Fuege(knopf);
    Barrierefenster f(inhalt);
    Modell m;
    m.objekte.Fuege(f.fenster.Fenster().Barriere(), [] { return 1.0; }, [] { return std::pair{ 0, 0 }; });

    auto aktionen = m.Rufe(Knoten(*knopf), "org.a11y.atspi.Action", "GetActions").Leser();
    // The array's end is noted first, then the reader moves to the first structure. Its three
    // strings must end exactly there, which shows that one action is listed.
    const std::size_t ende = aktionen.Feld(8);
    aktionen.Richte(8);
    EXPECT_EQ(aktionen.String(), "click");
    EXPECT_EQ(aktionen.String(), "click");
    EXPECT_EQ(aktionen.String(), "");
    EXPECT_EQ(aktionen.Position(), ende);
    EXPECT_EQ(m.Rufe(Knoten(*knopf), "org.a11y.atspi.Action", "DoAction", Argumente().i(0)).Leser().UInt32(), 1u);
    // One action exists, so index 1 is answered with false and not with an error. The recorded
    // single Invoke confirms that this call did not reach the button.
    EXPECT_EQ(m.Rufe(Knoten(*knopf), "org.a11y.atspi.Action", "DoAction", Argumente().i(1)).Leser().UInt32(), 0u);
    EXPECT_EQ(knopf->Aufrufe, std::vector<std::string>{ "Invoke" });
    // A negative child index is likewise answered with false.
    EXPECT_EQ(
        m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Selection", "SelectChild", Argumente().i(-1)).Leser().UInt32(), 0u);
    EXPECT_EQ(m.Rufe(Knoten(*inhalt), "org.a11y.atspi.Selection", "ClearSelection").Leser().UInt32(), 1u)
        << "nothing selected: all of none succeeded";
}

// A window's snapshot by hand: root 1 with the children given.
std::shared_ptr<const BarriereStand> Stand(std::vector<BarriereKnoten> knoten)
{
    // Nodes are stored under their own id, so their order in the argument does not matter; the
    // order of children comes from each node's Kinder.
    Knotenkarte karte;
    for (BarriereKnoten& k : knoten)
        karte.Set(k.Id, std::move(k));
    return std::make_shared<const BarriereStand>(std::move(karte), 1, 1, 0, false);
}

// Makes a node with the text pattern, so a changed value can be expected as text signals. Children
// are ids, and the caller has to keep eltern and kinder in agreement.
BarriereKnoten K(std::int32_t id, std::int32_t eltern, std::vector<std::int32_t> kinder = {}, std::string wert = {})
{
    BarriereKnoten k;
    k.Id = id;
    k.Eltern = eltern;
    k.Kinder = std::move(kinder);
    k.Wert = std::move(wert);
    k.Muster = static_cast<std::uint16_t>(BarriereMuster::Text);
    return k;
}

// Runs three translations: a replaced child with a changed value, a child that moves, and a
// removal without an earlier snapshot.
TEST(AtspiSignale, children_and_values_are_told_as_a_caching_client_needs_them)
{
    using E = BarriereEreignisArt;
    // Under node 2, child 5 gives way to 7 at the same index 1, and node 6 changes its value.
    const auto alt = Stand({ K(1, 0, { 2, 3 }), K(2, 1, { 4, 5 }), K(3, 1), K(4, 2), K(5, 2), K(6, 3, {}, "alt") });
    const auto neu = Stand({ K(1, 0, { 2, 3 }), K(2, 1, { 4, 7 }), K(3, 1), K(4, 2), K(7, 2), K(6, 3, {}, "neu\xF0\x9F\x98\x80") });
    // The removal of 5 shows twice, as its own event and in the changed children of 2, but must be
    // told once.
    const BarriereEreignis batch[] = {
        { E::Entfernt, 5, BarriereEigenschaft::Keine, std::nullopt },
        { E::KinderGeaendert, 2, BarriereEigenschaft::Keine, std::nullopt },
        { E::EigenschaftGeaendert, 6, BarriereEigenschaft::Wert, std::nullopt },
    };
    std::vector<AtspiSignal> liste;
    AtspiSignale::Uebersetze(batch, alt.get(), *neu, liste);
    const std::string_view o = AtspiSignale::kObjekt;
    // The numbers are source, position and detail. Child signals name the child last, so 5 leaves
    // and 7 enters at index 1 of node 2. Text signals give start and length: the old value goes
    // with 3 code points and the new one comes with 4, its emoji counting as one.
    EXPECT_EQ(liste, (std::vector<AtspiSignal>{
                         { o, "ChildrenChanged", "remove", std::nullopt, 2, 1, 5 },
                         { o, "ChildrenChanged", "add", std::nullopt, 2, 1, 7 },
                         { o, "TextChanged", "delete", "alt", 6, 0, 3 },
                         { o, "TextChanged", "insert", "neu\xF0\x9F\x98\x80", 6, 0, 4 },
                     }));

    // A child that moves: gone at the old parent, added at the new one.
    const auto danach = Stand({ K(1, 0, { 2, 3 }), K(2, 1, { 7 }), K(3, 1, { 4 }), K(4, 3), K(7, 2), K(6, 3) });
    // Node 4 moves from 2 to 3 and no removal event is given, so both signals must come from
    // comparing the children. The value of node 6 differs as well, but without an event for it no
    // text signal is expected.
    const BarriereEreignis umzug[] = {
        { E::KinderGeaendert, 2, BarriereEigenschaft::Keine, std::nullopt },
        { E::KinderGeaendert, 3, BarriereEigenschaft::Keine, std::nullopt },
    };
    liste.clear();
    AtspiSignale::Uebersetze(umzug, neu.get(), *danach, liste);
    EXPECT_EQ(liste, (std::vector<AtspiSignal>{
                         { o, "ChildrenChanged", "remove", std::nullopt, 2, 0, 4 },
                         { o, "ChildrenChanged", "add", std::nullopt, 3, 0, 4 },
                     }));

    // Without the snapshot before, a removal falls back to the window root.
    liste.clear();
    // Just the removal event is passed. With no old snapshot, the parent and place of 5 are
    // unknown, so the signal names root 1 as source and -1 as index.
    AtspiSignale::Uebersetze(std::span(batch, 1), nullptr, *neu, liste);
    EXPECT_EQ(liste, (std::vector<AtspiSignal>{ { o, "ChildrenChanged", "remove", std::nullopt, 1, -1, 5 } }));
}

// A text signal's length counts what a client reads over UTF-16: a pair is
// one code point, every bad byte one U+FFFD.
TEST(AtspiSignale, a_value_is_counted_in_the_code_points_of_its_utf16_form)
{
    // The third text has 16 bytes and 13 UTF-16 units but 12 code points. The others add an
    // encoded surrogate, stray bytes and sequences that break off, where a count by lead bytes
    // could differ from the converted text.
    for (const std::string_view text : { std::string_view(""), std::string_view("abc"),
             std::string_view("f\xC3\xBCnf \xF0\x9F\x98\x80 sechs"), std::string_view("Kaputt \xED\xA0\x80 Name"),
             std::string_view("\xFF\xC3"), std::string_view("ab\xF0\x9F"), std::string_view("\xE2\x82\xAC\x80x") }) {
        // The reference value goes through the real conversion and counts all its units, so the
        // direct count over the bytes must agree with it for broken input too.
        const std::u16string u = Utf8ZuUtf16(text);
        EXPECT_EQ(AtspiSignale::Codepunkte(text), AtspiText::ZuUnicode(u, static_cast<std::int64_t>(u.size())))
            << text;
    }
}

}
}
