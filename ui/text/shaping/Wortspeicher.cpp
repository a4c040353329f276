/*
 * Holds the glyphs of short pieces of text in a fixed, set-associative table and copies them out
 * again on a hit. Lookup and store take the same way: a piece that cannot fit a slot is turned
 * away, its hash is computed before the lock is taken, and under the lock a single set is
 * searched. Slots and clock are shared between callers, so a slot pointer is good only while the
 * lock is held. A hit or a store stamps the slot from the clock, and a new piece takes the slot of
 * its set with the oldest stamp.
 */
#include "ui/text/shaping/Wortspeicher.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Zerant::Global::Text::Satz {

namespace {

// A glyph in twelve bytes instead of twenty: glyph ids are 16-bit in every
// font, clusters of a short piece small, offsets within a 16-bit em.
struct KnappeGlyphe {
    std::uint16_t Glyph = 0;
    std::uint8_t Cluster = 0;
    // Kept at full width, so Knapp needs no range check for it.
    std::int32_t XAdvance = 0;
    std::int16_t XOffset = 0;
    std::int16_t YOffset = 0;
};

template <typename T>
constexpr bool Faellt(std::int32_t wert) noexcept
{
    return wert >= std::numeric_limits<T>::min() && wert <= std::numeric_limits<T>::max();
}

bool Knapp(const ShapedGlyph& g) noexcept
{
    return Faellt<std::uint16_t>(g.Glyph) && Faellt<std::uint8_t>(g.Cluster) && Faellt<std::int16_t>(g.XOffset)
        && Faellt<std::int16_t>(g.YOffset);
}

}

struct Wortspeicher::Platz {
    std::uint64_t Zeit = 0;
    std::uint32_t Streuwert = 0;
    Script Skript = Script::Unknown;
    // 0 marks a free slot: an empty piece is never kept.
    std::uint8_t Laenge = 0;
    std::uint8_t Glyphen = 0;
    std::array<char16_t, kLaengstesStueck> Zeichen{};
    std::array<KnappeGlyphe, kLaengstesStueck> Glyphe{};
};

struct Wortspeicher::Plaetze {
    std::array<Platz, kPlaetze> Alle;
};

Wortspeicher::Wortspeicher() noexcept = default;
// Defined here because the unique_ptr can delete Plaetze only where that type is complete.
Wortspeicher::~Wortspeicher() = default;

bool Wortspeicher::Passt(std::span<const std::int32_t> stueck) noexcept
{
    // Slots hold char16_t, so negative values and code points above U+FFFF are refused: U+1F600
    // cut to 16 bits would read as U+F600 and could match a different piece.
    return !stueck.empty() && stueck.size() <= kLaengstesStueck
        && std::all_of(stueck.begin(), stueck.end(), [](std::int32_t c) { return Faellt<char16_t>(c); });
}

// Multiply and rotate per code point; the high bits pick the set.
std::uint32_t Wortspeicher::Streuwert(std::span<const std::int32_t> stueck, Script skript) noexcept
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(skript);
    for (const auto c : stueck) {
        h = (h ^ static_cast<std::uint32_t>(c)) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 29;
    }
    return static_cast<std::uint32_t>(h >> 32);
}

Wortspeicher::Platz* Wortspeicher::Finde(std::uint32_t streuwert, std::span<const std::int32_t> stueck,
                                         Script skript) const
{
    if (!m_plaetze)
        return nullptr;
    // 512 slots in ways of 8 make 64 sets: a hash of 130 gives set 2, which is slots 16 to 23.
    auto* satz = m_plaetze->Alle.data() + (streuwert % (kPlaetze / kWege)) * kWege;
    for (std::size_t w = 0; w < kWege; ++w) {
        auto& platz = satz[w];
        // The cheap fields are compared first. Equal lengths also keep the comparison of the
        // characters inside the slot's array, and the hash alone would not prove a match.
        if (platz.Laenge == stueck.size() && platz.Streuwert == streuwert && platz.Skript == skript
            && std::equal(stueck.begin(), stueck.end(), platz.Zeichen.begin()))
            return &platz;
    }
    return nullptr;
}

bool Wortspeicher::Versuche(std::span<const std::int32_t> stueck, Script skript, std::vector<ShapedGlyph>& ziel)
{
    if (!Passt(stueck))
        return false;
    const auto h = Streuwert(stueck, skript);
    const std::scoped_lock sperre(m_lock);
    auto* platz = Finde(h, stueck, skript);
    if (!platz)
        return false;
    platz->Zeit = ++m_clock;
    const auto alt = ziel.size();
    ziel.resize(alt + platz->Glyphen);
    std::transform(platz->Glyphe.begin(), platz->Glyphe.begin() + platz->Glyphen,
                   ziel.begin() + static_cast<std::ptrdiff_t>(alt), [](const KnappeGlyphe& g) {
                       return ShapedGlyph{g.Glyph, g.XAdvance, g.XOffset, g.YOffset, g.Cluster};
                   });
    return true;
}

void Wortspeicher::Merke(std::span<const std::int32_t> stueck, Script skript, std::span<const ShapedGlyph> glyphen)
{
    // Checked before the slots are made, so the narrowing casts below lose nothing. One glyph out
    // of range, say an XOffset of 40000, keeps the whole piece out.
    if (!Passt(stueck) || glyphen.size() > kLaengstesStueck || !std::all_of(glyphen.begin(), glyphen.end(), Knapp))
        return;
    const auto h = Streuwert(stueck, skript);
    const std::scoped_lock sperre(m_lock);
    if (!m_plaetze)
        m_plaetze = std::make_unique<Plaetze>();
    if (auto* da = Finde(h, stueck, skript)) {
        // Another thread stored it meanwhile: its glyphs stay.
        da->Zeit = ++m_clock;
        return;
    }
    auto* satz = m_plaetze->Alle.data() + (h % (kPlaetze / kWege)) * kWege;
    // Free slots have time 0, so they go before any used one.
    auto& platz = *std::min_element(satz, satz + kWege, [](const Platz& a, const Platz& b) { return a.Zeit < b.Zeit; });
    platz.Zeit = ++m_clock;
    platz.Streuwert = h;
    platz.Skript = skript;
    platz.Laenge = static_cast<std::uint8_t>(stueck.size());
    // May be 0: a piece that shaped to no glyphs is still kept, and a hit on it appends nothing.
    platz.Glyphen = static_cast<std::uint8_t>(glyphen.size());
    std::transform(stueck.begin(), stueck.end(), platz.Zeichen.begin(),
                   [](std::int32_t c) { return static_cast<char16_t>(c); });
    std::transform(glyphen.begin(), glyphen.end(), platz.Glyphe.begin(), [](const ShapedGlyph& g) {
        return KnappeGlyphe{static_cast<std::uint16_t>(g.Glyph), static_cast<std::uint8_t>(g.Cluster), g.XAdvance,
                            static_cast<std::int16_t>(g.XOffset), static_cast<std::int16_t>(g.YOffset)};
    });
}

std::size_t Wortspeicher::Anzahl()
{
    const std::scoped_lock sperre(m_lock);
    if (!m_plaetze)
        return 0;
    return static_cast<std::size_t>(
        std::count_if(m_plaetze->Alle.begin(), m_plaetze->Alle.end(), [](const Platz& p) { return p.Laenge != 0; }));
}

}
