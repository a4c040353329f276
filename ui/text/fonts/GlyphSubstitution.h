#pragma once
// Ligature substitution from the GSUB lookups of chosen features (by default
// "liga"), for the shapers that do not run the full GSUB engine; each output
// glyph tells which input glyphs it covers. Immutable after Build.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Fonts {

class OpenTypeLeser;
class TrueTypeFont;

class GlyphSubstitution {
public:
    struct Run {
        std::int32_t Glyph = 0;
        std::int32_t FirstIndex = 0;
        std::int32_t Length = 0;

        bool operator==(const Run&) const = default;
        std::string ToString() const;
    };

    // Null when no ligature was found. No tags means {"liga"}.
    static std::shared_ptr<const GlyphSubstitution> Build(const TrueTypeFont& font,
                                                          std::span<const std::string_view> featureTags = {});

    std::vector<Run> Apply(std::span<const std::int32_t> glyphs) const;

private:
    struct Ligatur {
        std::vector<std::int32_t> Components;
        std::int32_t Ligature = 0;
    };

    void ReadLigatureSubst(const OpenTypeLeser& leser, std::size_t subtable);
    bool MergeOnce(std::vector<Run>& runs) const;

    // By first glyph, the ligatures with more components first.
    std::unordered_map<std::int32_t, std::vector<Ligatur>> m_ligaturen;
};

}
