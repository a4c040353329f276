/*
 * Serves 8-bit coverage masks of glyphs, rasterising each one on its first request and keeping it
 * within a byte budget. Hole probes an open-addressing index whose cells hold slot numbers, -1
 * marking a free cell; a miss passes to Lege, which has Rastere draw the mask, evicts from the old
 * end and files the result. The slots also form a recency list linked by slot number, so index,
 * list, free slots and byte count must change together. A returned pointer aims into the cache's
 * own storage: a later Hole or Leere may evict or overwrite what it shows.
 */
#include "ui/graphics/raster/Glyphencache.h"

#include "ui/graphics/raster/Abflacher.h"
#include "ui/graphics/PathGeometry.h"

#include "base/RecordText.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Zerant::UI::Raster {

namespace {

// Charged on top of the pixels, so masks without pixels use up budget too: a budget of 1280 holds
// ten of them at most.
constexpr std::int64_t kEintragKosten = 128;
constexpr std::int32_t kMaxMaske = 512;

// Lege adds this on filing and Verdraenge subtracts it again, so a filed mask must not change its
// size in between.
std::int64_t Kosten(const GlyphMaske& m) noexcept
{
    return static_cast<std::int64_t>(m.Maske.size()) + kEintragKosten;
}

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

// With a budget of 0 nothing is filed, since every mask costs at least kEintragKosten; Lege then
// serves each one from m_einmal.
Glyphencache::Glyphencache(std::int64_t budget)
    : m_budget(budget < 0 ? 0 : budget)
    , m_zeile(64)
{
}

void Glyphencache::Leere()
{
    m_index.clear();
    m_plaetze.clear();
    m_frei.clear();
    m_juengster = m_aeltester = -1;
    m_anzahl = 0;
    m_belegt = 0;
}

namespace {

// The key's hash for the index: cheaper than GlyphSchluessel::Hash and equal
// for equal keys (+0 and -0 alike; NaN scales never reach the cache).
std::size_t Streue(const GlyphSchluessel& k) noexcept
{
    const auto bits = [](double v) { return v == 0 ? std::uint64_t { 0 } : std::bit_cast<std::uint64_t>(v); };
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.Schrift);
    // The casts to 32 bits keep a negative Glyphe from sign-extending into the upper half, where
    // StufeX goes.
    h = (h ^ static_cast<std::uint32_t>(k.Glyphe) ^ std::uint64_t { static_cast<std::uint32_t>(k.StufeX) } << 32)
        * 0x9e37'79b9'7f4a'7c15u;
    h = (h ^ bits(k.Sx)) * 0xbf58'476d'1ce4'e5b9u;
    h = (h ^ bits(k.Sy)) * 0x94d0'49bb'1331'11ebu;
    // Multiplication carries only upwards, while the index uses the low bits; the shift brings
    // high bits down to them.
    return static_cast<std::size_t>(h ^ h >> 29);
}

}

// platz must be filed: the probe looks for the slot number and does not stop at a free cell.
std::size_t Glyphencache::IndexVon(std::int32_t platz) const noexcept
{
    const std::size_t maske = m_index.size() - 1;
    std::size_t i = m_plaetze[static_cast<std::size_t>(platz)].Streuwert & maske;
    while (m_index[i] != platz)
        i = (i + 1) & maske;
    return i;
}

void Glyphencache::Haenge(std::int32_t platz) noexcept
{
    Platz& p = m_plaetze[static_cast<std::size_t>(platz)];
    p.Juenger = -1;
    p.Aelter = m_juengster;
    if (m_juengster >= 0)
        m_plaetze[static_cast<std::size_t>(m_juengster)].Juenger = platz;
    m_juengster = platz;
    if (m_aeltester < 0)
        m_aeltester = platz;
}

// Leaves the slot's own links stale; Haenge sets both before the slot is in the list again.
void Glyphencache::Loese(std::int32_t platz) noexcept
{
    Platz& p = m_plaetze[static_cast<std::size_t>(platz)];
    if (p.Juenger >= 0)
        m_plaetze[static_cast<std::size_t>(p.Juenger)].Aelter = p.Aelter;
    else
        m_juengster = p.Aelter;
    if (p.Aelter >= 0)
        m_plaetze[static_cast<std::size_t>(p.Aelter)].Juenger = p.Juenger;
    else
        m_aeltester = p.Juenger;
}

// Drops the least recently used mask; its index entry goes by backward
// shifting, so probes never meet a gap inside a cluster.
void Glyphencache::Verdraenge()
{
    // Needs at least one filed entry, as m_aeltester is -1 in an empty list.
    const std::int32_t platz = m_aeltester;
    Loese(platz);
    const std::size_t maske = m_index.size() - 1;
    std::size_t i = IndexVon(platz);
    for (std::size_t j = i;;) {
        // Cell i is the gap and j looks for an entry to fill it. With cells 5, 6, 7 holding homes
        // 5, 5, 7 and cell 5 dropped, the entry in 6 moves to 5, the one in 7 stays at home, and
        // free cell 8 ends the walk.
        m_index[i] = -1;
        for (;;) {
            j = (j + 1) & maske;
            if (m_index[j] < 0) {
                Platz& p = m_plaetze[static_cast<std::size_t>(platz)];
                m_belegt -= Kosten(p.Maske);
                p.Maske = GlyphMaske {};
                m_frei.push_back(platz);
                --m_anzahl;
                return;
            }
            const std::size_t heim = m_plaetze[static_cast<std::size_t>(m_index[j])].Streuwert & maske;
            // The entry at j may stay when its home lies cyclically in (i, j].
            if (i <= j ? (i < heim && heim <= j) : (i < heim || heim <= j))
                continue;
            break;
        }
        m_index[i] = m_index[j];
        i = j;
    }
}

// Sizes run 0, 64, 128 and so on; they must stay powers of two because probes wrap with size - 1.
// The stored Streuwert spares hashing the keys again.
void Glyphencache::Wachse()
{
    std::vector<std::int32_t> index(std::max<std::size_t>(64, m_index.size() * 2), -1);
    const std::size_t maske = index.size() - 1;
    for (const std::int32_t platz : m_index) {
        if (platz < 0)
            continue;
        std::size_t i = m_plaetze[static_cast<std::size_t>(platz)].Streuwert & maske;
        while (index[i] >= 0)
            i = (i + 1) & maske;
        index[i] = platz;
    }
    m_index = std::move(index);
}

const GlyphMaske* Glyphencache::Hole(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift,
    std::int32_t glyphe, std::int32_t stufeX, double sx, double sy)
{
    const GlyphSchluessel schluessel { schrift.get(), glyphe, sx, sy, stufeX };
    const std::size_t streuwert = Streue(schluessel);
    if (!m_index.empty()) {
        const std::size_t maske = m_index.size() - 1;
        // Ends at a free cell, which exists because Lege keeps the index at most half full.
        for (std::size_t i = streuwert & maske; m_index[i] >= 0; i = (i + 1) & maske) {
            const std::int32_t platz = m_index[i];
            Platz& p = m_plaetze[static_cast<std::size_t>(platz)];
            if (p.Streuwert != streuwert || !(p.Maske.Schluessel == schluessel))
                continue;
            if (platz != m_juengster) {
                // Not the youngest, so it has a younger neighbour: moved to
                // the front without the general unlinking.
                Platz& juenger = m_plaetze[static_cast<std::size_t>(p.Juenger)];
                juenger.Aelter = p.Aelter;
                if (p.Aelter >= 0)
                    m_plaetze[static_cast<std::size_t>(p.Aelter)].Juenger = p.Juenger;
                else
                    m_aeltester = p.Juenger;
                p.Juenger = -1;
                p.Aelter = m_juengster;
                m_plaetze[static_cast<std::size_t>(m_juengster)].Juenger = platz;
                m_juengster = platz;
            }
            return p.Maske.ZuGross ? nullptr : &p.Maske;
        }
    }
    // Only keys within the size limit are filed, so a hit needs no test.
    const double upem = schrift->EinheitenJeEm();
    // Written as a negated <= so that NaN is refused too. With 2048 units per em, a scale of 0.125
    // gives 256 and passes; 0.126 gives 258 and returns null.
    if (!(std::abs(sx) * upem <= 256) || !(std::abs(sy) * upem <= 256))
        return nullptr;
    return Lege(schrift, schluessel, streuwert);
}

// Kept apart so that a hit, the common case, sets up no mask on the stack.
[[gnu::noinline]] const GlyphMaske* Glyphencache::Lege(const std::shared_ptr<const Graphics::IGlyphTypeface>& schrift,
    const GlyphSchluessel& schluessel, std::size_t streuwert)
{
    GlyphMaske neu = Rastere(schluessel);
    // The key holds only the typeface's address; keeping the owner with the mask stops that
    // address from being reused by another typeface while the entry exists.
    neu.Halter = schrift;
    const std::int64_t kosten = Kosten(neu);
    // Evicting everything would not make room here. The mask stays unfiled and the next one of
    // this kind replaces it.
    if (m_budget < kosten) {
        m_einmal = std::move(neu);
        return m_einmal.ZuGross ? nullptr : &m_einmal;
    }
    // Terminates because m_belegt is 0 once the list is empty and kosten alone fits.
    while (m_belegt + kosten > m_budget)
        Verdraenge();
    // With 64 cells the 33rd entry triggers growth; an empty index grows before its first entry.
    if ((m_anzahl + 1) * 2 > m_index.size())
        Wachse();
    std::int32_t platz;
    if (!m_frei.empty()) {
        platz = m_frei.back();
        m_frei.pop_back();
    } else {
        platz = static_cast<std::int32_t>(m_plaetze.size());
        m_plaetze.emplace_back();
    }
    Platz& p = m_plaetze[static_cast<std::size_t>(platz)];
    p.Maske = std::move(neu);
    p.Streuwert = streuwert;
    const std::size_t maske = m_index.size() - 1;
    // Probed afresh, since evicting or growing may have moved cells since Hole missed.
    std::size_t i = streuwert & maske;
    while (m_index[i] >= 0)
        i = (i + 1) & maske;
    m_index[i] = platz;
    Haenge(platz);
    ++m_anzahl;
    m_belegt += kosten;
    return p.Maske.ZuGross ? nullptr : &p.Maske;
}

GlyphMaske Glyphencache::Rastere(const GlyphSchluessel& schluessel)
{
    GlyphMaske m;
    m.Schluessel = schluessel;
    // StufeX shifts the outline in quarter pixels: 3 moves it by 0.75.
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
    // Rounds outwards to whole pixels: x from -0.4 to 3.2 gives x0 = -1 and a width of 5.
    const std::int32_t breite = static_cast<std::int32_t>(std::ceil(maxX)) - x0;
    const std::int32_t hoehe = static_cast<std::int32_t>(std::ceil(maxY)) - y0;
    if (breite > kMaxMaske || hoehe > kMaxMaske) {
        // Lege files this result as well, so asking again returns null without flattening the
        // outline anew.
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
            // The modulo closes the contour: Start 10 with 3 points gives edges 10-11, 11-12 and
            // 12-10.
            const std::int32_t a = k.Start + j, b = k.Start + (j + 1) % k.Anzahl;
            m_akkumulator.Kante(x[a] - x0, y[a] - y0, x[b] - x0, y[b] - y0);
        }
    }
    if (m_zeile.size() < static_cast<std::size_t>(breite))
        m_zeile.resize(static_cast<std::size_t>(breite));
    m.Maske.resize(static_cast<std::size_t>(breite) * static_cast<std::size_t>(hoehe));
    for (std::int32_t r = 0; r < hoehe; ++r) {
        // Rows may be read only after all edges are in. Rule 1 is non-zero, so contours
        // overlapping in the same direction stay filled.
        m_akkumulator.Deckung(r, 1, std::span<float>(m_zeile).first(static_cast<std::size_t>(breite)));
        // Adding 0.5 rounds to nearest: coverage 0.5 becomes 128, and 1 gives 255.5, cut to 255.
        for (std::int32_t c = 0; c < breite; ++c)
            m.Maske[static_cast<std::size_t>(r) * static_cast<std::size_t>(breite) + static_cast<std::size_t>(c)]
                = static_cast<std::uint8_t>(m_zeile[static_cast<std::size_t>(c)] * 255 + 0.5f);
    }
    return m;
}

}
