/*
 * Checks the calculations on date segments without a control or a window. A pattern is first split
 * into parts with a kind and a position, and the kind then decides what can be read from a date,
 * which range applies and how setting or spinning changes it. The functions are called directly
 * and return new values, so the tests need no set-up and no order. Most cases are table rows that
 * sit on the edges: leap days, noon and midnight, the first and last year, and full arrays.
 */
#include "ui/controls/basic/date/Segmente.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using A = Segmentart;

// Zerlege writes into memory of the caller and returns how many parts it wrote. The vector
// therefore starts at the full capacity and is cut to that number afterwards. A capacity of 0 is
// permitted and hands over an empty array.
std::vector<Segmentteil> Teile(std::string_view muster, std::int32_t kapazitaet, bool& ueberlauf)
{
    std::vector<Segmentteil> teile(static_cast<std::size_t>(kapazitaet));
    teile.resize(static_cast<std::size_t>(Segmente::Zerlege(muster, teile.data(), kapazitaet, ueberlauf)));
    return teile;
}

TEST(Segmente, split_patterns_into_fields_and_literals)
{
    struct Fall {
        std::string muster;
        std::vector<Segmentteil> teile;
    };
    // A part is written as kind, start, end and run length. The end is exclusive and a literal has
    // length 0. In "d 'de' d" the blank, the quoted word with its quotes and the next blank form
    // one literal from 1 to 7.
    const std::vector<Fall> faelle = {
        {"dd.MM.yyyy",
            {{A::Tag, 0, 2, 2}, {A::Literal, 2, 3, 0}, {A::Monat, 3, 5, 2}, {A::Literal, 5, 6, 0}, {A::Jahr, 6, 10, 4}}},
        {"dddd, d. MMMM yyyy",
            {{A::Wochentag, 0, 4, 4}, {A::Literal, 4, 6, 0}, {A::Tag, 6, 7, 1}, {A::Literal, 7, 9, 0},
                {A::Monatsname, 9, 13, 4}, {A::Literal, 13, 14, 0}, {A::Jahr, 14, 18, 4}}},
        // A quoted literal joins the literal text around it, quotes included.
        {"d 'de' d", {{A::Tag, 0, 1, 1}, {A::Literal, 1, 7, 0}, {A::Tag, 7, 8, 1}}},
        {"d\\yd", {{A::Tag, 0, 1, 1}, {A::Literal, 1, 3, 0}, {A::Tag, 3, 4, 1}}},
        // A year run is never cut.
        {"yyyyyyy", {{A::Jahr, 0, 7, 7}}},
        {"h:mm tt", {{A::Stunde12, 0, 1, 1}, {A::Literal, 1, 2, 0}, {A::Minute, 2, 4, 2}, {A::Literal, 4, 5, 0},
                        {A::Tageszeit, 5, 7, 2}}},
        {"HH:ss yy MMM ddd", {{A::Stunde, 0, 2, 2}, {A::Literal, 2, 3, 0}, {A::Sekunde, 3, 5, 2}, {A::Literal, 5, 6, 0},
                                 {A::JahrKurz, 6, 8, 2}, {A::Literal, 8, 9, 0}, {A::Monatsname, 9, 12, 3},
                                 {A::Literal, 12, 13, 0}, {A::Wochentag, 13, 16, 3}}},
        {"", {}},
    };
    for (const Fall& f : faelle) {
        // Starts as true, so the check below also proves that Zerlege resets the flag when
        // everything fits.
        bool ueberlauf = true;
        EXPECT_EQ(Teile(f.muster, 32, ueberlauf), f.teile) << f.muster;
        EXPECT_FALSE(ueberlauf) << f.muster;
    }

    // H and m alternate, so each letter is a run of its own and the pattern has 40 parts, 8 more
    // than the array holds.
    std::string vierzig;
    for (int i = 0; i < 20; ++i)
        vierzig += "Hm";
    bool ueberlauf = false;
    EXPECT_EQ(Teile(vierzig, 32, ueberlauf).size(), 32u);
    EXPECT_TRUE(ueberlauf);
    // A full array that a literal only extends is no overflow.
    EXPECT_EQ(Teile("d..", 2, ueberlauf).size(), 2u);
    EXPECT_FALSE(ueberlauf);
    EXPECT_EQ(Teile("d", 0, ueberlauf).size(), 0u);
    EXPECT_TRUE(ueberlauf);
}

TEST(Segmente, kinds_read_and_range)
{
    // Chosen for its edges: February of a leap year ends the day range at 29, and ten past
    // midnight reads as 0 on the 24-hour clock but as 12 on the 12-hour clock.
    const DateTime wert(2024, 2, 10, 0, 10, 0);
    struct Fall {
        A art;
        bool bearbeitbar, zahl;
        std::int32_t gelesen, minimum, maximum;
    };
    const std::vector<Fall> faelle = {
        {A::Literal, false, false, 0, 0, 0},
        {A::Tag, true, true, 10, 1, 29},
        {A::Monat, true, true, 2, 1, 12},
        {A::Monatsname, true, false, 2, 1, 12},
        {A::JahrKurz, true, true, 2024, 1, 9999},
        {A::Jahr, true, true, 2024, 1, 9999},
        {A::Stunde, true, true, 0, 0, 23},
        {A::Stunde12, true, true, 12, 1, 12},
        {A::Minute, true, true, 10, 0, 59},
        {A::Sekunde, true, true, 0, 0, 59},
        {A::Tageszeit, true, false, 0, 0, 1},
        {A::Wochentag, false, false, 0, 0, 0},
        {static_cast<A>(12), false, false, 0, 0, 0},
    };
    for (const Fall& f : faelle) {
        // Start values that no kind yields, so a row expecting 0 and 0 passes only if Bereich has
        // written both, also for the unknown kind 12.
        std::int32_t mi = -1, ma = -1;
        Segmente::Bereich(f.art, wert, mi, ma);
        EXPECT_EQ(Segmente::IstBearbeitbar(f.art), f.bearbeitbar) << int(f.art);
        EXPECT_EQ(Segmente::IstZahl(f.art), f.zahl) << int(f.art);
        EXPECT_EQ(Segmente::Lies(f.art, wert), f.gelesen) << int(f.art);
        EXPECT_EQ(mi, f.minimum) << int(f.art);
        EXPECT_EQ(ma, f.maximum) << int(f.art);
    }
    // Noon already belongs to the second half of the day, which is read as 1.
    EXPECT_EQ(Segmente::Lies(A::Tageszeit, DateTime(2024, 1, 1, 12, 0, 0)), 1);
    EXPECT_EQ(Segmente::Lies(A::Stunde12, DateTime(2024, 1, 1, 23, 0, 0)), 11);
}

// Setting and spinning: (kind, value, number or step, spin?, expected).
TEST(Segmente, set_and_spin_stay_in_their_unit)
{
    const auto d = [](int y, int mo, int t, int h = 0, int mi = 0, int s = 0) { return DateTime(y, mo, t, h, mi, s, 0, DateTimeKind::Local); };
    struct Fall {
        A art;
        DateTime wert;
        std::int64_t zahl;
        bool drehen;
        DateTime erwartet;
    };
    // Setting clamps: day 31 in February 2024 becomes 29. Spinning wraps inside the unit and
    // carries nothing over, and it lands on the edge first: minute 58 plus 5 gives 0, not 3. Years
    // don't wrap, a step that would leave 1 to 9999 changes nothing. On the 12-hour clock the half
    // of the day is kept, so 12 means 0 h in the morning and 12 h in the afternoon. The INT64
    // steps must not overflow.
    const std::vector<Fall> faelle = {
        {A::Tag, d(2024, 2, 10, 8, 30), 31, false, d(2024, 2, 29, 8, 30)},
        {A::Monat, d(2026, 1, 31, 7), 2, false, d(2026, 2, 28, 7)},
        {A::Monatsname, d(2024, 1, 31), 2, false, d(2024, 2, 29)},
        {A::Jahr, d(2024, 2, 29, 1), 2025, false, d(2025, 2, 28, 1)},
        {A::JahrKurz, d(2024, 5, 5), 99999, false, d(9999, 5, 5)},
        {A::Stunde, d(2026, 3, 5, 10, 15), 23, false, d(2026, 3, 5, 23, 15)},
        {A::Stunde12, d(2026, 3, 5, 9, 15), 12, false, d(2026, 3, 5, 0, 15)},
        {A::Stunde12, d(2026, 3, 5, 15, 15), 12, false, d(2026, 3, 5, 12, 15)},
        {A::Stunde12, d(2026, 3, 5, 15, 15), 3, false, d(2026, 3, 5, 15, 15)},
        {A::Minute, d(2026, 3, 5, 10, 15), -4, false, d(2026, 3, 5, 10, 0)},
        {A::Sekunde, d(2026, 3, 5, 10, 15, 1), 59, false, d(2026, 3, 5, 10, 15, 59)},
        {A::Tageszeit, d(2026, 3, 5, 9, 15), 1, false, d(2026, 3, 5, 21, 15)},
        {A::Tageszeit, d(2026, 3, 5, 21, 15), 0, false, d(2026, 3, 5, 9, 15)},
        {A::Tageszeit, d(2026, 3, 5, 21, 15), 1, false, d(2026, 3, 5, 21, 15)},
        {A::Literal, d(2026, 3, 5), 7, false, d(2026, 3, 5)},
        {A::Wochentag, d(2026, 3, 5), 7, false, d(2026, 3, 5)},
        {A::Tag, d(2026, 3, 31, 6), 1, true, d(2026, 3, 1, 6)},
        {A::Tag, d(2026, 3, 1), -1, true, d(2026, 3, 31)},
        {A::Stunde12, d(2026, 3, 5, 11, 30), 1, true, d(2026, 3, 5, 0, 30)},
        {A::Stunde12, d(2026, 3, 5, 23, 30), 1, true, d(2026, 3, 5, 12, 30)},
        {A::Minute, d(2026, 3, 5, 10, 58), 5, true, d(2026, 3, 5, 10, 0)},
        {A::Minute, d(2026, 3, 5, 10, 59), 1, true, d(2026, 3, 5, 10, 0)},
        {A::Stunde, d(2026, 3, 5, 0), -1, true, d(2026, 3, 5, 23)},
        {A::Monat, d(2026, 12, 31), 1, true, d(2026, 1, 31)},
        {A::Jahr, d(9999, 12, 31, 23), 1, true, d(9999, 12, 31, 23)},
        {A::Jahr, d(1, 1, 1), -1, true, d(1, 1, 1)},
        {A::JahrKurz, d(2024, 2, 29), 1, true, d(2025, 2, 28)},
        {A::Jahr, d(2024, 2, 29), INT64_MAX, true, d(2024, 2, 29)},
        {A::Tag, d(2024, 2, 29), INT64_MIN, true, d(2024, 2, 29)},
        {A::Tageszeit, d(2026, 3, 5, 9, 15), -7, true, d(2026, 3, 5, 21, 15)},
        {A::Wochentag, d(2026, 3, 5), 1, true, d(2026, 3, 5)},
    };
    for (const Fall& f : faelle) {
        const DateTime ist = f.drehen ? Segmente::Dreh(f.art, f.wert, f.zahl) : Segmente::Setze(f.art, f.wert, f.zahl);
        EXPECT_EQ(ist.ToString(), f.erwartet.ToString()) << int(f.art) << " " << f.wert.ToString() << " " << f.zahl;
        // The text doesn't show the kind, so it is compared separately. The input is Local, and a
        // result rebuilt without its kind would fail here.
        EXPECT_EQ(ist.Kind(), DateTimeKind::Local);
    }
}

}
}
