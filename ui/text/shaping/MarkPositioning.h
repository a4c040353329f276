#pragma once
// The mark-to-base attachments of chosen GPOS features (by default "mark")
// in glyph-keyed tables, for the Arabic and Thai shapers: the displacement
// that puts a mark on a base. Immutable after Build.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Fonts {
class OpenTypeLeser;
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

class MarkPositioning {
public:
    // Null when no mark or no base was found. No tags means {"mark"}.
    static std::shared_ptr<const MarkPositioning> Build(const Fonts::TrueTypeFont& font,
                                                        std::span<const std::string_view> featureTags = {});

    bool TryOffset(std::int32_t baseGlyph, std::int32_t markGlyph, std::int32_t& dx, std::int32_t& dy) const;
    // Whether the glyph has a mark record.
    bool HasMark(std::int32_t glyph) const { return m_marks.contains(glyph); }

private:
    struct Marke {
        std::int32_t Klasse = 0;
        std::int32_t X = 0;
        std::int32_t Y = 0;
    };
    struct Anker {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        bool Present = false;
    };

    void ReadMarkToBase(const Fonts::OpenTypeLeser& leser, std::size_t subtable);

    std::unordered_map<std::int32_t, Marke> m_marks;
    std::unordered_map<std::int32_t, std::vector<Anker>> m_bases;
};

}
