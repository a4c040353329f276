// The main window over the sample mailbox with its accessibility tree
// switched on, as a client keeps it: what the snapshot reads and the
// batches that the window's own changes report.
#include "app/Hauptfenster.h"

#include "Fensterprobe.h"
#include "mailmodel/Beispielpostfach.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/text/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace Zerant::Mail::Client {
namespace {

using Modell::Mailordner;
using Probe::Fensterprobe;
using Probe::OrdnerNamens;
using UI::Hosts::Barriere::BarriereEigenschaft;
using UI::Hosts::Barriere::BarriereEreignis;
using UI::Hosts::Barriere::BarriereKnoten;
using UI::Hosts::Barriere::BarriereStand;
using R = UI::AutomationRolle;
using E = UI::Hosts::Barriere::BarriereEreignisArt;

// Takes the id from the element's automation peer. The snapshot files its nodes and the events
// name their targets by the same number, so a test can go from a live control to its node through
// Finde.
std::int32_t IdVon(UI::UIElement& e)
{
    return static_cast<std::int32_t>(UI::Automation::UIElementAutomationPeer::CreatePeerForElement(&e).Id());
}

// The sample mailbox's main window on the headless host, its tree active.
struct Barriereprobe {
    // Has to stay declared before fenster, whose initialiser reads this probe's host. The probe's
    // constructor has already shown the main window by then, which is what front() relies on.
    Fensterprobe probe { Modell::Beispielpostfach::Erzeuge(Probe::Probezeit()) };
    std::shared_ptr<UI::HeadlessFenster> fenster = probe.host.Fenster().front();

    Barriereprobe()
    {
        // Switched on before the frame, so that the rows this frame lays out are already there for
        // the first Stand() a test reads.
        fenster->Barriere()->Aktiviere();
        probe.Bild();
    }
    Hauptfenster& Haupt() const { return *probe.fenster; }
    std::shared_ptr<const BarriereStand> Stand() const { return fenster->Barriere()->Stand(); }
    // The change, a frame, and the events that frame reported.
    template <typename F>
    std::vector<BarriereEreignis> Nach(F aenderung)
    {
        // The protocol keeps growing, so its old length marks where the new events start: with 5
        // entries before and 8 after, Nach returns entries 5, 6 and 7.
        const std::size_t vorher = fenster->Barriereprotokoll().size();
        aenderung();
        // Bild serves windows that asked for a frame. Asking here makes sure of one even if the
        // change itself requested none.
        fenster->FordereBildAn();
        probe.Bild();
        const auto alle = fenster->Barriereprotokoll();
        return { alle.begin() + static_cast<std::ptrdiff_t>(vorher), alle.end() };
    }
};

// The texts right below the nodes of a role.
std::vector<std::set<std::string>> TexteUnter(const BarriereStand& s, R rolle)
{
    // Gives one set per node of the role, an empty one for a node without children, so the size of
    // the result is also the number of such nodes. Within a set, order and repeated names are
    // lost.
    std::vector<std::set<std::string>> texte;
    for (const auto& [id, k] : s.Knoten()) {
        if (k.Rolle != rolle)
            continue;
        texte.emplace_back();
        // Relies on each child id being found in the same snapshot.
        for (const std::int32_t kind : k.Kinder)
            texte.back().insert(s.Finde(kind)->Name);
    }
    return texte;
}

// True as soon as one set holds the text as a complete name; part of a name does not count.
bool Enthaelt(const std::vector<std::set<std::string>>& texte, const std::string& text)
{
    return std::any_of(texte.begin(), texte.end(), [&](const auto& t) { return t.contains(text); });
}

// With Keine the property is not compared, which suits removals. Otherwise Hat looks for eig among
// the event's properties, so an event that reports further changes as well still matches.
bool Gemeldet(const std::vector<BarriereEreignis>& e, E art, std::int32_t id, BarriereEigenschaft eig = {})
{
    return std::any_of(e.begin(), e.end(), [&](const BarriereEreignis& x) {
        return x.Art == art && x.Id == id && (eig == BarriereEigenschaft::Keine || Hat(x.Eigenschaften, eig));
    });
}

TEST(HauptfensterBarriere, the_snapshot_reads_folders_messages_ribbon_and_search_in_their_roles)
{
    Barriereprobe b;
    const auto stand = b.Stand();
    const Hauptfenster& f = b.Haupt();
    EXPECT_EQ(stand->Wurzel().Rolle, R::Fenster);
    EXPECT_EQ(stand->Finde(IdVon(*f.Baum()))->Rolle, R::Baum);
    EXPECT_EQ(stand->Finde(IdVon(*f.Liste()))->Rolle, R::Liste);
    EXPECT_EQ(stand->Finde(IdVon(*f.Suchfeld()))->Rolle, R::Eingabefeld);

    const auto ordner = TexteUnter(*stand, R::Baumeintrag);
    for (const auto& o : f.Postfach()->Konten().front()->Ordner())
        EXPECT_TRUE(Enthaelt(ordner, o->Name())) << o->Name();
    // The list realises only the rows in view; each tells its place in all.
    std::int32_t gezeigt = 0;
    // Goes through all items and not just the nodes, so a visible row that the tree lacks is
    // noticed. An item without a container, or with a collapsed one, is skipped.
    for (std::int32_t i = 0; i < f.Liste()->Items().Count(); ++i) {
        UI::UIElement* zeile = f.Liste()->ItemContainerGenerator().ContainerFromIndex(i);
        if (zeile == nullptr || zeile->Visibility() != UI::Visibility::Visible)
            continue;
        ++gezeigt;
        const BarriereKnoten* k = stand->Finde(IdVon(*zeile));
        ASSERT_NE(k, nullptr) << i;
        EXPECT_EQ(k->Rolle, R::Listeneintrag);
        // Positions count from 1 over the whole list: the item at index 0 reads 1, and scrolling
        // would not renumber it.
        EXPECT_EQ(k->Position, i + 1);
        // An item that holds something other than a message gets its role and position checked,
        // but has no subject to look for.
        if (const auto* n = f.Liste()->Items()[i].Als<std::shared_ptr<Modell::Nachricht>>()) {
            std::set<std::string> texte;
            for (const std::int32_t kind : k->Kinder)
                texte.insert(stand->Finde(kind)->Name);
            EXPECT_TRUE(texte.contains((*n)->Betreff())) << (*n)->Betreff();
        }
    }
    // Without this, a list that realised nothing would pass the loop above unchecked.
    EXPECT_GT(gezeigt, 1);
    // The loop showed that each visible row has a node; equal counts show that no node is left
    // over for a hidden container.
    EXPECT_EQ(TexteUnter(*stand, R::Listeneintrag).size(), static_cast<std::size_t>(gezeigt));
    for (const auto& [id, k] : stand->Knoten()) {
        if (k.Rolle == R::Listeneintrag) {
            // The set size is the number of all items, not of the rows in view.
            EXPECT_EQ(k.Satzgroesse, f.Liste()->Items().Count());
            EXPECT_EQ(k.Auswahlbehaelter, IdVon(*f.Liste()));
        }
    }
    for (const std::string befehl : { "Neue E-Mail", "Löschen", "Antworten", "Allen antworten", "Weiterleiten" }) {
        const auto knopf = b.probe.Befehl(befehl);
        ASSERT_NE(knopf, nullptr) << befehl;
        const BarriereKnoten* k = stand->Finde(IdVon(*knopf));
        ASSERT_NE(k, nullptr) << befehl;
        EXPECT_EQ(k->Rolle, R::Schaltflaeche);
        EXPECT_EQ(k->Name, befehl);
    }
}

TEST(HauptfensterBarriere, the_window_s_own_changes_report_name_value_focus_and_removal)
{
    Barriereprobe b;
    Hauptfenster& f = b.Haupt();
    const auto& nachrichten = f.AktuellerOrdner()->Nachrichten();
    // The step needs an unread message in the folder open at the start, since marking a read one
    // would leave the unread text as it is.
    const auto ungelesen = std::find_if(nachrichten.begin(), nachrichten.end(), [](const auto& n) { return !n->Gelesen(); });
    ASSERT_NE(ungelesen, nachrichten.end());
    const auto gelesen = b.Nach([&] { f.SetzeGelesen(*ungelesen, true); });
    EXPECT_TRUE(Gemeldet(gelesen, E::EigenschaftGeaendert, IdVon(*f.UngelesenText()), BarriereEigenschaft::Name));
    // The snapshot is fetched again after the frame, so event and tree are checked against the
    // same change.
    EXPECT_EQ(b.Stand()->Finde(IdVon(*f.UngelesenText()))->Name, f.UngelesenText()->Text());

    const auto getippt = b.Nach([&] { f.Suchfeld()->SetText("Rechnung"); });
    EXPECT_TRUE(Gemeldet(getippt, E::EigenschaftGeaendert, IdVon(*f.Suchfeld()), BarriereEigenschaft::Wert));
    EXPECT_EQ(b.Stand()->Finde(IdVon(*f.Suchfeld()))->Wert, "Rechnung");
    // Empties the box so that the focus and folder steps start without a search.
    b.Nach([&] { f.Suchfeld()->SetText(""); });

    const auto fokus = b.Nach([&] { f.Liste()->Focus(); });
    // Counts focus events for any element: one move of the focus may give one event, not a second
    // for the element that lost it.
    ASSERT_EQ(std::count_if(fokus.begin(), fokus.end(), [](const auto& e) { return e.Art == E::FokusGeaendert; }), 1);

    // Another folder with fewer messages: the rows it no longer needs go.
    std::vector<std::int32_t> vorher;
    // The ids are collected before the switch, because a node that goes can no longer be found by
    // its role afterwards.
    for (const auto& [id, k] : b.Stand()->Knoten()) {
        if (k.Rolle == R::Listeneintrag)
            vorher.push_back(id);
    }
    const auto geloescht = OrdnerNamens(*f.Postfach()->Konten().front(), "Gelöschte Elemente");
    ASSERT_NE(geloescht, nullptr);
    const auto gewechselt = b.Nach([&] { f.WaehleOrdner(geloescht); });
    std::size_t entfernt = 0;
    for (const std::int32_t id : vorher) {
        // A row whose id is still in the tree is passed over; each id that is gone must have its
        // own removal event in the batch.
        if (b.Stand()->Finde(id) == nullptr) {
            ++entfernt;
            EXPECT_TRUE(Gemeldet(gewechselt, E::Entfernt, id)) << id;
        }
    }
    // Guards against a switch that removed no row and so checked no event.
    EXPECT_GT(entfernt, 0u);
    EXPECT_TRUE(Enthaelt(TexteUnter(*b.Stand(), R::Listeneintrag), geloescht->Nachrichten().front()->Betreff()));
}

}
}
