// Axes, avar, gvar deltas with IUP and editable glyphs on small hand-made
// data; the real fonts are checked against fontTools' instancer elsewhere.
#include "ui/text/fonts/MutableGlyph.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zerant::Global::Fonts::Test {
namespace {

// Checks variable-font arithmetic step by step, from axis values to edited glyph bytes. An axis
// value is normalized to -1..1 and bent by avar segments; the tuple scalar then weights the gvar
// deltas, and IUP spreads them to points that have none of their own. MutableGlyph supplies the
// points, followed by four phantom points, and writes changed glyphs back as glyf data. The
// numbers are small enough to work out by hand, and Quadrat serves both the delta and the
// round-trip tests.
TEST(Variationsachsen, NormalisierenKlemmtUndTeilt)
{
    const VariationAxis weight{"wght", 100, 400, 900};
    const VariationAxis atMin{"wdth", 400, 400, 900};
    const struct {
        VariationAxis Axis;
        double Value;
        double Expected;
    } faelle[] = {
        {weight, 1000, 1.0}, {weight, 50, -1.0}, {weight, 400, 0}, {weight, 650, 0.5}, {weight, 250, -0.5},
        {atMin, 300, 0}, {atMin, 400, 0}, {atMin, 650, 0.5},
    };
    for (const auto& f : faelle)
        EXPECT_DOUBLE_EQ(VariableFont::Normalize(f.Axis, f.Value), f.Expected) << f.Axis.Tag << " " << f.Value;
    // An axis whose minimum lies above its maximum is refused, even for a value equal to the
    // default.
    EXPECT_THROW(VariableFont::Normalize({"wght", 900, 400, 100}, 400), ArgumentException);
}

TEST(Variationsachsen, GleichheitMitNaNUndText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const VariationAxis a{"wght", nan, 400, 900};
    const VariationAxis b{"wght", nan, 400, 900};
    // NaN differs from itself under the built-in comparison, so axes need an equality that treats
    // two NaNs as the same, and a hash that agrees with it.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_NE(a, (VariationAxis{"wdth", nan, 400, 900}));
    EXPECT_EQ((VariationAxis{"wght", 100, 400, 900.5}).ToString(),
              "VariationAxis { Tag = wght, Min = 100, Default = 400, Max = 900.5 }");
}

TEST(Variationsachsen, AvarAbschnitte)
{
    const std::vector<double> from{-1, 0, 0.5, 1};
    const std::vector<double> to{-1, 0, 0.8, 1};
    // Inputs outside the map take the target at the nearer end. Inside, the result is linear
    // between neighbours: 0.75 is halfway from 0.5 to 1 and gives 0.8 + 0.5 * 0.2 = 0.9.
    EXPECT_DOUBLE_EQ(VariableFont::RemapSegment(from, to, -2), -1);
    EXPECT_DOUBLE_EQ(VariableFont::RemapSegment(from, to, 0.25), 0.4);
    EXPECT_DOUBLE_EQ(VariableFont::RemapSegment(from, to, 0.75), 0.9);
    EXPECT_DOUBLE_EQ(VariableFont::RemapSegment(from, to, 2), 1);
    // A step: both ends at 0.5, the later target wins.
    const std::vector<double> stepFrom{-1, 0.5, 0.5, 1};
    const std::vector<double> stepTo{-1, 0.2, 0.7, 1};
    // With 0.5 listed twice, the expected result is 0.2, the target paired with the first of the
    // two.
    EXPECT_DOUBLE_EQ(VariableFont::RemapSegment(stepFrom, stepTo, 0.5), 0.2);
    EXPECT_THROW(VariableFont::RemapSegment({}, {}, 0), ArgumentException);
}

TEST(Variationsachsen, TupelSkalar)
{
    using S = std::span<const double>;
    const std::vector<double> zero{0, 0};
    const std::vector<double> one{1, 0};
    const std::vector<double> half{0.5, 0};
    // The second axis sits at 0.3 while its peak is 0 in all three peaks used here, so it has to
    // contribute a factor of 1 and leave the result to the first axis.
    const auto scalar = [](const std::vector<double>& peak, double c) {
        const std::vector<double> coords{c, 0.3};
        return GvarReader::Scalar(coords, peak, std::nullopt, std::nullopt);
    };
    EXPECT_DOUBLE_EQ(scalar(zero, 0.7), 1);
    EXPECT_DOUBLE_EQ(scalar(one, 0), 0);
    EXPECT_DOUBLE_EQ(scalar(one, 1), 1);
    // Without start and end the weight climbs from 0 to the peak, 0.25 / 0.5 = 0.5, and drops to 0
    // past it. A coordinate on the other side of 0 from the peak gives 0 as well.
    EXPECT_DOUBLE_EQ(scalar(half, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(scalar(half, 0.75), 0);
    EXPECT_DOUBLE_EQ(scalar(one, -0.5), 0);
    const std::vector<double> start{0.2, 0};
    const std::vector<double> end{0.8, 0};
    const std::vector<double> coords{0.65, 0};
    // With an explicit range the weight falls off beyond the peak instead: (0.8 - 0.65) / (0.8 -
    // 0.5) = 0.5. Coordinates outside the range give 0.
    EXPECT_DOUBLE_EQ(GvarReader::Scalar(coords, half, S(start), S(end)), 0.5);
    const std::vector<double> outside{0.1, 0};
    EXPECT_DOUBLE_EQ(GvarReader::Scalar(outside, half, S(start), S(end)), 0);
}

// Arguments are the point's coordinate, the coordinates of the two reference points, and their
// deltas. References on the same spot yield their delta if they agree and 0 if not. Otherwise a
// point between them is interpolated, whichever reference comes first: 15 between 20 (8) and 10
// (4) gives 6. A point outside takes the nearer reference's delta.
TEST(Variationsachsen, IupSegment)
{
    EXPECT_DOUBLE_EQ(Iup::Segment(5, 10, 10, 3, 7), 0);
    EXPECT_DOUBLE_EQ(Iup::Segment(5, 10, 10, 3, 3), 3);
    EXPECT_DOUBLE_EQ(Iup::Segment(15, 20, 10, 8, 4), 6);
    EXPECT_DOUBLE_EQ(Iup::Segment(0, 10, 20, 4, 8), 4);
    EXPECT_DOUBLE_EQ(Iup::Segment(30, 10, 20, 4, 8), 8);
}

// A glyf-like square: four on-curve points in one contour, then a
// triangle, as bytes MutableGlyph reads.
std::vector<std::uint8_t> Quadrat()
{
    BeWriter w;
    w.U16(2).Zeros(8).U16(3).U16(6).U16(0);
    for (int i = 0; i < 7; ++i)
        w.U8(1);
    // Differences, not positions: x runs 0, 100, 100, 0 for the square and 200, 300, 250 for the
    // triangle, whose y values 100, 100, 180 go on from the square's last point.
    for (const std::int16_t dx : {0, 100, 0, -100, 200, 100, -50})
        w.U16(static_cast<std::uint16_t>(dx));
    for (const std::int16_t dy : {0, 0, 100, 0, 0, 0, 80})
        w.U16(static_cast<std::uint16_t>(dy));
    return w.Take();
}

// A gvar table for one axis and one glyph holding the given tuple data.
std::vector<std::uint8_t> Gvar(std::uint16_t tupleCount, const std::vector<std::uint8_t>& headers,
                               const std::vector<std::uint8_t>& serialized, std::uint16_t gvarAxes = 1)
{
    BeWriter glyph;
    glyph.U16(tupleCount).U16(static_cast<std::uint16_t>(4 + headers.size())).Bytes(headers).Bytes(serialized);
    // The offsets are stored halved, so the glyph's data needs an even length.
    if (glyph.Size() % 2)
        glyph.U8(0);
    const auto half = static_cast<std::uint16_t>(glyph.Size() / 2);
    BeWriter w;
    // The header takes 20 bytes and the three offsets 6, which puts the shared tuple at 26 and the
    // glyph data at 28. There are two glyphs; the second has equal offsets and so no data.
    w.U16(1).U16(0).U16(gvarAxes).U16(1).U32(26).U16(2).U16(0).U32(28);
    w.U16(0).U16(half).U16(half);
    w.U16(0x4000);  // the shared tuple: peak 1
    w.Bytes(glyph.Buffer());
    return w.Take();
}

TEST(GlyphVariationen, GepackteDeltasUndPunkte)
{
    const std::vector<std::uint8_t> data{0x80, 0xBF, 0x41, 0xFF, 0x38, 0x00, 0x01, 0x00, 0xFE,
                                         0x03, 0x01, 0x01, 0x02, 0x81, 0x00, 0x01, 0x10};
    BeWriter w;
    // A header without glyphs, just enough to construct a reader; the packed data behind it is
    // read by explicit position.
    w.U16(1).U16(0).U16(1).U16(0).U32(20).U16(0).U16(0).U32(20).U16(0);
    auto bytes = w.Take();
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), data.begin(), data.end());
    const GvarReader reader(bytes, 0, 1, 0);
    std::size_t position = at;
    // Each call moves the position on. 0x80 and 0xBF are runs of 1 and 64 zeros without data
    // bytes, 0x41 announces two words, and 0x00 one byte. The three values of the last call thus
    // come from two runs, and all calls together use 9 bytes.
    auto values = reader.ReadPackedDeltas(position, 1);
    EXPECT_EQ(values, std::vector<std::int32_t>{0});
    values = reader.ReadPackedDeltas(position, 64);
    EXPECT_EQ(values, std::vector<std::int32_t>(64, 0));
    values = reader.ReadPackedDeltas(position, 3);
    EXPECT_EQ(values, (std::vector<std::int32_t>{-200, 1, -2}));
    EXPECT_EQ(position, at + 9);
    // Point numbers are stored as differences: 1, then +2 and +1 give 1, 3, 4. The second run,
    // 0x81, announces two words, but reading stops once the total of three is reached.
    const auto points = reader.ReadPointNumbers(position);
    ASSERT_TRUE(points);
    EXPECT_EQ(*points, (std::vector<std::uint16_t>{1, 3, 4}));
    // The last byte, 0x10, is taken as the start of a byte run, and nothing is left behind it to
    // fill the run.
    std::size_t ende = bytes.size() - 1;
    EXPECT_THROW(reader.ReadPackedDeltas(ende, 2), ArgumentOutOfRangeException);
}

TEST(GlyphVariationen, PrivatePunkteMitIupUndPhantome)
{
    const auto glyf = Quadrat();
    const auto glyph = MutableGlyph::Parse(glyf, 0, 500, 0);
    // Seven outline points and the four phantom points.
    ASSERT_EQ(glyph.X.size(), 11u);
    // Tuple 1 (shared peak, private points): point 0 only, +10/+20, so the
    // square moves whole and the triangle stays. Tuple 2 (embedded peak
    // 1.0, all points): +1 on x everywhere, phantoms from the last four.
    const std::vector<std::uint8_t> headers{0, 7, 0x20, 0x00, 0, 13, 0x80, 0x00, 0x40, 0x00};
    std::vector<std::uint8_t> data{0x01, 0x00, 0x00, 0x00, 10, 0x00, 20};
    data.push_back(0x0A);
    for (int i = 0; i < 11; ++i)
        data.push_back(1);
    data.push_back(0x8A);
    const auto gvar = Gvar(2, headers, data);
    const GvarReader reader(gvar, 0, 1, 2);
    const std::vector<double> coords{0.5};
    const auto d = reader.ComputeDeltas(0, coords, glyph);
    for (std::size_t k = 0; k < 4; ++k) {
        // The axis at 0.5 halves both tuples, whose peaks are 1: 0.5 * 10 + 0.5 * 1 = 5.5 on x and
        // 0.5 * 20 = 10 on y. The triangle has no touched point, so tuple 1 leaves it alone and
        // the 0.5 from tuple 2 remains.
        EXPECT_DOUBLE_EQ(d.Dx[k], 5.5) << k;
        EXPECT_DOUBLE_EQ(d.Dy[k], 10) << k;
    }
    for (std::size_t k = 4; k < 11; ++k) {
        EXPECT_DOUBLE_EQ(d.Dx[k], 0.5) << k;
        EXPECT_DOUBLE_EQ(d.Dy[k], 0) << k;
    }
    // No data for glyph 1, nothing beyond gvar's glyph count.
    for (const std::int32_t g : {1, 2, 7})
        EXPECT_EQ(reader.ComputeDeltas(g, coords, glyph).Dx, std::vector<double>(11));
    // The table states two axes while the reader is told one.
    EXPECT_THROW(GvarReader(Gvar(2, headers, data, 2), 0, 1, 2), InvalidDataException);
}

TEST(GlyphVariationen, IupZweiBeruehrtePunkte)
{
    MutableGlyph glyph;
    glyph.EndPoints = {3};
    glyph.X = {0, 100, 100, 0, 0, 0, 0, 0};
    glyph.Y = {0, 0, 100, 100, 0, 0, 0, 0};
    std::vector<double> dx{0, 10, 0, 0, 0, 0, 0, 0};
    std::vector<double> dy{0, 0, 0, 8, 0, 0, 0, 0};
    const bool touched[8]{true, true, false, false};
    // Points 0 and 1 are the references for the rest of the contour. Point 2 shares x = 100 with
    // point 1 and takes its 10; point 3 shares x = 0 with point 0 and takes 0. The 8 given for
    // untouched point 3 on y is replaced by 0, because both references have no y delta.
    Iup::Interpolate(glyph, dx, dy, touched);
    EXPECT_EQ(dx, (std::vector<double>{0, 10, 10, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dy, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0}));
    // An end point past the coordinate arrays has to throw.
    glyph.EndPoints = {9};
    EXPECT_THROW(Iup::Interpolate(glyph, dx, dy, touched), ArgumentOutOfRangeException);
}

TEST(EditierbareGlyphen, EinfacheGlypheHinUndZurueck)
{
    const auto glyf = Quadrat();
    auto glyph = MutableGlyph::Parse(glyf, 0, 600, 30);
    EXPECT_EQ(glyph.PointCount, 7);
    EXPECT_EQ(glyph.EndPoints, (std::vector<std::int32_t>{3, 6}));
    // The first two phantom points mark the origin and the advance: xMin 0 less the side bearing
    // 30 is -30, and adding the advance 600 gives 570.
    EXPECT_EQ(glyph.X[7], -30);
    EXPECT_EQ(glyph.X[8], 570);
    const auto again = MutableGlyph::Parse(glyph.Encode(), 0, 600, 30);
    EXPECT_EQ(again.X, glyph.X);
    EXPECT_EQ(again.Y, glyph.Y);
    EXPECT_EQ(again.OnCurve, glyph.OnCurve);
    const std::vector<double> dx{0, 0, 0, 0, 0, 0, 0, 10, 30, 0, 0};
    const std::vector<double> dy(11, -0.5);
    glyph.ApplyDeltas(dx, dy);
    // The new advance is the distance between these phantoms: (570 + 30) - (-30 + 10) = 620.
    EXPECT_EQ(glyph.X[8] - glyph.X[7], 620);
    // 100 - 0.5 is 99.5 and ends up as 100, so halves round up.
    EXPECT_EQ(glyph.Y[2], 100);
    EXPECT_TRUE(MutableGlyph::Empty(500).Encode().empty());

    // Flag 0x09 with repeat 255 on four points: both bytes read, no more.
    BeWriter w;
    w.U16(1).Zeros(8).U16(3).U16(0).U8(0x09).U8(255);
    // Four x differences, then four y differences. Reading 10 and 20 in the right places shows
    // that they start directly after the repeat byte.
    w.U16(10).U16(0).U16(0).U16(0).U16(0).U16(20).U16(0).U16(0);
    const auto repeated = MutableGlyph::Parse(w.Take(), 0, 0, 0);
    EXPECT_EQ(repeated.OnCurve, std::vector<bool>(4, true));
    EXPECT_EQ(repeated.X[0], 10);
    EXPECT_EQ(repeated.Y[1], 20);

    auto cut = Quadrat();
    cut.resize(cut.size() - 3);
    EXPECT_THROW(MutableGlyph::Parse(cut, 0, 0, 0), ArgumentOutOfRangeException);
}

std::vector<std::uint8_t> Zusammengesetzt(bool lastInstructions)
{
    BeWriter w;
    w.U16(0xFFFF).U16(50).Zeros(6);
    // Word offsets, a single scale of 0.5 and a further component. The second component has none
    // of these flags, so its two bytes are point numbers to match.
    w.U16(0x0001 | 0x0002 | 0x0020 | 0x0008).U16(3).U16(100).U16(static_cast<std::uint16_t>(-120)).U16(0x2000);
    w.U16(static_cast<std::uint16_t>(0x0000 | (lastInstructions ? 0x0100 : 0))).U16(4).U8(2).U8(1);
    if (lastInstructions)
        w.U16(0);
    return w.Take();
}

TEST(EditierbareGlyphen, ZusammengesetzteGlyphe)
{
    auto glyph = MutableGlyph::Parse(Zusammengesetzt(true), 0, 600, 30);
    ASSERT_TRUE(glyph.IsComposite);
    EXPECT_EQ(glyph.PointCount, 2);
    // A composite has one entry per component instead of outline points, then the phantoms: xMin
    // 50 less 30 is 20, plus 600 is 620. For the point-matching component the entry holds its
    // first argument, 2.
    EXPECT_EQ(glyph.X, (std::vector<std::int32_t>{100, 2, 20, 620, 0, 0}));
    const auto parts = glyph.Components();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], (MutableGlyph::Component{3, 0.5, 0, 0, 0.5, 100, -120, true, true}));
    EXPECT_EQ(parts[1].ToString(),
              "Component { GlyphIndex = 4, A = 1, B = 0, C = 0, D = 1, Ex = 2, Ey = 1, IsXy = False, ArgsAreWords = False }");

    // The first offset becomes 130/-120 (words), then -120/5 (bytes); the
    // point-matching component keeps its bytes; the promised zero-length
    // instructions keep their length field.
    for (const auto& [x, y, words] : {std::tuple{130, -120, true}, std::tuple{-120, 5, false}}) {
        // 130 does not fit a signed byte, so both arguments are written as words; -120 and 5 fit,
        // and the record shrinks from 28 to 26 bytes.
        glyph.X[0] = x;
        glyph.Y[0] = y;
        const auto bytes = glyph.Encode();
        const auto back = MutableGlyph::Parse(bytes, 0, 600, 30);
        EXPECT_EQ(back.ComponentList[0].ArgsAreWords, words);
        EXPECT_EQ(back.X[0], x);
        EXPECT_EQ(back.Y[0], y);
        EXPECT_EQ(back.ComponentList[0].A, 0.5);
        EXPECT_EQ(back.X[1], 2);
        EXPECT_EQ(Lies<std::uint16_t>(bytes, bytes.size() - 2), 0);
        EXPECT_EQ(bytes.size(), std::size_t(10 + 2 + 2 + (words ? 4 : 2) + 2 + 2 + 2 + 2 + 2));
    }
    // Without instructions the record ends with the second component's arguments, so dropping one
    // byte removes the last of them.
    auto cut = Zusammengesetzt(false);
    cut.resize(cut.size() - 1);
    EXPECT_THROW(MutableGlyph::Parse(cut, 0, 0, 0), ArgumentOutOfRangeException);
}

}
}
