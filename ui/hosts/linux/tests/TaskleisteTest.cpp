// The tray icons on a private bus: busctl and a second connection of ours
// as callers, a python3-dbus watcher that logs what it was sent and hears.

#include "ui/accessibility/SniTaskleiste.h"
#include "ui/hosts/linux/LinuxDBusSocket.h"
#include "ui/hosts/linux/tests/Portalbus.h"
#include "ui/hosts/linux/tests/Xvfb.h"

#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/menus/tests/Klicks.h"
#include "ui/framework/shell/TrayIcon.h"
#include "ui/graphics/BitmapSource.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <csignal>

namespace Zerant::UI::Linux {
namespace {

using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;
using Zerant::Test::Portalbus;
using UI::Test::Klicks;
using UI::Test::ZaehleKlicks;

// Every item made here gets its click counter before it goes into a menu, so a test can ask Klicks
// about it at any time, with 0 as the answer when nothing was clicked.
std::shared_ptr<MenuItem> Punkt(std::string kopf)
{
    auto item = Neu<MenuItem>();
    ZaehleKlicks(*item);
    item->SetHeader(Objekt::Von(std::move(kopf)));
    return item;
}

// Every pixel gets the same argb, with the colours already multiplied by alpha: half-transparent
// full red is 0x80800000, not 0x80FF0000.
std::shared_ptr<const Graphics::BitmapSource> Bild(int breite, int hoehe, std::uint32_t argb)
{
    std::vector<std::uint32_t> pixel(static_cast<std::size_t>(breite) * static_cast<std::size_t>(hoehe), argb);
    return Graphics::BitmapSource::Create(breite, hoehe, pixel, 96, 96);
}

// What a test needs of a reply, copied out inside the callback. da tells an empty success from no
// reply at all; fehler stays empty on success, and text is filled for errors alone.
struct Antwortkopie {
    bool da = false;
    std::string fehler;
    std::string text;
    std::string signatur;
};

// Two connections share one private bus: m_verbindung carries the tray, m_rufer makes the calls of
// Rufe. Calls made with Busctl come from a third party, the busctl process. A test shows icons on
// m_leiste, lets Sync pass and then looks at the tray from outside.
class Taskleiste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs, with m_leiste null and
        // m_waechter at -1.
        if (!m_bus.Laeuft())
            GTEST_SKIP() << "dbus-daemon fehlt";
        m_verbindung = m_bus.Verbinde();
        m_rufer = m_bus.Verbinde();
        ASSERT_TRUE(m_verbindung && m_rufer);
        // The number becomes the middle part of each bus name, as in
        // org.kde.StatusNotifierItem-4711-1, so a fixed one lets the tests spell the names out.
        m_leiste = SniTaskleiste::Erzeuge(m_verbindung, 4711);
        // Öffnen (1), separator (2), Still (3: disabled, checkable, checked),
        // Mehr (4) with Tief (5).
        m_menue = Neu<ItemsControl>();
        m_oeffnen = Punkt("_Öffnen");
        m_still = Punkt("Still");
        // Checkable, checked and disabled at once: the layout then has to carry enabled,
        // toggle-type and toggle-state, and a click on this entry must not count.
        m_still->SetIsCheckable(true);
        m_still->SetIsChecked(true);
        m_still->SetIsEnabled(false);
        auto mehr = Punkt("Mehr");
        m_tief = Punkt("Tief");
        mehr->Items().Add(Objekt(m_tief));
        // The order here gives the entries their ids 1 to 4, which the tests use as plain numbers;
        // a new entry in between shifts all that follow, Tief included.
        for (const Objekt& o : {Objekt(m_oeffnen), Objekt(Neu<Separator>()), Objekt(m_still), Objekt(mehr)})
            m_menue->Items().Add(o);
    }
    void TearDown() override
    {
        // The check matters beyond tidiness: kill with -1 would signal every process the user may
        // signal. waitpid then collects the child so that no zombie stays behind.
        if (m_waechter > 0) {
            ::kill(m_waechter, SIGTERM);
            ::waitpid(m_waechter, nullptr, 0);
        }
        // Null when SetUp ended early. A test may have called Dispose itself, so a second call has
        // to be harmless.
        if (m_leiste)
            m_leiste->Dispose();
    }

    // The icon is only made, not shown; the test hands it to m_leiste or calls its Zeige. Icons
    // with a menu share the one m_menue, so a change to an entry concerns all of them.
    std::shared_ptr<TrayIcon> Symbol(std::string text, bool mitMenue = true)
    {
        auto s = std::make_shared<TrayIcon>();
        s->SetText(std::move(text));
        if (mitMenue)
            s->SetMenue(m_menue);
        return s;
    }

    // The bus handles a name request before the next call of ours.
    void Sync() { Rufe("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", "", nullptr); }

    // Sends one call from m_rufer and pumps the bus until its reply has set a.da, which makes the
    // asynchronous call look like a plain function. rumpf is null for a call without arguments, as
    // in Sync.
    Antwortkopie Rufe(std::string_view ziel, std::string_view pfad, std::string_view schnittstelle,
        std::string_view mitglied, std::string_view signatur, const DBusSchreiber* rumpf)
    {
        Antwortkopie a;
        m_rufer->Rufe(ziel, pfad, schnittstelle, mitglied, signatur, rumpf, [&a](const DBusNachricht& n) {
            a.da = true;
            a.signatur = n.Signatur;
            if (n.Art == DBusNachricht::kFehler) {
                a.fehler = n.Fehlername.value_or("");
                // The text is read only when the signature is a single string; an error with
                // another body keeps its name and leaves text empty.
                if (n.Signatur == "s")
                    a.text = n.Leser().String();
            }
        });
        // Without a reply the test fails here and the copy goes back empty, with da still false.
        EXPECT_TRUE(m_bus.Pumpe([&] { return a.da; }));
        return a;
    }

    // Runs busctl's call command on the private bus and returns what it prints. A refused call
    // comes back as text too, such as "Call failed: Kein Eintrag 7.", and a reply without values
    // as an empty string.
    std::string Busctl(std::vector<std::string> argumente)
    {
        // The "--" ends busctl's options. Without it the depth -1 in a GetLayout call would be
        // taken for an option.
        std::vector<std::string> alle = {"busctl", "--address=" + m_bus.Adresse(), "call", "--"};
        alle.insert(alle.end(), argumente.begin(), argumente.end());
        auto aus = m_bus.Fuehre(alle);
        EXPECT_TRUE(aus.has_value());
        std::string text = aus.value_or("");
        // busctl ends its output with a newline; cutting it off lets the tests compare whole
        // strings.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // With host set, the watcher also reads the icons it is told of and logs title and layout
    // lines; the tests that count those lines need it.
    void StarteWaechter(bool host = false)
    {
        // A file left by an earlier watcher of the same test would end the wait below before the
        // new one is ready. The log is kept, so its lines add up over a restart.
        std::filesystem::remove(m_bus.Ordner() / "waechter-bereit");
        m_waechter = Portalbus::Starte({"/usr/bin/python3",
            std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/sni_waechter.py", m_bus.Adresse(), Protokolldatei(),
            (m_bus.Ordner() / "waechter-bereit").string(), host ? "host" : ""});
        ASSERT_TRUE(Portalbus::Warte(m_bus.Ordner() / "waechter-bereit")) << "python3-dbus fehlt";
    }
    void StoppeWaechter()
    {
        ::kill(m_waechter, SIGTERM);
        ::waitpid(m_waechter, nullptr, 0);
        // TearDown must not signal a process number that has already been collected and may belong
        // to another process by now.
        m_waechter = -1;
    }
    // One log for the whole test: restarted watchers and the monitor write to the same file.
    std::string Protokolldatei() const { return (m_bus.Ordner() / "waechter.log").string(); }
    // Reads the file afresh on each call and keeps the lines that begin with anfang. The empty
    // default keeps every line, and a file that does not exist yet gives an empty list.
    std::vector<std::string> Protokoll(std::string_view anfang = "") const
    {
        std::vector<std::string> zeilen;
        std::ifstream datei(Protokolldatei());
        for (std::string zeile; std::getline(datei, zeile);) {
            // rfind with position 0 can match at the very start alone, so this is a prefix test.
            if (zeile.rfind(anfang, 0) == 0)
                zeilen.push_back(zeile);
        }
        return zeilen;
    }
    // zahl counts from the start of the log, not from this call: two icons registered before a
    // restart and two after it make 4. False means that the pump gave up first.
    bool WarteAuf(std::string_view anfang, std::size_t zahl)
    {
        return m_bus.Pumpe([&] { return Protokoll(anfang).size() >= zahl; });
    }

    // Declared first and so destroyed last: the connections and the tray below go while the bus
    // still exists.
    Portalbus m_bus {false};
    std::shared_ptr<DBusVerbindung> m_verbindung;
    std::shared_ptr<DBusVerbindung> m_rufer;
    std::shared_ptr<SniTaskleiste> m_leiste;
    std::shared_ptr<ItemsControl> m_menue;
    std::shared_ptr<MenuItem> m_oeffnen, m_still, m_tief;
    // -1 stands for no watcher running; TearDown and StoppeWaechter rely on it.
    pid_t m_waechter = -1;
};

// Covers the life of the bus names from Zeige to Dispose, and in between a table of wrong calls,
// each with the exact error name and text it has to get.
TEST_F(Taskleiste, every_icon_owns_a_numbered_name_and_bad_calls_get_their_error)
{
    const std::string vorne = "org.kde.StatusNotifierItem-4711-";
    auto eins = Symbol("Eins"), zwei = Symbol("Zwei");
    m_leiste->Zeige(eins);
    // The same icon again is an update, not a second name.
    m_leiste->Zeige(eins);
    EXPECT_EQ(m_leiste->Symbole(), 1u);
    Sync();
    // One icon serves calls to the connection's own name.
    EXPECT_EQ(Busctl({*m_verbindung->EigenerName(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                  "ss", "org.kde.StatusNotifierItem", "Title"}),
        "v s \"Eins\"");
    m_leiste->Zeige(zwei);
    EXPECT_EQ(m_leiste->Busname(eins), vorne + "1");
    EXPECT_EQ(m_leiste->Busname(zwei), vorne + "2");
    // The second removal of the same icon has to pass without an exception and without touching
    // zwei.
    m_leiste->Entferne(eins);
    m_leiste->Entferne(eins);
    auto drei = Symbol("Drei");
    m_leiste->Zeige(drei);
    // Numbers are not handed out again: name 1 is free by now, yet the third icon gets 3.
    EXPECT_EQ(m_leiste->Busname(drei), vorne + "3");
    EXPECT_THROW(m_leiste->Zeige(nullptr), ArgumentNullException);
    EXPECT_THROW(m_leiste->Entferne(nullptr), ArgumentNullException);
    Sync();

    DBusSchreiber leer;
    DBusSchreiber s;
    s.String("org.kde.StatusNotifierItem");
    DBusSchreiber ss;
    ss.String("org.kde.StatusNotifierItem");
    ss.String("Farbe");
    // Asks for parent 7, depth 1 and an empty list of property names. The signature says i, but a
    // small positive number has the same four bytes as UInt32 and as Int32.
    DBusSchreiber layout;
    layout.UInt32(7);
    layout.UInt32(1);
    layout.BeendeFeld(layout.BeginneFeld(4));
    DBusSchreiber eins32;
    eins32.UInt32(1);
    // Id 2 is the separator, an entry that exists but has no label, so the property is refused and
    // not the id.
    DBusSchreiber eigenschaft;
    eigenschaft.UInt32(2);
    eigenschaft.String("label");
    const std::string name2 = vorne + "2";
    // One wrong call and its expected answer. rumpf points to a writer declared above, which has
    // to live until the loop is done.
    struct Fall {
        std::string ziel, pfad, schnittstelle, mitglied, signatur;
        const DBusSchreiber* rumpf;
        std::string fehler, text;
    };
    const std::string e = "org.freedesktop.DBus.Error.";
    const std::string unser = *m_verbindung->EigenerName();
    // zwei and drei are both shown now, so the connection's own name no longer stands for one
    // icon. The Get that was answered above with a single icon now ends in UnknownObject.
    for (const Fall& f : std::vector<Fall> {
             {unser, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "ss", &ss, e + "UnknownObject",
                 "Kein Symbol unter " + unser + "."},
             {name2, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "s", &s, e + "InvalidArgs",
                 "org.freedesktop.DBus.Properties.Get erwartet „ss“, bekam „s“."},
             {name2, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "ss", &ss, e + "UnknownProperty",
                 "org.kde.StatusNotifierItem.Farbe gibt es nicht."},
             {name2, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Blinke", "", &leer, e + "UnknownMethod",
                 "org.kde.StatusNotifierItem.Blinke gibt es hier nicht."},
             // The menu's methods live on the menu's path only.
             {name2, "/StatusNotifierItem", "com.canonical.dbusmenu", "AboutToShow", "i", &eins32, e + "UnknownMethod",
                 "com.canonical.dbusmenu.AboutToShow gibt es hier nicht."},
             {name2, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", &layout, e + "InvalidArgs",
                 "Kein Eintrag 7."},
             {name2, "/MenuBar", "com.canonical.dbusmenu", "GetProperty", "is", &eigenschaft, e + "InvalidArgs",
                 "Keine Eigenschaft label an 2."},
             // Other paths are not the tray's.
             {unser, "/", "org.freedesktop.DBus.Peer", "Ping", "", &leer, e + "UnknownMethod", "Kein Empfänger."},
         }) {
        // The calls run one after another on the same connection, so each row also shows that the
        // bad call before it did not stop the tray from answering.
        const Antwortkopie a = Rufe(f.ziel, f.pfad, f.schnittstelle, f.mitglied, f.signatur, f.rumpf);
        EXPECT_EQ(a.fehler, f.fehler) << f.mitglied;
        if (!f.text.empty()) {
            EXPECT_EQ(a.text, f.text) << f.mitglied;
        }
    }
    // The same texts as a desktop tool shows them.
    EXPECT_EQ(Busctl({name2, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "7", "1", "0"}),
        "Call failed: Kein Eintrag 7.");
    EXPECT_EQ(Busctl({name2, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "s", "x"}),
        "Call failed: org.freedesktop.DBus.Properties.Get erwartet „ss“, bekam „s“.");
    // A wrong call costs its caller an error reply, not the tray its connection.
    EXPECT_FALSE(m_verbindung->Geschlossen());

    // Removing gives the names back.
    m_leiste->Dispose();
    Sync();
    EXPECT_EQ(m_leiste->Symbole(), 0u);
    EXPECT_EQ(Busctl({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "s",
                  name2}),
        "b false");
    // After Dispose the tray takes no more icons: Zeige returns quietly and the count stays at 0.
    m_leiste->Zeige(eins);
    EXPECT_EQ(m_leiste->Symbole(), 0u);
}

// Compares busctl's text for whole replies, so the order of the properties counts as well as their
// values. busctl writes the type first, then the number of elements of each array or map, then the
// elements.
TEST_F(Taskleiste, properties_and_the_menu_layout_as_a_tray_host_reads_them)
{
    auto symbol = Symbol("Post");
    // Two pixels of half-transparent red. They show up in IconPixmap as "1 2 1 8": one picture, 2
    // wide, 1 high, 8 bytes, each pixel as 128 255 0 0 with the colour divided by alpha again.
    symbol->SetBild(Bild(2, 1, 0x80800000));
    m_leiste->Zeige(symbol);
    Sync();
    const std::string name = *m_leiste->Busname(symbol);
    EXPECT_EQ(Busctl({name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll", "s",
                  "org.kde.StatusNotifierItem"}),
        "a{sv} 12 \"Category\" s \"ApplicationStatus\" \"Id\" s \"" + name
            + "\" \"Title\" s \"Post\" \"Status\" s \"Active\" \"WindowId\" i 0 \"IconName\" s \"\" \"IconPixmap\" "
              "a(iiay) 1 2 1 8 128 255 0 0 128 255 0 0 \"OverlayIconName\" s \"\" \"AttentionIconName\" s \"\" "
              "\"ToolTip\" (sa(iiay)ss) \"\" 0 \"Post\" \"\" \"ItemIsMenu\" b false \"Menu\" o \"/MenuBar\"");
    // An unknown interface gets an empty map here, whereas Get on an unknown property is an error.
    EXPECT_EQ(Busctl({name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll", "s", "x"}), "a{sv} 0");
    EXPECT_EQ(Busctl({name, "/MenuBar", "org.freedesktop.DBus.Properties", "GetAll", "s", "com.canonical.dbusmenu"}),
        "a{sv} 4 \"Version\" u 3 \"TextDirection\" s \"ltr\" \"Status\" s \"normal\" \"IconThemePath\" as 0");

    // Parent 0 is the root, depth -1 means all levels, and the last 0 is the length of the list of
    // wanted properties, where empty means all. The reply starts with revision 2; \303\226 is
    // busctl's octal form of the two UTF-8 bytes of Ö.
    const std::string ganz = Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "0", "-1", "0"});
    EXPECT_EQ(ganz,
        "u(ia{sv}av) 2 0 1 \"children-display\" s \"submenu\" 4 (ia{sv}av) 1 1 \"label\" s \"_\\303\\226ffnen\" 0 "
        "(ia{sv}av) 2 1 \"type\" s \"separator\" 0 "
        "(ia{sv}av) 3 4 \"label\" s \"Still\" \"enabled\" b false \"toggle-type\" s \"checkmark\" \"toggle-state\" i 1 0 "
        "(ia{sv}av) 4 2 \"label\" s \"Mehr\" \"children-display\" s \"submenu\" 1 (ia{sv}av) 5 1 \"label\" s \"Tief\" 0");
    // An unchanged menu keeps its revision.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "0", "0", "0"}),
        "u(ia{sv}av) 2 0 1 \"children-display\" s \"submenu\" 0");
    // Starting at entry 4 with depth 1 gives Mehr and its direct children, with the same ids as in
    // the full layout.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "4", "1", "0"}),
        "u(ia{sv}av) 2 4 2 \"label\" s \"Mehr\" \"children-display\" s \"submenu\" 1 (ia{sv}av) 5 1 \"label\" s "
        "\"Tief\" 0");
    // The header changes without another Zeige; the next GetLayout must notice it and raise the
    // revision from 2 to 3.
    m_tief->SetHeader(Objekt::Von(std::string("Tiefer")));
    // The first 14 characters end just behind the revision, so the rest of the layout does not
    // matter here.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "0", "0", "0"}).substr(0, 14),
        "u(ia{sv}av) 3 ");
    // The first 3 is the length of the id list 5, 9, 2, and the closing 0 an empty list of names.
    // There is no entry 9, so it is left out and two entries come back, in the order asked.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", "aias", "3", "5", "9", "2",
                  "0"}),
        "a(ia{sv}) 2 5 1 \"label\" s \"Tiefer\" 2 1 \"type\" s \"separator\"");
    // An empty id list asks for all entries: five, the root not among them.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", "aias", "0", "0"}).substr(0, 12),
        "a(ia{sv}) 5 ");
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetProperty", "is", "3", "toggle-state"}), "v i 1");
    // False tells the host that it need not fetch the layout again before it opens the menu.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", "i", "1"}), "b false");
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup", "ai", "0"}), "aiai 0 0");
}

// Each menu level nests the reply deeper, and a message beyond the bus's limit would cost the
// connection. The test checks that a long chain is cut in time and that the rest can be fetched
// from further down.
TEST_F(Taskleiste, a_deep_menu_goes_over_the_bus_in_parts)
{
    // 32 levels, as deep as the native menu goes.
    auto tief = Neu<ItemsControl>();
    ItemsControl* ebene = tief.get();
    // Forty levels against a limit of 32, so the cut itself is tested: E32 is reported without a
    // submenu although E33 hangs below it.
    for (int i = 0; i < 40; ++i) {
        auto item = Punkt("E" + std::to_string(i + 1));
        ebene->Items().Add(Objekt(item));
        // The next item goes below this one. The raw pointer stays good after item has left its
        // scope because the parent's list holds the entry.
        ebene = item.get();
    }
    auto symbol = Symbol("Tief", false);
    symbol->SetMenue(tief);
    m_leiste->Zeige(symbol);
    Sync();
    const std::string name = *m_leiste->Busname(symbol);
    const std::string ganz = Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "0", "-1", "0"});
    EXPECT_FALSE(m_verbindung->Geschlossen());
    // The bus takes at most 64 nested containers: 20 levels below the parent.
    EXPECT_NE(ganz.find("\"E20\""), std::string::npos) << ganz.substr(0, 200);
    // Each level adds an array, a variant and a struct. 21 levels would make 63 containers, and
    // the outer struct and the property map of the last entry would push that past 64.
    EXPECT_EQ(ganz.find("\"E21\""), std::string::npos);
    // The deepest entries, asked for themselves.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "31", "1", "0"}),
        "u(ia{sv}av) 2 31 2 \"label\" s \"E31\" \"children-display\" s \"submenu\" 1 (ia{sv}av) 32 1 \"label\" s "
        "\"E32\" 0");
}

// Sends what a tray host sends when the user clicks, and reads the effect from the counters, since
// the replies themselves carry no result.
TEST_F(Taskleiste, clicks_and_activation_run_after_the_reply)
{
    auto symbol = Symbol("Post");
    int aktiviert = 0;
    symbol->SetAktivierung([&] { ++aktiviert; });
    m_leiste->Zeige(symbol);
    Sync();
    const std::string name = *m_leiste->Busname(symbol);
    // A host reads the layout before it can click; the ids used below are the ones from this
    // reply.
    Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "0", "-1", "0"});
    // The arguments are id 1, the event's name, a variant with an empty string as its data, and
    // time 0.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", "1", "clicked", "s", "", "0"}), "");
    EXPECT_EQ(Klicks(*m_oeffnen), 1);
    // A submenu, a disabled entry, another event and an unknown id do nothing.
    EXPECT_EQ(Busctl({name, "/MenuBar", "com.canonical.dbusmenu", "EventGroup", "a(isvu)", "5", "4", "clicked", "s",
                  "", "0", "3", "clicked", "s", "", "0", "1", "hovered", "s", "", "0", "99", "clicked", "s", "", "0",
                  "5", "clicked", "i", "7", "0"}),
        "ai 0");
    // Tief is the last of the five events, so the unknown id 99 before it did not end the batch,
    // and the integer 7 as data in place of a string did not matter.
    EXPECT_EQ(Klicks(*m_tief), 1);
    EXPECT_EQ(Klicks(*m_still), 0);
    EXPECT_EQ(Klicks(*m_oeffnen), 1);
    // The secondary click is answered without an error, but it does not run the activation.
    EXPECT_EQ(Busctl({name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "SecondaryActivate", "ii", "0", "0"}), "");
    EXPECT_EQ(aktiviert, 0);
    // The position 3, 4 is part of the call; the callback takes no arguments and just runs once.
    EXPECT_EQ(Busctl({name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "ii", "3", "4"}), "");
    EXPECT_EQ(aktiviert, 1);
}

// Follows the tray through a watcher that comes late, goes away and returns, and then through
// changes to text, menu and picture. The log shows what arrived on the other side.
TEST_F(Taskleiste, a_watcher_registers_each_icon_once_and_hears_what_changed)
{
    // zwei has no menu, yet it is expected to report /MenuBar as its menu too; it gets one later
    // in the test.
    auto eins = Symbol("Eins"), zwei = Symbol("Zwei", false);
    m_leiste->Zeige(eins);
    m_leiste->Zeige(zwei);
    // Icons may be shown while nobody is there to take them; they are registered once a watcher
    // appears.
    EXPECT_FALSE(m_leiste->WaechterDa());
    StarteWaechter(true);
    ASSERT_TRUE(WarteAuf("layout", 2));
    EXPECT_TRUE(m_leiste->WaechterDa());
    const std::string unser = *m_verbindung->EigenerName();
    auto angemeldet = Protokoll("register");
    // The order in which the two icons arrive is not part of the promise, so the lines are sorted
    // before they are compared.
    std::sort(angemeldet.begin(), angemeldet.end());
    EXPECT_EQ(angemeldet, (std::vector<std::string> {"register org.kde.StatusNotifierItem-4711-1 " + unser,
                              "register org.kde.StatusNotifierItem-4711-2 " + unser}));
    auto gelesen = Protokoll("title");
    std::sort(gelesen.begin(), gelesen.end());
    EXPECT_EQ(gelesen, (std::vector<std::string> {"title 'Eins' tooltip 'Eins' menu /MenuBar pixmaps 0",
                           "title 'Zwei' tooltip 'Zwei' menu /MenuBar pixmaps 0"}));
    EXPECT_EQ(Protokoll("layout").size(), 2u);

    // A restarted watcher: each icon once more; a lost one only clears the flag.
    StoppeWaechter();
    // The loss has to be noticed before the new watcher starts, or the test would not see the flag
    // go down.
    ASSERT_TRUE(m_bus.Pumpe([&] { return !m_leiste->WaechterDa(); }));
    StarteWaechter();
    // The log still holds the two lines of the first watcher, so 4 means two new ones.
    ASSERT_TRUE(WarteAuf("register", 4));
    // The condition is never true, so this pumps for the full 100 ms. A surplus registration would
    // have time to arrive and make the exact count below fail.
    m_bus.Pumpe([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Protokoll("register").size(), 4u);

    // A new text: title and tool tip, no new picture; a new menu: its layout.
    eins->SetText("Neu");
    // This tray is not the thread's TrayIcon service here, so a change reaches it only when the
    // icon is handed over again.
    m_leiste->Zeige(eins);
    zwei->SetMenue(m_menue);
    m_leiste->Zeige(zwei);
    ASSERT_TRUE(WarteAuf("signal", 3));
    m_bus.Pumpe([] { return false; }, std::chrono::milliseconds(100));
    // The exact list also shows what is missing: no NewIcon, since no picture changed.
    EXPECT_EQ(Protokoll("signal"),
        (std::vector<std::string> {"signal NewTitle /StatusNotifierItem " + unser,
            "signal NewToolTip /StatusNotifierItem " + unser, "signal LayoutUpdated /MenuBar " + unser}));
    eins->SetBild(Bild(1, 1, 0xFF000000));
    m_leiste->Zeige(eins);
    ASSERT_TRUE(WarteAuf("signal NewIcon", 1));
    // One picture of 1 by 1 with four bytes: alpha 255 and then black.
    EXPECT_EQ(Busctl({*m_leiste->Busname(eins), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "ss",
                  "org.kde.StatusNotifierItem", "IconPixmap"}),
        "v a(iiay) 1 1 1 4 255 0 0 0");
}

// Checks the tray against a watcher that was not written for these tests. It needs a display and a
// registered monitor before it takes an icon, so both are started first, and the test is skipped
// where the watcher or Xvfb is not installed.
TEST_F(Taskleiste, the_real_watcher_lists_the_item_and_reads_it)
{
    const std::string programm = "/usr/libexec/xapps/sn-watcher/xapp-sn-watcher";
    if (!std::filesystem::exists(programm))
        GTEST_SKIP() << "xapp-sn-watcher fehlt";
    std::string display;
    const pid_t xvfb = Zerant::Test::StarteXvfb({}, display);
    if (xvfb < 0)
        GTEST_SKIP() << "Xvfb fehlt";
    std::vector<std::string> gerufen;
    // Notes the member of each call that reaches the tray's connection, for the GetAll check at
    // the end and for the message when nothing was read.
    m_verbindung->Aufruf().Add([&](const DBusNachricht& n) { gerufen.push_back(n.Mitglied.value_or("")); });
    auto symbol = Symbol("Posteingang");
    symbol->SetBild(Bild(16, 16, 0xFFFF0000));
    m_leiste->Zeige(symbol);
    // The watcher shows icons only while a monitor is there.
    const pid_t monitor = Portalbus::Starte({"/usr/bin/python3",
        std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/sni_waechter.py", m_bus.Adresse(), Protokolldatei(),
        (m_bus.Ordner() / "monitor-bereit").string(), "monitor"});
    ASSERT_TRUE(Portalbus::Warte(m_bus.Ordner() / "monitor-bereit"));
    // Home, configuration and runtime folder all point into the bus's own folder, which keeps the
    // watcher away from the settings of the user who runs the tests.
    const auto heim = m_bus.Ordner() / "heim";
    std::filesystem::create_directories(heim);
    // A runtime folder is meant to be open to its owner alone.
    std::filesystem::permissions(heim, std::filesystem::perms::owner_all);
    // env replaces itself with the watcher, so the number kept in m_waechter is the watcher's own
    // and TearDown can end it.
    m_waechter = Portalbus::Starte({"env", "DISPLAY=" + display, "XDG_CURRENT_DESKTOP=X-Cinnamon",
        "HOME=" + heim.string(), "XDG_CONFIG_HOME=" + heim.string(), "XDG_RUNTIME_DIR=" + heim.string(),
        "GSETTINGS_BACKEND=memory", "DBUS_SESSION_BUS_ADDRESS=" + m_bus.Adresse(), programm});
    // Both have to come true: the tray has seen the watcher, and the monitor has logged an icon.
    // The result is kept so that the helpers can be stopped before it is judged.
    const bool gelesen = m_bus.Pumpe(
        [&] { return m_leiste->WaechterDa() && !Protokoll("icon").empty(); }, std::chrono::seconds(15));
    ::kill(monitor, SIGTERM);
    ::waitpid(monitor, nullptr, 0);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    // ASSERT leaves the test at once, so it comes after the monitor and Xvfb have been stopped.
    ASSERT_TRUE(gelesen) << "Aufrufe: " << gerufen.size();
    EXPECT_NE(std::find(gerufen.begin(), gerufen.end(), "GetAll"), gerufen.end());
    EXPECT_NE(Protokoll("icon")[0].find("Posteingang"), std::string::npos) << Protokoll("icon")[0];
}

// Shows and changes an icon on a connection that has no name of its own yet. The request for the
// icon's name has to wait, and the title read afterwards has to be the latest one.
TEST_F(Taskleiste, icons_shown_before_the_handshake_ends_get_their_names_after_it)
{
    // As the host does it: the tray comes with the connection, before Hello.
    auto socket = LinuxDBusSocket::Verbinde(m_bus.Adresse());
    ASSERT_TRUE(socket);
    auto frisch = std::make_shared<DBusVerbindung>(std::move(socket), static_cast<std::uint32_t>(::getuid()));
    // The number 99 keeps this tray's names apart from those of the fixture's tray on the same
    // bus.
    auto leiste = SniTaskleiste::Erzeuge(frisch, 99);
    auto symbol = Symbol("Frueh");
    leiste->Zeige(symbol);
    symbol->SetText("Frueh geaendert");
    leiste->Zeige(symbol);
    m_bus.Melde(frisch);
    // A connection that closes ends the wait as well, so a failed handshake is reported at once
    // and not after a timeout.
    ASSERT_TRUE(m_bus.Pumpe([&] { return frisch->EigenerName().has_value() || frisch->Geschlossen(); }));
    ASSERT_FALSE(frisch->Geschlossen());
    EXPECT_EQ(Busctl({"org.kde.StatusNotifierItem-99-1", "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                  "Get", "ss", "org.kde.StatusNotifierItem", "Title"}),
        "v s \"Frueh geaendert\"");
    // TearDown knows m_leiste alone, so this tray is ended here.
    leiste->Dispose();
}

// One icon more than the limit: the 65th is dropped without an exception, gets no bus name, and
// the connection stays open.
TEST_F(Taskleiste, sixty_four_icons_at_most)
{
    std::vector<std::shared_ptr<TrayIcon>> symbole;
    for (int i = 0; i < 65; ++i) {
        symbole.push_back(Symbol("S", false));
        m_leiste->Zeige(symbole.back());
    }
    EXPECT_EQ(m_leiste->Symbole(), 64u);
    EXPECT_FALSE(m_leiste->Busname(symbole.back()));
    Sync();
    EXPECT_FALSE(m_verbindung->Geschlossen());
}

// Here TrayIcon itself drives the tray. An icon shown while there was no service moves over when
// one is set, and later changes arrive without a call to m_leiste.
TEST_F(Taskleiste, the_thread_service_moves_visible_icons_and_follows_their_changes)
{
    auto symbol = Symbol("Vorher");
    symbol->Zeige();
    TrayIcon::SetDienst(m_leiste);
    EXPECT_EQ(m_leiste->Symbole(), 1u);
    symbol->SetText("Nachher");
    Sync();
    EXPECT_EQ(Busctl({*m_leiste->Busname(symbol), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                  "ss", "org.kde.StatusNotifierItem", "Title"}),
        "v s \"Nachher\"");
    symbol->Verberge();
    EXPECT_EQ(m_leiste->Symbole(), 0u);
    EXPECT_FALSE(symbol->Sichtbar());
    symbol->Zeige();
    // Taking the service away empties the tray, but the icon still counts as visible. It has to be
    // hidden as well, because the list of visible icons is shared and would carry over into later
    // tests.
    TrayIcon::SetDienst(nullptr);
    EXPECT_EQ(m_leiste->Symbole(), 0u);
    symbol->Verberge();
    EXPECT_TRUE(TrayIcon::Sichtbare().empty());
}

// Pictures go out with at most 256 pixels a side, in the order alpha, red, green, blue, and with
// the colours no longer multiplied by alpha.
TEST(SniPixmap, shrinks_to_256_and_unpremultiplies)
{
    struct Fall {
        int breite, hoehe;
        std::uint32_t argb;
        std::int32_t zielBreite, zielHoehe;
        std::array<std::uint8_t, 4> erstes;
    };
    // In the third row alpha is 64, so 0x20 becomes 32 * 255 / 64 = 127.5, rounded to 0x80. In the
    // fourth the height would shrink to 0.256 and is kept at 1, and alpha 0 must not be divided
    // by. In the last the colour exceeds its alpha and stops at 255.
    for (const Fall& f : std::vector<Fall> {
             {1, 1, 0x80800000, 1, 1, {128, 255, 0, 0}},
             {512, 256, 0xFF102030, 256, 128, {255, 0x10, 0x20, 0x30}},
             {16, 16, 0x40102030, 16, 16, {64, 0x40, 0x80, 0xBF}},
             {1000, 1, 0x00000000, 256, 1, {0, 0, 0, 0}},
             {1, 1, 0x01FFFFFF, 1, 1, {1, 255, 255, 255}},
         }) {
        const auto bild = Bild(f.breite, f.hoehe, f.argb);
        const auto p = SniTaskleiste::Pixmap(bild.get());
        EXPECT_EQ(p.Breite, f.zielBreite) << f.breite;
        EXPECT_EQ(p.Hoehe, f.zielHoehe) << f.breite;
        // Four bytes a pixel. The size is asserted because the next check reads the first four
        // bytes directly.
        ASSERT_EQ(p.Bytes.size(), static_cast<std::size_t>(f.zielBreite * f.zielHoehe * 4));
        EXPECT_EQ((std::array<std::uint8_t, 4> {p.Bytes[0], p.Bytes[1], p.Bytes[2], p.Bytes[3]}), f.erstes) << f.breite;
    }
    // Nearest sampling takes every other column of a halved image.
    std::vector<std::uint32_t> streifen(512);
    // Even columns are red, odd ones blue, so each sampled pixel tells which column it came from.
    for (std::size_t i = 0; i < streifen.size(); ++i)
        streifen[i] = i % 2 ? 0xFF0000FF : 0xFFFF0000;
    const auto p = SniTaskleiste::Pixmap(Graphics::BitmapSource::Create(512, 1, streifen, 96, 96).get());
    ASSERT_EQ(p.Breite, 256);
    // Byte 5 is the red of the second pixel, and byte 1021 below that of the last one. Both at 255
    // mean that even columns were taken; a blue column would give 0 and an average something in
    // between.
    EXPECT_EQ(p.Bytes[5], 255);
    EXPECT_EQ(p.Bytes[4 * 255 + 1], 255);
    // No picture gives an empty pixmap, not an error.
    EXPECT_TRUE(SniTaskleiste::Pixmap(nullptr).Bytes.empty());
}

}
}
