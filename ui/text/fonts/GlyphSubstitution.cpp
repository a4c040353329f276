/*
 * Replaces sequences of glyphs by ligatures from a font's GSUB table and records which input
 * glyphs each result covers. Build gathers the ligatures of the chosen features, grouped by first
 * glyph, and sorts each group by length. Apply then wraps every input glyph in a run and calls
 * MergeOnce until nothing matches. Merging keeps the runs in input order and without gaps, so
 * FirstIndex and Length still map each output glyph to its source.
 */
#include "ui/text/fonts/GlyphSubstitution.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/RecordText.h"

#include <algorithm>

namespace Zerant::Global::Fonts {

std::string GlyphSubstitution::Run::ToString() const
{
    return RecordText("Run").Feld("Glyph", Glyph).Feld("FirstIndex", FirstIndex).Feld("Length", Length).Str();
}

std::shared_ptr<const GlyphSubstitution> GlyphSubstitution::Build(const TrueTypeFont& font,
                                                                   std::span<const std::string_view> featureTags)
{
    std::int32_t gsub = 0;
    std::int32_t laenge = 0;
    if (!font.TryGetTable("GSUB", gsub, laenge) || gsub < 0)
        return nullptr;
    std::vector<std::uint32_t> tags;
    for (const auto tag : featureTags)
        tags.push_back(OpenTypeTag(tag));
    // Without requested features only the standard ligatures apply.
    if (tags.empty())
        tags.push_back(OpenTypeTag("liga"));

    auto substitution = std::shared_ptr<GlyphSubstitution>(new GlyphSubstitution());
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    // A damaged table ends the reading; what was read stays.
    try {
        const auto gewaehlt = [&](std::uint32_t tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
        // 7 is the GSUB extension lookup type; the GPOS reading in GlyphKerning passes 0 here
        // because it follows none.
        leser.FuerFeatureSubtabellen(static_cast<std::size_t>(gsub), gewaehlt, 7, [&](std::uint16_t typ, std::size_t s) {
            if (typ == 4)
                substitution->ReadLigatureSubst(leser, s);
        });
    } catch (const OpenTypeBereich&) {
    }
    if (substitution->m_ligaturen.empty())
        return nullptr;
    // Longer ligatures must come first because MergeOnce takes the first match: f f i has to be
    // tried before f f. The stable sort keeps font order among equal lengths. It runs after all
    // reading, since several subtables can add to one glyph's list.
    for (auto& [erste, liste] : substitution->m_ligaturen) {
        std::stable_sort(liste.begin(), liste.end(), [](const Ligatur& a, const Ligatur& b) {
            return a.Components.size() > b.Components.size();
        });
    }
    return substitution;
}

// LigatureSubst format 1 (OpenType GSUB lookup type 4).
void GlyphSubstitution::ReadLigatureSubst(const OpenTypeLeser& leser, std::size_t s)
{
    if (leser.U16(s) != 1)
        return;
    const auto erste = leser.CoverageListe(s + leser.U16(s + 2));
    const std::size_t setCount = leser.U16(s + 4);
    // Ligature set i belongs to the i-th covered glyph, so surplus sets or glyphs are ignored.
    for (std::size_t i = 0; i < setCount && i < erste.size(); ++i) {
        const std::size_t set = s + leser.U16(s + 6 + 2 * i);
        const std::size_t anzahl = leser.U16(set);
        for (std::size_t m = 0; m < anzahl; ++m) {
            const std::size_t lig = set + leser.U16(set + 2 + 2 * m);
            const std::int32_t glyph = leser.U16(lig);
            const std::size_t komponenten = leser.U16(lig + 2);
            // The count includes the first glyph, so 0 is not a valid sequence.
            if (komponenten == 0)
                continue;
            Ligatur ligatur{{}, glyph};
            // The first glyph is known from the coverage and not stored again. For f f i the count
            // is 3 and Components holds the last two, read at lig + 4 and lig + 6.
            for (std::size_t k = 1; k < komponenten; ++k)
                ligatur.Components.push_back(leser.U16(lig + 4 + 2 * (k - 1)));
            m_ligaturen[erste[i]].push_back(std::move(ligatur));
        }
    }
}

std::vector<GlyphSubstitution::Run> GlyphSubstitution::Apply(std::span<const std::int32_t> glyphs) const
{
    std::vector<Run> runs;
    runs.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        runs.push_back(Run{glyphs[i], static_cast<std::int32_t>(i), 1});
    // Ligatures that feed each other in a circle end at this bound.
    for (std::size_t pass = 0; pass <= glyphs.size(); ++pass) {
        // Each call makes at most one replacement, so a ligature just formed can become part of a
        // longer one in the next pass.
        if (!MergeOnce(runs))
            break;
    }
    return runs;
}

bool GlyphSubstitution::MergeOnce(std::vector<Run>& runs) const
{
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto liste = m_ligaturen.find(runs[i].Glyph);
        if (liste == m_ligaturen.end())
            continue;
        for (const auto& ligatur : liste->second) {
            const std::size_t n = ligatur.Components.size();
            // Too few runs are left after i; this check also keeps the comparison below inside the
            // vector.
            if (runs.size() - i - 1 < n)
                continue;
            bool passt = true;
            for (std::size_t k = 0; k < n && passt; ++k)
                passt = runs[i + 1 + k].Glyph == ligatur.Components[k];
            if (!passt)
                continue;
            std::int32_t laenge = 0;
            // Lengths are added up because a run may already be a ligature: one covering 2 glyphs
            // plus a single glyph gives 3.
            for (std::size_t k = 0; k <= n; ++k)
                laenge += runs[i + k].Length;
            runs[i] = Run{ligatur.Ligature, runs[i].FirstIndex, laenge};
            // Run i now holds the ligature, so only the n runs after it are removed. The function
            // then returns, and the next pass starts at the front, where the new glyph may
            // complete an earlier sequence.
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       runs.begin() + static_cast<std::ptrdiff_t>(i + 1 + n));
            return true;
        }
    }
    return false;
}

}
