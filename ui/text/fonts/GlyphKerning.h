#pragma once
// Horizontal pair kerning for fonts without a usable GPOS engine: the pair
// lookups of the GPOS "kern" feature and the legacy "kern" table, read once
// per font. Immutable after Build; shared between threads.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zerant::Global::Fonts {

class OpenTypeLeser;
class TrueTypeFont;

// One class-based pair subtable (PairPos format 2).
struct ClassPairs {
    std::unordered_set<std::int32_t> Coverage;
    std::unordered_map<std::int32_t, std::int32_t> Class1;
    std::unordered_map<std::int32_t, std::int32_t> Class2;
    std::int32_t Class1Count = 0;
    std::int32_t Class2Count = 0;
    // Class1Count rows of Class2Count adjustments.
    std::vector<std::int32_t> Values;

    bool operator==(const ClassPairs&) const = default;
};

class GlyphKerning {
public:
    // Null when neither source gave a pair.
    static std::shared_ptr<const GlyphKerning> Build(const TrueTypeFont& font);

    // By how much the advance of `first` changes before `second`, in font
    // units. Specific pairs take precedence over class pairs.
    std::int32_t Between(std::int32_t first, std::int32_t second) const;

    bool HasAny() const noexcept { return !m_pairs.empty() || !m_classPairs.empty(); }

private:
    static std::uint32_t Schluessel(std::int32_t first, std::int32_t second) noexcept
    {
        return (static_cast<std::uint32_t>(first) << 16) | (static_cast<std::uint32_t>(second) & 0xFFFF);
    }

    void ReadGpos(const TrueTypeFont& font);
    void ReadPairPos(const OpenTypeLeser& leser, std::size_t subtable);
    void ReadLegacyKern(const TrueTypeFont& font);

    // Keyed by first glyph × 65536 + second glyph; never holds 0.
    std::unordered_map<std::uint32_t, std::int32_t> m_pairs;
    std::vector<ClassPairs> m_classPairs;
};

}
