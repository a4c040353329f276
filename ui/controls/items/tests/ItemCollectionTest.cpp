/*
 * Checks the item list of a control in its two states: filled locally through Add, Insert, Set and
 * RemoveAt, or following a source given to SetItemsSource. Most steps are judged by the contents,
 * copied out by Inhalt, and by the change records that Mitschrift gathers from CollectionChanged.
 * The source tests change a source, let it report and compare what the control then holds and
 * announces. Where a source fails or is too long, Meldefaenger collects the report; with Nehmen
 * set to false the same failure reaches the caller as an exception.
 */
#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/tests/Quellen.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/styling/tests/Meldefaenger.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// The target starts empty, so CopyTo has to make the room itself. The result then has exactly as
// many entries as the list, and a plain comparison also catches surplus items.
std::vector<Objekt> Inhalt(const ItemCollection& items)
{
    std::vector<Objekt> v;
    items.CopyTo(&v, 0);
    return v;
}

// Records changes from construction to destruction. The handler holds this object's address, so it
// must not be copied or moved, and the collection must outlive it because the destructor
// unsubscribes there. Declaring it after the control gives that order.
struct Mitschrift {
    explicit Mitschrift(ItemCollection& items)
        : m_items(items)
        , m_token(items.CollectionChanged().Add([this](const Sammlungsaenderung& e) { Gesehen.push_back(e); }))
    {
    }
    ~Mitschrift() { m_items.CollectionChanged().Remove(m_token); }
    ItemCollection& m_items;
    EreignisToken m_token;
    std::vector<Sammlungsaenderung> Gesehen;
};

TEST(ItemCollection, lokale_liste_meldet_jede_aenderung_mit_index)
{
    auto control = Neu<ItemsControl>();
    ItemCollection& items = control->Items();
    Mitschrift m(items);

    items.Clear();
    EXPECT_TRUE(m.Gesehen.empty()) << "Clear on an empty list announces nothing";

    // The contents run [a], [a b], [a x b], [y x b], [y x]. That makes five records, as the Clear
    // before them added none.
    EXPECT_EQ(items.Add(Text("a")), 0);
    EXPECT_EQ(items.Add(Text("b")), 1);
    items.Insert(1, Text("x"));
    items.Set(0, Text("y"));
    items.RemoveAt(2);
    EXPECT_EQ(Inhalt(items), Texte({"y", "x"}));
    EXPECT_TRUE(control->HasItems());
    ASSERT_EQ(m.Gesehen.size(), 5u);
    EXPECT_TRUE(Gleich(m.Gesehen[1], Sammlungsaenderung::Hinzu(Text("b"), 1))) << m.Gesehen[1].ToString();
    EXPECT_TRUE(Gleich(m.Gesehen[2], Sammlungsaenderung::Hinzu(Text("x"), 1))) << m.Gesehen[2].ToString();
    // A replacement record names the new item first and the old one second.
    EXPECT_TRUE(Gleich(m.Gesehen[3], Sammlungsaenderung::Ersetzt(Text("y"), Text("a"), 0))) << m.Gesehen[3].ToString();
    // "b" was added at index 1, but the insertion of "x" pushed it to 2, and its removal is
    // reported there.
    EXPECT_TRUE(Gleich(m.Gesehen[4], Sammlungsaenderung::Weg(Text("b"), 2))) << m.Gesehen[4].ToString();

    // Two items are left, so 0 and 1 are valid and these are the nearest indexes outside on either
    // side.
    for (std::int32_t falsch : {-1, 2}) {
        try {
            (void)items[falsch];
            ADD_FAILURE() << falsch;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "index");
            EXPECT_STREQ(e.what(), "Index ausserhalb der Elemente.");
        }
        EXPECT_THROW(items.RemoveAt(falsch), ArgumentOutOfRangeException);
    }
    // With two items, 3 lies beyond even the position just after the last one.
    EXPECT_THROW(items.Insert(3, Text("z")), ArgumentOutOfRangeException);
    EXPECT_THROW(items.CopyTo(nullptr, 0), ArgumentNullException);
    items.Clear();
    // Emptying a filled list is announced as a Reset, not as removals.
    EXPECT_EQ(m.Gesehen.back().Art, Aenderungsart::Reset);
    EXPECT_FALSE(control->HasItems());
}

TEST(ItemCollection, quelle_nur_ueber_leere_liste_und_dann_nur_lesbar)
{
    auto control = Neu<ItemsControl>();
    ItemCollection& items = control->Items();
    items.Add(Text("lokal"));
    auto liste = std::make_shared<ObservableCollection>();
    liste->Add(Text("q"));
    try {
        control->SetItemsSource(liste);
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Items ist nicht leer: vor dem Setzen von ItemsSource zuerst Items leeren.");
    }
    // The refused list is taken off the property first, so the second attempt starts from an unset
    // value.
    control->ClearValue(ItemsControl::ItemsSourceProperty());
    items.Clear();
    control->SetItemsSource(liste);
    EXPECT_EQ(Inhalt(items), Texte({"q"}));
    EXPECT_TRUE(items.IsReadOnly() && items.IsFixedSize());
    // While a source is set the list can only change through it; Add and Clear are both refused.
    try {
        items.Add(Text("x"));
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "ItemsSource ist gesetzt: die Elemente sind nur lesbar.");
    }
    EXPECT_THROW(items.Clear(), InvalidOperationException);

    // One source replaces another without an empty local list; none shows
    // the local list again.
    control->SetItemsSource(std::make_shared<Aufzaehlung>(Texte({"k1", "k2"})));
    EXPECT_EQ(Inhalt(items), Texte({"k1", "k2"}));
    // The local list was emptied before the source was set, so what comes back is empty and can be
    // written to again.
    control->SetItemsSource(nullptr);
    EXPECT_FALSE(items.IsReadOnly());
    EXPECT_TRUE(Inhalt(items).empty());
}

TEST(ItemCollection, aufzaehler_endet_am_neuen_ende_und_scheitert_nach_aenderung)
{
    auto control = Neu<ItemsControl>();
    ItemCollection& items = control->Items();
    for (const char* t : {"a", "b", "c"})
        items.Add(Text(t));

    // Two steps put the walk on index 1. Removing "c" leaves two items, so the next position, 2,
    // is the end. The end is recognised before the change is, hence false and no exception.
    auto kurz = items.GetEnumerator();
    ASSERT_TRUE(kurz.MoveNext());
    ASSERT_TRUE(kurz.MoveNext());
    items.RemoveAt(2);
    EXPECT_FALSE(kurz.MoveNext()) << "at the new end the walk simply ends";

    // The list is [a b] and the walk stands on index 0. After "d" is added the next position, 1,
    // is still inside, so here the change makes the step fail.
    auto lang = items.GetEnumerator();
    ASSERT_TRUE(lang.MoveNext());
    items.Add(Text("d"));
    try {
        lang.MoveNext();
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Die Elemente wurden während der Aufzählung geändert.");
    }
}

// A copied source applies each complete record in place; anything it cannot
// apply becomes a fresh copy and one Reset.
TEST(ItemCollection, kopierte_quelle_folgt_ihren_meldungen)
{
    const auto eins = [](std::initializer_list<const char*> t) {
        return std::make_shared<const std::vector<Objekt>>(Texte(t));
    };
    // The field danach serves twice: as the source's contents at the moment it reports and as the
    // expected contents of the control. It must therefore agree with the record, or an in-place
    // change would give a different result.
    struct Fall {
        const char* name;
        std::vector<Objekt> danach;
        Sammlungsaenderung meldung;
        bool zurueckgesetzt;
    };
    // NeuerIndex keeps its default, so the record does not say where "x" belongs.
    const Sammlungsaenderung ohneIndex = [&] {
        Sammlungsaenderung e;
        e.Art = Aenderungsart::Add;
        e.NeueElemente = eins({"x"});
        return e;
    }();
    // Two items share one starting index: "x" goes to 1 and "y" to 2.
    const Sammlungsaenderung mehrere = [&] {
        Sammlungsaenderung e;
        e.Art = Aenderungsart::Add;
        e.NeueElemente = eins({"x", "y"});
        e.NeuerIndex = 1;
        return e;
    }();
    // Begins as a valid one-for-one replacement and then names two old items for one new one, so
    // the counts no longer match.
    const Sammlungsaenderung ungleichErsetzt = [&] {
        Sammlungsaenderung e = Sammlungsaenderung::Ersetzt(Text("x"), Text("b"), 1);
        e.AlteElemente = eins({"b", "c"});
        return e;
    }();
    // Every case starts from [a b c]. Index 3 is the end and still valid for an add, while 4 is
    // past it. A move names the new index before the old: 2, 0 takes "a" from the front and gives
    // [b c a]. The contents come out right on either path, so only the Reset flag shows whether
    // the record was applied or the source was read again.
    const Fall faelle[] = {
        {"add", Texte({"a", "x", "b", "c"}), Sammlungsaenderung::Hinzu(Text("x"), 1), false},
        {"add at the end", Texte({"a", "b", "c", "x"}), Sammlungsaenderung::Hinzu(Text("x"), 3), false},
        {"add past the end", Texte({"a", "b", "c", "x"}), Sammlungsaenderung::Hinzu(Text("x"), 4), true},
        {"several items", Texte({"a", "x", "y", "b", "c"}), mehrere, false},
        {"no index", Texte({"a", "b", "c", "x"}), ohneIndex, true},
        {"remove", Texte({"a", "c"}), Sammlungsaenderung::Weg(Text("b"), 1), false},
        {"remove out of range", Texte({"a", "b"}), Sammlungsaenderung::Weg(Text("c"), 3), true},
        {"replace", Texte({"a", "x", "c"}), Sammlungsaenderung::Ersetzt(Text("x"), Text("b"), 1), false},
        {"replace with unequal lists", Texte({"a", "x", "c"}), ungleichErsetzt, true},
        {"move", Texte({"b", "c", "a"}), Sammlungsaenderung::Verschoben(Text("a"), 2, 0), false},
        {"move past the end", Texte({"b", "c", "a"}), Sammlungsaenderung::Verschoben(Text("a"), 3, 0), true},
        {"reset", Texte({"z"}), Sammlungsaenderung::Zurueckgesetzt(), true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto control = Neu<ItemsControl>();
        auto quelle = std::make_shared<Aufzaehlung>(Texte({"a", "b", "c"}));
        control->SetItemsSource(quelle);
        Mitschrift m(control->Items());
        // The source changes silently first and reports afterwards, so a fresh copy taken during
        // the report already finds the new contents.
        quelle->Elemente = f.danach;
        quelle->Melde(f.meldung);
        EXPECT_EQ(Inhalt(control->Items()), f.danach);
        ASSERT_EQ(m.Gesehen.size(), 1u);
        EXPECT_EQ(m.Gesehen[0].Art == Aenderungsart::Reset, f.zurueckgesetzt);
        EXPECT_EQ(quelle->Offen, 0) << "every walk released";
    }
}

TEST(ItemCollection, veraltete_meldung_und_verlorenes_control)
{
    auto quelle = std::make_shared<ObservableCollection>();
    auto control = Neu<ItemsControl>();
    control->SetItemsSource(quelle);
    Mitschrift m(control->Items());
    control->SetItemsSource(std::make_shared<ObservableCollection>());
    // Changing the source is itself announced, so the record is emptied before the old source
    // reports.
    m.Gesehen.clear();
    quelle->Add(Text("alt"));
    EXPECT_TRUE(m.Gesehen.empty()) << "a source no longer set is not followed";

    // The test keeps its own reference, so this source outlives the control. The forwarder is gone
    // from it by its next report at the latest.
    auto lang = std::make_shared<Aufzaehlung>();
    auto zweites = Neu<ItemsControl>();
    zweites->SetItemsSource(lang);
    EXPECT_FALSE(lang->CollectionChanged().Empty());
    zweites.reset();
    lang->Melde(Sammlungsaenderung::Zurueckgesetzt());
    EXPECT_TRUE(lang->CollectionChanged().Empty()) << "the forwarder let go of the long-lived source";
}

TEST(ItemCollection, fehler_der_quelle_werden_gemeldet)
{
    Meldefaenger nimmt;
    auto control = Neu<ItemsControl>();
    control->SetItemsSource(std::make_shared<KaputteListe>());
    ItemCollection& items = control->Items();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(items.IndexOf(Text("a")), -1);

    auto quelle = std::make_shared<Aufzaehlung>(Texte({"a", "b", "c"}));
    // The walk fails once two of the three items are read, which leaves "a" and "b".
    quelle->WirftNach = 2;
    control->SetItemsSource(quelle);
    EXPECT_EQ(Inhalt(items), Texte({"a", "b"})) << "taken, what was read stays";
    EXPECT_EQ(quelle->Offen, 0);
    EXPECT_EQ(nimmt.Meldungen.back(), "Quelle kaputt");

    // The source still fails after two items. The old copy survives instead of [x y], so the new
    // items must not replace it until the walk has ended or its failure has been taken.
    nimmt.Nehmen = false;
    quelle->Elemente = Texte({"x", "y", "z"});
    EXPECT_THROW(control->Items().Neuaufbau(), InvalidOperationException);
    EXPECT_EQ(Inhalt(items), Texte({"a", "b"})) << "a failed walk not taken leaves the copy";
    EXPECT_EQ(quelle->Offen, 0);
}

// The copy holds at most 10,000,000 items; an indexed list is never capped.
TEST(ItemCollection, kopie_hat_einen_deckel)
{
    Meldefaenger nimmt;
    auto control = Neu<ItemsControl>();
    const Objekt eins = Text("eins");
    // Exactly as many items as the cap allows must pass without a report; only the one beyond it
    // counts as too many.
    control->SetItemsSource(std::make_shared<Wiederholung>(eins, ItemCollection::kKopieDeckel));
    EXPECT_EQ(control->Items().Count(), ItemCollection::kKopieDeckel);
    EXPECT_TRUE(nimmt.Meldungen.empty());

    control->SetItemsSource(std::make_shared<Wiederholung>(eins, ItemCollection::kKopieDeckel + 1));
    EXPECT_EQ(control->Items().Count(), ItemCollection::kKopieDeckel);
    ASSERT_EQ(nimmt.Meldungen.size(), 1u);
    EXPECT_EQ(nimmt.Meldungen[0], "Die Quelle hat mehr als 10000000 Elemente; der Rest wird nicht gezeigt (eine "
                                  "IList wird ohne Deckel gelesen).");
    control->SetItemsSource(nullptr);

    // Nobody takes the report now, so the surplus item makes SetItemsSource itself fail.
    nimmt.Nehmen = false;
    EXPECT_THROW(control->SetItemsSource(std::make_shared<Wiederholung>(eins, ItemCollection::kKopieDeckel + 1)),
        InvalidOperationException);
}

}
}
