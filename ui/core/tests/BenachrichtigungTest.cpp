/*
 * Pins down what happens when a property value changes: the Changed callback runs first, then the
 * subscribers of that object, then the value is pushed to children and overlays, which go through
 * the same steps. The failure tests let a callback or a coerce throw at one point of this path and
 * check who still gets the value, how often the application hears of it and which exception
 * reaches the caller. SignalArgs keeps the nesting depth and the mark that an exception was
 * already reported. The Abonnement tests cover the tokens that hold a subscription.
 */
#include "TestBaum.h"

#include <thread>

namespace Zerant::UI::Test {
namespace {

struct Fehler : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(Benachrichtigung, callback_then_subscribers_then_children)
{
    std::vector<std::string> ablauf;
    auto& p = Eigenschaft<int>({.Changed = [&](ZerantObject& o, const int& alt, const int& neu) {
                                    ablauf.push_back(fmt::format("changed {} {}->{}", o.LaufzeitTyp().Name(), alt, neu));
                                },
        .Inherits = true});
    auto eltern = Neu<Knoten>();
    auto kind = Neu<Knoten>();
    eltern->FuegeHinzu(kind);
    ablauf.clear();
    auto a1 = eltern->Abonniere<int>(p, [&](ZerantObject&, const int&, const int& n) { ablauf.push_back(fmt::format("sub1 {}", n)); });
    auto a2 = eltern->Abonniere(p, [&] { ablauf.push_back("sub2"); });
    auto k = kind->Abonniere(p, [&] { ablauf.push_back("kind"); });
    eltern->SetValue(p, 5);
    // The child's callback and subscriber run after both subscribers of the parent, so a parent is
    // finished with its own observers before the push goes down.
    const std::vector<std::string> erwartet = {"changed Knoten 0->5", "sub1 5", "sub2", "changed Knoten 0->5", "kind"};
    EXPECT_EQ(ablauf, erwartet);
    EXPECT_EQ(kind->GetValue(p), 5);
    EXPECT_TRUE(kind->Finde(p)->Hat(Vorrang::Geerbt));
    EXPECT_EQ(eltern->Ausstehend(), 0);

    ablauf.clear();
    // Writing the value already held, or clearing a level that holds nothing, leaves the effective
    // value at 5 and must notify nobody.
    eltern->SetValue(p, 5);
    eltern->ClearValue(p, Vorrang::Style);
    EXPECT_TRUE(ablauf.empty());
}

TEST(Benachrichtigung, throwing_callback_skips_subscribers_but_not_children)
{
    // Both outcomes of a report are played through: with false the exception comes out of
    // SetValue, with true the application has taken it and SetValue returns normally.
    for (bool nimmt : {false, true}) {
        SCOPED_TRACE(nimmt);
        auto eltern = Neu<Knoten>();
        int subscriber = 0;
        // The callback compares with eltern, so the parent has to exist before the property, while
        // the child can come later.
        auto& p = Eigenschaft<int>({.Changed = [&](ZerantObject& o, const int&, const int&) {
                                        if (&o == eltern.get())
                                            throw Fehler("changed");
                                    },
            .Inherits = true});
        auto kind = Neu<Knoten>();
        eltern->FuegeHinzu(kind);
        auto a1 = eltern->Abonniere(p, [&] { ++subscriber; });
        auto a2 = eltern->Abonniere(p, [&] { ++subscriber; });
        Meldefaenger faenger(nimmt);
        if (nimmt)
            eltern->SetValue(p, 1);
        else
            EXPECT_THROW(eltern->SetValue(p, 1), Fehler);
        EXPECT_EQ(subscriber, 0);
        EXPECT_EQ(eltern->GetValue(p), 1);
        // The value was stored before the callback threw, and the push to the child still took
        // place.
        EXPECT_EQ(kind->GetValue(p), 1);
        EXPECT_EQ(faenger.gemeldet.size(), 1u);
        EXPECT_EQ(SignalArgs::Verschachtelung(), 0);
        EXPECT_FALSE(SignalArgs::Gemeldet());
        // The local value 1 outranks the style value, so the effective value does not change. If
        // it did, the callback would throw again here.
        eltern->SetValue(p, 2, Vorrang::Style);
        EXPECT_EQ(subscriber, 0);
    }
}

TEST(Benachrichtigung, each_child_failure_is_reported_once_and_the_first_is_thrown)
{
    std::vector<ZerantObject*> werfen;
    // The position in werfen becomes part of the message, which lets the test tell the failures
    // apart: the first child throws "kind 0", the second "kind 1".
    auto& p = Eigenschaft<int>({.Changed = [&](ZerantObject& o, const int&, const int&) {
                                    if (std::find(werfen.begin(), werfen.end(), &o) != werfen.end())
                                        throw Fehler(fmt::format("kind {}", std::find(werfen.begin(), werfen.end(), &o) - werfen.begin()));
                                },
        .Inherits = true});
    auto eltern = Neu<Knoten>();
    std::vector<std::shared_ptr<Knoten>> kinder;
    for (int i = 0; i < 3; ++i) {
        kinder.push_back(Neu<Knoten>());
        eltern->FuegeHinzu(kinder.back());
    }
    // Filled after the tree is built; the third child stays out of the list and shows that the
    // push goes on after two failures.
    werfen = {kinder[0].get(), kinder[1].get()};
    Meldefaenger faenger;
    try {
        eltern->SetValue(p, 7);
        ADD_FAILURE();
    } catch (const Fehler& e) {
        // Both failures are reported, but one SetValue can throw just one of them, and that is the
        // first.
        EXPECT_STREQ(e.what(), "kind 0");
    }
    ASSERT_EQ(faenger.gemeldet.size(), 2u);
    EXPECT_EQ(Nachricht(faenger.gemeldet[1]), "kind 1");
    for (const auto& k : kinder)
        EXPECT_EQ(k->GetValue(p), 7);
}

TEST(Benachrichtigung, child_of_another_parent_is_skipped_and_overlays_come_last)
{
    std::vector<ZerantObject*> reihenfolge;
    auto& p = Eigenschaft<int>(
        {.Changed = [&](ZerantObject& o, const int&, const int&) { reihenfolge.push_back(&o); }, .Inherits = true});
    auto element = Neu<Knoten>();
    auto ebene = Neu<Knoten>(); // the layer that holds the overlay as a child
    auto kind = Neu<Knoten>();
    auto overlay = Neu<Knoten>();
    ebene->FuegeHinzu(overlay);
    // The overlay now has two relations: ebene is its parent in the tree, element is the one that
    // opened it. Inheritance has to follow the opener.
    element->OeffneOverlay(overlay);
    element->FuegeHinzu(kind);
    ebene->SetValue(p, 1);
    // The push from ebene passes over the overlay, which still reads the default 0.
    EXPECT_EQ(overlay->GetValue(p), 0);
    reihenfolge.clear();
    element->SetValue(p, 2);
    // The overlay was opened before kind was added and still comes last, so the order does not
    // depend on when it was opened.
    const std::vector<ZerantObject*> erwartet = {element.get(), kind.get(), overlay.get()};
    EXPECT_EQ(reihenfolge, erwartet);
    EXPECT_EQ(element->Ausstehend(), 0);
}

// A type of its own, so that the child can have a different default from its parent.
class KindKnoten : public Knoten {
    ZERANT_TYP(KindKnoten, Knoten)
};

TEST(Benachrichtigung, clearing_the_parent_clears_the_child_instead_of_pushing_its_default)
{
    auto& p = Eigenschaft<int>({.DefaultValue = 1, .Inherits = true});
    // Three defaults are in play: 1 for the property, 2 for Knoten and 3 for KindKnoten. They
    // differ so that the final reading shows where it came from.
    p.OverrideMetadata(&Knoten::kTyp, 2);
    p.OverrideMetadata(&KindKnoten::kTyp, 3);
    auto eltern = Neu<Knoten>();
    auto kind = Neu<KindKnoten>();
    eltern->FuegeHinzu(kind);
    eltern->SetValue(p, 9);
    EXPECT_EQ(kind->GetValue(p), 9);
    eltern->ClearValue(p);
    EXPECT_EQ(eltern->GetValue(p), 2);
    // A parent that pushed its own default would leave 2 here. The inherited entry is removed
    // instead, and the child falls back to 3.
    EXPECT_EQ(kind->GetValue(p), 3);
    EXPECT_FALSE(kind->Finde(p)->Hat(Vorrang::Geerbt));
}

TEST(Benachrichtigung, throwing_coerce_in_a_child_during_the_push)
{
    for (bool nimmt : {false, true}) {
        SCOPED_TRACE(nimmt);
        ZerantObject* werfer = nullptr;
        int changed = 0;
        auto& p = Eigenschaft<int>({.Changed = [&](ZerantObject&, const int&, const int&) { ++changed; },
            .Coerce = [&](ZerantObject& o, const int& v) {
                if (&o == werfer && v == 2)
                    throw Fehler("coerce");
                return v;
            },
            .Inherits = true});
        auto eltern = Neu<Knoten>();
        auto kind = Neu<Knoten>();
        auto zweites = Neu<Knoten>();
        eltern->FuegeHinzu(kind);
        eltern->FuegeHinzu(zweites);
        eltern->SetValue(p, 1);
        // Armed after the value 1 has reached both children; the count starts anew for the same
        // reason.
        werfer = kind.get();
        changed = 0;
        Meldefaenger faenger(nimmt);
        if (nimmt)
            eltern->SetValue(p, 2);
        else
            EXPECT_THROW(eltern->SetValue(p, 2), Fehler);
        EXPECT_EQ(faenger.gemeldet.size(), 1u);
        EXPECT_EQ(kind->GetValue(p), 1);
        // The failed push leaves no trace in the child: the inherited entry still holds 1, just
        // like the effective value.
        EXPECT_EQ(kind->Finde(p)->Lies(Vorrang::Geerbt), 1);
        EXPECT_EQ(zweites->GetValue(p), 2);
        EXPECT_EQ(changed, 2); // parent and the second child

        // On the object itself the same failure is not reported.
        werfer = eltern.get();
        faenger.gemeldet.clear();
        // Moves the parent away from 2 first, otherwise the next write would change nothing.
        eltern->SetValue(p, 3);
        EXPECT_THROW(eltern->SetValue(p, 2), Fehler);
        EXPECT_TRUE(faenger.gemeldet.empty());
    }
}

TEST(Benachrichtigung, reported_exception_is_not_reported_again_in_the_same_scope)
{
    Meldefaenger faenger;
    const auto e = std::make_exception_ptr(Fehler("einmal"));
    // Two nested scopes stand for a notification inside another one. The mark belongs to the
    // outermost scope: leaving the inner one keeps it, so the second MeldeEinmal stays silent, and
    // leaving the outer one clears it.
    SignalArgs::Betrete();
    SignalArgs::Betrete();
    EXPECT_FALSE(SignalArgs::MeldeEinmal(e));
    SignalArgs::Verlasse();
    EXPECT_FALSE(SignalArgs::MeldeEinmal(e));
    EXPECT_EQ(faenger.gemeldet.size(), 1u);
    SignalArgs::Verlasse();
    EXPECT_FALSE(SignalArgs::Gemeldet());
    // With no scope open nothing is remembered, so the same exception is reported a second time.
    EXPECT_FALSE(SignalArgs::MeldeEinmal(e));
    EXPECT_EQ(faenger.gemeldet.size(), 2u);

    // Outside any scope: Verlasse stays at 0, MerkeUnbehandelt does nothing.
    SignalArgs::Verlasse();
    SignalArgs::Verlasse();
    EXPECT_EQ(SignalArgs::Verschachtelung(), 0);
    EXPECT_FALSE(SignalArgs::Gemeldet());
    SignalArgs::MerkeUnbehandelt(e);
    EXPECT_FALSE(SignalArgs::Gemeldet());
}

TEST(Benachrichtigung, nested_failure_surfacing_in_an_outer_handler_is_reported_once)
{
    // A handler of a sets b, whose handler throws and is not taken; the
    // exception leaves a's handler too, but is reported only once.
    auto& b = Eigenschaft<int>({.Changed = [](ZerantObject&, const int&, const int&) { throw Fehler("innen"); }});
    auto& a = Eigenschaft<int>(
        {.Changed = [&](ZerantObject& o, const int&, const int& n) { o.SetValue(b, n); }});
    auto o = Neu<Basis>();
    Meldefaenger faenger;
    EXPECT_THROW(o->SetValue(a, 1), Fehler);
    EXPECT_EQ(faenger.gemeldet.size(), 1u);
}

TEST(Abonnement, subscribing_creates_the_store_and_keeps_the_default)
{
    auto& p = Eigenschaft<int>({.DefaultValue = 4});
    auto o = Neu<Basis>();
    auto a = o->Abonniere(p, [] {});
    EXPECT_EQ(o->Speicher().size(), 1u);
    // The entry exists to carry the subscription, but its mask is empty: no level has a value, and
    // the default 4 still applies.
    EXPECT_EQ(o->Finde(p)->Maske(), 0);
    EXPECT_EQ(o->GetValue(p), 4);
}

TEST(Abonnement, order_and_removal)
{
    auto& p = Eigenschaft<int>();
    auto o = Neu<Basis>();
    std::string ablauf;
    // The same function subscribed twice gives two separate subscriptions. Disposing g1 ends one
    // of them, which turns "gg" into "g".
    Beobachter<int> gleich = [&](ZerantObject&, const int&, const int&) { ablauf += "g"; };
    auto a1 = o->Abonniere(p, [&] { ablauf += "1"; });
    auto a2 = o->Abonniere(p, [&] { ablauf += "2"; });
    auto a3 = o->Abonniere(p, [&] { ablauf += "3"; });
    auto g1 = o->Abonniere<int>(p, gleich);
    auto g2 = o->Abonniere<int>(p, gleich);
    o->SetValue(p, 1);
    EXPECT_EQ(ablauf, "123gg");
    a2.Dispose();
    g1.Dispose();
    ablauf.clear();
    o->SetValue(p, 2);
    EXPECT_EQ(ablauf, "13g");
    // Dispose twice, the second time even on another thread: nothing.
    a2.Dispose();
    // A token that has ended returns before the thread check; an active one would throw on a
    // foreign thread.
    std::thread([&] { EXPECT_NO_THROW(g1.Dispose()); }).join();
    // Destroying a token ends it; a write that changes nothing calls nobody.
    { auto weg = std::move(a3); }
    ablauf.clear();
    o->SetValue(p, 2);
    o->SetValue(p, 3);
    EXPECT_EQ(ablauf, "1g");
}

TEST(Abonnement, changes_during_a_notification_count_from_the_next_one)
{
    auto& p = Eigenschaft<int>();
    auto o = Neu<Basis>();
    std::string ablauf;
    Abmeldung spaeter;
    Abmeldung zweiter;
    // During the first notification this handler adds one subscriber and removes another. That
    // round still runs with the old list and gives "12"; the next one gives "1neu".
    auto erster = o->Abonniere(p, [&] {
        ablauf += "1";
        if (!spaeter.Aktiv())
            spaeter = o->Abonniere(p, [&] { ablauf += "neu"; });
        zweiter.Dispose();
    });
    zweiter = o->Abonniere(p, [&] { ablauf += "2"; });
    o->SetValue(p, 1);
    EXPECT_EQ(ablauf, "12");
    ablauf.clear();
    o->SetValue(p, 2);
    EXPECT_EQ(ablauf, "1neu");
}

TEST(Abonnement, foreign_thread_is_refused_before_a_store_exists)
{
    auto& p = Eigenschaft<int>();
    auto o = Neu<Basis>();
    auto token = o->Abonniere(p, [] {});
    std::thread([&] {
        // Uses a new property, so a store entry made before the thread check would raise the size
        // below from 1 to 2.
        EXPECT_THROW(o->Abonniere(Eigenschaft<int>(), [] {}), InvalidOperationException);
        EXPECT_THROW(token.Dispose(), InvalidOperationException);
    }).join();
    EXPECT_EQ(o->Speicher().size(), 1u);
    EXPECT_TRUE(token.Aktiv());
    EXPECT_THROW(o->Abonniere(p, std::function<void()>()), ArgumentNullException);
    EXPECT_THROW(o->Abonniere<int>(p, Beobachter<int>()), ArgumentNullException);
}

TEST(Abonnement, token_outliving_its_object_is_harmless)
{
    auto& p = Eigenschaft<int>();
    // Declared outside the block, so that it is disposed after its object is gone.
    Abmeldung token;
    {
        auto o = Neu<Basis>();
        token = o->Abonniere(p, [] {});
    }
    token.Dispose();
    EXPECT_FALSE(token.Aktiv());
}

}
}
