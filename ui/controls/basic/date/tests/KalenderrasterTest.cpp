/*
 * Checks the calendar's date arithmetic without drawing anything: month, year and decade grids,
 * the reading of two-digit years, the coercion rules, and the source of today's date. The broad
 * month test walks rows of reference numbers and compares a freshly built grid with each, while
 * the other tests pin hand-picked dates at the edges of the supported years. The last two tests
 * work on process-wide state, namely the exception event and the time source. They therefore
 * remove their handler and put the former source back at the end.
 */
#include "KalenderTestHilfe.h"

#include "base/Exception.h"
#include "ui/controls/basic/date/Datumsleser.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalenderregeln.h"
#include "ui/controls/basic/date/Kalendertexte.h"
#include "ui/controls/basic/date/Monatsraster.h"
#include "ui/core/Anwendung.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Zerant::UI::Test {
namespace {


// Whole days since 1 January of year 1, which is day 0. The integer division drops the time of
// day, so 10:30 and midnight of one date give the same number.
std::int64_t Tagnummer(DateTime d) { return d.Ticks() / TimeSpan::TicksPerDay; }

// Every month of years 1 to 9999: the cells before the 1st for first days
// -1 to 8 and which cells hold a date; the week numbers of the rows for a
// full 400-year cycle (the weekdays repeat after it) and the last years.
TEST(Monatsraster, every_month_equals_the_reference)
{
    const auto zeilen = Orakel("raster 1 9999");
    ASSERT_EQ(zeilen.size(), 9999u * 12);
    // Rows with week numbers repeat the same leading columns: year, month and ten lead values.
    // After them come 72 numbers, for 3 first days, 4 rules and 6 rows of the grid.
    const auto wochen = Orakel("raster 1 400 wochen");
    auto spaet = Orakel("raster 9600 9999 wochen");
    std::vector<std::string> mitWochen = wochen;
    mitWochen.insert(mitWochen.end(), spaet.begin(), spaet.end());

    // Built once up front, since the week check uses the same twelve formats for thousands of
    // months. The order of both indexes must match the order of the columns in the reference.
    std::shared_ptr<const Kalenderformat> formate[3][4];
    const int ersteTage[3] = {0, 1, 6};
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r < 4; ++r)
            formate[f][r] = MitRegel(static_cast<Wochenzaehlung>(r), ersteTage[f]);

    // Counts mismatches over all months. Only the first nine print a message, so a broken rule
    // doesn't flood the log, and the final check still shows the full count.
    int falsch = 0;
    auto pruefe = [&](const std::string& zeile, bool mitW) {
        std::istringstream ein(zeile);
        int jahr, monat;
        ein >> jahr >> monat;
        // A day and time from the middle of the month, with a kind set, so the grid has to find
        // the 1st itself and pass the kind on to its cells.
        const DateTime mitte(jahr, monat, 15, 10, 30, 0, 0, DateTimeKind::Local);
        const DateTime erster(jahr, monat, 1);
        // Reads the ten lead values in column order. This has to run for the week rows too,
        // because the stream must stand behind these values before the week numbers are read.
        for (int f = -1; f <= 8; ++f) {
            int vorlauf;
            ein >> vorlauf;
            const Monatsraster r = Monatsraster::Fuer(mitte, f);
            // First days outside 0 to 6 wrap around: -1 becomes 6, 7 becomes 0 and 8 becomes 1.
            bool gut = r.Vorlauf() == vorlauf && r.ErsterWochentag() == (f + 7) % 7
                && r.ErsterTagNummer() == Tagnummer(erster) - vorlauf && r.Art() == DateTimeKind::Local
                && r.Tage() == DateTime::DaysInMonth(jahr, monat) && r.Zelle(erster) == vorlauf;
            // The first and last of the 42 cells are enough to catch both limits. In January of
            // year 1 with Monday first, cell 0 is day -7 and must be empty.
            for (int zelle : {0, 41}) {
                const std::int64_t n = Tagnummer(erster) - vorlauf + zelle;
                const bool hat = n >= 0 && n <= Tagnummer(DateTime(9999, 12, 31));
                const auto tag = r.Tag(zelle);
                // The comparison of has_value with the expectation comes first, so the optional is
                // only dereferenced when it holds a date.
                gut = gut && tag.has_value() == hat && (!hat || (Tagnummer(*tag) == n && tag->Kind() == DateTimeKind::Local));
            }
            if (!gut && ++falsch < 10)
                ADD_FAILURE() << jahr << "-" << monat << " erster Tag " << f;
        }
        if (!mitW)
            return;
        for (int f = 0; f < 3; ++f) {
            const Monatsraster r = Monatsraster::Fuer(mitte, ersteTage[f]);
            for (int regel = 0; regel < 4; ++regel) {
                for (int zeile = 0; zeile < 6; ++zeile) {
                    int erwartet;
                    ein >> erwartet;
                    const int w = r.Wochennummer(zeile, formate[f][regel].get());
                    if (w != erwartet && ++falsch < 10)
                        ADD_FAILURE() << jahr << "-" << monat << " erster Tag " << ersteTage[f] << " Regel " << regel
                                      << " Zeile " << zeile << ": " << w << " statt " << erwartet;
                }
            }
        }
    };
    for (const auto& z : zeilen)
        pruefe(z, false);
    for (const auto& z : mitWochen)
        pruefe(z, true);
    EXPECT_EQ(falsch, 0);
}

TEST(Monatsraster, cells_rows_and_limits)
{
    // March 2026 begins on a Sunday.
    const Monatsraster montag = Monatsraster::Fuer(DateTime(2026, 3, 20), 1);
    EXPECT_EQ(montag.Vorlauf(), 6);
    EXPECT_EQ(montag.Tag(0), DateTime(2026, 2, 23));
    const Monatsraster sonntag = Monatsraster::Fuer(DateTime(2026, 3, 20), 0);
    // A month that starts on the first weekday still gets a full row of the previous month before
    // it, so the lead is 7 and not 0.
    EXPECT_EQ(sonntag.Vorlauf(), 7);
    EXPECT_EQ(sonntag.Tag(0), DateTime(2026, 2, 22));
    EXPECT_EQ(sonntag.Tag(6), DateTime(2026, 2, 28));
    EXPECT_EQ(Monatsraster::Fuer(DateTime(2026, 3, 1), -1).ErsterWochentag(), 6);
    EXPECT_EQ(Monatsraster::Fuer(DateTime(2026, 3, 1), 8).ErsterWochentag(), 1);
    // The remainder keeps the sign in C++: INT32_MIN % 7 is -2, and adding 7 gives 5. Adding 7
    // before the remainder, as in the loop above, would leave it negative here.
    EXPECT_EQ(Monatsraster::Fuer(DateTime(2026, 3, 1), INT32_MIN).ErsterWochentag(), (INT32_MIN % 7 + 7) % 7);
    EXPECT_FALSE(montag.Tag(-1));
    EXPECT_FALSE(montag.Tag(42));
    // Cells 0 to 5 are 23 to 28 February, 6 to 36 are March and 37 to 41 are 1 to 5 April.
    EXPECT_EQ(montag.Zelle(DateTime(2026, 4, 5)), 41);
    EXPECT_EQ(montag.Zelle(DateTime(2026, 4, 6)), -1);
    // One minute before the first cell's date must not round to cell 0; the lookup goes by whole
    // days.
    EXPECT_EQ(montag.Zelle(DateTime(2026, 2, 22, 23, 59, 0)), -1);
    EXPECT_EQ(montag.Zelle(DateTime(2026, 2, 23, 23, 59, 0)), 0);

    // January of year 1 begins on a Monday: with Monday first the whole
    // first row lies before year 1.
    const auto iso = Kalenderformat::Aktuell();
    const Monatsraster anfang = Monatsraster::Fuer(DateTime(1, 1, 1), 1);
    EXPECT_FALSE(anfang.Tag(6));
    EXPECT_EQ(anfang.Tag(7), DateTime(1, 1, 1));
    // A row without a single date has the number 0, which no real week uses.
    EXPECT_EQ(anfang.Wochennummer(0, iso.get()), 0);
    EXPECT_EQ(anfang.Wochennummer(1, iso.get()), 1);
    // With Thursday first, the row holds Thursday to Sunday before year 1
    // and Monday to Wednesday of it: the first cell with a date counts.
    const Monatsraster donnerstag = Monatsraster::Fuer(DateTime(1, 1, 1), 4);
    EXPECT_EQ(donnerstag.Vorlauf(), 4);
    EXPECT_EQ(donnerstag.Wochennummer(0, MitRegel(Wochenzaehlung::VolleWoche, 4).get()), 1);
    const Monatsraster ende = Monatsraster::Fuer(DateTime(9999, 12, 31), 1);
    // December 9999 begins on a Wednesday, so the lead is 2 and the 31st sits in cell 32. The
    // cells after it have no date.
    EXPECT_FALSE(ende.Tag(41));
    // Rows outside 0 to 5 answer 0 instead of throwing, whereas a null format does throw.
    EXPECT_EQ(ende.Wochennummer(6, iso.get()), 0);
    EXPECT_EQ(ende.Wochennummer(-1, iso.get()), 0);
    EXPECT_THROW(ende.Wochennummer(0, nullptr), ArgumentNullException);

    const Jahresraster jahr = Jahresraster::Fuer(DateTime(2026, 7, 4, 0, 0, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(jahr.Monat(0), DateTime(2026, 1, 1));
    EXPECT_EQ(jahr.Monat(11)->Kind(), DateTimeKind::Utc);
    EXPECT_FALSE(jahr.Monat(12));
    EXPECT_FALSE(jahr.Monat(-1));

    // The decade of 2026 shows 2019 to 2030.
    const Jahrzehntraster jahrzehnt{2026 - 2026 % 10};
    EXPECT_EQ(jahrzehnt.Jahr(0), 2019);
    EXPECT_EQ(jahrzehnt.Jahr(11), 2030);
    EXPECT_FALSE(jahrzehnt.Jahr(12));
    // Cell 0 is the year before the decade, so decade 0 gives -1, 0 and 1 for its first three
    // cells, and only the third is a valid year.
    EXPECT_FALSE(Jahrzehntraster{0}.Jahr(0));
    EXPECT_FALSE(Jahrzehntraster{0}.Jahr(1));
    EXPECT_EQ(Jahrzehntraster{0}.Jahr(2), 1);
    EXPECT_EQ(Jahrzehntraster{9990}.Jahr(10), 9999);
    EXPECT_FALSE(Jahrzehntraster{9990}.Jahr(11));
    // The sum would exceed the int range here; the answer must be an empty cell, not a wrapped
    // year.
    EXPECT_FALSE(Jahrzehntraster{INT32_MAX}.Jahr(11));
}

TEST(Datumsleser, two_digit_years_fall_into_the_hundred_years_from_80_back)
{
    struct Fall {
        int yy, tag, monat;
        DateTime referenz;
        int jahr;
    };
    // The window for this reference runs from 13 December 1946 to 12 December 2046, both included,
    // so day and month decide the century for 46.
    const DateTime ref(2026, 12, 13);
    for (const Fall& f : std::initializer_list<Fall>{
             {47, 1, 1, ref, 1947},
             {45, 1, 1, ref, 2045},
             {46, 12, 12, ref, 2046},
             {46, 14, 12, ref, 1946},
             {46, 13, 12, ref, 1946},
             {30, 1, 1, DateTime(50, 6, 1), 30},
             {0, 1, 1, DateTime(50, 6, 1), 100},
             {0, 1, 1, DateTime(80, 6, 1), 100},
             {1, 1, 1, DateTime(81, 6, 1), 101},
             {0, 1, 1, DateTime(9999, 12, 31), 10000},
             {99, 31, 12, DateTime(2024, 2, 29), 1999},
             {44, 28, 2, DateTime(2024, 2, 29), 2044},
             {44, 29, 2, DateTime(2024, 2, 29), 1944},
         }) {
        // The result is a plain number and may lie outside the calendar: 0 seen from the year 9999
        // gives 10000. At the low end, year 0 is skipped and 0 becomes 100.
        EXPECT_EQ(Datumsleser::ZweistelligesJahr(f.yy, f.tag, f.monat, f.referenz), f.jahr)
            << f.yy << " " << f.referenz.ToString();
    }
}

TEST(Kalenderregeln, coercion_on_the_date_part)
{
    // The times run against the dates on purpose: a is the earliest day but has the latest hour,
    // so a comparison or result that kept the time would show.
    const DateTime a(2026, 3, 10, 15, 0, 0), b(2026, 3, 20, 8, 0, 0), c(2026, 4, 1, 9, 0, 0);
    using R = Kalenderregeln;
    EXPECT_FALSE(R::KoerziereStart(std::nullopt, a));
    EXPECT_EQ(R::KoerziereStart(b, std::nullopt), b.Date());
    // The start moves back to the earlier of the two dates, while the end below moves forward to
    // the latest of its three.
    EXPECT_EQ(R::KoerziereStart(b, a), a.Date());
    EXPECT_EQ(R::KoerziereStart(a, b), a.Date());
    EXPECT_FALSE(R::KoerziereEnde(std::nullopt, a, b));
    EXPECT_EQ(R::KoerziereEnde(a, b, std::nullopt), b.Date());
    // An end before the start and a selected date after both: the selected date.
    EXPECT_EQ(R::KoerziereEnde(a, b, c), c.Date());
    EXPECT_EQ(R::KoerziereEnde(c, a, b), c.Date());
    EXPECT_EQ(R::KoerziereAnzeige(b, std::nullopt, std::nullopt), b.Date());
    EXPECT_EQ(R::KoerziereAnzeige(a, b, c), b.Date());
    EXPECT_EQ(R::KoerziereAnzeige(c, a, b), b.Date());
    // 23:00 is later than the end's 08:00 but on the same day, so it counts as inside the range.
    EXPECT_EQ(R::KoerziereAnzeige(DateTime(2026, 3, 20, 23, 0, 0), a, b), b.Date());
    const DateTime utc(2026, 3, 10, 15, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(R::KoerziereAnzeige(utc, std::nullopt, std::nullopt).Kind(), DateTimeKind::Utc);
}

TEST(Kalenderregeln, overflow_is_reported_and_never_thrown)
{
    std::vector<std::string> meldungen;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        try {
            std::rethrow_exception(e.Exception());
        } catch (const InvalidOperationException& x) {
            meldungen.push_back(x.what());
        }
        // The second report leaves the handler by an exception, before it is marked as handled.
        // Nothing in this test catches it, so MeldeUeberlauf must keep it in. The text was stored
        // first and is still compared below.
        if (meldungen.size() == 2)
            throw std::runtime_error("Meldung scheitert");
        e.SetHandled(true);
    });
    Kalenderregeln::MeldeUeberlauf("Zu viele Tage.");
    Kalenderregeln::MeldeUeberlauf("");
    Anwendung::UnhandledException().Remove(token);
    EXPECT_EQ(meldungen, (std::vector<std::string>{"Zu viele Tage.", "Der Vorgang ist im aktuellen Zustand nicht zulässig."}));
}


TEST(Kalenderdienst, today_comes_from_the_time_source)
{
    // 23:30 UTC on 31 December is already 1 January in Berlin.
    auto quelle = std::make_shared<FesteZeit>(DateTime(2026, 12, 31, 23, 30, 0, 0, DateTimeKind::Utc));
    // The call hands back the source used so far, which is kept for the last line of the test.
    const auto alt = Kalenderdienst::ErsetzeZeitquelle(quelle);
    const DateTime heute = Kalenderdienst::Heute();
    EXPECT_EQ(heute, DateTime(2027, 1, 1));
    EXPECT_EQ(heute.Kind(), DateTimeKind::Local);

    // The test still shares ownership of the source, so it can make the installed one fail. Heute
    // then reports the failure once and falls back to the system clock.
    quelle->wirft = true;
    int gemeldet = 0;
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        ++gemeldet;
        e.SetHandled(true);
    });
    EXPECT_EQ(Kalenderdienst::Heute(), DateTime::Now().Date());
    EXPECT_EQ(gemeldet, 1);
    Anwendung::UnhandledException().Remove(token);
    Kalenderdienst::ErsetzeZeitquelle(alt);
}

}
}
