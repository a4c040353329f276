#pragma once
// Renders one frame of a window root: scale, layout, the pixel surface, and
// only the dirty region cleared and rasterized. The surface is shared with
// the host window, which may keep the last one for repaints while the next
// frame replaces it.

#include "ui/graphics/Color.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/Rect.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/PixelRechteck.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace Zerant::UI {

class Fensterwurzel;

class Darstellung {
public:
    static constexpr std::int32_t kMaxSeite = 65536;
    static constexpr double kMaxEinheiten = 100000;
    static constexpr std::int32_t kFern = 1048576;

    // ArgumentNullException "wurzel". Without a background opaque white.
    explicit Darstellung(std::shared_ptr<Fensterwurzel> wurzel, std::optional<Graphics::Color> hintergrund = std::nullopt);
    Darstellung(const Darstellung&) = delete;
    Darstellung& operator=(const Darstellung&) = delete;

    // The presented rectangle in device pixels, or none. Root's owner thread only.
    std::span<const Raster::PixelRechteck> Zeichne(double breite, double hoehe, double skalierung);
    // Drops the surface, the working buffers and the glyph cache.
    void GibFrei();
    // The same without the surface and the dirty state.
    void Entlaste();

    const std::shared_ptr<Raster::PixelFlaeche>& Flaeche() const noexcept { return m_flaeche; }
    // Where new surfaces come from; none (or a source giving none) makes plain ones.
    using Flaechenquelle = std::function<std::shared_ptr<Raster::PixelFlaeche>(std::int32_t, std::int32_t)>;
    void SetzeFlaechenquelle(Flaechenquelle quelle) { m_quelle = std::move(quelle); }
    bool LayoutFertig() const noexcept { return m_layoutFertig; }
    Graphics::Color Hintergrund() const noexcept { return m_hintergrund; }

    // Units to device pixels with one pixel of margin; a NaN gives a far
    // rectangle that the surface cuts to itself.
    static Raster::PixelRechteck InPixel(const Graphics::Rect& d, double s) noexcept;
    static std::array<std::int32_t, 2> Pixelmass(double breite, double hoehe) noexcept;

private:
    std::shared_ptr<Fensterwurzel> m_wurzel;
    std::shared_ptr<Raster::Glyphencache> m_cache;
    Raster::Rasterisierer m_raster;
    std::unique_ptr<Graphics::DrawingContext> m_kontext = std::make_unique<Graphics::DrawingContext>();
    std::shared_ptr<Graphics::DrawingList> m_liste;
    std::array<Raster::PixelRechteck, 1> m_ergebnis{};
    std::shared_ptr<Raster::PixelFlaeche> m_flaeche;
    Flaechenquelle m_quelle;
    Graphics::Color m_hintergrund;
    bool m_vollstaendig = true;
    bool m_layoutFertig = true;
};

}
