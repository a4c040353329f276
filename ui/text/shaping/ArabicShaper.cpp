/*
 * Turns Arabic code points into glyphs and, on request, positions them. Each code point gets its
 * nominal glyph, which is swapped for the joining form the font offers; the substitution engine
 * then applies the required and contextual features to the whole run. Positioning builds on that
 * result, adding advances and then mark offsets. The cluster list is carried through the
 * substitutions, so a glyph can be traced back to its code point.
 */
#include "ui/text/shaping/ArabicShaper.h"

#include "ui/text/shaping/MotorSpeicher.h"
#include "ui/text/shaping/TextShaper.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/unicode/ArabicJoiner.h"

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeBereich;
using Fonts::OpenTypeLeser;

ArabicShaper ArabicShaper::For(const Fonts::TrueTypeFont& font)
{
    return ArabicShaper(font, MotorSpeicher::Hole(font));
}

// Collects glyph-to-substitute pairs for one feature tag. A font without GSUB yields an empty map,
// and if reading stops with OpenTypeBereich, the pairs gathered so far are still returned.
std::unordered_map<std::int32_t, std::int32_t> ArabicShaper::ReadSingleSubst(const Fonts::TrueTypeFont& font,
                                                                             std::string_view tag)
{
    std::unordered_map<std::int32_t, std::int32_t> map;
    std::int32_t gsub = 0;
    std::int32_t laenge = 0;
    // A negative offset must be turned away here, since the cast to size_t below would make it
    // huge.
    if (!font.TryGetTable("GSUB", gsub, laenge) || gsub < 0)
        return map;
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    const auto gesucht = Fonts::OpenTypeTag(tag);
    try {
        leser.FuerFeatureSubtabellen(static_cast<std::size_t>(gsub), [&](std::uint32_t t) { return t == gesucht; }, 7,
                                     [&](std::uint16_t typ, std::size_t s) {
                                         if (typ == 1)
                                             ReadSingleSubstTable(leser, s, map);
                                     });
    } catch (const OpenTypeBereich&) {
    }
    return map;
}

// SingleSubst (OpenType GSUB lookup type 1): format 1 adds a delta, format 2
// lists the substitutes in coverage order.
void ArabicShaper::ReadSingleSubstTable(const OpenTypeLeser& leser, std::size_t s,
                                        std::unordered_map<std::int32_t, std::int32_t>& map)
{
    const auto format = leser.U16(s);
    // The coverage offset is stored at s + 2 and counts from the start of the subtable, hence the
    // added s.
    const auto glyphen = leser.CoverageListe(s + leser.U16(s + 2));
    if (format == 1) {
        const std::int32_t delta = leser.S16(s + 4);
        // Glyph ids are 16 bits wide, so the sum wraps: glyph 65530 with delta 10 gives 65540,
        // which is stored as 4.
        for (const auto g : glyphen)
            map[g] = (g + delta) & 0xFFFF;
    } else if (format == 2) {
        const std::size_t anzahl = leser.U16(s + 4);
        // Both limits are needed because the substitute count and the coverage list are read
        // separately and may disagree.
        for (std::size_t i = 0; i < anzahl && i < glyphen.size(); ++i)
            map[glyphen[i]] = leser.U16(s + 6 + 2 * i);
    }
}

// Appends to cluster instead of clearing it. The appended indices count from 0 within codepoints,
// whatever the list held before.
std::vector<std::int32_t> ArabicShaper::ShapeTracked(std::span<const std::int32_t> codepoints,
                                                     std::vector<std::int32_t>* cluster) const
{
    const auto& tabellen = m_tabellen.Arabisch();
    const auto formen = ArabicJoiner::Join(codepoints);
    std::vector<std::int32_t> glyphen(codepoints.size());
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        std::int32_t glyph = m_font.GidForCodepoint(codepoints[i]);
        const std::unordered_map<std::int32_t, std::int32_t>* map = nullptr;
        switch (formen[i]) {
        case JoiningForm::Isolated:
            map = &tabellen.Isol;
            break;
        case JoiningForm::Initial:
            map = &tabellen.Init;
            break;
        case JoiningForm::Medial:
            map = &tabellen.Medi;
            break;
        case JoiningForm::Final:
            map = &tabellen.Fina;
            break;
        // With no joining form, map stays null and the nominal glyph is kept. The same happens
        // further down when the font has no substitute for the glyph.
        case JoiningForm::None:
            break;
        }
        if (map) {
            if (const auto ersatz = map->find(glyph); ersatz != map->end())
                glyph = ersatz->second;
        }
        glyphen[i] = glyph;
    }
    // Stands in when the caller wants no clusters, so the engine gets a list either way.
    std::vector<std::int32_t> eigene;
    auto* karte = cluster ? cluster : &eigene;
    const std::size_t erster = karte->size();
    for (std::size_t i = 0; i < glyphen.size(); ++i)
        karte->push_back(static_cast<std::int32_t>(i));
    // Lam-alef and the other required forms: many fonts build them by
    // contextual lookups, so the whole engine runs, in lookup order.
    if (const auto* gsub = m_tabellen.Gsub()) {
        static constexpr std::uint32_t kPflicht[] = {Fonts::OpenTypeTag("rlig"), Fonts::OpenTypeTag("calt")};
        if (erster == 0) {
            gsub->ApplyInPlace(glyphen, karte, kPflicht);
        } else {
            // The engine needs a list that matches glyphen entry for entry, so older entries are
            // kept out of it. With 3 old entries and 4 glyphs, lauf holds 4; if a ligature leaves
            // 3, karte is cut back to 3 and grows to 6.
            std::vector<std::int32_t> lauf(karte->begin() + static_cast<std::ptrdiff_t>(erster), karte->end());
            gsub->ApplyInPlace(glyphen, &lauf, kPflicht);
            karte->resize(erster);
            karte->insert(karte->end(), lauf.begin(), lauf.end());
        }
    }
    return glyphen;
}

// Mark placement only sets offsets and neither adds nor removes glyphs, so the order from
// ShapeTracked stays intact.
std::vector<ShapedGlyph> ArabicShaper::ShapePositionedTracked(std::span<const std::int32_t> codepoints,
                                                              std::vector<std::int32_t>* cluster) const
{
    std::vector<ShapedGlyph> ergebnis;
    TextShaper::MitVorschub(ShapeTracked(codepoints, cluster), m_font, ergebnis);
    const auto* marken = m_tabellen.Marken();
    if (!marken)
        return ergebnis;
    // The run is right to left and reversed later: no advance is taken off.
    for (std::size_t j = 0; j < ergebnis.size(); ++j) {
        if (!marken->HasMark(ergebnis[j].Glyph))
            continue;
        // Walks back over neighbouring marks so that stacked marks share one base. With a base at
        // 4 and marks at 5 and 6, j = 6 stops at basis = 5, and the base is basis - 1 = 4.
        std::size_t basis = j;
        while (basis > 0 && marken->HasMark(ergebnis[basis - 1].Glyph))
            --basis;
        // The run opens with marks, so there is no base, and basis - 1 would wrap around.
        if (basis == 0)
            continue;
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        // Without an offset for this pair, the mark keeps the position it already had.
        if (marken->TryOffset(ergebnis[basis - 1].Glyph, ergebnis[j].Glyph, dx, dy)) {
            ergebnis[j].XOffset = dx;
            ergebnis[j].YOffset = dy;
        }
    }
    return ergebnis;
}

}
