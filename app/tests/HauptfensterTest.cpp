// The main window on the headless host: layout, ribbon and status bar, the
// folder tree, the message list with its search, and flows that outlive
// the window.
#include "app/Hauptfenster.h"

#include "Fensterprobe.h"
#include "app/Baumknoten.h"
#include "app/NamensDialog.h"
#include "base/Exception.h"
#include "testsupport/Umgebung.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/Nachrichtenliste.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/items/Listenziehen.h"
#include "ui/controls/items/StatusBar.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/styling/ContentControl.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Zerant::Mail::Client {
namespace {

using Modell::Konto;
using Modell::Mailordner;
using Modell::Nachricht;
using Modell::Ordnerart;
using Modell::Postfach;
using Probe::Fensterprobe;
using Probe::Neue;

// Builds a local time in March 2024 in which just the day and the hour vary, so the order of the
// test messages follows from these two numbers alone: Tag(5) is 5 March, 09:00, and lies after
// Tag(4).
DateTime Tag(int tag, int stunde = 9)
{
    return DateTime(2024, 3, tag, stunde, 0, 0, 0, DateTimeKind::Local);
}

// Two accounts without stores: "Privat" (Posteingang with three messages
// and a subfolder, Entwürfe) and "Arbeit" (Posteingang); Entwürfe is a favourite.
struct Zwei {
    std::shared_ptr<Postfach> postfach = std::make_shared<Postfach>();
    std::shared_ptr<Konto> privat = std::make_shared<Konto>("Privat");
    std::shared_ptr<Konto> arbeit = std::make_shared<Konto>("Arbeit");
    std::shared_ptr<Mailordner> eingang = std::make_shared<Mailordner>("Posteingang", Ordnerart::Posteingang);
    std::shared_ptr<Mailordner> reisen = std::make_shared<Mailordner>("Reisen", Ordnerart::Normal);
    std::shared_ptr<Mailordner> entwuerfe = std::make_shared<Mailordner>("Entwürfe", Ordnerart::Entwuerfe);
    std::shared_ptr<Mailordner> arbeitEingang = std::make_shared<Mailordner>("Posteingang", Ordnerart::Posteingang);

    // The folders and accounts are held both by this struct and by the mailbox. That is why a test
    // may write Zwei().postfach and drop the rest at once, while a test that keeps the struct can
    // compare the window's folders and accounts with its own pointers.
    Zwei()
    {
        // The dates are out of order on purpose: 1, 5 and 4 March. The list has to sort them
        // itself. The third argument marks a message as read, so "Neu" and "Mitte" are the two
        // unread ones that the counter tests expect.
        eingang->Nachrichten() = { Neue("Alt", Tag(1), true), Neue("Neu", Tag(5), false), Neue("Mitte", Tag(4), false) };
        eingang->Unterordner().push_back(reisen);
        entwuerfe->Nachrichten() = { Neue("Entwurf", Tag(2)) };
        privat->Ordner() = { eingang, entwuerfe };
        arbeitEingang->Nachrichten() = { Neue("Bericht", Tag(3), false) };
        arbeit->Ordner() = { arbeitEingang };
        postfach->Konten() = { privat, arbeit };
        // A favourite names the folder together with its account; the tree row "Entwürfe – Privat"
        // needs both.
        postfach->Favoriten().push_back({ entwuerfe, privat });
    }
};

// Flattens the list's current rows into strings: a message gives its subject, a group row its
// title in square brackets, so tests can tell the two apart by the first character. A missing
// source, or one that is no IListe, gives an empty vector instead of a crash.
std::vector<std::string> Betreffe(const Hauptfenster& f)
{
    std::vector<std::string> betreffe;
    const auto quelle = std::dynamic_pointer_cast<UI::IListe>(f.Liste()->ItemsSource());
    for (std::int32_t i = 0; quelle && i < quelle->Count(); ++i) {
        const UI::Objekt o = quelle->Element(i);
        if (const auto* n = o.Als<std::shared_ptr<Nachricht>>())
            betreffe.push_back((*n)->Betreff());
        else if (const auto* g = o.Als<Modell::Gruppenzeile>())
            betreffe.push_back("[" + g->Gruppe.Titel + "]");
    }
    return betreffe;
}

// Addresses a node by position. Root 0 is the favourites and the accounts follow in mailbox order,
// so Knoten(f, 1, 0) is the first folder of the first account. at() throws when the tree has
// another shape, which ends the test with a clear message.
std::shared_ptr<Baumknoten> Knoten(const Hauptfenster& f, std::size_t wurzel, std::size_t kind)
{
    return f.Wurzeln().at(wurzel)->Kinder().at(kind);
}

TEST(Hauptfenster, ohne_postfach_scheitert)
{
    EXPECT_THROW(UI::Neu<Hauptfenster>(nullptr, std::nullopt, nullptr, nullptr, nullptr), ArgumentNullException);
}

TEST(Hauptfenster, BuildsRibbonNavigationAndStatusBarAsLaidDown)
{
    Fensterprobe probe(Modell::Beispielpostfach::Erzeuge(Probe::Probezeit()));
    Hauptfenster& f = *probe.fenster;
    EXPECT_EQ(f.Title(), "Zerant.Mail");
    EXPECT_EQ(f.Width(), 1600);
    EXPECT_EQ(f.Height(), 1000);
    EXPECT_EQ(probe.host.Fenster().front()->Titel(), "Zerant.Mail");

    // The whole ribbon is written out as one list of lines: tabs without indent, groups with one
    // blank, buttons with two blanks, label and icon. A single comparison then catches a missing,
    // renamed or moved entry at each level.
    std::vector<std::string> band;
    for (std::int32_t t = 0; t < f.Menueband()->Tabs().Count(); ++t) {
        const auto& tab = f.Menueband()->Tabs()[t];
        band.push_back(tab->Header() + ":");
        for (std::int32_t g = 0; g < tab->Groups().Count(); ++g) {
            band.push_back(" " + tab->Groups()[g]->Header() + ":");
            auto& items = tab->Groups()[g]->Items();
            for (std::int32_t i = 0; i < items.Count(); ++i) {
                // Relies on each ribbon item being a RibbonButton whose icon is a string, since
                // both results are dereferenced directly. Another kind of item in the ribbon needs
                // its own branch here.
                const auto knopf = std::dynamic_pointer_cast<UI::RibbonButton>(items[i]);
                band.push_back("  " + knopf->Label() + " " + *knopf->Icon().Als<std::string>());
            }
        }
    }
    EXPECT_EQ(band,
        (std::vector<std::string> { "Start:", " Neu:", "  Neue E-Mail ✉", " Löschen:", "  Löschen 🗑",
            "  Archivieren 🗄", " Verschieben:", "  Verschieben 📁", " Antworten:", "  Antworten ↩",
            "  Allen antworten ↩↩", "  Weiterleiten →", " Kategorien:", "  Ungelesen/Gelesen ✉",
            "  Zur Nachverfolgung ⚑", " Senden/Empfangen:", "  Alle Ordner senden/empfangen ⟳", "Senden/Empfangen:",
            " Senden und Empfangen:", "  Alle Ordner senden/empfangen ⟳", "  Ordner aktualisieren ⟳",
            "  Alle senden ➤", "Ansicht:", " Filter:", "  Alle ≡", "  Ungelesen ✉", "Hilfe:", " Hilfe:",
            "  Über Zerant.Mail ⓘ" }));

    std::vector<std::string> navigation;
    for (const auto& knopf : f.Navigationsknoepfe())
        navigation.push_back(knopf->Automation().Name());
    EXPECT_EQ(navigation, (std::vector<std::string> { "E-Mail", "Kalender", "Kontakte", "Aufgaben" }));

    // The status bar: counts, spring, status line, two fixed texts.
    probe.Bild();
    // The bar is looked up in the visual tree, so the window is drawn first. The six items are the
    // two counters, the spring, the status line and the two fixed texts.
    const auto leisten = Fensterprobe::Alle<UI::StatusBar>(*probe.fenster);
    ASSERT_EQ(leisten.size(), 1U);
    ASSERT_EQ(leisten[0]->Items().Count(), 6);
    EXPECT_EQ(f.Status(), "Alle Ordner sind auf dem neuesten Stand.");
    const auto texte = Fensterprobe::Texte(*leisten[0]);
    for (const char* fest : { "Verbunden", "100 %" })
        EXPECT_NE(std::find(texte.begin(), texte.end(), fest), texte.end()) << fest;
    // The sample mailbox: its first account open, its first folder current.
    ASSERT_NE(f.AktuellerOrdner(), nullptr);
    // Compares pointers, not names: the window has to show the mailbox's own folder object,
    // because the counts below are taken from it.
    EXPECT_EQ(f.AktuellerOrdner(), probe.postfach->Konten().at(0)->Ordner().at(0));
    EXPECT_EQ(f.ElementeText()->Text(), "Elemente: " + std::to_string(f.AktuellerOrdner()->Nachrichten().size()));
    EXPECT_EQ(f.GewaehlteNachricht(), nullptr);
}

TEST(Hauptfenster, NavigationShowsPlaceholdersAndKeepsTheMailArea)
{
    Fensterprobe probe(Zwei().postfach);
    Hauptfenster& f = *probe.fenster;
    // Fetched before the first switch. Coming back to area 0 has to show this very object again,
    // so the state of the mail area is not lost by looking at another area.
    const auto mail = f.Mailbereich();
    const std::vector<std::string> platzhalter = { "", "Der Kalender folgt nach der E-Mail.",
        "Die Kontakte folgen nach der E-Mail.", "Die Aufgaben folgen nach der E-Mail." };
    // The order covers a visit to each placeholder, the way back, a repeated choice of the same
    // area and two numbers out of range: 7 has to end at 3 and -2 at 0.
    for (int bereich : { 1, 2, 3, 0, 0, 7, -2 }) {
        SCOPED_TRACE(bereich);
        // The click takes the clamped index, because there are just four buttons and at() would
        // throw for 7. ZeigeBereich then gets the raw number, so the window's own clamping is
        // tested too.
        Fensterprobe::Klicke(*f.Navigationsknoepfe().at(static_cast<std::size_t>(std::clamp(bereich, 0, 3))));
        f.ZeigeBereich(bereich);
        const int erwartet = std::clamp(bereich, 0, 3);
        EXPECT_EQ(f.Bereich(), erwartet);
        const UI::Objekt inhalt = f.Inhaltsbereich()->Content();
        if (erwartet == 0) {
            EXPECT_EQ(inhalt.AlsObjekt(), mail);
        } else {
            const auto leer = std::dynamic_pointer_cast<UI::TextBlock>(inhalt.AlsObjekt());
            ASSERT_NE(leer, nullptr);
            EXPECT_EQ(leer->Text(), platzhalter[static_cast<std::size_t>(erwartet)]);
        }
        for (std::size_t i = 0; i < f.Navigationsknoepfe().size(); ++i) {
            const auto pinsel = std::dynamic_pointer_cast<const UI::Graphics::SolidColorBrush>(
                f.Navigationsknoepfe()[i]->Background());
            ASSERT_NE(pinsel, nullptr);
            // The selected area shows in the alpha value of the button background: opaque for the
            // current one, fully transparent for the others. Checking the whole row also finds a
            // button that stayed marked after the switch.
            EXPECT_EQ(pinsel->Color().A, static_cast<int>(i) == erwartet ? 0xFF : 0x00);
        }
    }
}

TEST(Hauptfenster, TreeShowsFavouritesAccountsAndCountersAndKeepsTheFolderOverRebuilds)
{
    Zwei z;
    Fensterprobe probe(z.postfach);
    Hauptfenster& f = *probe.fenster;
    ASSERT_EQ(f.Wurzeln().size(), 3U);
    EXPECT_EQ(f.Wurzeln()[0]->Text(), "Favoriten");
    EXPECT_EQ(Knoten(f, 0, 0)->Text(), "Entwürfe – Privat");
    EXPECT_EQ(f.Wurzeln()[1]->Text(), "Privat");
    EXPECT_EQ(f.Wurzeln()[2]->Text(), "Arbeit");
    // The favourites and the first account start open, later accounts start closed. The rebuild
    // further down has to bring back just this state.
    EXPECT_TRUE(f.Wurzeln()[0]->Offen());
    EXPECT_TRUE(f.Wurzeln()[1]->Offen());
    EXPECT_FALSE(f.Wurzeln()[2]->Offen());
    // The first root with children is the favourites: its first child is current.
    EXPECT_EQ(f.AktuellerOrdner(), z.entwuerfe);

    probe.Bild();
    // Keeps two cases apart: a node without a counter element gives "(keiner)", a node whose
    // counter is there but blank gives an empty string. The roots are expected to be the second
    // case.
    const auto zaehler = [&](const std::shared_ptr<Baumknoten>& k) {
        return k->Zaehlertext() ? k->Zaehlertext()->Text() : std::string("(keiner)");
    };
    f.WaehleOrdner(z.eingang);
    f.Aufgefrischt();
    EXPECT_EQ(zaehler(f.Wurzeln()[0]), "");
    EXPECT_EQ(zaehler(f.Wurzeln()[1]), "");
    // The inbox shows its two unread messages as a plain number. The drafts folder holds one
    // message and shows it in brackets instead.
    EXPECT_EQ(zaehler(Knoten(f, 1, 0)), "2");
    EXPECT_EQ(zaehler(Knoten(f, 1, 1)), "[1]");
    EXPECT_EQ(f.ElementeText()->Text(), "Elemente: 3");
    EXPECT_EQ(f.UngelesenText()->Text(), "Ungelesen: 2");

    // Rows: 16 units at the top level, 14 below.
    const auto groesse = [](const std::shared_ptr<Baumknoten>& k) {
        const auto anzeige = k->BaueAnzeige();
        return Fensterprobe::Alle<UI::TextBlock>(*anzeige).at(0)->GetValue(UI::TextElement::FontSizeProperty());
    };
    EXPECT_EQ(groesse(f.Wurzeln()[1]), 16);
    EXPECT_EQ(groesse(Knoten(f, 1, 0)), 14);

    // A rebuild: new nodes, initial expanded states, the favourite row chosen for a favourite.
    f.WaehleOrdner(z.entwuerfe);
    // Opening "Arbeit" by hand makes the reset visible: the root is closed again after the
    // rebuild. The roots are fetched anew through f each time, because a node kept from before
    // would belong to the old tree.
    f.Wurzeln()[2]->SetOffen(true);
    f.BaueBaumNeu();
    EXPECT_FALSE(f.Wurzeln()[2]->Offen());
    // The drafts folder stands in the tree twice, as favourite at (0, 0) and below "Privat" at (1,
    // 1). The folder alone does not say which row to select, so the test fixes the choice on the
    // favourite.
    EXPECT_EQ(f.Baum()->SelectedItem().AlsObjekt(), Knoten(f, 0, 0));
    EXPECT_EQ(f.AktuellerOrdner(), z.entwuerfe);

    // "Reisen" is a subfolder of the inbox, so the search for the account has to go below the top
    // level. A folder that belongs to no account gives null, and a message is traced to its
    // account in the same way.
    EXPECT_EQ(f.KontoVon(z.reisen), z.privat);
    EXPECT_EQ(f.KontoVon(z.arbeitEingang), z.arbeit);
    EXPECT_EQ(f.KontoVon(std::make_shared<Mailordner>("Fremd", Ordnerart::Normal)), nullptr);
    EXPECT_EQ(f.KontoVon(z.arbeitEingang->Nachrichten()[0]), z.arbeit);
}

TEST(Hauptfenster, FolderRowsAcceptOnlyDraggedMessages)
{
    Zwei z;
    Fensterprobe probe(z.postfach);
    Hauptfenster& f = *probe.fenster;
    // Packs the items into drag data with the window's message list as their source. The rows can
    // so be tested without playing a mouse gesture from the list to the tree.
    const auto daten = [&](std::vector<UI::Objekt> elemente) {
        auto eintraege = std::make_shared<const UI::ListenEintraege>(
            f.Liste(), std::move(elemente), [](const UI::Objekt&) { return nullptr; });
        return UI::Listenziehen::Daten(eintraege, nullptr);
    };
    const auto gruppe = UI::Objekt::Von(Modell::Gruppenzeile { { "Heute", 0 } });
    const auto nachricht = UI::Objekt::Von(z.eingang->Nachrichten()[0]);
    // One attempt to drop: the row under the pointer, the dragged items and the effect the row has
    // to report back.
    struct Fall {
        const char* name;
        std::shared_ptr<Baumknoten> knoten;
        std::vector<UI::Objekt> elemente;
        UI::DragDropEffects effekt;
    };
    // A mixed selection is accepted as soon as it holds a message, here for "Reisen", the child of
    // the inbox. Group rows alone are refused, and so are favourites and account roots even when a
    // real message is dragged.
    const std::vector<Fall> faelle = {
        { "Ordner, Nachricht", Knoten(f, 1, 0)->Kinder().at(0), { gruppe, nachricht }, UI::DragDropEffects::Move },
        { "Ordner, nur Gruppen", Knoten(f, 1, 0), { gruppe }, UI::DragDropEffects::None },
        { "Favorit", Knoten(f, 0, 0), { nachricht }, UI::DragDropEffects::None },
        { "Kontowurzel", f.Wurzeln()[1], { nachricht }, UI::DragDropEffects::None },
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto anzeige = fall.knoten->BaueAnzeige();
        // The event object is made anew for each case, so an effect set by an earlier row cannot
        // pass for the answer of the next one.
        UI::DragEventArgs e(&UI::UIElement::DragOverEvent());
        e.Daten = daten(fall.elemente);
        anzeige->RaiseEvent(e);
        EXPECT_EQ(e.Effekt, fall.effekt);
        // Group rows are dropped from the result, whatever the target answers. In the table a
        // group row comes first if there is one, so the first case gives 2 - 1 = 1 message, the
        // second 1 - 1 = 0, and the other two give 1.
        EXPECT_EQ(Baumknoten::Nachrichten(e).size(), fall.elemente.size() - (fall.elemente[0] == gruppe ? 1 : 0));
    }
}

TEST(Hauptfenster, ListGroupsByDateAndFiltersUnreadWhileTheSelectionStays)
{
    Zwei z;
    Fensterprobe probe(z.postfach);
    Hauptfenster& f = *probe.fenster;
    f.WaehleOrdner(z.eingang);
    EXPECT_EQ(Betreffe(f), Betreffe(f));
    const auto reihen = Betreffe(f);
    // Group titles start with a bracket in Betreffe, so this counts the messages alone. "Alt" is
    // from 1 March and stands last, which shows that the newest message comes first.
    ASSERT_EQ(std::count_if(reihen.begin(), reihen.end(), [](const auto& r) { return r[0] != '['; }), 3);
    EXPECT_EQ(reihen.back(), "Alt");

    // "Alt" is the one message already read, so the filter takes its row away while it is
    // selected. The window still has to keep it as the chosen message; otherwise the reading pane
    // would lose what the user is reading.
    const auto alt = z.eingang->Nachrichten()[0];
    f.WaehleNachricht(alt);
    f.Filtere(true);
    for (const auto& r : Betreffe(f))
        EXPECT_NE(r, "Alt");
    EXPECT_EQ(f.GewaehlteNachricht(), alt);
    // The counter speaks of the folder, not of the filtered rows: it stays at 3 although just two
    // messages are listed.
    EXPECT_EQ(f.ElementeText()->Text(), "Elemente: 3");
    const auto schalterFarbe = [](const UI::TextBlock& t) {
        return std::dynamic_pointer_cast<const UI::Graphics::SolidColorBrush>(
            t.GetValue(UI::TextElement::ForegroundProperty()))->Color().B;
    };
    EXPECT_EQ(schalterFarbe(*f.SchalterUngelesen()), 0xBD);
    EXPECT_EQ(f.SchalterUngelesen()->GetValue(UI::TextElement::FontWeightProperty()), 600);
    EXPECT_EQ(f.SchalterAlle()->GetValue(UI::TextElement::FontWeightProperty()), 400);
    f.Filtere(false);

    // Rows as the list realises them.
    probe.Bild();
    ASSERT_FALSE(f.Zeilen().empty());
    const auto neu = z.eingang->Nachrichten()[1];
    neu->SetHatAnhaenge(true);
    neu->SetGekennzeichnet(true);
    // A single row object is used outside the list and shown twice with a changed message. The
    // second call has to overwrite what the first one set, as it must when the list reuses a row
    // for another item.
    Hauptfenster::Zeile zeile(Probe::Probezeit());
    zeile.Zeige(*neu);
    EXPECT_EQ(zeile.Marken()->Text(), "📎 ⚑");
    EXPECT_EQ(zeile.Absender()->GetValue(UI::TextElement::FontWeightProperty()), 600);
    neu->SetHatAnhaenge(false);
    neu->SetGelesen(true);
    zeile.Zeige(*neu);
    // Without an attachment the blank before the flag remains, so the expected text starts with a
    // space. The weight of the sender falls from 600 to 400 at the same time, because the message
    // now counts as read.
    EXPECT_EQ(zeile.Marken()->Text(), " ⚑");
    EXPECT_EQ(zeile.Absender()->GetValue(UI::TextElement::FontWeightProperty()), 400);
    EXPECT_EQ(zeile.Vorschau()->Text(), "");

    // Choosing null is the way to clear the selection. The holder then contains a plain text block
    // with the hint instead of a reading pane.
    f.WaehleNachricht(nullptr);
    const auto leer = std::dynamic_pointer_cast<UI::TextBlock>(f.Lesebereichhalter()->Content().AlsObjekt());
    ASSERT_NE(leer, nullptr);
    EXPECT_EQ(leer->Text(), "Wählen Sie ein Element aus, um es zu lesen.");
}

// Containers are reused for other items; each realised row shows its own item.
TEST(Hauptfenster, RealisedRowsFollowTheirItemsWhenListAndTreeChange)
{
    Zwei z;
    Fensterprobe probe(z.postfach);
    Hauptfenster& f = *probe.fenster;
    const auto enthaelt = [](const std::vector<std::string>& texte, const std::string& text) {
        return std::find(texte.begin(), texte.end(), text) != texte.end();
    };
    // One step of a sequence: what to do, which texts must be visible afterwards and which must be
    // gone.
    struct Fall {
        std::function<void()> schritt;
        std::vector<std::string> gezeigt;
        std::vector<std::string> fort;
    };
    // The steps build on each other and must stay in this order. At the start the favourite
    // "Entwürfe" is current, hence "Entwurf" has to vanish first; the third step removes the
    // filter set by the second and changes the folder before a single redraw.
    const std::vector<Fall> faelle = {
        { [&] { f.WaehleOrdner(z.eingang); }, { "Alt", "Neu", "Mitte" }, { "Entwurf" } },
        { [&] { f.Filtere(true); }, { "Neu", "Mitte" }, { "Alt" } },
        { [&] { f.Filtere(false); f.WaehleOrdner(z.arbeitEingang); }, { "Bericht" }, { "Alt", "Neu", "Mitte" } },
        { [&] { f.WaehleOrdner(z.entwuerfe); }, { "Entwurf" }, { "Bericht" } },
    };
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        faelle[i].schritt();
        probe.Bild();
        // Asks for the visible texts after drawing. Text left in a container that is not on show
        // would otherwise be taken for a row.
        const auto texte = Fensterprobe::SichtbareTexte(*f.Liste());
        for (const auto& t : faelle[i].gezeigt)
            EXPECT_TRUE(enthaelt(texte, t)) << "step " << i << ": " << t;
        for (const auto& t : faelle[i].fort)
            EXPECT_FALSE(enthaelt(texte, t)) << "step " << i << ": " << t;
    }

    // The tree after a rebuild with a renamed account and one account fewer.
    z.arbeit->SetName("Büro");
    // The model is changed directly, and the window takes it over with BaueBaumNeu. The favourites
    // are cleared as well, because the one entry there still refers to the account "Privat" that
    // has just left the mailbox.
    z.postfach->Konten() = { z.arbeit };
    z.postfach->Favoriten().clear();
    f.BaueBaumNeu();
    probe.Bild();
    const auto baum = Fensterprobe::SichtbareTexte(*f.Baum());
    EXPECT_TRUE(enthaelt(baum, "Büro"));
    EXPECT_FALSE(enthaelt(baum, "Privat"));
    EXPECT_FALSE(enthaelt(baum, "Entwürfe – Privat"));
}

TEST(Hauptfenster, EmptyMailboxSelectsNothing)
{
    Fensterprobe probe(std::make_shared<Postfach>());
    Hauptfenster& f = *probe.fenster;
    // The favourites root exists even without accounts or favourites, which is why other tests
    // find the first account at index 1.
    EXPECT_EQ(f.Wurzeln().size(), 1U);
    EXPECT_EQ(f.AktuellerOrdner(), nullptr);
    EXPECT_TRUE(Betreffe(f).empty());
    EXPECT_EQ(f.ElementeText()->Text(), "Elemente: 0");
    EXPECT_EQ(f.UngelesenText()->Text(), "Ungelesen: 0");
}

// Typing waits for a pause; the search then reads bodies in slices between
// turns of the loop, and a newer keystroke ends the older search.
TEST(Hauptfenster, SearchWaitsForAPauseMatchesInSlicesAndYieldsToNewerKeystrokes)
{
    auto postfach = std::make_shared<Postfach>();
    auto konto = std::make_shared<Konto>("Gross");
    auto ordner = std::make_shared<Mailordner>("Posteingang", Ordnerart::Posteingang);
    // Counts the calls of the body loaders, which shows how far a search has come. It is declared
    // before the window probe and so outlives it, as the loaders refer to it.
    std::atomic<int> gelesen { 0 };
    for (int i = 0; i < 60; ++i) {
        // The dates repeat every 20 messages: numbers 0, 20 and 40 all fall on 1 March at 00:00.
        // The 60 messages thus share 20 different times, and the comparison with the expected rows
        // covers equal dates too.
        auto n = Neue("Mail " + std::to_string(i), Tag(1 + i % 5, i % 20));
        // With 2 milliseconds for each body a full pass takes at least 120, too long to go by
        // unnoticed in one slice. "Zebra" occurs in the bodies of numbers 0, 7, 14 up to 56, nine
        // messages, and in no subject, so a hit proves that the body was read.
        n->SetTextLader([&gelesen, i] {
            ++gelesen;
            // A body read from a slow disk.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return std::optional<std::string>(i % 7 == 0 ? "mit Zebra darin" : "ohne");
        });
        ordner->Nachrichten().push_back(n);
    }
    konto->Ordner() = { ordner };
    postfach->Konten() = { konto };
    Fensterprobe probe(postfach);
    Hauptfenster& f = *probe.fenster;
    const auto alle = Betreffe(f);

    f.Suchfeld()->SetText("Zeb");
    f.Suchfeld()->SetText("Zebr");
    probe.Turns();
    EXPECT_EQ(gelesen.load(), 0);
    EXPECT_EQ(Betreffe(f), alle);
    // The waits are chosen around the pause: 150 after "Zebr" and again 150 after "Zebra" add up
    // to 300, yet nothing may be read, because the time counts from the last keystroke.
    probe.Warte(150);
    EXPECT_EQ(gelesen.load(), 0);
    f.Suchfeld()->SetText("Zebra");
    probe.Warte(150);
    EXPECT_EQ(gelesen.load(), 0) << "the pause starts again with every keystroke";
    EXPECT_TRUE(f.SucheLaeuft());

    // After the pause: one slice per turn, the old rows shown meanwhile.
    probe.uhr->jetzt += 60;
    probe.dispatcher->WeckePruefung();
    probe.Turn();
    probe.Turn();
    const int nachEinerScheibe = gelesen.load();
    EXPECT_GT(nachEinerScheibe, 0);
    EXPECT_LT(nachEinerScheibe, 60);
    EXPECT_EQ(Betreffe(f), alle);

    // A keystroke now ends that search: nothing more is read until the next pause.
    f.Suchfeld()->SetText("Zebra ");
    probe.Turns();
    EXPECT_EQ(gelesen.load(), nachEinerScheibe);
    probe.Warte(200);
    EXPECT_FALSE(f.SucheLaeuft());
    const auto erwartet = Modell::Nachrichtenliste::Baue(ordner->Nachrichten(), Probe::Probezeit(), false, "Zebra");
    std::vector<std::string> betreffe;
    // Writes the expected rows in the same notation as Betreffe, so that groups, order and hits
    // are compared in one go.
    for (const auto& zeile : erwartet) {
        if (const auto* n = std::get_if<std::shared_ptr<Nachricht>>(&zeile))
            betreffe.push_back((*n)->Betreff());
        else
            betreffe.push_back("[" + std::get<Modell::Gruppenzeile>(zeile).Gruppe.Titel + "]");
    }
    EXPECT_EQ(Betreffe(f), betreffe);
    EXPECT_EQ(f.ElementeText()->Text(), "Elemente: 60");

    // Emptying the box shows everything at once.
    f.Suchfeld()->SetText("");
    probe.Warte(200);
    EXPECT_EQ(Betreffe(f), alle);
}

// Work posted at start, a running search and an open name dialog all
// resume after the window has gone and must leave it alone.
TEST(Hauptfenster, FlowsEndQuietlyWhenTheWindowClosesRightAfterTheStart)
{
    // There is no file behind this path. The store is passed so that the window has been given
    // archive rules when its start work is posted.
    const auto regeln = std::make_shared<Modell::AutoArchivSpeicher>("/nonexistent/autoarchiv.txt");
    {
        Fensterprobe probe(Zwei().postfach, { nullptr, regeln, true });
        // The order matters: close, give up the probe's reference, and only then turn the loop.
        // The work posted at the start thus meets a window that is already gone.
        probe.fenster->Close();
        probe.fenster.reset();
        probe.Turns();
    }
    {
        Zwei z;
        Fensterprobe probe(z.postfach);
        // Does not keep the window alive. If a pending search or dialog still held it after the
        // wait, the check for expired() would fail.
        std::weak_ptr<Hauptfenster> schwach = probe.fenster;
        probe.fenster->WaehleOrdner(z.eingang);
        probe.fenster->Suchfeld()->SetText("Alt");
        // The outer optional tells whether the flow has ended, the inner one holds the name or
        // nothing after a cancel. With a single optional, a flow that hangs would look just like
        // one that was cancelled.
        std::optional<std::optional<std::string>> name;
        // The lambda captures nothing and takes its values as parameters, since these are copied
        // into the coroutine's frame while captures would die with the temporary lambda. The frame
        // also holds the window strongly, so the window can only go once the question for the name
        // has ended.
        asio::co_spawn(UI::DispatcherExecutor(*probe.dispatcher),
            [](std::shared_ptr<Hauptfenster> f, std::optional<std::optional<std::string>>* name)
                -> asio::awaitable<void> { *name = co_await f->FrageName("Neuer Ordner", ""); }(
                probe.fenster, &name),
            asio::detached);
        probe.Turns();
        ASSERT_NE(std::dynamic_pointer_cast<NamensDialog>(probe.Dialog()), nullptr);
        probe.fenster->Close();
        probe.fenster.reset();
        // Far longer than the search pause, so the timer started by typing "Alt" also falls due
        // after the window has closed.
        probe.Warte(500);
        EXPECT_TRUE(schwach.expired());
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, std::nullopt);
    }
}

// With an opened account and no keyring the status line carries the account
// manager's notice; the sample mailbox's manager has no account, so none.
TEST(Hauptfenster, StartupNoticeOnlyWithAnOpenedAccount)
{
    // The process number in the name keeps test runs at the same time apart, and the directory is
    // emptied first in case an earlier run left something behind.
    const std::filesystem::path ordner
        = std::filesystem::temp_directory_path() / ("zerant-hinweis-" + std::to_string(::getpid()));
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    // Points the session bus to a socket that does not exist, so no keyring can be reached. It has
    // to be set before an account manager is made.
    Zerant::Test::GesetzteUmgebung ohneBus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (ordner / "kein-bus").string()).c_str());
    // Writes the account file anew, with one account or none, and then opens a manager on it. The
    // stream is a temporary and closes at the end of its statement, so the file is complete before
    // the manager is constructed.
    const auto verwaltung = [&](bool mitKonto) {
        std::ofstream(ordner / "konten.json")
            << (mitKonto ? R"({"Konten":[{"Adresse":"anna@example.org","Name":"Anna","Benutzer":"anna",
                 "Imap":{"Host":"127.0.0.1","Port":1,"Sicherheit":"Tls"},"Smtp":{"Host":"127.0.0.1","Port":1,"Sicherheit":"Tls"},
                 "Pst":")" + (ordner / "anna.pst").string() + R"("}]})"
                         : std::string(R"({"Konten":[]})"));
        return std::make_shared<Modell::KontoVerwaltung>(ordner, true, std::chrono::milliseconds(200));
    };
    {
        const auto v = verwaltung(true);
        std::vector<std::string> fehler;
        auto postfach = std::make_shared<Postfach>();
        // Problems are collected in fehler instead of stopping at the first account. The assertion
        // below reads front() only when it fails, and then the vector is not empty.
        for (auto& k : v->OeffneAlle(fehler))
            postfach->Konten().push_back(k);
        ASSERT_TRUE(fehler.empty()) << fehler.front();
        ASSERT_TRUE(v->Hinweis().has_value());
        Fensterprobe probe(postfach, { v, nullptr, true });
        EXPECT_EQ(probe.fenster->Status(), *v->Hinweis());
        // Root 0 is the favourites, so the account is at 1. It appears under its address, not
        // under the name "Anna" from the file.
        EXPECT_EQ(probe.fenster->Wurzeln().at(1)->Text(), "anna@example.org");
        // Closing wipes the password store's key and stops the listeners' token.
        probe.fenster->Close();
        probe.Turns();
        // The test still holds the window after closing it and can therefore ask for the token.
        // The account is closed by hand before the directory with its store file is removed at the
        // end.
        EXPECT_TRUE(probe.fenster->Abbruch().stop_requested());
        postfach->Konten()[0]->Schliesse();
    }
    {
        const auto v = verwaltung(false);
        // This manager has a notice too, so the normal status line below shows that the window
        // left it out for want of an opened account, not that there was nothing to say.
        ASSERT_TRUE(v->Hinweis().has_value());
        Fensterprobe probe(Modell::Beispielpostfach::Erzeuge(Probe::Probezeit()), { v, nullptr, true });
        EXPECT_EQ(probe.fenster->Status(), "Alle Ordner sind auf dem neuesten Stand.");
    }
    std::filesystem::remove_all(ordner);
}

TEST(NamensDialog, GivesTheTrimmedNameOrNone)
{
    // One way to leave the dialog: the text in the field, the action on the dialog or its host
    // window, and the name the caller gets.
    struct Fall {
        const char* name;
        std::string text;
        std::function<void(NamensDialog&, UI::HeadlessFenster&)> tue;
        std::optional<std::string> ergebnis;
    };
    // Only the blanks at the ends are cut, "Rechnungen 2024" keeps the one inside. A name that is
    // empty after trimming counts as none, just like a cancel. Escape is sent as key down and key
    // up through the host window, so it takes the way of real input.
    const std::vector<Fall> faelle = {
        { "OK", "  Rechnungen 2024 ", [](NamensDialog& d, UI::HeadlessFenster&) { d.Ok()->OnClick(); }, "Rechnungen 2024" },
        { "OK leer", "", [](NamensDialog& d, UI::HeadlessFenster&) { d.Ok()->OnClick(); }, std::nullopt },
        { "OK Blanks", " \t ", [](NamensDialog& d, UI::HeadlessFenster&) { d.Ok()->OnClick(); }, std::nullopt },
        { "Abbrechen", "Name", [](NamensDialog& d, UI::HeadlessFenster&) { d.Abbrechen()->OnClick(); }, std::nullopt },
        { "Escape", "Name",
            [](NamensDialog&, UI::HeadlessFenster& h) {
                h.SendeEingabe(UI::EingabeEreignis::Taste(true, UI::Key::Escape, UI::ModifierKeys::None, false, 0));
                h.SendeEingabe(UI::EingabeEreignis::Taste(false, UI::Key::Escape, UI::ModifierKeys::None, false, 0));
            },
            std::nullopt },
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Fensterprobe probe(std::make_shared<Postfach>());
        std::optional<std::optional<std::string>> name;
        asio::co_spawn(UI::DispatcherExecutor(*probe.dispatcher),
            [](std::shared_ptr<Hauptfenster> f, std::string text, std::optional<std::optional<std::string>>* name)
                -> asio::awaitable<void> { *name = co_await f->FrageName("Ordner umbenennen", text); }(
                probe.fenster, fall.text, &name),
            asio::detached);
        probe.Turns();
        const auto dialog = std::dynamic_pointer_cast<NamensDialog>(probe.Dialog());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Title(), "Ordner umbenennen");
        EXPECT_EQ(dialog->Feld()->Text(), fall.text);
        EXPECT_EQ(dialog->Width(), 380);
        probe.Bild();
        // The dialog was opened last, so its host window is at the back of the list, while the
        // main window is at the front.
        fall.tue(*dialog, *probe.host.Fenster().back());
        probe.Turns();
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, fall.ergebnis);
    }
}

}
}
