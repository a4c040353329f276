// Random drawing lists (any command kind, unbalanced pushes, NaN and huge
// numbers, every brush, pen and image kind) played into a small surface.
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/Pen.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI::Graphics;

// Hands out the input front to back and yields 0 once it is used up, so a command begun near the
// end is still built in full, from zeros. Test Ende() to stop; the reads themselves never fail.
class Leser {
public:
    Leser(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool Ende() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Mostly small coordinates, sometimes any bit pattern (NaN, infinity, huge).
    double Zahl()
    {
        // An art below 200 costs two bytes and gives about -96 to 96: art 10 and byte 0xFE make -2
        // * 0.75 + 3 * 0.125 = -1.125. From 200 on, eight more bytes become the bits of the
        // double. Past the end the result is 0.
        const std::uint8_t art = Byte();
        if (art < 200)
            return static_cast<double>(static_cast<std::int8_t>(Byte())) * 0.75 + art % 7 * 0.125;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | Byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A glyph source with one outline for every glyph.
class Schrift final : public IGlyphTypeface {
public:
    explicit Schrift(std::shared_ptr<const PathGeometry> umriss)
        : m_umriss(std::move(umriss))
    {
    }
    bool TryGetGlyphOutline(std::int32_t, std::shared_ptr<const PathGeometry>& outline) const override
    {
        outline = m_umriss;
        return true;
    }

private:
    std::shared_ptr<const PathGeometry> m_umriss;
};

std::shared_ptr<const PathGeometry> Geometrie(Leser& l)
{
    // The leading MoveTo gives the first segment a start point; zero to seven steps follow, so a
    // path with no segment at all occurs too.
    PathBuilder b;
    b.MoveTo(l.Zahl(), l.Zahl());
    const int n = l.Byte() % 8;
    for (int i = 0; i < n; ++i) {
        switch (l.Byte() % 5) {
        case 0:
            b.LineTo(l.Zahl(), l.Zahl());
            break;
        case 1:
            b.QuadraticTo(l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl());
            break;
        case 2:
            b.CubicTo(l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl());
            break;
        case 3:
            // A MoveTo follows at once, so later segments begin at a point from the input rather
            // than at the closed figure.
            b.Close();
            b.MoveTo(l.Zahl(), l.Zahl());
            break;
        default:
            b.MoveTo(l.Zahl(), l.Zahl());
            break;
        }
    }
    return b.Build(l.Byte() % 2 ? FillRule::Nonzero : FillRule::EvenOdd);
}

// Colours and the extra stop are read before the kind is chosen, so those bytes are consumed even
// when the result is null. Callers must accept null.
std::shared_ptr<const Brush> Pinsel(Leser& l)
{
    const Color c { l.Byte(), l.Byte(), l.Byte(), l.Byte() };
    std::vector<GradientStop> stops { { 0, c }, { 1, { l.Byte(), l.Byte(), l.Byte(), l.Byte() } } };
    const double o = l.Zahl();
    // The extra stop comes after those at 0 and 1 and only has to be finite, so offsets may be out
    // of order or outside 0 to 1.
    if (std::isfinite(o))
        stops.push_back({ o, c });
    switch (l.Byte() % 5) {
    case 0:
        return nullptr;
    case 1:
        return std::make_shared<LinearGradientBrush>(stops, Point { l.Zahl(), l.Zahl() }, Point { l.Zahl(), l.Zahl() });
    case 2:
        return std::make_shared<RadialGradientBrush>(
            stops, Point { l.Zahl(), l.Zahl() }, l.Zahl(), l.Zahl(), Point { l.Zahl(), l.Zahl() });
    case 3: {
        const MeshTriangle t[] = { { { l.Zahl(), l.Zahl() }, c, { l.Zahl(), l.Zahl() }, c, { l.Zahl(), l.Zahl() }, c } };
        return std::make_shared<MeshGradientBrush>(t);
    }
    default:
        return std::make_shared<SolidColorBrush>(c);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Zerant::UI;
    Leser l(data, size);
    std::vector<DrawingCommand> befehle;
    static const auto bild = BitmapSource::Create(3, 2,
        std::vector<std::uint32_t> { 0xff102030u, 0x80402010u, 0u, 0xffffffffu, 0x01010101u, 0xff000000u }, 96, 96);
    // The end is tested only between commands; the cap of 64 bounds the work for a long input.
    while (!l.Ende() && befehle.size() < 64) {
        DrawingCommand c;
        c.Kind = static_cast<DrawingCommandKind>(l.Byte() % 10);
        // Geometry and brush are filled in for every kind, whether or not the kind uses them.
        c.Geometry = Geometrie(l);
        c.Brush = Pinsel(l);
        if (l.Byte() % 2) {
            const double dicke = l.Zahl(), miter = l.Zahl();
            // Infinity would pass the comparisons alone, hence isfinite. If a condition fails, the
            // command keeps its default pen.
            if (auto brush = Pinsel(l); brush && std::isfinite(dicke) && dicke >= 0 && std::isfinite(miter) && miter >= 1) {
                const std::vector<double> muster { std::abs(l.Zahl()), std::abs(l.Zahl()) };
                // The deciding byte is read only when both lengths are finite, so the dash values
                // shift what later fields read.
                const bool gestrichelt = std::isfinite(muster[0]) && std::isfinite(muster[1]) && l.Byte() % 2;
                c.Pen = std::make_shared<Pen>(brush, dicke, static_cast<PenLineJoin>(l.Byte() % 3),
                    static_cast<PenLineCap>(l.Byte() % 3), miter, gestrichelt ? muster : std::vector<double> {}, 0.5);
            }
        }
        // Unlike the pen's numbers, transform and opacity go in unfiltered, NaN included.
        c.Transform = { l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl(), l.Zahl() };
        c.Opacity = l.Zahl();
        c.Image = bild;
        c.Scaling = static_cast<BitmapScalingMode>(l.Byte() % 5);
        c.Blend = static_cast<BlendMode>(l.Byte() % 17);
        if (c.Kind == DrawingCommandKind::DrawGlyphRun) {
            const std::int32_t glyphen[] = { 1, 2 };
            const Point positionen[] = { { l.Zahl(), l.Zahl() }, { l.Zahl(), l.Zahl() } };
            const double em = l.Zahl();
            // Without a finite, positive em the command stays in the list with its glyph run
            // unset.
            if (std::isfinite(em) && em > 0)
                c.GlyphRun = std::make_shared<GlyphRun>(std::make_shared<Schrift>(c.Geometry), glyphen, positionen, em, 0, 0);
        }
        if (c.Kind == DrawingCommandKind::PushOpacityMask) {
            // The copy is taken before c.Mask is set and its kind is changed, so masks nest one
            // level only.
            std::vector<DrawingCommand> innen(1, c);
            innen[0].Kind = DrawingCommandKind::DrawGeometry;
            c.Mask = std::make_shared<OpacityMask>(std::make_shared<DrawingList>(innen), l.Byte() % 2);
        }
        befehle.push_back(std::move(c));
    }
    const DrawingList liste(std::move(befehle));
    Raster::PixelFlaeche flaeche(48, 32);
    // Kept across inputs, so whatever state it holds carries over, while the surface is new each
    // time.
    static Raster::Rasterisierer rasterisierer;
    rasterisierer.Zeichne(&liste, &flaeche, { -5, 3, 100, 25 }, 1.5);
    return 0;
}
