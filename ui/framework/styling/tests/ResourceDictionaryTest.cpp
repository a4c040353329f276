/*
 * Covers lookup, change reports and write rules of resource dictionaries, and how elements search
 * them up the tree. Dictionaries include one another through their merged lists, so the tests
 * build chains, rings and diamonds to reach the limits of that graph. Lookups run downwards from a
 * dictionary into its merged ones, while change reports run upwards to those that include it.
 * Nearly all tests share one key, because a second key of the same name finds nothing.
 */
#include "ui/framework/styling/ResourceDictionary.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <gtest/gtest.h>

#include <thread>

namespace Zerant::UI::Test {
namespace {

using Woerterbuch = std::shared_ptr<ResourceDictionary>;

Woerterbuch Neues()
{
    return std::make_shared<ResourceDictionary>();
}

// Built on first use and shared from then on. Callers must go through this function, since an
// equal name does not make an equal key.
const RessourcenSchluessel<double>& Groesse()
{
    static const RessourcenSchluessel<double> k("Groesse");
    return k;
}

// Starts from the fallback and lets TryGet overwrite it on a hit. The default of -1 is a value no
// test stores under this key, so it reads as "not found".
double Lies(const ResourceDictionary& d, double fehlt = -1)
{
    double wert = fehlt;
    d.TryGet(Groesse(), wert);
    return wert;
}

TEST(ResourceDictionary, own_entries_win_then_the_later_merged)
{
    auto d = Neues(), a = Neues(), b = Neues();
    a->Setze(Groesse(), 1.0);
    b->Setze(Groesse(), 2.0);
    d->MergedDictionaries().Add(a);
    d->MergedDictionaries().Add(b);
    EXPECT_EQ(Lies(*d), 2);
    d->Setze(Groesse(), 3.0);
    EXPECT_EQ(Lies(*d), 3);
    // Same name and type, but another key object: the entry of 3 stays hidden from it.
    const RessourcenSchluessel<double> gleichnamig("Groesse");
    double wert = 0;
    EXPECT_FALSE(d->TryGet(gleichnamig, wert));
}

TEST(ResourceDictionary, nesting_deeper_than_sixteen_is_not_searched)
{
    // The outermost dictionary is level 0. With 16 merges the value lies on level 16 and is found;
    // one merge more puts it out of reach. The inner dictionaries live on through the merged
    // lists, as d lets go of each one while it walks down.
    for (const auto& [tiefe, gefunden] : {std::pair{16, true}, std::pair{17, false}}) {
        auto oben = Neues(), d = oben;
        for (int i = 0; i < tiefe; ++i) {
            auto innen = Neues();
            d->MergedDictionaries().Add(innen);
            d = innen;
        }
        d->Setze(Groesse(), 7.0);
        EXPECT_EQ(Lies(*oben) == 7, gefunden) << tiefe;
    }
}

TEST(ResourceDictionary, merged_list_refuses_cycles_nulls_and_a_65th)
{
    auto d = Neues(), a = Neues(), b = Neues();
    d->MergedDictionaries().Add(a);
    a->MergedDictionaries().Add(b);
    const char* kreis = "Das Wörterbuch enthält das einbindende schon (Kreis) oder ist zu tief verschachtelt.";
    // The chain is d, a, b. The three pairs try a dictionary in itself, a ring over all three (b
    // takes d), and a ring of two (b takes a).
    for (const auto& [ziel, neu] : {std::pair{d, d}, std::pair{b, d}, std::pair{b, a}}) {
        try {
            ziel->MergedDictionaries().Add(neu);
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), kreis);
        }
    }
    EXPECT_THROW(d->MergedDictionaries().Add(nullptr), ArgumentNullException);

    auto voll = Neues();
    for (int i = 0; i < ResourceDictionary::kMaxEingebunden; ++i)
        voll->MergedDictionaries().Add(Neues());
    try {
        voll->MergedDictionaries().Add(Neues());
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Ein Wörterbuch bindet höchstens 64 weitere ein.");
    }
    // Replacing the last slot works on a full list because the count stays at 64. It also shows
    // that one dictionary may have several includers, since d holds a as well.
    voll->MergedDictionaries().Set(63, a);
    EXPECT_EQ(voll->MergedDictionaries()[63], a);
}

TEST(ResourceDictionary, changes_reach_each_includer_once_and_only_real_changes_count)
{
    // A diamond: oben reaches unten through both mitte and neben, so a walk that did not remember
    // where it had been would report one change twice.
    auto oben = Neues(), mitte = Neues(), unten = Neues(), neben = Neues();
    oben->MergedDictionaries().Add(mitte);
    oben->MergedDictionaries().Add(neben);
    mitte->MergedDictionaries().Add(unten);
    neben->MergedDictionaries().Add(unten);
    int oben_ = 0;
    oben->SetGeaendert([&] { ++oben_; });
    unten->Setze(Groesse(), 1.0);
    EXPECT_EQ(oben_, 1);
    // Writing the value already stored is not a change and must raise no report.
    unten->Setze(Groesse(), 1.0);
    EXPECT_EQ(oben_, 1);

    // Includers are weak: a dropped dictionary is forgotten on the next walk.
    oben.reset();
    mitte.reset();
    neben.reset();
    EXPECT_EQ(unten->MeldeNeu(), 0);
}

TEST(ResourceDictionary, frozen_and_foreign_thread_writes_fail_reads_work)
{
    auto d = Neues(), innen = Neues();
    d->Setze(Groesse(), 4.0);
    // Reading from another thread works, writing does not, even before freezing. The exception has
    // to be caught inside the lambda, since one that leaves a thread's function ends the process.
    // Joining at once keeps the rest of the test free of races.
    std::thread([&] {
        EXPECT_EQ(Lies(*d), 4);
        try {
            d->Setze(Groesse(), 5.0);
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "Ein Wörterbuch darf nur von dem Thread geändert werden, dem es gehört.");
        }
    }).join();

    d->MergedDictionaries().Add(innen);
    // Freezing goes down into the merged dictionaries; the result of 2 counts d and innen.
    EXPECT_EQ(d->FriereEin(), 2);
    EXPECT_TRUE(innen->IstEingefroren());
    for (auto* w : {d.get(), innen.get()}) {
        try {
            w->Setze(Groesse(), 6.0);
            ADD_FAILURE();
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "Das Wörterbuch ist eingefroren und kann nicht geändert werden.");
        }
    }
    EXPECT_THROW(d->MergedDictionaries().Clear(), InvalidOperationException);
}

TEST(ResourceDictionary, keys_need_a_name)
{
    EXPECT_THROW(RessourcenSchluessel<int>(" \t"), ArgumentException);
    EXPECT_THROW(RessourcenSchluessel<int>(""), ArgumentException);
}

// Gives the tests a way to build a tree through AddVisualChild.
class Element : public FrameworkElement {
    ZERANT_TYP(Element, FrameworkElement)
    Element() = default;
    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
};

TEST(ResourceDictionary, elements_look_up_their_own_then_their_ancestors)
{
    auto wurzel = Neu<Element>(), mitte = Neu<Element>(), blatt = Neu<Element>();
    wurzel->Fuege(mitte);
    mitte->Fuege(blatt);
    double wert = 0;
    EXPECT_FALSE(blatt->TryFindResource(Groesse(), wert));
    wurzel->Resources()->Setze(Groesse(), 1.0);
    EXPECT_TRUE(blatt->TryFindResource(Groesse(), wert));
    EXPECT_EQ(wert, 1);
    // The nearest dictionary on the way up wins: blatt meets the 2 in mitte before the 1 in
    // wurzel.
    mitte->Resources()->Setze(Groesse(), 2.0);
    blatt->TryFindResource(Groesse(), wert);
    EXPECT_EQ(wert, 2);
}

}
}
