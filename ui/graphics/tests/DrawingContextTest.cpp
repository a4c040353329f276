/*
 * Checks the recording of drawing commands and the glyph runs and bitmaps that go into it. A
 * DrawingContext collects commands and Close hands them over, either as a new list that stands on
 * its own or into a reusable list given to Open. Many checks compare pointers rather than values,
 * because whether a geometry is shared, pooled or copied is what they are about. The allocation
 * test relies on a counter for the whole process and so looks only at differences.
 */
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"

#include "base/testing/Allokationszaehler.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI::Graphics {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using K = DrawingCommandKind;

// Makes a new brush on each call, so a test that compares brushes by pointer has to keep the
// result in a local.
std::shared_ptr<const Brush> Rot()
{
    return std::make_shared<SolidColorBrush>(Color { 255, 255, 0, 0 });
}

std::shared_ptr<const Pen> Stift()
{
    return std::make_shared<Pen>(Rot(), 1);
}

// The pixel vector has exactly w * h zero words, as Create refuses a count that doesn't fit the
// size.
std::shared_ptr<BitmapSource> Bild(int w = 2, int h = 2)
{
    return BitmapSource::Create(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h)), 96, 96);
}

std::vector<K> Arten(const DrawingList& liste)
{
    std::vector<K> arten;
    for (const DrawingCommand& c : liste.Commands())
        arten.push_back(c.Kind);
    return arten;
}

// A typeface with one square glyph, 1000 units, y up, as a font would give it.
class Quadratschrift final : public IGlyphTypeface {
public:
    // Only glyph 1 has an outline. For others the output is cleared too, so a caller can't go on
    // with an outline from an earlier call.
    bool TryGetGlyphOutline(std::int32_t glyph, std::shared_ptr<const PathGeometry>& outline) const override
    {
        if (glyph != 1) {
            outline = nullptr;
            return false;
        }
        outline = m_umriss;
        return true;
    }

private:
    // Built once and then shared, so handing it out in the steady-frame test costs no allocation.
    std::shared_ptr<const PathGeometry> m_umriss
        = PathBuilder().MoveTo(100, 0).LineTo(600, 0).LineTo(600, 700).LineTo(100, 700).Close().Build(FillRule::Nonzero);
};

// Fourteen valid calls leave twelve commands: the geometry without brush and pen and the line
// without a pen are dropped, while the null geometry throws.
TEST(DrawingContext, records_commands_with_neutral_fields)
{
    DrawingContext dc;
    const auto brush = Rot();
    const auto pen = Stift();
    const auto geometrie = PathGeometry::Ellipse(5, 5, 5, 5);
    EXPECT_THROW(dc.DrawGeometry(nullptr, nullptr, nullptr), ArgumentNullException);
    dc.DrawGeometry(nullptr, nullptr, geometrie);
    dc.DrawGeometry(brush, nullptr, geometrie);
    // A negative width and a NaN height don't suppress the command; c[1] below still has a
    // geometry with four points.
    dc.DrawRectangle(nullptr, pen, 0, 0, -5, kNaN);
    dc.DrawRoundedRectangle(brush, nullptr, 0, 0, 10, 10, 2, 2);
    dc.DrawLine(nullptr, 0, 0, 1, 1);
    dc.DrawLine(pen, 0, 0, 1, 1);
    // Opacities are brought into 0 to 1 while recording: NaN becomes 0, 2 becomes 1 and -1 becomes
    // 0, as c[4] to c[6] show.
    dc.PushOpacity(kNaN);
    dc.PushOpacity(2);
    dc.PushOpacity(-1);
    dc.PushClip(0, 0, 5, 5);
    dc.Pop();
    dc.Pop();
    dc.Pop();
    dc.Pop();
    const auto liste = dc.Close();
    EXPECT_FALSE(liste->Wiederverwendbar());
    const auto c = liste->Commands();
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0].Geometry, geometrie);
    EXPECT_EQ(c[0].Brush, brush);
    EXPECT_EQ(c[0].Opacity, 1);
    EXPECT_TRUE(c[0].Transform.IsIdentity());
    EXPECT_EQ(c[1].Pen, pen);
    EXPECT_EQ(c[1].Geometry->Points().size(), 4u);
    // 17 is the sum of one start point, four edges and four cubic corners of three points each: 1
    // + 4 + 12.
    EXPECT_EQ(c[2].Geometry->Points().size(), 17u);
    EXPECT_EQ(c[3].Brush, nullptr);
    EXPECT_EQ(c[4].Opacity, 0);
    EXPECT_EQ(c[5].Opacity, 1);
    EXPECT_EQ(c[6].Opacity, 0);
    EXPECT_EQ(c[7].Kind, K::PushClip);
    EXPECT_EQ(c[11].Kind, K::Pop);
    // The first 58 characters end inside the geometry's type name, so the text after it is left
    // open.
    EXPECT_EQ(c[1].ToString().substr(0, 58), "DrawingCommand { Kind = DrawGeometry, Geometry = PathGeome");
}

// A refused Pop, Close or Open must not disturb what was recorded. After the failed Close the two
// missing Pops can still be added, and the list then holds all four commands.
TEST(DrawingContext, nesting_errors_keep_the_recording)
{
    DrawingContext dc;
    EXPECT_THROW(dc.Pop(), InvalidOperationException);
    dc.PushOpacity(0.5);
    dc.PushTransform(Matrix::CreateScale(2, 2));
    try {
        dc.Close();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "2 Push ohne passendes Pop.");
    }
    auto reusable = DrawingList::CreateReusable();
    // The earlier recording is still open because its Close threw, so a new one can't begin.
    EXPECT_THROW(dc.Open(reusable), InvalidOperationException);
    dc.Pop();
    dc.Pop();
    EXPECT_EQ(dc.Close()->Commands().size(), 4u);

    EXPECT_THROW(dc.Open(nullptr), ArgumentNullException);
    try {
        // A list built from a vector is a finished one and can't serve as a target for Open.
        dc.Open(std::make_shared<DrawingList>(std::vector<DrawingCommand> {}));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Nur eine Liste aus DrawingList.CreateReusable ist wiederverwendbar.");
    }
    dc.Open(reusable);
    EXPECT_THROW(dc.Open(reusable), InvalidOperationException);
    // Drawing a list into itself while it is being recorded is refused. The recording stays
    // usable, and Close returns the very list that was opened.
    EXPECT_THROW(dc.DrawDrawing(reusable), ArgumentException);
    EXPECT_THROW(dc.DrawDrawing(nullptr), ArgumentNullException);
    EXPECT_EQ(dc.Close(), reusable);
}

// Mirroring follows the product of the open transforms: one flip in x turns it on, a second
// cancels it, and Pop restores the earlier state. A transform with NaN counts as not mirrored.
TEST(DrawingContext, mirroring_and_images)
{
    DrawingContext dc;
    EXPECT_FALSE(dc.IstGespiegelt());
    dc.PushTransform(Matrix::CreateScale(-1, 1));
    EXPECT_TRUE(dc.IstGespiegelt());
    dc.PushTransform(Matrix::CreateScale(-1, 1));
    EXPECT_FALSE(dc.IstGespiegelt());
    dc.PushTransform(Matrix { kNaN, 0, 0, 1, 0, 0 });
    EXPECT_FALSE(dc.IstGespiegelt());
    dc.Pop();
    dc.Pop();
    EXPECT_TRUE(dc.IstGespiegelt());

    const auto bild = Bild();
    // Recorded while mirrored, so the image is wrapped in a flip of its own and one call yields
    // PushTransform, DrawImage and Pop.
    dc.DrawImage(bild, BitmapScalingMode::Linear, 10, 20, 30, 40);
    dc.Pop();
    EXPECT_FALSE(dc.IstGespiegelt());
    // An image of zero width or with a NaN position records nothing, but an invalid scaling mode
    // throws even for an empty rectangle.
    dc.DrawImage(bild, BitmapScalingMode::Linear, 0, 0, 0, 10);
    dc.DrawImage(bild, BitmapScalingMode::Linear, kNaN, 0, 10, 10);
    EXPECT_THROW(dc.DrawImage(bild, static_cast<BitmapScalingMode>(4), 0, 0, 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(dc.DrawImage(nullptr, BitmapScalingMode::Linear, 0, 0, 1, 1), ArgumentNullException);
    const auto liste = dc.Close();
    EXPECT_EQ(Arten(*liste), (std::vector<K> { K::PushTransform, K::PushTransform, K::PushTransform, K::Pop, K::Pop,
                                 K::PushTransform, K::DrawImage, K::Pop, K::Pop }));
    const auto c = liste->Commands();
    // The counter-flip maps x to 50 - x, where 50 = 2 * 10 + 30. It swaps the edges 10 and 40, so
    // the image stays in its place and reads the right way round.
    EXPECT_EQ(c[5].Transform, (Matrix { -1, 0, 0, 1, 50, 0 }));
    // Takes the unit square to the target rectangle: 0 to 1 becomes 10 to 40 in x and 20 to 60 in
    // y.
    EXPECT_EQ(c[6].Transform, (Matrix { 30, 0, 0, 40, 10, 20 }));
    EXPECT_EQ(c[6].Image, bild);
    EXPECT_EQ(c[6].Scaling, BitmapScalingMode::Linear);
    EXPECT_EQ(c[6].Geometry->Grenzen(), (Rect { 10, 20, 30, 40 }));

    // Starts as if already inside a mirrored parent, so one flip cancels out. Close resets this
    // start value, and it has to be set again for the next recording.
    dc.SetAnfangGespiegelt(true);
    dc.PushTransform(Matrix::CreateScale(-1, 1));
    EXPECT_FALSE(dc.IstGespiegelt());
    dc.Pop();
    dc.Close();
    EXPECT_FALSE(dc.AnfangGespiegelt());
}

// Records into the same list three times with fewer commands or another shape. Geometry buffers
// are to be found again by pointer, and dropped commands must not keep references.
TEST(DrawingContext, reusable_list_reuses_buffers_and_drops_stale_commands)
{
    const auto brush = Rot();
    auto liste = DrawingList::CreateReusable();
    DrawingContext dc;
    auto aufnahme = [&](bool rund, int extra) {
        dc.Open(liste);
        if (rund)
            dc.DrawRoundedRectangle(brush, nullptr, 0, 0, 10, 10, 2, 2);
        else
            dc.DrawRectangle(brush, nullptr, 0, 0, 10, 10);
        // The pen is new each time, yet the line's geometry buffer is still expected to be the
        // same one.
        dc.DrawLine(Stift(), 0, 0, 5, 5);
        for (int i = 0; i < extra; ++i)
            dc.DrawRectangle(brush, nullptr, i, 0, 1, 1);
        return dc.Close();
    };
    aufnahme(true, 8);
    ASSERT_EQ(liste->Commands().size(), 10u);
    const auto rund = liste->Commands()[0].Geometry;
    const auto linie = liste->Commands()[1].Geometry;
    // A weak pointer, so the test adds no reference to the count it checks later. Index 9 is the
    // last of the eight extra rectangles.
    std::weak_ptr<const PathGeometry> achter = liste->Commands()[9].Geometry;
    EXPECT_TRUE(rund->Veraenderlich());

    aufnahme(true, 1);
    EXPECT_EQ(liste->Commands().size(), 3u);
    EXPECT_EQ(liste->Commands()[0].Geometry, rund);
    EXPECT_EQ(liste->Commands()[1].Geometry, linie);
    // The tail of the array holds no references: only the pool keeps the buffer.
    EXPECT_EQ(achter.lock().use_count(), 2);

    aufnahme(false, 1);
    // A plain rectangle can't take over the buffer of a rounded one, but the line after it keeps
    // its own.
    EXPECT_NE(liste->Commands()[0].Geometry, rund);
    EXPECT_TRUE(liste->Commands()[0].Geometry->IstForm(PathGeometry::kRechteck));
    EXPECT_EQ(liste->Commands()[1].Geometry, linie);

    DrawingContext anderer;
    anderer.PushOpacity(0.5);
    anderer.DrawDrawing(liste);
    anderer.Pop();
    const auto kopie = anderer.Close();
    // DrawDrawing puts the three commands of the list between the push and the pop: 1 + 3 + 1 = 5.
    ASSERT_EQ(kopie->Commands().size(), 5u);
    EXPECT_EQ(kopie->Commands()[1].Kind, K::DrawGeometry);
}

// Re-recording keeps the list's entries that come again unchanged at the
// same place; everything else must end up exactly as recorded, down to the
// sign of a zero, and nothing changes before Close.
TEST(DrawingContext, re_recording_takes_over_exactly_what_changed)
{
    const auto rot = Rot();
    const auto blau = std::make_shared<SolidColorBrush>(Color { 255, 0, 0, 255 });
    const auto form = PathGeometry::Rectangle(0, 0, 4, 4);
    auto innen = DrawingList::CreateReusable();
    DrawingContext di;
    di.Open(innen);
    di.DrawGeometry(rot, nullptr, form);
    di.Close();

    auto liste = DrawingList::CreateReusable();
    DrawingContext dc;
    auto aufnahme = [&](const std::shared_ptr<const Brush>& brush, double versatz, double deckkraft, bool schliessen) {
        dc.Open(liste);
        dc.PushTransform(Matrix::CreateTranslation(versatz, 1));
        dc.DrawDrawing(innen);
        dc.DrawGeometry(brush, nullptr, form);
        dc.Pop();
        dc.PushOpacity(deckkraft);
        dc.DrawDrawing(innen);
        if (schliessen)
            dc.Pop();
        return schliessen ? dc.Close() : nullptr;
    };
    aufnahme(rot, 0, 0.5, true);
    const std::vector<K> arten { K::PushTransform, K::DrawGeometry, K::DrawGeometry, K::Pop, K::PushOpacity,
        K::DrawGeometry, K::Pop };
    EXPECT_EQ(Arten(*liste), arten);

    // -0.0 equals 0 under ==, so a comparison by value would wrongly keep the old transform; the
    // signbit check below catches that.
    aufnahme(blau, -0.0, 0.25, true);
    ASSERT_EQ(Arten(*liste), arten);
    const auto c = liste->Commands();
    EXPECT_TRUE(std::signbit(c[0].Transform.OffsetX));
    EXPECT_EQ(c[1].Brush, rot);
    EXPECT_EQ(c[2].Brush, blau);
    EXPECT_EQ(c[4].Opacity, 0.25);
    EXPECT_EQ(c[5].Geometry, form);

    // An open recording and one that Close refuses leave the list as it was.
    aufnahme(rot, 3, 1, false);
    EXPECT_EQ(liste->Commands()[2].Brush, blau);
    // The recording left out the Pop for its PushOpacity, so Close refuses it and the list keeps
    // the previous contents.
    EXPECT_THROW(dc.Close(), InvalidOperationException);
    EXPECT_EQ(liste->Commands()[0].Transform.OffsetX, 0);
    EXPECT_EQ(liste->Commands()[4].Opacity, 0.25);
    // Supplying the missing Pop is enough; only the Close after it makes the new offset, brush and
    // opacity visible.
    dc.Pop();
    dc.Close();
    EXPECT_EQ(liste->Commands()[0].Transform.OffsetX, 3);
    EXPECT_EQ(liste->Commands()[2].Brush, rot);
    EXPECT_EQ(liste->Commands()[4].Opacity, 1);

    // The same recording again changes nothing.
    const std::vector<DrawingCommand> vorher(liste->Commands().begin(), liste->Commands().end());
    aufnahme(rot, 3, 1, true);
    EXPECT_TRUE(std::ranges::equal(liste->Commands(), vorher));
}

// A list that stands on its own must not change later. Close therefore replaces the buffer
// geometry and the mutable brush by other objects, while the pen remains the same object.
TEST(DrawingContext, finishing_a_self_contained_list_freezes_buffers_and_mutable_brushes)
{
    auto rahmen = PathGeometry::EigenerPuffer(false, 1, FillRule::EvenOdd);
    rahmen->SetzeRechteck(0, 1, 2, 3, 4);
    rahmen->Fertig();
    const auto animiert = SolidColorBrush::ErzeugeVeraenderlich();
    animiert->SetColor({ 255, 1, 2, 3 });
    const auto pen = std::make_shared<Pen>(animiert, 1);

    DrawingContext dc;
    dc.DrawGeometry(animiert, pen, rahmen);
    const auto liste = dc.Close();
    const DrawingCommand& c = liste->Commands()[0];
    EXPECT_NE(c.Geometry, rahmen);
    EXPECT_FALSE(c.Geometry->Veraenderlich());
    EXPECT_NE(c.Brush, animiert);
    EXPECT_EQ(c.Pen, pen);

    // Overwrites both originals after Close; the command must still show the point (1, 2) and the
    // old color.
    rahmen->SetzeRechteck(0, 9, 9, 9, 9);
    rahmen->Fertig();
    animiert->SetColor({ 0, 0, 0, 0 });
    EXPECT_EQ(c.Geometry->Points()[0], (Point { 1, 2 }));
    EXPECT_EQ(static_cast<const SolidColorBrush&>(*c.Brush).Color(), (Color { 255, 1, 2, 3 }));
}

TEST(DrawingContext, re_recording_a_steady_frame_allocates_nothing)
{
    const auto brush = Rot();
    const auto pen = Stift();
    const auto bild = Bild();
    const auto schrift = std::make_shared<Quadratschrift>();
    // Room for 16 glyphs, so setting three per frame doesn't have to grow the run.
    const auto run = std::make_shared<GlyphRun>(16);
    const std::int32_t glyphen[] = { 1, 1, 1 };
    const Point positionen[] = { { 0, 0 }, { 7, 0 }, { 14, 0 } };
    const auto fertig = DrawingContext().Close();

    auto liste = DrawingList::CreateReusable();
    DrawingContext dc;
    // Yields 13 commands: the image is drawn mirrored and brings its own push and pop, and the
    // empty list adds none.
    auto frame = [&] {
        dc.Open(liste);
        dc.PushClip(0, 0, 200, 100);
        dc.DrawRoundedRectangle(brush, pen, 0.5, 0.5, 99, 23, 3, 3);
        dc.DrawRectangle(brush, nullptr, 2, 2, 95, 19);
        dc.PushOpacity(0.5);
        dc.DrawLine(pen, 0, 24, 100, 24);
        run->Setze(schrift, glyphen, positionen, 12, 4, 16);
        dc.DrawGlyphRun(brush, run);
        dc.Pop();
        dc.PushTransform(Matrix::CreateScale(-1, 1));
        dc.DrawImage(bild, BitmapScalingMode::Linear, 80, 4, 16, 16);
        dc.Pop();
        dc.DrawDrawing(fertig);
        dc.Pop();
        dc.Close();
    };
    // Warms up the pools and arrays before counting starts. Two frames are needed to be fair, as
    // context and list trade their arrays and both should have reached full size.
    frame();
    frame();
    const long vorher = Zerant::Test::Allokationen();
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_EQ(Zerant::Test::Allokationen() - vorher, 0);
    EXPECT_EQ(liste->Commands().size(), 13u);

    // One context serving lists of different lengths in turn, as the element
    // tree's per-thread context does: the arrays it trades with the lists
    // must not leave it too small for the longer recording.
    auto kurz = DrawingList::CreateReusable();
    auto kurzBild = [&] {
        dc.Open(kurz);
        dc.DrawRectangle(brush, nullptr, 0, 0, 1, 1);
        dc.Close();
    };
    for (int i = 0; i < 3; ++i) {
        frame();
        kurzBild();
    }
    const long danach = Zerant::Test::Allokationen();
    // Two short recordings in a row shift the trading of arrays against the warm-up, so the long
    // frame doesn't simply meet the same array again.
    for (int i = 0; i < 100; ++i) {
        frame();
        kurzBild();
        kurzBild();
    }
    EXPECT_EQ(Zerant::Test::Allokationen() - danach, 0);
    EXPECT_EQ(liste->Commands().size(), 13u);
    ASSERT_EQ(kurz->Commands().size(), 1u);
    EXPECT_EQ(kurz->Commands()[0].Brush, brush);
}

TEST(GlyphRun, checks_and_reuse)
{
    const auto schrift = std::make_shared<Quadratschrift>();
    const std::int32_t drei[] = { 1, 2, 3 };
    const Point zwei[] = { { 0, 0 }, { 1, 0 } };
    try {
        GlyphRun(schrift, drei, zwei, 12, 0, 0);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Je Glyphe ist genau eine Position nötig.");
        EXPECT_EQ(e.ParamName(), "positions");
    }
    // Count and typeface are both wrong here, and the typeface is reported. In the loop below the
    // em size likewise wins over the count.
    EXPECT_THROW(GlyphRun(nullptr, drei, zwei, 12, 0, 0), ArgumentNullException);
    for (double em : { 0.0, -1.0, kNaN, std::numeric_limits<double>::infinity() })
        EXPECT_THROW(GlyphRun(schrift, drei, zwei, em, 0, 0), ArgumentOutOfRangeException);

    const Point dreiPositionen[] = { { 0, 0 }, { 1, 0 }, { 2, 0 } };
    GlyphRun fest(schrift, drei, dreiPositionen, 12, 5, 6);
    EXPECT_EQ(fest.GlyphIndices().size(), 3u);
    // A run built with its glyphs is fixed; only one built from a capacity can be set again.
    EXPECT_THROW(fest.Setze(schrift, drei, dreiPositionen, 12, 0, 0), InvalidOperationException);

    EXPECT_THROW(GlyphRun(-1), ArgumentOutOfRangeException);
    GlyphRun frei(4);
    EXPECT_EQ(frei.Typeface(), GlyphRun::OhneUmrisse::Instanz());
    EXPECT_EQ(frei.EmSize(), 1);
    EXPECT_TRUE(frei.GlyphIndices().empty());
    std::shared_ptr<const PathGeometry> umriss;
    EXPECT_FALSE(frei.Typeface()->TryGetGlyphOutline(0, umriss));
    // Filled beforehand so that the check can tell a cleared output from an untouched one.
    Farbbild farbbild { Bild(), { 1, 1, 1, 1 } };
    EXPECT_FALSE(frei.Typeface()->TryGetFarbbild(0, farbbild, 12));
    EXPECT_EQ(farbbild, Farbbild {});

    const std::int32_t fuenf[] = { 1, 1, 1, 1, 1 };
    const Point fuenfPositionen[5] = {};
    // Five glyphs exceed the capacity of four, which grows to eight rather than to five.
    frei.Setze(schrift, fuenf, fuenfPositionen, 10, 1, 2);
    EXPECT_EQ(frei.Kapazitaet(), 8u);
    EXPECT_EQ(frei.GlyphIndices().size(), 5u);
    EXPECT_EQ(frei.Typeface(), schrift);
    EXPECT_TRUE(schrift->TryGetGlyphOutline(frei.GlyphIndices()[0], umriss));
    EXPECT_EQ(umriss->Grenzen(), (Rect { 100, 0, 500, 700 }));
}

TEST(BitmapSource, size_and_resolution_checks)
{
    struct Fall {
        int w, h;
        std::size_t n;
        double dpiX, dpiY;
        const char* param;
        const char* text;
    };
    // Both size and pixel count errors are reported under "breite". In the fourth row both
    // resolutions are invalid and dpiX comes first. The large image passes no pixels, so the
    // refusal costs no memory.
    const Fall faelle[] = {
        { 0, 10, 0, 96, 96, "breite", "Unzulässiges Bild 0 × 10 mit 0 Pixeln." },
        { 2, 2, 3, 96, 96, "breite", "Unzulässiges Bild 2 × 2 mit 3 Pixeln." },
        { 15361, 8640, 0, 96, 96, "breite", "Unzulässiges Bild 15361 × 8640 mit 0 Pixeln." },
        { 1, 1, 1, 0.5, kNaN, "dpiX", "Unzulässige Auflösung 0.5 DPI." },
        { 1, 1, 1, 96, 100001, "dpiY", "Unzulässige Auflösung 100001 DPI." },
    };
    for (const Fall& f : faelle) {
        try {
            BitmapSource::Create(f.w, f.h, std::vector<std::uint32_t>(f.n), f.dpiX, f.dpiY);
            ADD_FAILURE() << f.text;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), f.param);
            EXPECT_STREQ(e.what(), f.text);
        }
    }
    const auto normal = BitmapSource::Create(200, 100, std::vector<std::uint32_t>(20000, 5), 96, 96);
    EXPECT_EQ(normal->Width(), 200);
    EXPECT_EQ(normal->Height(), 100);
    EXPECT_EQ(normal->Pixels()[19999], 5u);
    // Width and height are in units of 1/96 inch: 200 pixels at 192 DPI give 200 * 96 / 192 = 100.
    const auto fein = BitmapSource::Create(200, 100, std::vector<std::uint32_t>(20000), 192, 192);
    EXPECT_EQ(fein->Width(), 100);
    EXPECT_EQ(fein->Height(), 50);
}

}
}
