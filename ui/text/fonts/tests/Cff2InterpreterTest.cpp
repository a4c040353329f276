// The CFF2 charstring interpreter: its operators on hand-made charstrings,
// its limits on hostile ones, and every Cantarell glyph against fontTools.
#include "ui/text/fonts/tests/Cff2Fixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/Cff2CharstringInterpreter.h"
#include "ui/text/fonts/Cff2Tables.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Zerant::Global::Fonts::Test {
namespace {

// One glyph, its subroutines and the region scalars, laid out in one
// buffer the way the interpreter reads them.
struct Glyphe {
    // Takes the charstring's bytes only. Subroutines and scalars are set on the members
    // afterwards, and nothing is laid out until Interpreter() runs, so a test may change any of
    // them between two runs.
    explicit Glyphe(Bytes charstring) : Charstring(std::move(charstring)) {}

    Bytes Charstring;
    std::vector<Bytes> Lokal;
    std::vector<Bytes> Global;
    // One scalar array without entries, not an empty list: vsindex 0 then exists and has no
    // regions, as in a font that does not vary.
    std::vector<std::vector<double>> Skalare{{}};

    // Buffer and tables are members rather than locals of Interpreter(), so they are still there
    // when the interpreter it returns is run.
    Bytes Tabelle;
    Cff2Tables Tabellen;

    // Lays the glyph out anew on each call, charstring first, then local, then global subroutines.
    // Without subroutines the charstring's end is therefore also the table's end, which the range
    // failures further down depend on.
    Cff2CharstringInterpreter Interpreter()
    {
        Tabelle.clear();
        const auto add = [&](const Bytes& b) {
            // The offset has to be taken before the bytes are appended. After a charstring of 7
            // bytes the first subroutine of 3 bytes gets the range {7, 3}.
            const CffRange range{static_cast<std::uint32_t>(Tabelle.size()), static_cast<std::uint32_t>(b.size())};
            Tabelle.insert(Tabelle.end(), b.begin(), b.end());
            return range;
        };
        Tabellen = {};
        Tabellen.CharStrings = {add(Charstring)};
        // Font DICT 0 gets its list even when Lokal is empty, because FdSelect below sends glyph 0
        // there.
        Tabellen.LocalSubrs.emplace_back();
        for (const auto& s : Lokal)
            Tabellen.LocalSubrs[0].push_back(add(s));
        for (const auto& s : Global)
            Tabellen.GlobalSubrs.push_back(add(s));
        Tabellen.FdSelect = {0};
        return Cff2CharstringInterpreter(Tabelle, Tabellen, Skalare);
    }

    // "M x y", "L x y", "C x1 y1 x2 y2 x y", "Z", joined by blanks.
    std::string Umriss()
    {
        // A new interpreter for each call, so changes to Charstring, Lokal, Global or Skalare
        // since the last call take effect.
        auto interpreter = Interpreter();
        return Text(interpreter.Run(0));
    }

    // Static, so that outlines from interpreters not made by a Glyphe can be printed too. Numbers
    // go out with the stream's default of six significant digits.
    static std::string Text(const Cff2GlyphOutline& outline)
    {
        std::ostringstream out;
        for (const auto& c : *outline.Commands) {
            // tellp() is 0 only before the first output, which keeps a leading blank away. The
            // letters are picked by the value of Kind, so "MLCZ" must follow the enum's order:
            // move, line, curve, close.
            out << (out.tellp() ? " " : "") << "MLCZ"[static_cast<int>(c.Kind)];
            for (const auto& p : *c.Points)
                out << " " << p.X << " " << p.Y;
        }
        return out.str();
    }
};

TEST(Cff2Interpreter, Operatoren)
{
    // Several cases begin with operator 21 on an empty stack: missing operands count as 0 and the
    // path starts at 0 0. An open path gets its Z at the next moveto or at the end of the
    // charstring, but a line without any moveto gets none.
    const struct {
        const char* Name;
        // Surplus operands are dropped: rlineto with 1 2 3 4 5 draws two lines and ignores the 5.
        // A flex with too few draws nothing, yet still clears the stack, so the following 1 1 is a
        // line to 1 1.
        Cs Programm;
        // In flex1 the larger sum of the first five deltas decides where the last operand goes.
        // For "waagrecht" they sum to 50 and 5, so 7 is added to x, giving 57, and y returns to
        // the starting 0; "senkrecht" mirrors this.
        const char* Umriss;
    } faelle[] = {
        {"ohne endchar", Cs().n({10, 20}).op(21).n({5, 0}).op(5), "M 10 20 L 15 20 Z"},
        {"zwei moveto", Cs().n({10, 20}).op(21).n({1, 1}).op(21).op(14), "M 10 20 Z M 11 21 Z"},
        {"Linie ohne moveto", Cs().n({3, 4}).op(5).op(14), "L 3 4"},
        {"hmoveto vmoveto", Cs().n({7}).op(22).n({8}).op(4), "M 7 0 Z M 7 8 Z"},
        {"rlineto ungerade", Cs().op(21).n({1, 2, 3, 4, 5}).op(5), "M 0 0 L 1 2 L 4 6 Z"},
        {"hlineto vlineto", Cs().op(21).n({10, 20, 30}).op(6).n({1, 2}).op(7), "M 0 0 L 10 0 L 10 20 L 40 20 L 40 21 L 42 21 Z"},
        {"rrcurveto Rest", Cs().op(21).n({1, 2, 3, 4, 5, 6, 9}).op(8), "M 0 0 C 1 2 4 6 9 12 Z"},
        {"rcurveline", Cs().op(21).n({1, 1, 1, 1, 1, 1, 5, 0}).op(24), "M 0 0 C 1 1 2 2 3 3 L 8 3 Z"},
        {"rlinecurve", Cs().op(21).n({5, 0, 1, 1, 1, 1, 1, 1}).op(25), "M 0 0 L 5 0 C 6 1 7 2 8 3 Z"},
        {"vvcurveto dx1", Cs().op(21).n({2, 10, 3, 4, 20, 5, 6, 7, 8}).op(26),
         "M 0 0 C 2 10 5 14 5 34 C 5 39 11 46 11 54 Z"},
        {"hhcurveto dy1", Cs().op(21).n({2, 10, 3, 4, 20}).op(27), "M 0 0 C 10 2 13 6 33 6 Z"},
        {"hvcurveto mit Rest", Cs().op(21).n({10, 5, 5, 10, 10, 5, 5, 10, 3}).op(31),
         "M 0 0 C 10 0 15 5 15 15 C 15 25 20 30 30 33 Z"},
        {"vhcurveto", Cs().op(21).n({10, 5, 5, 10, 10, 5, 5, 10, 3}).op(30),
         "M 0 0 C 0 10 5 15 15 15 C 25 15 30 20 33 30 Z"},
        {"flex", Cs().op(21).n({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50}).op(12, 35),
         "M 0 0 C 1 2 4 6 9 12 C 16 20 25 30 36 42 Z"},
        {"hflex", Cs().op(21).n({1, 2, 3, 4, 5, 6, 7}).op(12, 34), "M 0 0 C 1 0 3 3 7 3 C 12 3 18 0 25 0 Z"},
        {"hflex1", Cs().op(21).n({1, 2, 3, 4, 5, 6, 7, 8, 9}).op(12, 36), "M 0 0 C 1 2 4 6 9 6 C 15 6 22 14 31 0 Z"},
        {"flex1 waagrecht", Cs().op(21).n({10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 7}).op(12, 37),
         "M 0 0 C 10 1 20 2 30 3 C 40 4 50 5 57 0 Z"},
        {"flex1 senkrecht", Cs().op(21).n({1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 7}).op(12, 37),
         "M 0 0 C 1 10 2 20 3 30 C 4 40 5 50 0 57 Z"},
        {"flex zu kurz", Cs().op(21).n({1, 2, 3}).op(12, 35).n({1, 1}).op(5), "M 0 0 L 1 1 Z"},
        {"hintmask 1 Byte", Cs().n({1, 2, 3, 4}).op(1).op(19).raw({0xFF}).n({5, 5}).op(21), "M 5 5 Z"},
        {"hintmask 2 Bytes", Cs().n({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}).op(1).n({1, 2}).op(23).op(19).raw({21, 21}).n({5, 5}).op(21),
         "M 5 5 Z"},
        {"Bruchzahl", Cs().n({10.5, -0.25}).op(21), "M 10.5 -0.25 Z"},
        {"unbekannter Operator", Cs().n({3, 3}).op(9).n({1, 1}).op(21), "M 1 1 Z"},
    };
    // The mask length follows from the stems counted so far. Sixteen operands make 8 stems and two
    // more a ninth, so hintmask skips 2 bytes. Both are 21 here: a byte not skipped would run as a
    // moveto and show up in the outline.
    for (const auto& fall : faelle) {
        Glyphe g(fall.Programm.B);
        EXPECT_EQ(g.Umriss(), fall.Umriss) << fall.Name;
    }
}

TEST(Cff2Interpreter, SubroutinenBlendUndVsindex)
{
    // Bias 107 below 1,240 subroutines: 5 calls subroutine 112 of 200,
    // and nothing of 100 (the 5 is still taken off the stack).
    Glyphe g{Cs().n({30, 5}).op(10).n({0}).op(21).B};
    // The other subroutines push 1, so a wrong bias would show as "M 30 1". The moveto finds 30 7
    // 0 on the stack and takes the two lowest values; the last 0 only matters once the call below
    // does nothing.
    g.Lokal.assign(200, Cs().n({1}).op(11).B);
    g.Lokal[112] = Cs().n({7}).op(11).B;
    EXPECT_EQ(g.Umriss(), "M 30 7 Z");
    g.Lokal.resize(100);
    EXPECT_EQ(g.Umriss(), "M 30 0 Z");
    // Global ones run likewise, and share the stack both ways.
    Glyphe global{Cs().n({9, -107}).op(29).op(21).B};
    // -107 plus the bias of 107 is subroutine 0. The 9 was pushed before the call and the 4 inside
    // it, and the moveto after the return uses both.
    global.Global = {Cs().n({4}).op(11).B};
    EXPECT_EQ(global.Umriss(), "M 9 4 Z");

    // blend n = 2 on three regions: 100 + 10·0.5 + 20·0.25 + 30·1 and
    // 200 + 1·0.5 + 2·0.25 + 3·1; the values below stay.
    Glyphe b{Cs().n({100, 200, 10, 20, 30, 1, 2, 3, 2}).op(16).op(21).B};
    // With three regions, n = 2 needs 2 values and 2·3 deltas below the count. The deltas are
    // grouped by value, 10 20 30 and then 1 2 3, not by region.
    b.Skalare = {{0.5, 0.25, 1}};
    EXPECT_EQ(b.Umriss(), "M 140 204 Z");
    // Too few operands for the count: nothing but the count is taken.
    b.Charstring = Cs().n({100, 200, 10, 2}).op(16).op(5).B;
    // Two values on three regions would need eight operands and only three are there. After the
    // count is gone, 100 200 10 remain: one pair makes the line and the 10 is left over.
    EXPECT_EQ(b.Umriss(), "L 100 200");
    // vsindex 1 picks the second array; 3 beyond the store leaves none, so
    // the defaults stay and the deltas remain on the stack.
    Glyphe v{Cs().n({1}).op(15).n({100, 10, 1}).op(16).n({0}).op(21).B};
    v.Skalare = {{0.5}, {0.25}};
    // 100 + 10·0.25; the first array would have given 105.
    EXPECT_EQ(v.Umriss(), "M 102.5 0 Z");
    v.Charstring = Cs().n({3}).op(15).n({100, 10, 1}).op(16).op(21).B;
    EXPECT_EQ(v.Umriss(), "M 100 10 Z");
}

TEST(Cff2Interpreter, GrenzenGegenFeindlicheSchriften)
{
    // A subroutine that calls itself: depth 10 passes, 11 does not.
    Glyphe tief{Cs().n({0, 0}).op(21).n({-107}).op(10).B};
    // The line is drawn before the call, so commands already exist when the depth limit is
    // reached. The outline must come back empty all the same, not cut short.
    tief.Lokal = {Cs().n({1, 1}).op(5).n({-107}).op(10).B};
    // Kept in a variable because Exceeded() is asked after Run(), on the same interpreter.
    auto interpreter = tief.Interpreter();
    const auto outline = interpreter.Run(0);
    EXPECT_TRUE(interpreter.Exceeded());
    EXPECT_TRUE(outline.Commands->empty());
    Glyphe zehn{Cs().n({0, 0}).op(21).n({-107}).op(10).B};
    // Built from the innermost level outwards by inserting at the front, so level k ends up at
    // index k - 1. Its operand -107 + k then calls index k, the next level, and only level 10
    // draws.
    for (int level = 10; level >= 1; --level)
        zehn.Lokal.insert(zehn.Lokal.begin(), level == 10 ? Cs().n({1, 1}).op(5).op(11).B
                                                          : Cs().n({double(-107 + level)}).op(10).op(11).B);
    auto ok = zehn.Interpreter();
    EXPECT_EQ(Glyphe::Text(ok.Run(0)), "M 0 0 L 1 1 Z");
    EXPECT_FALSE(ok.Exceeded());

    // Nine levels that each call the next four times: 4^9 lines, far past
    // 100,000 operators, from a few dozen bytes.
    Glyphe breit{Cs().n({0, 0}).op(21).n({-107}).op(10).B};
    for (int level = 0; level < 9; ++level) {
        // Entry number level calls the entry after it four times. With the drawing subroutine at
        // index 9 the nesting is ten deep, which the case above shows to be allowed, so it is not
        // the depth that stops this glyph.
        Cs s;
        for (int k = 0; k < 4; ++k)
            s.n({double(-107 + level + 1)}).op(10);
        breit.Lokal.push_back(s.op(11).B);
    }
    breit.Lokal.push_back(Cs().n({1, 0}).op(5).op(11).B);
    auto teuer = breit.Interpreter();
    EXPECT_TRUE(teuer.Run(0).Commands->empty());
    EXPECT_TRUE(teuer.Exceeded());

    // Points: 80 calls of 248 lines stay below 20,000, 81 do not.
    Cs linien;
    // 496 operands are 248 lines for a single rlineto and still fit on the stack. The rlineto
    // clears them, so repeated calls do not pile up operands.
    for (int i = 0; i < 496; ++i)
        linien.n({1});
    for (const int aufrufe : {80, 81}) {
        Cs glyph;
        glyph.op(21);
        for (int i = 0; i < aufrufe; ++i)
            glyph.n({-107}).op(10);
        Glyphe viele(glyph.B);
        // linien is copied, as op() would otherwise add the operators to it and the second round
        // would start from a longer program.
        viele.Lokal = {Cs(linien).op(5).op(11).B};
        auto v = viele.Interpreter();
        // 80 · 248 = 19,840 lines plus the moveto and the close. 81 calls make 20,088 lines, and
        // then nothing is returned, not the part below the limit.
        EXPECT_EQ(v.Run(0).Commands->size(), aufrufe == 80 ? 80u * 248 + 2 : 0u);
        EXPECT_EQ(v.Exceeded(), aufrufe == 81);
    }

    // More operands than CFF2's largest stack.
    Cs voll;
    // 514 is one more than the 513 operands CFF2 allows.
    for (int i = 0; i < 514; ++i)
        voll.n({1});
    Glyphe stapel{voll.op(5).B};
    auto s = stapel.Interpreter();
    EXPECT_TRUE(s.Run(0).Commands->empty());
    EXPECT_TRUE(s.Exceeded());

    // Range failures: a number cut by the table's end, rcurveline and
    // rlinecurve short of their last segment.
    for (const Bytes& bytes : {Bytes{139, 28, 1}, Bytes{139, 24}, Bytes{139, 139, 139, 139, 25}, Bytes{255, 0, 0}}) {
        Glyphe kaputt{bytes};
        auto k = kaputt.Interpreter();
        // Broken data throws, whereas the limits above end in an empty outline with Exceeded()
        // set. Callers have to handle both.
        EXPECT_THROW(k.Run(0), ArgumentOutOfRangeException);
    }
}

TEST(Cff2Interpreter, RecordsUndText)
{
    Glyphe g{Cs().n({1, 2}).op(21).B};
    auto interpreter = g.Interpreter();
    const auto outline = interpreter.Run(0);
    EXPECT_EQ(outline.ToString(),
              "Cff2GlyphOutline { Commands = [Cff2PathCommand { Kind = Move, Points = [(1, 2)] }, "
              "Cff2PathCommand { Kind = Close, Points = [] }] }");
    // Lists compare by identity.
    auto again = g.Interpreter();
    // The second run draws the same commands, but into lists of its own, so the two outlines are
    // unequal although their text would match.
    EXPECT_NE(again.Run(0), outline);
    EXPECT_EQ(outline, outline);
}

// Every glyph of Cantarell-VF at normalised locations, as fontTools draws it.
TEST(Cff2Interpreter, CantarellWieFontTools)
{
    const auto files = PaketDateien("pango1.0-tests", "/Cantarell-VF.otf");
    if (files.empty())
        GTEST_SKIP() << "pango1.0-tests fehlt (tools/deps.sh)";
    const std::vector<double> orte{-1, -0.3, 0, 0.45, 1};
    std::string args = "'" + files.front().string() + "'";
    // std::to_string writes six decimals, as in "wght=0.450000". The result is looked up below
    // under the same spelling, so both places must format alike.
    for (const double o : orte)
        args += " wght=" + std::to_string(o);
    const TempOrdner folder{FontToolsLauf("cff2_zeichnen.py", args)};
    if (folder.Pfad().empty())
        GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
    std::ifstream in(folder.Pfad() / "umrisse.json");
    const auto erwartet = nlohmann::json::parse(in);
    const auto bytes = LiesDatei(files.front());
    const auto font = TrueTypeFont::Parse(bytes);
    std::int32_t offset = 0;
    std::int32_t length = 0;
    ASSERT_TRUE(font->TryGetTable("CFF2", offset, length));
    // The ranges in tables count from the start of the CFF2 table, so parser and interpreter must
    // both get this slice and not the whole font.
    const auto table = Teil(bytes, static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const auto tables = Cff2Tables::Parse(table);
    for (const double o : orte) {
        SCOPED_TRACE(o);
        const auto& glyphen = erwartet.at("wght=" + std::to_string(o));
        // Fatal on purpose: the loop below uses one index for both lists.
        ASSERT_EQ(glyphen.size(), tables.CharStrings.size());
        // The scalars depend on the location alone, so one computation serves every glyph there.
        const auto scalars = tables.VarStore.ComputeScalars(std::vector<double>{o});
        int abweichungen = 0;
        for (std::size_t g = 0; g < glyphen.size(); ++g) {
            // A new interpreter for each glyph, so the comparison does not depend on what an
            // earlier Run() left behind.
            Cff2CharstringInterpreter interpreter(table, tables, scalars);
            const auto outline = interpreter.Run(static_cast<std::int32_t>(g));
            const auto& pen = glyphen[g];
            // Once false, gleich ends the loops. The command counts are compared first, so the
            // indexing below stays within both lists.
            bool gleich = pen.size() == outline.Commands->size();
            for (std::size_t c = 0; gleich && c < pen.size(); ++c) {
                const auto& command = (*outline.Commands)[c];
                // Indexed by Kind, in the same order as the letters in Glyphe::Text.
                static const char* const names[] = {"moveTo", "lineTo", "curveTo", "closePath"};
                gleich = pen[c][0] == names[static_cast<int>(command.Kind)] && pen[c][1].size() == command.Points->size();
                // Blended coordinates are fractions computed separately on both sides, so they are
                // compared with a tolerance instead of exactly.
                for (std::size_t p = 0; gleich && p < command.Points->size(); ++p)
                    gleich = std::abs(pen[c][1][p][0].get<double>() - (*command.Points)[p].X) < 1e-6
                        && std::abs(pen[c][1][p][1].get<double>() - (*command.Points)[p].Y) < 1e-6;
            }
            // Each deviating glyph is counted, but only the first three are printed, so a general
            // error does not flood the log with outlines.
            if (!gleich && ++abweichungen <= 3)
                ADD_FAILURE() << "Glyphe " << g << ": " << Glyphe::Text(outline) << "\n" << pen.dump();
        }
        EXPECT_EQ(abweichungen, 0);
    }
}

// A font made here with two axes, three regions in two ItemVariationData,
// vsindex, multi-region blends, local subroutines in two Font DICTs and a
// global one, flex and hint masks; under FDSelect 0, 3 and 4 fontTools
// draws what we draw.
TEST(Cff2Interpreter, EigeneSchriftWieFontTools)
{
    Cff2Bau bau;
    // Each region has start, peak and end for both axes. The first two regions depend on wght
    // alone, since an axis with peak 0 counts as 1; the third needs wght and wdth above 0.
    bau.Regions = {{{{0, 1, 1}, {0, 0, 0}}}, {{{-1, -1, 0}, {0, 0, 0}}}, {{{0, 1, 1}, {0, 1, 1}}}};
    bau.VarData = {{0, 1}, {1, 2}};
    // Two values with two deltas each, so it fits either vsindex but blends differently. At
    // wght=1, wdth=0 glyph 1 gets a line by 10 45 from it, while glyph 2, on vsindex 1, gets 0 40.
    bau.GlobalSubrs = {Cs().n({0, 40, 10, 20, 5, 5, 2}).op(16).op(5).op(11).B};
    bau.LocalSubrs = {{Cs().n({100, 30, -20, 1}).op(16).n({0}).op(6).op(11).B},
                      {Cs().n({20, 0, 20, 10, 20, -10, 20, 0, 20, 10, 20, -10, 50}).op(12, 35).op(11).B,
                       Cs().n({30, 5, -5, 40}).op(31).op(11).B}};
    // Glyph 0 is empty, glyph 1 blends on vsindex 0 and glyph 2 blends all six operands of a curve
    // on vsindex 1. Glyph 3 has three stems, hence one mask byte, and no blend, so it looks the
    // same at each location.
    bau.CharStrings = {
        Cs().op(14).B,
        Cs().n({50, 20, 10, 0, 5, 5, 2}).op(16).op(21).n({-107}).op(10).n({-107}).op(29).op(14).B,
        Cs().n({1}).op(15).n({10, 10}).op(21).n({100, 0, 50, 20, 0, 100, 8, -8, 3, 3, 0, 6, 0, 0, 4, 4, 9, 9, 6}).op(16)
            .op(8).n({-107}).op(29).op(14).B,
        Cs().n({0, 50, 100, 50}).op(1).n({0, 0}).op(3).op(19).raw({0xF0}).n({5, 5}).op(21).n({-107}).op(10)
            .n({-106}).op(10).B,
    };
    // Glyphs 1 and 3 both call local subroutine 0 and mean different ones: the blended line of
    // Font DICT 0 and the flex of Font DICT 1. A misread FDSelect therefore changes the outline.
    bau.Fds = {0, 0, 1, 1};
    // These strings are argument, key into the result and source of the coordinates at once, so
    // wght must come first and the two stay joined by a comma without a blank.
    const std::vector<std::string> orte{"wght=0,wdth=0", "wght=1,wdth=0", "wght=0.5,wdth=0.5", "wght=-1,wdth=0.3",
                                        "wght=0.2,wdth=-0.7"};
    for (const int format : {0, 3, 4}) {
        SCOPED_TRACE(format);
        bau.FdSelectFormat = format;
        Cff2Schrift schrift;
        schrift.Cff2 = bau.Build();
        schrift.Achsen = {{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}};
        schrift.Vorschuebe = {500, 500, 500, 500};
        const auto bytes = schrift.Build();
        const auto schriftOrdner = TempSchrift(bytes, "probe.otf");
        ASSERT_FALSE(schriftOrdner.Pfad().empty());
        std::string args = "'" + (schriftOrdner.Pfad() / "probe.otf").string() + "'";
        for (const auto& o : orte)
            args += " " + o;
        const TempOrdner ordner{FontToolsLauf("cff2_zeichnen.py", args)};
        // Leaves the whole test, not just this format.
        if (ordner.Pfad().empty())
            GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
        std::ifstream in(ordner.Pfad() / "umrisse.json");
        const auto erwartet = nlohmann::json::parse(in);
        const auto tables = Cff2Tables::Parse(schrift.Cff2);
        for (const auto& o : orte) {
            SCOPED_TRACE(o);
            // "wght=" is five characters long, and stod stops at the comma: "0.5,wdth=0.5" gives
            // 0.5.
            const double w = std::stod(o.substr(5));
            const double d = std::stod(o.substr(o.find("wdth=") + 5));
            const auto scalars = tables.VarStore.ComputeScalars(std::vector<double>{w, d});
            for (std::size_t g = 0; g < 4; ++g) {
                Cff2CharstringInterpreter interpreter(schrift.Cff2, tables, scalars);
                // The expected outline is written in the format of Glyphe::Text and with the same
                // stream precision, so tiny floating-point differences vanish in the rounding and
                // the strings can be compared directly.
                std::ostringstream pen;
                for (const auto& c : erwartet.at(o)[g]) {
                    const auto op = c[0].get<std::string>();
                    pen << (pen.tellp() ? " " : "") << (op == "moveTo" ? "M" : op == "lineTo" ? "L" : op == "curveTo" ? "C" : "Z");
                    for (const auto& p : c[1])
                        pen << " " << p[0].get<double>() << " " << p[1].get<double>();
                }
                const auto text = Glyphe::Text(interpreter.Run(static_cast<std::int32_t>(g)));
                EXPECT_EQ(text, pen.str()) << "Glyphe " << g;
                // The flex and curve subroutines of Font DICT 1 did draw.
                if (g == 3) {
                    // Two curves from the flex and one from the hvcurveto. Equal texts alone would
                    // also pass if neither side had drawn them.
                    EXPECT_EQ(std::count(text.begin(), text.end(), 'C'), 3);
                }
            }
        }
    }
}

}
}
