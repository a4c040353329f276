// The colour glyphs of a face: COLR layers as outlines with brushes, bitmap
// strikes as placed images. Each glyph's layers and each (strike, glyph)
// image are built once and cached; misses are cached too.
#include "ui/text/faces/Schrift.h"

#include "ui/text/fonts/ColorBitmapFont.h"
#include "ui/text/fonts/ColorFont.h"
#include "ui/text/fonts/ColorFontV1.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "ui/graphics/imaging/Bilddatei.h"

#include "base/Exception.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Zerant::UI::Text {

using Global::Fonts::ColorBitmapFont;
using Global::Fonts::ColorFont;
using Global::Fonts::ColorFontV1;
using Global::Fonts::ColorV1Fill;
using Global::Fonts::ColorV1FillKind;

namespace {

// The brush of a COLR version 1 fill. The three-point linear form becomes
// two points by projecting p1 onto the line through p0 perpendicular to
// p0p2; a radial fill keeps only its end circle, with the stops moved to
// where the start circle lies on it; a sweep becomes the colour of its
// middle stop. Extend modes are not carried over.
std::shared_ptr<const Graphics::Brush> Pinsel(const ColorV1Fill& fill)
{
    // The stops keep the order of the fill; their offsets are altered only in the radial case
    // below.
    std::vector<Graphics::GradientStop> stops;
    for (const auto& stop : fill.Stops)
        stops.push_back(Graphics::GradientStop{stop.Offset, Schrift::Farbe(stop.R, stop.G, stop.B, stop.A)});
    // A fill without stops becomes a gradient of one stop in its own colour, so the sweep case can
    // index the list without finding it empty.
    if (stops.empty())
        stops.push_back(Graphics::GradientStop{0, Schrift::Farbe(fill.R, fill.G, fill.B, fill.A)});
    switch (fill.Kind) {
    case ColorV1FillKind::LinearGradient: {
        // The vector (f, e) is p0p2 turned by a quarter turn, and c is the share of it that p0p1
        // covers. With p0 = (0, 0), p1 = (10, 5) and p2 = (0, 10), e is 0, f is -10, g is 100 and
        // c is -1, so the end point becomes (10, 0).
        const double e = fill.X2 - fill.X0;
        const double f = fill.Y0 - fill.Y2;
        const double g = e * e + f * f;
        // If p2 coincides with p0, g is 0 and there is no direction to project onto; p1 then stays
        // the end point and the division is skipped.
        Graphics::Point ende{fill.X1, fill.Y1};
        if (g > 0) {
            const double c = ((fill.X1 - fill.X0) * f + (fill.Y1 - fill.Y0) * e) / g;
            ende = {fill.X0 + c * f, fill.Y0 + c * e};
        }
        return std::make_shared<Graphics::LinearGradientBrush>(stops, Graphics::Point{fill.X0, fill.Y0}, ende);
    }
    case ColorV1FillKind::RadialGradient: {
        // The lower bound keeps the division by r1 below from being one by zero, and it must come
        // first because clamp needs an upper limit that is not under 0. A start circle larger than
        // the end circle is cut to r1, which moves the stops to offset 1.
        const double r1 = std::max(fill.R1, 1e-9);
        const double r0 = std::clamp(fill.R0, 0.0, r1);
        // With R0 = 2 and R1 = 10, offset 0 becomes 0.2, offset 0.5 becomes 0.6 and offset 1 stays
        // 1.
        for (auto& stop : stops)
            stop.Offset = (stop.Offset * (r1 - r0) + r0) / r1;
        const Graphics::Point mitte{fill.X1, fill.Y1};
        return std::make_shared<Graphics::RadialGradientBrush>(stops, mitte, r1, r1, mitte);
    }
    case ColorV1FillKind::SweepGradient:
        return std::make_shared<Graphics::SolidColorBrush>(stops[stops.size() / 2].Color);
    default:
        return std::make_shared<Graphics::SolidColorBrush>(Schrift::Farbe(fill.R, fill.G, fill.B, fill.A));
    }
}

}

// The first test is written as a negation so that NaN also gives 0. Both limits must be checked
// before the cast, since converting a double outside the target range is undefined. In the default
// rounding mode 0.5 gives 127.5 and then 128.
std::uint8_t Schrift::Byte(double wert) noexcept
{
    if (!(wert > 0))
        return 0;
    if (wert > 1)
        return 255;
    return static_cast<std::uint8_t>(std::nearbyint(wert * 255));
}

// The parameters come as r, g, b, a, but the colour is filled with alpha first.
Graphics::Color Schrift::Farbe(double r, double g, double b, double a) noexcept
{
    return Graphics::Color{Byte(a), Byte(r), Byte(g), Byte(b)};
}

// A negative m_farbart means not yet determined; 2 stands for COLR version 1, 1 for version 0 and
// 0 for no colour layers. Version 1 is asked first, so a font that answers to both is drawn by its
// version 1 layers. Threads that arrive together may each do the test and store the result.
std::int32_t Schrift::Farbart() const
{
    std::int32_t art = m_farbart.load(std::memory_order_acquire);
    if (art >= 0)
        return art;
    art = ColorFontV1::IsColorV1(*m_font) ? 2 : ColorFont::IsColor(*m_font) ? 1 : 0;
    m_farbart.store(art, std::memory_order_release);
    return art;
}

// Returns false for a glyph without layers, which is how a cached miss, an empty list, reaches the
// caller. The entries are copied, so changing the vector leaves the cached list as it was.
bool Schrift::TryGetFarbebenen(std::int32_t glyphIndex, std::vector<Graphics::Farbebene>& ebenen) const
{
    ebenen.clear();
    // Asking Farbart here spares a font without colour layers the slot array that FarbebenenVon
    // would create.
    if (glyphIndex < 0 || glyphIndex >= m_font->NumGlyphs() || Farbart() == 0)
        return false;
    const Ebenen& gebaut = FarbebenenVon(glyphIndex);
    ebenen.assign(gebaut.begin(), gebaut.end());
    return !ebenen.empty();
}

const Schrift::Ebenen& Schrift::FarbebenenVon(std::int32_t glyph) const
{
    // Indices out of range share this one empty list, because the method returns a reference and
    // needs something that outlives the call.
    static const Ebenen keine;
    if (glyph < 0 || glyph >= m_font->NumGlyphs())
        return keine;
    // One slot per glyph, created when the first layers are asked for. A null slot means not built
    // yet; an empty list means built, with nothing to draw.
    std::call_once(m_ebenenAngelegt, [this] {
        m_ebenen = std::make_unique<EbenenPlatz[]>(std::size_t(std::max(m_font->NumGlyphs(), 0)));
    });
    EbenenPlatz& platz = m_ebenen[std::size_t(glyph)];
    auto ebenen = platz.load(std::memory_order_acquire);
    // The list is built without a lock, so two threads may build the same glyph. The exchange
    // succeeds only on a null slot; the loser finds the winner's list in erwartet and drops its
    // own. A filled slot is not replaced here, which the returned reference depends on.
    if (!ebenen) {
        std::shared_ptr<const Ebenen> erwartet;
        auto neu = BaueFarbebenen(glyph);
        if (platz.compare_exchange_strong(erwartet, neu, std::memory_order_acq_rel))
            ebenen = std::move(neu);
        else
            ebenen = std::move(erwartet);
    }
    // The slot keeps the list alive for the face's life.
    return *ebenen;
}

// The result is never null, since null would make the slot look unbuilt. A damaged glyph loses the
// layers collected so far as well, so it is not drawn in part, and its empty list is cached. Other
// exceptions pass through and leave the slot open for another try.
std::shared_ptr<const Schrift::Ebenen> Schrift::BaueFarbebenen(std::int32_t glyph) const
{
    auto ebenen = std::make_shared<Ebenen>();
    try {
        if (Farbart() == 2)
            BaueEbenenV1(glyph, *ebenen);
        else if (Farbart() == 1)
            BaueEbenenV0(glyph, *ebenen);
    } catch (const ArgumentException&) {
        ebenen->clear();
    } catch (const std::out_of_range&) {
        ebenen->clear();
    } catch (const InvalidDataException&) {
        ebenen->clear();
    }
    return ebenen;
}

void Schrift::BaueEbenenV0(std::int32_t glyph, Ebenen& ebenen) const
{
    // Layers and palette are read for the whole font on the first glyph and then shared; only the
    // first palette is used.
    std::call_once(m_v0Gelesen, [this] {
        m_v0Ebenen = ColorFont::RawLayers(*m_font);
        const auto paletten = ColorFont::Palettes(*m_font);
        if (!paletten.empty())
            for (const auto& farbe : paletten.front())
                m_v0Palette.push_back(Farbe(farbe.R, farbe.G, farbe.B, farbe.A));
    });
    const auto eintrag = m_v0Ebenen.find(glyph);
    if (eintrag == m_v0Ebenen.end())
        return;
    for (const auto& ebene : eintrag->second) {
        std::shared_ptr<const Graphics::PathGeometry> umriss;
        // A layer without an outline is skipped, and the others keep their order.
        if (!TryGetGlyphOutline(ebene.GlyphId, umriss))
            continue;
        std::shared_ptr<const Graphics::Brush> pinsel;
        // The sign is tested before the conversion to size_t, which would turn -1 into a huge
        // index. An index outside the palette leaves the brush null, yet the layer is still
        // listed.
        if (ebene.PaletteIndex >= 0 && std::size_t(ebene.PaletteIndex) < m_v0Palette.size())
            pinsel = std::make_shared<Graphics::SolidColorBrush>(m_v0Palette[std::size_t(ebene.PaletteIndex)]);
        ebenen.push_back(Graphics::Farbebene{std::move(umriss), std::move(pinsel), Graphics::Matrix::Identity()});
    }
}

void Schrift::BaueEbenenV1(std::int32_t glyph, Ebenen& ebenen) const
{
    for (const auto& ebene : ColorFontV1::Layers(*m_font, glyph, 0)) {
        std::shared_ptr<const Graphics::PathGeometry> umriss;
        if (!TryGetGlyphOutline(ebene.GlyphId, umriss))
            continue;
        // YX stands before XY in the matrix list; swapping the two would reverse the sense of a
        // rotation.
        const auto& t = ebene.Transform;
        ebenen.push_back(Graphics::Farbebene{std::move(umriss), Pinsel(ebene.Fill),
                                             Graphics::Matrix{t.XX, t.YX, t.XY, t.YY, t.Dx, t.Dy}});
    }
}

const std::vector<std::int32_t>& Schrift::Stufen() const
{
    std::call_once(m_stufenGelesen, [this] {
        if (!ColorBitmapFont::IsColorBitmap(*m_font))
            return;
        // StrikePpems needs this variable as an argument; its value is not used afterwards.
        bool cbdt = false;
        for (const std::int32_t stufe : ColorBitmapFont::StrikePpems(*m_font, cbdt))
            if (stufe > 0)
                m_stufen.push_back(stufe);
        // Stufe takes the first strike that is large enough and HatFarbbild takes the front as the
        // smallest, so both need ascending order.
        std::sort(m_stufen.begin(), m_stufen.end());
    });
    return m_stufen;
}

// Picks the smallest strike not below the wanted size, or the largest one if none reaches it. With
// strikes 20, 40 and 96, a size of 30 gives 40 and a size of 200 gives 96. An empty list gives 0.
std::int32_t Schrift::Stufe(std::span<const std::int32_t> stufen, double pixelsPerEm) noexcept
{
    for (const std::int32_t stufe : stufen)
        if (stufe >= pixelsPerEm)
            return stufe;
    return stufen.empty() ? 0 : stufen.back();
}

bool Schrift::TryGetFarbbild(std::int32_t glyphIndex, Graphics::Farbbild& bild, double pixelsPerEm) const
{
    bild = {};
    const auto& stufen = Stufen();
    if (stufen.empty() || glyphIndex < 0 || glyphIndex >= m_font->NumGlyphs())
        return false;
    const std::int32_t stufe = Stufe(stufen, pixelsPerEm);
    // The strike fills the upper 32 bits and the glyph index the lower 32, so strike 20 with glyph
    // 5 cannot meet strike 5 with glyph 20.
    const std::uint64_t schluessel = std::uint64_t(std::uint32_t(stufe)) << 32 | std::uint32_t(glyphIndex);
    std::shared_ptr<const Bildergebnis> ergebnis;
    {
        std::scoped_lock sperre(m_bildSperre);
        if (const auto treffer = m_bilder.find(schluessel); treffer != m_bilder.end())
            ergebnis = treffer->second;
    }
    // Decoding runs outside the lock so that other glyphs need not wait for it. If two threads
    // decode the same image, try_emplace keeps the first result and both use that one.
    if (!ergebnis) {
        auto neu = BaueFarbbild(glyphIndex, stufe);
        std::scoped_lock sperre(m_bildSperre);
        ergebnis = m_bilder.try_emplace(schluessel, std::move(neu)).first->second;
    }
    if (!ergebnis->Gefunden)
        return false;
    bild = ergebnis->Bild;
    return true;
}

// A miss is returned as a result with Gefunden false, not as null, so that TryGetFarbbild can
// cache it.
std::shared_ptr<const Schrift::Bildergebnis> Schrift::BaueFarbbild(std::int32_t glyph, std::int32_t stufe) const
{
    auto ergebnis = std::make_shared<Bildergebnis>();
    const auto gefunden = ColorBitmapFont::TryGetGlyphBitmap(*m_font, glyph, stufe);
    if (!gefunden.Found || !(gefunden.Ppem > 0) || !gefunden.Png)
        return ergebnis;
    std::shared_ptr<const Graphics::BitmapSource> bild;
    try {
        bild = Graphics::Bilddatei::Dekodiere(*gefunden.Png);
    } catch (const InvalidDataException&) {
        return ergebnis;
    } catch (const NotSupportedException&) {
        return ergebnis;
    }
    if (!bild || bild->PixelWidth() <= 0 || bild->PixelHeight() <= 0)
        return ergebnis;
    // Converts strike pixels to font units. With 2048 units per em and a strike of 128, k is 16,
    // and a bitmap 136 pixels wide becomes 2176 units wide.
    const double k = m_font->UnitsPerEm() / gefunden.Ppem;
    // A size missing from the strike data is taken from the decoded image; this must happen before
    // bild is moved away below.
    const double w = gefunden.Width > 0 ? gefunden.Width : bild->PixelWidth();
    const double h = gefunden.Height > 0 ? gefunden.Height : bild->PixelHeight();
    ergebnis->Gefunden = true;
    ergebnis->Bild = Graphics::Farbbild{std::move(bild), Graphics::Rect{gefunden.Left * k, gefunden.Bottom * k, w * k, h * k}};
    return ergebnis;
}

// Asks the smallest strike alone whether it has an entry and does not decode the image, so a yes
// is no promise that TryGetFarbbild succeeds at another size.
bool Schrift::HatFarbbild(std::int32_t glyphIndex) const
{
    const auto& stufen = Stufen();
    if (stufen.empty() || glyphIndex < 0 || glyphIndex >= m_font->NumGlyphs())
        return false;
    std::call_once(m_hatBildAngelegt, [this] {
        const std::size_t anzahl = std::size_t(std::max(m_font->NumGlyphs(), 0));
        m_hatBild = std::make_unique<std::atomic<std::int8_t>[]>(anzahl);
        // -1 marks a glyph not asked about yet, 0 a no and 1 a yes. Relaxed stores are enough
        // because call_once makes them visible to the threads that pass it.
        for (std::size_t i = 0; i < anzahl; ++i)
            m_hatBild[i].store(-1, std::memory_order_relaxed);
    });
    auto& platz = m_hatBild[std::size_t(glyphIndex)];
    std::int8_t wert = platz.load(std::memory_order_acquire);
    if (wert < 0) {
        wert = ColorBitmapFont::TryGetGlyphBitmap(*m_font, glyphIndex, stufen.front()).Found ? 1 : 0;
        platz.store(wert, std::memory_order_release);
    }
    return wert == 1;
}

}
