// TrueType contours and composites, and the CFF INDEX and DICT readers, on
// glyphs built byte by byte.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/CffTables.h"
#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Zerant::Global::Fonts::Test {
namespace {

// Builds glyf, loca and CFF bytes in memory and checks what the readers make of them. The glyph
// builders return raw glyf records, GlyfSchrift packs a list of them into a MiniFont, and the
// tests ask the resulting GlyphBoundsReader for outlines and boxes by list position. Outlines go
// to sinks that turn the calls into text, so a test compares a whole path as one string. The CFF
// test needs no font and hands short byte arrays straight to the readers.
struct Punkt {
    std::int16_t X;
    std::int16_t Y;
    bool Auf;
};

// A simple glyph with long coordinates, one flag byte per point.
std::vector<std::uint8_t> Einfach(const std::vector<std::vector<Punkt>>& contours)
{
    BeWriter w;
    w.U16(static_cast<std::uint16_t>(contours.size())).Zeros(8);
    std::vector<Punkt> all;
    for (const auto& c : contours) {
        all.insert(all.end(), c.begin(), c.end());
        // End points count through the whole glyph: contours of 4 and 3 points give 3 and 6. An
        // empty first contour would wrap to 65535, so contours must hold at least one point.
        w.U16(static_cast<std::uint16_t>(all.size() - 1));
    }
    w.U16(0);
    for (const Punkt& p : all)
        w.U8(p.Auf ? 1 : 0);
    std::int16_t last = 0;
    for (const Punkt& p : all) {
        // Coordinates are stored as differences from the previous point, starting at 0 and running
        // on across contour borders. The cast keeps negative differences as two's complement.
        w.U16(static_cast<std::uint16_t>(p.X - last));
        last = p.X;
    }
    last = 0;
    for (const Punkt& p : all) {
        w.U16(static_cast<std::uint16_t>(p.Y - last));
        last = p.Y;
    }
    return w.Take();
}

struct Teil {
    std::uint16_t Glyph;
    // Wider than the 16 bits written, so that a point number such as 40,000 can be given as well
    // as a negative offset. Xy decides whether the pair is an offset or a parent and child point
    // to match.
    std::int32_t Arg1;
    std::int32_t Arg2;
    bool Xy = true;
};

// Writes a composite record: contour count -1, then the fixed box 1, 2, 3, 4, which is independent
// of the components so that a test can tell the header's box from a computed one.
std::vector<std::uint8_t> Zusammengesetzt(const std::vector<Teil>& teile)
{
    BeWriter w;
    w.U16(0xFFFF).U16(1).U16(2).U16(3).U16(4);
    for (std::size_t i = 0; i < teile.size(); ++i) {
        // Word arguments throughout; 0x0002 marks them as offsets and 0x0020 announces a further
        // component, so it must be missing on the last one.
        const std::uint16_t flags = static_cast<std::uint16_t>(0x0001 | (teile[i].Xy ? 0x0002 : 0)
                                                               | (i + 1 < teile.size() ? 0x0020 : 0));
        w.U16(flags).U16(teile[i].Glyph).U16(static_cast<std::uint16_t>(teile[i].Arg1));
        w.U16(static_cast<std::uint16_t>(teile[i].Arg2));
    }
    return w.Take();
}

struct Schrift {
    std::vector<std::uint8_t> Bytes;
    std::shared_ptr<const TrueTypeFont> Font;
    std::unique_ptr<GlyphBoundsReader> Reader;
};

// The position in the list becomes the glyph index. An empty entry adds no bytes, so its two loca
// offsets are equal, which is how TrueType marks a glyph without an outline.
Schrift GlyfSchrift(const std::vector<std::vector<std::uint8_t>>& glyphs)
{
    MiniFont font;
    font.IndexToLocFormat = 1;
    font.NumGlyphs = static_cast<std::uint16_t>(glyphs.size());
    BeWriter glyf;
    BeWriter loca;
    for (const auto& g : glyphs) {
        loca.U32(static_cast<std::uint32_t>(glyf.Size()));
        glyf.Bytes(g);
        // Padding comes after the record, so the next glyph starts at an even offset.
        if (glyf.Size() % 2)
            glyf.U8(0);
    }
    // loca needs one entry more than there are glyphs; this last one gives the end of the final
    // glyph.
    loca.U32(static_cast<std::uint32_t>(glyf.Size()));
    font.Tables["glyf"] = glyf.Take();
    font.Tables["loca"] = loca.Take();
    Schrift s;
    s.Bytes = font.Build();
    s.Font = TrueTypeFont::Parse(s.Bytes);
    s.Reader = GlyphBoundsReader::Create(s.Font);
    return s;
}

// Records calls exactly as sent, zero-length lines included.
class Protokoll : public IQuadraticGlyphOutlineSink {
public:
    void MoveTo(double x, double y) override { Text("M", {x, y}); }
    void LineTo(double x, double y) override { Text("L", {x, y}); }
    void QuadTo(double cx, double cy, double x, double y) override { Text("Q", {cx, cy, x, y}); }
    void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override
    {
        Text("C", {x1, y1, x2, y2, x, y});
    }
    std::string Str;

private:
    void Text(const char* op, std::initializer_list<double> values)
    {
        // The text grows with each call, so a comparison of the whole path needs a fresh recorder
        // per glyph.
        Str += Str.empty() ? "" : " ";
        Str += op;
        for (const double v : values) {
            std::ostringstream o;
            o << v;
            Str += " " + o.str();
        }
    }
};

// Takes cubics but is no IQuadraticGlyphOutlineSink, which makes the reader convert its quadratic
// curves. Protokoll is therefore held as a member; deriving from it would bring the quadratic
// interface back.
class NurKubisch : public IGlyphOutlineSink {
public:
    void MoveTo(double x, double y) override { m_inner.MoveTo(x, y); }
    void LineTo(double x, double y) override { m_inner.LineTo(x, y); }
    void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override
    {
        m_inner.CubicTo(x1, y1, x2, y2, x, y);
    }
    std::string& Str() { return m_inner.Str; }

private:
    Protokoll m_inner;
};

TEST(GlyfUmriss, Konturen)
{
    const auto s = GlyfSchrift({
        {},
        Einfach({{{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}}),
        Einfach({{{7, 8, true}}}),
        Einfach({{{0, 0, true}, {50, 100, false}, {100, 0, true}}}),
    });
    // Glyph 1 has no on-curve point, so it starts halfway between its last and first points, (0,
    // 100) and (0, 0), at (0, 50), and further midpoints join the curves. Glyphs 2 and 3 show the
    // closing line, which is sent even when it has no length.
    const struct {
        std::int32_t Glyph;
        const char* Erwartet;
    } faelle[] = {
        {1, "M 0 50 Q 0 0 50 0 Q 100 0 100 50 Q 100 100 50 100 Q 0 100 0 50"},
        {2, "M 7 8 L 7 8"},
        {3, "M 0 0 Q 50 100 100 0 L 0 0"},
    };
    for (const auto& fall : faelle) {
        Protokoll p;
        EXPECT_TRUE(s.Reader->TryGetOutline(fall.Glyph, p));
        EXPECT_EQ(p.Str, fall.Erwartet);
    }
    NurKubisch kubisch;
    EXPECT_TRUE(s.Reader->TryGetOutline(3, kubisch));
    std::ostringstream erwartet;
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one:
    // from (0, 0) towards (50, 100) gives (33.3, 66.7), from (100, 0) gives (66.7, 66.7).
    erwartet << "M 0 0 C " << 100.0 / 3 << " " << 200.0 / 3 << " " << 100 - 100.0 / 3 << " " << 200.0 / 3
             << " 100 0 L 0 0";
    EXPECT_EQ(kubisch.Str(), erwartet.str());

    Protokoll leer;
    GlyphBox box{1, 2, 3, 4};
    EXPECT_FALSE(s.Reader->TryGetOutline(0, leer));
    EXPECT_FALSE(s.Reader->TryGetBounds(0, box));
    // A failed query overwrites the caller's box too, so the values put in beforehand must be
    // gone.
    EXPECT_EQ(box, GlyphBox{});
    EXPECT_FALSE(s.Reader->TryGetOutline(4, leer));
}

// All points on the same spot: flags only, repeated.
std::vector<std::uint8_t> VielePunkte(std::int32_t count)
{
    BeWriter w;
    w.U16(1).Zeros(8).U16(static_cast<std::uint16_t>(count - 1)).U16(0);
    // One flag and repeat pair covers up to 256 points, the repeat byte being the run length less
    // one. 20,000 points take 78 full pairs and one for the remaining 32, with repeat 31. The flag
    // says x and y are unchanged, so no coordinate bytes follow.
    for (std::int32_t left = count; left > 0; left -= 256)
        w.U8(0x31 | 0x08).U8(static_cast<std::uint8_t>(std::min(left, 256) - 1));
    return w.Take();
}

TEST(GlyfUmriss, PunktgrenzeUndAuffaecherung)
{
    // This record is placed at index 3 and names glyph 3 eight times, so it contains itself.
    std::vector<std::uint8_t> fan = Zusammengesetzt(std::vector<Teil>(8, Teil{3, 0, 0}));
    const auto s = GlyfSchrift({{}, VielePunkte(20'000), VielePunkte(20'001), fan,
                                Zusammengesetzt({{1, 0, 0}, {1, 5, 5, false}, {1, 40'000, 0, false}})});
    Protokoll p;
    EXPECT_TRUE(s.Reader->TryGetOutline(1, p)) << "19,999 as the last end point";
    EXPECT_FALSE(s.Reader->TryGetOutline(2, p)) << "20,001 points";

    // Eight self-references per level would visit 8^10 glyphs.
    const auto start = std::chrono::steady_clock::now();
    Protokoll fanned;
    EXPECT_FALSE(s.Reader->TryGetOutline(3, fanned));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Point matching with parent point 40,000, beyond the points collected:
    // that component stays at offset (0, 0).
    FigureRecorder matched;
    EXPECT_TRUE(s.Reader->TryGetOutline(4, matched));
    const auto& f = matched.Figures();
    // The first two components bring 40,000 points, numbered 0 to 39,999, so parent point 40,000
    // is the first one missing. All three figures must still arrive, although together they hold
    // 60,000 points.
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[2].StartX, f[0].StartX);
    GlyphBox box;
    EXPECT_TRUE(s.Reader->TryGetBounds(4, box));
    EXPECT_EQ(box, (GlyphBox{1, 2, 3, 4})) << "the header's box, though the components lie beyond it";
}

TEST(CffTabellen, IndexDictUndBias)
{
    const struct {
        std::size_t Anzahl;
        std::int32_t Bias;
    } faelle[] = {{0, 107}, {1239, 107}, {1240, 1131}, {33899, 1131}, {33900, 32768}};
    for (const auto& fall : faelle)
        EXPECT_EQ(Cff::Bias(fall.Anzahl), fall.Bias) << fall.Anzahl;

    // An INDEX with count 0 is just its two count bytes; the 99 must not be read as an offset
    // size.
    const std::vector<std::uint8_t> leer = {0, 0, 99};
    EXPECT_EQ(Cff::ReadIndex(leer, 0).End, 2);
    const std::vector<std::uint8_t> offSize5 = {0, 1, 5, 0, 0, 0, 0, 1};
    try {
        Cff::ReadIndex(offSize5, 0);
        ADD_FAILURE();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "CFF: ungueltige offSize.");
    }
    // Offsets count from the byte before the data, here byte 5. The second entry thus starts at 5
    // + 2 = 7, is 4 - 2 = 2 long, and the INDEX ends at 5 + 4 = 9.
    const std::vector<std::uint8_t> zwei = {0, 2, 1, 1, 2, 4, 0xAA, 0xBB, 0xCC};
    const auto index = Cff::ReadIndex(zwei, 0);
    ASSERT_EQ(index.Entries.size(), 2u);
    EXPECT_EQ(index.Entries[1].Offset, 7u);
    EXPECT_EQ(index.Entries[1].Length, 2u);
    EXPECT_EQ(index.End, 9);

    // 1.5 as nibbles 1 a 5 f, then an operator; a real cut off before 0xf is 0.
    const std::vector<std::uint8_t> dict = {30, 0x1a, 0x5f, 139, 17, 28, 0x01, 0x00, 17, 30, 0x1a};
    // Operands gather until an operator closes them, so the real left over at the end forms no
    // entry. The second entry is operator 17 with 256.
    const auto entries = Cff::ParseDict(dict);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (DictEntry{17, {1.5, 0}}));
    EXPECT_EQ(entries[0].ToString(), "DictEntry { Operator = 17, Operands = [1.5, 0] }");
    EXPECT_EQ(Cff::SingleOperand(entries, 17), 0) << "the first entry, its last operand";
    std::int32_t a = 0;
    std::int32_t b = 0;
    EXPECT_TRUE(Cff::TryTwoOperands(entries, 17, a, b));
    // The fraction is cut off: 1.5 becomes 1.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(Cff::SingleOperand(entries, 18), -1);
    // An escape without its second byte, a 16-bit number without its low byte, and the reserved
    // byte 22.
    for (const std::vector<std::uint8_t>& kaputt :
         {std::vector<std::uint8_t>{12}, std::vector<std::uint8_t>{28, 1}, std::vector<std::uint8_t>{22}}) {
        EXPECT_THROW(Cff::ParseDict(kaputt), InvalidDataException);
    }
}

}
}
