#pragma once
// The GSUB and GPOS engines of a font and the tables of its script shapers,
// built once per font and shared by all threads: everything here is
// immutable after it is built (what is built later, on first need, is
// published once and then only read), and the engines keep the state of a
// call on the caller's stack, so one set serves every thread. The entry is
// kept in the font (TrueTypeFont::Formdaten) and dies with it; the shaper
// tables are built on first need.

#include "ui/text/shaping/GposEngine.h"
#include "ui/text/shaping/GsubEngine.h"
#include "ui/text/shaping/MarkPositioning.h"

#include "ui/text/fonts/GlyphBoundsReader.h"

#include <memory>
#include <span>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Text::Satz {

// What the Arabic shaper reads of a font.
struct ArabischeTabellen {
    std::unordered_map<std::int32_t, std::int32_t> Isol;
    std::unordered_map<std::int32_t, std::int32_t> Init;
    std::unordered_map<std::int32_t, std::int32_t> Medi;
    std::unordered_map<std::int32_t, std::int32_t> Fina;
};

class MotorEintrag {
public:
    explicit MotorEintrag(const Fonts::TrueTypeFont& font);

    // The font's glyph for a code point; those below kNominalBis (the
    // alphabets and Brahmic scripts) from a table read once from the cmap.
    std::int32_t Glyph(std::int32_t codePoint) const noexcept
    {
        if (codePoint >= 0 && codePoint < kNominalBis)
            return m_nominal[static_cast<std::size_t>(codePoint)];
        return GlyphAusCmap(codePoint);
    }

    const GsubEngine* Gsub() const noexcept { return m_gsub.get(); }
    const GposEngine* Gpos() const noexcept { return m_gpos.get(); }
    const ArabischeTabellen& Arabisch() const;
    // The "mark" attachments for the Arabic and Thai shapers, or null.
    const MarkPositioning* Marken() const;
    const Fonts::GlyphBoundsReader& Umrisse() const;
    // Whether no lookup of the features and no kerning pair can draw the
    // space's glyph, or a glyph the substitutions put in its place, into a
    // match with the glyph before it: then shaping a left to right run
    // splits before every space. Only the space is asked, as labels break
    // into words there and few glyphs are checked quickly. Answered once,
    // so callers pass the same features.
    bool LeerzeichenTrennt(std::span<const std::uint32_t> gsub, std::span<const std::uint32_t> gpos) const;

private:
    static constexpr std::int32_t kNominalBis = 0x1000;

    std::int32_t GlyphAusCmap(std::int32_t codePoint) const noexcept;

    const Fonts::TrueTypeFont& m_font;
    std::vector<std::int32_t> m_nominal;
    std::unique_ptr<const GsubEngine> m_gsub;
    std::unique_ptr<const GposEngine> m_gpos;
    mutable std::once_flag m_arabischGebaut;
    mutable std::unique_ptr<const ArabischeTabellen> m_arabisch;
    mutable std::once_flag m_markenGebaut;
    mutable std::shared_ptr<const MarkPositioning> m_marken;
    mutable std::once_flag m_umrisseGebaut;
    mutable std::unique_ptr<const Fonts::GlyphBoundsReader> m_umrisse;
    mutable std::once_flag m_leerzeichenGeprueft;
    mutable bool m_leerzeichenTrennt = false;
};

class MotorSpeicher {
public:
    MotorSpeicher() = delete;

    static const MotorEintrag& Hole(const Fonts::TrueTypeFont& font);
    static const GsubEngine* Gsub(const Fonts::TrueTypeFont& font) { return Hole(font).Gsub(); }
    static const GposEngine* Gpos(const Fonts::TrueTypeFont& font) { return Hole(font).Gpos(); }
};

}
