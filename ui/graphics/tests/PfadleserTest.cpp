/*
 * Tests PathGeometry::Parse, which turns path text into verbs, points and a fill rule. Tables
 * compare accepted text with the expected geometry and rejected text with the full error message
 * and position. Arcs have their own test, since their cubics are checked by count and by selected
 * points. The last test feeds in the path data of an installed icon theme and is skipped where
 * that theme is absent.
 */
#include "ui/graphics/PathGeometry.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Zerant::UI::Graphics {
namespace {

using V = PathVerb;

// Returns the message of the FormatException, or a marker that matches no expected message if
// parsing succeeds. Any other exception type escapes and fails the test.
std::string Fehler(std::string_view text)
{
    try {
        PathGeometry::Parse(text);
    } catch (const FormatException& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

TEST(PathParse, reads_the_grammar)
{
    struct Fall {
        const char* text;
        std::vector<V> verben;
        std::vector<Point> punkte;
        FillRule regel = FillRule::Nonzero;
    };
    // Extra pairs after m are relative lines, so "m 10 10 20 0" ends at (30, 10). Drawing on after
    // Z inserts a MoveTo at the figure's start. S mirrors the last cubic control, (10, 10) about
    // (10, 0) to (10, -10), but uses the current point after a line. T mirrors each time anew: (5,
    // 5), (15, -5), (25, 5). An arc with a zero radius becomes a line, and one that ends where it
    // starts adds nothing.
    const Fall faelle[] = {
        { "", {}, {} },
        { " \t\r\n\f", {}, {} },
        { "F0", {}, {}, FillRule::EvenOdd },
        { " f 1 M1 2", { V::MoveTo }, { { 1, 2 } } },
        { "M 0 0 L 10 0 10 10 Z", { V::MoveTo, V::LineTo, V::LineTo, V::Close }, { { 0, 0 }, { 10, 0 }, { 10, 10 } } },
        { "m 10 10 20 0", { V::MoveTo, V::LineTo }, { { 10, 10 }, { 30, 10 } } },
        { "M0,0L1.5.5", { V::MoveTo, V::LineTo }, { { 0, 0 }, { 1.5, 0.5 } } },
        { "M1e2,-1E-1", { V::MoveTo }, { { 100, -0.1 } } },
        { "M-.5+5.", { V::MoveTo }, { { -0.5, 5 } } },
        { "M1e-400 0", { V::MoveTo }, { { 0, 0 } } },
        { "M 0 0 Z L 5 5", { V::MoveTo, V::Close, V::MoveTo, V::LineTo }, { { 0, 0 }, { 0, 0 }, { 5, 5 } } },
        { "M 1 2 h 3 v 4 H 0 V 0", { V::MoveTo, V::LineTo, V::LineTo, V::LineTo, V::LineTo },
            { { 1, 2 }, { 4, 2 }, { 4, 6 }, { 0, 6 }, { 0, 0 } } },
        { "M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0", { V::MoveTo, V::CubicTo, V::CubicTo },
            { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 }, { 10, -10 }, { 20, -10 }, { 20, 0 } } },
        { "M 0 0 L 10 0 S 20 10 20 0", { V::MoveTo, V::LineTo, V::CubicTo },
            { { 0, 0 }, { 10, 0 }, { 10, 0 }, { 20, 10 }, { 20, 0 } } },
        { "M 0 0 Q 5 5 10 0 T 20 0 t 10 0", { V::MoveTo, V::QuadraticTo, V::QuadraticTo, V::QuadraticTo },
            { { 0, 0 }, { 5, 5 }, { 10, 0 }, { 15, -5 }, { 20, 0 }, { 25, 5 }, { 30, 0 } } },
        { "M 1 1 c 1 1 2 2 3 3", { V::MoveTo, V::CubicTo }, { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } } },
        { "M 0 0 A 0 5 0 0 1 10 0", { V::MoveTo, V::LineTo }, { { 0, 0 }, { 10, 0 } } },
        { "M 3 3 A 5 5 0 0 1 3 3", { V::MoveTo }, { { 3, 3 } } },
    };
    for (const Fall& f : faelle) {
        const auto g = PathGeometry::Parse(f.text);
        // Copied into vectors so that gtest can compare whole sequences and print them.
        EXPECT_EQ(std::vector<V>(g->Verbs().begin(), g->Verbs().end()), f.verben) << f.text;
        EXPECT_EQ(std::vector<Point>(g->Points().begin(), g->Points().end()), f.punkte) << f.text;
        EXPECT_EQ(g->FillRule(), f.regel) << f.text;
    }
}

TEST(PathParse, arcs_become_quarter_turn_cubics)
{
    // A half circle gives two cubics after the MoveTo. Point 3 is where the first cubic ends, the
    // middle of the arc. The last point must equal the given end exactly, without rounding from
    // the angle computation.
    const auto halb = PathGeometry::Parse("M 0 0 A 5 5 0 0 1 10 0");
    ASSERT_EQ(halb->Verbs().size(), 3u);
    EXPECT_EQ(halb->Verbs()[1], V::CubicTo);
    EXPECT_EQ(halb->Points().back(), (Point { 10, 0 }));
    // Sweep 1 runs through growing angles, which with y pointing down puts
    // the middle of this half circle at y = -5.
    EXPECT_NEAR(halb->Points()[3].X, 5, 1e-12);
    EXPECT_NEAR(halb->Points()[3].Y, -5, 1e-12);
    const auto gespiegelt = PathGeometry::Parse("M 0 0 A 5 5 0 0 0 10 0");
    EXPECT_NEAR(gespiegelt->Points()[3].Y, -halb->Points()[3].Y, 1e-12);

    // Flags without separators; a too small radius grows to fit.
    const auto flaggen = PathGeometry::Parse("M 0 0 A 5 5 0 1110 10");
    EXPECT_EQ(flaggen->Points().back(), (Point { 10, 10 }));
    // The end points are 10 apart, so the radius 1 grows to 5 and the arc becomes a half circle of
    // height 5.
    const auto gross = PathGeometry::Parse("M 0 0 A 1 1 0 0 1 10 0");
    EXPECT_EQ(gross->Verbs().size(), 3u);
    EXPECT_NEAR(gross->EngeGrenzen().Height, 5, 1e-3);
    // Large-arc flag: three quarters of a circle take three pieces.
    const auto dreiviertel = PathGeometry::Parse("M 10 0 A 10 10 0 1 1 0 -10");
    EXPECT_EQ(dreiviertel->Verbs().size(), 4u);
}

TEST(PathParse, reports_the_first_error_with_its_position)
{
    struct Fall {
        std::string text;
        std::string meldung;
    };
    // Positions count from zero. An unknown command is reported behind the letter and its spaces:
    // in "M 0 0 X 1" the X is at 6 and the message says 8. A character that is no command letter
    // is reported where it stands. Overflow in l points at the number, 12, but in c at 27, after
    // all six numbers are read.
    const Fall faelle[] = {
        { "M 1e 2", "Zahl erwartet; Stelle 3." },
        { "M 0 0 L 10", "Zahl erwartet; Stelle 10." },
        { "M 0 0, L 1 1", "Nach dem Komma fehlt eine Zahl; Stelle 7." },
        { "L 1 1", "Der Pfad muss mit M beginnen; Stelle 2." },
        { "M 0 0 X 1", "Unbekannter Befehl „X“; Stelle 8." },
        { "M 0 0 Z 5", "Befehl erwartet, nicht „5“; Stelle 8." },
        { "M 0 0 ä", "Befehl erwartet, nicht „ä“; Stelle 6." },
        { "Z", "Z ohne offene Teilfigur; Stelle 1." },
        { "M 1e308 0 l 1e308 0", "Koordinate wird zu gross (nicht endlich); Stelle 12." },
        { "M 1e400 0", "Zahl ausserhalb des Bereichs; Stelle 2." },
        { "M 0 0 A 5 5 0 2 1 10 10", "Bogenflagge 0 oder 1 erwartet; Stelle 14." },
        { "M 0 0 A 5 5 0 1", "Bogenflagge 0 oder 1 erwartet; Stelle 15." },
        { "F2 M 0 0", "Nach F muss 0 oder 1 stehen; Stelle 1." },
        { "F", "Nach F muss 0 oder 1 stehen; Stelle 1." },
        { "M 0 0 F0", "Unbekannter Befehl „F“; Stelle 7." },
        { "M 0 0 L 1 1 M", "Zahl erwartet; Stelle 13." },
        { "M\v0 0", "Zahl erwartet; Stelle 1." },
        { "M 1,,2", "Nach dem Komma fehlt eine Zahl; Stelle 4." },
        { "M 1e308 0 c 1e308 0 0 0 1 1", "Koordinate wird zu gross (nicht endlich); Stelle 27." },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Fehler(f.text), f.meldung) << f.text;

    // One character over the limit is refused with position 0, although blanks alone are a valid
    // empty path. Exactly 1000000 characters still parse.
    const std::string lang(1'000'001, ' ');
    EXPECT_EQ(Fehler(lang), "Pfad zu lang (1000001 Zeichen, erlaubt 1000000); Stelle 0.");
    EXPECT_NO_THROW(PathGeometry::Parse(std::string(1'000'000, ' ')));
}

// Every path of the installed icon theme: what the grammar accepts must
// parse, and what it refuses must be one of the known looser SVG forms.
TEST(PathParse, reads_the_icon_themes_paths)
{
    const std::filesystem::path wurzel = "/usr/share/icons/Adwaita";
    if (!std::filesystem::exists(wurzel))
        GTEST_SKIP() << "adwaita-icon-theme fehlt";
    int gelesen = 0;
    std::vector<std::string> abgelehnt;
    for (const auto& eintrag : std::filesystem::recursive_directory_iterator(wurzel)) {
        if (eintrag.path().extension() != ".svg")
            continue;
        std::ifstream datei(eintrag.path());
        std::stringstream inhalt;
        inhalt << datei.rdbuf();
        const std::string svg = inhalt.str();
        // The blank in the search text keeps attributes that merely end in d, such as id, from
        // matching. pos moves past the four matched characters to the data and later to the
        // closing quote.
        for (std::size_t pos = 0; (pos = svg.find(" d=\"", pos)) != std::string::npos;) {
            pos += 4;
            const std::size_t ende = svg.find('"', pos);
            if (ende == std::string::npos)
                break;
            const std::string daten = svg.substr(pos, ende - pos);
            // Refusals are collected rather than ending the scan, so one run lists them all with
            // file name, message and the first 80 characters.
            try {
                PathGeometry::Parse(daten);
                ++gelesen;
            } catch (const FormatException& e) {
                abgelehnt.push_back(eintrag.path().filename().string() + ": " + e.what() + " in " + daten.substr(0, 80));
            }
            pos = ende;
        }
    }
    // Keeps the test from passing when the scan finds few or no paths. Each refused path is then
    // reported as a failure of its own.
    EXPECT_GT(gelesen, 500);
    for (const std::string& a : abgelehnt)
        ADD_FAILURE() << a;
}

}
}
