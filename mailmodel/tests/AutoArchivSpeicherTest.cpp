// The auto-archive rules file: defaults and the due check, keys and folder
// texts, the file as written (golden files, TZ=Europe/Berlin), what the reader
// skips, and the cutoff function an archive run gets.

#include "PstPeerHilfen.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/AutoArchivSpeicher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace Zerant;
using namespace Zerant::Mail::Modell;
using Global::Office::PstArchivOrdner;
using Global::Office::PstTest::TempDir;
namespace fs = std::filesystem;

namespace {

const fs::path kGolden = fs::path(ZERANT_SOURCE_DIR) / "mailmodel" / "tests" / "autoarchiv";

DateTime Lokal(int jahr, int monat, int tag, int stunde = 0, int minute = 0)
{
    return DateTime(jahr, monat, tag, stunde, minute, 0, 0, DateTimeKind::Local);
}

PstArchivOrdner Ordner(std::vector<std::string> pfad, bool geloescht = false)
{
    return { std::make_shared<const std::vector<std::string>>(std::move(pfad)), "IPF.Note", geloescht };
}

}

TEST(AutoArchivSpeicher, defaults_and_the_due_check)
{
    TempDir tmp("zerant-autoarchiv");
    const AutoArchivSpeicher s(tmp.Pfad() / "autoarchiv.txt");
    const AutoArchivEinstellung standard = s.Fuer("/daten/post.pst");
    EXPECT_EQ(standard, (AutoArchivEinstellung { true, 6, 14, std::nullopt }));
    EXPECT_EQ(standard.ToString(), "AutoArchivEinstellung { Aktiv = True, Monate = 6, Tage = 14, LetzterLauf =  }");
    EXPECT_EQ(s.FuerOrdner("/daten/post.pst", { "Posteingang" }), (AutoArchivOrdner { true, std::nullopt }));
    EXPECT_FALSE(fs::exists(s.Datei()));

    const DateTime jetzt = Lokal(2025, 3, 15, 8, 15);
    struct Fall {
        const char* Name;
        AutoArchivEinstellung Regel;
        bool Faellig;
    };
    const Fall faelle[] = {
        { "nie gelaufen", {}, true },
        { "aus, nie gelaufen", { false, 6, 14, std::nullopt }, false },
        { "aus, lange her", { false, 6, 14, Lokal(2020, 1, 1) }, false },
        { "genau 14 Tage", { true, 6, 14, jetzt.AddDays(-14) }, true },
        { "eine Minute zu früh", { true, 6, 14, jetzt.AddDays(-14).AddMinutes(1) }, false },
        { "gestern, 0 Tage", { true, 6, 0, jetzt.AddDays(-1) }, true },
        { "in der Zukunft", { true, 6, 0, jetzt.AddMinutes(1) }, false },
        { "Tage zu groß für Ticks", { true, 6, 2'000'000'000, Lokal(1, 1, 1) }, false },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.Regel.Faellig(jetzt), f.Faellig) << f.Name;
}

TEST(AutoArchivSpeicher, writes_the_golden_file_and_reads_it_back)
{
    TempDir tmp("zerant-autoarchiv");
    AutoArchivSpeicher s(tmp.Pfad() / "Zerant" / "Mail" / "autoarchiv.txt");
    s.Setze("/daten/post.pst", { true, 6, 14, Lokal(2025, 3, 1, 8, 15) });
    s.Setze("/daten/Büro.pst", { false, 12, 30, std::nullopt });
    s.Setze("/daten/utc.pst", { true, -1, 7, DateTime(2025, 7, 1, 6, 0, 0, 0, DateTimeKind::Utc) });
    s.SetzeOrdner("/daten/post.pst", { "Posteingang", "Alt" }, { false, std::nullopt });
    s.SetzeOrdner("/daten/post.pst", { "a/b%c" }, { true, 3 });
    s.SetzeOrdner("/daten/post.pst", { "Gelöschte Elemente" }, { true, 1 });
    // The default rule of a folder is no line at all.
    s.SetzeOrdner("/daten/post.pst", { "Gelöschte Elemente" }, {});
    // A later rule replaces the earlier one in its place.
    s.Setze("/daten/post.pst", { true, 6, 14, Lokal(2025, 8, 1, 23, 59) });
    EXPECT_EQ(LiesDatei(s.Datei()), LiesDatei(kGolden / "regeln.txt"));
    EXPECT_FALSE(fs::exists(s.Datei().string() + ".neu"));

    const AutoArchivSpeicher wieder(s.Datei());
    EXPECT_EQ(wieder.Fuer("/daten/post.pst"), (AutoArchivEinstellung { true, 6, 14, Lokal(2025, 8, 1, 23, 59) }));
    EXPECT_EQ(wieder.Fuer("/daten/utc.pst").LetzterLauf->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(wieder.Fuer("/DATEN/BÜRO.PST"), (AutoArchivEinstellung { false, 12, 30, std::nullopt }));
    EXPECT_EQ(wieder.FuerOrdner("/daten/post.pst", { "Posteingang", "Alt" }), (AutoArchivOrdner { false, std::nullopt }));
    EXPECT_EQ(wieder.FuerOrdner("/daten/post.pst", { "a/b%c" }), (AutoArchivOrdner { true, 3 }));
    EXPECT_EQ(wieder.FuerOrdner("/daten/post.pst", { "a", "b%c" }), AutoArchivOrdner {});
}

TEST(AutoArchivSpeicher, keys_join_relative_absolute_and_case)
{
    TempDir tmp("zerant-autoarchiv");
    const fs::path vorher = fs::current_path();
    fs::current_path(tmp.Pfad());
    AutoArchivSpeicher s(tmp.Pfad() / "autoarchiv.txt");
    s.Setze("unter/../post.pst", { true, 3, 7, std::nullopt });
    fs::current_path(vorher);
    EXPECT_EQ(s.Fuer(tmp.Pfad() / "post.pst").Monate, 3);
    EXPECT_EQ(s.Fuer(tmp.Pfad() / "POST.PST").Monate, 3);
    EXPECT_EQ(AutoArchivSpeicher::Schluessel("/a/straße/ö.pst"), "/A/STRAßE/Ö.PST");
    EXPECT_EQ(AutoArchivSpeicher::Text({ "Posteingang", "Alt" }), "Posteingang/Alt");
    EXPECT_EQ(AutoArchivSpeicher::Text({ "50%/Rest" }), "50%25%2FRest");
    EXPECT_EQ(AutoArchivSpeicher::Text({ "a\tb\r\nc" }), "a%09b%0D%0Ac");
}

TEST(AutoArchivSpeicher, names_with_tabs_and_line_breaks_forge_no_rule)
{
    TempDir tmp("zerant-autoarchiv");
    AutoArchivSpeicher s(tmp.Pfad() / "autoarchiv.txt");
    s.Setze("/daten/andere.pst", { false, 6, 14, std::nullopt });
    // A folder name from a data file or a server that would end its line and
    // switch another file on with months 0.
    s.SetzeOrdner("/daten/post.pst", { "X\t1\t\n/DATEN/ANDERE.PST\t1\t0\t14\t" }, { false, std::nullopt });
    EXPECT_EQ(s.Fuer("/daten/andere.pst"), (AutoArchivEinstellung { false, 6, 14, std::nullopt }));
    EXPECT_EQ(s.FuerOrdner("/daten/post.pst", { "X\t1\t\n/DATEN/ANDERE.PST\t1\t0\t14\t" }), (AutoArchivOrdner { false, std::nullopt }));
    EXPECT_EQ(AutoArchivSpeicher::Lies(LiesDatei(s.Datei())).Dateien.Size(), 1u);
    for (const char* pfad : { "/daten/a\tb.pst", "/daten/a\nb.pst", "/daten/a\rb.pst" }) {
        try {
            s.Setze(pfad, {});
            ADD_FAILURE() << pfad;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "pst");
        }
        EXPECT_THROW(s.SetzeOrdner(pfad, { "Posteingang" }, { false, std::nullopt }), ArgumentException);
    }
    EXPECT_EQ(AutoArchivSpeicher::Lies(LiesDatei(s.Datei())).Ordner.Size(), 1u);
}

TEST(AutoArchivSpeicher, the_reader_skips_what_does_not_parse)
{
    // Read from the golden file of odd lines: CR LF ends, blanks and signs
    // around numbers, lines of three fields, months that are no number, a
    // later line replacing an earlier one, dates that do not parse.
    const auto regeln = AutoArchivSpeicher::Lies(LiesDatei(kGolden / "lesen.txt"));
    ASSERT_EQ(regeln.Dateien.Size(), 4u);
    EXPECT_EQ(*regeln.Dateien.Find("/A.PST"), (AutoArchivEinstellung { true, 7, -3, std::nullopt }));
    EXPECT_EQ(*regeln.Dateien.Find("/B.PST"), (AutoArchivEinstellung { false, 6, 14, std::nullopt }));
    EXPECT_EQ(*regeln.Dateien.Find("/C.PST"), (AutoArchivEinstellung { false, 1, 2, DateTime(2025, 3, 1, 7, 15, 0, 0, DateTimeKind::Utc).ToLocalTime() }));
    EXPECT_EQ(*regeln.Dateien.Find("/D.PST"), (AutoArchivEinstellung { true, 2, 2, std::nullopt }));
    EXPECT_EQ(regeln.Dateien.Find("/E.PST"), nullptr);
    EXPECT_EQ(regeln.Dateien.Find("/F.PST"), nullptr);
    ASSERT_EQ(regeln.Ordner.Size(), 3u);
    EXPECT_EQ(*regeln.Ordner.Find("/A.PST\tPosteingang"), (AutoArchivOrdner { false, 4 }));
    EXPECT_EQ(*regeln.Ordner.Find("/A.PST\tAlt"), (AutoArchivOrdner { true, std::nullopt }));
    // A flag is on only when it is exactly "1".
    EXPECT_EQ(*regeln.Ordner.Find("/A.PST\tNeu"), (AutoArchivOrdner { false, std::nullopt }));
    // What is skipped is gone from the next file.
    EXPECT_EQ(AutoArchivSpeicher::Schreibe(regeln), LiesDatei(kGolden / "lesen.geschrieben.txt"));
}

TEST(AutoArchivSpeicher, the_cutoff_function_follows_file_and_folder_rules)
{
    TempDir tmp("zerant-autoarchiv");
    AutoArchivSpeicher s(tmp.Pfad() / "autoarchiv.txt");
    const DateTime jetzt = Lokal(2025, 8, 31, 10, 0);
    // No rule at all: six months for every folder.
    EXPECT_EQ((*s.Regel("/daten/post.pst", jetzt))(Ordner({ "Posteingang" })), Lokal(2025, 2, 28, 10, 0));

    // The file's Aktiv is not asked here, only its months.
    s.Setze("/daten/post.pst", { false, 3, 14, std::nullopt });
    s.SetzeOrdner("/daten/post.pst", { "Posteingang" }, { false, std::nullopt });
    s.SetzeOrdner("/daten/post.pst", { "Gesendet" }, { true, 24 });
    s.SetzeOrdner("/daten/post.pst", { "Riesig" }, { true, 2'000'000'000 });
    s.SetzeOrdner("/daten/post.pst", { "Zukunft" }, { true, -2'000'000'000 });
    s.SetzeOrdner("/daten/andere.pst", { "Gesendet" }, { false, std::nullopt });
    const auto regel = s.Regel("/daten/post.pst", jetzt);
    EXPECT_EQ((*regel)(Ordner({ "Posteingang" })), std::nullopt);
    EXPECT_EQ((*regel)(Ordner({ "Posteingang", "Alt" })), Lokal(2025, 5, 31, 10, 0));
    EXPECT_EQ((*regel)(Ordner({ "Gesendet" })), Lokal(2023, 8, 31, 10, 0));
    EXPECT_EQ((*regel)(Ordner({ "Gelöschte Elemente" }, true)), Lokal(2025, 5, 31, 10, 0));
    // Months the calendar cannot reach meet its ends instead of failing the run.
    EXPECT_EQ((*regel)(Ordner({ "Riesig" })), DateTime(0));
    EXPECT_EQ((*regel)(Ordner({ "Zukunft" })), DateTime(DateTime::MaxTicks));
    // The function keeps the rules it read.
    s.SetzeOrdner("/daten/post.pst", { "Posteingang" }, {});
    EXPECT_EQ((*regel)(Ordner({ "Posteingang" })), std::nullopt);
    EXPECT_EQ((*s.Regel("/daten/post.pst", jetzt))(Ordner({ "Posteingang" })), Lokal(2025, 5, 31, 10, 0));
}

TEST(AutoArchivSpeicher, a_failed_write_keeps_the_old_rules)
{
    TempDir tmp("zerant-autoarchiv");
    AutoArchivSpeicher s(tmp.Pfad() / "autoarchiv.txt");
    s.Setze("/daten/post.pst", { false, 6, 14, std::nullopt });
    const std::string vorher = LiesDatei(s.Datei());
    // The replacement cannot be created: the rules written before stay whole.
    fs::create_directories(tmp.Pfad() / "autoarchiv.txt.neu" / "voll");
    EXPECT_THROW(s.Setze("/daten/post.pst", { true, 1, 1, std::nullopt }), IOException);
    EXPECT_EQ(LiesDatei(s.Datei()), vorher);
    EXPECT_FALSE(s.Fuer("/daten/post.pst").Aktiv);
}
