// Fonts fontTools builds for cases Debian's fonts lack: character map
// formats and ranking, composites, and Type 2 charstrings (hint masks, flex,
// widths, depth, the operation budget, seac). fontTools reads back the
// header values, names and maps; FreeType draws the outlines.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace Zerant::Global::Fonts::Test {
namespace {

// Holds our reader of the built fonts against what fontTools recorded for them, or against
// FreeType opened on the same bytes. SetUp reads the expected values, keyed by font file name, and
// Lade opens a font from the same folder. GoogleTest makes a new fixture for each test, so the
// JSON is parsed anew and a lookup that inserts a missing key stays within one test.
class FontToolsSchriften : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means there are no built fonts to read. A skip in SetUp also keeps the
        // test body from running, so no body meets an m_erwartet that is still null.
        if (GebauteSchriften().empty())
            GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
        std::ifstream in(GebauteSchriften() / "erwartet.json");
        m_erwartet = nlohmann::json::parse(in);
    }

    // Keeps the raw bytes beside the parsed font: FT_New_Memory_Face reads from the caller's
    // buffer without copying it, so a FreeTypeFace opened on Bytes needs this struct to outlive
    // it.
    struct Geladen {
        std::vector<std::uint8_t> Bytes;
        std::shared_ptr<const TrueTypeFont> Font;
        std::unique_ptr<GlyphBoundsReader> Reader;
    };
    Geladen Lade(const std::string& name)
    {
        Geladen g;
        g.Bytes = LiesDatei(GebauteSchriften() / name);
        g.Font = TrueTypeFont::Parse(g.Bytes);
        g.Reader = GlyphBoundsReader::Create(g.Font);
        return g;
    }
    // A glyph's id is the position of its name in the font's recorded glyph order. An unknown name
    // marks the test failed but does not stop it, since the ASSERT macros cannot be used in a
    // function that returns a value; the caller goes on with -1.
    std::int32_t Glyphe(const std::string& font, const std::string& name)
    {
        const auto& order = m_erwartet[font]["order"];
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == name)
                return static_cast<std::int32_t>(i);
        ADD_FAILURE() << name;
        return -1;
    }

    nlohmann::json m_erwartet;
};

TEST_F(FontToolsSchriften, KopfwerteUndNamenWieFontTools)
{
    for (const auto& [datei, e] : m_erwartet.items()) {
        SCOPED_TRACE(datei);
        const auto g = Lade(datei);
        EXPECT_EQ(g.Font->UnitsPerEm(), e["unitsPerEm"]);
        EXPECT_EQ(g.Font->XMin(), e["xMin"]);
        EXPECT_EQ(g.Font->YMin(), e["yMin"]);
        EXPECT_EQ(g.Font->XMax(), e["xMax"]);
        EXPECT_EQ(g.Font->YMax(), e["yMax"]);
        EXPECT_EQ(g.Font->IndexToLocFormat(), e["indexToLocFormat"]);
        EXPECT_EQ(g.Font->Ascender(), e["ascender"]);
        EXPECT_EQ(g.Font->Descender(), e["descender"]);
        EXPECT_EQ(g.Font->NumberOfHMetrics(), e["numberOfHMetrics"]);
        EXPECT_EQ(g.Font->NumGlyphs(), e["numGlyphs"]);
        // A font without the name gives an empty string, so it matches only an expected empty
        // string.
        EXPECT_EQ(g.Font->FamilyName().value_or(""), e["family"]);
        EXPECT_EQ(g.Font->SubfamilyName().value_or(""), e["subfamily"]);
    }
}

// Each font's map is the subtable our ranking should pick, as fontTools
// reads it: format 0, 2, 6, 12 alone; (3,10) over (3,1); (3,1) over (0,3);
// a lone Macintosh (1,0) one.
TEST_F(FontToolsSchriften, CmapFormateUndRangfolge)
{
    const struct {
        const char* Datei;
        int Platform;
        int Encoding;
    } faelle[] = {
        {"cmap0.ttf", 1, 0},      {"cmap2.ttf", 3, 2},         {"cmap6.ttf", 3, 1},  {"cmap12.ttf", 3, 10},
        {"rang_31_310.ttf", 3, 10}, {"rang_03_31.ttf", 3, 1}, {"rang_10.ttf", 1, 0},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Datei);
        const auto g = Lade(fall.Datei);
        const nlohmann::json* gewaehlt = nullptr;
        // There is no break: if two subtables share platform and encoding, the last one listed is
        // taken.
        for (const auto& t : m_erwartet[fall.Datei]["tables"])
            if (t["platform"] == fall.Platform && t["encoding"] == fall.Encoding)
                gewaehlt = &t;
        // Ends the test before the null pointer is followed below, when fontTools lists no such
        // subtable.
        ASSERT_NE(gewaehlt, nullptr);
        // JSON object keys are strings, so code points arrive as decimal text: "65" becomes 65.
        // Comparing the whole maps also catches code points that we map and fontTools does not.
        std::unordered_map<std::int32_t, std::int32_t> erwartet;
        for (const auto& [cp, gid] : (*gewaehlt)["map"].items())
            erwartet[std::stoi(cp)] = gid;
        EXPECT_EQ(g.Font->CharacterMap(), erwartet);
    }
}

TEST_F(FontToolsSchriften, ZusammengesetzteGlyphen)
{
    const auto g = Lade("zusammengesetzt.ttf");
    const FreeType freeType;
    const FreeTypeFace peer(freeType, g.Bytes);
    // 2: quad rotated by (0, 1, -1, 0) and moved by (300, 50) after the
    // rotation; 3: quad, then quad again with its point 0 on point 2 of the first.
    for (const std::int32_t glyph : {2, 3}) {
        FigureRecorder unsere;
        FigureRecorder ihre;
        ASSERT_TRUE(g.Reader->TryGetOutline(glyph, unsere));
        ASSERT_TRUE(peer.Outline(static_cast<std::uint32_t>(glyph), ihre));
        EXPECT_TRUE(GleicheFiguren(unsere.Figures(), ihre.Figures(), 0)) << glyph;
    }
    // The result goes unchecked because the loop above has already asserted the same call for
    // glyph 2.
    FigureRecorder gedreht;
    g.Reader->TryGetOutline(2, gedreht);
    // quad is the square (10, 0)-(110, 200): (x, y) becomes (300 - y, 50 + x).
    EXPECT_EQ(gedreht.Figures()[0].StartX, 300);
    // The start point (10, 0) lands on (300 - 0, 50 + 10) = (300, 60).
    EXPECT_EQ(gedreht.Figures()[0].StartY, 60);

    // 4 holds quad and itself moved by 5: ten nested levels draw quad, the
    // eleventh draws nothing.
    FigureRecorder selbst;
    ASSERT_TRUE(g.Reader->TryGetOutline(4, selbst));
    // Asserted rather than expected, because the next line indexes figure 9.
    ASSERT_EQ(selbst.Figures().size(), 10u);
    // Each nested level adds one move of 5, so the tenth quad sits 9 * 5 = 45 to the right of the
    // first.
    EXPECT_EQ(selbst.Figures()[9].StartX - selbst.Figures()[0].StartX, 45);
    GlyphBox box;
    EXPECT_TRUE(g.Reader->TryGetBounds(4, box));
    // The ten figures span only x 10 to 155 (110 + 45) and y 0 to 200, so a box computed from the
    // outline would fail here.
    EXPECT_EQ(box, (GlyphBox{-1000, -1000, 1000, 1000})) << "the header's box, not the outline's";
}

TEST_F(FontToolsSchriften, CharStringsWieFreeType)
{
    const auto g = Lade("charstrings.otf");
    // A font read through its glyf outlines would leave the charstrings below untested.
    ASSERT_TRUE(g.Reader->UsesCff());
    // Declared before the face on purpose: locals are destroyed in reverse order, and the face
    // must be released before the library that owns it, and before the bytes in g that it reads.
    const FreeType freeType;
    const FreeTypeFace peer(freeType, g.Bytes);
    for (const char* name : {"viertel", "bogen", "maske", "flex", "breite", "hvacht", "hvneun", "halb"}) {
        FigureRecorder unsere;
        FigureRecorder ihre;
        const std::int32_t glyph = Glyphe("charstrings.otf", name);
        ASSERT_TRUE(g.Reader->TryGetOutline(glyph, unsere)) << name;
        ASSERT_TRUE(peer.Outline(static_cast<std::uint32_t>(glyph), ihre)) << name;
        EXPECT_TRUE(GleicheFiguren(unsere.Figures(), ihre.Figures(), 1e-9)) << name;
    }
}

TEST_F(FontToolsSchriften, CharStringKaesten)
{
    const auto g = Lade("charstrings.otf");
    // For bogen, ends at 0 and both controls at 100 give 0.375 * 100 + 0.375 * 100 = 75 at t =
    // 0.5. For maske, a hint mask holds one bit per stem, so 9 stems take 2 bytes; skipping only
    // one would run the second as an operator or number.
    const struct {
        const char* Name;
        GlyphBox Box;
    } faelle[] = {
        {"viertel", {0, 0, 100, 100}},
        {"bogen", {0, 0, 100, 75}}, // the extremum at t = 0.5, not the controls' 100
        {"maske", {5, 5, 105, 105}}, // 9 stems, 2 mask bytes skipped
        {"breite", {10, 20, 40, 60}}, // the width 333 dropped
        {"nurmove", {7, 9, 7, 9}},
        {"halb", {0, 0, 21, 2}},
        {"rund", {10, 12, 10, 12}}, // 10.5 and 11.5 round to the even neighbour
    };
    for (const auto& fall : faelle) {
        // Fresh for each case, so a call that fails cannot pass with the box of the case before.
        GlyphBox box;
        EXPECT_TRUE(g.Reader->TryGetBounds(Glyphe("charstrings.otf", fall.Name), box)) << fall.Name;
        EXPECT_EQ(box, fall.Box) << fall.Name;
    }
    FigureRecorder leer;
    EXPECT_TRUE(g.Reader->TryGetOutline(Glyphe("charstrings.otf", "nurmove"), leer)) << "a moveto alone counts";
    EXPECT_FALSE(g.Reader->TryGetOutline(Glyphe("charstrings.otf", "tief"), leer)) << "recursion past 10 levels";
    GlyphBox box;
    EXPECT_FALSE(g.Reader->TryGetBounds(Glyphe("charstrings.otf", "tief"), box));
    // After the failure the box equals a default one: no partly gathered bounds reach the caller.
    EXPECT_EQ(box, GlyphBox{});
}

TEST_F(FontToolsSchriften, CharStringBudget)
{
    const auto g = Lade("budget.otf");
    GlyphBox box;
    // The limit is inclusive, and one operation beyond it fails the whole glyph instead of
    // returning the part drawn so far.
    EXPECT_TRUE(g.Reader->TryGetBounds(Glyphe("budget.otf", "genau"), box)) << "100,000 operations";
    EXPECT_FALSE(g.Reader->TryGetBounds(Glyphe("budget.otf", "zuviel"), box)) << "100,001 operations";
}

TEST_F(FontToolsSchriften, SeacSetztGrundUndAkzentZusammen)
{
    const auto g = Lade("seac.otf");
    const FreeType freeType;
    const FreeTypeFace peer(freeType, g.Bytes);
    const std::int32_t glyph = Glyphe("seac.otf", "Aacute");
    FigureRecorder unsere;
    FigureRecorder ihre;
    ASSERT_TRUE(g.Reader->TryGetOutline(glyph, unsere));
    ASSERT_TRUE(peer.Outline(static_cast<std::uint32_t>(glyph), ihre));
    // One figure for the base and one for the accent. The comparison with FreeType alone would
    // also pass if both sides had dropped the accent.
    ASSERT_EQ(unsere.Figures().size(), 2u);
    EXPECT_TRUE(GleicheFiguren(unsere.Figures(), ihre.Figures(), 1e-9));
    GlyphBox box;
    EXPECT_TRUE(g.Reader->TryGetBounds(glyph, box));
    EXPECT_EQ(box, (GlyphBox{0, 0, 110, 210}));
}

// Header values, names and glyf boxes of real fonts: all of DejaVu, every
// tenth Noto core face, Liberation and FreeFont, the first 200 glyphs each.
TEST(FontToolsDebian, KopfwerteNamenUndKaesten)
{
    std::vector<std::filesystem::path> files;
    for (const char* paket : {"fonts-dejavu-core", "fonts-dejavu-extra", "fonts-liberation2", "fonts-freefont-ttf"})
        for (auto& f : PaketDateien(paket, ".ttf"))
            files.push_back(std::move(f));
    const auto noto = PaketDateien("fonts-noto-core", ".ttf");
    for (std::size_t i = 0; i < noto.size(); i += 10)
        files.push_back(noto[i]);
    if (files.empty())
        GTEST_SKIP() << "keine Debian-Schriften installiert";
    // The first argument names the result file, which is read back from the run's folder below;
    // the font paths follow it and become the keys of the JSON.
    std::string args = "erwartet.json";
    for (const auto& f : files)
        args += " " + f.string();
    const TempOrdner ordner{FontToolsLauf("kopfwerte.py", args)};
    if (ordner.Pfad().empty())
        GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
    std::ifstream in(ordner.Pfad() / "erwartet.json");
    const auto erwartet = nlohmann::json::parse(in);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // The JSON is const here, where operator[] on a missing key is undefined; at() throws
        // instead if the script left a font out.
        const auto& e = erwartet.at(file.string());
        const auto bytes = LiesDatei(file);
        const auto font = TrueTypeFont::Parse(bytes);
        EXPECT_EQ(font->UnitsPerEm(), e["unitsPerEm"]);
        EXPECT_EQ(font->XMin(), e["xMin"]);
        EXPECT_EQ(font->YMin(), e["yMin"]);
        EXPECT_EQ(font->XMax(), e["xMax"]);
        EXPECT_EQ(font->YMax(), e["yMax"]);
        EXPECT_EQ(font->IndexToLocFormat(), e["indexToLocFormat"]);
        EXPECT_EQ(font->Ascender(), e["ascender"]);
        EXPECT_EQ(font->Descender(), e["descender"]);
        EXPECT_EQ(font->NumberOfHMetrics(), e["numberOfHMetrics"]);
        EXPECT_EQ(font->NumGlyphs(), e["numGlyphs"]);
        // The script writes null for a name the font lacks, and get<std::string>() would throw on
        // it. Both sides therefore turn a missing name into an empty string.
        EXPECT_EQ(font->FamilyName().value_or(""), e["family"].is_null() ? "" : e["family"].get<std::string>());
        EXPECT_EQ(font->SubfamilyName().value_or(""), e["subfamily"].is_null() ? "" : e["subfamily"].get<std::string>());
        const auto reader = GlyphBoundsReader::Create(font);
        // The position in the array is the glyph id, and null stands for a glyph without a box.
        const auto& boxes = e["boxes"];
        for (std::size_t g = 0; g < boxes.size(); ++g) {
            GlyphBox box;
            const bool has = reader->TryGetBounds(static_cast<std::int32_t>(g), box);
            EXPECT_EQ(has, !boxes[g].is_null()) << g;
            // Both sides are tested again because the mismatch above does not stop the loop: a
            // null entry has no four numbers to index.
            if (has && !boxes[g].is_null()) {
                EXPECT_EQ(box, (GlyphBox{boxes[g][0], boxes[g][1], boxes[g][2], boxes[g][3]})) << g;
            }
        }
    }
}

}
}
