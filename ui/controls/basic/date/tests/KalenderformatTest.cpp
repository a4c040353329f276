/*
 * Checks formatting, pattern cutting, the constructor's errors, the presets, week numbers and the
 * event for the current format. Most tests loop over a table of inputs and expected results, with
 * SCOPED_TRACE naming the failing row. Names and week numbers are also compared with outside
 * references: strftime, Python through Orakel, and the date command, so these tests need the
 * generated locales and both programs. The last test works on process-wide events, so it counts
 * subscribers relative to a starting value and removes its exception handler.
 */
#include "KalenderTestHilfe.h"

#include "base/Exception.h"
#include "testsupport/Umgebung.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalendertexte.h"
#include "ui/controls/basic/date/Musterzerleger.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/shell/Standardtexte.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <sstream>
#include <unistd.h>

namespace Zerant::UI::Test {
namespace {

std::shared_ptr<const Kalenderformat> Vorlage(std::string_view name)
{
    for (const auto& f : Kalenderformat::Vorlagen())
        if (f->Name() == name)
            return f;
    // An unknown name fails the test but still returns a format, so callers can use the result
    // without a null check.
    ADD_FAILURE() << name;
    return Kalenderformat::Aktuell();
}


TEST(Kalenderformat, formats_each_field_as_its_run_says)
{
    struct Fall {
        const char* vorlage;
        DateTime datum;
        const char* muster;
        const char* erwartet;
    };
    const DateTime donnerstag(2026, 3, 5, 14, 7, 9);
    // Run lengths decide the form: y gives 2005 as 5, yyyyy pads to 02026. An open quote takes the
    // rest of the pattern as text, and a backslash at the very end stands for itself. The German
    // presets have no half-day texts, so h:mm tt leaves only the space behind 12:05.
    for (const Fall& f : std::initializer_list<Fall>{
             {"de-CH", donnerstag, "dd.MM.yyyy", "05.03.2026"},
             {"de-CH", donnerstag, "d.M.yy", "5.3.26"},
             {"de-CH", DateTime(2005, 1, 1), "y", "5"},
             {"de-CH", donnerstag, "yyyyy", "02026"},
             {"de-CH", donnerstag, "yyy", "2026"},
             {"de-CH", DateTime(12, 1, 1), "yyyy", "0012"},
             {"de-CH", donnerstag, "dddd, d. MMMM yyyy", "Donnerstag, 5. März 2026"},
             {"de-CH", donnerstag, "ddd", "Do."},
             {"de-AT", DateTime(2026, 1, 9), "d. MMMM, MMM", "9. Jänner, Jän"},
             {"fr-CH", donnerstag, "dddd d MMMM yyyy", "jeudi 5 mars 2026"},
             {"it-CH", DateTime(2026, 8, 3), "dddd d MMMM", "lunedì 3 agosto"},
             {"en-US", donnerstag, "dddd, MMMM d, yyyy", "Thursday, March 5, 2026"},
             // Five M are a month name followed by a month number.
             {"de-CH", donnerstag, "MMMMM", "März3"},
             {"de-CH", DateTime(2026, 3, 5, 0, 5, 0), "HH:mm", "00:05"},
             {"en-US", DateTime(2026, 3, 5, 0, 5, 0), "h:mm tt", "12:05 AM"},
             {"de-CH", DateTime(2026, 3, 5, 0, 5, 0), "h:mm tt", "12:05 "},
             {"en-US", donnerstag, "h:m:s t", "2:7:9 P"},
             {"en-US", donnerstag, "hh:mm:ss tt", "02:07:09 PM"},
             {"de-CH", donnerstag, "'KW' d", "KW 5"},
             {"de-CH", donnerstag, "\\d d", "d 5"},
             {"de-CH", donnerstag, "d\\", "5\\"},
             {"de-CH", donnerstag, "d''d", "55"},
             {"de-CH", donnerstag, "'offen d", "offen d"},
             {"de-CH", donnerstag, "d – ä", "5 – ä"},
         }) {
        SCOPED_TRACE(f.muster);
        EXPECT_EQ(Vorlage(f.vorlage)->Formatiere(f.datum, f.muster), f.erwartet);
    }
}

TEST(Kalenderformat, buffer_form_reports_overflow_and_text_form_falls_back)
{
    const auto f = Kalenderformat::Aktuell();
    const DateTime datum(2026, 3, 5);
    char puffer[16];
    // The return value is the number of bytes written, and ten bytes fit a capacity of ten: no
    // room for a terminator is needed.
    EXPECT_EQ(f->Formatiere(datum, "dd.MM.yyyy", puffer, 10), 10);
    EXPECT_EQ(std::string_view(puffer, 10), "05.03.2026");
    // One byte short gives -1 and no partial count. The month name below fails for the same
    // reason: März has four characters but five bytes, since ä takes two.
    EXPECT_EQ(f->Formatiere(datum, "dd.MM.yyyy", puffer, 9), -1);
    // A name that does not fit whole is not cut.
    EXPECT_EQ(f->Formatiere(datum, "MMMM", puffer, 4), -1);
    // An empty pattern writes nothing, so even a capacity of zero is enough and is no overflow.
    EXPECT_EQ(f->Formatiere(datum, "", puffer, 0), 0);

    // Only the first 128 characters of a pattern are read.
    const std::string lang = std::string(120, '.') + "dd" + std::string(6, '.') + "yyyy" + std::string(68, '.');
    // 120 dots, dd and six dots are exactly 128 characters, so yyyy and everything after it is not
    // read.
    EXPECT_EQ(f->Formatiere(datum, lang), std::string(120, '.') + "05" + std::string(6, '.'));
    // The first ä is character 128 and is kept whole, although it ends at byte 129; the second is
    // dropped.
    const std::string umlaute = std::string(127, '.') + "ää";
    EXPECT_EQ(f->Formatiere(datum, umlaute), std::string(127, '.') + "ä");

    EXPECT_EQ(f->Formatiere(DateTime(2026, 9, 1), std::string(130, 'x')).size(), 128u);
    // A view without data is treated like an empty pattern and is no error here, unlike in the
    // constructor.
    EXPECT_EQ(f->Formatiere(datum, std::string_view{}), "");
}

TEST(Kalenderformat, text_form_falls_back_to_the_large_buffer_and_then_gives_up)
{
    const Sprachtexte& t = Kalendertexte::De();
    // 32 characters of four bytes: 128 bytes per name.
    std::string vier;
    // Each round adds one character of four bytes, so the name reaches the limit of 32 characters
    // at four times as many bytes.
    for (int i = 0; i < 32; ++i)
        vier += "\xF0\x9F\x98\x80";
    const std::vector<std::string_view> breit(12, vier);
    // The wide names serve as long and short months alike, so MMM and MMMM both write 128 bytes.
    const Kalenderformat f("breit", "de", breit, breit, t.Wochentage, t.WochentageKurz, t.WochentageKnapp,
        t.WochentageBuchstabe, 1, Wochenzaehlung::Iso, "dd", "dd", "MMMM", "HH", "HH", "", "");
    std::string genau;
    std::string erwartet;
    // 32 times MMMM uses up the 128 pattern characters that are read, and is cut into 32 fields of
    // 128 bytes each.
    for (int i = 0; i < 32; ++i) {
        genau += "MMMM";
        erwartet += vier;
    }
    // 4096 bytes: beyond the stack buffer, exactly the large one.
    EXPECT_EQ(f.Formatiere(DateTime(2026, 1, 1), genau), erwartet);
    std::string zuViel;
    // The pattern is again 128 characters long, but each piece now writes 129 bytes: 4128 in all,
    // 32 too many for the large buffer.
    for (int i = 0; i < 32; ++i)
        zuViel += "MMM ";
    // What does not fit gives an empty text and not one cut short.
    EXPECT_EQ(f.Formatiere(DateTime(2026, 1, 1), zuViel), "");
}

TEST(Kalenderformat, constructor_checks_in_order)
{
    const Sprachtexte& t = Kalendertexte::De();
    const std::vector<std::string_view> elf(t.Monate.begin(), t.Monate.end() - 1);
    std::vector<std::string_view> mitLeerem(t.Monate.begin(), t.Monate.end());
    mitLeerem[4] = "";
    std::vector<std::string_view> mitFehlendem(t.Monate.begin(), t.Monate.end());
    // A view with a null pointer is a missing name, whereas "" is an empty one; the two have
    // different messages. Messages count from one, so index 2 is name 3.
    mitFehlendem[2] = std::string_view{};
    std::vector<std::string_view> mitLangem(t.Monate.begin(), t.Monate.end());
    // Kept in a variable of its own because the vector holds only views; a temporary would be gone
    // before the constructor reads it.
    const std::string dreiunddreissig(33, 'x');
    mitLangem[11] = dreiunddreissig;
    const std::string langesMuster(129, 'd');

    // The defaults form a valid call, so each row spells out just the argument that is wrong, plus
    // the parameter and message expected.
    struct Fall {
        std::string_view name = "x", sprache = "de";
        std::span<const std::string_view> monate = Kalendertexte::De().Monate;
        std::int32_t erster = 1;
        std::uint8_t regel = 0;
        std::string_view kurz = "dd", vormittag = "", nachmittag = "";
        const char* param;
        const char* meldung; // null: only the kind and the parameter
    };
    const std::string langerName(33, 'n');
    for (const Fall& f : std::initializer_list<Fall>{
             {.name = std::string_view{}, .param = "name", .meldung = nullptr},
             {.sprache = std::string_view{}, .param = "sprache", .meldung = nullptr},
             {.name = langerName, .param = "name", .meldung = "Der Name darf höchstens 32 Zeichen haben."},
             {.sprache = "deu", .param = "sprache", .meldung = "Die Sprache ist ein Kürzel aus zwei Buchstaben."},
             {.erster = 7, .param = "ersterWochentag", .meldung = "Kein gültiger Wochentag."},
             {.erster = -1, .param = "ersterWochentag", .meldung = "Kein gültiger Wochentag."},
             {.regel = 4, .param = "wochenzaehlung", .meldung = "Keine gültige Wochenzählung."},
             {.monate = std::span<const std::string_view>(), .param = "monate", .meldung = nullptr},
             {.monate = elf, .param = "monate", .meldung = "Erwartet werden genau 12 Namen, übergeben wurden 11."},
             {.monate = mitFehlendem, .param = "monate", .meldung = "Name 3 fehlt (null)."},
             {.monate = mitLeerem, .param = "monate", .meldung = "Name 5 ist leer."},
             {.monate = mitLangem, .param = "monate", .meldung = "Name 12 ist länger als 32 Zeichen."},
             {.kurz = std::string_view{}, .param = "kurzesDatum", .meldung = nullptr},
             {.kurz = "", .param = "kurzesDatum", .meldung = "Das Muster darf nicht leer sein."},
             {.kurz = langesMuster, .param = "kurzesDatum", .meldung = "Das Muster darf höchstens 128 Zeichen haben."},
             {.vormittag = std::string_view{}, .param = "vormittag", .meldung = nullptr},
             {.nachmittag = dreiunddreissig, .param = "",
                 .meldung = "Vormittag und Nachmittag dürfen höchstens 32 Zeichen haben."},
         }) {
        SCOPED_TRACE(f.param);
        try {
            // The rule is kept as a number and cast here, so that a value outside the enumeration,
            // such as 4, reaches the constructor's check.
            Kalenderformat(f.name, f.sprache, f.monate, t.MonateKurz, t.Wochentage, t.WochentageKurz,
                t.WochentageKnapp, t.WochentageBuchstabe, f.erster, static_cast<Wochenzaehlung>(f.regel), f.kurz,
                "d", "d", "H", "H", f.vormittag, f.nachmittag);
            // Reached only when the constructor accepted the bad argument.
            ADD_FAILURE() << "kein Fehler";
        } catch (const ArgumentException& e) {
            // The error about the two half-day texts names no parameter, so its row expects an
            // empty string.
            EXPECT_EQ(e.ParamName(), f.param);
            if (f.meldung) {
                EXPECT_STREQ(e.what(), f.meldung);
            } else {
                // Without a message in the row, the kind of exception is what counts: a null
                // argument.
                EXPECT_NE(dynamic_cast<const ArgumentNullException*>(&e), nullptr);
            }
            // Only the rows for the first weekday and the week rule change these two fields, and
            // they expect the more specific out-of-range kind.
            if (f.erster != 1 || f.regel != 0) {
                EXPECT_NE(dynamic_cast<const ArgumentOutOfRangeException*>(&e), nullptr);
            }
        }
    }
    // Names and patterns are counted in characters, not bytes.
    const std::string zweiunddreissigUmlaute = [] {
        std::string s;
        for (int i = 0; i < 32; ++i)
            s += "ä";
        return s;
    }();
    std::vector<std::string_view> umlaute(12, zweiunddreissigUmlaute);
    // The upper limits themselves are accepted: 32 characters in 64 bytes for a name, and a
    // language of two characters in three bytes.
    EXPECT_NO_THROW(Kalenderformat("ä", "dé", umlaute, t.MonateKurz, t.Wochentage, t.WochentageKurz,
        t.WochentageKnapp, t.WochentageBuchstabe, 0, Wochenzaehlung::VolleWoche, "dd", "d", "d", "H", "H",
        zweiunddreissigUmlaute, ""));
}

TEST(Kalenderformat, separator_twelve_hours_and_presets)
{
    struct Trenner {
        const char* muster;
        const char* trenner;
    };
    // In these rows the separator is the first character outside quotes and escapes that is
    // neither letter nor digit: 'd'-M gives the hyphen, and d1é M skips 1 and é and gives the
    // space. With none to find, it is a period.
    for (const Trenner& f : std::initializer_list<Trenner>{{"dd.MM.yyyy", "."}, {"M/d/yyyy", "/"}, {"ddMMyyyy", "."},
             {"'d'-M", "-"}, {"\\dd–MM", "–"}, {"d1é M", " "}, {"", "."}}) {
        EXPECT_EQ(Kalenderformat::FindeTrenner(f.muster), f.trenner) << f.muster;
    }
    EXPECT_TRUE(Kalenderformat::EnthaeltStundeZwoelf("h:mm tt"));
    EXPECT_FALSE(Kalenderformat::EnthaeltStundeZwoelf("HH:mm"));
    // Neither the quoted nor the escaped h counts, and an open quote hides the h that follows it
    // as well.
    EXPECT_FALSE(Kalenderformat::EnthaeltStundeZwoelf("HH 'h' \\h"));
    EXPECT_TRUE(Kalenderformat::EnthaeltStundeZwoelf("'a'h"));
    EXPECT_FALSE(Kalenderformat::EnthaeltStundeZwoelf("'h"));

    std::vector<std::string> namen;
    for (const auto& f : Kalenderformat::Vorlagen()) {
        namen.push_back(f->Name());
        EXPECT_EQ(f->MonatJahr(), "MMMM yyyy");
        EXPECT_EQ(f->Datumstrenner(), f->KurzesDatum() == "dd.MM.yyyy" ? "." : "/") << f->Name();
        EXPECT_EQ(f->ZwoelfStunden(), f->Name() == "en-US") << f->Name();
        EXPECT_EQ(f->Vormittag(), f->Sprache() == "de" ? "" : "AM");
        EXPECT_EQ(f->Nachmittag(), f->Sprache() == "de" ? "" : "PM");
    }
    // The order is checked too, not only the set of names.
    EXPECT_EQ(namen, (std::vector<std::string>{
                         "de-CH", "de-DE", "de-AT", "fr-CH", "fr-FR", "it-CH", "it-IT", "en-CH", "en-GB", "en-US"}));
    EXPECT_EQ(Kalenderformat::StandardFuer("de")->Name(), "de-CH");
    EXPECT_EQ(Kalenderformat::StandardFuer("fr")->Name(), "fr-CH");
    EXPECT_EQ(Kalenderformat::StandardFuer("it")->Name(), "it-CH");
    // The language is compared with its case, so DE is unknown and gets the same English default
    // as an empty language.
    EXPECT_EQ(Kalenderformat::StandardFuer("DE")->Name(), "en-CH");
    EXPECT_EQ(Kalenderformat::StandardFuer({})->Name(), "en-CH");
    EXPECT_EQ(Kalenderformat::Aktuell()->Name(), "de-CH");
    EXPECT_EQ(Vorlage("de-AT")->WocheKurz(), "KW");
    EXPECT_EQ(Vorlage("it-IT")->WocheKurz(), "Sett");
    EXPECT_EQ(Vorlage("en-US")->ErsterWochentag(), 0);
    EXPECT_EQ(Vorlage("en-US")->Wochenzaehlung(), Wochenzaehlung::ErsterTag);
    // A language without a table of its own gets the English one.
    EXPECT_EQ(Kalendertexte::Fuer("es").Sprache, "en");
}

TEST(Kalenderformat, names_are_copies_and_abbreviations_as_the_table)
{
    std::vector<std::string> eigene(Kalendertexte::En().Monate.begin(), Kalendertexte::En().Monate.end());
    std::vector<std::string_view> sicht(eigene.begin(), eigene.end());
    const Sprachtexte& t = Kalendertexte::En();
    const Kalenderformat f("x", "en", sicht, t.MonateKurz, t.Wochentage, t.WochentageKurz, t.WochentageKnapp,
        t.WochentageBuchstabe, 0, Wochenzaehlung::Iso, "d", "d", "d", "H", "H", "AM", "PM");
    // The views passed in point into this vector. If the format kept them instead of copies,
    // January would change here.
    eigene[0] = "geändert";
    EXPECT_EQ(f.Monate()[0], "January");

    struct Zeile {
        const char* vorlage;
        const char* monatKurz;    // March
        const char* tagKurz;      // Wednesday
        const char* tagKnapp;     // Wednesday
        const char* tagBuchstabe; // Wednesday
    };
    for (const Zeile& z : std::initializer_list<Zeile>{{"de-CH", "Mär", "Mi.", "Mi", "M"},
             {"fr-CH", "mars", "mer.", "me", "M"}, {"it-CH", "mar", "mer", "me", "M"},
             {"en-US", "Mar", "Wed", "We", "W"}}) {
        const auto v = Vorlage(z.vorlage);
        // Months count from January at 0, so 2 is March; weekdays count from Sunday at 0, so 3 is
        // Wednesday.
        EXPECT_EQ(v->MonateKurz()[2], z.monatKurz);
        EXPECT_EQ(v->WochentageKurz()[3], z.tagKurz);
        EXPECT_EQ(v->WochentageKnapp()[3], z.tagKnapp);
        EXPECT_EQ(v->WochentageBuchstabe()[3], z.tagBuchstabe);
    }
    EXPECT_EQ(Vorlage("fr-FR")->MonateKurz()[6], "juil.");
    EXPECT_EQ(Vorlage("de-AT")->MonateKurz()[0], "Jän");
    EXPECT_EQ(Vorlage("de-DE")->MonateKurz()[0], "Jan");
}

// glibc keeps the LOCPATH search list of a locale it loaded for the
// process, which the leak checker would report as lost.
locale_t NeuesGebietsschema(const char* name)
{
#if defined(__SANITIZE_ADDRESS__)
    // Switched off for this one call only, so other leaks in the test are still reported.
    __lsan_disable();
#endif
    // Gives a null locale when the name is not found. Otherwise the caller owns the result and has
    // to release it with freelocale.
    const locale_t loc = newlocale(LC_ALL_MASK, name, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return loc;
}

// Full names against glibc's locales, generated by tools/test with localedef.
TEST(Kalenderformat, full_names_equal_strftime_in_the_locales)
{
    // Set before the first newlocale call, which looks for the generated locales there.
    const Zerant::Test::GesetzteUmgebung pfad("LOCPATH", kGebietsschemata);
    struct Paar {
        const char* locale;
        const char* vorlage;
    };
    for (const Paar& p : std::initializer_list<Paar>{{"de_CH.UTF-8", "de-CH"}, {"de_AT.UTF-8", "de-AT"},
             {"fr_CH.UTF-8", "fr-CH"}, {"it_CH.UTF-8", "it-CH"}, {"en_US.UTF-8", "en-US"}}) {
        SCOPED_TRACE(p.locale);
        const locale_t loc = NeuesGebietsschema(p.locale);
        // Stops the test here, since strftime_l must not be called with a null locale.
        ASSERT_NE(loc, locale_t(nullptr)) << "Fehlt " << kGebietsschemata << "/" << p.locale
                                          << "; tools/test erzeugt es (zerant_erzeuge_gebietsschemata).";
        const auto f = Vorlage(p.vorlage);
        char puffer[64];
        for (int monat = 1; monat <= 12; ++monat) {
            std::tm tm{};
            // Years count from 1900, so this is 2026. For %B only the month matters; the rest just
            // makes a real date.
            tm.tm_year = 126;
            tm.tm_mon = monat - 1;
            tm.tm_mday = 1;
            strftime_l(puffer, sizeof puffer, "%B", &tm, loc);
            EXPECT_EQ(f->Monate()[static_cast<std::size_t>(monat - 1)], puffer);
        }
        for (int tag = 0; tag < 7; ++tag) {
            std::tm tm{};
            // %A reads the weekday alone, counted from Sunday at 0 like the format's own list, so
            // the other fields can stay zero.
            tm.tm_wday = tag;
            strftime_l(puffer, sizeof puffer, "%A", &tm, loc);
            EXPECT_EQ(f->Wochentage()[static_cast<std::size_t>(tag)], puffer);
        }
        freelocale(loc);
    }
}

TEST(Musterzerleger, cuts_runs_and_reads_literals)
{
    struct Fall {
        const char* muster;
        bool jahr;
        const char* stuecke; // field: letter and run; literal: [text]
    };
    // Runs are cut at each letter's longest form: five M become M4 and M1, three H become H2 and
    // H1. With the year flag set, seven y stay one piece; without it they become y5 and y2. An
    // empty pair of quotes still yields a piece, with empty text.
    for (const Fall& f : std::initializer_list<Fall>{
             {"dd.MM.yyyy", false, "d2[.]M2[.]y4"},
             {"MMMMMddddd", false, "M4M1d4d1"},
             {"yyyyyyy", false, "y5y2"},
             {"yyyyyyy", true, "y7"},
             {"HHHhhhmmmsssttt", false, "H2H1h2h1m2m1s2s1t2t1"},
             {"'a''b'c", false, "[a][b][c]"},
             {"''", false, "[]"},
             {"'ab", false, "[ab]"},
             {"\\d\\", false, "[d][\\]"},
             {"\\äx", false, "[ä][x]"},
             {"ä–", false, "[ä][–]"},
         }) {
        SCOPED_TRACE(f.muster);
        const std::string_view muster = f.muster;
        std::string gelesen;
        std::size_t position = 0;
        std::size_t ende = 0;
        Musterstueck s;
        while (Musterzerleger::Naechster(muster, position, f.jahr, s)) {
            // The pieces have to join without gap or overlap: each starts where the one before
            // ended, and the position moves on to the end of the piece just read.
            EXPECT_EQ(s.Start, ende);
            EXPECT_EQ(s.Ende, position);
            ende = s.Ende;
            if (s.IstFeld)
                gelesen += s.Zeichen + std::to_string(s.Laenge);
            else
                gelesen += "[" + std::string(muster.substr(s.TextStart, s.TextEnde - s.TextStart)) + "]";
        }
        // The loop may end only when the whole pattern has been read.
        EXPECT_EQ(ende, muster.size());
        EXPECT_EQ(gelesen, f.stuecke);
    }
    // Position 3 is already the end of abc, so there is no further piece.
    std::size_t position = 3;
    Musterstueck s;
    EXPECT_FALSE(Musterzerleger::Naechster("abc", position, false, s));
    EXPECT_EQ(Musterzerleger::MaxLauf('t'), 2);
}

TEST(Kalenderformat, iso_weeks_equal_python_and_gnu_date)
{
    const auto iso = Kalenderformat::Aktuell();
    const auto zeilen = Orakel("iso");
    // Guards against a short answer, with which the comparison below would pass after checking
    // next to nothing.
    ASSERT_GT(zeilen.size(), 70000u);
    // The process number keeps test runs in parallel from sharing the file.
    const std::filesystem::path daten = std::filesystem::temp_directory_path() / ("zerant-iso-" + std::to_string(::getpid()) + ".txt");
    {
        // The block closes the stream, and so writes out the last lines, before the date command
        // opens the file.
        std::ofstream aus(daten);
        for (const std::string& z : zeilen) {
            std::istringstream ein(z);
            std::int64_t ordinal;
            ein >> ordinal;
            // Python's ordinal 1 is 1 January of year 1, which is tick 0 here, hence the minus
            // one.
            const DateTime d((ordinal - 1) * TimeSpan::TicksPerDay);
            aus << iso->Formatiere(d, "yyyy-MM-dd") << '\n';
        }
    }
    const auto gnu = Zerant::Test::FuehreAus("TZ=UTC date -f " + daten.string() + " +%G-%V");
    // Removed before the assertion, so no file stays behind when the command fails.
    std::filesystem::remove(daten);
    ASSERT_TRUE(gnu.Erfolg);
    std::istringstream gnuZeilen(gnu.Ausgabe);
    int falsch = 0;
    for (const std::string& z : zeilen) {
        std::istringstream ein(z);
        std::int64_t ordinal;
        int jahr, woche;
        ein >> ordinal >> jahr >> woche;
        const DateTime d((ordinal - 1) * TimeSpan::TicksPerDay);
        std::string g;
        std::getline(gnuZeilen, g);
        char erwartet[16];
        // Written in the same shape as the command's %G-%V, so year and week can be compared as
        // one text.
        std::snprintf(erwartet, sizeof erwartet, "%04d-%02d", jahr, woche);
        // Two checks in one: our week against Python's, and the date command's year and week
        // against Python's. A mistake in a reference therefore shows up as well.
        if (iso->Woche(d, -1) != woche || g != erwartet) {
            // Each mismatch is counted but only the first nine are printed, since a wrong rule
            // could fail on thousands of days.
            if (++falsch < 10)
                ADD_FAILURE() << d.ToString() << ": " << iso->Woche(d, -1) << " python " << woche << " date " << g;
        }
    }
    EXPECT_EQ(falsch, 0);
    // 2021-01-01 is a Friday: ISO week 53, week 1 when 1 January counts.
    EXPECT_EQ(iso->Woche(DateTime(2021, 1, 1), 1), 53);
    EXPECT_EQ(MitRegel(Wochenzaehlung::ErsterTag, 1)->Woche(DateTime(2021, 1, 1), 1), 1);
}

// strftime's %U and %W number the weeks that begin on the first Sunday and
// the first Monday; the days before them are week 0 there and the previous
// year's last week here.
TEST(Kalenderformat, full_weeks_equal_strftime_U_and_W)
{
    // Both formats use the same rule and differ only in the first weekday, 0 for Sunday and 1 for
    // Monday.
    const auto sonntag = MitRegel(Wochenzaehlung::VolleWoche, 0);
    const auto montag = MitRegel(Wochenzaehlung::VolleWoche, 1);
    auto strf = [](std::time_t t, const char* format) {
        std::tm tm{};
        // UTC keeps each step of 86400 seconds exactly one calendar day, with no change to summer
        // time in between.
        gmtime_r(&t, &tm);
        char puffer[8];
        std::strftime(puffer, sizeof puffer, format, &tm);
        return std::atoi(puffer);
    };
    int falsch = 0;
    const std::time_t anfang = -2208988800; // 1900-01-01
    for (std::time_t t = anfang; t < 4133980800; t += 86400) { // to 2100-12-31
        const DateTime d(DateTime::UnixEpochTicks + t * TimeSpan::TicksPerSecond);
        // Both calls to Woche below pass -1, so the first weekday has to come from the format
        // itself.
        for (const auto& [format, name] : {std::pair{sonntag, "%U"}, std::pair{montag, "%W"}}) {
            int erwartet = strf(t, name);
            if (erwartet == 0) {
                std::tm tm{};
                gmtime_r(&t, &tm);
                // Goes back to 31 December of the year before and takes its week. On 3 January
                // tm_yday is 2, so three days are subtracted.
                erwartet = strf(t - std::time_t(tm.tm_yday + 1) * 86400, name);
            }
            if (format->Woche(d, -1) != erwartet && ++falsch < 10)
                ADD_FAILURE() << d.ToString() << " " << name << ": " << format->Woche(d, -1) << " statt " << erwartet;
        }
    }
    EXPECT_EQ(falsch, 0);
}

// Lives in a shared_ptr in the test below, because registration takes one and the handler then
// gets the object by reference.
struct Abonnent {
    int aufrufe = 0;
};

TEST(Kalenderformat, current_format_subscribers_are_held_weakly)
{
    // The strong handler stays for the process: it writes to a static list.
    static std::vector<std::string> reihe;
    Kalenderformat::AktuellGeaendert([] { reihe.push_back("stark"); });
    auto a = std::make_shared<Abonnent>();
    auto b = std::make_shared<Abonnent>();
    // Taken after the handler without an owner is registered, so later counts do not depend on who
    // else in the process has subscribed.
    const std::size_t vorher = Kalenderformat::AktuellAbonnenten();
    Kalenderformat::AktuellGeaendert<Abonnent>(a, [](Abonnent& x) {
        ++x.aufrufe;
        reihe.push_back("a1");
    });
    Kalenderformat::AktuellGeaendert<Abonnent>(b, [](Abonnent&) {
        // Noted before the throw, so the list shows the call even though the handler fails.
        reihe.push_back("b");
        throw InvalidOperationException("b scheitert");
    });
    Kalenderformat::AktuellGeaendert<Abonnent>(a, [](Abonnent&) { reihe.push_back("a2"); });
    // Three registrations, but two more subscribers: both handlers of a belong to one entry.
    EXPECT_EQ(Kalenderformat::AktuellAbonnenten(), vorher + 2);

    int gemeldet = 0;
    // The handler holds a local counter by reference and is removed on the test's last line.
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        ++gemeldet;
        e.SetHandled(true);
    });
    Standardtexte::SpracheGeaendert().Raise();
    // The language event reaches the format's subscribers, grouped by object: a2 runs right after
    // a1, although b was registered between them.
    EXPECT_EQ(reihe, (std::vector<std::string>{"stark", "a1", "a2", "b"}));
    // The exception from b is reported through the event and does not come out of Raise.
    EXPECT_EQ(gemeldet, 1);
    EXPECT_EQ(a->aufrufe, 1);

    // A destroyed subscriber is called no more and leaves at the next raise.
    std::weak_ptr<Abonnent> weg = a;
    // This was the only owner, so the check below shows that the registration itself kept no
    // strong reference.
    a.reset();
    EXPECT_TRUE(weg.expired());
    reihe.clear();
    Standardtexte::SpracheGeaendert().Raise();
    EXPECT_EQ(reihe, (std::vector<std::string>{"stark", "b"}));
    // The raise has dropped the entry of a; only b is left above the starting value.
    EXPECT_EQ(Kalenderformat::AktuellAbonnenten(), vorher + 1);
    // Or at the next registration of a new subscriber.
    b.reset();
    auto c = std::make_shared<Abonnent>();
    Kalenderformat::AktuellGeaendert<Abonnent>(c, [](Abonnent&) {});
    // The count is unchanged because the entry of b went when that of c came. No raise was needed
    // in between.
    EXPECT_EQ(Kalenderformat::AktuellAbonnenten(), vorher + 1);
    Anwendung::UnhandledException().Remove(token);
}

}
}
