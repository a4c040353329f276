#pragma once
// The last shaping results of one font face: 256 slots, replaced least
// recently used first, keyed by the code points and the paragraph
// direction. Texts of more than 512 code points are never kept. Safe for
// any thread; the lock is never held while shaping.

#include "ui/text/shaping/TextShaper.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Text::Satz {

class Formungsspeicher {
public:
    static constexpr std::size_t kPlaetze = 256;
    static constexpr std::size_t kLaengsterText = 512;

    Formungsspeicher() noexcept;

    struct Eintrag {
        std::uint32_t Streuwert = 0;
        std::int32_t Richtung = 0;
        std::shared_ptr<const std::vector<std::int32_t>> Codepoints;
        ShapedGlyphs Glyphen;
        std::int64_t Zeit = 0;

        bool operator==(const Eintrag&) const = default;
        std::string ToString() const;
    };

    // True with the cached array on a hit; false with an empty array.
    bool Versuche(std::span<const std::int32_t> codepoints, std::int32_t richtung, ShapedGlyphs& glyphen);
    // Keeps the result; a text already there keeps its first result.
    void Merke(std::span<const std::int32_t> codepoints, std::int32_t richtung, ShapedGlyphs glyphen);

private:
    static std::uint32_t Streuwert(std::span<const std::int32_t> codepoints, std::int32_t richtung) noexcept;
    static bool Gleich(const std::vector<std::int32_t>& gespeichert, std::span<const std::int32_t> codepoints) noexcept;
    // The slot holding the text, or kKein; under the lock.
    std::int16_t Finde(std::uint32_t streuwert, std::span<const std::int32_t> codepoints, std::int32_t richtung) const;
    // Gives the slot the next clock value and makes it the youngest.
    void Beruehre(std::int16_t platz);
    void Haenge(std::int16_t platz);
    void Loese(std::int16_t platz);
    void LoeseAusEimer(std::int16_t platz);

    // Twice the slots keeps the chains short; the hash is already mixed.
    static constexpr std::size_t kEimer = 2 * kPlaetze;
    static constexpr std::int16_t kKein = -1;

    std::mutex m_lock;
    std::array<Eintrag, kPlaetze> m_entries;
    std::size_t m_used = 0;
    std::int64_t m_clock = 0;
    // Each slot's next one in its hash bucket, and the slots in the order of
    // their Zeit: every hit and store takes a fresh clock value, so the
    // oldest end of this list is always the slot with the smallest Zeit.
    std::array<std::int16_t, kEimer> m_eimer;
    std::array<std::int16_t, kPlaetze> m_kette;
    std::array<std::int16_t, kPlaetze> m_aelter;
    std::array<std::int16_t, kPlaetze> m_juenger;
    std::int16_t m_aeltester = kKein;
    std::int16_t m_juengster = kKein;
};

}
