// The row list of the tree view over its data adapter.

#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/tests/Ordnerbaum.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/styling/tests/Meldefaenger.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace Zerant::UI::Test {
namespace {

// The cast is unchecked, so the Objekt must hold an Ordner.
std::string Name(const Objekt& o)
{
    return std::static_pointer_cast<Ordner>(o.AlsObjekt())->name;
}

// The rows as "name/depth", and the row invariants checked on the way.
std::vector<std::string> Zeilen(const TreeView& baum)
{
    std::vector<std::string> aus;
    const auto& z = baum.Zeilen();
    for (std::size_t i = 0; i < z.size(); ++i) {
        aus.push_back(Name(z[i].Knoten) + "/" + std::to_string(z[i].Tiefe));
        if (z[i].Tiefe == 0) {
            EXPECT_FALSE(z[i].Eltern.HatWert());
            continue;
        }
        // Walks back over rows at the same or a greater depth to the nearest shallower one, which
        // has to be the parent in a depth-first list. From Reisen/2 it passes Rechnungen/2 and
        // stops behind Eingang/1.
        std::size_t j = i;
        while (j > 0 && z[j - 1].Tiefe >= z[i].Tiefe)
            --j;
        // An ASSERT would need a function returning void, so the check is an EXPECT and the line
        // after it skips the row; otherwise z[j - 1] would read outside the vector.
        EXPECT_GT(j, 0u) << "a child row without a parent row";
        if (j == 0)
            continue;
        // The parent is exactly one level up; a jump from depth 0 to 2 would pass the walk above
        // but fail here.
        EXPECT_EQ(z[j - 1].Tiefe, z[i].Tiefe - 1);
        EXPECT_TRUE(Objekt::IstDasselbe(z[j - 1].Knoten, z[i].Eltern)) << Name(z[i].Knoten);
    }
    return aus;
}

struct Postfach : Postfachordner {
    // The tree starts with both roots collapsed, so a new Postfach shows two rows, Konto and
    // Archiv.
    Postfach()
        : baum(Neu<TreeView>())
    {
        baum->SetBaum(Ordnerdaten());
        baum->SetItemsSource(wurzeln);
    }
    std::shared_ptr<TreeView> baum;
};

TEST(Baumdaten, fremde_objekte_und_fehlende_zugriffe_geben_die_leere_antwort)
{
    EXPECT_THROW(Baumdaten<Ordner>({}), ArgumentNullException);
    const auto daten = Ordnerdaten();
    auto ordner = NeuerOrdner("a");
    ordner->Neu("b");
    ordner->offen = true;
    const Objekt knoten(ordner);

    // A plain value, an object of another class and the empty Objekt: none is an Ordner, and each
    // must be answered without an exception.
    for (const Objekt& fremd : {Objekt::Von(std::string("a")), Objekt(Neu<TreeView>()), Objekt{}}) {
        EXPECT_EQ(daten->AnzahlKinder(fremd), 0);
        EXPECT_FALSE(daten->Kind(fremd, 0).HatWert());
        EXPECT_EQ(daten->KinderListe(fremd), nullptr);
        // Starts as true so that the check below proves the failed read resets it, rather than
        // leaving the caller's value in place.
        bool offen = true;
        EXPECT_FALSE(daten->LiesAufgeklappt(fremd, offen));
        EXPECT_FALSE(offen);
        EXPECT_FALSE(daten->SchreibeAufgeklappt(fremd, true));
        EXPECT_FALSE(daten->AbonniereAufgeklappt(fremd, [] {}).has_value());
    }
    EXPECT_EQ(daten->AnzahlKinder(knoten), 1);
    EXPECT_EQ(Name(daten->Kind(knoten, 0)), "b");
    bool offen = false;
    EXPECT_TRUE(daten->LiesAufgeklappt(knoten, offen));
    EXPECT_TRUE(offen);

    // Accessors not set: reads answer false with the neutral value.
    std::optional<bool> haken;
    EXPECT_FALSE(daten->LiesHaken(knoten, haken));
    // The variable started out empty, which would mean indeterminate. The neutral answer is false,
    // so a tree without check access does not look half checked.
    EXPECT_EQ(haken, std::optional<bool>(false));
    std::optional<std::string> sperre = "x";
    EXPECT_FALSE(daten->LiesSperre(knoten, sperre));
    EXPECT_FALSE(sperre.has_value());
    EXPECT_FALSE(daten->SchreibeHaken(knoten, true));
    EXPECT_FALSE(daten->Eltern(knoten).HatWert());
    EXPECT_FALSE(daten->AbonniereSperre(knoten, [] {}).has_value());

    int gemeldet = 0;
    auto abo = daten->AbonniereAufgeklappt(knoten, [&] { ++gemeldet; });
    ASSERT_TRUE(abo.has_value());
    // The write reaches the folder itself, and the folder's change notifies the subscription
    // exactly once.
    EXPECT_TRUE(daten->SchreibeAufgeklappt(knoten, false));
    EXPECT_FALSE(ordner->offen);
    EXPECT_EQ(gemeldet, 1);
}

TEST(TreeView, aufklappen_zuklappen_und_kinderlisten_lesen_nur_ihren_block_neu)
{
    Postfach p;
    TreeView& b = *p.baum;
    EXPECT_EQ(Zeilen(b), (std::vector<std::string>{"Konto/0", "Archiv/0"}));

    b.SetzeAufgeklappt(p.konto, true);
    b.SetzeAufgeklappt(p.eingang, true);
    EXPECT_TRUE(p.konto->offen) << "the state lives in the node";
    EXPECT_EQ(Zeilen(b),
        (std::vector<std::string>{"Konto/0", "Eingang/1", "Rechnungen/2", "Reisen/2", "Gesendet/1", "Archiv/0"}));
    EXPECT_EQ(b.Anzeigeliste().Count(), 6);
    EXPECT_EQ(Name(b.Anzeigeliste().Element(2)), "Rechnungen");

    // Selection indexes follow their rows; a selected node whose row goes
    // stays selected.
    b.Modell().Klicke(5, ModifierKeys::None);
    ASSERT_EQ(b.Modell().Aktuell(), 5);
    // Entwürfe becomes row 4, after Reisen, so Archiv, the current row, moves from 5 to 6.
    p.eingang->Neu("Entwürfe");
    EXPECT_EQ(Zeilen(b), (std::vector<std::string>{"Konto/0", "Eingang/1", "Rechnungen/2", "Reisen/2", "Entwürfe/2",
                             "Gesendet/1", "Archiv/0"}));
    EXPECT_EQ(b.Modell().Aktuell(), 6);
    // Row 2 is Rechnungen, which loses its row when Konto is collapsed.
    b.Modell().Klicke(2, ModifierKeys::None);
    b.SetzeAufgeklappt(p.konto, false);
    EXPECT_EQ(Zeilen(b), (std::vector<std::string>{"Konto/0", "Archiv/0"}));
    EXPECT_TRUE(b.Modell().IstGewaehlt(Objekt(p.eingang->kinder->Element(0))));
    // Eingang is still marked as expanded but has no row under the collapsed Konto, so its list is
    // not watched either. The root list is not part of this count.
    EXPECT_EQ(b.AnzahlAbos(), 0u) << "collapsed lists are not watched";

    // A list below a collapsed node changes nothing; a rebuild keeps the
    // current node's row.
    p.eingang->Neu("Spam");
    EXPECT_EQ(b.Zeilen().size(), 2u);
    b.SetzeAufgeklappt(p.archiv, true);
    // Row 2 is now 2025, below Archiv. The new root at the top shifts it to 3.
    b.Modell().Klicke(2, ModifierKeys::None);
    p.wurzeln->Insert(0, NeuerOrdner("Neu"));
    EXPECT_EQ(Zeilen(b), (std::vector<std::string>{"Neu/0", "Konto/0", "Archiv/0", "2025/1"}));
    EXPECT_EQ(b.Modell().Aktuell(), 3);

    // The node's own expanded change through its accessor, and a children
    // list set to nothing.
    p.konto->SetzeOffen(true);
    b.Aktualisiere(p.konto);
    // Neu, Konto, Eingang, its four children Rechnungen, Reisen, Entwürfe and Spam, then Gesendet,
    // Archiv and 2025. Spam was added while Konto was collapsed and appears now because the list
    // is read afresh.
    EXPECT_EQ(b.Zeilen().size(), 10u) << "Eingang stayed expanded in its node";
    p.eingang->kinder->Clear();
    EXPECT_EQ(Zeilen(b),
        (std::vector<std::string>{"Neu/0", "Konto/0", "Eingang/1", "Gesendet/1", "Archiv/0", "2025/1"}));
}

TEST(TreeView, eigene_notizen_ohne_zugriff_gelten_bis_zu_einer_anderen_quelle)
{
    Postfach p;
    TreeView& b = *p.baum;
    // This adapter comes without access to the expanded state, so the tree remembers it by itself
    // and the folder's offen stays false.
    b.SetBaum(Ordnerdaten(false));
    b.SetzeAufgeklappt(p.archiv, true);
    EXPECT_FALSE(p.archiv->offen);
    EXPECT_TRUE(b.IstAufgeklappt(p.archiv));
    EXPECT_EQ(b.Zeilen().size(), 3u);

    // A reset announced by the same source keeps the notes.
    p.wurzeln->Clear();
    p.wurzeln->Add(p.archiv);
    // Archiv and 2025: Archiv comes back expanded although its row was gone after the Clear.
    EXPECT_EQ(b.Zeilen().size(), 2u);
    auto andere = std::make_shared<ObservableCollection>();
    andere->Add(p.archiv);
    b.SetItemsSource(andere);
    // The node is the same object as before, so it is the change of source that drops the note.
    EXPECT_FALSE(b.IstAufgeklappt(p.archiv));
    EXPECT_EQ(b.Zeilen().size(), 1u);

    // Without an adapter no node has children.
    b.SetBaum(nullptr);
    b.SetzeAufgeklappt(p.archiv, true);
    EXPECT_FALSE(b.HatKinder(p.archiv));
    EXPECT_EQ(b.Zeilen().size(), 1u);
}

TEST(TreeView, fehler_und_grenzen)
{
    auto b = Neu<TreeView>();
    try {
        b->KnotenAn(0);
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeException& e) {
        // The upper bound is the row count minus one, which gives -1 for a tree without rows.
        EXPECT_NE(std::string(e.what()).find("Erlaubt ist 0 bis -1."), std::string::npos) << e.what();
    }
    EXPECT_THROW(b->TiefeAn(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(b->IstAufgeklappt(Objekt{}), ArgumentNullException);
    EXPECT_THROW(b->Aktualisiere(Objekt{}), ArgumentNullException);
    EXPECT_THROW(b->SetEinrueckung(-1), ArgumentException);
    EXPECT_THROW(b->SetMaxFolgeaenderungen(-1), ArgumentException);
    // The cast forms a value that is refused as no valid selection mode.
    EXPECT_THROW(b->SetSelectionMode(static_cast<SelectionMode>(3)), ArgumentException);

    Postfach p;
    // The list is handed out as const; the cast makes its changing methods callable, to show that
    // they refuse by themselves.
    auto& projektion = const_cast<TreeView::Projektion&>(p.baum->Anzeigeliste());
    EXPECT_THROW(projektion.Add(Objekt(NeuerOrdner("x"))), NotSupportedException);
    EXPECT_THROW(projektion.RemoveAt(0), NotSupportedException);
    EXPECT_TRUE(projektion.IsReadOnly());
    EXPECT_EQ(projektion.IndexOf(Objekt{}), -1);
    EXPECT_EQ(projektion.IndexOf(Objekt(p.archiv)), 1);
    // This folder has the same name as an existing one but is another object.
    EXPECT_EQ(p.baum->IndexVon(NeuerOrdner("Archiv")), -1) << "found by identity only";
    EXPECT_EQ((TreeView::Zeile{p.archiv, {}, 0}), (TreeView::Zeile{p.archiv, {}, 0}));

    // A throwing adapter is reported; taken, the node has no children.
    auto daten = std::make_shared<Baumdaten<Ordner>>([](const std::shared_ptr<Ordner>& o) -> std::shared_ptr<IListe> {
        if (o->name == "Archiv")
            throw InvalidOperationException("kaputt");
        return o->kinder;
    });
    // Borrowed from the standard adapter, so the tree reads offen from the folders. Both roots are
    // opened in the data first, which makes SetBaum ask for Archiv's children and run into the
    // exception.
    daten->Aufgeklappt = Ordnerdaten()->Aufgeklappt;
    p.archiv->offen = true;
    p.konto->offen = true;
    {
        Meldefaenger f;
        p.baum->SetBaum(daten);
        // Archiv keeps its row without children, and Konto's branch is read normally despite the
        // failure.
        EXPECT_EQ(Zeilen(*p.baum), (std::vector<std::string>{"Konto/0", "Eingang/1", "Gesendet/1", "Archiv/0"}));
        EXPECT_FALSE(f.Meldungen.empty());
        EXPECT_EQ(f.Meldungen.front(), "kaputt");
    }
    // Here the failure is not accepted, so the same exception leaves Aktualisiere and reaches its
    // caller.
    Meldefaenger verweigert(false);
    EXPECT_THROW(p.baum->Aktualisiere(p.archiv), InvalidOperationException);
}

TEST(TreeView, tiefe_ketten_und_breite_knoten)
{
    auto wurzel = NeuerOrdner("0");
    auto knoten = wurzel;
    std::vector<std::shared_ptr<Ordner>> kette{wurzel};
    for (int i = 1; i < 5000; ++i) {
        // Opens each folder before adding its child, so the whole chain is expanded except the
        // last folder, which has no children. The index in kette equals the depth.
        knoten->offen = true;
        knoten = knoten->Neu(std::to_string(i));
        kette.push_back(knoten);
    }
    auto wurzeln = std::make_shared<ObservableCollection>();
    wurzeln->Add(wurzel);
    auto b = Neu<TreeView>();
    b->SetBaum(Ordnerdaten());
    b->SetItemsSource(wurzeln);
    // Depths 0 to 1024 make 1025 rows; the remaining folders of the chain get none.
    ASSERT_EQ(b->Zeilen().size(), 1025u) << "nothing below depth 1024";
    EXPECT_EQ(b->Zeilen().back().Tiefe, 1024);
    // A re-read of the expanded node at depth 1024 lists its direct children.
    b->Aktualisiere(kette[1024]);
    EXPECT_EQ(b->Zeilen().size(), 1026u);
    EXPECT_EQ(b->Zeilen().back().Tiefe, 1025);
    b->SetzeAufgeklappt(wurzel, false);
    EXPECT_EQ(b->Zeilen().size(), 1u);

    auto breit = NeuerOrdner("breit");
    std::vector<Objekt> alle;
    // The same collapsed folder is added a million times, so each entry gives one row and no
    // further folders are created.
    for (int i = 0; i < 1000000; ++i)
        breit->kinder->Add(wurzel);
    wurzeln->Add(breit);
    b->SetzeAufgeklappt(breit, true);
    // The two roots plus one million children.
    EXPECT_EQ(b->Zeilen().size(), 1000002u);
    b->SetzeAufgeklappt(breit, false);
    EXPECT_EQ(b->Zeilen().size(), 2u);
}

TEST(TreeView, eine_kinderliste_die_sich_beim_lesen_aendert_wird_danach_neu_gelesen)
{
    // The children function adds "Neu" to a watched list on its n-th call
    // after arming: the announcement comes while the rows are being read.
    Postfachordner p;
    p.konto->offen = true;
    p.eingang->offen = true;
    std::shared_ptr<ObservableCollection> ziel;
    int rest = 0;
    auto daten = std::make_shared<Baumdaten<Ordner>>([&](const std::shared_ptr<Ordner>& o) -> std::shared_ptr<IListe> {
        // Counts down only while ziel is set. The exchange clears ziel before Add runs, so a
        // nested call during the announcement neither counts nor adds again.
        if (ziel && --rest == 0)
            std::exchange(ziel, nullptr)->Add(NeuerOrdner("Neu"));
        return o->kinder;
    });
    daten->Aufgeklappt = Ordnerdaten()->Aufgeklappt;
    auto b = Neu<TreeView>();
    b->SetBaum(daten);
    b->SetItemsSource(p.wurzeln);
    ASSERT_EQ(Zeilen(*b),
        (std::vector<std::string>{"Konto/0", "Eingang/1", "Rechnungen/2", "Reisen/2", "Gesendet/1", "Archiv/0"}));

    // In a rebuild, Konto's list grows while its child Eingang's list is
    // read: Konto is watched by then and its count already taken.
    ziel = p.konto->kinder;
    // Konto's list is asked for first and Eingang's second, so the addition falls into the second
    // call.
    rest = 2;
    b->Neuaufbau();
    EXPECT_EQ(Zeilen(*b), (std::vector<std::string>{"Konto/0", "Eingang/1", "Rechnungen/2", "Reisen/2", "Gesendet/1",
                              "Neu/1", "Archiv/0"}));

    // In a re-read, the same.
    ziel = p.konto->kinder;
    rest = 2;
    b->Aktualisiere(p.konto);
    // The first Neu is still in Konto's list from the rebuild, and this run appends another after
    // it.
    EXPECT_EQ(Zeilen(*b),
        (std::vector<std::string>{"Konto/0", "Eingang/1", "Rechnungen/2", "Reisen/2", "Gesendet/1", "Neu/1", "Neu/1",
            "Archiv/0"}));
    EXPECT_EQ(b->AnzahlAbos(), 2u) << "Konto's and Eingang's lists, each once";
}

TEST(TreeView, fremder_thread_meldet_und_liest_auf_dem_ui_thread_neu)
{
    const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    const std::int32_t ui = AktuelleThreadId();
    std::vector<std::int32_t> meldeThreads;
    Meldefaenger f;
    // Records the thread on which each report arrives, next to the catcher that collects the
    // texts.
    const EreignisToken token = Anwendung::UnhandledException().Add(
        [&](UnbehandelteAusnahmeEventArgs&) { meldeThreads.push_back(AktuelleThreadId()); });
    {
        Postfach p;
        // Only the list of an expanded node is watched; with Archiv collapsed the additions below
        // would announce nothing to the tree.
        p.baum->SetzeAufgeklappt(p.archiv, true);
        std::int32_t fremd = 0;
        // join ends the foreign thread before the checks, so the row count is read without a race
        // and both announcements have already been made.
        std::thread([&] {
            fremd = AktuelleThreadId();
            p.archiv->Neu("2026");
            p.archiv->Neu("2027");
        }).join();
        EXPECT_EQ(p.baum->Zeilen().size(), 3u) << "nothing is read on the foreign thread";
        EXPECT_TRUE(f.Meldungen.empty()) << "nor reported there";
        // Runs the work that the announcements posted, on the thread that owns the tree.
        dispatcher->Abarbeiten();
        EXPECT_EQ(Zeilen(*p.baum), (std::vector<std::string>{"Konto/0", "Archiv/0", "2025/1", "2026/1", "2027/1"}));
        ASSERT_EQ(f.Meldungen.size(), 2u);
        EXPECT_EQ(f.Meldungen[0], "Eine Kinderliste hat auf Thread " + std::to_string(fremd)
                + " gemeldet; der Knoten wird auf dem Thread des Controls neu gelesen.");
        // Round brackets give two entries that both hold ui; braces would build a list of the
        // values 2 and ui.
        EXPECT_EQ(meldeThreads, std::vector<std::int32_t>(2, ui));

        // The tree gone before the posted work runs: the work finds nothing.
        auto archiv = p.archiv;
        std::thread([&] { archiv->Neu("2028"); }).join();
        // Drops the tree between posting and running, so the queued work must not rely on it still
        // existing.
        p.baum.reset();
        dispatcher->Abarbeiten();
        std::thread([&] { archiv->Neu("2029"); }).join();
        EXPECT_TRUE(archiv->kinder->CollectionChanged().Empty()) << "the tree let go of the list";
    }
    // The handler refers to locals of this test, so it has to leave the global event before they
    // go out of scope.
    Anwendung::UnhandledException().Remove(token);
    dispatcher->Dispose();
}

}
}
