/*
 * Builds the shaping data of a font once and hands it out again on later requests. Hole passes
 * BaueEintrag to the font's slot; the constructor then reads the code point table and builds both
 * engines at once, while the remaining parts wait for their first call, each behind its own
 * once_flag. The entry holds the font by reference and must not outlive it.
 */
#include "ui/text/shaping/MotorSpeicher.h"

#include "ui/text/shaping/ArabicShaper.h"

#include "ui/text/fonts/GlyphKerning.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <algorithm>

namespace Zerant::Global::Text::Satz {

namespace {

// The entry is returned as void, so the font needs no knowledge of its type. Hole casts it back,
// which holds only as long as the slot is filled by this function.
std::shared_ptr<const void> BaueEintrag(const Fonts::TrueTypeFont& font)
{
    return std::make_shared<const MotorEintrag>(font);
}

}

// The parentheses around kNominalBis give 4096 zeroed entries; braces would make a vector with
// that number as its single element.
MotorEintrag::MotorEintrag(const Fonts::TrueTypeFont& font)
    : m_font(font), m_nominal(kNominalBis), m_gsub(GsubEngine::Build(font)), m_gpos(GposEngine::Build(font))
{
    for (std::int32_t c = 0; c < kNominalBis; ++c)
        m_nominal[static_cast<std::size_t>(c)] = font.GidForCodepoint(c);
}

std::int32_t MotorEintrag::GlyphAusCmap(std::int32_t codePoint) const noexcept
{
    return m_font.GidForCodepoint(codePoint);
}

const ArabischeTabellen& MotorEintrag::Arabisch() const
{
    // The tables are assigned last: if a read throws, m_arabisch stays null and the next call
    // builds again.
    std::call_once(m_arabischGebaut, [this] {
        auto tabellen = std::make_unique<ArabischeTabellen>();
        tabellen->Isol = ArabicShaper::ReadSingleSubst(m_font, "isol");
        tabellen->Init = ArabicShaper::ReadSingleSubst(m_font, "init");
        tabellen->Medi = ArabicShaper::ReadSingleSubst(m_font, "medi");
        tabellen->Fina = ArabicShaper::ReadSingleSubst(m_font, "fina");
        m_arabisch = std::move(tabellen);
    });
    return *m_arabisch;
}

const MarkPositioning* MotorEintrag::Marken() const
{
    // A null result counts as built too, so a font without such marks is not searched again.
    std::call_once(m_markenGebaut, [this] { m_marken = MarkPositioning::Build(m_font); });
    return m_marken.get();
}

const Fonts::GlyphBoundsReader& MotorEintrag::Umrisse() const
{
    std::call_once(m_umrisseGebaut, [this] {
        // The reader lives in the font's own slot: it must not keep the
        // font alive, or neither would ever go.
        m_umrisse = Fonts::GlyphBoundsReader::Create(std::shared_ptr<const Fonts::TrueTypeFont>(
            std::shared_ptr<const Fonts::TrueTypeFont>(), &m_font));
    });
    return *m_umrisse;
}

bool MotorEintrag::LeerzeichenTrennt(std::span<const std::uint32_t> gsub, std::span<const std::uint32_t> gpos) const
{
    // The answer starts as false, and each early return leaves it so; only a walk that reaches the
    // end sets it to true.
    std::call_once(m_leerzeichenGeprueft, [&] {
        // Without a GPOS engine the legacy pairs kern, which cannot be
        // listed; with any, no glyph is free.
        if (!m_gpos) {
            const auto kerning = m_font.Kerning([this] { return Fonts::GlyphKerning::Build(m_font); });
            if (kerning && kerning->HasAny())
                return;
        }
        // The space and every glyph the substitutions can put in its place.
        constexpr std::size_t kHoechstens = 64;
        std::vector<std::int32_t> glyphen{Glyph(0x20)};
        std::vector<std::int32_t> wird;
        // The list grows while it is walked, hence the index instead of iterators. Skipping known
        // glyphs ends cycles such as A to B to A, and more than 64 glyphs give up with false.
        for (std::size_t i = 0; i < glyphen.size(); ++i) {
            wird.clear();
            if (m_gsub && m_gsub->Kreuzt(glyphen[i], gsub, wird))
                return;
            if (m_gpos && m_gpos->Kreuzt(glyphen[i], gpos))
                return;
            for (const auto g : wird) {
                if (std::find(glyphen.begin(), glyphen.end(), g) == glyphen.end())
                    glyphen.push_back(g);
            }
            if (glyphen.size() > kHoechstens)
                return;
        }
        m_leerzeichenTrennt = true;
    });
    return m_leerzeichenTrennt;
}

const MotorEintrag& MotorSpeicher::Hole(const Fonts::TrueTypeFont& font)
{
    return *static_cast<const MotorEintrag*>(font.Formdaten(&BaueEintrag));
}

}
