#include "ui/graphics/raster/Glyphencache.h"

#include "ui/graphics/raster/Abflacher.h"
#include "ui/graphics/PathGeometry.h"

#include "base/RecordText.h"

#include <cmath>

namespace Zerant::UI::Raster {

namespace {

constexpr std::int64_t kEintragKosten = 128;
constexpr std::int32_t kMaxMaske = 512;

std::int64_t Kosten(const GlyphMaske& m) noexcept
{
    return static_cast<std::int64_t>(m.Maske.size()) + kEintragKosten;
}

}

bool GlyphSchluessel::operator==(const GlyphSchluessel& o) const noexcept
{
    return Schrift == o.Schrift && Glyphe == o.Glyphe && Graphics::GleichWert(Sx, o.Sx)
        && Graphics::GleichWert(Sy, o.Sy) && StufeX == o.StufeX;
}

std::size_t GlyphSchluessel::Hash() const noexcept
{
    std::size_t h = std::hash<const void*> {}(Schrift);
    h = Graphics::HashKombiniere(h, static_cast<std::size_t>(Glyphe));
    h = Graphics::HashKombiniere(h, Graphics::HashWert(Sx));
    h = Graphics::HashKombiniere(h, Graphics::HashWert(Sy));
    return Graphics::HashKombiniere(h, static_cast<std::size_t>(StufeX));
}

std::string GlyphSchluessel::ToString() const
{
    return RecordText("GlyphSchluessel")
        .FeldText("Schrift", Schrift ? "IGlyphTypeface" : "")
        .Feld("Glyphe", Glyphe)
        .Feld("Sx", Sx)
        .Feld("Sy", Sy)
        .Feld("StufeX", StufeX)
        .Str();
}

Glyphencache::Glyphencache(std::int64_t budget)
    : m_budget(budget < 0 ? 0 : budget)
    , m_zeile(64)
{
}

void Glyphencache::Leere()
{
    m_index.clear();
    m_liste.clear();
    m_belegt = 0;
}

const GlyphMaske* Glyphencache::Hole(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift,
    std::int32_t glyphe, std::int32_t stufeX, double sx, double sy)
{
    const double upem = schrift->EinheitenJeEm();
    if (!(std::abs(sx) * upem <= 256) || !(std::abs(sy) * upem <= 256))
        return nullptr;
    const GlyphSchluessel schluessel { schrift.get(), glyphe, sx, sy, stufeX };
    const GlyphMaske* eintrag;
    if (auto it = m_index.find(schluessel); it != m_index.end()) {
        if (it->second != m_liste.begin())
            m_liste.splice(m_liste.begin(), m_liste, it->second);
        eintrag = &*it->second;
    } else {
        GlyphMaske neu = Rastere(schluessel);
        neu.Halter = schrift;
        const std::int64_t kosten = Kosten(neu);
        if (m_budget >= kosten) {
            while (m_belegt + kosten > m_budget) {
                m_belegt -= Kosten(m_liste.back());
                m_index.erase(m_liste.back().Schluessel);
                m_liste.pop_back();
            }
            m_liste.push_front(std::move(neu));
            m_index.emplace(schluessel, m_liste.begin());
            m_belegt += kosten;
            eintrag = &m_liste.front();
        } else {
            m_einmal = std::move(neu);
            eintrag = &m_einmal;
        }
    }
    return eintrag->ZuGross ? nullptr : eintrag;
}

GlyphMaske Glyphencache::Rastere(const GlyphSchluessel& schluessel)
{
    GlyphMaske m;
    m.Schluessel = schluessel;
    const Graphics::Matrix matrix { schluessel.Sx, 0, 0, schluessel.Sy, schluessel.StufeX * 0.25, 0 };
    std::shared_ptr<const Graphics::PathGeometry> umriss;
    if (!schluessel.Schrift->TryGetGlyphOutline(schluessel.Glyphe, umriss) || !umriss
        || !Abflacher::Flache(*umriss, matrix, m_konturen))
        return m;
    const float* x = m_konturen.X();
    const float* y = m_konturen.Y();
    float minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (std::int32_t i = 1; i < m_konturen.Punktzahl(); ++i) {
        minX = std::min(minX, x[i]);
        maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    }
    // Flattened points are clamped to +-1e7, so these conversions are safe.
    const auto x0 = static_cast<std::int32_t>(std::floor(minX));
    const auto y0 = static_cast<std::int32_t>(std::floor(minY));
    const std::int32_t breite = static_cast<std::int32_t>(std::ceil(maxX)) - x0;
    const std::int32_t hoehe = static_cast<std::int32_t>(std::ceil(maxY)) - y0;
    if (breite > kMaxMaske || hoehe > kMaxMaske) {
        m.ZuGross = true;
        return m;
    }
    if (breite <= 0 || hoehe <= 0)
        return m;
    m.X = x0;
    m.Y = y0;
    m.Breite = breite;
    m.Hoehe = hoehe;
    m_akkumulator.Beginne(breite, hoehe);
    for (const Kontur& k : m_konturen.Liste()) {
        for (std::int32_t j = 0; j < k.Anzahl; ++j) {
            const std::int32_t a = k.Start + j, b = k.Start + (j + 1) % k.Anzahl;
            m_akkumulator.Kante(x[a] - x0, y[a] - y0, x[b] - x0, y[b] - y0);
        }
    }
    if (m_zeile.size() < static_cast<std::size_t>(breite))
        m_zeile.resize(static_cast<std::size_t>(breite));
    m.Maske.resize(static_cast<std::size_t>(breite) * static_cast<std::size_t>(hoehe));
    for (std::int32_t r = 0; r < hoehe; ++r) {
        m_akkumulator.Deckung(r, 1, std::span<float>(m_zeile).first(static_cast<std::size_t>(breite)));
        for (std::int32_t c = 0; c < breite; ++c)
            m.Maske[static_cast<std::size_t>(r) * static_cast<std::size_t>(breite) + static_cast<std::size_t>(c)]
                = static_cast<std::uint8_t>(m_zeile[static_cast<std::size_t>(c)] * 255 + 0.5f);
    }
    return m;
}

}
