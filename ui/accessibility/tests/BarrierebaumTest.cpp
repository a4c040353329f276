/*
 * Tests the accessibility tree of a window: elements go in, a snapshot and a batch of events come
 * out. Barrierefenster holds a tree of elements and has the first snapshot built; a test then
 * changes an element, calls Bild for the next frame and compares the new snapshot or the returned
 * events. Actions go the other way, through FuehreAus by node id to the element, at once on the
 * owner thread and through the dispatcher from others. Meldungen collects the texts of reported
 * exceptions. Storage of older snapshots is reused, so node references belong to one frame.
 */
#include "ui/accessibility/Barrierebaum.h"

#include "base/Exception.h"
#include "ui/accessibility/tests/Barrierehilfe.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/tests/Ordnerbaum.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/testing/Meldungsszene.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/hosts/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {
namespace {

using Automation::PatternInterface;
using UI::Test::Barrierefenster;
using UI::Test::IdVon;
using UI::Test::Meldungen;
using UI::Test::NeueProbe;
using UI::Test::Probe;
using R = AutomationRolle;
using E = BarriereEreignisArt;

// Fills all five fields of an event, so that comparisons check the whole event and a field not
// named has to hold its default.
BarriereEreignis Ereignis(E art, std::int32_t id, BarriereEigenschaft e = BarriereEigenschaft::Keine,
    std::optional<std::string> text = std::nullopt, AutomationLiveSetting d = AutomationLiveSetting::Off)
{
    return { art, id, e, std::move(text), d };
}

// Turns node ids into names for readable comparisons. An id without a node becomes "?", which
// makes the comparison fail instead of dereferencing null.
std::vector<std::string> Namen(const BarriereStand& s, const std::vector<std::int32_t>& ids)
{
    std::vector<std::string> namen;
    for (const std::int32_t id : ids)
        namen.push_back(s.Finde(id) != nullptr ? s.Finde(id)->Name : "?");
    return namen;
}

TEST(Barrierebaum, the_node_map_keeps_insertion_order_through_collisions_removal_and_growth)
{
    // Ids 32 apart share a slot of the first index; 40 entries make it grow.
    Idkarte<std::int32_t> karte;
    std::vector<std::int32_t> ids;
    // Even places get 7, 71, 135 and so on, odd places 4999, 4997 downwards: 40 different ids,
    // crowded and scattered slots mixed.
    for (std::int32_t i = 0; i < 40; ++i)
        ids.push_back(i % 2 == 0 ? 7 + 32 * i : 5000 - i);
    for (const std::int32_t id : ids)
        karte.Set(id, id * 10);
    // Writing to an id already present replaces the value and keeps its place. Once ids[1] is
    // erased this entry is ids[2], the one expected to hold -1 in the loop.
    karte.Set(ids[3], -1);
    ASSERT_TRUE(karte.Remove(ids[1]));
    EXPECT_FALSE(karte.Remove(ids[1]));
    EXPECT_FALSE(karte.Contains(ids[1]));
    EXPECT_EQ(karte.Find(424242), nullptr);
    ids.erase(ids.begin() + 1);
    ASSERT_EQ(karte.Size(), ids.size());
    std::size_t n = 0;
    for (const auto& [id, wert] : karte) {
        EXPECT_EQ(id, ids[n]);
        EXPECT_EQ(wert, id == ids[2] ? -1 : id * 10) << id;
        ASSERT_NE(karte.Find(id), nullptr);
        EXPECT_EQ(*karte.Find(id), wert);
        ++n;
    }
    // Emptied for reuse, it forgets every id but fills in order again.
    karte.Leere();
    EXPECT_TRUE(karte.Empty());
    EXPECT_FALSE(karte.Contains(ids[0]));
    // Platz creates the missing entry and hands back its value for writing. 9 and 41 are 32 apart
    // and so collide again after the reset.
    for (const std::int32_t id : { 9, 41, 3 })
        karte.Platz(id) = id;
    ASSERT_EQ(karte.Size(), 3u);
    EXPECT_EQ(karte.begin()->first, 9);
    EXPECT_EQ(*karte.Find(41), 41);
    EXPECT_EQ(karte.Find(ids[5]), nullptr);
    karte.Clear();
    EXPECT_TRUE(karte.Empty());
    EXPECT_FALSE(karte.Contains(9));
}

TEST(Barrierebaum, the_build_hoists_transparent_elements_and_drops_hidden_ones_and_empty_images)
{
    // huelle has the role Keine: its labels move up to Inhalt and stand where it stood, between
    // the button and the named image. Collapsing versteckt removes it with everything below it.
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto knopf = NeueProbe(R::Schaltflaeche, "Senden", 10, 20, 40, 10);
    auto huelle = NeueProbe(R::Keine, "", 0, 40, 100, 50);
    auto innen1 = NeueProbe(R::Text, "Eins");
    auto innen2 = NeueProbe(R::Text, "Zwei");
    auto versteckt = NeueProbe(R::Gruppe, "Versteckt");
    auto darunter = NeueProbe(R::Text, "Darunter");
    auto leeresBild = NeueProbe(R::Bild, "");
    auto bild = NeueProbe(R::Bild, "Logo");
    inhalt->Fuege(knopf);
    inhalt->Fuege(huelle);
    huelle->Fuege(innen1);
    huelle->Fuege(innen2);
    inhalt->Fuege(versteckt);
    versteckt->Fuege(darunter);
    versteckt->SetVisibility(Visibility::Collapsed);
    inhalt->Fuege(leeresBild);
    inhalt->Fuege(bild);
    Barrierefenster f(inhalt);

    const BarriereStand& s = f.Stand();
    EXPECT_EQ(s.Nummer(), 1);
    EXPECT_FALSE(s.Gekuerzt());
    const BarriereKnoten& wurzel = s.Wurzel();
    EXPECT_EQ(wurzel.Rolle, R::Fenster);
    EXPECT_EQ(wurzel.Eltern, 0);
    EXPECT_EQ(wurzel.Zustand, AutomationZustand::Aktiv);
    EXPECT_EQ(wurzel.Rechteck.Width, 400);
    EXPECT_EQ(wurzel.Kinder, std::vector<std::int32_t>{ IdVon(*inhalt) });
    const BarriereKnoten& k = f.Knoten(*inhalt);
    EXPECT_EQ(k.Eltern, wurzel.Id);
    EXPECT_EQ(Namen(s, k.Kinder), (std::vector<std::string>{ "Senden", "Eins", "Zwei", "Logo" }));
    EXPECT_EQ(f.Knoten(*innen1).Eltern, k.Id) << "the role-0 element is skipped, not its children";
    EXPECT_EQ(s.Finde(IdVon(*versteckt)), nullptr);
    EXPECT_EQ(s.Finde(IdVon(*darunter)), nullptr);
    EXPECT_EQ(s.Finde(IdVon(*leeresBild)), nullptr);
    EXPECT_EQ(s.Knoten().Size(), 6u) << "root, content, button, two labels, the named image";
    // The button sits at 10, 20 inside a parent at the origin, so its rectangle in the snapshot
    // equals its own.
    const Graphics::Rect r = f.Knoten(*knopf).Rechteck;
    EXPECT_EQ(r.X, 10);
    EXPECT_EQ(r.Y, 20);
    EXPECT_EQ(r.Width, 40);
    EXPECT_EQ(r.Height, 10);
}

TEST(Barrierebaum, patterns_are_read_into_values_and_clamped)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto feld = NeueProbe(R::Eingabefeld, "Betreff");
    // The patterns listed here make the build read the matching values from the element. Without
    // the pattern a node keeps the defaults, as Inhalt's LeafNode shows.
    feld->Muster = { PatternInterface::Value, PatternInterface::RangeValue, PatternInterface::Scroll,
        PatternInterface::Text, PatternInterface::GridItem, PatternInterface::ExpandCollapse };
    feld->Wert = "Hallo";
    // Deliberately unusable inputs: infinity must become 0 and the row -5 must become -1, the
    // value for no row, while the valid column 2 passes through.
    feld->Bereich = std::numeric_limits<double>::infinity();
    feld->Zeile = -5;
    feld->Spalte = 2;
    feld->Gitter = inhalt.get();
    feld->Klapp = ExpandCollapseState::Expanded;
    auto teiler = NeueProbe(R::Teiler, "", 0, 0, 2, 50);
    inhalt->Fuege(feld);
    inhalt->Fuege(teiler);
    Barrierefenster f(inhalt);

    const BarriereKnoten& k = f.Knoten(*feld);
    EXPECT_EQ(k.Muster, 0x20 | 0x40 | 0x100 | 0x80 | 0x400 | 0x4);
    EXPECT_EQ(k.Wert, "Hallo");
    EXPECT_FALSE(k.WertNurLesen);
    EXPECT_EQ(k.Bereich.Wert, 0) << "not finite gives 0";
    EXPECT_EQ(k.Bereich.Maximum, 10);
    EXPECT_EQ(k.Bildlauf, (BarriereBildlauf{ 100, -1, 50, -1, true, false }));
    EXPECT_EQ(k.Text.Laenge, 5);
    EXPECT_EQ(k.Text.Caret, 3);
    EXPECT_EQ(k.Text.CaretRechteck.X, 1) << "the probe lies at the origin";
    EXPECT_EQ(k.Zeile, -1);
    EXPECT_EQ(k.Spalte, 2);
    EXPECT_EQ(k.Gitter, IdVon(*inhalt));
    EXPECT_EQ(k.Klappzustand, ExpandCollapseState::Expanded);
    EXPECT_EQ(f.Knoten(*inhalt).Klappzustand, ExpandCollapseState::LeafNode);
    // The direction follows the shape, 2 wide and 50 high, and is None for a node that isn't a
    // separator.
    EXPECT_EQ(f.Knoten(*teiler).TeilerAusrichtung(), AutomationOrientation::Vertical);
    EXPECT_EQ(f.Knoten(*inhalt).TeilerAusrichtung(), AutomationOrientation::None);
}

TEST(Barrierebaum, a_node_built_where_an_older_snapshot_kept_another_carries_none_of_its_values)
{
    // Each build fills the storage of the snapshot before the last: the
    // plain text lands where the field's values were.
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    // The long strings, the help text and the child fill the storage with values that would be
    // noticed if a reused node kept them.
    auto feld = NeueProbe(R::Eingabefeld, std::string(40, 'n'));
    feld->Muster = { PatternInterface::Value, PatternInterface::RangeValue, PatternInterface::Scroll,
        PatternInterface::Text, PatternInterface::GridItem, PatternInterface::ExpandCollapse };
    feld->Wert = std::string(100, 'w');
    feld->Bereich = 3;
    feld->Zeile = 4;
    feld->Spalte = 2;
    feld->Gitter = inhalt.get();
    feld->Automation().SetHelpText("Hilfe");
    feld->Fuege(NeueProbe(R::Text, "Kind"));
    inhalt->Fuege(feld);
    Barrierefenster f(inhalt);
    ASSERT_EQ(f.Knoten(*feld).Kinder.size(), 1u);

    inhalt->Nimm(feld.get());
    auto text = NeueProbe(R::Text, "Neu");
    text->Fuege(NeueProbe(R::Text, "Kind"));
    inhalt->Fuege(text);
    // Each round marks the tree dirty, because a frame without a change wouldn't build again.
    // Three builds pass through the alternating snapshots, so leftovers in either would show.
    for (int bild = 0; bild < 3; ++bild) {
        f.Baum().MarkiereSchmutzig();
        f.Bild();
        const BarriereKnoten& k = f.Knoten(*text);
        EXPECT_EQ(k.Name, "Neu");
        EXPECT_EQ(k.Hilfetext, "");
        EXPECT_EQ(k.Muster, 0);
        EXPECT_EQ(k.Wert, "");
        EXPECT_EQ(k.Bereich, BarriereBereich{});
        EXPECT_EQ(k.Bildlauf, BarriereBildlauf{});
        EXPECT_EQ(k.Text, BarriereText{});
        EXPECT_EQ(k.Klappzustand, ExpandCollapseState::LeafNode);
        EXPECT_EQ(k.Zeile, -1);
        EXPECT_EQ(k.Spalte, -1);
        EXPECT_EQ(k.Gitter, 0);
        // Exactly one child: a list appended to instead of refilled would have two.
        ASSERT_EQ(k.Kinder.size(), 1u);
        EXPECT_EQ(f.Stand().Finde(k.Kinder[0])->Name, "Kind");
        EXPECT_EQ(f.Stand().Finde(IdVon(*feld)), nullptr);
    }
}

TEST(Barrierebaum, column_headers_lose_their_own_label_and_tables_order_rows_and_cells)
{
    auto tabelle = NeueProbe(R::Tabelle, "Nachrichten", 0, 0, 300, 200);
    auto kopf = NeueProbe(R::Spaltenkopf, "Betreff");
    kopf->Position = 1;
    kopf->Fuege(NeueProbe(R::Text, "Betreff"));
    auto frei = NeueProbe(R::Text, "Frei");
    std::vector<std::shared_ptr<Probe>> zeilen;
    // Rows are made as 3, 1, 2 and their cells with column 1 before 0, so the expected order can
    // only come from sorting. Position counts from one, the cell's Zeile from zero: row 3 holds
    // cells with Zeile 2.
    for (const std::int32_t pos : { 3, 1, 2 }) {
        auto z = NeueProbe(R::Tabellenzeile, "Z" + std::to_string(pos));
        z->Position = pos;
        for (const std::int32_t spalte : { 1, 0 }) {
            auto zelle = NeueProbe(R::Tabellenzelle, "Z" + std::to_string(pos) + "S" + std::to_string(spalte));
            zelle->Muster = { PatternInterface::GridItem };
            zelle->Zeile = pos - 1;
            zelle->Spalte = spalte;
            zelle->Gitter = tabelle.get();
            z->Fuege(zelle);
        }
        zeilen.push_back(z);
    }
    // The children stand as Z3, Frei, Z1, Betreff, Z2. The rows own places 0, 2 and 4, and sorting
    // by Position puts Z1, Z2 and Z3 there.
    tabelle->Fuege(zeilen[0]);
    tabelle->Fuege(frei);
    tabelle->Fuege(zeilen[1]);
    tabelle->Fuege(kopf);
    tabelle->Fuege(zeilen[2]);
    Barrierefenster f(tabelle);

    const BarriereStand& s = f.Stand();
    // The header's only child repeats its name, so it is left out; a client would otherwise meet
    // the same text twice.
    EXPECT_TRUE(f.Knoten(*kopf).Kinder.empty());
    EXPECT_EQ(f.Knoten(*kopf).Name, "Betreff");
    const BarriereKnoten& t = f.Knoten(*tabelle);
    EXPECT_EQ(Namen(s, t.Kinder), (std::vector<std::string>{ "Z1", "Frei", "Z2", "Betreff", "Z3" }))
        << "the rows sorted into the rows' slots, the others stay";
    EXPECT_EQ(Namen(s, f.Knoten(*zeilen[0]).Kinder), (std::vector<std::string>{ "Z3S0", "Z3S1" }));

    // The look-ups of the table interfaces.
    const BarriereKnoten* zelle = BarriereTabelle::Zelle(&s, &t, 1, 1);
    ASSERT_NE(zelle, nullptr);
    EXPECT_EQ(zelle->Name, "Z2S1");
    EXPECT_EQ(BarriereTabelle::TabelleVon(&s, zelle), &t);
    EXPECT_EQ(BarriereTabelle::TabelleVon(&s, &f.Knoten(*zeilen[1])), &t);
    EXPECT_EQ(BarriereTabelle::TabelleVon(&s, &s.Wurzel()), nullptr);
    EXPECT_EQ(BarriereTabelle::Zeile(&s, &t, 2)->Name, "Z3");
    EXPECT_EQ(BarriereTabelle::Zeile(&s, &t, -1), nullptr);
    // Column numbers start at 0 and header positions at 1, so column 0 finds "Betreff".
    EXPECT_EQ(BarriereTabelle::Kopf(&s, BarriereTabelle::Zelle(&s, &t, 0, 0))->Name, "Betreff");
    EXPECT_EQ(BarriereTabelle::Kopf(&s, BarriereTabelle::Zelle(&s, &t, 0, 1)), nullptr) << "no header at position 2";
    EXPECT_EQ(BarriereTabelle::KopfDerSpalte(&s, &t, 0)->Name, "Betreff");
    EXPECT_EQ(BarriereTabelle::Zelle(&s, &t, 0, -1), nullptr);
    // A look-up without a match answers nullptr, but a missing snapshot or node argument throws.
    EXPECT_THROW(BarriereTabelle::TabelleVon(nullptr, &t), ArgumentNullException);
    EXPECT_THROW(BarriereTabelle::Kopf(&s, nullptr), ArgumentNullException);
}

TEST(Barrierebaum, popups_follow_their_anchor_and_focus_follows_the_focus_descendant)
{
    auto aussen = NeueProbe(R::Keine, "", 0, 0, 300, 200);
    auto liste = NeueProbe(R::Liste, "Liste", 0, 0, 100, 100);
    auto huelle = NeueProbe(R::Keine, "", 0, 0, 100, 100);
    auto knopf = NeueProbe(R::Schaltflaeche, "Mehr");
    auto eintrag = NeueProbe(R::Listeneintrag, "Zweiter");
    auto danach = NeueProbe(R::Schaltflaeche, "Danach");
    aussen->Fuege(liste);
    liste->Fuege(huelle);
    huelle->Fuege(knopf);
    liste->Fuege(eintrag);
    aussen->Fuege(danach);
    liste->SetFocusable(true);
    // The list takes the keyboard focus and names its entry as the focused descendant, so the
    // snapshot's focus is the entry and not the list.
    liste->Fokusnachfahre = eintrag.get();
    Barrierefenster f(aussen);

    auto popup = Neu<OverlayEintrag>(knopf);
    // The menu opens in the overlay layer, not among the button's own children; the popup's owner
    // decides where its node hangs.
    auto menue = NeueProbe(R::Menue, "Menü");
    popup->SetChild(menue);
    f.fenster.Wurzel().Ebene().Oeffne(popup);
    ASSERT_TRUE(liste->Focus());
    const auto ereignisse = f.Bild();

    const BarriereStand& s = f.Stand();
    EXPECT_EQ(Namen(s, f.Knoten(*liste).Kinder), (std::vector<std::string>{ "Mehr", "Zweiter" }));
    EXPECT_EQ(Namen(s, f.Knoten(*knopf).Kinder), (std::vector<std::string>{ "Menü" }))
        << "the button is its own nearest ancestor with a node";
    EXPECT_EQ(f.Knoten(*menue).Eltern, IdVon(*knopf));
    EXPECT_EQ(s.Fokus(), IdVon(*eintrag));
    EXPECT_NE(std::find(ereignisse.begin(), ereignisse.end(), Ereignis(E::FokusGeaendert, IdVon(*eintrag))),
        ereignisse.end());

    // A popup whose owner has no node above it lands under the root, last.
    f.fenster.Wurzel().Ebene().Schliesse(popup.get());
    // aussen has the role Keine and no node; its own children have already moved up to the root,
    // and the popup is added after them.
    auto oben = Neu<OverlayEintrag>(std::shared_ptr<UIElement>(aussen));
    oben->SetChild(NeueProbe(R::QuickInfo, "Tipp"));
    f.fenster.Wurzel().Ebene().Oeffne(oben);
    f.Bild();
    EXPECT_EQ(Namen(f.Stand(), f.Stand().Wurzel().Kinder), (std::vector<std::string>{ "Liste", "Danach", "Tipp" }));
    EXPECT_TRUE(f.Knoten(*knopf).Kinder.empty());
}

TEST(Barrierebaum, content_with_the_window_role_gives_the_root_its_name_and_children)
{
    auto fenster = NeueProbe(R::Fenster, "Posteingang – Zerant", 0, 0, 300, 200);
    auto knopf = NeueProbe(R::Schaltflaeche, "Senden");
    fenster->Fuege(knopf);
    Barrierefenster f(fenster);
    EXPECT_EQ(f.Stand().Wurzel().Name, "Posteingang – Zerant");
    EXPECT_EQ(f.Stand().Wurzel().Rolle, R::Fenster);
    EXPECT_FALSE(f.Stand().Wurzel().Meldungsdialog);
    EXPECT_EQ(f.Stand().Wurzel().Kinder, std::vector<std::int32_t>{ IdVon(*knopf) });
    // Content and root merge into one node: the content's id must not be found, and the button
    // hangs directly below the root.
    EXPECT_EQ(f.Stand().Finde(IdVon(*fenster)), nullptr);
}

TEST(Barrierebaum, the_limits_cut_the_snapshot_and_report_once_until_a_build_fits)
{
    Meldungen m;
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    std::vector<std::shared_ptr<Probe>> kinder;
    // 10000 labels plus Inhalt plus the root make 10002, two above the limit.
    for (std::int32_t i = 0; i < Barrierebaum::kMaxKnoten; ++i) {
        kinder.push_back(NeueProbe(R::Text, "T", 0, 0, 1, 1));
        inhalt->Fuege(kinder.back());
    }
    Barrierefenster f(inhalt);
    EXPECT_EQ(f.Stand().Knoten().Size(), 10000u) << "10,002 visible elements";
    EXPECT_TRUE(f.Stand().Gekuerzt());
    const std::string text = "Der Barrierebaum wurde gekürzt (mehr als 10000 Knoten oder 256 Ebenen).";
    EXPECT_EQ(m.Texte(), std::vector<std::string>{ text });
    for (int i = 0; i < 3; ++i) {
        f.Baum().MarkiereSchmutzig();
        f.Bild();
    }
    EXPECT_EQ(m.Texte().size(), 1u) << "once however many frames follow";

    // Removing two elements gives exactly 10000, which counts as fitting. Putting one back makes
    // 10001, and since a complete build lay between, the cut is reported a second time.
    inhalt->Nimm(kinder.back().get());
    inhalt->Nimm(kinder[0].get());
    f.Bild();
    EXPECT_FALSE(f.Stand().Gekuerzt());
    EXPECT_EQ(f.Stand().Knoten().Size(), 10000u);
    inhalt->Fuege(kinder[0]);
    f.Bild();
    EXPECT_EQ(m.Texte().size(), 2u) << "again after a build within the limits";

    // Depth: level 256 and below is cut.
    auto tief = NeueProbe(R::Gruppe, "0", 0, 0, 10, 10);
    Probe* unten = tief.get();
    // A chain of 300 groups with one child each passes the depth limit and stays far below the
    // node limit. unten may outlive the local k because the parent holds its child.
    for (int i = 1; i < 300; ++i) {
        auto k = NeueProbe(R::Gruppe, std::to_string(i), 0, 0, 10, 10);
        unten->Fuege(k);
        unten = k.get();
    }
    Barrierefenster g(tief);
    EXPECT_TRUE(g.Stand().Gekuerzt());
    EXPECT_EQ(g.Stand().Knoten().Size(), 256u) << "the root and levels 1 to 255";
}

TEST(Barrierebaum, a_failing_peer_is_reported_once_and_keeps_its_stored_name)
{
    Meldungen m;
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto kaputt = NeueProbe(R::Schaltflaeche, "Gespeichert");
    // The element throws when asked for its name. The build goes on with the name stored in its
    // automation data, and the failure is remembered to keep the following builds quiet.
    kaputt->WirftName = true;
    inhalt->Fuege(kaputt);
    Barrierefenster f(inhalt);
    for (int i = 0; i < 4; ++i) {
        f.Baum().MarkiereSchmutzig();
        f.Bild();
    }
    EXPECT_EQ(f.Stand().Nummer(), 5);
    EXPECT_EQ(f.Knoten(*kaputt).Name, "Gespeichert");
    EXPECT_EQ(m.Texte(), std::vector<std::string>{ "Name kaputt" });

    // One build without the failure, and the next one is reported again.
    kaputt->WirftName = false;
    f.Baum().MarkiereSchmutzig();
    f.Bild();
    f.Baum().MarkiereSchmutzig();
    f.Bild();
    kaputt->WirftName = true;
    f.Baum().MarkiereSchmutzig();
    f.Bild();
    EXPECT_EQ(m.Texte().size(), 2u);
}

TEST(Barrierebaum, a_report_the_application_does_not_take_keeps_the_old_snapshot)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto kaputt = NeueProbe(R::Schaltflaeche, "Gespeichert");
    inhalt->Fuege(kaputt);
    Barrierefenster f(inhalt);
    const auto vorher = f.Baum().Stand();
    kaputt->WirftName = true;
    // Meldungen(false) leaves the reported exception unhandled, so it must come out of
    // Aktualisiere instead of being swallowed.
    Meldungen m(false);
    f.Baum().MarkiereSchmutzig();
    EXPECT_THROW(f.Baum().Aktualisiere(), std::runtime_error);
    // Compares pointers: the very same snapshot has to stay published, not an equal new one.
    EXPECT_EQ(f.Baum().Stand(), vorher);
}

TEST(Barrierebaum, names_and_values_are_cut_in_utf16_units_never_inside_a_pair)
{
    const std::string pair = "\xF0\x9F\x93\xA7"; // U+1F4E7, two units
    struct Fall {
        std::string text;
        std::int32_t grenze;
        std::string erwartet;
    };
    const std::string a4094(4094, 'a');
    // A text over the limit keeps limit minus one units and gets the ellipsis as the last. With
    // 4094 letters, a pair and "bb" the 4095th unit would be half of the pair, so the whole pair
    // goes and 4094 letters remain. With 4095 letters and a pair, the cut falls just before the
    // pair.
    const std::vector<Fall> faelle = {
        { "", 4096, "" },
        { std::string(4096, 'a'), 4096, std::string(4096, 'a') },
        { std::string(5000, 'a'), 4096, std::string(4095, 'a') + "…" },
        { a4094 + pair + "bb", 4096, a4094 + "…" },
        { std::string(4095, 'a') + pair, 4096, std::string(4095, 'a') + "…" },
        { std::string(2000, 'a') + std::string(3000, 'a'), 65536, std::string(5000, 'a') },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Begrenze(f.text, f.grenze), f.erwartet) << f.text.size();
    // "ä" is two bytes and one unit: 4096 of them stay whole.
    std::string umlaute;
    for (int i = 0; i < 4096; ++i)
        umlaute += "ä";
    EXPECT_EQ(Begrenze(umlaute, 4096), umlaute);
    // 4097 units are one too many: 4095 letters of two bytes each stay, followed by the ellipsis.
    EXPECT_EQ(Begrenze(umlaute + "ä", 4096).size(), 4095u * 2 + std::string("…").size());
}

TEST(Barrierebaum, activation_needs_the_owner_thread_and_deactivation_forgets_everything)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    Barrierefenster f(inhalt);
    // Read as a base value instead of assuming 1, because the count is shared by the whole
    // process.
    const std::int32_t aktiv = AutomationBeobachtung::Aktive();
    // Both calls must throw off the owner thread; joining at once keeps them from overlapping with
    // the owner's calls below.
    std::thread([&] {
        EXPECT_THROW(f.Baum().Aktualisiere(), InvalidOperationException);
        EXPECT_THROW(f.Baum().Deaktiviere(), InvalidOperationException);
    }).join();
    f.Baum().Deaktiviere();
    EXPECT_FALSE(f.Baum().Aktiv());
    EXPECT_EQ(f.Baum().Stand(), nullptr);
    EXPECT_EQ(AutomationBeobachtung::Aktive(), aktiv - 1);
    EXPECT_EQ(f.fenster.Wurzel().Beobachter(), nullptr);
    // Updating an inactive tree is no error: the call answers false, and the build count doesn't
    // move.
    EXPECT_FALSE(f.Baum().Aktualisiere());
    f.Baum().Aktiviere();
    EXPECT_EQ(f.Stand().Nummer(), 2) << "the build count goes on";
    EXPECT_THROW(Barrierebaum(nullptr), ArgumentNullException);
}

// A window of the toolkit's own controls alone (the mail client's main
// window is checked in the app's tests): a button, a folder tree, a
// message list, a text box and a scroll viewer.
struct Hauptfenster : UI::Test::Postfachordner {
    std::shared_ptr<StackPanel> spalte = Neu<StackPanel>();
    std::shared_ptr<Button> knopf = Neu<Button>();
    std::shared_ptr<ListBox> liste = Neu<ListBox>();
    std::shared_ptr<ObservableCollection> eintraege = std::make_shared<ObservableCollection>();
    std::shared_ptr<TreeView> baum = Neu<TreeView>();
    std::shared_ptr<UI::Baumdaten<UI::Test::Ordner>> daten = UI::Test::Ordnerdaten();
    std::shared_ptr<TextBox> box = Neu<TextBox>();
    std::shared_ptr<ScrollViewer> rolle = Neu<ScrollViewer>();

    Hauptfenster()
    {
        knopf->SetContent(Objekt::Von(std::string("Senden")));
        for (const char* t : { "Besprechung", "Rechnung", "Urlaub" })
            eintraege->Add(Objekt::Von(std::string(t)));
        liste->SetItemsSource(eintraege);
        // The list gets a minimal template of its own, a scroll viewer around the items panel.
        liste->SetTemplate(ControlTemplate::Fuer<ListBox>([](ListBox&, VorlagenKontext& k) {
            auto r = Neu<ScrollViewer>();
            r->SetContent(ItemsControl::ElementPanel(&k));
            return std::shared_ptr<UIElement>(r);
        }));
        // Both folders start open, which gives six tree rows; four of them lie below konto and go
        // when it collapses, leaving two.
        konto->offen = true;
        eingang->offen = true;
        baum->SetBaum(daten);
        baum->SetItemsSource(wurzeln);
        baum->SetHeight(200);
        box->SetText("Betreff");
        auto kasten = Neu<Border>();
        kasten->SetHeight(300);
        rolle->SetHeight(50);
        rolle->SetContent(kasten);
        for (const std::shared_ptr<UIElement>& e :
            std::vector<std::shared_ptr<UIElement>>{ knopf, baum, liste, box, rolle })
            spalte->FuegeHinzu(e);
    }
    // Returns the element made for entry i. The cast is unchecked and there is no null test, so i
    // must belong to an entry whose row exists.
    UIElement& Zeile(std::int32_t i) const
    {
        return *static_cast<UIElement*>(liste->ItemContainerGenerator().ContainerFromIndex(i));
    }
};

TEST(Barrierebaum, a_window_of_real_controls_reads_as_their_roles_and_reports_their_changes)
{
    Hauptfenster h;
    Barrierefenster f(h.spalte, 400, 700);
    std::multiset<R> rollen;
    for (const auto& [id, k] : f.Stand().Knoten())
        rollen.insert(k.Rolle);
    EXPECT_EQ(rollen.count(R::Liste), 1u);
    EXPECT_EQ(rollen.count(R::Listeneintrag), 3u);
    EXPECT_EQ(rollen.count(R::Baum), 1u);
    EXPECT_EQ(rollen.count(R::Baumeintrag), 6u);
    EXPECT_GE(rollen.count(R::Schaltflaeche), 1u);
    EXPECT_EQ(rollen.count(R::Eingabefeld), 1u);
    const BarriereKnoten& zeile = f.Knoten(h.Zeile(1));
    EXPECT_EQ(zeile.Auswahlbehaelter, IdVon(*h.liste));
    EXPECT_EQ(zeile.Position, 2);
    EXPECT_EQ(zeile.Satzgroesse, 3);
    EXPECT_EQ(f.Knoten(*h.box).Wert, "Betreff");
    EXPECT_EQ(f.Knoten(*h.knopf).Name, "Senden");

    // A client selects the second message: the list's selection changes.
    EXPECT_TRUE(f.Baum().FuehreAus(IdVon(h.Zeile(1)), BarriereAktion::Waehlen));
    const auto gewaehlt = f.Bild();
    EXPECT_EQ(f.Knoten(*h.liste).Auswahl, std::vector<std::int32_t>{ IdVon(h.Zeile(1)) });
    // The batch may hold other changes too, so the list's event is searched for and only its
    // selection flag is tested.
    const auto liste = std::find_if(gewaehlt.begin(), gewaehlt.end(), [&](const BarriereEreignis& e) {
        return e.Id == IdVon(*h.liste) && e.Art == E::EigenschaftGeaendert;
    });
    ASSERT_NE(liste, gewaehlt.end());
    EXPECT_TRUE(Hat(liste->Eigenschaften, BarriereEigenschaft::Auswahl));

    // Typing into the text box changes its value.
    h.box->SetText("Antwort");
    const auto getippt = f.Bild();
    const auto box = std::find_if(getippt.begin(), getippt.end(), [&](const BarriereEreignis& e) {
        return e.Id == IdVon(*h.box) && e.Art == E::EigenschaftGeaendert;
    });
    ASSERT_NE(box, getippt.end());
    EXPECT_TRUE(Hat(box->Eigenschaften, BarriereEigenschaft::Wert));

    // Collapsing the account folder takes its rows out.
    const BarriereKnoten* konto = nullptr;
    // Picks the first open folder at level 1. The pointer leads into the current snapshot, so its
    // Id is read before the next Bild.
    for (const auto& [id, k] : f.Stand().Knoten())
        konto = konto == nullptr && k.Rolle == R::Baumeintrag && k.Ebene == 1
                && k.Klappzustand == ExpandCollapseState::Expanded
            ? &k
            : konto;
    ASSERT_NE(konto, nullptr);
    EXPECT_TRUE(f.Baum().FuehreAus(konto->Id, BarriereAktion::Zuklappen));
    f.Bild();
    std::size_t eintraege = 0;
    for (const auto& [id, k] : f.Stand().Knoten())
        eintraege += k.Rolle == R::Baumeintrag;
    EXPECT_EQ(eintraege, 2u) << "Konto and Archiv";
}

TEST(Barrierebaum, a_message_box_shown_as_a_dialog_gives_a_message_dialog_root)
{
    // The inner block destroys the scene and the host first; the dispatcher they run on is
    // disposed afterwards.
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        UI::Test::Meldungsszene szene;
        szene.Hauptfenster()->Show(host);
        szene.Gezeigt();
        // Works off the queue until a pass has nothing left. The limit of 100 passes keeps work
        // that goes on posting itself from hanging the test.
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
        // The order of opening gives index 0 to the main window and 1 to the box; the assertion
        // guards the indexing.
        ASSERT_EQ(host.Fenster().size(), 2u);
        const std::shared_ptr<HeadlessFenster> box = host.Fenster()[1];
        box->FordereBildAn();
        box->Takt(0);
        const auto meldung = box->Barriere();
        const auto haupt = host.Fenster()[0]->Barriere();
        ASSERT_NE(meldung, nullptr);
        ASSERT_NE(haupt, nullptr);
        meldung->Aktiviere();
        haupt->Aktiviere();
        const BarriereKnoten& wurzel = meldung->Stand()->Wurzel();
        EXPECT_EQ(wurzel.Rolle, R::Dialog);
        EXPECT_TRUE(wurzel.Meldungsdialog);
        EXPECT_EQ(wurzel.Name, UI::Test::Meldungsszene::kTitel);
        EXPECT_FALSE(wurzel.Kinder.empty()) << "the box's content right below the root";
        EXPECT_EQ(haupt->Stand()->Wurzel().Rolle, R::Fenster);
        EXPECT_FALSE(haupt->Stand()->Wurzel().Meldungsdialog);
        EXPECT_EQ(haupt->Stand()->Wurzel().Name, UI::Test::Meldungsszene::kHaupttitel);
        // Enter answers the box; the queue is worked off once more while the host and the scene
        // still exist.
        box->SendeEingabe(EingabeEreignis::Taste(true, Key::Enter, ModifierKeys::None, false, 0));
        for (int i = 0; i < 100 && dispatcher->Abarbeiten() > 0; ++i) {
        }
    }
    dispatcher->Dispose();
}

// --- Events ---

TEST(Barriereereignisse, changes_become_one_batch_in_the_maps_orders)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto feld = NeueProbe(R::Eingabefeld, "Betreff");
    feld->Muster = { PatternInterface::Value };
    // With a polite live setting a changed value is told twice, as a property change and as a live
    // event carrying the new text.
    feld->Automation().SetLiveSetting(AutomationLiveSetting::Polite);
    auto panel = NeueProbe(R::Gruppe, "Panel");
    for (int i = 0; i < 10; ++i)
        panel->Fuege(NeueProbe(R::Text, std::to_string(i)));
    auto bewegt = NeueProbe(R::Schaltflaeche, "Bewegt");
    inhalt->Fuege(feld);
    inhalt->Fuege(panel);
    inhalt->Fuege(bewegt);
    Barrierefenster f(inhalt);
    EXPECT_TRUE(f.fenster.Fenster().Barriereprotokoll().empty());

    bewegt->X = 50;
    inhalt->InvalidateArrange();
    EXPECT_TRUE(f.Bild().empty()) << "a node that only moved tells nothing";
    EXPECT_EQ(f.Knoten(*bewegt).Rechteck.X, 50);

    feld->Wert = "Neu";
    f.Baum().MarkiereSchmutzig();
    const auto wert = BarriereEigenschaft::Wert;
    EXPECT_EQ(f.Bild(), (std::vector<BarriereEreignis>{ Ereignis(E::EigenschaftGeaendert, IdVon(*feld), wert),
                            Ereignis(E::LiveGeaendert, IdVon(*feld), wert, "Neu", AutomationLiveSetting::Polite) }));

    // The id is taken before the removal, as the element has no node afterwards. The ten labels
    // cause no events of their own: one Entfernt for the top of the subtree is followed by the
    // parent's KinderGeaendert.
    const std::int32_t panelId = IdVon(*panel);
    inhalt->Nimm(panel.get());
    EXPECT_EQ(f.Bild(), (std::vector<BarriereEreignis>{ Ereignis(E::Entfernt, panelId),
                            Ereignis(E::KinderGeaendert, IdVon(*inhalt)) }));

    // Focus to an element and back to none: only the first tells.
    bewegt->SetFocusable(true);
    f.Bild();
    ASSERT_TRUE(bewegt->Focus());
    const auto fokus = f.Bild();
    ASSERT_FALSE(fokus.empty());
    // The focus event is expected last in the batch, whatever else the frame brings.
    EXPECT_EQ(fokus.back(), Ereignis(E::FokusGeaendert, IdVon(*bewegt)));
    // Removing the focused element leaves the focus at 0, and no event may claim a new one.
    inhalt->Nimm(bewegt.get());
    const auto weg = f.Bild();
    EXPECT_EQ(f.Stand().Fokus(), 0);
    for (const auto& e : weg)
        EXPECT_NE(e.Art, E::FokusGeaendert);
}

TEST(Barriereereignisse, more_than_64_changes_become_one_rebuild_and_announcements_follow)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    std::vector<std::shared_ptr<Probe>> texte;
    for (int i = 0; i < 65; ++i) {
        texte.push_back(NeueProbe(R::Text, "a"));
        inhalt->Fuege(texte.back());
    }
    Barrierefenster f(inhalt);
    // 64 changed names are the largest number still told one by one. The 65 of the next frame
    // shrink to one Neuaufbau at the root.
    for (std::int32_t i = 0; i < 64; ++i)
        texte[static_cast<std::size_t>(i)]->Automation().SetName("b");
    EXPECT_EQ(f.Bild().size(), 64u) << "64 stay themselves";

    for (auto& t : texte)
        t->Automation().SetName("c");
    // The announcement isn't a change of a node, so the rebuild doesn't swallow it; it follows as
    // an event of its own.
    f.Baum().NimmMeldung(texte[3].get(), "Gesendet", AutomationLiveSetting::Polite);
    const std::int32_t wurzel = f.Stand().Wurzel().Id;
    EXPECT_EQ(f.Bild(), (std::vector<BarriereEreignis>{ Ereignis(E::Neuaufbau, wurzel),
                            Ereignis(E::Meldung, IdVon(*texte[3]), BarriereEigenschaft::Keine, "Gesendet",
                                AutomationLiveSetting::Polite) }));
}

TEST(Barriereereignisse, announcements_wait_16_drain_4_a_frame_and_gone_elements_go_to_the_root)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto knopf = NeueProbe(R::Schaltflaeche, "Knopf");
    // Without a role innen has no node, so its announcements have to be raised at knopf.
    auto innen = NeueProbe(R::Keine);
    knopf->Fuege(innen);
    inhalt->Fuege(knopf);
    Barrierefenster f(inhalt);
    const std::int32_t wurzel = f.Stand().Wurzel().Id;
    {
        auto fluechtig = NeueProbe(R::Text, "weg");
        inhalt->Fuege(fluechtig);
        f.Bild();
        // "fort" is first in the queue. M0 to M14 fill it up to 16, M15 pushes out "fort" and M16
        // pushes out M0, which is why M1 is the first one delivered.
        f.Baum().NimmMeldung(fluechtig.get(), "fort", AutomationLiveSetting::Assertive);
        inhalt->Nimm(fluechtig.get());
    }
    for (int i = 0; i < 17; ++i)
        f.Baum().NimmMeldung(innen.get(), "M" + std::to_string(i), AutomationLiveSetting::Polite);
    f.Baum().NimmMeldung(innen.get(), "M16", AutomationLiveSetting::Polite);
    EXPECT_EQ(f.Baum().WartendeMeldungen(), 16) << "the seventeenth pushed out the oldest; a repeat is dropped";

    const auto erste = f.Bild();
    ASSERT_GE(erste.size(), 4u);
    // Takes the last four, since the removal of fluechtig may put other events in front.
    std::vector<BarriereEreignis> meldungen(erste.end() - 4, erste.end());
    EXPECT_EQ(meldungen[0], Ereignis(E::Meldung, IdVon(*knopf), BarriereEigenschaft::Keine, "M1",
                                AutomationLiveSetting::Polite))
        << "announced at the nearest ancestor with a node";
    EXPECT_EQ(f.Baum().WartendeMeldungen(), 12);
    // 12 left at four a frame need exactly three more frames; the one after that is empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Bild().size(), 4u);
    EXPECT_EQ(f.Baum().WartendeMeldungen(), 0);
    EXPECT_TRUE(f.Bild().empty());

    // An element that went while its announcement waited: at the root.
    {
        // The block ends the test's last reference, so the waiting announcement can't rely on the
        // element being alive.
        auto fluechtig = NeueProbe(R::Text, "weg");
        inhalt->Fuege(fluechtig);
        f.Bild();
        f.Baum().NimmMeldung(fluechtig.get(), "fort", AutomationLiveSetting::Assertive);
        inhalt->Nimm(fluechtig.get());
    }
    const auto spaet = f.Bild();
    ASSERT_FALSE(spaet.empty());
    EXPECT_EQ(spaet.back(), Ereignis(E::Meldung, wurzel, BarriereEigenschaft::Keine, "fort",
                                AutomationLiveSetting::Assertive));
}

TEST(Barriereereignisse, a_subscriber_sees_the_snapshot_and_a_span_of_the_batch)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    Barrierefenster f(inhalt);
    std::int64_t nummer = 0;
    std::size_t anzahl = 0;
    // The values are stored before the throw, to show that the handler was given the finished
    // snapshot of build 2 and its single change.
    const auto token = f.Baum().Ereignisse().Add([&](const BarriereStand& s, std::span<const BarriereEreignis> b) {
        nummer = s.Nummer();
        anzahl = b.size();
        throw InvalidOperationException("Abonnent kaputt");
    });
    Meldungen m;
    inhalt->Automation().SetName("Neu");
    f.Bild();
    EXPECT_EQ(nummer, 2);
    EXPECT_EQ(anzahl, 1u);
    EXPECT_EQ(m.Texte(), std::vector<std::string>{ "Abonnent kaputt" }) << "reported and swallowed when taken";
    // The handler refers to nummer and anzahl, which are destroyed before f, so it is taken off
    // first.
    f.Baum().Ereignisse().Remove(token);
}

// --- Actions ---

TEST(Barriereaktionen, actions_check_the_pattern_and_clamp_or_refuse_their_numbers)
{
    using A = BarriereAktion;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto p = NeueProbe(R::Schieberegler, "Regler");
    p->Muster = { PatternInterface::Scroll, PatternInterface::Text, PatternInterface::RangeValue,
        PatternInterface::Value, PatternInterface::Transform, PatternInterface::SelectionItem };
    p->Bereich = 10;
    p->Maximum = 10;
    inhalt->Fuege(p);
    Barrierefenster f(inhalt);
    const std::int32_t id = IdVon(*p);
    // aufruf is the single call the probe must have recorded; null means it must not have been
    // called at all.
    struct Fall {
        A aktion;
        std::optional<std::string_view> text;
        double erste;
        double zweite;
        bool ergebnis;
        const char* aufruf;
    };
    const std::string lang(70000, 'x');
    // Numbers lose their fraction and are bounded: 3.9 scrolls with 3, 1e12 selects up to
    // 2147483647, -5 and NaN select from 0, and scroll amounts of 7 or NaN become 2. Raising 10
    // stays at the maximum 10 and lowering gives 9, but a value set directly is passed on as 1e6.
    // The 70000 letters shrink to 65535 plus an ellipsis of three bytes, 65538 bytes.
    const std::vector<Fall> faelle = {
        { A::Blaettern, {}, 7, nan, true, "Scroll 2 2" },
        { A::Blaettern, {}, 3.9, 0, true, "Scroll 3 0" },
        { A::TextWaehlen, {}, -5, 1e12, true, "Select 0 2147483647" },
        { A::TextWaehlen, {}, nan, 4.7, true, "Select 0 4" },
        { A::Erhoehen, {}, 0, 0, true, "SetValue 10.000000" },
        { A::Verringern, {}, 0, 0, true, "SetValue 9.000000" },
        { A::BereichSetzen, {}, 1e6, 0, true, "SetValue 1000000.000000" },
        { A::WertSetzen, {}, 0, 0, true, "SetValue 0" },
        { A::WertSetzen, std::string_view(lang), 0, 0, true, "SetValue 65538" },
        { A::Verschieben, {}, 1.5, -2, true, "Move 1.500000 -2.000000" },
        { A::ZurAuswahl, {}, 0, 0, true, "AddToSelection" },
        { A::Aufklappen, {}, 0, 0, false, nullptr },
        { A::Ausloesen, {}, 0, 0, false, nullptr },
        { static_cast<A>(17), {}, 0, 0, false, nullptr },
        { static_cast<A>(255), {}, 0, 0, false, nullptr },
    };
    for (const Fall& fall : faelle) {
        p->Aufrufe.clear();
        EXPECT_EQ(f.Baum().FuehreAus(id, fall.aktion, fall.text, fall.erste, fall.zweite), fall.ergebnis)
            << static_cast<int>(fall.aktion);
        EXPECT_EQ(p->Aufrufe, fall.aufruf ? std::vector<std::string>{ fall.aufruf } : std::vector<std::string>{})
            << static_cast<int>(fall.aktion);
        // Lowering left the value at 9; the next cases are to start from 10 again.
        if (fall.aktion == A::Verringern)
            p->Bereich = 10;
    }
    EXPECT_FALSE(f.Baum().FuehreAus(987654, A::Fokussieren));
    EXPECT_FALSE(f.Baum().FuehreAus(id, A::Fokussieren)) << "the peer's answer: not focusable";
}

TEST(Barriereaktionen, extreme_numbers_and_unknown_actions_are_clamped_or_refused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two ten-digit numbers lie just outside the 32-bit range. Converting such a double, or
    // NaN, to a 32-bit integer is undefined in C++, so it has to be bounded first.
    const std::vector<double> zahlen = { nan, inf, -inf, 1e308, -1e308, -0.0, 2147483648.0, -2147483649.0, 4.9999,
        5, -1, 0.5 };
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto p = NeueProbe(R::Schieberegler, "Regler");
    // With all patterns offered, no action is turned away for a missing one and the number
    // handling is reached.
    for (std::int32_t i = 0; i < Automation::kMusterAnzahl; ++i)
        p->Muster.insert(static_cast<PatternInterface>(i));
    inhalt->Fuege(p);
    Barrierefenster f(inhalt);
    const std::int32_t id = IdVon(*p);
    // Tries 40 action values with 12 times 12 number pairs. Those from kAktionenAnzahl on must be
    // refused without a call.
    for (std::int32_t aktion = 0; aktion < 40; ++aktion) {
        for (const double a : zahlen) {
            for (const double b : zahlen) {
                p->Aufrufe.clear();
                // Back to the middle of 0 to 10, because earlier rounds move it.
                p->Bereich = 5;
                const bool ja = f.Baum().FuehreAus(id, static_cast<BarriereAktion>(aktion), std::nullopt, a, b);
                if (aktion >= kAktionenAnzahl) {
                    EXPECT_FALSE(ja);
                    EXPECT_TRUE(p->Aufrufe.empty());
                    continue;
                }
                if (p->Aufrufe.empty())
                    continue;
                const std::string& r = p->Aufrufe.front();
                if (aktion == static_cast<std::int32_t>(BarriereAktion::Blaettern)) {
                    // "Scroll a b" has ten characters when both amounts are single digits; they
                    // stand at 7 and 9.
                    ASSERT_EQ(r.size(), 10u) << r;
                    EXPECT_TRUE(r[7] >= '0' && r[7] <= '4' && r[9] >= '0' && r[9] <= '4') << r;
                } else if (aktion == static_cast<std::int32_t>(BarriereAktion::TextWaehlen)) {
                    EXPECT_EQ(r.find('-'), std::string::npos) << r;
                } else if (aktion == static_cast<std::int32_t>(BarriereAktion::Erhoehen)
                    || aktion == static_cast<std::int32_t>(BarriereAktion::Verringern)) {
                    EXPECT_GE(p->Bereich, 0);
                    EXPECT_LE(p->Bereich, 10);
                }
            }
        }
    }
}

TEST(Barriereaktionen, a_disabled_element_refuses_with_an_assertive_announcement)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto p = NeueProbe(R::Schaltflaeche, "Senden");
    p->Muster = { PatternInterface::Invoke };
    inhalt->Fuege(p);
    Barrierefenster f(inhalt);
    // No Bild follows, so the snapshot still shows the button enabled. The refusal comes from the
    // element at the time of the call, and its exception text becomes the announcement.
    p->SetIsEnabled(false);
    EXPECT_FALSE(f.Baum().FuehreAus(IdVon(*p), BarriereAktion::Ausloesen));
    EXPECT_TRUE(p->Aufrufe.empty());
    const auto e = f.Bild();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().Art, E::Meldung);
    EXPECT_EQ(e.back().Id, IdVon(*p));
    EXPECT_EQ(e.back().Text, "Probe ist nicht möglich: Das Element ist nicht aktiv.");
    EXPECT_EQ(e.back().Dringlichkeit, AutomationLiveSetting::Assertive);

    // The pattern withdrawn since the snapshot: refused with its message.
    p->SetIsEnabled(true);
    f.Bild();
    // Cleared after the last build: the snapshot still lists Invoke, so the action passes that
    // check and is refused at the element.
    p->Muster.clear();
    EXPECT_FALSE(f.Baum().FuehreAus(IdVon(*p), BarriereAktion::Ausloesen));
    EXPECT_EQ(f.Bild().back().Text, "Das Element bietet diese Aktion nicht mehr an.");
}

TEST(Barriereaktionen, actions_from_another_thread_wait_at_most_64_and_look_the_element_up_anew)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    Meldungen m;
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto p = NeueProbe(R::Schaltflaeche, "Senden");
    p->Muster = { PatternInterface::Invoke };
    auto q = NeueProbe(R::Schaltflaeche, "Weg");
    q->Muster = { PatternInterface::Invoke };
    inhalt->Fuege(p);
    inhalt->Fuege(q);
    Barrierefenster f(inhalt);
    const std::int32_t id = IdVon(*p);
    const std::int32_t weg = IdVon(*q);
    std::vector<bool> antworten;
    // 63 actions for p and one for q fill the queue of 64, so the next two are refused. antworten
    // needs no lock, as it is read after the join.
    std::thread([&] {
        for (int i = 0; i < 63; ++i)
            antworten.push_back(f.Baum().FuehreAus(id, BarriereAktion::Ausloesen));
        antworten.push_back(f.Baum().FuehreAus(weg, BarriereAktion::Ausloesen));
        antworten.push_back(f.Baum().FuehreAus(id, BarriereAktion::Ausloesen));
        antworten.push_back(f.Baum().FuehreAus(id, BarriereAktion::Ausloesen));
    }).join();
    EXPECT_EQ(std::count(antworten.begin(), antworten.begin() + 64, true), 64);
    EXPECT_FALSE(antworten[64]);
    EXPECT_FALSE(antworten[65]);
    const std::string voll = "Mehr als 64 Aktionen warten auf das Fenster: weitere werden verworfen.";
    EXPECT_EQ(m.Texte(), std::vector<std::string>{ voll }) << "reported once";
    EXPECT_EQ(f.Baum().WartendeAktionen(), 64);
    EXPECT_TRUE(p->Aufrufe.empty()) << "nothing runs before the owner thread does";

    // q's action is already queued when the element goes. It is looked up by its id when its turn
    // comes and finds nothing, so of 64 waiting actions 63 arrive as calls.
    inhalt->Nimm(q.get());
    q.reset();
    dispatcher->Abarbeiten();
    EXPECT_EQ(p->Aufrufe.size(), 63u);
    EXPECT_EQ(f.Baum().WartendeAktionen(), 0);

    // Posted, then the window closes: the action finds nothing to run.
    bool antwort = false;
    // The answer true means accepted into the queue, not carried out; after Deaktiviere the call
    // count stays at 63.
    std::thread([&] { antwort = f.Baum().FuehreAus(id, BarriereAktion::Ausloesen); }).join();
    EXPECT_TRUE(antwort);
    f.Baum().Deaktiviere();
    dispatcher->Abarbeiten();
    EXPECT_EQ(p->Aufrufe.size(), 63u);

    // A dispatcher that has ended takes nothing: refused, and nothing stays counted.
    f.Baum().Aktiviere();
    // The tree was activated again first, so that the refusal is due to the ended dispatcher and
    // not to an inactive tree.
    dispatcher->Dispose();
    // Set to true so that the false below must come from the call.
    antwort = true;
    std::thread([&] { antwort = f.Baum().FuehreAus(id, BarriereAktion::Ausloesen); }).join();
    EXPECT_FALSE(antwort);
    EXPECT_EQ(f.Baum().WartendeAktionen(), 0);
}

TEST(Barrierebaum, a_frame_request_alone_does_not_rebuild)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    Barrierefenster f(inhalt);
    int angefordert = 0;
    f.Baum().AktualisierungAngefordert().Add([&] { ++angefordert; });
    // The second request is merged into the first until an update has run. After that the next
    // change may ask again, which gives the count of 2 below.
    f.Baum().FordereAn();
    f.Baum().FordereAn();
    EXPECT_EQ(angefordert, 1) << "one frame between two updates";
    EXPECT_FALSE(f.Baum().Schmutzig());
    f.Bild();
    EXPECT_EQ(f.Stand().Nummer(), 1) << "nothing presented, nothing changed";
    inhalt->Automation().SetHelpText("Hilfe");
    EXPECT_TRUE(f.Baum().Schmutzig()) << "a reported change marks it dirty";
    EXPECT_EQ(angefordert, 2);
    f.Bild();
    EXPECT_EQ(f.Stand().Nummer(), 2);
}

TEST(Barriereaktionen, the_reader_thread_sees_whole_snapshots_while_the_owner_rebuilds)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    std::vector<std::shared_ptr<Probe>> texte;
    for (int i = 0; i < 50; ++i) {
        texte.push_back(NeueProbe(R::Text, "0"));
        inhalt->Fuege(texte.back());
    }
    Barrierefenster f(inhalt);
    std::atomic<bool> fertig{ false };
    std::int64_t gelesen = 0;
    // heil and gelesen are plain variables, since this thread reads them only after the join.
    bool heil = true;
    // Reads while the owner rebuilds. Each round takes one snapshot and reads the nodes through it
    // alone, so the 50 names must agree however far the owner has moved on.
    std::thread leser([&] {
        while (!fertig.load()) {
            const auto s = f.Baum().Stand();
            if (!s)
                continue;
            const BarriereKnoten* oben = s->Finde(s->Wurzel().Kinder.at(0));
            std::optional<std::string> name;
            for (const std::int32_t id : oben->Kinder) {
                const BarriereKnoten* k = s->Finde(id);
                heil = heil && k != nullptr && (!name || k->Name == *name);
                if (k != nullptr && !name)
                    name = k->Name;
            }
            ++gelesen;
            // Also calls into the tree itself from this thread, to overlap with the builds; the
            // answer isn't checked here.
            f.Baum().ZeichenRechteck(oben->Id, 0);
        }
    });
    for (int bild = 1; bild <= 60; ++bild) {
        for (auto& t : texte)
            t->Automation().SetName(std::to_string(bild));
        // The names of all 50 labels change before the frame is built, so mixed names in a
        // snapshot would mean it was seen half built.
        f.Bild();
    }
    // Must come before the join; the reader loops until it is set.
    fertig = true;
    leser.join();
    EXPECT_TRUE(heil) << "every snapshot read shows one frame's names";
    EXPECT_GT(gelesen, 0);
    EXPECT_EQ(f.Stand().Nummer(), 61);
}

TEST(Barriereaktionen, character_bounds_come_from_the_peer_on_the_owner_thread_only)
{
    auto inhalt = NeueProbe(R::Gruppe, "Inhalt", 0, 0, 300, 200);
    auto feld = NeueProbe(R::Eingabefeld, "Text", 20, 30, 50, 10);
    feld->Muster = { PatternInterface::Text };
    // Bounds inside the probe: its place at 20, 30 is added on, giving 22, 33 on the owner thread.
    feld->Zeichen = { 2, 3, 4, 5 };
    inhalt->Fuege(feld);
    Barrierefenster f(inhalt);
    const std::int32_t id = IdVon(*feld);
    const Graphics::Rect hier = f.Baum().ZeichenRechteck(id, 1);
    EXPECT_EQ(hier.X, 22);
    EXPECT_EQ(hier.Y, 33);
    Graphics::Rect dort{};
    // Starts as found, so that the false below proves the call from the other thread found
    // nothing.
    BarriereTextzeile zeile{ true, 1, 1 };
    std::thread([&] {
        dort = f.Baum().ZeichenRechteck(id, 1);
        zeile = f.Baum().TextZeile(id, 0);
    }).join();
    EXPECT_EQ(dort.X, 20) << "the node's rectangle elsewhere";
    EXPECT_EQ(dort.Width, 50);
    EXPECT_FALSE(zeile.Gefunden);
    EXPECT_FALSE(f.Baum().TextAttribute(id, 0).Gefunden) << "not a document";
    // An unknown id has no node rectangle to fall back on and gives one of width 0.
    const Graphics::Rect nichts = f.Baum().ZeichenRechteck(424242, 0);
    EXPECT_EQ(nichts.Width, 0);
}

}
}
