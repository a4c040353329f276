/*
 * Checks the row height store in three ways: against a plain reference array fed with the same
 * random measurements, against values worked out by hand for edge cases, and at its limits for
 * ranges, stored differences and row counts near 2^31. The checks share one model: a measured row
 * has its own height, and an unmeasured row counts as the base height plus the mean difference of
 * the measured rows. From that follow Oben, the top of a row, and IndexBei, the row at a position.
 */
#include "ui/controls/items/Zeilenhoehen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// The rows as a plain array: measured heights, and the estimate for the
// others, summed in the same order as the store sums (base, estimate part,
// stored differences), so the comparison is exact.
struct Reihe {
    explicit Reihe(std::int32_t n, double grund)
        : Grund(grund)
        , Hoehe(static_cast<std::size_t>(n), std::numeric_limits<double>::quiet_NaN())
    {
    }
    double Grund;
    std::vector<double> Hoehe;

    double Oben(std::int32_t zeile) const
    {
        // The mean needs the whole array, so this first pass runs over all rows and not just those
        // above zeile. With Grund 20 and measured rows of 30 and 20, the mean difference is 10 / 2
        // and an unmeasured row counts 25.
        std::int64_t gemessen = 0;
        double summe = 0;
        for (double h : Hoehe) {
            if (!std::isnan(h)) {
                ++gemessen;
                if (h != Grund)
                    summe += h - Grund;
            }
        }
        std::int64_t vorher = 0;
        double differenzen = 0;
        for (std::int32_t i = 0; i < zeile; ++i) {
            const double h = Hoehe[static_cast<std::size_t>(i)];
            if (!std::isnan(h)) {
                ++vorher;
                if (h != Grund)
                    differenzen += h - Grund;
            }
        }
        double y = zeile * Grund;
        // Adding Grund and taking it off again is not the same as using the bare mean: the
        // addition rounds, and ASSERT_EQ compares the last bit.
        if (gemessen > 0 && summe != 0)
            y += static_cast<double>(zeile - vorher) * ((Grund + summe / static_cast<double>(gemessen)) - Grund);
        return y + differenzen;
    }
};

TEST(Zeilenhoehen, oben_und_indexbei_wie_eine_einfache_reihe)
{
    for (std::uint32_t saat : {7u, 8u}) {
        std::mt19937 zufall(saat);
        Zeilenhoehen z;
        z.SetAnzahl(300);
        z.SetGrundhoehe(20);
        Reihe r(300, 20);
        for (int schritt = 0; schritt < 600; ++schritt) {
            const auto zeile = static_cast<std::int32_t>(zufall() % 300);
            // A third of the draws hit the base height exactly, which stores no difference. The
            // others run from 10 to 19.75 in quarter steps, which binary fractions hold without
            // rounding.
            const double hoehe = (zufall() % 3 == 0) ? 20.0 : 10.0 + static_cast<double>(zufall() % 40) * 0.25;
            z.Setze(zeile, hoehe);
            r.Hoehe[static_cast<std::size_t>(zeile)] = hoehe;
            // Values up to 300 include the position behind the last row, where Oben gives the
            // total height.
            const auto probe = static_cast<std::int32_t>(zufall() % 301);
            ASSERT_EQ(z.Oben(probe), r.Oben(probe)) << schritt << " row " << probe;
            // Rows are at least 10 high here, so half a unit below the top is still inside the
            // row. Behind the end the answer stays at row 299.
            const double y = z.Oben(probe) + 0.5;
            const std::int32_t erwartet = probe == 300 ? 299 : probe;
            ASSERT_EQ(z.IndexBei(y), erwartet) << schritt;
        }
    }
}

TEST(Zeilenhoehen, grenzfaelle)
{
    Zeilenhoehen z;
    z.SetAnzahl(10);
    z.SetGrundhoehe(20);
    EXPECT_EQ(z.Oben(10), 200);
    EXPECT_EQ(z.IndexBei(199.9), 9);
    EXPECT_EQ(z.IndexBei(-5), 0);
    EXPECT_EQ(z.IndexBei(1e9), 9);
    EXPECT_EQ(z.IndexBei(std::numeric_limits<double>::quiet_NaN()), 0);

    z.Setze(3, 20);
    EXPECT_EQ(z.Oben(10), 200) << "a measured row at base height stores nothing";
    z.Setze(0, 30);
    EXPECT_EQ(z.Schaetzung(), 25) << "rows 0 and 3 measured, one difference of 10";
    // After clearing, row 0 is the only measurement. The estimate becomes 30, and the top of row 2
    // is one measured plus one estimated row, 60.
    z.Leere();
    z.Setze(0, 30);
    EXPECT_EQ(z.Schaetzung(), 30);
    EXPECT_EQ(z.Hoehe(5), 30);
    EXPECT_EQ(z.Oben(2), 60);
    z.Setze(1, 20);
    EXPECT_EQ(z.Schaetzung(), 25);
    z.Setze(0, 20);
    EXPECT_EQ(z.Schaetzung(), 20) << "back at base height, the difference is gone";
    EXPECT_EQ(z.Oben(10), 200);

    z.Setze(5, 40);
    z.SetAnzahl(10);
    EXPECT_EQ(z.Hoehe(5), 40) << "the same count keeps the measurements";
    // A changed count drops the measurements, so row 5 falls back to the base height.
    z.SetAnzahl(11);
    EXPECT_EQ(z.Hoehe(5), 20);
    for (double falsch : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        // The valid value in between makes sure that the 1 comes from the invalid input and not
        // from the round before.
        z.SetGrundhoehe(5);
        z.SetGrundhoehe(falsch);
        EXPECT_EQ(z.Grundhoehe(), 1);
    }

    // Rows 4 and 6, then 5: one range; 6 is then base height (measured).
    z.SetGrundhoehe(20);
    z.Setze(4, 30);
    z.Setze(6, 20);
    z.Setze(5, 20);
    EXPECT_EQ(z.Hoehe(6), 20);
    // Three measured rows share one difference of 10, so row 7 is estimated at about 23.33, while
    // row 6 keeps its measured 20.
    EXPECT_EQ(z.Hoehe(7), z.Schaetzung());

    // The 4,097th separate range clears all measurements first.
    Zeilenhoehen viele;
    viele.SetAnzahl(20000);
    viele.SetGrundhoehe(10);
    // Even rows only: no two measured rows touch, so each one forms a range of its own. Row 9000
    // then opens one more.
    for (std::int32_t i = 0; i < 4096; ++i)
        viele.Setze(i * 2, 11);
    EXPECT_EQ(viele.Hoehe(0), 11);
    viele.Setze(9000, 12);
    EXPECT_EQ(viele.Hoehe(0), 12) << "row 0 is estimated from the only measurement left";
    EXPECT_EQ(viele.Hoehe(9000), 12);

    Zeilenhoehen gross;
    gross.SetAnzahl(std::numeric_limits<std::int32_t>::max());
    gross.SetGrundhoehe(1e9);
    EXPECT_EQ(gross.Oben(gross.Anzahl()), Zeilenhoehen::kGroessteLage);
}

// Above 2^30 rows lo + hi + 1 would pass 2^31.
TEST(Zeilenhoehen, indexbei_ueber_zwei_hoch_dreissig_zeilen)
{
    Zeilenhoehen z;
    z.SetAnzahl(std::numeric_limits<std::int32_t>::max());
    z.SetGrundhoehe(1);
    const std::int32_t letzte = z.Anzahl() - 1;
    // The only measured row is 3 high, so every row counts 3.
    z.Setze(letzte, 3);
    EXPECT_EQ(z.Oben(letzte), 3.0 * letzte);
    EXPECT_EQ(z.IndexBei(z.Oben(letzte)), letzte);
    EXPECT_EQ(z.IndexBei(1e15), letzte);
    // 2^31 / 3 is about 715827882.67, which lies inside row 715827882.
    EXPECT_EQ(z.IndexBei(static_cast<double>(1u << 31)), 715827882);
    EXPECT_EQ(z.IndexBei(1500000000.5), 500000000);
}

// The bound of 1,000,000 differences: a row already stored still changes and
// a row at base height is still marked measured; the next new difference
// clears everything first, so only the row that brought it stays measured.
TEST(Zeilenhoehen, die_millionste_differenz_leert_erst_mit_der_naechsten)
{
    Zeilenhoehen z;
    z.SetAnzahl(2000000);
    z.SetGrundhoehe(10);
    const auto voll = static_cast<std::int32_t>(Zeilenhoehen::kDifferenzen);
    for (std::int32_t i = 0; i < voll; ++i)
        z.Setze(i, 11);
    EXPECT_EQ(z.Hoehe(0), 11) << "the 1,000,000th difference is still stored";
    z.Setze(5, 12);
    z.Setze(voll + 5, 10);
    EXPECT_EQ(z.Hoehe(5), 12);
    EXPECT_EQ(z.Hoehe(voll + 5), 10);
    EXPECT_EQ(z.Oben(voll), 11.0 * voll + 1);
    // The differences sum to 1,000,001 (row 5 adds 2), spread over 1,000,001 measured rows, so the
    // mean is exactly 1.
    EXPECT_EQ(z.Schaetzung(), 11);

    z.Setze(voll, 14);
    EXPECT_EQ(z.Hoehe(voll), 14);
    EXPECT_EQ(z.Schaetzung(), 14) << "the only measurement left";
    EXPECT_EQ(z.Hoehe(5), 14);
    EXPECT_EQ(z.Hoehe(voll + 5), 14);
    EXPECT_EQ(z.Oben(voll), 14.0 * voll);
    EXPECT_EQ(z.Oben(voll + 1), 14.0 * voll + 14);
    EXPECT_EQ(z.IndexBei(14.0 * voll + 13.5), voll);
    EXPECT_EQ(z.Oben(z.Anzahl()), 14.0 * z.Anzahl());
    // It fills again from there.
    z.Setze(voll + 1, 10);
    // Two rows are measured, with differences of 4 and 0, so the estimate is 10 + 4 / 2.
    EXPECT_EQ(z.Schaetzung(), 12);
    EXPECT_EQ(z.Oben(voll + 2), 12.0 * voll + 24);
}

}
}
