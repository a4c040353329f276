/*
 * Checks how inheriting values travel along parent links. Attaching an object makes it pull the
 * values set above it, setting a value pushes it down to the descendants, and detaching clears
 * what was inherited. The tests build trees of Knoten, use Changed handlers to record who was told
 * and in which order, and also cover refused links, failing handlers and the child snapshots that
 * let the tree change during a walk.
 */
#include "TestBaum.h"

#include <tuple>

namespace Zerant::UI::Test {
namespace {

// A type of its own, so that EXPECT_THROW can tell the handler's exception from one the property
// system raises.
struct Fehler : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(Vererbung, cycles_are_refused_and_leave_the_old_parent)
{
    auto kette = Kette(3);
    // Tries the object itself first, then its grandchild.
    for (const auto& neuerEltern : {kette[0], kette[2]}) {
        try {
            kette[0]->SetzeVererbungsEltern(neuerEltern.get());
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "Ein Objekt kann nicht von sich selbst oder einem seiner Nachkommen erben.");
        }
    }
    EXPECT_EQ(kette[0]->VererbungsEltern(), nullptr);
    EXPECT_EQ(kette[2]->VererbungsEltern(), kette[1].get());
}

TEST(Vererbung, depth_limit_counts_ancestors_and_the_subtree)
{
    auto oben = Kette(1000);
    // 1000 levels above plus 24 make exactly 1024, which is allowed; 25 make 1025. The whole moved
    // subtree counts, not just its top node.
    for (int ebenen : {24, 25}) {
        SCOPED_TRACE(ebenen);
        auto unten = Kette(ebenen);
        if (ebenen == 24) {
            unten[0]->SetzeVererbungsEltern(oben.back().get());
            EXPECT_EQ(unten[0]->VererbungsEltern(), oben.back().get());
            continue;
        }
        try {
            unten[0]->SetzeVererbungsEltern(oben.back().get());
            ADD_FAILURE();
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "eltern");
            EXPECT_STREQ(e.what(), "Der Baum wäre tiefer als 1024 Ebenen.");
        }
        EXPECT_EQ(unten[0]->VererbungsEltern(), nullptr);
    }
}

TEST(Vererbung, chain_of_1024_receives_the_top_value)
{
    auto& p = Eigenschaft<int>({.Inherits = true});
    auto kette = Kette(1024);
    // The second argument is the level of the starting node, so counting from 1 gives the number
    // of nodes in the chain.
    EXPECT_EQ(ZerantObject::Hoehe(*kette[0], 1), 1024);
    kette[0]->SetValue(p, 42);
    EXPECT_EQ(kette.back()->GetValue(p), 42);
    // A single node below the last one would be level 1025.
    EXPECT_THROW(Neu<Knoten>()->SetzeVererbungsEltern(kette.back().get()), ArgumentException);
    kette[0]->ClearValue(p);
    EXPECT_EQ(kette.back()->GetValue(p), 0);
    // Clearing at the top removes the inherited level from the store further down; it does not
    // leave a 0 there.
    EXPECT_FALSE(kette.back()->Finde(p)->Hat(Vorrang::Geerbt));
}

TEST(Vererbung, new_parent_pulls_only_set_values)
{
    int changed = 0;
    auto& gesetzt = Eigenschaft<int>(
        {.Changed = [&](ZerantObject&, const int&, const int&) { ++changed; }, .Inherits = true});
    auto& nurStandard = Eigenschaft<int>({.DefaultValue = 1, .Inherits = true});
    // Gives eltern a default of 5. A default is not a set value, so kind must keep its own 1 and
    // not even get a store.
    nurStandard.OverrideMetadata(&Knoten::kTyp, 5);
    auto eltern = Neu<Knoten>();
    auto kind = Neu<KlasseA>();
    eltern->SetValue(gesetzt, 3);
    kind->SetzeVererbungsEltern(eltern.get());
    EXPECT_EQ(kind->GetValue(gesetzt), 3);
    EXPECT_EQ(kind->GetValue(nurStandard), 1);
    EXPECT_EQ(kind->Finde(nurStandard), nullptr);
    // One call for eltern when it was set to 3, one for kind when it inherited the 3.
    EXPECT_EQ(changed, 2);

    // The same parent again: re-inherited, nothing changed, nobody called.
    kind->SetzeVererbungsEltern(eltern.get());
    EXPECT_EQ(changed, 2);

    // Style wins over the inherited 3, so losing the parent removes that level without changing
    // the visible 8.
    kind->SetValue(gesetzt, 8, Vorrang::Style);
    kind->SetzeVererbungsEltern(nullptr);
    EXPECT_FALSE(kind->Finde(gesetzt)->Hat(Vorrang::Geerbt));
    EXPECT_EQ(kind->GetValue(gesetzt), 8);
}

TEST(Vererbung, failing_handler_during_re_inheritance)
{
    for (bool nimmt : {false, true}) {
        SCOPED_TRACE(nimmt);
        auto kind = Neu<Knoten>();
        // Throws for kind only, so setting the value on eltern below still succeeds.
        auto& wirft = Eigenschaft<int>({.Changed = [&](ZerantObject& o, const int&, const int&) {
                                            if (&o == kind.get())
                                                throw Fehler("erben");
                                        },
            .Inherits = true});
        auto& danach = Eigenschaft<int>({.Inherits = true});
        auto eltern = Neu<Knoten>();
        eltern->SetValue(wirft, 1);
        eltern->SetValue(danach, 2);
        // In both rounds the failure is reported once; only when nobody takes it does it also
        // reach the caller. Either way the new parent stays and danach, which comes after the
        // failing property, is still inherited.
        Meldefaenger faenger(nimmt);
        if (nimmt)
            kind->SetzeVererbungsEltern(eltern.get());
        else
            EXPECT_THROW(kind->SetzeVererbungsEltern(eltern.get()), Fehler);
        EXPECT_EQ(faenger.gemeldet.size(), 1u);
        EXPECT_EQ(kind->VererbungsEltern(), eltern.get());
        EXPECT_EQ(kind->GetValue(wirft), 1);
        EXPECT_EQ(kind->GetValue(danach), 2);
    }
}

TEST(Vererbung, plain_object_has_no_children)
{
    auto o = Neu<Basis>();
    EXPECT_EQ(o->VererbungsKinderAnzahl(), 0);
    for (std::int32_t i : {-1, 0, 3}) {
        try {
            o->VererbungsKind(i);
            ADD_FAILURE();
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "index");
        }
    }
    // Without children the height is the starting level itself.
    EXPECT_EQ(ZerantObject::Hoehe(*o, 7), 7);
    EXPECT_EQ(o->NimmVererbungsStand().Elemente, nullptr);
}

TEST(Vererbung, snapshot_bounds_and_give_back)
{
    auto eltern = Neu<Knoten>();
    auto kind = Neu<Knoten>();
    eltern->FuegeHinzu(kind);
    KinderStand stand = eltern->NimmVererbungsStand();
    // Taken on the owner's thread and without overlays, so the snapshot counts as outstanding
    // until Dispose gives it back.
    EXPECT_EQ(eltern->Ausstehend(), 1);
    EXPECT_EQ(stand.Item(0), kind.get());
    for (std::int32_t i : {-1, 1})
        EXPECT_THROW(stand.Item(i), ArgumentOutOfRangeException);
    stand.Dispose();
    EXPECT_EQ(eltern->Ausstehend(), 0);
    const int rueckgaben = eltern->Rueckgaben();
    KinderStand ohneMarke = stand;
    // A snapshot with mark 0 was never counted, so Dispose must not call back into eltern.
    ohneMarke.Marke = 0;
    ohneMarke.Dispose();
    EXPECT_EQ(eltern->Rueckgaben(), rueckgaben);
}

TEST(Vererbung, child_added_during_a_push_does_not_disturb_the_walk)
{
    auto eltern = Neu<Knoten>();
    std::vector<std::shared_ptr<Knoten>> neue;
    // A node added here pulls the 1 and raises Changed itself, so the limit of three is what ends
    // the chain. Testing for n == 1 keeps the later push of 2 from adding more.
    auto& p = Eigenschaft<int>({.Changed = [&](ZerantObject& o, const int&, const int& n) {
                                    if (&o != eltern.get() && n == 1 && neue.size() < 3) {
                                        neue.push_back(Neu<Knoten>());
                                        eltern->FuegeHinzu(neue.back());
                                    }
                                },
        .Inherits = true});
    std::vector<std::shared_ptr<Knoten>> kinder;
    for (int i = 0; i < 3; ++i) {
        kinder.push_back(Neu<Knoten>());
        eltern->FuegeHinzu(kinder.back());
    }
    // Adding a child while a snapshot is out copies the child array, so a walk over the old array
    // still sees its three children.
    eltern->SetValue(p, 1);
    for (const auto& k : kinder)
        EXPECT_EQ(k->GetValue(p), 1);
    for (const auto& k : neue)
        EXPECT_EQ(k->GetValue(p), 1); // pulled when added
    EXPECT_EQ(eltern->Ausstehend(), 0);
    // This time the added nodes get their value by the push and not by being attached.
    eltern->SetValue(p, 2);
    for (const auto& k : neue)
        EXPECT_EQ(k->GetValue(p), 2);
}

TEST(Vererbung, removing_a_child_clears_what_it_inherited_down_its_subtree)
{
    auto& p = Eigenschaft<int>({.Inherits = true});
    auto kette = Kette(4);
    kette[0]->SetValue(p, 6);
    EXPECT_EQ(kette[3]->GetValue(p), 6);
    // Only kette[1] loses its parent; the nodes below stay linked to it, so the clearing has to
    // travel down to kette[3].
    kette[0]->Entferne(kette[1]);
    EXPECT_EQ(kette[1]->GetValue(p), 0);
    EXPECT_EQ(kette[3]->GetValue(p), 0);
}

// Only what the old parent handed down or the new one hands down changes,
// property by property in registration order, and a store a handler adds
// on the way does not throw the walk off.
TEST(Vererbung, moving_to_another_parent_changes_exactly_the_handed_down_values_in_order)
{
    auto kind = Neu<Knoten>();
    std::vector<int> reihe;
    std::vector<ZerantProperty<int>*> p;
    // Registered before the six properties, so its index is lower than theirs. When handler 1 sets
    // it during the second move, its store goes in ahead of the entries being walked and shifts
    // them.
    auto& nebenbei = Eigenschaft<int>();
    for (int i = 0; i < 6; ++i) {
        p.push_back(&Eigenschaft<int>({.Changed =
                                           [&, i](ZerantObject& o, const int&, const int&) {
                                               if (&o != kind.get())
                                                   return;
                                               reihe.push_back(i);
                                               if (i == 1)
                                                   kind->SetValue(nebenbei, 9);
                                           },
            .Inherits = true}));
    }
    auto& erbtNicht = Eigenschaft<int>();
    auto alt = Neu<Knoten>();
    auto neu = Neu<Knoten>();
    for (const auto& [eltern, i, wert] : {std::tuple{alt, 0, 10}, {alt, 2, 20}, {alt, 3, 30}, {neu, 1, 11},
             {neu, 3, 31}, {neu, 5, 51}})
        eltern->SetValue(*p[static_cast<std::size_t>(i)], wert);
    alt->SetValue(erbtNicht, 1);
    // Leaves neu without a value for p[4] although one was set before, so there is nothing to hand
    // down.
    neu->SetValue(*p[4], 0);
    neu->ClearValue(*p[4]);
    kind->SetValue(*p[4], 44);

    // Setting 44 on kind has already recorded a 4.
    reihe.clear();
    kind->SetzeVererbungsEltern(alt.get());
    EXPECT_EQ(reihe, (std::vector<int>{0, 2, 3}));
    reihe.clear();
    kind->SetzeVererbungsEltern(neu.get());
    // 0 and 2 fall back to the default, 1 and 5 are new, and 3 goes from 30 to 31. Property 4 is
    // silent because neither parent hands it down.
    EXPECT_EQ(reihe, (std::vector<int>{0, 1, 2, 3, 5}));
    const int erwartet[] = {0, 11, 0, 31, 44, 51};
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(kind->GetValue(*p[i]), erwartet[i]) << i;
    // The store for p[0] remains, but without its inherited level.
    EXPECT_FALSE(kind->Finde(*p[0])->Hat(Vorrang::Geerbt));
    EXPECT_EQ(kind->GetValue(nebenbei), 9);
    // A property that does not inherit leaves no store in the child, even though alt had a value
    // for it.
    EXPECT_EQ(kind->Finde(erbtNicht), nullptr);
    const auto speicher = kind->Speicher();
    EXPECT_TRUE(std::is_sorted(speicher.begin(), speicher.end(),
        [](const ZerantObject::Eintrag& a, const ZerantObject::Eintrag& b) { return a.Index < b.Index; }));

    reihe.clear();
    kind->SetzeVererbungsEltern(nullptr);
    // Exactly what neu had handed down is cleared; the local 44 stays.
    EXPECT_EQ(reihe, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(kind->GetValue(*p[4]), 44);
}

}
}
