/*
 * Checks a move-only holder for callables through its whole life: move, repeated call,
 * replacement, clearing and destruction. The use count of a shared_ptr inside the callable shows
 * whether the holder still owns it.
 */
#include "base/Aufgabe.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

namespace Zerant {
namespace {

// A callable that fits the inner buffer and one that does not must behave
// alike: run after moves, and release what they hold when destroyed unrun.
template <std::size_t Ballast>
struct Zaehler {
    std::shared_ptr<int> anzahl;
    // Sets the size of the callable, and with it which of the two storage paths is taken.
    std::array<char, Ballast> ballast {};
    void operator()() { ++*anzahl; }
};

template <typename Fn>
void PruefeLebenslauf()
{
    auto anzahl = std::make_shared<int>(0);
    Aufgabe a(Fn { anzahl });
    Aufgabe b(std::move(a));
    EXPECT_FALSE(a);
    Aufgabe c;
    c = std::move(b);
    ASSERT_TRUE(c);
    c();
    c();
    EXPECT_EQ(*anzahl, 2);
    // One reference here and one in c: the two moves left no copy behind.
    EXPECT_EQ(anzahl.use_count(), 2);

    c = Aufgabe(Fn { anzahl });
    EXPECT_EQ(anzahl.use_count(), 2) << "the replaced callable is destroyed";
    c.Leere();
    EXPECT_FALSE(c);
    EXPECT_EQ(anzahl.use_count(), 1);
    {
        Aufgabe unbenutzt(Fn { anzahl });
    }
    EXPECT_EQ(anzahl.use_count(), 1) << "an unrun task destroys what it captured";
    EXPECT_EQ(*anzahl, 2);
}

TEST(Aufgabe, inner_and_heap_callables_run_move_and_release_alike)
{
    PruefeLebenslauf<Zaehler<1>>();
    PruefeLebenslauf<Zaehler<256>>();
}

TEST(Aufgabe, move_only_callables_are_accepted)
{
    auto wert = std::make_unique<int>(7);
    int gesehen = 0;
    // The captured unique_ptr makes the lambda impossible to copy, so any copy inside Aufgabe
    // would not compile.
    Aufgabe a([w = std::move(wert), &gesehen] { gesehen = *w; });
    Aufgabe b(std::move(a));
    b();
    EXPECT_EQ(gesehen, 7);
}

}
}
