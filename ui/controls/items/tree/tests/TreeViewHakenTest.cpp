// Check operations: toggles, the standard rule, rule handlers, limits,
// locks, and the write pass with its rollback.

#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/tests/Ordnerbaum.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/tree/EventManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace Zerant::UI::Test {
namespace {

using H = std::optional<bool>;

// Konto with Eingang (Rechnungen, Reisen) and Gesendet; Archiv with 2025.
struct Haken : Postfachordner {
    // The callbacks set up here capture this, so a Haken has to stay where it was built: a copy
    // would share the tree, whose callbacks still point at the first object.
    Haken()
        : baum(Neu<TreeView>())
        , daten(Ordnerdaten())
    {
        // Writes go through schreiber, so a test can make one of them fail midway through
        // scheitertAb and undoScheitert; reads come straight from the folder.
        daten->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
            "Haken", [](Ordner& o) { return o.haken; },
            [this](Ordner& o, const std::optional<bool>& v) { schreiber.Schreibe(o, v); });
        // Searches the child list of every folder for this node, compared by pointer. A root such
        // as Konto is in none of them and gets the empty Objekt, which stands for no parent.
        daten->ElternVon = [this](const std::shared_ptr<Ordner>& o) -> Objekt {
            for (const auto& kandidat : Alle())
                for (const Objekt& k : *kandidat->kinder)
                    if (k.AlsObjekt() == o)
                        return kandidat;
            return {};
        };
        // With no setter the lock can be read but not written through the adapter, so tests lock a
        // folder by setting sperre on it. Gesperrt below replaces this step with a writable one.
        daten->Sperre = BindingPath::Stufe<Ordner, std::optional<std::string>>(
            "Sperre", [](Ordner& o) { return o.sperre; });
        baum->SetBaum(daten);
        baum->SetItemsSource(wurzeln);
        // Each event adds one inner list, so gemeldet.size() counts the announced operations and
        // an empty gemeldet shows that none was announced.
        baum->AddHandler(TreeView::CheckStatesChangedEvent(), NeuerRoutedEventHandler<CheckStatesChangedArgs>(
            [this](UIElement&, CheckStatesChangedArgs& e) { gemeldet.push_back(e.Aenderungen); }));
    }
    // Lists the folders breadth first by appending children to the vector while walking it: Konto,
    // Archiv, Eingang, Gesendet, 2025, Rechnungen, Reisen. The walk uses an index because
    // push_back may move the elements and would invalidate iterators. It starts at konto and
    // archiv, so another root would not be found.
    std::vector<std::shared_ptr<Ordner>> Alle() const
    {
        std::vector<std::shared_ptr<Ordner>> alle{konto, archiv};
        for (std::size_t i = 0; i < alle.size(); ++i)
            for (const Objekt& k : *alle[i]->kinder)
                alle.push_back(std::static_pointer_cast<Ordner>(k.AlsObjekt()));
        return alle;
    }
    // Returns the first match in the order of Alle(), or nullptr for an unknown name; callers
    // dereference the result unchecked, so a misspelt name crashes the test.
    std::shared_ptr<Ordner> Ordner_(const std::string& name) const
    {
        for (const auto& o : Alle())
            if (o->name == name)
                return o;
        return nullptr;
    }
    // name=state for every folder, t, f or ?.
    std::string Zustaende() const
    {
        // Every entry ends with a space, so the expected strings need the trailing one too.
        std::string s;
        for (const auto& o : Alle())
            s += o->name + "=" + (!o->haken ? "?" : *o->haken ? "t" : "f") + " ";
        return s;
    }
    // The handler keeps its own copy of regel, but the rules passed in capture test locals by
    // reference, so those locals must live as long as toggles can happen.
    void Regel(std::function<void(CheckRegelArgs&)> regel)
    {
        baum->AddHandler(TreeView::CheckRegelnAnwendenEvent(),
            NeuerRoutedEventHandler<CheckRegelArgs>([regel](UIElement&, CheckRegelArgs& a) { regel(a); }));
    }

    std::shared_ptr<TreeView> baum;
    std::shared_ptr<Baumdaten<Ordner>> daten;
    Hakenschreiber schreiber;
    std::vector<std::vector<Hakenaenderung>> gemeldet;
};

TEST(TreeViewHaken, standardregel_nach_unten_und_oben)
{
    Haken h;
    EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), HakenErgebnis::Geaendert);
    // Eingang passes t down to Rechnungen and Reisen. Konto then sees t from Eingang and f from
    // Gesendet and becomes indeterminate, while Archiv's branch is left alone.
    EXPECT_EQ(h.Zustaende(), "Konto=? Archiv=f Eingang=t Gesendet=f 2025=f Rechnungen=t Reisen=t ");
    ASSERT_EQ(h.gemeldet.size(), 1u);
    // The trigger first, its descendants depth first, then the ancestors.
    EXPECT_EQ(h.gemeldet[0], (std::vector<Hakenaenderung>{{h.eingang, false, true},
                                 {h.Ordner_("Rechnungen"), false, true}, {h.Ordner_("Reisen"), false, true},
                                 {h.konto, false, std::nullopt}}));

    // Indeterminate toggles to true; true to false.
    EXPECT_EQ(h.baum->SchalteHaken(h.konto, false), HakenErgebnis::Geaendert);
    EXPECT_EQ(h.Zustaende(), "Konto=t Archiv=f Eingang=t Gesendet=t 2025=f Rechnungen=t Reisen=t ");
    EXPECT_EQ(h.baum->SchalteHaken(h.konto, false), HakenErgebnis::Geaendert);
    EXPECT_EQ(h.Zustaende(), "Konto=f Archiv=f Eingang=f Gesendet=f 2025=f Rechnungen=f Reisen=f ");

    // Without ElternVon the ancestors come from the rows.
    h.daten->ElternVon = nullptr;
    // Only expanded nodes list their children as rows. Both levels are opened so that Reisen has a
    // row with Eingang and Konto above it.
    h.baum->SetzeAufgeklappt(h.konto, true);
    h.baum->SetzeAufgeklappt(h.eingang, true);
    EXPECT_EQ(h.baum->SchalteHaken(h.Ordner_("Reisen"), false), HakenErgebnis::Geaendert);
    // Reisen=t beside Rechnungen=f makes Eingang indeterminate, and an indeterminate child is
    // enough to make Konto indeterminate as well.
    EXPECT_EQ(h.Zustaende(), "Konto=? Archiv=f Eingang=? Gesendet=f 2025=f Rechnungen=f Reisen=t ");
}

TEST(TreeViewHaken, sperren_grenzen_und_schalter)
{
    Haken h;
    h.eingang->sperre = "vom Server verwaltet";
    EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), HakenErgebnis::Gesperrt);
    EXPECT_TRUE(h.gemeldet.empty());
    // A locked child keeps its state; its parent becomes indeterminate.
    EXPECT_EQ(h.baum->SchalteHaken(h.konto, false), HakenErgebnis::Geaendert);
    // Konto ends as t although Eingang stays f: as the trigger it keeps the toggled value and is
    // not derived from its children. Rechnungen and Reisen stay f because nothing is passed down
    // past the locked Eingang.
    EXPECT_EQ(h.Zustaende(), "Konto=t Archiv=f Eingang=f Gesendet=t 2025=f Rechnungen=f Reisen=f ");
    h.eingang->sperre = " ";
    EXPECT_FALSE(h.baum->LiesSperre(h.eingang).has_value()) << "white space is no lock";

    // Eingang's subtree: the trigger plus two consequential changes, plus
    // Konto turning from true to indeterminate... with Konto false first.
    Haken g;
    // Toggling Konto changes Eingang, Rechnungen, Reisen and Gesendet as a consequence. Four
    // exceeds the limit of 2, so the operation is dropped as a whole rather than cut off after two
    // changes.
    g.baum->SetMaxFolgeaenderungen(2);
    {
        Meldefaenger f;
        EXPECT_EQ(g.baum->SchalteHaken(g.konto, false), HakenErgebnis::Verworfen);
        ASSERT_EQ(f.Meldungen.size(), 1u);
        EXPECT_EQ(f.Meldungen[0], "Kontrollkästchen: Mehr als 2 Folgeänderungen. Die ganze Änderung wird verworfen.");
        // LetzterVerstoss holds the bare reason, without the prefix and the closing sentence that
        // the reported message adds.
        EXPECT_EQ(g.baum->LetzterVerstoss(), "Mehr als 2 Folgeänderungen.");
    }
    EXPECT_EQ(g.Zustaende(), "Konto=f Archiv=f Eingang=f Gesendet=f 2025=f Rechnungen=f Reisen=f ");
    // The limit is inclusive and the trigger itself does not count: five folders change, four of
    // them as a consequence, and a limit of 4 lets them pass.
    g.baum->SetMaxFolgeaenderungen(4);
    EXPECT_EQ(g.baum->SchalteHaken(g.konto, false), HakenErgebnis::Geaendert);

    Haken s;
    // With the standard rule off, a toggle changes its trigger alone: Konto is not derived from
    // Eingang and nothing is passed down, so each report holds one change.
    s.baum->SetStandardRegelAktiv(false);
    EXPECT_EQ(s.baum->SchalteHaken(s.eingang, false), HakenErgebnis::Geaendert);
    EXPECT_EQ(s.Zustaende(), "Konto=f Archiv=f Eingang=t Gesendet=f 2025=f Rechnungen=f Reisen=f ");
    EXPECT_EQ(s.baum->SchalteHaken(s.eingang, false), HakenErgebnis::Geaendert);
    EXPECT_EQ(s.baum->SchalteHaken(s.archiv, false), HakenErgebnis::Geaendert);
    EXPECT_EQ(s.gemeldet.back().size(), 1u);
}

TEST(TreeViewHaken, regelhandler)
{
    // The same request every cycle settles; an alternating one does not.
    for (const bool wechselnd : {false, true}) {
        Haken h;
        int runden = 0;
        h.Regel([&](CheckRegelArgs& a) {
            // Overwritten on every call, so after the toggle it holds the number of the last round
            // in which the handler ran.
            runden = a.Runde;
            // The alternating rule asks for t in odd rounds and f in even ones, so each round
            // undoes the previous one and the eighth ends the attempt. The constant one changes
            // Archiv in round 1 and nothing in round 2, which settles it.
            a.Setze(h.archiv, wechselnd ? std::optional<bool>(a.Runde % 2 == 1) : std::optional<bool>(true));
        });
        Meldefaenger f;
        const HakenErgebnis e = h.baum->SchalteHaken(h.konto, false);
        if (wechselnd) {
            EXPECT_EQ(e, HakenErgebnis::Verworfen);
            EXPECT_EQ(runden, 8);
            EXPECT_EQ(h.baum->LetzterVerstoss(), "Die Regeln kommen nach 8 Runden nicht zur Ruhe.");
            EXPECT_EQ(h.Zustaende(), "Konto=f Archiv=f Eingang=f Gesendet=f 2025=f Rechnungen=f Reisen=f ");
        } else {
            EXPECT_EQ(e, HakenErgebnis::Geaendert);
            EXPECT_EQ(runden, 2);
            // 2025 turns t as well, since a state requested by a rule is passed down to
            // descendants just like the trigger's.
            EXPECT_EQ(h.Zustaende(), "Konto=t Archiv=t Eingang=t Gesendet=t 2025=t Rechnungen=t Reisen=t ");
        }
    }

    // A wish flipped back within one operation derives its descendants
    // the second way again.
    {
        Haken h;
        // Round 1 turns Eingang from the toggled t to f, and from round 2 on the rule asks for t
        // again. Rechnungen and Reisen must follow back to t and not keep what round 1 derived.
        h.Regel([&](CheckRegelArgs& a) { a.Setze(h.eingang, a.Runde == 1 ? false : true); });
        EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), HakenErgebnis::Geaendert);
        EXPECT_EQ(h.Zustaende(), "Konto=? Archiv=f Eingang=t Gesendet=f 2025=f Rechnungen=t Reisen=t ");
    }

    // Cancel, a failing handler, a start from inside a handler.
    for (int fall = 0; fall < 3; ++fall) {
        Haken h;
        h.Regel([&](CheckRegelArgs& a) {
            if (fall == 0)
                a.Abbrechen = true;
            else if (fall == 1)
                throw InvalidOperationException("Regel kaputt");
            else
                EXPECT_EQ(h.baum->SchalteHaken(h.archiv, false), HakenErgebnis::Verworfen);
        });
        // Declared before the toggle so that it takes the report; otherwise the failure in cases 1
        // and 2 could reach the test as an exception.
        Meldefaenger f;
        const HakenErgebnis e = h.baum->SchalteHaken(h.konto, false);
        // The refused start inside a handler is a report during the cycle:
        // the operation is refused as for a failing handler.
        EXPECT_EQ(e, fall == 0 ? HakenErgebnis::Abgebrochen : HakenErgebnis::Verworfen) << fall;
        // The refused inner start is reported first. rfind with position 0 can match only at the
        // start of the string, so this compares a prefix and ignores the rest of the message.
        if (fall == 2) {
            EXPECT_EQ(f.Meldungen.at(0).rfind("SetzeHaken während der Planung", 0), 0u);
        }
        // All three cases end before anything is written, so no folder differs from its starting
        // state.
        EXPECT_EQ(h.Zustaende(), "Konto=f Archiv=f Eingang=f Gesendet=f 2025=f Rechnungen=f Reisen=f ");
    }

    // Toggling again from CheckStatesChanged nests; the 17th is refused once.
    {
        Haken h;
        int tiefe = 0;
        h.baum->AddHandler(TreeView::CheckStatesChangedEvent(),
            NeuerRoutedEventHandler<CheckStatesChangedArgs>([&](UIElement&, CheckStatesChangedArgs&) {
                ++tiefe;
                // Each report starts the next toggle from inside itself. The outer operation and
                // 15 nested ones are announced, which makes 16 calls; the start made by the 16th
                // is refused and raises no event, so the chain ends there with a single message.
                h.baum->SchalteHaken(h.archiv, false);
            }));
        Meldefaenger f;
        // The outermost toggle still answers Geaendert: its own change was written before the
        // nesting began, and the refusal deep inside does not undo it.
        EXPECT_EQ(h.baum->SchalteHaken(h.archiv, false), HakenErgebnis::Geaendert);
        EXPECT_EQ(tiefe, 16);
        ASSERT_EQ(f.Meldungen.size(), 1u);
        EXPECT_EQ(f.Meldungen[0], "Kontrollkästchen: Vorgänge sind über 16 Stufen verschachtelt (ein Handler ändert "
                                  "in der Meldung immer wieder); der Rest entfällt.");
    }
}

// The standard rule written plainly, for one trigger: down to every
// descendant not behind a lock, then every ancestor of the trigger and of
// a lock's parent from its children, deepest first.
struct Referenz {
    // Owns the nodes; the two maps and the lists built from them hold raw pointers that are valid
    // as long as this vector keeps its entries. A root has a null entry in eltern and depth 0 in
    // tiefe.
    std::vector<std::shared_ptr<Ordner>> knoten;
    std::map<Ordner*, Ordner*> eltern;
    std::map<Ordner*, int> tiefe;

    std::vector<Ordner*> Kinder(Ordner* o) const
    {
        std::vector<Ordner*> k;
        for (const Objekt& kind : *o->kinder)
            k.push_back(static_cast<Ordner*>(kind.AlsObjekt().get()));
        return k;
    }
    // Returns the expected state of every node without changing the nodes themselves. It starts
    // from the current states, so whatever the rule does not touch is expected to stay as it is.
    // The caller handles a locked trigger, because t is set here without looking at its lock.
    std::map<Ordner*, H> Rechne(Ordner* t, bool v) const
    {
        std::map<Ordner*, H> z;
        for (const auto& o : knoten)
            z[o.get()] = o->haken;
        z[t] = v;
        std::vector<Ordner*> hoch;
        std::vector<Ordner*> stapel{t};
        while (!stapel.empty()) {
            Ordner* n = stapel.back();
            stapel.pop_back();
            for (Ordner* k : Kinder(n)) {
                if (k->sperre) {
                    // A locked child may differ from v, so its parent cannot simply keep the value
                    // passed down and is noted for derivation. The child's whole subtree is
                    // skipped because it is never pushed.
                    hoch.push_back(n);
                    continue;
                }
                z[k] = v;
                stapel.push_back(k);
            }
        }
        // Null when the trigger is a root; the climb below then ends at once for this entry.
        hoch.push_back(eltern.at(t));
        std::vector<Ordner*> alle;
        // Several climbs can meet in the same ancestors, so each node is taken once. The trigger
        // is left out to keep its toggled value, but a climb that starts below it continues
        // through it to the nodes above.
        for (Ordner* n : hoch)
            for (; n; n = eltern.at(n))
                if (n != t && std::find(alle.begin(), alle.end(), n) == alle.end())
                    alle.push_back(n);
        // Deriving a node reads its children's entries in z, so deeper nodes must be finished
        // before their parents.
        std::stable_sort(alle.begin(), alle.end(), [&](Ordner* a, Ordner* b) { return tiefe.at(a) > tiefe.at(b); });
        for (Ordner* n : alle) {
            // A locked ancestor keeps its state, and the ancestors above it are derived from that
            // kept state.
            if (n->sperre || Kinder(n).empty())
                continue;
            bool wahr = false, falsch = false;
            for (Ordner* k : Kinder(n)) {
                // An indeterminate child counts as both true and false. So children t and ? set
                // both flags and give an indeterminate parent, as does a single ? child, while t
                // and t give true.
                const H h = z[k];
                wahr |= !h || *h;
                falsch |= !h || !*h;
            }
            z[n] = wahr && falsch ? H() : H(wahr);
        }
        return z;
    }
};

TEST(TreeViewHaken, plan_wie_die_referenz_auf_zufaelligen_baeumen)
{
    // The seed is fixed and mt19937's sequence is laid down by the C++ standard. Taking remainders
    // of raw draws keeps the trees the same on each run, which the standard distributions would
    // not guarantee across libraries.
    std::mt19937 zufall(20260611);
    for (int runde = 0; runde < 300; ++runde) {
        SCOPED_TRACE(runde);
        Referenz r;
        auto wurzeln = std::make_shared<ObservableCollection>();
        const int n = 1 + static_cast<int>(zufall() % 40);
        for (int i = 0; i < n; ++i) {
            auto o = NeuerOrdner(std::to_string(i));
            const int art = static_cast<int>(zufall() % 3);
            // The starting states are drawn without regard to the children, so a parent may
            // contradict them. That shows whether a toggle recalculates nodes it has no reason to
            // touch.
            o->haken = art == 0 ? H(false) : art == 1 ? H(true) : H();
            if (zufall() % 6 == 0)
                o->sperre = "gesperrt";
            // The test for i == 0 comes first because knoten is still empty then, and a remainder
            // by size 0 is undefined. Choosing the parent among earlier nodes rules out cycles and
            // means its depth is already known.
            Ordner* vater = i == 0 || zufall() % 5 == 0 ? nullptr : r.knoten[zufall() % r.knoten.size()].get();
            if (vater)
                vater->kinder->Add(o);
            else
                wurzeln->Add(o);
            r.eltern[o.get()] = vater;
            r.tiefe[o.get()] = vater ? r.tiefe[vater] + 1 : 0;
            r.knoten.push_back(o);
        }
        auto baum = Neu<TreeView>();
        auto daten = Ordnerdaten();
        daten->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
            "Haken", [](Ordner& o) { return o.haken; }, [](Ordner& o, const std::optional<bool>& v) { o.haken = v; });
        daten->Sperre = BindingPath::Stufe<Ordner, std::optional<std::string>>(
            "Sperre", [](Ordner& o) { return o.sperre; });
        daten->ElternVon = [&r](const std::shared_ptr<Ordner>& o) -> Objekt {
            // Null for a root. No entry in knoten matches it, so the search runs out and the empty
            // Objekt is returned.
            Ordner* e = r.eltern.at(o.get());
            for (const auto& k : r.knoten)
                if (k.get() == e)
                    return k;
            return {};
        };
        baum->SetBaum(daten);
        baum->SetItemsSource(wurzeln);
        const auto& t = r.knoten[zufall() % r.knoten.size()];
        const bool v = !(t->haken && *t->haken);
        // Must be calculated before the toggle, because Rechne starts from the states in the nodes
        // and the toggle overwrites them.
        const auto erwartet = r.Rechne(t.get(), v);
        const HakenErgebnis e = baum->SchalteHaken(t, false);
        if (t->sperre) {
            EXPECT_EQ(e, HakenErgebnis::Gesperrt);
            continue;
        }
        EXPECT_EQ(e, HakenErgebnis::Geaendert);
        // Compares every node, not just the ones that should change, so a write outside the
        // affected branch is noticed too.
        for (const auto& o : r.knoten)
            EXPECT_EQ(o->haken, erwartet.at(o.get())) << "node " << o->name << " trigger " << t->name;
    }
}

TEST(TreeViewHaken, sperren_in_regeln_und_plan_und_sperrwuensche)
{
    // Konto's tree with Gesendet locked, the lock writable in the node.
    struct Gesperrt : Haken {
        Gesperrt()
        {
            // Replaces the read-only step of the base. The tree was given this same shared
            // adapter, so it uses the new setter without another SetBaum.
            daten->Sperre = BindingPath::Stufe<Ordner, std::optional<std::string>>(
                "Sperre", [](Ordner& o) { return o.sperre; },
                [](Ordner& o, const std::optional<std::string>& v) { o.sperre = v; });
            gesendet = Ordner_("Gesendet");
            gesendet->sperre = "vom Server verwaltet";
            // Runs in addition to the base's handler. It assigns instead of appending, so
            // sperrwechsel holds the lock changes of the latest report only.
            baum->AddHandler(TreeView::CheckStatesChangedEvent(),
                NeuerRoutedEventHandler<CheckStatesChangedArgs>(
                    [this](UIElement&, CheckStatesChangedArgs& e) { sperrwechsel = e.Sperrwechsel; }));
        }
        std::shared_ptr<Ordner> gesendet;
        std::vector<Objekt> sperrwechsel;
    };
    const std::string unveraendert = "Konto=f Archiv=f Eingang=f Gesendet=f 2025=f Rechnungen=f Reisen=f ";

    // A rule changing the locked node refuses the whole operation; asking
    // for the state it has is no change.
    for (const bool gleich : {false, true}) {
        Gesperrt h;
        // Gesendet is f, so asking for t is a change and is refused, while asking for f passes
        // despite the lock.
        h.Regel([&](CheckRegelArgs& a) { a.Setze(h.gesendet, !gleich); });
        Meldefaenger f;
        EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), gleich ? HakenErgebnis::Geaendert : HakenErgebnis::Verworfen);
        if (gleich)
            continue;
        ASSERT_EQ(f.Meldungen.size(), 1u);
        EXPECT_EQ(f.Meldungen[0], "Kontrollkästchen: Die Regel ändert den gesperrten Knoten „Ordner“ (vom Server "
                                  "verwaltet). Die ganze Änderung wird verworfen.");
        EXPECT_EQ(h.baum->LetzterVerstoss(), "Die Regel ändert den gesperrten Knoten „Ordner“ (vom Server verwaltet).");
        EXPECT_EQ(h.Zustaende(), unveraendert);
    }

    // A lock that appears while the rules run stops the planned write.
    {
        Gesperrt h;
        // The lock is set directly in the folder, not requested through a.Sperre. Eingang's toggle
        // plans t for Reisen, and that planned change then meets the new lock.
        h.Regel([&](CheckRegelArgs&) { h.Ordner_("Reisen")->sperre = "neu gesperrt"; });
        Meldefaenger f;
        EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), HakenErgebnis::Verworfen);
        ASSERT_EQ(f.Meldungen.size(), 1u);
        EXPECT_EQ(f.Meldungen[0], "Kontrollkästchen: Der Plan ändert den gesperrten Knoten „Ordner“ (neu gesperrt). "
                                  "Die ganze Änderung wird verworfen.");
        EXPECT_EQ(h.Zustaende(), unveraendert);
    }

    // Lock requests are written after the states, unlocks before them, so
    // an unlocked node may change in the same operation.
    {
        Gesperrt h;
        h.Regel([&](CheckRegelArgs& a) {
            a.Sperre(h.gesendet, std::nullopt);
            a.Setze(h.gesendet, true);
            a.Sperre(h.archiv, "Regel");
        });
        EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), HakenErgebnis::Geaendert);
        // Konto is t, not indeterminate, because the unlocked Gesendet now agrees with Eingang.
        // Locking Archiv leaves its state as it was.
        EXPECT_EQ(h.Zustaende(), "Konto=t Archiv=f Eingang=t Gesendet=t 2025=f Rechnungen=t Reisen=t ");
        EXPECT_FALSE(h.gesendet->sperre.has_value());
        EXPECT_EQ(h.archiv->sperre, std::optional<std::string>("Regel"));
        ASSERT_EQ(h.sperrwechsel.size(), 2u);
        EXPECT_TRUE(Objekt::IstDasselbe(h.sperrwechsel[0], Objekt(h.gesendet)));
        EXPECT_TRUE(Objekt::IstDasselbe(h.sperrwechsel[1], Objekt(h.archiv)));
    }

    // A failing state write takes the unlock back too.
    {
        Gesperrt h;
        // One state is already written when the second write fails, and the unlock went before
        // both, so there are two kinds of change to take back.
        h.schreiber.scheitertAb = 2;
        h.Regel([&](CheckRegelArgs& a) {
            a.Sperre(h.gesendet, std::nullopt);
            a.Setze(h.gesendet, true);
        });
        Meldefaenger f;
        EXPECT_EQ(h.baum->SchalteHaken(h.eingang, false), HakenErgebnis::Verworfen);
        EXPECT_EQ(h.gesendet->sperre, std::optional<std::string>("vom Server verwaltet"));
        EXPECT_EQ(h.Zustaende(), unveraendert);
        EXPECT_TRUE(h.gemeldet.empty());
    }
}

TEST(TreeViewHaken, neuberechnen_leitet_aus_den_wuenschen_neu_ab)
{
    // Konto toggled on derives its four descendants; a rule then wants
    // Eingang off and asks for a recompute. The derived states dropped,
    // two changes remain: Konto (the trigger, now from its children) and
    // Gesendet. With four consequential changes allowed, the operation
    // passes only when the dropped ones no longer count.
    for (const bool neu : {false, true}) {
        SCOPED_TRACE(neu);
        Haken h;
        h.baum->SetMaxFolgeaenderungen(4);
        int runden = 0;
        h.Regel([&](CheckRegelArgs& a) {
            runden = a.Runde;
            a.Setze(h.eingang, false);
            // Asking once is enough: in round 2 the request for Eingang repeats what already
            // holds, so both variants settle there.
            if (neu && a.Runde == 1)
                a.Neuberechnen.insert(h.eingang);
        });
        EXPECT_EQ(h.baum->SchalteHaken(h.konto, false), HakenErgebnis::Geaendert);
        EXPECT_EQ(runden, 2);
        EXPECT_EQ(h.Zustaende(), "Konto=? Archiv=f Eingang=f Gesendet=t 2025=f Rechnungen=f Reisen=f ");
        ASSERT_EQ(h.gemeldet.size(), 1u);
        // Eingang, Rechnungen and Reisen are back at their starting f, so they are no change and
        // do not appear in the report.
        EXPECT_EQ(h.gemeldet[0],
            (std::vector<Hakenaenderung>{{h.konto, false, std::nullopt}, {h.Ordner_("Gesendet"), false, true}}));
    }
}

TEST(TreeViewHaken, schreiben_scheitert_und_wird_zurueckgenommen)
{
    // Konto's toggle writes Konto, Eingang, Rechnungen, Reisen, Gesendet.
    for (int k = 1; k <= 5; ++k) {
        for (const bool undoScheitert : {false, true}) {
            SCOPED_TRACE(testing::Message() << k << " " << undoScheitert);
            Haken h;
            h.schreiber.scheitertAb = k;
            h.schreiber.undoScheitert = undoScheitert;
            Meldefaenger f;
            EXPECT_EQ(h.baum->SchalteHaken(h.konto, false), HakenErgebnis::Verworfen);
            EXPECT_TRUE(h.gemeldet.empty());
            ASSERT_EQ(f.Meldungen.size(), 1u);
            // With k = 1 nothing was written before the failure, so there is no undo that could
            // fail. With k = 3 Konto and Eingang were written and have to be taken back.
            if (undoScheitert && k > 1) {
                EXPECT_EQ(f.Meldungen[0], "Kontrollkästchen: Das Zurücknehmen scheiterte teilweise; die Daten "
                                          "können einen Zwischenstand zeigen.");
            } else {
                EXPECT_EQ(f.Meldungen[0].rfind("Schreiben scheitert bei ", 0), 0u);
                EXPECT_EQ(h.Zustaende(), "Konto=f Archiv=f Eingang=f Gesendet=f 2025=f Rechnungen=f Reisen=f ");
            }
        }
    }
    Haken h;
    h.schreiber.scheitertAb = 2;
    h.schreiber.undoScheitert = true;
    // With false the catcher does not accept the failure, so it reaches the caller as an exception
    // instead of the result Verworfen.
    Meldefaenger verweigert(false);
    try {
        h.baum->SchalteHaken(h.konto, false);
        ADD_FAILURE();
    } catch (const Sammelfehler& e) {
        // Konto is written, Eingang's write fails, and taking Konto back fails too, which makes
        // two errors.
        ASSERT_EQ(e.Fehler().size(), 2u) << "the starting failure, then the undo's";
    }
}

}
}
