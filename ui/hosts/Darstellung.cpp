/*
 * Draws a window's element tree into a pixel surface and returns the pixel rectangle that changed.
 * Zeichne settles the scale, runs layout, fits the surface and takes the dirty area; it then
 * clears that area, records the tree into a reusable drawing list and rasterizes the list.
 * m_vollstaendig forces a full redraw after a change of scale or surface, after an error and after
 * GibFrei.
 */
#include "ui/hosts/Darstellung.h"

#include "base/Exception.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/Glyphencache.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

// NaN, infinite, zero and negative lengths all become 0, so layout gets only finite sizes up to
// kMaxEinheiten.
double Seite(double wert) noexcept
{
    return std::isfinite(wert) && wert > 0 ? std::min(wert, Darstellung::kMaxEinheiten) : 0;
}

// Clamps before the cast, because converting a double outside the integer's range is undefined.
// The value must not be NaN.
std::int32_t Fern(double wert) noexcept
{
    return static_cast<std::int32_t>(
        std::clamp(wert, -static_cast<double>(Darstellung::kFern), static_cast<double>(Darstellung::kFern)));
}

}

Darstellung::Darstellung(std::shared_ptr<Fensterwurzel> wurzel, std::optional<Graphics::Color> hintergrund)
    : m_wurzel(std::move(wurzel))
    , m_cache(std::make_shared<Raster::Glyphencache>())
    , m_raster(m_cache)
    , m_liste(Graphics::DrawingList::CreateReusable())
    , m_hintergrund(hintergrund.value_or(Graphics::Color{ 255, 255, 255, 255 }))
{
    if (!m_wurzel)
        throw ArgumentNullException("wurzel");
}

Raster::PixelRechteck Darstellung::InPixel(const Graphics::Rect& d, double s) noexcept
{
    if (std::isnan(d.X) || std::isnan(d.Y) || std::isnan(d.Width) || std::isnan(d.Height) || std::isnan(s))
        return { -kFern, -kFern, 2 * kFern, 2 * kFern };
    if (!(d.Width > 0) || !(d.Height > 0))
        return {};
    const std::int32_t l = Fern(std::floor(d.X * s) - 1);
    const std::int32_t o = Fern(std::floor(d.Y * s) - 1);
    const std::int32_t r = Fern(std::ceil((d.X + d.Width) * s) + 1);
    const std::int32_t u = Fern(std::ceil((d.Y + d.Height) * s) + 1);
    if (r <= l || u <= o)
        return {};
    return { l, o, r - l, u - o };
}

std::array<std::int32_t, 2> Darstellung::Pixelmass(double breite, double hoehe) noexcept
{
    const auto seite = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::nearbyint(v), 0.0, static_cast<double>(kMaxSeite)));
    };
    std::int32_t w = seite(breite);
    std::int32_t h = seite(hoehe);
    // Multiplied in 64 bits so that the product cannot overflow. If the area is too large, the
    // width stays and the height shrinks.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > Raster::PixelFlaeche::kMaxPixel)
        h = static_cast<std::int32_t>(Raster::PixelFlaeche::kMaxPixel / static_cast<std::uint64_t>(std::max(w, 1)));
    return { w, h };
}

std::span<const Raster::PixelRechteck> Darstellung::Zeichne(double breite, double hoehe, double skalierung)
{
    m_wurzel->PruefeZugriff();
    const double s = !std::isfinite(skalierung) || skalierung <= 0 ? 1.0 : std::clamp(skalierung, 0.25, 16.0);
    if (m_wurzel->Skalierung() != s) {
        m_wurzel->SetSkalierung(s);
        m_vollstaendig = true;
    }
    const double w = Seite(breite);
    const double h = Seite(hoehe);
    m_layoutFertig = LayoutManager::Aktualisiere(m_wurzel.get(), w, h);
    const auto [pw, ph] = Pixelmass(w * s, h * s);
    if (!m_flaeche || m_flaeche->Breite() != pw || m_flaeche->Hoehe() != ph) {
        // Lets go of the old surface before the new one is requested. If m_quelle returns nothing
        // or a wrong size, an own surface replaces it.
        m_flaeche.reset();
        if (m_quelle)
            m_flaeche = m_quelle(pw, ph);
        if (!m_flaeche || m_flaeche->Breite() != pw || m_flaeche->Hoehe() != ph)
            m_flaeche = std::make_shared<Raster::PixelFlaeche>(pw, ph);
        m_vollstaendig = true;
    }
    const Graphics::Rect d = m_wurzel->NimmSchmutzBereich();
    const Raster::PixelRechteck r = m_vollstaendig ? m_flaeche->Gesamt() : InPixel(d, s).Schnitt(m_flaeche->Gesamt());
    m_vollstaendig = false;
    if (r.IstLeer())
        return {};

    // Each path out of here, including the return and rethrow in the handler, must call Verlasse
    // once to match.
    SignalArgs::Betrete();
    try {
        const std::uint32_t grund = Raster::PixelFlaeche::Vormultipliziert(m_hintergrund);
        const auto pixel = m_flaeche->Pixel();
        // r was cut to the surface, so each row range stays within the pixel buffer.
        for (std::int32_t y = r.Y; y < r.Unten(); ++y) {
            const auto anfang = pixel.begin() + static_cast<std::ptrdiff_t>(y) * pw + r.X;
            std::fill(anfang, anfang + r.Breite, grund);
        }
        m_kontext->Open(m_liste);
        // Subtrees wholly outside the redrawn pixels are not even recorded.
        m_wurzel->Zeichne(m_kontext.get(), Graphics::Rect{r.X / s, r.Y / s, r.Breite / s, r.Hoehe / s});
        m_kontext->Close();
        m_raster.Zeichne(m_liste.get(), m_flaeche.get(), r, s);
    } catch (...) {
        const auto fehler = std::current_exception();
        // The surface may be half painted and the dirty area is already taken, so the next call
        // has to redraw everything.
        m_vollstaendig = true;
        try {
            // Recording may have stopped between Open and Close. If closing fails as well, a new
            // context takes over.
            m_kontext->Close();
        } catch (...) {
            m_kontext = std::make_unique<Graphics::DrawingContext>();
        }
        const bool genommen = SignalArgs::MeldeEinmal(fehler);
        SignalArgs::Verlasse();
        if (genommen)
            return {};
        std::rethrow_exception(fehler);
    }
    SignalArgs::Verlasse();
    // The returned span points into this member, so the next successful drawing overwrites it.
    m_ergebnis[0] = r;
    return m_ergebnis;
}

// Drops the surface too; the next Zeichne creates one and paints it whole.
void Darstellung::GibFrei()
{
    m_wurzel->PruefeZugriff();
    m_flaeche.reset();
    Entlaste();
    m_vollstaendig = true;
}

// Empties the caches but keeps the surface, so no redraw is forced.
void Darstellung::Entlaste()
{
    m_raster.LeereVorraete();
    m_cache->Leere();
}

}
