/*
 * Runs the sequence beside a std::vector that receives the same operations and compares the two.
 * Random edits, bulk construction with emptying from different positions, and an element type that
 * counts its live instances cover content, tree height and lifetime. Node sizes of 8 make splits
 * and joins happen at small element counts.
 */
#include "base/Indexfolge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace Zerant {
namespace {

// Small nodes, so that a few hundred elements already split, share and join
// nodes over several levels.
using Klein = Indexfolge<std::string, 8, 8>;

// Compares by two separate routes, the walk over all elements and access by index, since either
// can be wrong while the other is right.
void ErwarteGleich(const Klein& folge, const std::vector<std::string>& soll)
{
    ASSERT_EQ(folge.size(), soll.size());
    std::vector<std::string> gelesen;
    folge.FuerJedes([&](const std::string& s) { gelesen.push_back(s); });
    ASSERT_EQ(gelesen, soll);
    for (std::size_t i = 0; i < soll.size(); ++i)
        ASSERT_EQ(folge[i], soll[i]) << "Index " << i;
    // Every non-root node is at least a quarter full, so the height stays
    // logarithmic.
    if (!soll.empty()) {
        // With nodes of 8, a quarter is two children, so a level at least doubles the count. For
        // 1000 elements log2 is about 9.97, which allows a height of 11. An empty sequence is left
        // out because log2(0) is minus infinity.
        EXPECT_LE(static_cast<double>(folge.Hoehe()), std::log2(static_cast<double>(soll.size())) + 2);
    }
}

TEST(Indexfolge, follows_a_vector_through_random_inserts_removals_and_writes)
{
    // A fixed seed with plain modulo repeats the same run everywhere; the results of the standard
    // distributions differ between libraries.
    std::mt19937 zufall(7);
    Klein folge;
    std::vector<std::string> soll;
    for (int schritt = 0; schritt < 20000; ++schritt) {
        const std::size_t n = soll.size();
        // Grows to about a thousand elements, shrinks to empty, grows again.
        const bool wachsen = (schritt / 4000) % 2 == 0;
        // While growing, 6 throws in 10 insert, 3 remove and 1 overwrites; while shrinking, 3
        // insert and 6 remove.
        const unsigned wurf = zufall() % 10;
        // An empty sequence must insert, because the other branches take a remainder by n.
        if (n == 0 || (wachsen ? wurf < 6 : wurf < 3)) {
            // The remainder by n + 1 lets the index equal the size, which appends.
            const std::size_t i = zufall() % (n + 1);
            const std::string wert = std::to_string(schritt);
            folge.insert(i, wert);
            soll.insert(soll.begin() + static_cast<std::ptrdiff_t>(i), wert);
        } else if (wurf < 9) {
            const std::size_t i = zufall() % n;
            ASSERT_EQ(folge.Nimm(i), soll[i]);
            soll.erase(soll.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            const std::size_t i = zufall() % n;
            folge[i] = "neu" + std::to_string(schritt);
            soll[i] = folge[i];
        }
        // The comparison costs time in proportion to the size, so it runs at intervals, but after
        // each step below 20 elements, where the tree loses or regains its levels.
        if (schritt % 97 == 0 || soll.size() < 20)
            ErwarteGleich(folge, soll);
    }
    ErwarteGleich(folge, soll);
}

TEST(Indexfolge, built_at_once_then_emptied_from_front_back_and_middle)
{
    enum class Ende { Vorne, Hinten, Mitte };
    struct Fall {
        std::size_t anzahl;
        Ende ende;
    };
    // Around one leaf, one inner node and two levels of them.
    const Fall faelle[] = {{0, Ende::Vorne}, {1, Ende::Vorne}, {8, Ende::Hinten}, {9, Ende::Mitte},
        {64, Ende::Vorne}, {65, Ende::Hinten}, {513, Ende::Mitte}, {1000, Ende::Vorne}};
    // A full leaf holds 8, so 9 needs a second one; 64 fills 8 leaves and 65 needs one more. 513
    // is one more than 8 * 8 * 8 and forces a further level.
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.anzahl);
        std::vector<std::string> soll;
        for (std::size_t i = 0; i < fall.anzahl; ++i)
            soll.push_back(std::to_string(i));
        Klein folge(soll);
        ErwarteGleich(folge, soll);
        folge.push_back("x");
        soll.push_back("x");
        ErwarteGleich(folge, soll);
        while (!soll.empty()) {
            const std::size_t i
                = fall.ende == Ende::Vorne ? 0 : fall.ende == Ende::Hinten ? soll.size() - 1 : soll.size() / 2;
            ASSERT_EQ(folge.Nimm(i), soll[i]);
            soll.erase(soll.begin() + static_cast<std::ptrdiff_t>(i));
            // Zero is a multiple of 7 as well, so the emptied sequence is compared too.
            if (soll.size() % 7 == 0)
                ErwarteGleich(folge, soll);
        }
        // The emptied tree gives up its levels and must still accept a first element again.
        EXPECT_EQ(folge.Hoehe(), 0u);
        folge.insert(0, "wieder");
        EXPECT_EQ(folge[0], "wieder");
    }
}

// Counts its live copies: the leaves construct and destroy elements in
// place, and a lost or doubled destruction shows as a count off zero.
struct Lebendig {
    static inline int lebend = 0;
    int wert;
    explicit Lebendig(int w) noexcept
        : wert(w)
    {
        ++lebend;
    }
    Lebendig(const Lebendig& o) noexcept
        : wert(o.wert)
    {
        ++lebend;
    }
    // The source of a move stays alive and counted until it is destroyed, so moving an element
    // between nodes must also end the old one.
    Lebendig(Lebendig&& o) noexcept
        : wert(o.wert)
    {
        ++lebend;
    }
    // Assignment leaves the count alone: both objects exist before and after it.
    Lebendig& operator=(const Lebendig&) noexcept = default;
    Lebendig& operator=(Lebendig&&) noexcept = default;
    ~Lebendig() { --lebend; }
};

TEST(Indexfolge, constructs_and_destroys_every_element_exactly_once)
{
    std::mt19937 zufall(11);
    {
        std::vector<Lebendig> werte;
        for (int i = 0; i < 700; ++i)
            werte.emplace_back(i);
        // Elements left alive in werte would count as well, so the comparison in the loop also
        // shows that none stay behind.
        Indexfolge<Lebendig, 8, 8> folge(std::move(werte));
        Indexfolge<Lebendig, 8, 8> leer;
        std::vector<int> soll(700);
        for (int i = 0; i < 700; ++i)
            soll[static_cast<std::size_t>(i)] = i;
        for (int schritt = 0; schritt < 5000; ++schritt) {
            const std::size_t n = soll.size();
            if (n == 0 || zufall() % 2 == 0) {
                const std::size_t i = zufall() % (n + 1);
                // The temporary is destroyed at the end of this statement, before the count is
                // taken.
                folge.insert(i, Lebendig(-schritt));
                soll.insert(soll.begin() + static_cast<std::ptrdiff_t>(i), -schritt);
            } else {
                const std::size_t i = zufall() % n;
                ASSERT_EQ(folge.Nimm(i).wert, soll[i]);
                soll.erase(soll.begin() + static_cast<std::ptrdiff_t>(i));
            }
            ASSERT_EQ(Lebendig::lebend, static_cast<int>(soll.size()));
        }
        for (std::size_t i = 0; i < soll.size(); ++i)
            ASSERT_EQ(folge[i].wert, soll[i]);
        leer = std::move(folge);
        // The unchanged count shows that the move assignment left no second set of elements in
        // folge.
        EXPECT_EQ(Lebendig::lebend, static_cast<int>(soll.size()));
    }
    EXPECT_EQ(Lebendig::lebend, 0);
}

TEST(Indexfolge, finds_the_first_match_in_order)
{
    std::vector<std::string> werte;
    for (int i = 0; i < 300; ++i)
        werte.push_back(std::to_string(i % 100));
    const Klein folge(werte);
    // "42" stands at 42, 142 and 242, and the lowest index wins. Without a match the result is the
    // size, hence 300 here and 0 for the empty sequence.
    EXPECT_EQ(folge.FindeErstes([](const std::string& s) { return s == "42"; }), 42u);
    EXPECT_EQ(folge.FindeErstes([](const std::string& s) { return s == "kein"; }), 300u);
    EXPECT_EQ(Klein().FindeErstes([](const std::string&) { return true; }), 0u);
}

}
}
