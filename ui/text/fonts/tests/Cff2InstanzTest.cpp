// Static CFF instances of CFF2 variable fonts: the writer's encodings, a
// font made here, and Cantarell-VF against FreeType's own variation, read
// back by our CFF reader and by FreeType.
#include "ui/text/fonts/tests/Cff2Fixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/Cff2Instancer.h"
#include "ui/text/fonts/CffTables.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/Type2CharString.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace Zerant::Global::Fonts::Test {
namespace {

// Takes 64 bits, unlike the fixture's overload, so that values outside the encodable range reach
// the encoder unchanged.
Bytes Zahl(std::int64_t v)
{
    Bytes out;
    Cff2StaticFontBuilder::EncodeNumber(out, v);
    return out;
}

Cff2GlyphOutline Umriss(std::vector<Cff2PathCommand> commands)
{
    return {std::make_shared<const std::vector<Cff2PathCommand>>(std::move(commands))};
}

Cff2PathCommand Befehl(Cff2PathKind kind, std::vector<Cff2Point> points)
{
    return {kind, std::make_shared<const std::vector<Cff2Point>>(std::move(points))};
}

TEST(Cff2Schreiber, ZahlenUndCharstrings)
{
    // Both sides of each change of form. Up to ±107 one byte holds v + 139; up to ±1131 two bytes
    // do: 1131 - 108 = 1023 = 3 * 256 + 255 gives 247 + 3 = 0xFA, then 0xFF. Beyond that, 28 and
    // 16 bits follow.
    const struct {
        std::int64_t Wert;
        Bytes Form;
    } zahlen[] = {
        {0, {139}},          {107, {246}},        {-107, {32}},          {108, {247, 0}},
        {1131, {0xFA, 0xFF}}, {-1131, {0xFE, 0xFF}}, {1132, {28, 0x04, 0x6C}}, {-32768, {28, 0x80, 0x00}},
        {32767, {28, 0x7F, 0xFF}},
    };
    for (const auto& z : zahlen)
        EXPECT_EQ(Zahl(z.Wert), z.Form) << z.Wert;
    // Beyond 16 bits the value would wrap: the instance fails instead.
    for (const std::int64_t v : {32768, -32769, 70000}) {
        try {
            Zahl(v);
            ADD_FAILURE() << v;
        } catch (const InvalidDataException& e) {
            EXPECT_EQ(e.Message().rfind("CFF2: ", 0), 0u) << e.Message();
        }
    }

    // An empty glyph: its advance, endchar.
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeCharString(Umriss({}), 500), (Bytes{0xF8, 0x88, 14}));
    // Points are snapped before deltas are taken, so rounding never adds up.
    const auto glyph = Umriss({Befehl(Cff2PathKind::Move, {{10.5, -0.5}}), Befehl(Cff2PathKind::Line, {{11.4, 0.4}}),
                               Befehl(Cff2PathKind::Curve, {{12, 1}, {13, 2}, {14.5, 2.5}}), Befehl(Cff2PathKind::Close, {})});
    // Advance 0 is 139. The move snaps to (11, 0), so 0x96 is 11 + 139; the line snaps to the same
    // point and becomes 0, 0. The curve ends at (15, 3), 2 and 1 from (13, 2). Close writes
    // nothing, and 14 ends the glyph.
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeCharString(glyph, 0),
              (Bytes{139, 0x96, 0x8B, 21, 139, 139, 5, 140, 140, 140, 140, 141, 140, 8, 14}));
    // A line before any moveto starts at the pen, as Type 2 needs a moveto.
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeCharString(Umriss({Befehl(Cff2PathKind::Line, {{3, 4}})}), 7),
              (Bytes{146, 139, 139, 21, 142, 143, 5, 14}));
    // The advance is a charstring number too and has the same 16-bit limit.
    EXPECT_THROW(Cff2StaticFontBuilder::EncodeCharString(glyph, 40000), InvalidDataException);
    // NaN has no integer to snap to and must be refused.
    EXPECT_THROW(Cff2StaticFontBuilder::EncodeCharString(Umriss({Befehl(Cff2PathKind::Move, {{std::nan(""), 0}})}), 0),
                 InvalidDataException);

    // Format 0, then a string id for each glyph but the first, which CFF leaves implicit. 0x187 is
    // 391, the first id after the standard strings.
    EXPECT_EQ(Cff2StaticFontBuilder::BuildCharset(3), (Bytes{0, 0x01, 0x87, 0x01, 0x88}));
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeIndex({}), (Bytes{0, 0}));
    // 254 bytes of items end at offset 255 (offSize 1); 255 need offSize 2.
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeIndex(std::vector<Bytes>{Bytes(254)})[2], 1);
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeIndex(std::vector<Bytes>{Bytes(255)})[2], 2);
    // Count 2, offset size 1, the offsets 1, 2, 4, then the three data bytes.
    EXPECT_EQ(Cff2StaticFontBuilder::EncodeIndex(std::vector<Bytes>{Bytes{7}, Bytes{8, 9}}),
              (Bytes{0, 2, 1, 1, 2, 4, 7, 8, 9}));

    EXPECT_EQ(Cff2StaticFontBuilder::SanitizeName("My Font-Bold"), "MyFont-Bold");
    EXPECT_EQ(Cff2StaticFontBuilder::SanitizeName("   "), "Instanced");
    // Delimiters, the percent sign and both bytes of the non-ASCII letter disappear; when nothing
    // is left, as above, the fallback name is used.
    EXPECT_EQ(Cff2StaticFontBuilder::SanitizeName("A[b](c){d}<e>/f%g\xC3\xA4"), "Abcdefg");
}

// What a font's glyph draws: FreeType's reading, or our CFF reader's.
std::vector<Figure> FreeTypeFiguren(const FreeTypeFace& face, std::uint32_t glyph)
{
    FigureRecorder recorder;
    face.Outline(glyph, recorder);
    return recorder.Figures();
}

std::vector<Figure> UnsereFiguren(const CffData& cff, std::int32_t glyph)
{
    FigureRecorder recorder;
    BoundsAccumulator accumulator;
    // The interpreter reports to an accumulator; the recorder hangs behind it as its sink to catch
    // the path itself.
    accumulator.Sink = &recorder;
    Type2::Run(cff, glyph, accumulator);
    return recorder.Figures();
}

// Every glyph of the instance at `ort` (design values in fvar order), read
// by FreeType and by our CFF reader, within one unit of what FreeType draws
// from the variable font at the same coordinates. Returns the instance.
Bytes VergleicheMitFreeType(const Bytes& variabel, const std::vector<double>& ort)
{
    const auto source = TrueTypeFont::Parse(variabel);
    const auto axes = VariableFont::Axes(*source);
    std::map<std::string, double> coords;
    std::vector<FT_Fixed> design;
    // ort needs a value for every axis of the font, since it is indexed by axis. Our side looks
    // values up by tag, FreeType takes them as 16.16 in fvar order.
    for (std::size_t a = 0; a < axes.size(); ++a) {
        coords[axes[a].Tag] = ort[a];
        design.push_back(static_cast<FT_Fixed>(std::lround(ort[a] * 65536)));
    }
    auto instance = VariableFont::Instantiate(*source, coords);
    const auto font = TrueTypeFont::Parse(instance);
    EXPECT_TRUE(font->HasCffOutlines());
    EXPECT_FALSE(VariableFont::IsVariable(*font));
    const auto cff = Cff::CreateCff(*font);
    const FreeType freeType;
    const FreeTypeFace variable(freeType, variabel);
    const FreeTypeFace statisch(freeType, instance);
    // EXPECT and an explicit return, because gtest's ASSERT macros only work in functions
    // returning void.
    EXPECT_TRUE(variable.Face() && statisch.Face());
    if (!variable.Face() || !statisch.Face())
        return instance;
    // Only the variable face is moved; the instance already has the location built in.
    EXPECT_EQ(FT_Set_Var_Design_Coordinates(variable.Face(), static_cast<FT_UInt>(design.size()), design.data()), 0);
    int abweichungen = 0;
    int vorschuebe = 0;
    int gezeichnet = 0;
    for (std::int32_t g = 0; g < source->NumGlyphs(); ++g) {
        const auto erwartet = FreeTypeFiguren(variable, static_cast<std::uint32_t>(g));
        // Counted so that two readers agreeing on empty glyphs cannot pass for a match; more than
        // half must draw something.
        gezeichnet += erwartet.empty() ? 0 : 1;
        // One unit of tolerance, because the instance's points are rounded to whole units.
        const bool freeType1 = GleicheFiguren(erwartet, FreeTypeFiguren(statisch, static_cast<std::uint32_t>(g)), 1.0);
        const bool unser = GleicheFiguren(erwartet, UnsereFiguren(cff, g), 1.0);
        // The count goes up for every differing glyph, but only the first three are reported one
        // by one.
        if ((!freeType1 || !unser) && ++abweichungen <= 3)
            ADD_FAILURE() << "Glyphe " << g << (freeType1 ? "" : " (FreeType)") << (unser ? "" : " (unser Leser)");
        // Advances: FreeType applies HVAR to the variable font as we do.
        FT_Fixed va = 0;
        FT_Fixed sa = 0;
        FT_Get_Advance(variable.Face(), static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &va);
        FT_Get_Advance(statisch.Face(), static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &sa);
        if (std::labs(va - sa) > 1)
            ++vorschuebe;
        // No tolerance here: both readers take the advance from the same static font.
        if (font->AdvanceWidth(g) != sa)
            ++vorschuebe;
    }
    EXPECT_EQ(abweichungen, 0);
    EXPECT_EQ(vorschuebe, 0);
    EXPECT_GT(gezeichnet, source->NumGlyphs() / 2);
    return instance;
}

// Two axes, two ItemVariationData, vsindex, blends over two regions,
// subroutines in two Font DICTs.
Cff2Schrift KleineSchrift()
{
    Cff2Bau bau;
    // Axis order is wght, wdth; a peak of 0 leaves that axis out of the region. At wght 900, wdth
    // 100 only the first region counts, fully. At 650, 150 both axes stand at 0.5, so the first
    // weighs 0.5 and the third 0.5 * 0.5 = 0.25.
    bau.Regions = {{{{0, 1, 1}, {0, 0, 0}}}, {{{-1, -1, 0}, {0, 0, 0}}}, {{{0, 1, 1}, {0, 1, 1}}}};
    bau.VarData = {{0, 1}, {1, 2}};
    // A blend of two values over two regions: 0 with deltas 10, 20 and 400 with deltas 5, 5. At
    // wght 900 the line runs by (10, 405). A caller that has chosen VarData 1 gets the same deltas
    // applied to regions 1 and 2 instead.
    bau.GlobalSubrs = {Cs().n({0, 400, 10, 20, 5, 5, 2}).op(16).op(5).op(11).B};
    // Each Font DICT has its own subroutine 0, a blended horizontal line here and a flex in the
    // next, so a wrong FDSelect lookup draws a visibly different glyph.
    bau.LocalSubrs = {{Cs().n({300, 30, -20, 1}).op(16).n({0}).op(6).op(11).B},
                      {Cs().n({200, 0, 20, 10, 20, -10, 200, 0, 20, 10, 20, -10, 50}).op(12, 35).op(11).B}};
    // With so few subroutines the bias is 107, so -107 calls number 0. Glyph 1 calls the local and
    // the global one, glyph 2 switches to VarData 1 before its blended curve, and glyph 3 starts
    // at a fractional position.
    bau.CharStrings = {
        Cs().op(14).B,
        Cs().n({50, 20, 10, 0, 5, 5, 2}).op(16).op(21).n({-107}).op(10).n({-107}).op(29).op(14).B,
        Cs().n({1}).op(15).n({10, 10}).op(21).n({100, 0, 50, 20, 0, 100, 8, -8, 3, 3, 0, 6, 0, 0, 4, 4, 9, 9, 6}).op(16)
            .op(8).n({-107}).op(29).op(14).B,
        Cs().n({10.25, 0}).op(21).n({-107}).op(10).n({0, -300}).op(5).B,
    };
    bau.FdSelectFormat = 3;
    bau.Fds = {0, 0, 1, 1};
    Cff2Schrift schrift;
    schrift.Cff2 = bau.Build();
    // Same order as the axes inside the regions above, and as the values in ort.
    schrift.Achsen = {{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}};
    schrift.Vorschuebe = {500, 600, 700, 800};
    return schrift;
}

TEST(Cff2Instanz, KleineSchriftWieFreeType)
{
    auto schrift = KleineSchrift();
    // A minimal GSUB 1.0: three offsets to empty lists. It has to survive instancing.
    schrift.Weitere["GSUB"] = {0, 1, 0, 0, 0, 10, 0, 12, 0, 14, 0, 0, 0, 0, 0, 0};
    // Only a stub, since STAT describes the variable family and must be gone from the instance.
    schrift.Weitere["STAT"] = {0, 1, 0, 1};
    const auto bytes = schrift.Build();
    // The default, the top of wght, both axes halfway, the bottom of wght with a wider wdth, and a
    // wdth below its default.
    for (const auto& ort : std::vector<std::vector<double>>{{400, 100}, {900, 100}, {650, 150}, {100, 130}, {500, 60}}) {
        SCOPED_TRACE(ort[0]);
        SCOPED_TRACE(ort[1]);
        VergleicheMitFreeType(bytes, ort);
    }
    // wdth is not named and stays at its default.
    const auto instance = VariableFont::Instantiate(*TrueTypeFont::Parse(bytes), {{"wght", 900}});
    const auto font = TrueTypeFont::Parse(instance);
    std::int32_t offset = 0;
    std::int32_t length = 0;
    for (const char* tag : {"CFF2", "fvar", "STAT"})
        EXPECT_FALSE(font->TryGetTable(tag, offset, length)) << tag;
    for (const char* tag : {"CFF ", "GSUB", "hmtx", "post"})
        EXPECT_TRUE(font->TryGetTable(tag, offset, length)) << tag;
    const auto version = Lies<std::uint32_t, Endian::Big>(instance, 0);
    EXPECT_EQ(version, 0x4F54544Fu);
    std::uint32_t sum = 0;
    // By the OpenType rule the 32-bit words of a whole font, with head's adjustment in place, add
    // up to 0xB1B0AFBA. The sum is meant to wrap.
    for (std::size_t i = 0; i + 4 <= instance.size(); i += 4)
        sum += Lies<std::uint32_t, Endian::Big>(instance, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    // No name table: the Name INDEX holds "Instanced".
    ASSERT_TRUE(font->TryGetTable("CFF ", offset, length));
    const auto cff = Teil(instance, static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    // The name starts at 9: four header bytes, two for the count, one for the offset size and two
    // one-byte offsets.
    EXPECT_EQ(std::string(cff.begin() + 9, cff.begin() + 18), "Instanced");
}

TEST(Cff2Instanz, OhneFvarUndMitAvar)
{
    auto schrift = KleineSchrift();
    // No coordinates asked for, so this is the default location that the other instances are held
    // against.
    const auto standard = VariableFont::Instantiate(*TrueTypeFont::Parse(schrift.Build()), {});
    // Without fvar: the default location, whatever is asked.
    auto ohne = schrift;
    ohne.Achsen.clear();
    auto ohneBytes = ohne.Build();
    EXPECT_EQ(VariableFont::Instantiate(*TrueTypeFont::Parse(ohneBytes), {{"wght", 900}}), standard);
    // avar maps wght 0.5 to 1, so 650 draws what 900 draws without it.
    BeWriter avar;
    avar.U32(0x00010000).U16(0).U16(2);
    // Four pairs for wght in 2.14: -1 to -1, 0 to 0, 0.5 to 1, 1 to 1. 650 lies halfway between
    // 400 and 900, so it normalises to 0.5 and is mapped to 1.
    avar.U16(4).U16(0xC000).U16(0xC000).U16(0).U16(0).U16(0x2000).U16(0x4000).U16(0x4000).U16(0x4000);
    // wdth has no pairs and keeps its values.
    avar.U16(0);
    auto mit = schrift;
    mit.Weitere["avar"] = avar.Take();
    EXPECT_EQ(VariableFont::Instantiate(*TrueTypeFont::Parse(mit.Build()), {{"wght", 650}}),
              VariableFont::Instantiate(*TrueTypeFont::Parse(schrift.Build()), {{"wght", 900}}));
    // Without avar 650 must still differ from the default; otherwise the comparisons above could
    // hold for a font that ignores its coordinates.
    EXPECT_NE(VariableFont::Instantiate(*TrueTypeFont::Parse(schrift.Build()), {{"wght", 650}}), standard);
}

TEST(Cff2Instanz, FehlerUndGrenzen)
{
    // A glyph past the interpreter's limits keeps only its advance; the
    // other glyphs are drawn.
    Cff2Bau bau;
    bau.CharStrings = {Cs().op(14).B, Cs().n({0, 0}).op(21).n({-107}).op(10).B, Cs().n({5, 5}).op(21).n({9, 9}).op(5).B};
    // Subroutine 0 draws a line and calls itself, so glyph 1 runs until the nesting limit stops
    // it.
    bau.LocalSubrs = {{Cs().n({1, 1}).op(5).n({-107}).op(10).B}};
    Cff2Schrift schrift;
    schrift.Cff2 = bau.Build();
    schrift.Vorschuebe = {300, 400, 500};
    const auto bytes = schrift.Build();
    const auto source = TrueTypeFont::Parse(bytes);
    const auto result = Cff2Instancer::Instantiate(*source, {});
    // The move and the lines decoded before the limit are dropped as well; no partial outline
    // remains.
    EXPECT_TRUE((*result.Glyphs)[1].Commands->empty());
    // Move, line and the closing command.
    EXPECT_EQ((*result.Glyphs)[2].Commands->size(), 3u);
    // Drawn glyph by glyph, the same file.
    EXPECT_EQ(Cff2StaticFontBuilder::Build(*source, result), VariableFont::Instantiate(*source, {}));
    const auto cff = Cff2StaticFontBuilder::BuildCff(result, std::vector<std::int32_t>{300, 400, 500}, "X");
    // Advance 400 and endchar: 400 - 108 = 292 = 256 + 36, so 0xF8, 0x24, then 14.
    const Bytes nurVorschub{0xF8, 0x24, 14};
    EXPECT_NE(std::search(cff.begin(), cff.end(), nurVorschub.begin(), nurVorschub.end()), cff.end());

    // Returns the message of the failure, marked when another exception is nested inside, or an
    // empty string when instancing succeeds.
    const auto fehler = [](const Bytes& font) {
        try {
            VariableFont::Instantiate(*TrueTypeFont::Parse(font), {{"wght", 900}});
        } catch (const InvalidDataException& e) {
            return e.Message() + (e.InnerException() ? " (innen)" : "");
        }
        return std::string();
    };
    // A coordinate beyond what a CFF number holds fails the instance.
    Cff2Bau weit;
    weit.Regions = {{{{0, 1, 1}}}};
    weit.VarData = {{0}};
    // At wght 900 the blend gives 30000 + 10000 = 40000 as the line's step. The move's 30000 still
    // fits into 16 bits, the step does not, and the message names the step rather than the
    // position.
    weit.CharStrings = {Cs().n({30000, 0}).op(21).n({30000, 10000, 1}).op(16).n({0}).op(5).B};
    Cff2Schrift weitSchrift;
    weitSchrift.Cff2 = weit.Build();
    weitSchrift.Vorschuebe = {500};
    EXPECT_EQ(fehler(weitSchrift.Build()).rfind("CFF2: Koordinate 40000", 0), 0u) << fehler(weitSchrift.Build());
    // Cut tables: the reader's own message, or damaged data with the range
    // failure inside.
    auto kurz = schrift;
    // The header announces a Top DICT of 0x40 bytes in a table of six.
    kurz.Cff2 = {2, 0, 5, 0, 0x40, 0};
    EXPECT_EQ(fehler(kurz.Build()), "CFF2: Top DICT jenseits der Tabelle.");
    auto abgeschnitten = schrift;
    // The Top DICT shrinks to one byte, the 29 that opens a number. No operator follows, so
    // neither offset is ever set.
    abgeschnitten.Cff2[3] = 0;
    abgeschnitten.Cff2[4] = 1;
    abgeschnitten.Cff2.resize(7);
    abgeschnitten.Cff2[5] = 29;
    EXPECT_EQ(fehler(abgeschnitten.Build()), "CFF2: CharStrings/FDArray fehlt.");
    Cff2Bau bruch;
    // Operator 24 is rcurveline, which needs at least eight operands and finds one. The range
    // failure this causes comes back as the inner exception.
    bruch.CharStrings = {Cs().n({5}).op(24).B};
    auto bruchSchrift = schrift;
    bruchSchrift.Cff2 = bruch.Build();
    bruchSchrift.Vorschuebe = {500};
    EXPECT_EQ(fehler(bruchSchrift.Build()), "CFF2: Die Variationsdaten der Schrift sind abgeschnitten oder beschaedigt. (innen)");
    // A font without a CFF2 table.
    MiniFont ohne;
    EXPECT_THROW(Cff2Instancer::Instantiate(*TrueTypeFont::Parse(ohne.Build()), {}), InvalidDataException);
}

// Past 65,146 glyphs the glyph names' string ids would wrap: the font is
// written CID-keyed, and both readers take it.
TEST(Cff2Instanz, VieleGlyphenCidKeyed)
{
    // Glyph g has the string id 390 + g, so the last glyph here, 65146, would need 65536, one more
    // than 16 bits hold.
    constexpr std::size_t n = Cff2StaticFontBuilder::MaxNamedGlyphs + 1;
    std::vector<Cff2GlyphOutline> glyphs(n, Umriss({}));
    // Only the last glyph draws, which shows that the highest index is still read correctly.
    glyphs[n - 1] = Umriss({Befehl(Cff2PathKind::Move, {{10, 20}}), Befehl(Cff2PathKind::Line, {{110, 20}}),
                            Befehl(Cff2PathKind::Line, {{110, 120}}), Befehl(Cff2PathKind::Close, {})});
    const Cff2InstanceResult result{std::make_shared<const std::vector<Cff2GlyphOutline>>(glyphs)};
    const std::vector<std::int32_t> advances(n, 250);
    // Takes the last count glyphs rather than the first, so the one that draws stays at the end at
    // either size.
    const auto build = [&](std::size_t count) {
        MiniFont mini;
        mini.NumGlyphs = static_cast<std::uint16_t>(count);
        mini.NumberOfHMetrics = 1;
        mini.Version = 0x4F54544F;
        const std::vector<Cff2GlyphOutline> first(glyphs.end() - static_cast<std::ptrdiff_t>(count), glyphs.end());
        mini.Tables["CFF "] = Cff2StaticFontBuilder::BuildCff(
            Cff2InstanceResult{std::make_shared<const std::vector<Cff2GlyphOutline>>(first)}, advances, "Gross");
        // One full metric and a 2-byte side bearing for each further glyph; with NumberOfHMetrics
        // at 1 they all share the first advance.
        Bytes hmtx(4 + 2 * (count - 1));
        hmtx[1] = 250;
        mini.Tables["hmtx"] = hmtx;
        return mini.Build();
    };
    const auto bytes = build(n);
    const auto font = TrueTypeFont::Parse(bytes);
    const auto data = Cff::CreateCff(*font);
    EXPECT_TRUE(data.CidKeyed);
    EXPECT_EQ(data.CharStrings.size(), n);
    const auto unser = UnsereFiguren(data, static_cast<std::int32_t>(n - 1));
    ASSERT_EQ(unser.size(), 1u);
    EXPECT_EQ(unser[0].StartX, 10);
    const FreeType freeType;
    const FreeTypeFace face(freeType, bytes);
    ASSERT_TRUE(face.Face());
    // Whole coordinates need no rounding, so the two readers must agree exactly.
    EXPECT_TRUE(GleicheFiguren(FreeTypeFiguren(face, static_cast<std::uint32_t>(n - 1)), unser, 0));
    FT_Fixed advance = 0;
    FT_Get_Advance(face.Face(), static_cast<FT_UInt>(n - 1), FT_LOAD_NO_SCALE, &advance);
    EXPECT_EQ(advance, 250);
    // Up to the limit glyphs keep their names.
    EXPECT_FALSE(Cff::CreateCff(*TrueTypeFont::Parse(build(n - 1))).CidKeyed);
}

std::filesystem::path Cantarell()
{
    const auto files = PaketDateien("pango1.0-tests", "/Cantarell-VF.otf");
    // An empty path tells the tests that the package is not installed, and they skip.
    return files.empty() ? std::filesystem::path() : files.front();
}

TEST(Cff2Instanz, CantarellWieFreeType)
{
    const auto path = Cantarell();
    if (path.empty())
        GTEST_SKIP() << "pango1.0-tests fehlt (tools/deps.sh)";
    const auto bytes = LiesDatei(path);
    for (const double wght : {100.0, 250.0, 400.0, 630.0, 800.0}) {
        SCOPED_TRACE(wght);
        VergleicheMitFreeType(bytes, {wght});
    }
    // Beyond the axis the value is clamped.
    const auto source = TrueTypeFont::Parse(bytes);
    // Equal files, not merely similar outlines: 1000 has to become 800 before anything is
    // computed.
    EXPECT_EQ(VariableFont::Instantiate(*source, {{"wght", 1000}}), VariableFont::Instantiate(*source, {{"wght", 800}}));
}

// hb-shape on the variable font and on our instance: the same glyphs (the
// "fi" ligature and the marks included), advances, kerning and extents.
TEST(Cff2Instanz, CantarellHbShape)
{
    const auto path = Cantarell();
    // The exit status shows whether the shell can find and run the tool.
    if (path.empty() || std::system("hb-shape --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pango1.0-tests oder libharfbuzz-bin fehlt (tools/deps.sh)";
    const auto bytes = LiesDatei(path);
    const auto instance = VariableFont::Instantiate(*TrueTypeFont::Parse(bytes), {{"wght", 700}});
    const auto folder = TempSchrift(instance, "instanz.otf");
    ASSERT_FALSE(folder.Pfad().empty());
    // Glyph numbers instead of names, so that the output of both fonts can be compared number by
    // number.
    const std::string optionen = "--no-glyph-names --show-extents --font-file=";
    const std::string ours = optionen + "'" + (folder.Pfad() / "instanz.otf").string() + "'";
    // Besides "fi" there are composed letters, the kerning pairs of AVATAR, and two letters
    // followed by combining marks.
    const std::string text = "official fi \xC3\x96lf\xC3\xA4sser, AVATAR e\xCC\x81 a\xCC\x8A";
    const auto a = HbShape(optionen + "'" + path.string() + "' --variations=wght=700", text);
    const auto b = HbShape(ours, text);
    const auto x = ZahlenIn(a);
    const auto y = ZahlenIn(b);
    // Must stop the test when the counts differ, because the loop below indexes both lists by the
    // length of the first.
    ASSERT_EQ(x.size(), y.size()) << a << b;
    // Two empty outputs would also be equal; this makes sure that shaping took place.
    ASSERT_GT(x.size(), 40u);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_LE(std::labs(x[i] - y[i]), 1) << a << b;
    // "fi" shapes to one glyph, the ligature.
    const auto fi = HbShape(ours, "fi");
    // hb-shape puts a bar between glyphs, so no bar means a single glyph.
    EXPECT_EQ(std::count(fi.begin(), fi.end(), '|'), 0) << fi;
}

}
}
