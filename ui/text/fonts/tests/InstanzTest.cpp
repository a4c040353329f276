// Static instances of Debian's variable glyf fonts against fontTools'
// instancer, glyph by glyph; and the glyf path's edge cases on a small font.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/MutableGlyph.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

#include <random>
#include <nlohmann/json.hpp>

#include FT_MULTIPLE_MASTERS_H

#include <cstdlib>
#include <fstream>
#include <limits>

namespace Zerant::Global::Fonts::Test {
namespace {

const char* const KarlaOrte = "wght=200 wght=300 wght=400 wght=550 wght=800 wght=1000";

std::map<std::string, double> Ort(const std::string& text)
{
    std::map<std::string, double> coords;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string pair = text.substr(at, comma - at);
        const std::size_t eq = pair.find('=');
        coords[pair.substr(0, eq)] = std::strtod(pair.c_str() + eq + 1, nullptr);
        at = comma + 1;
    }
    return coords;
}

// Every glyph's points, advance and side bearing within one unit of what
// fontTools makes at the same location.
void VergleicheMitFontTools(const std::filesystem::path& font, const std::string& orte)
{
    const TempOrdner folder{FontToolsLauf("instanzen_pruefen.py", "'" + font.string() + "' " + orte)};
    // fontTools is the other opinion these tests stand on: without it they
    // fail rather than pass unchecked.
    if (folder.Pfad().empty())
        FAIL() << "python3-fonttools fehlt; tools/deps.sh installiert es";
    std::ifstream in(folder.Pfad() / "instanzen.json");
    const auto erwartet = nlohmann::json::parse(in);
    const auto bytes = LiesDatei(font);
    const auto source = TrueTypeFont::Parse(bytes);
    ASSERT_TRUE(VariableFont::IsVariable(*source));
    for (const auto& [ort, glyphen] : erwartet.items()) {
        SCOPED_TRACE(ort);
        const auto instance = VariableFont::Instantiate(*source, Ort(ort));
        const auto font2 = TrueTypeFont::Parse(instance);
        EXPECT_FALSE(VariableFont::IsVariable(*font2));
        const GlyfReader reader(*font2);
        ASSERT_EQ(reader.GlyphCount(), static_cast<std::int32_t>(glyphen.size()));
        const GlyfReader original(*source);
        int abweichungen = 0;
        int bewegt = 0;
        for (std::int32_t j = 0; j < reader.GlyphCount(); ++j) {
            const auto& e = glyphen[static_cast<std::size_t>(j)];
            const auto glyph = reader.Read(j);
            const auto& points = e["points"];
            const bool ok = std::abs(reader.AdvanceWidth(j) - e["advance"].get<int>()) <= 1
                && std::abs(reader.LeftSideBearing(j) - e["lsb"].get<int>()) <= 1
                && glyph.IsComposite == e["composite"].get<bool>()
                && static_cast<std::size_t>(glyph.PointCount) == points.size();
            bool punkte = ok;
            for (std::size_t k = 0; punkte && k < points.size(); ++k)
                punkte = std::abs(glyph.X[k] - points[k][0].get<int>()) <= 1
                    && std::abs(glyph.Y[k] - points[k][1].get<int>()) <= 1;
            if (glyph.X != original.Read(j).X)
                ++bewegt;
            if (!punkte && ++abweichungen <= 5)
                ADD_FAILURE() << "Glyphe " << j << ": Vorschub " << reader.AdvanceWidth(j) << " statt " << e["advance"]
                              << ", links " << reader.LeftSideBearing(j) << " statt " << e["lsb"];
        }
        EXPECT_EQ(abweichungen, 0);
        // Far from the default nearly every outline moves.
        if (ort.find("800") != std::string::npos) {
            EXPECT_GT(bewegt, reader.GlyphCount() / 2);
        }
    }
}

// Four glyphs: empty, a square (0,0)-(100,100), a composite of the square
// at (100, 0), a composite of the empty glyph. One axis wght 100..400..900;
// at wght 900 the square moves +10 in x with its phantoms moving +10 and
// +30, and the first composite's offset moves from 100 to 130.
struct KleineVariable {
    bool MitLoca = true;
    bool GvarAbgeschnitten = false;

    std::vector<std::uint8_t> Build() const
    {
        BeWriter glyf;
        std::vector<std::uint16_t> loca{0, 0};
        glyf.U16(1).U16(0).U16(0).U16(100).U16(100).U16(3).U16(0);
        for (int i = 0; i < 4; ++i)
            glyf.U8(1);
        for (const std::int16_t v : {0, 100, 0, -100, 0, 0, 100, 0})
            glyf.U16(static_cast<std::uint16_t>(v));
        loca.push_back(static_cast<std::uint16_t>(glyf.Size() / 2));
        glyf.U16(0xFFFF).U16(100).U16(0).U16(200).U16(100).U16(0x0003).U16(1).U16(100).U16(0);
        loca.push_back(static_cast<std::uint16_t>(glyf.Size() / 2));
        glyf.U16(0xFFFF).Zeros(8).U16(0x0002).U16(0).U8(5).U8(5);
        loca.push_back(static_cast<std::uint16_t>(glyf.Size() / 2));
        BeWriter locaBytes;
        for (const auto v : loca)
            locaBytes.U16(v);
        BeWriter hmtx;
        hmtx.U16(500).U16(0).U16(600).U16(0).U16(100).U16(7);

        BeWriter fvar;
        fvar.U16(1).U16(0).U16(16).U16(2).U16(1).U16(20).U16(0).U16(0);
        fvar.Bytes(std::vector<std::uint8_t>{'w', 'g', 'h', 't'}).U32(100 << 16).U32(400 << 16).U32(900u << 16);
        fvar.U16(0).U16(256);

        // Glyph 1: all points, peak 1: x +10 on the square and on phantom
        // 1, +30 on phantom 2. Glyph 2: the offset +30, phantoms unmoved.
        BeWriter g1;
        g1.U16(1).U16(10).U16(0).U16(0x8000).U16(0x4000);
        g1.U8(0x07);
        for (const std::uint8_t v : {10, 10, 10, 10, 10, 30, 0, 0})
            g1.U8(v);
        g1.U8(0x87);
        BeWriter g2;
        g2.U16(1).U16(10).U16(0).U16(0x8000).U16(0x4000);
        g2.U8(0x04).U8(30).U8(0).U8(0).U8(0).U8(0).U8(0x84);
        if (g1.Size() % 2)
            g1.U8(0);
        if (g2.Size() % 2)
            g2.U8(0);
        BeWriter gvar;
        gvar.U16(1).U16(0).U16(1).U16(0).U32(30).U16(4).U16(0).U32(30);
        const auto a = static_cast<std::uint16_t>(g1.Size() / 2);
        const auto b = static_cast<std::uint16_t>(a + g2.Size() / 2);
        gvar.U16(0).U16(0).U16(a).U16(b).U16(b);
        gvar.Bytes(g1.Buffer()).Bytes(g2.Buffer());
        auto gvarBytes = gvar.Take();
        if (GvarAbgeschnitten)
            gvarBytes.resize(gvarBytes.size() - 6);

        MiniFont font;
        font.NumGlyphs = 4;
        font.NumberOfHMetrics = 2;
        font.Tables["glyf"] = glyf.Take();
        if (MitLoca)
            font.Tables["loca"] = locaBytes.Take();
        font.Tables["hmtx"] = hmtx.Take();
        font.Tables["fvar"] = fvar.Take();
        font.Tables["gvar"] = gvarBytes;
        font.Tables["cvar"] = {0, 1, 0, 0, 0, 0, 0, 0};
        font.Tables["cvt "] = {0, 10, 0, 20};
        return font.Build();
    }
};

TEST(GlyfInstanz, KleineSchriftKastenVorschubUndTabellen)
{
    const auto bytes = KleineVariable{}.Build();
    const auto source = TrueTypeFont::Parse(bytes);
    const auto instance = VariableFont::Instantiate(*source, {{"wght", 900}, {"wdth", 50}});
    const auto font = TrueTypeFont::Parse(instance);
    const GlyfReader reader(*font);
    EXPECT_EQ(font->NumberOfHMetrics(), 4);
    // Square: advance 520, side bearing 0 (xMin and phantom both +10).
    EXPECT_EQ(reader.AdvanceWidth(1), 620);
    EXPECT_EQ(reader.LeftSideBearing(1), 0);
    EXPECT_EQ(reader.Read(1).X[0], 10);
    EXPECT_EQ(reader.AdvanceWidth(0), 500);
    // The composite's box follows the square and its offset: 140..240.
    const auto composite = reader.Read(2);
    EXPECT_EQ(composite.X[0], 130);
    EXPECT_EQ(reader.HeaderBox(2), (std::array<std::int32_t, 4>{140, 0, 240, 100}));
    EXPECT_EQ(reader.LeftSideBearing(2), 140);
    EXPECT_TRUE(composite.ComponentList[0].ArgsAreWords);
    // Only empty components: box zero, side bearing as in hmtx.
    EXPECT_EQ(reader.HeaderBox(3), (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(reader.LeftSideBearing(3), 7);
    std::int32_t offset = 0;
    std::int32_t length = 0;
    for (const char* tag : {"fvar", "gvar", "cvar"})
        EXPECT_FALSE(font->TryGetTable(tag, offset, length)) << tag;
    ASSERT_TRUE(font->TryGetTable("cvt ", offset, length));
    EXPECT_EQ(length, 4);
    // checkSumAdjustment is the file's, not the source's.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 <= instance.size(); i += 4)
        sum += Lies<std::uint32_t, Endian::Big>(instance, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);

    // The default location re-encodes every glyph and moves none.
    const auto plainBytes = VariableFont::Instantiate(*source, {});
    const auto plain = TrueTypeFont::Parse(plainBytes);
    EXPECT_EQ(GlyfReader(*plain).Read(1).X[1], 100);
    EXPECT_EQ(GlyfReader(*plain).AdvanceWidth(1), 600);
    EXPECT_EQ(VariableFont::Instantiate(*source, {{"wght", std::numeric_limits<double>::quiet_NaN()}}), plainBytes);
}

// A square under a chain of composites that each use the one below twice:
// the box of level k visits 4 * 2^k points, and the budget stops it.
TEST(GlyfInstanz, PunktbudgetUndPunktabgleich)
{
    std::vector<MutableGlyph> glyphs(1);
    glyphs[0].EndPoints = {3};
    glyphs[0].PointCount = 4;
    glyphs[0].X = {0, 10, 10, 0, 0, 10, 0, 0};
    glyphs[0].Y = {0, 0, 10, 10, 0, 0, 0, 0};
    for (std::uint16_t level = 1; level <= 6; ++level) {
        MutableGlyph g;
        g.IsComposite = true;
        g.PointCount = 2;
        MutableGlyph::CompositeComponent c;
        c.GlyphIndex = static_cast<std::uint16_t>(level - 1);
        c.IsXy = true;
        g.ComponentList = {c, c};
        g.X = {0, 20, 0, 0, 0, 0};
        g.Y = {0, 0, 0, 0, 0, 0};
        glyphs.push_back(g);
    }
    VariableFont::BoundsAccumulator box;
    // 64 squares visited, and each of six levels copies 256 points up.
    std::size_t budget = 4 * 64 + 6 * 256;
    EXPECT_TRUE(VariableFont::VisitPoints(6, glyphs, box, 0, 1, 0, 0, 1, 0, 0, budget));
    EXPECT_EQ(box.PointList.size(), 256u);
    EXPECT_EQ(box.XMax, 10 + 20 * 6);
    VariableFont::BoundsAccumulator cut;
    budget = 4 * 64 + 6 * 256 - 1;
    EXPECT_FALSE(VariableFont::VisitPoints(6, glyphs, cut, 0, 1, 0, 0, 1, 0, 0, budget));

    // Point matching: the second square's point 0 is put on the first's
    // point 2, so it starts at (10, 10).
    MutableGlyph matched = glyphs[1];
    matched.ComponentList[1].IsXy = false;
    matched.X[1] = 2;
    matched.Y[1] = 0;
    glyphs.push_back(matched);
    VariableFont::BoundsAccumulator m;
    budget = VariableFont::PointBudget;
    EXPECT_TRUE(VariableFont::VisitPoints(7, glyphs, m, 0, 1, 0, 0, 1, 0, 0, budget));
    EXPECT_EQ(m.XMax, 20);
    EXPECT_EQ(m.YMax, 20);
}

TEST(GlyfInstanz, BeschaedigteDaten)
{
    const char* const beschaedigt = "Die Variationsdaten (glyf/gvar) der Schrift sind abgeschnitten oder beschaedigt.";
    for (const auto& fall : {KleineVariable{true, true}, KleineVariable{false, false}}) {
        const auto bytes = fall.Build();
        const auto source = TrueTypeFont::Parse(bytes);
        try {
            VariableFont::Instantiate(*source, {{"wght", 900}});
            ADD_FAILURE() << "keine Ausnahme";
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(e.Message(), beschaedigt);
            EXPECT_EQ(e.InnerException() != nullptr, fall.MitLoca);
        }
    }
    MiniFont statisch;
    const auto bytes = statisch.Build();
    try {
        VariableFont::Instantiate(*TrueTypeFont::Parse(bytes), {});
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const InvalidDataException& e) {
        EXPECT_EQ(e.Message(), "Keine instanzierbare Variable Font (fvar/gvar/glyf noetig).");
    }
}

// A glyph of 16,384 points stored in 128 bytes and 4,095 tuples that all
// share one run of zero deltas: a few kilobytes asking for 200 million
// delta values. The work budget turns it into damaged data at once.
std::vector<std::uint8_t> VieleTupel(std::uint16_t tupel)
{
    constexpr std::uint16_t punkte = 16384;
    BeWriter glyf;
    glyf.U16(1).Zeros(8).U16(punkte - 1).U16(0);
    for (int i = 0; i < punkte / 256; ++i)
        glyf.U8(0x39).U8(255);
    BeWriter loca;
    loca.U16(0).U16(static_cast<std::uint16_t>(glyf.Size() / 2));
    BeWriter fvar;
    fvar.U16(1).U16(0).U16(16).U16(2).U16(1).U16(20).U16(0).U16(0);
    fvar.Bytes(std::vector<std::uint8_t>{'w', 'g', 'h', 't'}).U32(100 << 16).U32(400 << 16).U32(900u << 16);
    fvar.U16(0).U16(256);
    BeWriter glyph;
    glyph.U16(tupel).U16(4 + 6 * tupel);
    for (int t = 0; t < tupel; ++t)
        glyph.U16(0).U16(0x8000).U16(0);
    for (int i = 0; i < 2 * (punkte + 4 + 63) / 64; ++i)
        glyph.U8(0xBF);
    if (glyph.Size() % 2)
        glyph.U8(0);
    BeWriter gvar;
    gvar.U16(1).U16(0).U16(1).U16(0).U32(24).U16(1).U16(0).U32(24);
    gvar.U16(0).U16(static_cast<std::uint16_t>(glyph.Size() / 2));
    gvar.Bytes(glyph.Buffer());
    MiniFont font;
    font.NumGlyphs = 1;
    font.NumberOfHMetrics = 1;
    font.Tables["glyf"] = glyf.Take();
    font.Tables["loca"] = loca.Take();
    font.Tables["hmtx"] = {0x01, 0xF4, 0, 0};
    font.Tables["fvar"] = fvar.Take();
    font.Tables["gvar"] = gvar.Take();
    return font.Build();
}

TEST(GlyfInstanz, ArbeitsbudgetDerDeltas)
{
    const auto wenige = VieleTupel(3);
    EXPECT_NO_THROW(VariableFont::Instantiate(*TrueTypeFont::Parse(wenige), {{"wght", 900}}));
    const auto viele = VieleTupel(4095);
    try {
        VariableFont::Instantiate(*TrueTypeFont::Parse(viele), {{"wght", 900}});
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const InvalidDataException& e) {
        // Raised by the budget itself, not a range failure inside.
        EXPECT_EQ(e.InnerException(), nullptr);
    }
}

TEST(GlyfInstanz, KarlaWieFontTools)
{
    for (const char* name : {"Karla[wght].ttf", "Karla-Italic[wght].ttf"}) {
        const std::filesystem::path path = std::filesystem::path(Zerant::Test::Schriften::kKarlaVariabelOrdner) / name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "fonts-karla fehlt (tools/deps.sh)";
        SCOPED_TRACE(name);
        VergleicheMitFontTools(path, KarlaOrte);
    }
}

// FreeType's own variation at the same design coordinates draws what it
// draws from our instance, within one unit. Advances: FreeType takes them
// from HVAR, the instance from the phantom points; they may differ by the
// rounding of the two, never more than one unit.
// Values in fvar order; the font is skipped when not installed.
void VergleicheMitFreeType(const std::filesystem::path& path, const std::vector<std::vector<double>>& orte)
{
    const auto bytes = LiesDatei(path);
    const auto source = TrueTypeFont::Parse(bytes);
    const auto axes = VariableFont::Axes(*source);
    const FreeType freeType;
    for (const auto& ort : orte) {
        ASSERT_EQ(ort.size(), axes.size());
        std::map<std::string, double> coords;
        std::vector<FT_Fixed> design;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            coords[axes[a].Tag] = ort[a];
            design.push_back(static_cast<FT_Fixed>(ort[a] * 65536));
        }
        SCOPED_TRACE(ort[0]);
        const auto instance = VariableFont::Instantiate(*source, coords);
        const FreeTypeFace variable(freeType, bytes);
        const FreeTypeFace statisch(freeType, instance);
        ASSERT_TRUE(variable.Face() && statisch.Face());
        ASSERT_EQ(FT_Set_Var_Design_Coordinates(variable.Face(), static_cast<FT_UInt>(design.size()), design.data()), 0);
        int umrisse = 0;
        int vorschuebe = 0;
        for (FT_UInt g = 0; g < static_cast<FT_UInt>(source->NumGlyphs()); ++g) {
            FigureRecorder x(false);
            FigureRecorder y(false);
            if (variable.Outline(g, x) != statisch.Outline(g, y) || !GleicheFiguren(x.Figures(), y.Figures(), 1.0))
                ++umrisse;
            FT_Fixed va = 0;
            FT_Fixed sa = 0;
            FT_Get_Advance(variable.Face(), g, FT_LOAD_NO_SCALE, &va);
            FT_Get_Advance(statisch.Face(), g, FT_LOAD_NO_SCALE, &sa);
            if (std::labs(va - sa) > 1)
                ++vorschuebe;
        }
        EXPECT_EQ(umrisse, 0);
        EXPECT_EQ(vorschuebe, 0);
    }
}

TEST(GlyfInstanz, KarlaUndInterWieFreeType)
{
    const std::filesystem::path karla = Zerant::Test::Schriften::kKarlaVariabel;
    if (std::filesystem::exists(karla)) {
        SCOPED_TRACE("Karla");
        VergleicheMitFreeType(karla, {{200}, {550}, {800}});
    }
    const auto inter = PaketDateien("fonts-inter-variable", "/Inter.var.ttf");
    if (!inter.empty()) {
        SCOPED_TRACE("Inter");
        VergleicheMitFreeType(inter.front(), {{100, 0}, {650, -5}, {900, -10}});
    }
    if (!std::filesystem::exists(karla) && inter.empty())
        GTEST_SKIP() << "fonts-karla und fonts-inter-variable fehlen (tools/deps.sh)";
}

// hb-shape on the variable font at a location and on our instance: same
// glyphs (the "fi" ligature included), advances and extents within one unit.
TEST(GlyfInstanz, HbShapeWieVariableSchrift)
{
    const std::filesystem::path karla = Zerant::Test::Schriften::kKarlaVariabel;
    if (!std::filesystem::exists(karla) || std::system("hb-shape --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "fonts-karla oder libharfbuzz-bin fehlt (tools/deps.sh)";
    const auto bytes = LiesDatei(karla);
    const auto source = TrueTypeFont::Parse(bytes);
    const auto instance = VariableFont::Instantiate(*source, {{"wght", 700}});
    const auto folder = TempSchrift(instance, "instanz.ttf");
    ASSERT_FALSE(folder.Pfad().empty());
    const char* const text = "Affine Wölfe, fi 1/2";
    const auto a = HbShape("--show-extents --no-glyph-names --font-file='" + karla.string() + "' --variations=wght=700", text);
    const auto b = HbShape("--show-extents --no-glyph-names --font-file='" + (folder.Pfad() / "instanz.ttf").string() + "'", text);
    const auto x = ZahlenIn(a);
    const auto y = ZahlenIn(b);
    ASSERT_EQ(x.size(), y.size()) << a << b;
    ASSERT_GT(x.size(), 20u);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_LE(std::labs(x[i] - y[i]), 1) << a << b;
}

TEST(GlyfInstanz, InterWieFontTools)
{
    const auto files = PaketDateien("fonts-inter-variable", "/Inter.var.ttf");
    if (files.empty())
        GTEST_SKIP() << "fonts-inter-variable fehlt (tools/deps.sh)";
    VergleicheMitFontTools(files.front(), "wght=100,slnt=0 wght=400,slnt=-10 wght=650,slnt=-5 wght=900,slnt=-10");
}

// The single-axis Inter faces, whose composites mostly flag a component
// USE_MY_METRICS (uni04CD among them): their advances come from their own
// phantom points, as fontTools and FreeType (by HVAR) take them, also where
// the component's differ (Inter.var's uni013D at wght 100: 1570, its L
// 1584). Named instances and a random weight.
TEST(GlyfInstanz, InterEinzelachsigWieFontTools)
{
    std::mt19937 zufall(57);
    bool geprueft = false;
    for (const char* name : {"/Inter-roman.var.ttf", "/Inter-italic.var.ttf"}) {
        const auto files = PaketDateien("fonts-inter-variable", name);
        if (files.empty())
            continue;
        SCOPED_TRACE(name);
        std::string orte = "wght=100 wght=900";
        orte += " wght=" + std::to_string(std::uniform_int_distribution<int>(1000, 9000)(zufall) / 10.0);
        VergleicheMitFontTools(files.front(), orte);
        geprueft = true;
    }
    if (!geprueft)
        FAIL() << "fonts-inter-variable fehlt; tools/deps.sh installiert es";
}

}
}
