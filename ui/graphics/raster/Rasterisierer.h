#pragma once
// Plays a recorded command list into a pixel surface: transforms, clip masks,
// lazily allocated opacity and blend layers, opacity masks, anti-aliased
// fills and strokes, images and glyph runs. Scratch buffers and pools are
// kept across frames so that a steady frame allocates nothing.

#include "ui/graphics/raster/Abtaster.h"
#include "ui/graphics/raster/Akkumulator.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/Glyphencache.h"
#include "ui/graphics/raster/Konturen.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Strichzieher.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::UI::Raster {

class Rasterisierer {
public:
    struct Ziel {
        PixelFlaeche* Flaeche = nullptr;
        std::int32_t UrsprungX = 0;
        std::int32_t UrsprungY = 0;

        bool operator==(const Ziel&) const = default;
        std::string ToString() const;
    };

    using Maske = std::shared_ptr<std::vector<std::uint8_t>>;

    struct Eintrag {
        Graphics::DrawingCommandKind Art = Graphics::DrawingCommandKind::PushTransform;
        Graphics::Matrix Matrix;
        PixelRechteck Grenze;
        Rasterisierer::Ziel Ziel;
        Rasterisierer::Maske Maske;
        double Deckkraft = 1;
        std::unique_ptr<PixelFlaeche> Ebene;
        bool Wartet = false;
        Graphics::BlendMode Mischung = Graphics::BlendMode::Normal;
        std::shared_ptr<const Graphics::OpacityMask> Weich;
    };

    Rasterisierer();
    explicit Rasterisierer(std::shared_ptr<Glyphencache> cache);
    Rasterisierer(const Rasterisierer&) = delete;
    Rasterisierer& operator=(const Rasterisierer&) = delete;

    // Plays liste into ziel, touching no pixel outside bereich.
    // ArgumentNullException for "liste"/"ziel", ArgumentOutOfRangeException
    // for a scale that is not finite and positive.
    void Zeichne(const Graphics::DrawingList* liste, PixelFlaeche* ziel, PixelRechteck bereich, double skalierung);
    void LeereVorraete();

    // Pixel bounds of the points; false when there are none or they are empty.
    static bool Grenzen(const Konturen& konturen, PixelRechteck& grenzen) noexcept;
    // The contours are one axis-aligned rectangle whose corners are the
    // whole-pixel bounds grenzen: it covers exactly the pixels of grenzen.
    static bool GanzzahligesRechteck(const Konturen& konturen, PixelRechteck grenzen) noexcept;

    std::size_t Ebenenvorrat() const noexcept { return m_ebenen.size(); }
    std::size_t Maskenvorrat() const noexcept { return m_maskenAnzahl; }
    const std::shared_ptr<Glyphencache>& Cache() const noexcept { return m_cache; }

private:
    void Lege(Eintrag eintrag);
    void StelleHer(Eintrag& eintrag);
    void Raeume();
    Maske HoleMaske(std::size_t n);
    void GibMaskeFrei();
    // A missing geometry clips everything away.
    void Beschneide(const Graphics::PathGeometry* geometrie);
    std::unique_ptr<PixelFlaeche> HoleEbene(std::int32_t w, std::int32_t h);
    void GibEbeneFrei(std::unique_ptr<PixelFlaeche> ebene);
    void Materialisiere();
    void Verschmelze(const PixelFlaeche& ebene, PixelRechteck rect, Graphics::BlendMode modus,
        const std::vector<float>* werte, double deckkraft);
    std::vector<float> Maskenwerte(const Graphics::OpacityMask& maske, const Graphics::Matrix& matrix, PixelRechteck rect);

    void ZeichneGeometrie(const Graphics::DrawingCommand& c);
    bool Draussen(const Graphics::Rect& b, double rand) const noexcept;
    void ZeichneBild(const Graphics::DrawingCommand& c);
    void ZeichneGlyphen(const Graphics::GlyphRun& run, const Graphics::Brush& brush);
    bool ZeichneMaske(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift, std::int32_t glyphe,
        const Graphics::Matrix& glyphMatrix, const Abtaster& abtaster);
    // A cached glyph mask over rect (inside Grenze) in a solid colour.
    void MischeGlyphe(const GlyphMaske& m, PixelRechteck rect, std::int32_t px, std::int32_t py, const Farbwert& farbe);
    void ZeichneFarbig(const Graphics::Matrix& glyphMatrix, const Graphics::Brush& brush);
    void ZeichneFarbbild(const Graphics::Farbbild& bild, const Graphics::Matrix& glyphMatrix);

    // Fills the contours with a brush (brush space = pinselMatrix or the
    // current transform) or into a mask target.
    void Fuelle(const Konturen& konturen, std::int32_t regel, const Graphics::Brush* brush,
        std::vector<std::uint8_t>* maskenZiel, const Graphics::Matrix* pinselMatrix = nullptr);
    void Fuelle(const Konturen& konturen, std::int32_t regel, PixelRechteck rect, const Abtaster* abtaster,
        std::vector<std::uint8_t>* maskenZiel);
    std::int32_t LegeKantenAn(const Konturen& konturen);
    // Sorts the edge ids by the band of rect in which they become active;
    // returns the number of bands.
    std::int32_t Baender(PixelRechteck rect, std::int32_t anzahl);
    void SchreibeMaske(std::int32_t y, std::int32_t x, std::span<const float> deckung, std::vector<std::uint8_t>& ziel);
    void Mische(std::int32_t y, std::int32_t x, std::span<const float> deckung, const Abtaster& abtaster);
    // The runs of one coverage row starting at device column x; deckung
    // holds the values of the computed runs, indexed from x.
    void Mische(std::int32_t y, std::int32_t x, std::span<const Lauf> laeufe, const float* deckung, const Abtaster& abtaster);

    // Per call of Zeichne.
    PixelRechteck m_bereich;
    PixelRechteck m_grenze;
    Maske m_maske;
    Graphics::Matrix m_matrix;
    Ziel m_ziel;
    std::vector<Eintrag> m_stapel;
    std::size_t m_stapelAnzahl = 0;
    int m_wartende = 0;

    // Across calls.
    std::shared_ptr<Glyphencache> m_cache;
    std::vector<Maske> m_masken;
    std::size_t m_maskenAnzahl = 0;
    std::vector<std::unique_ptr<PixelFlaeche>> m_ebenen;
    std::vector<Graphics::Farbebene> m_farbebenen;
    Graphics::Farbbild m_farbbild;
    std::vector<float> m_zeile;
    Konturen m_konturen;
    Konturen m_umriss;
    Strichzieher m_strichzieher;
    Akkumulator m_akkumulator;
    std::vector<std::int32_t> m_kanteStart, m_kanteEnde;
    std::vector<float> m_kanteMinY, m_kanteMaxY;
    // Edge ids by the band in which they become active, ascending within
    // each band, and each band's end in that list.
    std::vector<std::int32_t> m_ids, m_baender;
    std::vector<std::int32_t> m_aktiv, m_gemischt;
    // The colours of a stretch of gradient pixels, here rather than on the
    // stack so that no row clears them first.
    std::array<Farbwert, 64> m_verlaufsfarben;
    // The opaque word of the last row colour filled (that colour is opaque,
    // so the all-zero start matches none).
    Farbwert m_wortFarbe;
    std::uint32_t m_wort = 0;
};

}
