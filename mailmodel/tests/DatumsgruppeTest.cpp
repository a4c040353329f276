/*
 * Pins how a mail date turns into a group heading with a rank and into a short or long time text,
 * and how a message list is built from these groups. Each "now" is a fixed argument, so the
 * results do not move with the clock, though the cases that start from UTC depend on the time zone
 * of the process. The last test sends messages through Nachrichtenliste::Baue, which filters them,
 * orders them newest first and puts a heading row before each group.
 */
#include "mailmodel/Nachrichtenliste.h"

#include <gtest/gtest.h>

namespace Zerant::Mail::Modell {
namespace {

// The tests run under TZ=Europe/Berlin; every date here is local time.
TEST(Datumsgruppe, WeekTableFromAWednesday)
{
    const DateTime jetzt(2024, 3, 6, 10, 0); // Wednesday
    struct Fall {
        DateTime datum;
        Datumsgruppe gruppe;
        std::string zeit;
    };
    // Groups go by calendar weeks starting on Monday, here 4 March. So 26 February 00:00 is the
    // first minute of last week, and 25 February 23:59 already belongs to the week before. 11
    // February lies before the third week back but still in the previous month; 31 January falls
    // out of that too. Tomorrow is in the same week yet shows its date, not its hour.
    const Fall faelle[] = {
        { DateTime(2024, 3, 7, 9, 0), { "Zukünftig", -1 }, "Do 07.03." },
        { DateTime(2024, 3, 6, 8, 0), { "Heute", 0 }, "08:00" },
        { DateTime(2024, 3, 6, 23, 0), { "Heute", 0 }, "23:00" },
        { DateTime(2024, 3, 5, 9, 5), { "Gestern", 1 }, "Di 09:05" },
        { DateTime(2024, 3, 4, 7, 30), { "Montag", 3 }, "Mo 07:30" },
        { DateTime(2024, 3, 3, 12, 0), { "Letzte Woche", 10 }, "So 03.03." },
        { DateTime(2024, 2, 26, 0, 0), { "Letzte Woche", 10 }, "Mo 26.02." },
        { DateTime(2024, 2, 25, 23, 59), { "Vor zwei Wochen", 11 }, "So 25.02." },
        { DateTime(2024, 2, 12, 0, 0), { "Vor drei Wochen", 12 }, "Mo 12.02." },
        { DateTime(2024, 2, 11, 0, 0), { "Letzten Monat", 13 }, "So 11.02." },
        { DateTime(2024, 1, 31, 0, 0), { "Älter", 14 }, "Mi 31.01." },
        { DateTime(2023, 12, 24, 18, 0), { "Älter", 14 }, "24.12.2023" },
        { DateTime(), { "Älter", 14 }, "01.01.0001" },
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Datumsgruppe::Von(f.datum, jetzt), f.gruppe) << f.datum.ToString();
        EXPECT_EQ(Datumsgruppe::Zeitangabe(f.datum, jetzt), f.zeit) << f.datum.ToString();
    }
    // A Monday sees the day before as yesterday, not last week; a Sunday has all weekday rows.
    EXPECT_EQ(Datumsgruppe::Von(DateTime(2024, 3, 3, 20, 0), DateTime(2024, 3, 4, 8, 0)), (Datumsgruppe { "Gestern", 1 }));
    // A weekday's rank is its distance in days plus one: Monday is 3 seen from Wednesday and 7
    // seen from Sunday, which stays below the 10 of last week.
    EXPECT_EQ(Datumsgruppe::Von(DateTime(2024, 3, 4, 8, 0), DateTime(2024, 3, 10, 8, 0)), (Datumsgruppe { "Montag", 7 }));
    // Seen on 20 April, 1 January of the year shows weekday and day; of last year the year too.
    EXPECT_EQ(Datumsgruppe::Zeitangabe(DateTime(2024, 1, 1, 9, 0), DateTime(2024, 4, 20, 9, 0)), "Mo 01.01.");
    EXPECT_EQ(Datumsgruppe::Zeitangabe(DateTime(2023, 1, 1, 9, 0), DateTime(2024, 4, 20, 9, 0)), "01.01.2023");
    // Sunday closes the week, so its start is six days back, with the time of day cut to midnight.
    EXPECT_EQ(Datumsgruppe::Wochenanfang(DateTime(2024, 3, 10, 15, 0)), DateTime(2024, 3, 4));
    EXPECT_EQ((Datumsgruppe { "Heute", 0 }).ToString(), "Datumsgruppe { Titel = Heute, Rang = 0 }");
}

TEST(Datumsgruppe, TextsAroundTheDaylightSavingChanges)
{
    // Mail dates come from the file in UTC; the days and hours shown are Berlin's.
    const DateTime vorSommerzeit = DateTime(2024, 3, 31, 0, 30, 0, 0, DateTimeKind::Utc).ToLocalTime();
    // The clock jumps from 02:00 to 03:00 at 01:00 UTC, so one hour of UTC moves the shown time by
    // two.
    const DateTime nachSommerzeit = DateTime(2024, 3, 31, 1, 30, 0, 0, DateTimeKind::Utc).ToLocalTime();
    EXPECT_EQ(Datumsgruppe::LangeZeitangabe(vorSommerzeit), "So 31.03.2024 01:30");
    EXPECT_EQ(Datumsgruppe::LangeZeitangabe(nachSommerzeit), "So 31.03.2024 03:30");
    const DateTime ersteDrei = DateTime(2024, 10, 27, 0, 30, 0, 0, DateTimeKind::Utc).ToLocalTime();
    // The hour from 02:00 to 03:00 runs twice on this day. Both moments give the same text, which
    // carries no offset to tell them apart.
    const DateTime zweiteDrei = DateTime(2024, 10, 27, 1, 30, 0, 0, DateTimeKind::Utc).ToLocalTime();
    EXPECT_EQ(Datumsgruppe::Ausgeschrieben(ersteDrei), "Sonntag, 27. Oktober 2024 02:30");
    EXPECT_EQ(Datumsgruppe::Ausgeschrieben(zweiteDrei), "Sonntag, 27. Oktober 2024 02:30");
    // The day after each change is still "Gestern", whatever the day's length.
    EXPECT_EQ(Datumsgruppe::Von(nachSommerzeit, DateTime(2024, 4, 1, 0, 10)).Titel, "Gestern");
    // These moments are 45 hours and 20 minutes apart, so a count of elapsed hours would miss
    // yesterday; the calendar days decide.
    EXPECT_EQ(Datumsgruppe::Von(zweiteDrei, DateTime(2024, 10, 28, 23, 50)).Titel, "Gestern");
    EXPECT_EQ(Datumsgruppe::Ausgeschrieben(DateTime(2024, 3, 5, 14, 30)), "Dienstag, 5. März 2024 14:30");
}

TEST(Nachrichtenliste, SortsFiltersAndGroups)
{
    const DateTime jetzt(2024, 3, 6, 10, 0);
    const auto mail = [](DateTime datum, bool gelesen, std::string betreff) {
        auto n = std::make_shared<Nachricht>();
        n->SetDatum(datum);
        n->SetGelesen(gelesen);
        n->SetBetreff(std::move(betreff));
        return n;
    };
    const auto ohneDatum = mail(DateTime(), false, "alt");
    const auto heute1 = mail(DateTime(2024, 3, 6, 8, 0), true, "eins");
    const auto heute2 = mail(DateTime(2024, 3, 6, 8, 0), false, "zwei");
    const auto morgen = mail(DateTime(2024, 3, 7, 8, 0), false, "morgen");
    const std::vector<std::shared_ptr<Nachricht>> ordner { ohneDatum, heute1, heute2, morgen };

    // A search text of blanks filters nothing. The two messages of 08:00 keep their folder order,
    // and the one without a date, first in the folder, ends up last.
    const auto zeilen = Nachrichtenliste::Baue(ordner, jetzt, false, "  ");
    const std::vector<Listenzeile> erwartet { Gruppenzeile { { "Zukünftig", -1 } }, morgen,
        Gruppenzeile { { "Heute", 0 } }, heute1, heute2, Gruppenzeile { { "Älter", 14 } }, ohneDatum };
    EXPECT_EQ(zeilen, erwartet);

    const std::vector<Listenzeile> ungelesen { Gruppenzeile { { "Heute", 0 } }, heute2 };
    // The search text is trimmed and compared without regard to case. Three messages are unread,
    // but just one of them matches, and groups left empty get no heading.
    EXPECT_EQ(Nachrichtenliste::Baue(ordner, jetzt, true, " ZWEI "), ungelesen);
    EXPECT_TRUE(Nachrichtenliste::Baue(ordner, jetzt, false, "nichts").empty());
    EXPECT_TRUE(Nachrichtenliste::Baue({}, jetzt, false, std::nullopt).empty());
}

}
}
