// Colour glyphs of a face: COLR layers as brushes, bitmap strikes as placed
// images, and a sheet of emoji, COLR glyphs and notdef boxes written as PNG
// for a person to look at.
#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/tests/Gesichter.h"

#include "ui/text/fonts/ColorBitmapFont.h"
#include "ui/text/fonts/tests/FarbFixtures.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "ui/graphics/BitmapSource.h"

#include "base/testing/Allokationszaehler.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

namespace Zerant::UI::Text {
namespace {

using Global::Fonts::Test::FontToolsLauf;
using Global::Fonts::Test::LiesDatei;
using Graphics::Color;
using Graphics::SolidColorBrush;
using namespace Test;

constexpr const char* kEmoji = Zerant::Test::Schriften::kNotoEmoji;
constexpr const char* kEmojiTeil = "/usr/libexec/installed-tests/pango/fonts/emoji-subset.ttf";
constexpr const char* kDejaVu = Zerant::Test::Schriften::kDejaVuSans;

// The script runs once, on first use, and the static keeps the folder for the tests that follow.
// They test the path for emptiness and skip when the fonts could not be built.
const std::filesystem::path& Farbschriften()
{
    static const TempOrdner ordner{FontToolsLauf("farbschriften_bauen.py")};
    return ordner.Pfad();
}

Color PinselFarbe(const Graphics::Farbebene& ebene)
{
    // A missing brush and one that is not solid both give the default colour, so a comparison with
    // an expected colour fails instead of dereferencing null.
    const auto* pinsel = dynamic_cast<const SolidColorBrush*>(ebene.Pinsel.get());
    return pinsel ? pinsel->Color() : Color{};
}

// Checks that layers come back in order with their palette colours, that a layer reuses the
// glyph's cached outline, and that a failed lookup leaves no old layers behind.
TEST(SchriftFarbe, colr_v0_layers_take_palette_zero)
{
    if (Farbschriften().empty())
        GTEST_SKIP() << "fontTools fehlt";
    const auto schrift = Schrift::Laden(LiesDatei(Farbschriften() / "colr0.ttf"));
    EXPECT_EQ(schrift->Farbart(), 1);
    std::vector<Graphics::Farbebene> ebenen;
    ASSERT_TRUE(schrift->TryGetFarbebenen(schrift->Font()->GidForCodepoint('A'), ebenen));
    ASSERT_EQ(ebenen.size(), 2u);
    // Color takes alpha first, so the layers of A are opaque red, then opaque green at half
    // strength.
    EXPECT_EQ(PinselFarbe(ebenen[0]), (Color{255, 255, 0, 0}));
    EXPECT_EQ(PinselFarbe(ebenen[1]), (Color{255, 0, 128, 0}));
    EXPECT_TRUE(ebenen[0].Transform.IsIdentity());
    std::shared_ptr<const Graphics::PathGeometry> quadrat;
    ASSERT_TRUE(schrift->TryGetGlyphOutline(4, quadrat));
    // This compares pointers: the layer must share the very outline object that the lookup of
    // glyph 4 returns, not an equal copy.
    EXPECT_EQ(ebenen[0].Umriss, quadrat);

    ASSERT_TRUE(schrift->TryGetFarbebenen(schrift->Font()->GidForCodepoint('B'), ebenen));
    // The first layer of B is blue with alpha 128, so the palette's transparency has to survive
    // into the brush.
    EXPECT_EQ(PinselFarbe(ebenen[0]), (Color{128, 0, 0, 255}));
    // Index 0xFFFF paints with the run's brush.
    ASSERT_TRUE(schrift->TryGetFarbebenen(schrift->Font()->GidForCodepoint('C'), ebenen));
    EXPECT_EQ(ebenen[0].Pinsel, nullptr);
    EXPECT_NE(ebenen[1].Pinsel, nullptr);

    // Glyph 4 serves as a layer shape but has no layers itself. The list still holds those of C at
    // this point, so the next check shows that a miss clears it.
    EXPECT_FALSE(schrift->TryGetFarbebenen(4, ebenen));
    EXPECT_TRUE(ebenen.empty());
    // NumGlyphs is the first index past the last glyph and must be refused, not read.
    EXPECT_FALSE(schrift->TryGetFarbebenen(schrift->Font()->NumGlyphs(), ebenen));
    EXPECT_TRUE(schrift->KannZeichnen('C'));
    EXPECT_TRUE(schrift->Stufen().empty());
}

// Walks through the paint kinds of COLR version 1 and checks which brush, matrix and number of
// layers each one gives.
TEST(SchriftFarbe, colr_v1_fills_become_brushes)
{
    static const TempOrdner ordner{FontToolsLauf("colr1_bauen.py")};
    if (ordner.Pfad().empty())
        GTEST_SKIP() << "fontTools fehlt";
    const auto schrift = Schrift::Laden(LiesDatei(ordner.Pfad() / "colr1.ttf"));
    EXPECT_EQ(schrift->Farbart(), 2);
    // The colour glyphs are mapped from U+E000 in the order the script names them.
    auto ebenen = [&schrift](std::int32_t nummer) {
        // The result of the lookup is ignored on purpose of brevity: a glyph without layers shows
        // up as an empty list. Number 4 stands for U+E004.
        std::vector<Graphics::Farbebene> liste;
        schrift->TryGetFarbebenen(schrift->Font()->GidForCodepoint(0xE000 + nummer), liste);
        return liste;
    };
    const auto linear = ebenen(4);
    ASSERT_EQ(linear.size(), 1u);
    const auto* l = dynamic_cast<const Graphics::LinearGradientBrush*>(linear[0].Pinsel.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Start(), (Graphics::Point{0, 0}));
    EXPECT_EQ(l->End(), (Graphics::Point{100, 0}));

    const auto radial = ebenen(6);
    ASSERT_EQ(radial.size(), 1u);
    const auto* r = dynamic_cast<const Graphics::RadialGradientBrush*>(radial[0].Pinsel.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Center(), (Graphics::Point{30, 40}));
    EXPECT_EQ(r->Origin(), r->Center());
    EXPECT_EQ(r->RadiusX(), 200);
    ASSERT_EQ(r->Stops().size(), 3u);
    // The offsets fit a gradient that starts on an inner circle of 5 units inside a radius of 200:
    // 5 / 200 is 0.025, and a stop halfway along lands at 0.025 + 0.5 * 0.975 = 0.5125.
    EXPECT_DOUBLE_EQ(r->Stops()[0].Offset, 0.025);
    EXPECT_DOUBLE_EQ(r->Stops()[1].Offset, 0.5125);

    const auto sweep = ebenen(8);
    ASSERT_EQ(sweep.size(), 1u);
    // The sweep gradient is expected as one solid colour, here green with alpha 128, and not as a
    // gradient brush.
    EXPECT_EQ(PinselFarbe(sweep[0]), (Color{128, 0, 128, 0}));

    // A composite: the backdrop's two layers, then the source's.
    EXPECT_EQ(ebenen(13).size(), 3u);
    // A transform around the glyph paint lands in the layer's matrix.
    const auto verschoben = ebenen(14);
    // The last two matrix values are the offset, so the first layer is shifted by 100 units in x
    // and otherwise unchanged.
    ASSERT_EQ(verschoben.size(), 3u);
    EXPECT_EQ(verschoben[0].Transform, (Graphics::Matrix{1, 0, 0, 1, 100, 0}));
    EXPECT_TRUE(ebenen(11).empty());
}

TEST(SchriftFarbe, channel_bytes_round_half_to_even)
{
    // A channel is scaled by 255 and then rounded: 0.5 gives 127.5 and goes to the even 128, and
    // 0.1 gives 25.5 and goes to 26.
    EXPECT_EQ(Schrift::Byte(0.5), 128);
    EXPECT_EQ(Schrift::Byte(0.1), 26);
    // Values out of range are clamped, so -1 gives 0 and 7 gives 255; NaN gives 0 as well.
    EXPECT_EQ(Schrift::Byte(-1), 0);
    EXPECT_EQ(Schrift::Byte(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Schrift::Byte(7), 255);
    // Farbe takes red, green, blue and alpha, while Color puts alpha first: the blue of 0.5 ends
    // up last as 128.
    EXPECT_EQ(Schrift::Farbe(1, 0, 0.5, 1), (Color{255, 255, 0, 128}));
}

// The smallest strike that is at least the wanted size wins, so 32 picks 64 and the image is
// scaled down. Above the largest strike, 300 picks 109, and an empty list gives 0.
TEST(SchriftFarbe, strike_choice)
{
    const std::vector<std::int32_t> stufen{20, 64, 109};
    EXPECT_EQ(Schrift::Stufe(stufen, 32), 64);
    EXPECT_EQ(Schrift::Stufe(stufen, 300), 109);
    EXPECT_EQ(Schrift::Stufe(stufen, 20), 20);
    EXPECT_EQ(Schrift::Stufe(stufen, 1), 20);
    EXPECT_EQ(Schrift::Stufe({}, 12), 0);
}

// The rasterizer skips the per-glyph colour lookups of a face that says it
// has none, so a face with layers or bitmaps must never say so.
TEST(SchriftFarbe, a_face_tells_whether_any_glyph_has_colour)
{
    const struct {
        std::filesystem::path Datei;
        bool Farbig;
    } faelle[] = {
        {kDejaVu, false},
        {kEmoji, true},
        {Farbschriften().empty() ? std::filesystem::path{} : Farbschriften() / "colr0.ttf", true},
    };
    for (const auto& f : faelle) {
        // A font that is not installed drops only its own case, so the remaining ones are still
        // checked.
        if (f.Datei.empty() || !std::filesystem::exists(f.Datei))
            continue;
        EXPECT_EQ(Schrift::Laden(LiesDatei(f.Datei))->HatFarbglyphen(), f.Farbig) << f.Datei;
    }
}

// Checks where a bitmap glyph is placed, that its image is shared between sizes, and that a miss
// resets the result.
TEST(SchriftFarbe, emoji_bitmaps_are_placed_in_font_units_and_cached)
{
    if (!std::filesystem::exists(kEmoji))
        GTEST_SKIP() << "fonts-noto-color-emoji fehlt";
    const auto schrift = Schrift::Laden(LiesDatei(kEmoji));
    EXPECT_EQ(schrift->Farbart(), 0);
    EXPECT_EQ(schrift->Stufen(), (std::vector<std::int32_t>{109}));
    const std::int32_t glyph = schrift->Font()->GidForCodepoint(0x1F600);
    ASSERT_NE(glyph, 0);
    Graphics::Farbbild bild;
    ASSERT_TRUE(schrift->TryGetFarbbild(glyph, bild, 16));
    const auto roh = Global::Fonts::ColorBitmapFont::TryGetGlyphBitmap(*schrift->Font(), glyph, 109);
    // One strike pixel is an em divided by 109, so a bitmap 109 pixels wide spans exactly one em.
    // The same factor scales the bearings and the height.
    const double k = schrift->Font()->UnitsPerEm() / 109.0;
    EXPECT_EQ(bild.Lage, (Graphics::Rect{roh.Left * k, roh.Bottom * k, roh.Width * k, roh.Height * k}));
    const auto* pixel = dynamic_cast<const Graphics::BitmapSource*>(bild.Bild.get());
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->PixelWidth(), roh.Width);
    Graphics::Farbbild nochmal;
    // Sizes 16 and 48 both resolve to the single strike of 109, so the second lookup must return
    // the same image object.
    ASSERT_TRUE(schrift->TryGetFarbbild(glyph, nochmal, 48));
    EXPECT_EQ(nochmal.Bild, bild.Bild); // decoded once
    EXPECT_TRUE(schrift->HatFarbbild(glyph));
    EXPECT_TRUE(schrift->KannZeichnen(0x1F600));
    // The ideograph U+4E2D is not covered by the emoji face, in contrast to the code point checked
    // before it.
    EXPECT_FALSE(schrift->KannZeichnen(0x4E2D));
    EXPECT_FALSE(schrift->TryGetFarbbild(schrift->Font()->NumGlyphs(), bild, 16));
    // bild still held the picture from the first lookup, so equality with an empty Farbbild shows
    // that the failed call reset it.
    EXPECT_EQ(bild, Graphics::Farbbild{});
}

// Damages the image data of one glyph inside an otherwise intact font and expects the lookup to
// fail both times, while a face loaded before the damage still draws that glyph.
TEST(SchriftFarbe, damaged_png_is_a_remembered_miss)
{
    if (!std::filesystem::exists(kEmojiTeil))
        GTEST_SKIP() << "pango1.0-tests fehlt";
    auto bytes = LiesDatei(kEmojiTeil);
    const auto heil = Schrift::Laden(bytes);
    std::int32_t glyph = 0;
    Global::Fonts::ColorBitmapGlyph roh;
    // The body asks for glyph + 1 and the increment follows before the condition is tested again.
    // When glyph 5 is the first hit, the loop therefore ends with glyph equal to 5.
    for (; glyph < heil->Font()->NumGlyphs() && !roh.Found; ++glyph)
        roh = Global::Fonts::ColorBitmapFont::TryGetGlyphBitmap(*heil->Font(), glyph + 1, 109);
    ASSERT_TRUE(roh.Found);
    // Break the PNG's first IDAT byte run where it sits in the file.
    const auto stelle = std::search(bytes.begin(), bytes.end(), roh.Png->begin(), roh.Png->end());
    ASSERT_NE(stelle, bytes.end());
    // The first 33 bytes are the PNG signature and the IHDR chunk, the last 12 the IEND chunk.
    // They stay intact, so the image is still recognised and fails only when its data is decoded.
    std::fill(stelle + 33, stelle + static_cast<std::ptrdiff_t>(roh.Png->size()) - 12, 0xEE);
    const auto kaputt = Schrift::Laden(bytes);
    Graphics::Farbbild bild;
    EXPECT_FALSE(kaputt->TryGetFarbbild(glyph, bild, 109));
    // The second call takes the path after a failure is already known and must give the same
    // answer.
    EXPECT_FALSE(kaputt->TryGetFarbbild(glyph, bild, 109));
    EXPECT_TRUE(heil->TryGetFarbbild(glyph, bild, 109));
}

TEST(SchriftFarbe, bitmap_without_box_width_takes_the_image_width)
{
    // A 6 by 4 image whose metrics say width 0: placed with the decoded
    // width, the box's height and bearings, in font units (1000 / 20 ppem).
    const auto png = Png(std::vector<std::uint8_t>(6 * 4 * 4, 200), 6, 4);
    // The arguments are height 4, width 0, left bearing 1, top bearing 3 and advance 7; the zero
    // width is the case under test.
    const auto bild = Global::Fonts::Test::Format17(4, 0, 1, 3, 7, std::string(png.begin(), png.end()));
    Global::Fonts::Test::MiniFont mini;
    for (auto& [tag, bytes] : Global::Fonts::Test::Cbdt({Global::Fonts::Test::CbdtStrike{20, 20, 1, 1, 1, 17, {bild}}}))
        mini.Tables[tag] = bytes;
    const auto schrift = Schrift::Laden(mini.Build());
    EXPECT_EQ(schrift->Stufen(), (std::vector<std::int32_t>{20}));
    Graphics::Farbbild farbbild;
    ASSERT_TRUE(schrift->TryGetFarbbild(1, farbbild, 12));
    // One pixel is 50 units: left 1 * 50 = 50, bottom (3 - 4) * 50 = -50, width 6 * 50 = 300 from
    // the decoded image, height 4 * 50 = 200.
    EXPECT_EQ(farbbild.Lage, (Graphics::Rect{50, -50, 300, 200}));
    EXPECT_TRUE(schrift->HatFarbbild(1));
    // The strike covers glyph 1 alone, so its neighbour must report no bitmap.
    EXPECT_FALSE(schrift->HatFarbbild(2));
}

// Draws one row per font into a single picture, counts the coloured pixels as a rough check, and
// leaves the PNG for judging by eye.
TEST(SchriftFarbe, writes_a_sheet_to_look_at)
{
    if (!std::filesystem::exists(kEmoji) || !std::filesystem::exists(kDejaVu) || Farbschriften().empty())
        GTEST_SKIP() << "fonts-noto-color-emoji, fonts-dejavu-core oder fontTools fehlt";
    using namespace Graphics;
    const auto emoji = Schrift::Laden(LiesDatei(kEmoji));
    const auto colr = Schrift::Laden(LiesDatei(Farbschriften() / "colr0.ttf"));
    const auto dejavu = Schrift::Laden(LiesDatei(kDejaVu));
    static const TempOrdner eins{FontToolsLauf("colr1_bauen.py")};
    // Farbschriften() has already shown that the build tools work, so an empty folder here is a
    // failure and no reason to skip.
    ASSERT_FALSE(eins.Pfad().empty());
    const auto colr1 = Schrift::Laden(LiesDatei(eins.Pfad() / "colr1.ttf"));
    constexpr int kBreite = 420;
    constexpr int kHoehe = 200;
    DrawingContext dc;
    // Draws one row of glyphs from x = 10 on the baseline y, with 1.1 em between their origins, so
    // at 40 units the second glyph starts 44 further right.
    auto zeile = [&dc](std::shared_ptr<const Schrift> schrift, std::vector<std::int32_t> glyphen, double em, double y) {
        std::vector<Point> positionen;
        for (std::size_t i = 0; i < glyphen.size(); ++i)
            positionen.push_back({static_cast<double>(i) * em * 1.1, 0});
        // This blue is the run's brush, used for plain outlines and for layers without a brush of
        // their own. Its red and green are equal, which the pixel count below depends on.
        dc.DrawGlyphRun(std::make_shared<SolidColorBrush>(Color{255, 40, 40, 160}),
                        std::make_shared<GlyphRun>(schrift, glyphen, positionen, em, 10, y));
    };
    std::vector<std::int32_t> gesichter;
    for (std::int32_t c : {0x1F600, 0x1F389, 0x1F431, 0x1F34E, 0x2764, 0x1F680, 0x1F308, 0x1F44D})
        gesichter.push_back(emoji->Font()->GidForCodepoint(c));
    zeile(emoji, gesichter, 40, 50);
    zeile(colr, {1, 2, 3}, 40, 100);
    std::vector<std::int32_t> einsGlyphen;
    for (std::int32_t nummer : {0, 4, 6, 8, 12, 13, 16, 24})
        einsGlyphen.push_back(colr1->Font()->GidForCodepoint(0xE000 + nummer));
    zeile(colr1, einsGlyphen, 40, 145);
    // Glyph 0 is the notdef glyph, so this row shows two boxes in the run's brush.
    zeile(dejavu, {0, 0}, 40, 190);
    Raster::PixelFlaeche flaeche(kBreite, kHoehe);
    Raster::Rasterisierer r;
    r.Zeichne(dc.Close().get(), &flaeche, flaeche.Gesamt(), 1);
    std::size_t farbig = 0;
    for (const std::uint32_t p : flaeche.Pixel())
        farbig += (p >> 24) != 0 && ((p >> 16) & 0xFF) != ((p >> 8) & 0xFF);
    EXPECT_GT(farbig, 1000u);
    // A fixed folder outside the temporary font folders lets the picture remain after the run; the
    // next run writes to the same path.
    const auto ordner = std::filesystem::temp_directory_path() / "zerant-farbglyphen";
    std::filesystem::create_directories(ordner);
    SchreibePng(ordner / "farbglyphen.png", flaeche, kBreite, kHoehe);
    std::cout << "Bild zum Ansehen: " << (ordner / "farbglyphen.png").string() << "\n";
}

}
}

namespace Zerant::UI::Text {
namespace {

// Once built, an outline, a layer list or a bitmap is a lookup that
// allocates nothing.
TEST(SchriftFarbe, cached_lookups_allocate_nothing)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "the sanitizer runtime owns the allocation functions";
#endif
    if (!std::filesystem::exists(kEmoji) || Farbschriften().empty())
        GTEST_SKIP() << "fonts-noto-color-emoji oder fontTools fehlt";
    const auto emoji = Schrift::Laden(LiesDatei(kEmoji));
    const auto colr = Schrift::Laden(LiesDatei(Farbschriften() / "colr0.ttf"));
    const std::int32_t gesicht = emoji->Font()->GidForCodepoint(0x1F600);
    const std::int32_t farbig = colr->Font()->GidForCodepoint('B');
    std::vector<Graphics::Farbebene> ebenen;
    Graphics::Farbbild bild;
    std::shared_ptr<const Graphics::PathGeometry> umriss;
    // The results go into variables declared outside the lambda, so the layer list keeps its
    // capacity from one call to the next. With &= each lookup runs even after an earlier one has
    // failed.
    auto nachschlagen = [&] {
        bool alle = emoji->TryGetFarbbild(gesicht, bild, 32);
        alle &= colr->TryGetFarbebenen(farbig, ebenen);
        alle &= colr->TryGetGlyphOutline(4, umriss);
        alle &= emoji->KannZeichnen(0x1F600);
        return alle;
    };
    // This first round fills the caches and grows the list. It has to come before the counter is
    // read, or the building work would be counted.
    ASSERT_TRUE(nachschlagen());
    // The counter belongs to this thread, so allocations made by other threads do not disturb the
    // comparison.
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(nachschlagen());
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads(), vorher);
}

}
}
