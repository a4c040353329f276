#pragma once
// The shapes of one font face's words: the pieces of a text between the
// splits before its spaces, each keyed by its code points and the script it
// was shaped in. 512 slots in sets of eight, replaced least recently used
// first within a set; pieces of more than 24 code points or glyphs, and
// glyphs whose values do not fit a slot, are never kept. The slots are made
// on the first store and never grow. Safe for any thread; the lock is never
// held while shaping.

#include "ui/text/shaping/ShapedGlyph.h"
#include "ui/text/unicode/Script.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Zerant::Global::Text::Satz {

class Wortspeicher {
public:
    static constexpr std::size_t kPlaetze = 512;
    static constexpr std::size_t kWege = 8;
    static constexpr std::size_t kLaengstesStueck = 24;

    Wortspeicher() noexcept;
    ~Wortspeicher();
    Wortspeicher(const Wortspeicher&) = delete;
    Wortspeicher& operator=(const Wortspeicher&) = delete;

    // Appends the kept glyphs (clusters counted from the piece's start) to
    // `ziel` and returns true; false leaves `ziel` as it was.
    bool Versuche(std::span<const std::int32_t> stueck, Script skript, std::vector<ShapedGlyph>& ziel);
    // Keeps the glyphs; a piece already there keeps its first glyphs.
    void Merke(std::span<const std::int32_t> stueck, Script skript, std::span<const ShapedGlyph> glyphen);

    // How many pieces are kept.
    std::size_t Anzahl();

private:
    struct Platz;
    struct Plaetze;

    static bool Passt(std::span<const std::int32_t> stueck) noexcept;
    static std::uint32_t Streuwert(std::span<const std::int32_t> stueck, Script skript) noexcept;
    // The slot of the piece in its set, or null; under the lock.
    Platz* Finde(std::uint32_t streuwert, std::span<const std::int32_t> stueck, Script skript) const;

    std::mutex m_lock;
    std::unique_ptr<Plaetze> m_plaetze;
    std::uint64_t m_clock = 0;
};

}
