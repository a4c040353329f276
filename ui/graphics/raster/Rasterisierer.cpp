#include "ui/graphics/raster/Rasterisierer.h"

#include "base/Bereinigung.h"
#include "ui/graphics/raster/Abflacher.h"
#include "ui/graphics/raster/Bandarbeiter.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/raster/Mischen.h"
#include "ui/graphics/raster/Mischmodi.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"
#include "ui/graphics/raster/Verlaufstabelle.h"

#include "base/Exception.h"
#include "base/RecordText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zerant::UI::Raster {

using Graphics::DrawingCommandKind;
using Graphics::Matrix;

namespace {

using Mischen::Kanal;
using Mischen::kEinDurch255;
using Mischen::kSchwelle;
constexpr std::int32_t kBand = 32;
constexpr std::size_t kMaxMaskenVorrat = 8;
constexpr std::size_t kMaxMaskeBytes = 16'777'216;
constexpr std::size_t kMaxEbenenVorrat = 8;
constexpr std::uint64_t kMaxEbenePixel = 8'388'608;

// A 1:1 image row at full coverage; source columns outside the image repeat
// its border pixels as every filter would.
[[gnu::noinline]] void KopiereBild(const Abtaster& a, std::int32_t x, std::int32_t y, std::uint32_t* ziel, std::size_t n,
    const Mischen::Funktionen& mischen) noexcept
{
    using Mischen::KopiereWort;
    const Bildstufe& s = *a.StufeA;
    const std::int64_t zeile = std::clamp<std::int64_t>(static_cast<std::int64_t>(y) + a.VersatzY, 0, s.Hoehe - 1);
    const std::uint32_t* quelle = s.Pixel.data() + static_cast<std::size_t>(zeile) * static_cast<std::size_t>(s.Breite);
    const std::int64_t erste = static_cast<std::int64_t>(x) + a.VersatzX;
    std::size_t i = 0;
    for (; i < n && erste + static_cast<std::int64_t>(i) < 0; ++i)
        KopiereWort(quelle[0], ziel[i]);
    const auto innen = static_cast<std::size_t>(std::clamp<std::int64_t>(s.Breite - erste, 0, static_cast<std::int64_t>(n)));
    if (i < innen) {
        // Source column erste + i onwards, all inside the image.
        const std::uint32_t* q = quelle + (erste + static_cast<std::int64_t>(i));
        if (s.Deckend)
            std::memcpy(ziel + i, q, (innen - i) * sizeof *ziel);
        else
            mischen.Kopiere(ziel + i, q, innen - i);
        i = innen;
    }
    for (; i < n; ++i)
        KopiereWort(quelle[s.Breite - 1], ziel[i]);
}

// Rows of one 1:1 image draw at full coverage, for the band workers.
struct Bildzeilen {
    const Abtaster* Quelle;
    std::uint32_t* Spalte; // column X of the target's top row
    std::ptrdiff_t Schritt;
    std::int32_t UrsprungY;
    std::int32_t X;
    std::size_t Breite;
    const Mischen::Funktionen* Mischung;
};

void KopiereBildzeilen(const void* daten, std::int32_t von, std::int32_t bis) noexcept
{
    const auto& z = *static_cast<const Bildzeilen*>(daten);
    for (std::int32_t y = von; y < bis; ++y)
        KopiereBild(*z.Quelle, z.X, y, z.Spalte + static_cast<std::ptrdiff_t>(y - z.UrsprungY) * z.Schritt, z.Breite,
            *z.Mischung);
}

// The blending variant, chosen once per process: Mische runs for every row
// of every fill, where asking for it each time shows.
const Mischen::Funktionen& Mischung() noexcept
{
    static const Mischen::Funktionen& gewaehlt = Mischen::Gewaehlt();
    return gewaehlt;
}

std::uint64_t Pixelzahl(const PixelFlaeche& f) noexcept
{
    return static_cast<std::uint64_t>(f.Breite()) * static_cast<std::uint64_t>(f.Hoehe());
}

// Float bound to int: stroke outlines can reach far beyond the flattener's
// +-1e7 (a miter tip under a huge limit), and the width of two clamped
// bounds must still fit in 32 bits.
std::int32_t Ganz(float v) noexcept
{
    if (std::isnan(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -1.0e9f, 1.0e9f));
}

}

std::string Rasterisierer::Ziel::ToString() const
{
    return RecordText("Ziel")
        .FeldText("Flaeche", Flaeche ? "PixelFlaeche" : "")
        .Feld("UrsprungX", UrsprungX)
        .Feld("UrsprungY", UrsprungY)
        .Str();
}

Rasterisierer::Rasterisierer()
    : Rasterisierer(std::make_shared<Glyphencache>())
{
}

Rasterisierer::Rasterisierer(std::shared_ptr<Glyphencache> cache)
    : m_stapel(16)
    , m_cache(std::move(cache))
    , m_masken(kMaxMaskenVorrat)
    , m_zeile(256)
    , m_kanteStart(256)
    , m_kanteEnde(256)
    , m_kanteMinY(256)
    , m_kanteMaxY(256)
    , m_ids(256)
    , m_baender(64)
    , m_aktiv(256)
    , m_gemischt(256)
{
    m_farbebenen.reserve(8);
}

bool Rasterisierer::Grenzen(const Konturen& k, PixelRechteck& g) noexcept
{
    g = {};
    if (k.Punktzahl() == 0)
        return false;
    const float* x = k.X();
    const float* y = k.Y();
    float minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    std::int32_t i = 1;
#if defined(__SSE2__)
    // Four lanes that each start from the first point and take
    // std::min(m, v) = v < m ? v : m as minps(v, m) does: a NaN point is
    // passed over and a NaN first point stays, in every lane as in one.
    // Bounds of whole pixels do not see the sign of a zero.
    __m128 kx = _mm_set1_ps(minX), hx = kx, ky = _mm_set1_ps(minY), hy = ky;
    for (; i + 4 <= k.Punktzahl(); i += 4) {
        const __m128 vx = _mm_loadu_ps(x + i), vy = _mm_loadu_ps(y + i);
        kx = _mm_min_ps(vx, kx);
        hx = _mm_max_ps(vx, hx);
        ky = _mm_min_ps(vy, ky);
        hy = _mm_max_ps(vy, hy);
    }
    alignas(16) float l[4][4];
    _mm_store_ps(l[0], kx);
    _mm_store_ps(l[1], hx);
    _mm_store_ps(l[2], ky);
    _mm_store_ps(l[3], hy);
    for (int j = 0; j < 4; ++j) {
        minX = std::min(minX, l[0][j]);
        maxX = std::max(maxX, l[1][j]);
        minY = std::min(minY, l[2][j]);
        maxY = std::max(maxY, l[3][j]);
    }
#endif
    for (; i < k.Punktzahl(); ++i) {
        minX = std::min(minX, x[i]);
        maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    }
    const std::int32_t gx = Ganz(std::floor(minX)), gy = Ganz(std::floor(minY));
    g = { gx, gy, Ganz(std::ceil(maxX)) - gx, Ganz(std::ceil(maxY)) - gy };
    return g.Breite > 0 && g.Hoehe > 0;
}

void Rasterisierer::Zeichne(
    const Graphics::DrawingList* liste, PixelFlaeche* ziel, PixelRechteck bereich, double skalierung)
{
    if (liste == nullptr)
        throw ArgumentNullException("liste");
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    if (!std::isfinite(skalierung) || !(skalierung > 0))
        throw ArgumentOutOfRangeException("skalierung", "Die Skalierung muss endlich und grösser als 0 sein.");
    Raeume();
    m_bereich = bereich.Schnitt(ziel->Gesamt());
    if (m_bereich.IstLeer())
        return;
    m_grenze = m_bereich;
    m_matrix = Matrix::CreateScale(skalierung, skalierung);
    m_ziel = { ziel, 0, 0 };
    m_maske = nullptr;
    const auto raeumen = BeimVerlassen([this] { Raeume(); });
    for (const Graphics::DrawingCommand& c : liste->Commands()) {
        switch (c.Kind) {
        case DrawingCommandKind::DrawGeometry:
            ZeichneGeometrie(c);
            break;
        case DrawingCommandKind::PushTransform: {
            Eintrag e;
            e.Art = c.Kind;
            Lege(std::move(e));
            m_matrix = c.Transform * m_matrix;
            break;
        }
        case DrawingCommandKind::PushClip: {
            Eintrag e;
            e.Art = c.Kind;
            Lege(std::move(e));
            Beschneide(c.Geometry.get());
            break;
        }
        case DrawingCommandKind::PushOpacity:
        case DrawingCommandKind::PushBlendMode:
        case DrawingCommandKind::PushOpacityMask: {
            Eintrag e;
            e.Art = c.Kind;
            e.Deckkraft = c.Opacity;
            e.Mischung = c.Blend;
            e.Weich = c.Mask;
            e.Wartet = !m_grenze.IstLeer();
            if (e.Wartet)
                ++m_wartende;
            Lege(std::move(e));
            break;
        }
        case DrawingCommandKind::Pop:
            // Lists closed by the recorder are balanced; an extra Pop is ignored.
            if (m_stapelAnzahl > 0) {
                Eintrag e = std::move(m_stapel[--m_stapelAnzahl]);
                m_stapel[m_stapelAnzahl] = Eintrag {};
                StelleHer(e);
            }
            break;
        case DrawingCommandKind::DrawGlyphRun:
            if (c.GlyphRun && c.Brush)
                ZeichneGlyphen(*c.GlyphRun, *c.Brush);
            break;
        case DrawingCommandKind::DrawImage:
            ZeichneBild(c);
            break;
        default:
            break;
        }
    }
}

void Rasterisierer::Lege(Eintrag e)
{
    e.Matrix = m_matrix;
    e.Grenze = m_grenze;
    e.Ziel = m_ziel;
    e.Maske = m_maske;
    if (m_stapelAnzahl == m_stapel.size())
        m_stapel.resize(2 * m_stapel.size());
    m_stapel[m_stapelAnzahl++] = std::move(e);
}

void Rasterisierer::StelleHer(Eintrag& e)
{
    switch (e.Art) {
    case DrawingCommandKind::PushTransform:
        m_matrix = e.Matrix;
        break;
    case DrawingCommandKind::PushClip:
        GibMaskeFrei();
        m_maske = e.Maske;
        m_grenze = e.Grenze;
        break;
    default:
        if (e.Ebene) {
            m_ziel = e.Ziel;
            std::vector<float> werte;
            if (e.Weich)
                werte = Maskenwerte(*e.Weich, e.Matrix, e.Grenze);
            Verschmelze(*e.Ebene, e.Grenze, e.Mischung, e.Weich ? &werte : nullptr, e.Deckkraft);
            GibEbeneFrei(std::move(e.Ebene));
        } else if (e.Wartet) {
            --m_wartende;
        }
        break;
    }
}

void Rasterisierer::Raeume()
{
    while (m_stapelAnzahl > 0) {
        Eintrag e = std::move(m_stapel[--m_stapelAnzahl]);
        m_stapel[m_stapelAnzahl] = Eintrag {};
        if (e.Art == DrawingCommandKind::PushClip) {
            GibMaskeFrei();
            m_maske = e.Maske;
        } else if (e.Ebene) {
            GibEbeneFrei(std::move(e.Ebene));
        }
    }
    m_wartende = 0;
    GibMaskeFrei();
}

void Rasterisierer::LeereVorraete()
{
    m_ebenen.clear();
    for (Maske& m : m_masken)
        m = nullptr;
    m_maskenAnzahl = 0;
    if (m_cache)
        m_cache->Leere();
}

Rasterisierer::Maske Rasterisierer::HoleMaske(std::size_t n)
{
    std::size_t beste = m_maskenAnzahl;
    for (std::size_t i = 0; i < m_maskenAnzahl; ++i) {
        if (m_masken[i]->size() >= n && (beste == m_maskenAnzahl || m_masken[i]->size() < m_masken[beste]->size()))
            beste = i;
    }
    if (beste == m_maskenAnzahl)
        return std::make_shared<std::vector<std::uint8_t>>(n);
    Maske m = std::move(m_masken[beste]);
    m_masken[beste] = std::move(m_masken[m_maskenAnzahl - 1]);
    m_masken[--m_maskenAnzahl] = nullptr;
    return m;
}

void Rasterisierer::GibMaskeFrei()
{
    Maske m = std::move(m_maske);
    m_maske = nullptr;
    // A rectangular clip keeps the outer mask, which is still in use.
    if (!m || m.use_count() > 1 || m->size() > kMaxMaskeBytes)
        return;
    if (m_maskenAnzahl < kMaxMaskenVorrat) {
        m_masken[m_maskenAnzahl++] = std::move(m);
        return;
    }
    std::size_t kleinste = 0;
    for (std::size_t i = 1; i < m_maskenAnzahl; ++i) {
        if (m_masken[i]->size() < m_masken[kleinste]->size())
            kleinste = i;
    }
    if (m_masken[kleinste]->size() < m->size())
        m_masken[kleinste] = std::move(m);
}

void Rasterisierer::Beschneide(const Graphics::PathGeometry* geometrie)
{
    PixelRechteck grenzen;
    const bool flach = geometrie && Abflacher::Flache(*geometrie, m_matrix, m_konturen) && Grenzen(m_konturen, grenzen);
    // On whole pixels a rectangle's mask would be 255 inside and 0 outside,
    // which the bounds alone say: no mask is drawn, the outer one stays.
    if (flach && GanzzahligesRechteck(m_konturen, grenzen)) {
        m_grenze = grenzen.Schnitt(m_grenze);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(m_bereich.Breite) * static_cast<std::size_t>(m_bereich.Hoehe);
    Maske neu = HoleMaske(n);
    std::fill_n(neu->begin(), n, std::uint8_t { 0 });
    if (flach) {
        Fuelle(m_konturen, static_cast<std::int32_t>(geometrie->FillRule()), nullptr, neu.get());
        m_grenze = grenzen.Schnitt(m_grenze);
    } else {
        m_grenze = {};
    }
    m_maske = std::move(neu);
}

std::unique_ptr<PixelFlaeche> Rasterisierer::HoleEbene(std::int32_t w, std::int32_t h)
{
    std::size_t beste = m_ebenen.size();
    for (std::size_t i = 0; i < m_ebenen.size(); ++i) {
        const PixelFlaeche& f = *m_ebenen[i];
        if (f.Breite() >= w && f.Hoehe() >= h
            && (beste == m_ebenen.size() || Pixelzahl(f) < Pixelzahl(*m_ebenen[beste])))
            beste = i;
    }
    if (beste == m_ebenen.size())
        return std::make_unique<PixelFlaeche>(w, h);
    std::unique_ptr<PixelFlaeche> f = std::move(m_ebenen[beste]);
    m_ebenen.erase(m_ebenen.begin() + static_cast<std::ptrdiff_t>(beste));
    std::fill_n(f->Pixel().begin(), static_cast<std::size_t>(f->Breite()) * static_cast<std::size_t>(h), 0u);
    return f;
}

void Rasterisierer::GibEbeneFrei(std::unique_ptr<PixelFlaeche> ebene)
{
    if (!ebene || Pixelzahl(*ebene) > kMaxEbenePixel)
        return;
    if (m_ebenen.size() >= kMaxEbenenVorrat) {
        std::size_t kleinste = 0;
        for (std::size_t i = 1; i < m_ebenen.size(); ++i) {
            if (Pixelzahl(*m_ebenen[i]) < Pixelzahl(*m_ebenen[kleinste]))
                kleinste = i;
        }
        if (Pixelzahl(*m_ebenen[kleinste]) < Pixelzahl(*ebene))
            m_ebenen[kleinste] = std::move(ebene);
        return;
    }
    m_ebenen.push_back(std::move(ebene));
}

void Rasterisierer::Materialisiere()
{
    for (std::size_t i = 0; i < m_stapelAnzahl && m_wartende > 0; ++i) {
        Eintrag& e = m_stapel[i];
        if (!e.Wartet)
            continue;
        e.Ebene = HoleEbene(e.Grenze.Breite, e.Grenze.Hoehe);
        e.Ziel = m_ziel;
        e.Wartet = false;
        --m_wartende;
        m_ziel = { e.Ebene.get(), e.Grenze.X, e.Grenze.Y };
    }
}

void Rasterisierer::Verschmelze(const PixelFlaeche& ebene, PixelRechteck rect, Graphics::BlendMode modus,
    const std::vector<float>* werte, double deckkraft)
{
    const float opazitaet = static_cast<float>(deckkraft);
    const auto quelle = ebene.Pixel();
    auto ziel = m_ziel.Flaeche->Pixel();
    const auto zb = static_cast<std::size_t>(m_ziel.Flaeche->Breite());
    if (modus == Graphics::BlendMode::Normal && !werte) {
        // A plain opacity layer: whole rows at a time.
        if (!(opazitaet > 0))
            return;
        const Mischen::Funktionen& mischen = Mischung();
        for (std::int32_t y = rect.Y; y < rect.Unten(); ++y)
            mischen.Ebene(ziel.data() + static_cast<std::size_t>(y - m_ziel.UrsprungY) * zb
                    + static_cast<std::size_t>(rect.X - m_ziel.UrsprungX),
                quelle.data() + static_cast<std::size_t>(y - rect.Y) * static_cast<std::size_t>(ebene.Breite()),
                static_cast<std::size_t>(rect.Breite), kEinDurch255 * opazitaet);
        return;
    }
    for (std::int32_t y = rect.Y; y < rect.Unten(); ++y) {
        for (std::int32_t x = rect.X; x < rect.Rechts(); ++x) {
            const std::uint32_t s = quelle[static_cast<std::size_t>(y - rect.Y) * static_cast<std::size_t>(ebene.Breite())
                + static_cast<std::size_t>(x - rect.X)];
            if (s == 0)
                continue;
            const float h = werte ? (*werte)[static_cast<std::size_t>(y - rect.Y) * static_cast<std::size_t>(rect.Breite)
                                        + static_cast<std::size_t>(x - rect.X)]
                    * opazitaet
                                  : opazitaet;
            if (!(h > 0))
                continue;
            const float f = kEinDurch255 * h;
            const float r = static_cast<float>(s >> 16 & 255) * f, g = static_cast<float>(s >> 8 & 255) * f,
                        b = static_cast<float>(s & 255) * f, a = static_cast<float>(s >> 24) * f;
            std::uint32_t& d = ziel[static_cast<std::size_t>(y - m_ziel.UrsprungY) * zb
                + static_cast<std::size_t>(x - m_ziel.UrsprungX)];
            if (modus == Graphics::BlendMode::Normal)
                d = Mischen::Ueber(d, { r, g, b, a }, 1);
            else
                d = Mischmodi::Mische(d, modus, r, g, b, a);
        }
    }
}

std::vector<float> Rasterisierer::Maskenwerte(
    const Graphics::OpacityMask& maske, const Matrix& matrix, PixelRechteck rect)
{
    std::unique_ptr<PixelFlaeche> scratch = HoleEbene(rect.Breite, rect.Hoehe);
    std::vector<float> werte(static_cast<std::size_t>(rect.Breite) * static_cast<std::size_t>(rect.Hoehe));
    const auto freigeben = BeimVerlassen([&] { GibEbeneFrei(std::move(scratch)); });
    if (maske.Zeichnung()) {
        Graphics::DrawingContext dc;
        dc.PushTransform(matrix * Matrix::CreateTranslation(-rect.X, -rect.Y));
        dc.DrawDrawing(maske.Zeichnung());
        dc.Pop();
        const auto liste = dc.Close();
        Rasterisierer innen(m_cache);
        innen.Zeichne(liste.get(), scratch.get(), { 0, 0, rect.Breite, rect.Hoehe }, 1.0);
    }
    const auto px = scratch->Pixel();
    for (std::int32_t y = 0; y < rect.Hoehe; ++y) {
        for (std::int32_t x = 0; x < rect.Breite; ++x) {
            const std::uint32_t p
                = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(scratch->Breite()) + static_cast<std::size_t>(x)];
            werte[static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.Breite) + static_cast<std::size_t>(x)]
                = maske.Luminanz() ? (static_cast<float>(p >> 16 & 255) * 0.3f + static_cast<float>(p >> 8 & 255) * 0.59f
                                         + static_cast<float>(p & 255) * 0.11f)
                        / 255
                                   : static_cast<float>(p >> 24) / 255;
        }
    }
    return werte;
}

bool Rasterisierer::Draussen(const Graphics::Rect& b, double rand) const noexcept
{
    if (m_grenze.IstLeer())
        return true;
    if (!(std::isfinite(b.X) && std::isfinite(b.Y) && std::isfinite(b.Width) && std::isfinite(b.Height)))
        return false;
    // Grown in the command's own units, so a stretching transform widens the
    // stroke's margin as it widens the stroke.
    const Graphics::Rect g
        = m_matrix.TransformBounds({b.X - rand, b.Y - rand, b.Width + 2 * rand, b.Height + 2 * rand});
    const double l = g.X, o = g.Y, r = g.Right(), u = g.Bottom();
    // One pixel for the antialiased edge.
    return r + 1 <= m_grenze.X || u + 1 <= m_grenze.Y || l - 1 >= m_grenze.X + m_grenze.Breite
        || o - 1 >= m_grenze.Y + m_grenze.Hoehe;
}

void Rasterisierer::ZeichneGeometrie(const Graphics::DrawingCommand& c)
{
    const bool strich = c.Pen && c.Pen->Thickness() > 0;
    if (!c.Geometry || (!c.Brush && !strich))
        return;
    // Commands wholly outside the clip (most of a large list when a small
    // area is redrawn) are not flattened at all. A miter reaches at most
    // half the thickness times the limit past the outline.
    if (Draussen(c.Geometry->Grenzen(), strich ? c.Pen->Thickness() * std::max(c.Pen->MiterLimit(), 2.0) : 0))
        return;
    if (!Abflacher::Flache(*c.Geometry, m_matrix, m_konturen))
        return;
    if (c.Brush)
        Fuelle(m_konturen, static_cast<std::int32_t>(c.Geometry->FillRule()), c.Brush.get(), nullptr);
    if (strich) {
        const double breite = c.Pen->Thickness() * std::sqrt(std::abs(m_matrix.Determinant()));
        m_strichzieher.Erzeuge(m_konturen, *c.Pen, m_umriss, breite);
        if (c.Pen->Brush())
            Fuelle(m_umriss, 1, c.Pen->Brush().get(), nullptr);
    }
}

void Rasterisierer::ZeichneBild(const Graphics::DrawingCommand& c)
{
    const auto* bild = dynamic_cast<const Graphics::BitmapSource*>(c.Image.get());
    if (!bild || !c.Geometry || Draussen(c.Geometry->Grenzen(), 0)
        || !Abflacher::Flache(*c.Geometry, m_matrix, m_konturen))
        return;
    PixelRechteck grenzen;
    Grenzen(m_konturen, grenzen);
    const PixelRechteck rect = grenzen.Schnitt(m_grenze);
    if (rect.IstLeer())
        return;
    // Drawn at its pixel size and on whole pixels the scale is exactly 1,
    // which 1 / w * w need not be (w = 850): one width in nine would miss
    // the 1:1 copy. Anywhere else the product stays as it was.
    const Matrix& t = c.Transform;
    Abtaster abtaster;
    const bool pixelgross = t.M11 == bild->PixelWidth() && t.M22 == bild->PixelHeight() && t.M12 == 0 && t.M21 == 0
        && Abtaster::ErzeugeBild(*bild, Matrix { 1, 0, 0, 1, t.OffsetX, t.OffsetY } * m_matrix, c.Scaling, abtaster)
        && abtaster.Ganzzahlig;
    if (!pixelgross
        && !Abtaster::ErzeugeBild(*bild,
            Matrix::CreateScale(1.0 / bild->PixelWidth(), 1.0 / bild->PixelHeight()) * t * m_matrix, c.Scaling,
            abtaster))
        return;
    // A large 1:1 copy straight into the target, no clip mask and no layer
    // open or pending: the rows Fuelle would copy one by one go to the band
    // workers, the same bytes.
    if (abtaster.Ganzzahlig && !m_maske && m_wartende == 0 && (m_stapelAnzahl == 0 || m_stapel[0].Ziel == m_ziel)
        && static_cast<std::uint64_t>(rect.Breite) * static_cast<std::uint64_t>(rect.Hoehe) >= Bandarbeiter::kAbPixel
        && GanzzahligesRechteck(m_konturen, grenzen)) {
        PixelFlaeche& flaeche = *m_ziel.Flaeche;
        const Bildzeilen zeilen { &abtaster, flaeche.Pixel().data() + (rect.X - m_ziel.UrsprungX), flaeche.Breite(),
            m_ziel.UrsprungY, rect.X, static_cast<std::size_t>(rect.Breite), &Mischung() };
        Bandarbeiter::Verteile({ KopiereBildzeilen, &zeilen, rect.Y, rect.Unten() });
        return;
    }
    Fuelle(m_konturen, 1, rect, &abtaster, nullptr);
}

bool Rasterisierer::GanzzahligesRechteck(const Konturen& k, PixelRechteck grenzen) noexcept
{
    if (k.Liste().size() != 1 || k.Liste()[0].Anzahl != 4 || k.Punktzahl() != 4)
        return false;
    const float* x = k.X();
    const float* y = k.Y();
    const auto links = static_cast<float>(grenzen.X), rechts = static_cast<float>(grenzen.X + grenzen.Breite);
    const auto oben = static_cast<float>(grenzen.Y), unten = static_cast<float>(grenzen.Y + grenzen.Hoehe);
    // All four corners of the bounds (whole numbers there), neighbours
    // differing in x or in y alone: the rectangle itself, either way round.
    unsigned ecken = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if ((x[i] != links && x[i] != rechts) || (y[i] != oben && y[i] != unten) || (x[i] == x[j]) == (y[i] == y[j]))
            return false;
        ecken |= 1u << ((x[i] == links ? 0 : 1) + (y[i] == oben ? 0 : 2));
    }
    return ecken == 15 && std::abs(static_cast<double>(grenzen.X) + grenzen.Breite) < 16'777'216
        && std::abs(static_cast<double>(grenzen.Y) + grenzen.Hoehe) < 16'777'216 && std::abs(grenzen.X) < 16'777'216
        && std::abs(grenzen.Y) < 16'777'216;
}

void Rasterisierer::ZeichneGlyphen(const Graphics::GlyphRun& run, const Graphics::Brush& brush)
{
    const auto& schrift = run.Typeface();
    const std::int32_t upem = schrift->EinheitenJeEm();
    if (upem < 1)
        return;
    const bool cachePfad = m_cache && m_matrix.M12 == 0 && m_matrix.M21 == 0;
    Abtaster abtaster;
    if (cachePfad && !Abtaster::Erzeuge(&brush, m_matrix, abtaster))
        return;
    const double pixelJeEm = run.EmSize() * std::sqrt(std::abs(m_matrix.Determinant()));
    const double s = run.EmSize() / upem;
    const auto glyphen = run.GlyphIndices();
    const auto positionen = run.Positions();
    const bool farbig = schrift->HatFarbglyphen();
    // The scale part is the same for every glyph of the run; only the
    // offsets differ, computed as the full product would.
    Matrix glyphMatrix = Matrix { s, 0, 0, -s, 0, 0 } * m_matrix;
    for (std::size_t i = 0; i < glyphen.size(); ++i) {
        const double gx = run.OriginX() + positionen[i].X, gy = run.OriginY() + positionen[i].Y;
        glyphMatrix.OffsetX = gx * m_matrix.M11 + gy * m_matrix.M21 + m_matrix.OffsetX;
        glyphMatrix.OffsetY = gx * m_matrix.M12 + gy * m_matrix.M22 + m_matrix.OffsetY;
        if (farbig) {
            if (schrift->TryGetFarbebenen(glyphen[i], m_farbebenen)) {
                ZeichneFarbig(glyphMatrix, brush);
                continue;
            }
            if (schrift->TryGetFarbbild(glyphen[i], m_farbbild, pixelJeEm) && m_farbbild.Bild) {
                ZeichneFarbbild(m_farbbild, glyphMatrix);
                continue;
            }
        }
        if (cachePfad && ZeichneMaske(schrift, glyphen[i], glyphMatrix, abtaster))
            continue;
        std::shared_ptr<const Graphics::PathGeometry> umriss;
        if (schrift->TryGetGlyphOutline(glyphen[i], umriss) && umriss
            && Abflacher::Flache(*umriss, glyphMatrix, m_konturen))
            Fuelle(m_konturen, 1, &brush, nullptr);
    }
}

bool Rasterisierer::ZeichneMaske(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift, std::int32_t glyphe,
    const Matrix& glyphMatrix, const Abtaster& abtaster)
{
    const double ox = glyphMatrix.OffsetX, oy = glyphMatrix.OffsetY;
    if (!(std::abs(ox) <= 10'000'000) || !(std::abs(oy) <= 10'000'000))
        return false;
    // std::floor is a library call without SSE4.1; within the bounds above
    // truncating and stepping down gives the same whole numbers.
    const auto abgerundet = [](double v) noexcept {
        const auto i = static_cast<std::int32_t>(v);
        return v < i ? i - 1 : i;
    };
    const std::int32_t q = abgerundet(ox * 4 + 0.5);
    const std::int32_t px = q >> 2;
    const std::int32_t stufe = q & 3;
    const std::int32_t py = abgerundet(oy + 0.5);
    const GlyphMaske* m = m_cache->Hole(schrift, glyphe, stufe, glyphMatrix.M11, glyphMatrix.M22);
    if (!m)
        return false;
    if (m->Breite == 0)
        return true;
    const PixelRechteck rect = PixelRechteck { px + m->X, py + m->Y, m->Breite, m->Hoehe }.Schnitt(m_grenze);
    if (rect.IstLeer())
        return true;
    const auto breite = static_cast<std::size_t>(rect.Breite);
    if (abtaster.Art == Abtaster::Einfarbig) {
        MischeGlyphe(*m, rect, px, py, abtaster.Farbe);
        return true;
    }
    if (m_zeile.size() < breite)
        m_zeile = std::vector<float>(breite);
    // The mask may be released by the next lookup; copy each row first.
    for (std::int32_t y = rect.Y; y < rect.Unten(); ++y) {
        const std::size_t zeile = static_cast<std::size_t>(y - py - m->Y) * static_cast<std::size_t>(m->Breite);
        for (std::size_t j = 0; j < breite; ++j)
            m_zeile[j] = static_cast<float>(m->Maske[zeile + static_cast<std::size_t>(rect.X - px - m->X) + j]) * kEinDurch255;
        Mische(y, rect.X, std::span<const float>(m_zeile).first(breite), abtaster);
    }
    return true;
}

void Rasterisierer::MischeGlyphe(const GlyphMaske& m, PixelRechteck rect, std::int32_t px, std::int32_t py, const Farbwert& farbe)
{
    // What Mische does with the mask rows as coverage, without the rows.
    if (m_wartende > 0)
        Materialisiere();
    PixelFlaeche& flaeche = *m_ziel.Flaeche;
    const std::int32_t y = rect.Y;
    const std::uint8_t* quelle = m.Maske.data() + static_cast<std::ptrdiff_t>(y - py - m.Y) * m.Breite + (rect.X - px - m.X);
    std::uint32_t* zeile = flaeche.Pixel().data()
        + static_cast<std::ptrdiff_t>(y - m_ziel.UrsprungY) * flaeche.Breite() + (rect.X - m_ziel.UrsprungX);
    const std::uint8_t* maske = m_maske ? m_maske->data()
            + static_cast<std::ptrdiff_t>(y - m_bereich.Y) * m_bereich.Breite + (rect.X - m_bereich.X)
                                        : nullptr;
    Mischung().Bytefeld(zeile, flaeche.Breite(), static_cast<std::size_t>(rect.Breite),
        static_cast<std::size_t>(rect.Hoehe), farbe, quelle, m.Breite, maske, m_bereich.Breite);
}

void Rasterisierer::ZeichneFarbig(const Matrix& glyphMatrix, const Graphics::Brush& brush)
{
    for (const Graphics::Farbebene& ebene : m_farbebenen) {
        if (!ebene.Umriss)
            continue;
        const Matrix ebenenMatrix = ebene.Transform * glyphMatrix;
        if (!Abflacher::Flache(*ebene.Umriss, ebenenMatrix, m_konturen))
            continue;
        if (ebene.Pinsel)
            Fuelle(m_konturen, 1, ebene.Pinsel.get(), nullptr, &ebenenMatrix);
        else
            Fuelle(m_konturen, 1, &brush, nullptr);
    }
}

void Rasterisierer::ZeichneFarbbild(const Graphics::Farbbild& farbbild, const Matrix& glyphMatrix)
{
    const Graphics::Rect lage = farbbild.Lage;
    const auto rechteck = Graphics::PathGeometry::Rectangle(lage.X, lage.Y, lage.Width, lage.Height);
    if (!Abflacher::Flache(*rechteck, glyphMatrix, m_konturen))
        return;
    PixelRechteck grenzen;
    Grenzen(m_konturen, grenzen);
    const PixelRechteck rect = grenzen.Schnitt(m_grenze);
    if (rect.IstLeer())
        return;
    const Graphics::BitmapSource& bild = *farbbild.Bild;
    const Matrix bildMatrix = Matrix { lage.Width / bild.PixelWidth(), 0, 0, -lage.Height / bild.PixelHeight(), lage.X,
                                  lage.Y + lage.Height }
        * glyphMatrix;
    Abtaster abtaster;
    if (Abtaster::ErzeugeBild(bild, bildMatrix, Graphics::BitmapScalingMode::HighQuality, abtaster))
        Fuelle(m_konturen, 1, rect, &abtaster, nullptr);
}

void Rasterisierer::Fuelle(const Konturen& konturen, std::int32_t regel, const Graphics::Brush* brush,
    std::vector<std::uint8_t>* maskenZiel, const Matrix* pinselMatrix)
{
    PixelRechteck grenzen;
    if (!Grenzen(konturen, grenzen))
        return;
    const PixelRechteck rect = grenzen.Schnitt(m_grenze);
    if (rect.IstLeer())
        return;
    if (maskenZiel) {
        Fuelle(konturen, regel, rect, nullptr, maskenZiel);
        return;
    }
    Abtaster abtaster;
    if (!Abtaster::Erzeuge(brush, pinselMatrix ? *pinselMatrix : m_matrix, abtaster))
        return;
    Fuelle(konturen, regel, rect, &abtaster, nullptr);
}

std::int32_t Rasterisierer::LegeKantenAn(const Konturen& konturen)
{
    std::size_t punkte = 0;
    for (const Kontur& k : konturen.Liste())
        punkte += static_cast<std::size_t>(k.Anzahl);
    const std::size_t kapazitaet = m_kanteStart.size();
    std::size_t neu = 0;
    // After a very large fill the memory is given back, but never below
    // what this fill needs.
    if (kapazitaet > 65'536 && punkte <= 16'384)
        neu = std::max<std::size_t>(4096, punkte);
    else if (kapazitaet < punkte)
        neu = std::max(punkte, 2 * kapazitaet);
    if (neu != 0) {
        for (auto* v : { &m_kanteStart, &m_kanteEnde, &m_ids, &m_aktiv, &m_gemischt })
            *v = std::vector<std::int32_t>(neu);
        for (auto* v : { &m_kanteMinY, &m_kanteMaxY })
            *v = std::vector<float>(neu);
    }
    const float* x = konturen.X();
    const float* y = konturen.Y();
    std::int32_t anzahl = 0;
    for (const Kontur& k : konturen.Liste()) {
        for (std::int32_t j = 0; j < k.Anzahl; ++j) {
            const std::int32_t a = k.Start + j, b = j + 1 == k.Anzahl ? k.Start : a + 1;
            // Horizontal edges add nothing; the accumulator would drop them.
            // Every edge is written at the next place, which only a kept one
            // takes: outlines of pixel-aligned shapes mix horizontal and other
            // edges too irregularly for a branch (the table holds a place for
            // every point).
            const int nan = static_cast<int>(std::isnan(x[a])) | static_cast<int>(std::isnan(y[a]))
                | static_cast<int>(std::isnan(x[b])) | static_cast<int>(std::isnan(y[b]));
            const int waagerecht = static_cast<int>(y[a] == y[b]);
            const auto id = static_cast<std::size_t>(anzahl);
            m_kanteStart[id] = a;
            m_kanteEnde[id] = b;
            m_kanteMinY[id] = std::min(y[a], y[b]);
            m_kanteMaxY[id] = std::max(y[a], y[b]);
            anzahl += 1 - (nan | waagerecht);
        }
    }
    return anzahl;
}

std::int32_t Rasterisierer::Baender(PixelRechteck rect, std::int32_t anzahl)
{
    const std::int32_t baender = (rect.Hoehe + kBand - 1) / kBand;
    if (m_baender.size() < static_cast<std::size_t>(baender))
        m_baender = std::vector<std::int32_t>(std::max(static_cast<std::size_t>(baender), 2 * m_baender.size()));
    std::fill_n(m_baender.begin(), baender, 0);
    // The band in which an edge becomes active: the first whose bottom, as a
    // single-precision value, lies below the edge's smaller y. baender for
    // an edge below the rectangle.
    const auto unten = [&](std::int32_t band) {
        return static_cast<float>(static_cast<std::int64_t>(rect.Y) + std::min<std::int64_t>(
                   static_cast<std::int64_t>(band + 1) * kBand, rect.Hoehe));
    };
    const auto band = [&](float minY) {
        const double schaetzung = (static_cast<double>(minY) - rect.Y) / kBand;
        std::int32_t b = schaetzung <= 0 ? 0 : schaetzung >= baender ? baender : static_cast<std::int32_t>(schaetzung);
        while (b > 0 && minY < unten(b - 1))
            --b;
        while (b < baender && !(minY < unten(b)))
            ++b;
        return b;
    };
    if (baender == 1) {
        // Every edge above the bottom becomes active in the only band.
        const float grund = unten(0);
        std::int32_t n = 0;
        for (std::int32_t id = 0; id < anzahl; ++id) {
            if (m_kanteMinY[static_cast<std::size_t>(id)] < grund)
                m_ids[static_cast<std::size_t>(n++)] = id;
        }
        m_baender[0] = n;
        return 1;
    }
    // m_gemischt holds each edge's band until the merges need it.
    for (std::int32_t id = 0; id < anzahl; ++id) {
        const std::int32_t b = band(m_kanteMinY[static_cast<std::size_t>(id)]);
        m_gemischt[static_cast<std::size_t>(id)] = b;
        if (b < baender)
            ++m_baender[static_cast<std::size_t>(b)];
    }
    // Starts of the bands, then each edge at its band's next place: the
    // starts become the ends, and ids stay ascending within a band.
    std::int32_t summe = 0;
    for (std::int32_t b = 0; b < baender; ++b)
        summe += std::exchange(m_baender[static_cast<std::size_t>(b)], summe);
    for (std::int32_t id = 0; id < anzahl; ++id) {
        const std::int32_t b = m_gemischt[static_cast<std::size_t>(id)];
        if (b < baender)
            m_ids[static_cast<std::size_t>(m_baender[static_cast<std::size_t>(b)]++)] = id;
    }
    return baender;
}

void Rasterisierer::Fuelle(const Konturen& konturen, std::int32_t regel, PixelRechteck rect, const Abtaster* abtaster,
    std::vector<std::uint8_t>* maskenZiel)
{
    const auto breite = static_cast<std::size_t>(rect.Breite);
    // A rectangle on whole pixels covers every pixel of rect exactly once,
    // under either rule: one run of coverage 1 per row, no scan conversion.
    PixelRechteck grenzen;
    if (!maskenZiel && konturen.Punktzahl() == 4 && Grenzen(konturen, grenzen) && GanzzahligesRechteck(konturen, grenzen)) {
        const Lauf voll { 0, rect.Breite, 1, true };
        for (std::int32_t y = rect.Y; y < rect.Unten(); ++y)
            Mische(y, rect.X, std::span<const Lauf>(&voll, 1), nullptr, *abtaster);
        return;
    }
    if (m_zeile.size() < breite)
        m_zeile = std::vector<float>(breite);
    const float* px = konturen.X();
    const float* py = konturen.Y();
    const float links = static_cast<float>(rect.X);
    const auto deckeZeilen = [&](std::int32_t y, std::int32_t zeilen) {
        for (std::int32_t r = 0; r < zeilen; ++r) {
            const std::span<float> deckung = std::span<float>(m_zeile).first(breite);
            if (maskenZiel) {
                m_akkumulator.Deckung(r, regel, deckung);
                SchreibeMaske(y + r, rect.X, deckung, *maskenZiel);
            } else {
                Mische(y + r, rect.X, m_akkumulator.Laeufe(r, regel, deckung), deckung.data(), *abtaster);
            }
        }
    };
    if (rect.Hoehe <= kBand) {
        // One band (a button, a stroked outline, a glyph): every edge in
        // outline order is what the band's active list would hold. The
        // accumulator itself drops the horizontal, NaN and outside ones.
        const auto oben = static_cast<float>(rect.Y);
        m_akkumulator.Beginne(rect.Breite, rect.Hoehe);
        for (const Kontur& k : konturen.Liste()) {
            for (std::int32_t j = 0; j < k.Anzahl; ++j) {
                const auto a = static_cast<std::size_t>(k.Start + j);
                const auto b = static_cast<std::size_t>(j + 1 == k.Anzahl ? k.Start : k.Start + j + 1);
                m_akkumulator.Kante(px[a] - links, py[a] - oben, px[b] - links, py[b] - oben);
            }
        }
        deckeZeilen(rect.Y, rect.Hoehe);
        return;
    }
    const std::int32_t anzahl = LegeKantenAn(konturen);
    const std::int32_t baender = Baender(rect, anzahl);
    std::size_t aktiv = 0;
    for (std::int32_t band = 0; band < baender; ++band) {
        const std::int32_t y = rect.Y + band * kBand;
        const std::int32_t zeilen = std::min(kBand, rect.Unten() - y);
        m_akkumulator.Beginne(rect.Breite, zeilen);
        // The active list stays in ascending id order: edges are accumulated in
        // table order within a band, so sums do not depend on the order in
        // which edges become active. The survivors of the last band and the
        // newcomers of this one are both ascending and are merged.
        const auto oben = static_cast<float>(y);
        std::size_t behalten = 0;
        for (std::size_t i = 0; i < aktiv; ++i) {
            if (m_kanteMaxY[static_cast<std::size_t>(m_aktiv[i])] > oben)
                m_aktiv[behalten++] = m_aktiv[i];
        }
        const std::size_t alt = behalten;
        const auto bis = static_cast<std::size_t>(m_baender[static_cast<std::size_t>(band)]);
        for (auto i = static_cast<std::size_t>(band == 0 ? 0 : m_baender[static_cast<std::size_t>(band) - 1]); i < bis; ++i) {
            const std::int32_t id = m_ids[i];
            if (m_kanteMaxY[static_cast<std::size_t>(id)] > oben)
                m_aktiv[behalten++] = id;
        }
        if (alt > 0 && behalten > alt && m_aktiv[alt] < m_aktiv[alt - 1]) {
            std::merge(m_aktiv.begin(), m_aktiv.begin() + static_cast<std::ptrdiff_t>(alt),
                m_aktiv.begin() + static_cast<std::ptrdiff_t>(alt), m_aktiv.begin() + static_cast<std::ptrdiff_t>(behalten),
                m_gemischt.begin());
            std::swap(m_aktiv, m_gemischt);
        }
        aktiv = behalten;
        for (std::size_t i = 0; i < aktiv; ++i) {
            const auto id = static_cast<std::size_t>(m_aktiv[i]);
            const auto a = static_cast<std::size_t>(m_kanteStart[id]), b = static_cast<std::size_t>(m_kanteEnde[id]);
            m_akkumulator.Kante(px[a] - links, py[a] - oben, px[b] - links, py[b] - oben);
        }
        deckeZeilen(y, zeilen);
    }
}

void Rasterisierer::SchreibeMaske(
    std::int32_t y, std::int32_t x, std::span<const float> deckung, std::vector<std::uint8_t>& ziel)
{
    const std::size_t basis = static_cast<std::size_t>(m_bereich.Breite) * static_cast<std::size_t>(y - m_bereich.Y)
        + static_cast<std::size_t>(x - m_bereich.X);
    const std::vector<std::uint8_t>* alt = m_maske.get();
    for (std::size_t i = 0; i < deckung.size(); ++i) {
        float v = deckung[i];
        if (alt)
            v *= static_cast<float>((*alt)[basis + i]) * kEinDurch255;
        ziel[basis + i] = static_cast<std::uint8_t>(static_cast<int>(v * 255 + 0.5f));
    }
}

namespace {

constexpr std::size_t kStueck = 64;

// The table entries of n pixels of row y from column x on, the position
// formed per pixel exactly as Abtaster::Position does, with what does not
// change along the row formed once.
void Eintraege(const Abtaster& a, const Verlaufstabelle& tabelle, std::int32_t x, std::int32_t y, std::size_t n,
    std::uint32_t* k, const Mischen::Funktionen& mischen) noexcept
{
    const double py = y + 0.5;
    const double px = static_cast<double>(x) + 0.5;
    Mischen::Zeilenverlauf v;
    v.Start = tabelle.Start();
    v.Skala = tabelle.Skala();
    const Matrix& m = a.Invers;
    if (a.Art == Abtaster::Linear) {
        v.Ax = a.P0;
        v.Zeile = a.P1 * py;
        v.C = a.P2;
    } else {
        v.Radial = true;
        v.M11 = m.M11;
        v.M12 = m.M12;
        v.Uy = py * m.M21;
        v.Vy = py * m.M22;
        v.Ox = m.OffsetX;
        v.Oy = m.OffsetY;
        v.Cx = a.P0;
        v.Cy = a.P1;
        v.Rx = a.P2;
        v.Ry = a.P3;
    }
    if (a.Art != Abtaster::Fokal) {
        mischen.Eintraege(k, n, v, px);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double x = px + static_cast<double>(i);
        const double gx = (x * v.M11 + v.Uy + v.Ox - v.Cx) / v.Rx;
        const double gy = (x * v.M12 + v.Vy + v.Oy - v.Cy) / v.Ry;
        const double t = Abtaster::KegelPosition(gx, gy, a.FokusX, a.FokusY);
        k[i] = std::isnan(t) ? Mischen::kKeinEintrag : static_cast<std::uint32_t>(tabelle.Index(t));
    }
}

// Out of line, like KopiereBild: inlined, their buffers and registers
// would weigh on every row of solid paint that Mische blends.
[[gnu::noinline]] void MischeVerlauf(std::uint32_t* zeile, std::int32_t x, std::int32_t y, std::size_t von, std::size_t bis,
    const float* deckung, float wert, const std::uint8_t* maske, const Abtaster& abtaster,
    const Mischen::Funktionen& mischen, std::array<Farbwert, kStueck>& stueck) noexcept
{
    // What the general loop does through FarbeBei, a stretch of pixels at a
    // time. No position is transparent paint, which leaves the pixel as it is.
    const Verlaufstabelle& tabelle = *abtaster.Tabelle;
    const Farbwert* farben = tabelle.Farbwerte();
    const std::uint32_t* worte = tabelle.DeckendeWorte();
    const bool voll = !deckung && !maske && wert == 1;
    const std::uint8_t* genau = tabelle.HatGenaue() ? tabelle.Genau() : nullptr;
    std::array<std::uint32_t, kStueck> k;
    for (std::size_t a = von; a < bis; a += kStueck) {
        const std::size_t n = std::min(kStueck, bis - a);
        Eintraege(abtaster, tabelle, x + static_cast<std::int32_t>(a), y, n, k.data(), mischen);
        // The colour of pixel j; exact entries (rare, next to close stops)
        // form it from the position again.
        const auto farbe = [&](std::size_t j) {
            if (!genau || !genau[k[j]])
                return farben[k[j]];
            return tabelle.Vormultipliziert(
                abtaster.Position(static_cast<double>(x) + static_cast<double>(a + j) + 0.5, y + 0.5));
        };
        if (voll) {
            // Full coverage: an opaque entry is stored as its word.
            std::uint32_t* z = zeile + a;
            for (std::size_t j = 0; j < n; ++j) {
                if (k[j] == Mischen::kKeinEintrag)
                    continue;
                z[j] = worte[k[j]] != 0 ? worte[k[j]] : Mischen::Ueber(z[j], farbe(j), 1);
            }
            continue;
        }
        for (std::size_t j = 0; j < n; ++j)
            stueck[j] = k[j] == Mischen::kKeinEintrag ? Farbwert {} : farbe(j);
        mischen.Farben(zeile + a, n, stueck.data(), deckung ? deckung + a : nullptr, wert, maske ? maske + a : nullptr);
    }
}

}

void Rasterisierer::Mische(std::int32_t y, std::int32_t x, std::span<const float> deckung, const Abtaster& abtaster)
{
    const Lauf lauf { 0, static_cast<std::int32_t>(deckung.size()), 0, false };
    Mische(y, x, std::span<const Lauf>(&lauf, 1), deckung.data(), abtaster);
}

void Rasterisierer::Mische(
    std::int32_t y, std::int32_t x, std::span<const Lauf> laeufe, const float* deckung, const Abtaster& abtaster)
{
    if (m_wartende > 0)
        Materialisiere();
    PixelFlaeche& flaeche = *m_ziel.Flaeche;
    std::uint32_t* zeile = flaeche.Pixel().data()
        + static_cast<std::ptrdiff_t>(y - m_ziel.UrsprungY) * flaeche.Breite() + (x - m_ziel.UrsprungX);
    const std::uint8_t* maske = m_maske ? m_maske->data()
            + static_cast<std::ptrdiff_t>(y - m_bereich.Y) * m_bereich.Breite + (x - m_bereich.X)
                                        : nullptr;
    // A colour that does not change along the row: solid paint, or a linear
    // gradient whose value depends on y alone (t = 0 * x + ... for every x).
    const bool zeilenfarbe = abtaster.Art == Abtaster::Einfarbig || (abtaster.Art == Abtaster::Linear && abtaster.P0 == 0);
    Farbwert farbe;
    if (abtaster.Art == Abtaster::Einfarbig)
        farbe = abtaster.Farbe;
    else if (zeilenfarbe)
        farbe = abtaster.FarbeBei(static_cast<double>(x) + 0.5, y + 0.5);
    // Source-over of an opaque colour at full coverage ignores the
    // destination: the same word every time.
    const bool deckend = zeilenfarbe && farbe.A >= 1;
    // Formed only where it is stored, and once per colour: this runs for
    // every row of every fill.
    if (deckend && std::memcmp(&farbe, &m_wortFarbe, sizeof farbe) != 0) {
        m_wortFarbe = farbe;
        m_wort = Kanal(farbe.A * 255) << 24 | Kanal(farbe.R * 255) << 16 | Kanal(farbe.G * 255) << 8
            | Kanal(farbe.B * 255);
    }
    const std::uint32_t wort = m_wort;
    const Mischen::Funktionen& mischen = Mischung();
    const bool tabelle = !zeilenfarbe && abtaster.IstVerlauf() && abtaster.Tabelle;
    for (const Lauf& lauf : laeufe) {
        const auto von = static_cast<std::size_t>(lauf.Von), bis = static_cast<std::size_t>(lauf.Bis);
        if (lauf.Fest && !maske) {
            const float c = lauf.Wert;
            if (c < kSchwelle)
                continue;
            if (zeilenfarbe) {
                if (deckend && c == 1)
                    mischen.Fuelle(zeile + von, bis - von, wort);
                else
                    mischen.Fest(zeile + von, bis - von, farbe, c);
                continue;
            }
            if (abtaster.Ganzzahlig && c == 1) {
                KopiereBild(abtaster, x + lauf.Von, y, zeile + von, bis - von, mischen);
                continue;
            }
        }
        if (zeilenfarbe) {
            mischen.Werte(zeile + von, bis - von, farbe, lauf.Fest ? nullptr : deckung + von, lauf.Wert,
                maske ? maske + von : nullptr);
            continue;
        }
        if (tabelle) {
            MischeVerlauf(zeile, x, y, von, bis, lauf.Fest ? nullptr : deckung, lauf.Wert, maske, abtaster, mischen,
                m_verlaufsfarben);
            continue;
        }
        for (std::size_t i = von; i < bis; ++i) {
            float c = lauf.Fest ? lauf.Wert : deckung[i];
            if (maske)
                c = static_cast<float>(maske[i]) * kEinDurch255 * c;
            if (c < kSchwelle)
                continue;
            if (abtaster.Ganzzahlig) {
                // The same bytes every filter would read; an opaque source pixel
                // at full coverage comes out as itself.
                const std::uint32_t q = abtaster.Quellwort(x + static_cast<std::int32_t>(i), y);
                if (c == 1 && q >> 24 == 255) {
                    zeile[i] = q;
                    continue;
                }
                zeile[i] = Mischen::Ueber(zeile[i], Abtaster::AlsFarbe(q), c);
                continue;
            }
            const Farbwert f = abtaster.FarbeBei(static_cast<double>(x) + static_cast<double>(i) + 0.5, y + 0.5);
            zeile[i] = Mischen::Ueber(zeile[i], f, c);
        }
    }
}

}
