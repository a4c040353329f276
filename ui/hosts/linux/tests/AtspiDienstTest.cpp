// The bridge's switch against scripted buses: what the desktop's status
// says, which calls follow, and how the accessibility bus is embedded and
// left again.

#include "ui/accessibility/AtspiDienst.h"
#include "ui/hosts/linux/tests/Gegenstelle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI::Linux {
namespace {

using Hosts::Barriere::AtspiDienst;

// One changed property. wert counts only for signature "b"; with another signature the value
// written is a fixed string.
struct Eintrag {
    std::string name;
    std::string signatur;
    bool wert;
};

// Builds a PropertiesChanged signal: interface name, changed properties, names of invalidated
// ones. The signature goes into the header as given while the body keeps its shape, so a test can
// announce a wrong one.
Bytes Signal(std::string_view pfad, std::string_view schnittstelle, std::string_view signatur,
    const std::vector<Eintrag>& eintraege, std::uint32_t nummer)
{
    DBusNachricht n;
    n.Art = DBusNachricht::kSignal;
    n.Nummer = nummer;
    n.Pfad = std::string(pfad);
    n.Schnittstelle = "org.freedesktop.DBus.Properties";
    n.Mitglied = "PropertiesChanged";
    n.Signatur = std::string(signatur);
    DBusSchreiber rumpf;
    rumpf.String(schnittstelle);
    const auto feld = rumpf.BeginneFeld(8);
    for (const Eintrag& e : eintraege) {
        // D-Bus starts every dictionary entry at a multiple of 8, also after an entry of odd
        // length.
        rumpf.Richte(8);
        rumpf.String(e.name);
        rumpf.Signatur(e.signatur);
        if (e.signatur == "b")
            rumpf.UInt32(e.wert ? 1 : 0);
        else
            rumpf.String("egal");
    }
    rumpf.BeendeFeld(feld);
    // The list of invalidated names, left empty; its elements would be strings, hence the
    // alignment of 4.
    rumpf.BeendeFeld(rumpf.BeginneFeld(4));
    DBusSchreiber w;
    // The body has to be finished first, because the header states its length.
    n.Schreibe(w, rumpf.Daten());
    return Bytes(w.Daten().begin(), w.Daten().end());
}

Bytes Antwort(std::uint32_t aufruf, std::string_view signatur, const DBusSchreiber& rumpf, std::uint32_t nummer)
{
    DBusNachricht n;
    n.Art = DBusNachricht::kMethodenantwort;
    n.Nummer = nummer;
    // Ties the reply to the serial of the call it answers. Each test reply therefore uses the
    // Nummer of a message received before.
    n.AntwortAuf = aufruf;
    n.Signatur = std::string(signatur);
    DBusSchreiber w;
    n.Schreibe(w, rumpf.Daten());
    return Bytes(w.Daten().begin(), w.Daten().end());
}

// Properties.Get answers with a variant, so the value's own signature "b" comes before the value.
Bytes Wahrheit(std::uint32_t aufruf, bool wert, std::uint32_t nummer)
{
    DBusSchreiber rumpf;
    rumpf.Signatur("b");
    rumpf.UInt32(wert ? 1 : 0);
    return Antwort(aufruf, "v", rumpf, nummer);
}

TEST(AtspiDienst, follows_the_desktop_switch_and_embeds_on_the_accessibility_bus)
{
    Gegenstelle desktop;
    Gegenstelle barrierebus;
    std::vector<std::string> adressen;
    std::vector<const DBusVerbindung*> freigegeben;
    auto dienst = AtspiDienst::Erzeuge(
        desktop.v,
        [&](std::string_view a) -> std::shared_ptr<DBusVerbindung> {
            adressen.emplace_back(a);
            // The address is recorded first, so size() is 1 on the first attempt, which fails, and
            // later attempts get the scripted bus.
            return adressen.size() == 1 ? nullptr : barrierebus.v;
        },
        [&](const std::shared_ptr<DBusVerbindung>& v) { freigegeben.push_back(v.get()); });
    desktop.Melde(true);

    EXPECT_EQ(desktop.Empfange().Mitglied, "AddMatch");
    const DBusNachricht ist = desktop.Empfange();
    const DBusNachricht leser = desktop.Empfange();
    EXPECT_EQ(ist.Mitglied, "Get");
    EXPECT_EQ(leser.Mitglied, "Get");
    // One status is answered with false and the other with an error. Neither may switch the bridge
    // on.
    desktop.Schreibe(Wahrheit(ist.Nummer, false, 10));
    desktop.Schreibe(Nachricht(DBusNachricht::kFehler, 11, leser.Nummer, "", "org.a11y.Nein"));
    // Signals of another path, interface or signature change nothing.
    desktop.Schreibe(Signal("/anders", "org.a11y.Status", "sa{sv}as", { { "IsEnabled", "b", true } }, 12));
    desktop.Schreibe(Signal("/org/a11y/bus", "org.a11y.Andere", "sa{sv}as", { { "IsEnabled", "b", true } }, 13));
    // Path and interface are right here; only the announced signature lacks the last "as".
    desktop.Schreibe(Signal("/org/a11y/bus", "org.a11y.Status", "sa{sv}", { { "IsEnabled", "b", true } }, 14));
    desktop.Runde();
    EXPECT_FALSE(dienst->An());

    // The screen reader alone switches on; a second on while the address is
    // asked for asks nothing more.
    const std::vector<Eintrag> an{ { "Toolkit", "s", false }, { "ScreenReaderEnabled", "b", true } };
    desktop.Schreibe(Signal("/org/a11y/bus", "org.a11y.Status", "sa{sv}as", an, 15));
    desktop.Schreibe(Signal("/org/a11y/bus", "org.a11y.Status", "sa{sv}as", an, 16));
    desktop.Runde();
    EXPECT_TRUE(dienst->An());
    const DBusNachricht adresse = desktop.Empfange();
    EXPECT_EQ(adresse.Mitglied, "GetAddress");
    DBusSchreiber text;
    text.String("unix:path=/nirgends");
    desktop.Schreibe(Antwort(adresse.Nummer, "s", text, 17));
    desktop.Runde();
    EXPECT_EQ(adressen, std::vector<std::string>{ "unix:path=/nirgends" });
    // A failed connection leaves the switch on but no bus behind, which is what lets the next
    // signal try again.
    EXPECT_FALSE(dienst->Barrierebus()) << "the address could not be connected";

    // The next on connects again: the next message is the next serial.
    desktop.Schreibe(Signal("/org/a11y/bus", "org.a11y.Status", "sa{sv}as", an, 18));
    desktop.Runde();
    const DBusNachricht nochmal = desktop.Empfange();
    EXPECT_EQ(nochmal.Mitglied, "GetAddress");
    // Serials count the calls sent, so a difference of one proves that the repeated signal above
    // caused no second GetAddress.
    EXPECT_EQ(nochmal.Nummer, adresse.Nummer + 1);
    desktop.Schreibe(Antwort(nochmal.Nummer, "s", text, 19));
    desktop.Runde();
    ASSERT_EQ(dienst->Barrierebus(), barrierebus.v);

    barrierebus.Melde(true);
    const DBusNachricht einbetten = barrierebus.Empfange();
    EXPECT_EQ(einbetten.Mitglied, "Embed");
    EXPECT_EQ(einbetten.Ziel, "org.a11y.atspi.Registry");
    auto l = einbetten.Leser();
    // The argument of Embed is a structure of bus name and object path, and D-Bus aligns
    // structures to 8.
    l.Richte(8);
    EXPECT_EQ(l.String(), ":1.7");
    EXPECT_EQ(l.String(), "/org/a11y/atspi/accessible/root");
    // The name sent in Embed has to be the one the object tree uses for itself, or clients would
    // look for the root under another name.
    EXPECT_EQ(dienst->Objekte().EigenerName(), ":1.7");

    // Off: the root is unembedded before the connection is let go.
    desktop.Schreibe(Signal("/org/a11y/bus", "org.a11y.Status", "sa{sv}as",
        { { "ScreenReaderEnabled", "b", false }, { "IsEnabled", "b", false } }, 20));
    desktop.Runde();
    EXPECT_FALSE(dienst->An());
    EXPECT_FALSE(dienst->Barrierebus());
    // Still readable after the bus was let go, which shows that the farewell was sent before
    // closing.
    EXPECT_EQ(barrierebus.Empfange().Mitglied, "Unembed");
    // Handed to the callback exactly once, as the list holds a single entry.
    EXPECT_EQ(freigegeben, std::vector<const DBusVerbindung*>{ barrierebus.v.get() });
    EXPECT_TRUE(barrierebus.v->Geschlossen());
    // Until here only the accessibility bus was closed; disposing of the service ends the desktop
    // connection too.
    dienst->Dispose();
    EXPECT_TRUE(desktop.v->Geschlossen());
}

}
}
