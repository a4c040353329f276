// Recording a typical control's drawing (a button: border, fill, focus line,
// label glyphs, icon) into a reusable list, as every frame does.
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/Pen.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "ui/graphics/raster/tests/FreeTypeSchrift.h"
#include "base/testing/Allokationszaehler.h"

#include "bench/Pruefsumme.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace Zerant::UI::Graphics;

// Brushes, pen, image, glyph run and list are made once before the loop, so the timing covers
// refilling and recording, not their construction.
void Aufnahme(benchmark::State& state)
{
    const auto hintergrund = std::make_shared<SolidColorBrush>(Color { 255, 240, 240, 240 });
    const auto text = std::make_shared<SolidColorBrush>(Color { 255, 20, 20, 20 });
    const auto rahmen = std::make_shared<Pen>(text, 1);
    // The vector's 256 entries are the 16 x 16 pixels.
    const auto bild = BitmapSource::Create(16, 16, std::vector<std::uint32_t>(256), 96, 96);
    const auto run = std::make_shared<GlyphRun>(16);
    const std::int32_t glyphen[] = { 1, 2, 3, 4, 5, 6, 7 };
    const Point positionen[] = { { 0, 0 }, { 7, 0 }, { 14, 0 }, { 21, 0 }, { 28, 0 }, { 35, 0 }, { 42, 0 } };
    auto liste = DrawingList::CreateReusable();
    DrawingContext dc;
    std::int64_t befehle = 0;
    for (auto _ : state) {
        dc.Open(liste);
        // Three pushes are open at the deepest point and three Pops close them, innermost first:
        // the first Pop ends the opacity, the last two the clip and the transform. An unmatched
        // push would leave its state open when the list is closed.
        dc.PushTransform(Matrix::CreateTranslation(10, 20));
        dc.PushClip(0, 0, 120, 32);
        // Half coordinates put a pen of width 1 on whole pixels: the left border is centred on 0.5
        // and covers 0 to 1, the right one on 119.5 and covers 119 to 120, just inside the clip.
        dc.DrawRoundedRectangle(hintergrund, rahmen, 0.5, 0.5, 119, 31, 3, 3);
        dc.DrawRectangle(hintergrund, nullptr, 2, 2, 116, 28);
        dc.PushOpacity(0.8);
        dc.DrawLine(rahmen, 4, 28, 116, 28);
        dc.Pop();
        // The same run object is refilled in each iteration, so no new GlyphRun is constructed per
        // frame.
        run->Setze(GlyphRun::OhneUmrisse::Instanz(), glyphen, positionen, 12, 30, 20);
        dc.DrawGlyphRun(text, run);
        dc.DrawImage(bild, BitmapScalingMode::Linear, 8, 8, 16, 16);
        dc.Pop();
        dc.Pop();
        benchmark::DoNotOptimize(dc.Close());
        // Read after Close and added up, so the counter below divides by recorded commands and not
        // by frames.
        befehle += static_cast<std::int64_t>(liste->Commands().size());
    }
    // The rate is commands per second and kInvert turns it into seconds per command: 1,000,000
    // commands in 0.1 s give 10,000,000 per second, inverted 1e-7 s, or 100 ns.
    state.counters["ns/Befehl"] = benchmark::Counter(static_cast<double>(befehle),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Aufnahme);

void PfadLesen(benchmark::State& state)
{
    // The string exercises the compact path notation: absolute and relative commands, number
    // groups repeated without a new letter, line segments implied after a move, and minus signs
    // that double as separators.
    const std::u16string pfad = u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15-5-5 "
                                u"1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z";
    for (auto _ : state)
        benchmark::DoNotOptimize(PathGeometry::Parse(pfad));
}
BENCHMARK(PfadLesen);

// Rendering at 1920 x 1080, our rasterizer beside cairo's image backend on
// the same scenes; compare the two times of each scene. Scene 0 is a user
// interface frame (background, rounded buttons with gradient, border and a
// label), 1 a vector scene of 500 filled and stroked shapes, 2 a full-surface
// image drawn 1:1, 3 a 1024 x 768 gradient scene (a linear background, a clip,
// circles with radial gradients and a border, bars with linear gradients in an
// opacity layer).
constexpr int kB = 1920, kH = 1080;
// Used for the advances, the GlyphRun and cairo's font size alike; if one differed, the spacing
// would no longer fit the glyphs.
constexpr double kEm = 12;

// The labels' glyphs and unhinted advances, the same for both sides.
struct Text {
    // Both handles stay null until FreeType has filled them, which is what the destructor tests.
    FT_Library bibliothek = nullptr;
    FT_Face face = nullptr;
    std::shared_ptr<FreeTypeSchrift> schrift;
    std::vector<std::vector<std::int32_t>> glyphen;
    std::vector<std::vector<Point>> positionen;

    Text()
    {
        if (FT_Init_FreeType(&bibliothek) != 0 || FT_New_Face(bibliothek, kDejaVu, 0, &face) != 0)
            return;
        schrift = std::make_shared<FreeTypeSchrift>(face);
        // One label for each of the 30 x 12 = 360 rectangles from Oberflaeche; label i is drawn on
        // rectangle i, so the two counts must change together.
        for (int i = 0; i < 360; ++i) {
            const std::string label = "Eintrag " + std::to_string(i + 1);
            std::vector<std::int32_t> g;
            std::vector<Point> p;
            double x = 0;
            // Going byte by byte is enough because the labels hold only ASCII characters.
            for (char c : label) {
                const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
                g.push_back(static_cast<std::int32_t>(index));
                // The position is stored before the advance is added, so the first glyph sits at 0
                // and each further one after the advances before it.
                p.push_back({ x, 0 });
                // Without scaling the advance comes in font units, free of hinting and rounding.
                // The next line converts it: 1024 units in a font of 2048 per em give 1024 * 12 /
                // 2048 = 6 pixels.
                FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE);
                x += face->glyph->advance.x * kEm / face->units_per_EM;
            }
            glyphen.push_back(std::move(g));
            positionen.push_back(std::move(p));
        }
    }
    // The struct owns FreeType handles; a copy would release them a second time.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text()
    {
        // Order matters: the font object built on the face lets go first, then the face, then the
        // library the face belongs to.
        schrift = nullptr;
        if (face)
            FT_Done_Face(face);
        if (bibliothek)
            FT_Done_FreeType(bibliothek);
    }
};

// Built on the first call and kept until the program ends, so both benchmarks draw the same glyphs
// from the same face.
Text& Beschriftung()
{
    static Text t;
    return t;
}

struct Rechteck {
    double x, y, w, h;
    Color farbe;
};

// A grid in row order with steps of 158 and 35. The last rectangle starts at 10.5 + 11 * 158 =
// 1748.5 and 8.5 + 29 * 35 = 1023.5 and ends at 1898.5 and 1051.5, still inside 1920 x 1080.
std::vector<Rechteck> Oberflaeche()
{
    std::vector<Rechteck> r;
    for (int zeile = 0; zeile < 30; ++zeile)
        for (int spalte = 0; spalte < 12; ++spalte)
            r.push_back({ 10.5 + spalte * 158.0, 8.5 + zeile * 35.0, 150, 28,
                { 255, static_cast<std::uint8_t>(200 + zeile), static_cast<std::uint8_t>(210 + spalte), 230 } });
    return r;
}

// Centre and half extents of a shape. The same four numbers describe either an ellipse or a
// triangle, chosen by the flag.
struct Form {
    double cx, cy, rx, ry;
    Color fuellung, strich;
    bool ellipse;
};

std::vector<Form> Vektorszene()
{
    // The fixed seed makes every call return the same shapes, so both benchmarks can build the
    // scene separately and still draw the same thing.
    std::mt19937 zufall(3);
    std::uniform_real_distribution<double> x(0, kB), y(0, kH), r(5, 60);
    std::uniform_int_distribution<int> b(0, 255);
    std::vector<Form> f;
    // Values in a braced list are evaluated from left to right, so the order of random draws is
    // fixed: centre, radii, then red, green and blue. Even indices become ellipses and odd ones
    // triangles, 250 of each; the fill alpha of 200 forces blending where shapes overlap.
    for (int i = 0; i < 500; ++i)
        f.push_back({ x(zufall), y(zufall), r(zufall), r(zufall),
            { 200, static_cast<std::uint8_t>(b(zufall)), static_cast<std::uint8_t>(b(zufall)), static_cast<std::uint8_t>(b(zufall)) },
            { 255, 20, 20, 20 }, i % 2 == 0 });
    return f;
}

constexpr double kVerlaufB = 1024, kVerlaufH = 768;

// The gradient scene's stops: three for the background, two for shapes.
const GradientStop kGrund[] = { { 0, { 255, 250, 240, 220 } }, { 0.5, { 255, 120, 170, 230 } }, { 1, { 255, 40, 60, 120 } } };

GradientStop Stop(double t, const Color& c)
{
    return { t, c };
}

std::vector<Form> Verlaufsformen()
{
    std::vector<Form> f = Vektorszene();
    // Keeps the first 120 of the 500 shapes; the scene draws 80 as circles and the other 40 as
    // bars.
    f.resize(120);
    for (Form& form : f) {
        // Only the centres are scaled to the smaller area, the radii keep their size: (960, 540)
        // moves to (512, 384).
        form.cx *= kVerlaufB / kB;
        form.cy *= kVerlaufH / kH;
        // Equal radii turn the ellipses into circles, which the radial gradients need on both
        // sides.
        form.ry = form.rx;
        // Opaque fills leave the opacity layer as the only source of transparency for the bars.
        form.fuellung.A = 255;
    }
    return f;
}

// Records one scene into a list that Unsere replays. Cairo() repeats the same geometry, colours
// and order by hand, so a change here must be made there too or the two times stop being
// comparable. The image is used only by the default branch.
std::shared_ptr<DrawingList> Aufzeichnung(int szene, const std::shared_ptr<BitmapSource>& bild)
{
    DrawingContext dc;
    switch (szene) {
    case 0: {
        const std::vector<GradientStop> stops { { 0, { 255, 250, 250, 250 } }, { 1, { 255, 220, 224, 230 } } };
        const auto rahmen = std::make_shared<Pen>(std::make_shared<SolidColorBrush>(Color { 255, 120, 120, 130 }), 1);
        dc.DrawRectangle(std::make_shared<SolidColorBrush>(Color { 255, 240, 240, 240 }), nullptr, 0, 0, kB, kH);
        const auto schrift = std::make_shared<SolidColorBrush>(Color { 255, 20, 20, 20 });
        const Text& text = Beschriftung();
        std::size_t i = 0;
        for (const Rechteck& r : Oberflaeche()) {
            // The gradient points are absolute, running from the rectangle's top to its bottom
            // edge, so each rectangle needs a brush of its own.
            const auto verlauf = std::make_shared<LinearGradientBrush>(stops, Point { 0, r.y }, Point { 0, r.y + r.h });
            dc.DrawRoundedRectangle(verlauf, rahmen, r.x, r.y, r.w, r.h, 4, 4);
            // The label starts 10 to the right of the rectangle, with its baseline 18.5 below the
            // top. In the first row that is 8.5 + 18.5 = 27, and the row step of 35 keeps every
            // baseline on a whole pixel.
            dc.DrawGlyphRun(schrift,
                std::make_shared<GlyphRun>(text.schrift, text.glyphen[i], text.positionen[i], kEm, r.x + 10, r.y + 18.5));
            ++i;
        }
        break;
    }
    case 1:
        for (const Form& f : Vektorszene()) {
            const auto pen = std::make_shared<Pen>(std::make_shared<SolidColorBrush>(f.strich), 2.5, PenLineJoin::Round);
            const auto brush = std::make_shared<SolidColorBrush>(f.fuellung);
            // The triangle is lopsided: with centre (100, 100), rx 20 and ry 10 its corners are
            // (100, 90), (120, 110) and (80, 105).
            if (f.ellipse)
                dc.DrawGeometry(brush, pen, PathGeometry::Ellipse(f.cx, f.cy, f.rx, f.ry));
            else
                dc.DrawGeometry(brush, pen,
                    PathBuilder()
                        .MoveTo(f.cx, f.cy - f.ry)
                        .LineTo(f.cx + f.rx, f.cy + f.ry)
                        .LineTo(f.cx - f.rx, f.cy + f.ry * 0.5)
                        .Close()
                        .Build(FillRule::Nonzero));
        }
        break;
    case 3: {
        // Drawn before the clip is pushed, so the background fills the whole 1024 x 768 area and
        // not just the ellipse.
        dc.DrawRectangle(std::make_shared<LinearGradientBrush>(kGrund, Point { 0, 0 }, Point { kVerlaufB, kVerlaufH }), nullptr,
            0, 0, kVerlaufB, kVerlaufH);
        dc.PushClip(PathGeometry::Ellipse(kVerlaufB / 2, kVerlaufH / 2, kVerlaufB * 0.47, kVerlaufH * 0.46));
        const auto rand = std::make_shared<Pen>(std::make_shared<SolidColorBrush>(Color { 255, 20, 20, 20 }), 3);
        const auto formen = Verlaufsformen();
        for (std::size_t i = 0; i < 80; ++i) {
            const Form& f = formen[i];
            // White in the centre, the shape's own colour at the rim.
            const GradientStop stops[] = { Stop(0, { 255, 255, 255, 255 }), Stop(1, f.fuellung) };
            dc.DrawGeometry(std::make_shared<RadialGradientBrush>(stops, Point { f.cx, f.cy }, f.rx, f.rx, Point { f.cx, f.cy }),
                rand, PathGeometry::Ellipse(f.cx, f.cy, f.rx, f.rx));
        }
        // The bars form one layer that is faded as a whole; cairo's side does the same with a
        // group.
        dc.PushOpacity(0.7);
        // The 40 shapes left over become bars, 3 * rx wide and rx high, with the gradient running
        // along the width.
        for (std::size_t i = 80; i < formen.size(); ++i) {
            const Form& f = formen[i];
            const GradientStop stops[] = { Stop(0, f.fuellung), Stop(1, { 255, 255, 255, 255 }) };
            dc.DrawRectangle(std::make_shared<LinearGradientBrush>(stops, Point { f.cx, f.cy }, Point { f.cx + 3 * f.rx, f.cy }),
                nullptr, f.cx, f.cy, 3 * f.rx, f.rx);
        }
        dc.Pop();
        dc.Pop();
        break;
    }
    // Scene 2 has no case of its own and lands here, as it does in Cairo().
    default:
        dc.DrawImage(bild, BitmapScalingMode::Linear, 0, 0, kB, kH);
        break;
    }
    return dc.Close();
}

std::shared_ptr<BitmapSource> Bild()
{
    std::vector<std::uint32_t> pixel(static_cast<std::size_t>(kB) * kH);
    for (std::size_t i = 0; i < pixel.size(); ++i)
        pixel[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u) >> 8;
    // The shift binds tighter than the or: the product is cut to 32 bits, moved down by 8, and
    // fills the three colour bytes below an alpha of 255. Index 0 gives 0xff000000 and index 1
    // gives 0xff9e3779. Full alpha also means that premultiplied and plain colour are the same, so
    // cairo can read these pixels unchanged.
    return BitmapSource::Create(kB, kH, pixel, 96, 96);
}

void Unsere(benchmark::State& state)
{
    const auto bild = Bild();
    // The scene is recorded once, before the timing; the loop measures only the replay.
    const auto liste = Aufzeichnung(static_cast<int>(state.range(0)), bild);
    Zerant::UI::Raster::PixelFlaeche flaeche(kB, kH);
    Zerant::UI::Raster::Rasterisierer r;
    // One frame outside the loop takes any first-use work out of the timing and the allocation
    // count, and supplies the picture for the checksum.
    r.Zeichne(liste.get(), &flaeche, flaeche.Gesamt(), 1);
    // With ZERANT_BENCH_PRUEFSUMME set, the first frame's hash goes to stderr.
    if (std::getenv("ZERANT_BENCH_PRUEFSUMME"))
        std::fprintf(stderr, "Pruefsumme %d %016llx\n", static_cast<int>(state.range(0)),
            static_cast<unsigned long long>(Zerant::Bench::Pruefsumme(flaeche.Pixel())));
    // Read after the first frame, so the counter shows the average of the repeated frames.
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        r.Zeichne(liste.get(), &flaeche, flaeche.Gesamt(), 1);
    state.counters["Allokationen/Bild"] = static_cast<double>(Zerant::Test::Allokationen() - vorher)
        / static_cast<double>(state.iterations());
}
BENCHMARK(Unsere)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The surfaces, font and shape lists are prepared outside the timing. Cairo draws at once and has
// no recorded list here, so building paths and patterns is part of each measured frame.
void Cairo(benchmark::State& state)
{
    const int szene = static_cast<int>(state.range(0));
    const auto bild = Bild();
    cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kB, kH);
    // The surface borrows the bitmap's pixels without copying, so bild must outlive quelle. A row
    // is 1920 * 4 = 7680 bytes; the const_cast only satisfies cairo's signature, as this surface
    // is used as a source and not drawn to.
    cairo_surface_t* quelle = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bild->Pixels().data())), CAIRO_FORMAT_ARGB32, kB, kH,
        kB * 4);
    const auto rechtecke = Oberflaeche();
    const auto formen = Vektorszene();
    const auto verlaufsformen = Verlaufsformen();
    const Text& text = Beschriftung();
    cairo_font_face_t* schrift = cairo_ft_font_face_create_for_ft_face(text.face, 0);
    cairo_font_options_t* optionen = cairo_font_options_create();
    // Grey antialiasing without hinting fits the unhinted advances that Text computed.
    cairo_font_options_set_antialias(optionen, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(optionen, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(optionen, CAIRO_HINT_METRICS_OFF);
    // Kept outside the loop so that its memory is reused from label to label.
    std::vector<cairo_glyph_t> glyphen;
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        // The context is new for each frame, so clip, source and line width start from their
        // defaults. The surface stays, and a frame paints over the previous one.
        cairo_t* cr = cairo_create(flaeche);
        switch (szene) {
        case 0:
            cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
            cairo_paint(cr);
            cairo_set_line_width(cr, 1);
            for (const Rechteck& r : rechtecke) {
                cairo_new_path(cr);
                const double k = 4;
                cairo_move_to(cr, r.x + k, r.y);
                // cairo_arc joins each arc to the current point with a straight line, so four
                // quarter circles, clockwise from the top right, also give the sides.
                cairo_arc(cr, r.x + r.w - k, r.y + k, k, -M_PI / 2, 0);
                cairo_arc(cr, r.x + r.w - k, r.y + r.h - k, k, 0, M_PI / 2);
                cairo_arc(cr, r.x + k, r.y + r.h - k, k, M_PI / 2, M_PI);
                cairo_arc(cr, r.x + k, r.y + k, k, M_PI, 3 * M_PI / 2);
                cairo_close_path(cr);
                cairo_pattern_t* p = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
                cairo_pattern_add_color_stop_rgb(p, 0, 250 / 255.0, 250 / 255.0, 250 / 255.0);
                cairo_pattern_add_color_stop_rgb(p, 1, 220 / 255.0, 224 / 255.0, 230 / 255.0);
                cairo_set_source(cr, p);
                // Keeps the path so the stroke below can use it; the border is drawn second and
                // lies over the edge of the fill.
                cairo_fill_preserve(cr);
                // The context holds its own reference to the pattern, so the local one can be
                // dropped before the stroke.
                cairo_pattern_destroy(p);
                cairo_set_source_rgb(cr, 120 / 255.0, 120 / 255.0, 130 / 255.0);
                cairo_stroke(cr);
            }
            cairo_set_font_face(cr, schrift);
            cairo_set_font_size(cr, kEm);
            cairo_set_font_options(cr, optionen);
            cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
            // Labels come after the last button, while the recorded scene alternates. The picture
            // is the same because the buttons do not overlap: 150 wide at a step of 158 and 28
            // high at a step of 35.
            for (std::size_t i = 0; i < rechtecke.size(); ++i) {
                glyphen.clear();
                for (std::size_t j = 0; j < text.glyphen[i].size(); ++j)
                    glyphen.push_back({ static_cast<unsigned long>(text.glyphen[i][j]),
                        rechtecke[i].x + 10 + text.positionen[i][j].X, rechtecke[i].y + 18.5 });
                cairo_show_glyphs(cr, glyphen.data(), static_cast<int>(glyphen.size()));
            }
            break;
        case 1:
            cairo_set_line_width(cr, 2.5);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            for (const Form& f : formen) {
                cairo_new_path(cr);
                if (f.ellipse) {
                    // A unit circle under a scaled matrix becomes the ellipse. The matrix is
                    // restored before the stroke, otherwise the pen width of 2.5 would be
                    // stretched as well.
                    cairo_save(cr);
                    cairo_translate(cr, f.cx, f.cy);
                    cairo_scale(cr, f.rx, f.ry);
                    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                    cairo_restore(cr);
                } else {
                    cairo_move_to(cr, f.cx, f.cy - f.ry);
                    cairo_line_to(cr, f.cx + f.rx, f.cy + f.ry);
                    cairo_line_to(cr, f.cx - f.rx, f.cy + f.ry * 0.5);
                    cairo_close_path(cr);
                }
                cairo_set_source_rgba(cr, f.fuellung.R / 255.0, f.fuellung.G / 255.0, f.fuellung.B / 255.0, f.fuellung.A / 255.0);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
                cairo_stroke(cr);
            }
            break;
        case 3: {
            auto stop = [](cairo_pattern_t* p, const GradientStop& s) {
                cairo_pattern_add_color_stop_rgba(
                    p, s.Offset, s.Color.R / 255.0, s.Color.G / 255.0, s.Color.B / 255.0, s.Color.A / 255.0);
            };
            cairo_pattern_t* grund = cairo_pattern_create_linear(0, 0, kVerlaufB, kVerlaufH);
            for (const GradientStop& s : kGrund)
                stop(grund, s);
            cairo_pattern_set_extend(grund, CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, kVerlaufB, kVerlaufH);
            cairo_set_source(cr, grund);
            cairo_fill(cr);
            cairo_pattern_destroy(grund);
            cairo_save(cr);
            cairo_translate(cr, kVerlaufB / 2, kVerlaufH / 2);
            cairo_scale(cr, kVerlaufB * 0.47, kVerlaufH * 0.46);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            // Restoring brings back the matrix but keeps the path, which is not part of cairo's
            // saved state; the clip below then takes the finished ellipse.
            cairo_restore(cr);
            cairo_clip(cr);
            cairo_set_line_width(cr, 3);
            for (std::size_t i = 0; i < 80; ++i) {
                const Form& f = verlaufsformen[i];
                cairo_new_path(cr);
                cairo_arc(cr, f.cx, f.cy, f.rx, 0, 2 * M_PI);
                // The inner circle has radius 0 at the same centre, matching the brush whose
                // origin equals its centre.
                cairo_pattern_t* p = cairo_pattern_create_radial(f.cx, f.cy, 0, f.cx, f.cy, f.rx);
                stop(p, Stop(0, { 255, 255, 255, 255 }));
                stop(p, Stop(1, f.fuellung));
                cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
                cairo_set_source(cr, p);
                cairo_fill_preserve(cr);
                cairo_pattern_destroy(p);
                cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
                cairo_stroke(cr);
            }
            // Collects the bars on a separate surface at full strength, the counterpart of
            // PushOpacity(0.7).
            cairo_push_group(cr);
            for (std::size_t i = 80; i < verlaufsformen.size(); ++i) {
                const Form& f = verlaufsformen[i];
                cairo_rectangle(cr, f.cx, f.cy, 3 * f.rx, f.rx);
                cairo_pattern_t* p = cairo_pattern_create_linear(f.cx, f.cy, f.cx + 3 * f.rx, f.cy);
                stop(p, Stop(0, f.fuellung));
                stop(p, Stop(1, { 255, 255, 255, 255 }));
                cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
            }
            // The group is painted once with 0.7. Fading each bar by itself would let the covered
            // ones show through where bars overlap.
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.7);
            break;
        }
        default:
            cairo_set_source_surface(cr, quelle, 0, 0);
            // The filter belongs to the pattern that is the current source, so it can be set only
            // after the source has been chosen.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint(cr);
            break;
        }
        cairo_destroy(cr);
    }
    // Counted like ours (the CSV output needs the same counters on both sides).
    state.counters["Allokationen/Bild"] = static_cast<double>(Zerant::Test::Allokationen() - vorher)
        / static_cast<double>(state.iterations());
    cairo_font_options_destroy(optionen);
    cairo_font_face_destroy(schrift);
    // Released while bild is still alive, since this surface points into its pixels.
    cairo_surface_destroy(quelle);
    cairo_surface_destroy(flaeche);
}
// The arguments are the scene numbers and must match those of Unsere, or a scene has no partner to
// compare with.
BENCHMARK(Cairo)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
