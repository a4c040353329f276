/*
 * Checks how a tree of menu controls becomes a list of native entries, and how tray icons move
 * between services. Eintrag and Fuelle build the menus, NativesMenue::Aus translates them, and the
 * tests compare numbers, captions, access keys and clicks. For the tray, two recording services
 * write into one log, which shows the order of their calls.
 */
#include "ui/framework/shell/NativesMenue.h"
#include "ui/framework/shell/TrayIcon.h"

#include "ui/framework/shell/ITaskleistendienst.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/menus/tests/Klicks.h"

#include <gtest/gtest.h>


#include <thread>

namespace Zerant::UI {
namespace {

using Test::Klicks;
using Test::ZaehleKlicks;

// Counts clicks from the start, so a test can ask Klicks for the item later.
std::shared_ptr<MenuItem> Eintrag(std::string header)
{
    auto item = Neu<MenuItem>();
    ZaehleKlicks(*item);
    item->SetHeader(Objekt::Von(std::move(header)));
    return item;
}

void Fuelle(ItemsControl& menue, std::initializer_list<Objekt> items)
{
    for (const Objekt& item : items)
        menue.Items().Add(item);
}

// A header that is no string: its caption comes from ToString, and the underscore in it is plain
// text, not an access key.
struct Kopfobjekt {
    std::string ToString() const { return "x_y"; }
    bool operator==(const Kopfobjekt&) const = default;
};

TEST(NativesMenue, NummernUndBeschriftungen)
{
    auto menue = Neu<ItemsControl>();
    auto versteckt = Eintrag("Weg");
    versteckt->SetVisibility(Visibility::Collapsed);
    auto datei = Eintrag("_Datei");
    datei->SetInputGestureText("Strg+D");
    datei->SetIsCheckable(true);
    datei->SetIsChecked(true);
    auto objekt = Neu<MenuItem>();
    objekt->SetHeader(Objekt::Von(Kopfobjekt {}));
    Fuelle(*menue, { Objekt(versteckt), Objekt(Neu<Separator>()), Objekt(datei), Objekt(Eintrag("A__B_c")),
        Objekt(objekt), Objekt::Von(std::string("roh_text")), Objekt(Eintrag("_1_2 __ _!_")) });

    const auto eintraege = NativesMenue::Aus(menue.get());
    // Seven items went in; the collapsed one is left out and takes no number.
    ASSERT_EQ(eintraege.size(), 6u);
    EXPECT_TRUE(eintraege[0].IstTrenner);
    EXPECT_EQ(eintraege[0].Id, 1);
    EXPECT_FALSE(eintraege[0].Aktiv);

    struct Erwartet {
        std::u16string beschriftung, text;
        char16_t taste;
    };
    // Beschriftung keeps the access key marker and doubles literal underscores, Text is what the
    // user reads. In "_1_2 __ _!_" the first marker wins and gives the key 1, the later ones
    // before 2 and ! are dropped, the pair stays a literal underscore, and the lone one at the end
    // is doubled.
    const Erwartet erwartet[] = {
        { u"_Datei", u"Datei", u'D' },
        { u"A__B_c", u"A_Bc", u'C' },
        { u"x__y", u"x_y", 0 },
        { u"roh__text", u"roh_text", 0 },
        { u"_12 __ !__", u"12 _ !_", u'1' },
    };
    // Entry 0 is the separator with Id 1, so row i belongs to entry i + 1 and Id i + 2.
    for (std::size_t i = 0; i < std::size(erwartet); ++i) {
        const NativerMenueeintrag& e = eintraege[i + 1];
        EXPECT_EQ(e.Id, static_cast<std::int32_t>(i + 2));
        EXPECT_EQ(e.Beschriftung, erwartet[i].beschriftung) << i;
        EXPECT_EQ(e.Text, erwartet[i].text) << i;
        EXPECT_EQ(e.HatZugriffstaste, erwartet[i].taste != 0) << i;
        EXPECT_EQ(e.Zugriffstaste, erwartet[i].taste) << i;
    }
    EXPECT_EQ(eintraege[1].Kuerzel, "Strg+D");
    EXPECT_TRUE(eintraege[1].Umschaltbar && eintraege[1].Angehakt && eintraege[1].Aktiv);
    EXPECT_EQ(eintraege[1].Element, datei);
    // Entry 4 comes from the bare string, which has no MenuItem behind it and so cannot be chosen.
    EXPECT_FALSE(eintraege[4].Aktiv);
    EXPECT_EQ(eintraege[4].Element, nullptr);
    EXPECT_TRUE(NativesMenue::Aus(nullptr).empty());
}

TEST(NativesMenue, TiefeGrenzeFindenUndWaehlen)
{
    auto menue = Neu<ItemsControl>();
    ItemsControl* ebene = menue.get();
    // Nests 40 items, one per level, to go past the depth limit.
    for (int i = 0; i < 40; ++i) {
        auto item = Eintrag("Ebene");
        ebene->Items().Add(Objekt(item));
        ebene = item.get();
    }
    auto eintraege = NativesMenue::Aus(menue.get());
    const NativerMenueeintrag* e = &eintraege[0];
    int tiefe = 1;
    while (!e->Kinder.empty()) {
        e = &e->Kinder[0];
        ++tiefe;
    }
    // Levels below 32 are cut off. With one item per level the Id equals the depth, so 33 is not
    // found.
    EXPECT_EQ(tiefe, 32);
    EXPECT_EQ(e->Id, 32);
    EXPECT_EQ(NativesMenue::Finde(eintraege, 32), e);
    EXPECT_EQ(NativesMenue::Finde(eintraege, 33), nullptr);

    // Choosing: only an enabled leaf is activated; a submenu, an item that got
    // items or was disabled after building do nothing.
    auto flach = Neu<ItemsControl>();
    auto blatt = Eintrag("Blatt"), aus = Eintrag("Aus"), spaeter = Eintrag("Spaeter");
    Fuelle(*flach, { Objekt(blatt), Objekt(aus), Objekt(spaeter) });
    auto liste = NativesMenue::Aus(flach.get());
    // Both items change after the list was built, when they were still enabled leaves, so Waehle
    // has to ask the live item.
    aus->SetIsEnabled(false);
    spaeter->Items().Add(Objekt::Von(std::string("neu")));
    for (const auto& eintrag : liste)
        eintrag.Waehle();
    eintraege[0].Waehle();
    EXPECT_EQ(Klicks(*blatt), 1);
    EXPECT_EQ(Klicks(*aus), 0);
    EXPECT_EQ(Klicks(*spaeter), 0);
}

TEST(NativesMenue, HoechstensViertausendEintraege)
{
    auto menue = Neu<ItemsControl>();
    for (int i = 0; i < 5000; ++i)
        menue->Items().Add(Objekt::Von(std::string("e")));
    auto eintraege = NativesMenue::Aus(menue.get());
    // The first 4096 of 5000 items stay; numbering starts at 1, so the last Id equals the size.
    ASSERT_EQ(eintraege.size(), 4096u);
    EXPECT_EQ(eintraege.back().Id, 4096);
}

// Keeps a reference to the caller's log, which must outlive the service.
class Aufzeichnung : public ITaskleistendienst {
public:
    explicit Aufzeichnung(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void Zeige(const std::shared_ptr<TrayIcon>& icon) override { m_log.push_back(m_name + " zeigt " + Name(icon)); }
    void Entferne(const std::shared_ptr<TrayIcon>& icon) override
    {
        m_log.push_back(m_name + " entfernt " + Name(icon));
    }

private:
    // Tells the icons apart by their place in the thread's list, so the list must not be empty
    // when a service is called.
    static std::string Name(const std::shared_ptr<TrayIcon>& icon)
    {
        return icon == TrayIcon::Sichtbare()[0] ? "1" : "2";
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(TrayIcon, DienstWechselJeThread)
{
    std::vector<std::string> log;
    auto a = std::make_shared<Aufzeichnung>("a", log), b = std::make_shared<Aufzeichnung>("b", log);
    // Filled directly, without Zeige, so the log starts with the first SetDienst.
    TrayIcon::Sichtbare() = { std::make_shared<TrayIcon>(), std::make_shared<TrayIcon>() };
    TrayIcon::SetDienst(a);
    // Setting the same service again adds nothing to the log.
    TrayIcon::SetDienst(a);
    TrayIcon::SetDienst(b);
    TrayIcon::SetDienst(nullptr);
    // The change from a to b goes icon by icon: each leaves the old service before the new one
    // shows it.
    EXPECT_EQ(log, (std::vector<std::string> { "a zeigt 1", "a zeigt 2", "a entfernt 1", "b zeigt 1", "a entfernt 2",
                       "b zeigt 2", "b entfernt 1", "b entfernt 2" }));

    TrayIcon::SetDienst(a);
    std::thread([&] {
        EXPECT_EQ(TrayIcon::Dienst(), nullptr);
        EXPECT_TRUE(TrayIcon::Sichtbare().empty());
    }).join();
    EXPECT_EQ(TrayIcon::Dienst(), a);
    // The state belongs to the thread and outlasts the test; a service left in it would keep a
    // reference to the dead log.
    TrayIcon::SetDienst(nullptr);
    TrayIcon::Sichtbare().clear();
}

}
}
