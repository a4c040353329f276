#include "ui/text/shaping/ThaiShaper.h"

#include "ui/text/shaping/MotorSpeicher.h"

#include "ui/text/fonts/TrueTypeFont.h"

#include <algorithm>

namespace Zerant::Global::Text::Satz {

ThaiShaper ThaiShaper::For(const Fonts::TrueTypeFont& font)
{
    return ThaiShaper(font, MotorSpeicher::Hole(font));
}

bool ThaiShaper::IsAboveMark(std::int32_t cp) noexcept
{
    return cp == 0x0E31 || (cp >= 0x0E34 && cp <= 0x0E37) || (cp >= 0x0E47 && cp <= 0x0E4E);
}

bool ThaiShaper::IsBelowVowel(std::int32_t cp) noexcept
{
    return cp >= 0x0E38 && cp <= 0x0E3A;
}

std::int32_t ThaiShaper::Abstand() const noexcept
{
    return std::max(1, m_font.UnitsPerEm() / 20);
}

std::int32_t ThaiShaper::AboveOffset(std::int32_t baseGlyph) const
{
    Fonts::GlyphBox box;
    if (m_tabellen.Umrisse().TryGetBounds(baseGlyph, box) && box.YMax > box.YMin)
        return box.YMax + Abstand();
    return m_font.Ascender() + Abstand();
}

std::int32_t ThaiShaper::BelowOffset(std::int32_t baseGlyph) const
{
    Fonts::GlyphBox box;
    const std::int32_t y = m_tabellen.Umrisse().TryGetBounds(baseGlyph, box) && box.YMax > box.YMin ? box.YMin : 0;
    return std::max(y - Abstand(), m_font.Descender());
}

std::vector<ShapedGlyph> ThaiShaper::ShapePositionedTracked(std::span<const std::int32_t> codepoints,
                                                            std::vector<std::int32_t>* cluster) const
{
    std::vector<std::int32_t> text;
    std::vector<std::int32_t> quellen;
    text.reserve(codepoints.size() + 4);
    quellen.reserve(codepoints.size() + 4);
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        const auto quelle = static_cast<std::int32_t>(i);
        if (codepoints[i] != 0x0E33) {
            text.push_back(codepoints[i]);
            quellen.push_back(quelle);
            continue;
        }
        // NIKHAHIT goes before the marks above the base that precede SARA
        // AM, where the fonts expect it below them; the marks, NIKHAHIT and
        // SARA AA then share the first mark's cluster.
        std::size_t anfang = text.size();
        while (anfang > 0 && IsAboveMark(text[anfang - 1]))
            --anfang;
        const std::int32_t gemeinsam = anfang < text.size() ? quellen[anfang] : quelle;
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(anfang), 0x0E4D);
        quellen.insert(quellen.begin() + static_cast<std::ptrdiff_t>(anfang), gemeinsam);
        text.push_back(0x0E32);
        quellen.push_back(gemeinsam);
        for (std::size_t k = anfang; k < quellen.size(); ++k)
            quellen[k] = gemeinsam;
    }
    if (cluster)
        cluster->insert(cluster->end(), quellen.begin(), quellen.end());
    const auto istMarke = [](std::int32_t cp) { return IsAboveMark(cp) || IsBelowVowel(cp); };
    std::vector<ShapedGlyph> ergebnis(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::int32_t glyph = m_font.GidForCodepoint(text[i]);
        ergebnis[i] = ShapedGlyph{glyph, istMarke(text[i]) ? 0 : m_font.AdvanceWidth(glyph), 0, 0, 0};
    }
    const auto* marken = m_tabellen.Marken();
    for (std::size_t j = 0; j < text.size(); ++j) {
        if (!istMarke(text[j]))
            continue;
        std::size_t basis = j;
        while (basis > 0 && istMarke(text[basis - 1]))
            --basis;
        if (basis == 0)
            continue;
        const std::int32_t basisGlyph = ergebnis[basis - 1].Glyph;
        auto& marke = ergebnis[j];
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        if (marken && marken->TryOffset(basisGlyph, marke.Glyph, dx, dy)) {
            // The anchors meet at the base's origin; the mark is drawn
            // after the base's advance.
            marke.XOffset = dx - ergebnis[basis - 1].XAdvance;
            marke.YOffset = dy;
            continue;
        }
        // Many Thai faces draw a mark of no advance over the glyph before it
        // already, at its height: its outline lies mostly left of its origin.
        Fonts::GlyphBox box;
        if (m_font.AdvanceWidth(marke.Glyph) == 0 && m_tabellen.Umrisse().TryGetBounds(marke.Glyph, box)
            && box.XMax > box.XMin && box.XMin + box.XMax < 0)
            continue;
        // Centred on the base, measured with the font's own advances.
        marke.XOffset = -(m_font.AdvanceWidth(basisGlyph) / 2) - (m_font.AdvanceWidth(marke.Glyph) / 2);
        marke.YOffset = IsAboveMark(text[j]) ? AboveOffset(basisGlyph) : BelowOffset(basisGlyph);
    }
    return ergebnis;
}

}
