// The word-wise free-space search and counting against the plain unit-by-unit
// scan, on random allocation maps of both page sizes and on odd lengths that
// end inside a word; allocations that skip regions known to be too full
// against a first fit that looks at every region.

#include "pst/PstGeometrie.h"
#include "pst/PstPlatz.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <random>
#include <vector>

using namespace Zerant::Global::Office;

namespace {

using Karte = std::vector<std::uint8_t>;

// Units count from the top bit of each byte down: unit 0 is 0x80 of byte 0, unit 10 is 0x20 of
// byte 1. Nothing checks the range, so i must stay below karte.size() * 8.
bool Bit(const Karte& karte, std::uint64_t i)
{
    return (karte[i / 8] & (0x80 >> (i % 8))) != 0;
}

// The scan the word-wise search must agree with: candidates in steps of the
// alignment, each tested unit by unit.
std::int64_t SucheEinzeln(const Karte& karte, std::uint64_t einheiten, std::uint64_t ausrichtung, std::uint64_t einheit)
{
    const std::uint64_t bits = karte.size() * 8;
    // Zero stands for no alignment. Left at zero, it would divide by zero below and keep start on
    // the same taken unit forever.
    if (ausrichtung == 0)
        ausrichtung = 1;
    if (einheiten == 0)
        return -1;
    std::uint64_t start = 0;
    // A run has to lie wholly inside the map, so a request longer than the map ends in -1 without
    // testing a unit.
    while (start + einheiten <= bits) {
        if (Bit(karte, start)) {
            start += ausrichtung;
            continue;
        }
        std::uint64_t i = 1;
        while (i < einheiten && !Bit(karte, start + i))
            ++i;
        if (i == einheiten)
            return static_cast<std::int64_t>(start * einheit);
        // Unit start + i is taken, so candidates up to it would run into it as well. With
        // alignment 2 and i = 5, start + 2 and start + 4 both cover that unit, and the scan goes
        // on at start + 6.
        start += ausrichtung * (i / ausrichtung) + ausrichtung;
    }
    return -1;
}

// Alternating runs of taken and free units, the way blocks and pages leave
// a region; `frei` is the mean length of a free run.
Karte Zufall(std::mt19937& rng, std::size_t bytes, double frei)
{
    Karte karte(bytes, 0);
    // The distribution counts from 0 and the run length adds 1, so 1/6 gives taken runs of 6 units
    // on average and 1/frei gives free runs of frei. frei must be above 1, as the distribution
    // needs a probability below 1.
    std::geometric_distribution<int> belegtLauf(1.0 / 6.0);
    std::geometric_distribution<int> freiLauf(1.0 / frei);
    std::uint64_t i = 0;
    bool belegt = rng() % 2 == 0;
    while (i < bytes * 8) {
        const std::uint64_t n = 1 + static_cast<std::uint64_t>(belegt ? belegtLauf(rng) : freiLauf(rng));
        // The last run is cut at the end of the map, since its random length may reach past it.
        for (std::uint64_t k = i; k < std::min<std::uint64_t>(i + n, bytes * 8); ++k)
            if (belegt)
                karte[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
        i += n;
        belegt = !belegt;
    }
    return karte;
}

// First fit over the regions from the cursor, every region searched unit by
// unit, frees applied at the commit.
struct Vorbild {
    const PstGeometrie& g;
    std::vector<Karte> karten;
    std::vector<PstPlatz::Bereich> ausstehend;
    // Handed out since the last commit: freed at once.
    std::set<std::uint64_t> frisch;
    // Each region below the cursor is completely taken, so a search may start here without missing
    // a place. Frei moves it back when a unit below it becomes free.
    std::size_t cursor = 0;

    std::uint64_t Belege(std::uint64_t groesse, std::uint64_t ausrichtung)
    {
        // Sizes round up to whole units: with a unit of 64 bytes, 65 bytes take two. An alignment
        // smaller than a unit becomes a step of one.
        const std::uint64_t einheiten = (groesse + g.Einheit - 1) / g.Einheit;
        const std::uint64_t schritt = std::max<std::uint64_t>(1, ausrichtung / g.Einheit);
        // The loop has no end of its own: past the last region it appends a new one and searches
        // that. A request that does not fit even into a new region would append forever.
        for (std::size_t i = cursor;; ++i) {
            if (i == karten.size())
                karten.push_back(PstKarten::NeueAMap(g, i));
            const std::int64_t p = SucheEinzeln(karten[i], einheiten, schritt, g.Einheit);
            if (p >= 0) {
                PstKarten::Markiere(g, karten[i], static_cast<std::uint64_t>(p), groesse, true);
                frisch.insert(g.Anfang(i) + static_cast<std::uint64_t>(p));
                return g.Anfang(i) + static_cast<std::uint64_t>(p);
            }
            // Reached when the search has failed. The cursor passes a region only if all its bits
            // are set, because one too full for this request may still hold a smaller one. As i
            // and the cursor advance together, several full regions in a row are passed in one
            // call.
            std::uint64_t einsen = 0;
            for (const std::uint8_t b : karten[i])
                einsen += static_cast<std::uint64_t>(std::popcount(b));
            if (i == cursor && einsen * g.Einheit == g.Bereichsgroesse)
                ++cursor;
        }
    }

    void Frei(std::uint64_t offset, std::uint64_t anzahl)
    {
        const auto i = static_cast<std::size_t>((offset - g.ErsterBereich) / g.Bereichsgroesse);
        PstKarten::Markiere(g, karten[i], offset - g.Anfang(i), anzahl, false);
        cursor = std::min(cursor, i);
    }

    void Freigeben(std::uint64_t offset, std::uint64_t anzahl)
    {
        // An offset handed out since the last commit becomes reusable at once. Any other stays
        // marked as taken until Uebernimm, so allocations before the commit cannot land on it.
        if (frisch.erase(offset) > 0)
            Frei(offset, anzahl);
        else
            ausstehend.emplace_back(offset, anzahl);
    }

    void Uebernimm()
    {
        for (const auto& [offset, anzahl] : ausstehend)
            Frei(offset, anzahl);
        ausstehend.clear();
        // From here on, what was handed out counts as committed, and freeing it waits for the next
        // commit.
        frisch.clear();
    }
};

}

TEST(PstPlatz, word_wise_search_agrees_with_the_unit_scan)
{
    // The fixed seed gives the same maps on each run, so a failure can be repeated.
    std::mt19937 rng(20261215);
    std::size_t gefunden = 0;
    std::size_t versuche = 0;
    for (const std::size_t bytes : { std::size_t { 496 }, std::size_t { 4072 }, std::size_t { 1 }, std::size_t { 3 },
             std::size_t { 13 }, std::size_t { 70 } }) {
        for (const double frei : { 1.5, 4.0, 12.0, 80.0 }) {
            for (int runde = 0; runde < 6; ++runde) {
                // Rounds 0 and 1 overwrite the random map with an entirely free and an entirely
                // taken one.
                Karte karte = Zufall(rng, bytes, frei);
                if (runde == 0)
                    std::fill(karte.begin(), karte.end(), 0x00);
                if (runde == 1)
                    std::fill(karte.begin(), karte.end(), 0xFF);
                SCOPED_TRACE(testing::Message() << bytes << " Bytes, Lauf " << frei << ", Runde " << runde);
                // The lengths lie around the edges of a byte and of a 64-bit word. 4000 units
                // exceed the 3968 of the 496-byte map, so they miss there even when it is all
                // free.
                for (const std::uint64_t einheiten : { 0, 1, 2, 3, 7, 8, 9, 63, 64, 65, 130, 4000 })
                    for (const std::uint64_t ausrichtung : { 0, 1, 2, 3, 8, 64 }) {
                        const std::int64_t erwartet = SucheEinzeln(karte, einheiten, ausrichtung, 64);
                        ASSERT_EQ(PstPlatz::Suche(karte, einheiten, ausrichtung, 64), erwartet)
                            << einheiten << " Einheiten, Ausrichtung " << ausrichtung;
                        ++versuche;
                        gefunden += erwartet >= 0;
                    }
            }
        }
    }
    // Both outcomes were exercised, not just misses.
    EXPECT_GT(gefunden, versuche / 4);
    EXPECT_LT(gefunden, versuche * 3 / 4);
}

TEST(PstPlatz, allocated_and_free_bytes_count_every_unit)
{
    std::mt19937 rng(7);
    for (const PstGeometrie* g : { &PstGeometrie::Normal, &PstGeometrie::Gross4K }) {
        SCOPED_TRACE(g->Seitengroesse);
        constexpr std::size_t kBereiche = 5;
        // Random blocks in every region, each inside its region.
        std::vector<PstPlatz::Bereich> belegt;
        for (std::size_t i = 0; i < kBereiche; ++i) {
            const std::uint64_t anfang = g->Anfang(i) + 4 * g->Seitengroesse;
            // A block has at most 20 units, so the margin of 40 keeps it inside its region. About
            // a third of the blocks are left out, and the gaps of 0 to 19 units let some blocks
            // touch.
            for (std::uint64_t at = anfang; at + 40 * g->Einheit < g->Anfang(i) + g->Bereichsgroesse;) {
                const std::uint64_t n = (1 + rng() % 20) * g->Einheit;
                if (rng() % 3 != 0)
                    belegt.emplace_back(at, n);
                at += n + (rng() % 20) * g->Einheit;
            }
        }
        const auto platz = PstPlatz::AusBaeumen(*g, g->Anfang(kBereiche), belegt);
        const auto pruefe = [&] {
            std::uint64_t frei = 0;
            // The number of regions is read from platz on each call, not taken from kBereiche, so
            // the check still fits when it changes.
            for (std::size_t i = 0; i < platz->Bereiche(); ++i) {
                std::uint64_t einsen = 0;
                for (const std::uint8_t b : platz->Karte(i))
                    einsen += static_cast<std::uint64_t>(std::popcount(b));
                // The map pages are marked as taken in the maps but do not count as allocated, so
                // their size comes off. For the free bytes below they stay counted as taken.
                EXPECT_EQ(platz->BelegtIn(i), einsen * g->Einheit - std::uint64_t { g->Seitengroesse } * g->Kartenseiten(i));
                frei += g->Bereichsgroesse - einsen * g->Einheit;
            }
            EXPECT_EQ(platz->Frei(), frei);
        };
        pruefe();
        // Counts taken once must follow every later change of a map.
        for (int runde = 0; runde < 3; ++runde) {
            const std::uint64_t neu = platz->Belege((1 + rng() % 20) * g->Einheit, g->Einheit);
            pruefe();
            const auto& [at, n] = belegt[rng() % belegt.size()];
            platz->Freigeben(at, n);
            platz->Freigeben(neu, g->Einheit);
            platz->Uebernimm();
            pruefe();
        }
        platz->EntferneLetzten();
        pruefe();
    }
}

TEST(PstPlatz, allocations_skipping_full_regions_match_a_first_fit_over_all)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    std::mt19937 rng(4711);
    // Three regions of scattered small blocks, where pages rarely find an aligned place.
    std::vector<PstPlatz::Bereich> belegt;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::uint64_t at = g.Anfang(i) + 2 * g.Seitengroesse; at + 4 * g.Einheit < g.Anfang(i) + g.Bereichsgroesse;) {
            const std::uint64_t n = (1 + rng() % 3) * g.Einheit;
            belegt.emplace_back(at, n);
            at += n + (rng() % 6) * g.Einheit;
        }
    auto platz = PstPlatz::AusBaeumen(g, g.Anfang(3), belegt);
    Vorbild vorbild { g, {}, {}, {}, 0 };
    // The model starts from copies of the same maps, so a difference later on comes from the steps
    // and not from the setup.
    for (std::size_t i = 0; i < platz->Bereiche(); ++i)
        vorbild.karten.push_back(platz->Karte(i));

    std::vector<PstPlatz::Bereich> vergeben;
    for (int schritt = 0; schritt < 4000; ++schritt) {
        // Of ten draws, seven allocate, two free and one commits. A free with nothing handed out
        // yet becomes a commit.
        const unsigned wahl = rng() % 10;
        if (wahl < 7) {
            // Mostly B-tree pages and blocks; now and then other aligned sizes.
            const unsigned art = rng() % 6;
            // The last form takes up to one byte less than a unit off a whole number of units,
            // which exercises the rounding up; its smallest result is 1 byte.
            const std::uint64_t groesse = art < 2 ? g.Seitengroesse
                : art == 2                        ? (1 + rng() % 16) * g.Einheit
                                                  : (1 + rng() % 40) * g.Einheit - rng() % g.Einheit;
            const std::uint64_t ausrichtung = art <= 2 ? g.Seitengroesse : g.Einheit;
            const std::uint64_t erwartet = vorbild.Belege(groesse, ausrichtung);
            // Stops at the first different address, since both sides would drift apart from there
            // and later steps would say nothing.
            ASSERT_EQ(platz->Belege(groesse, ausrichtung), erwartet) << "Schritt " << schritt;
            vergeben.emplace_back(erwartet, groesse);
        } else if (wahl < 9 && !vergeben.empty()) {
            const std::size_t k = rng() % vergeben.size();
            platz->Freigeben(vergeben[k].first, vergeben[k].second);
            vorbild.Freigeben(vergeben[k].first, vergeben[k].second);
            // Removed from the list so that no allocation is freed twice. Depending on whether a
            // commit came in between, the free took effect at once or is still waiting.
            vergeben.erase(vergeben.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            platz->Uebernimm();
            vorbild.Uebernimm();
        }
    }
    ASSERT_EQ(platz->Bereiche(), vorbild.karten.size());
    // Comparing the maps also finds wrongly set or cleared bits that no later allocation ran into.
    for (std::size_t i = 0; i < platz->Bereiche(); ++i)
        EXPECT_EQ(platz->Karte(i), vorbild.karten[i]) << "Bereich " << i;
}
