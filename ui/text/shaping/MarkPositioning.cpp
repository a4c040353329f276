/*
 * Gathers the mark-to-base anchors of a font's GPOS table into two maps keyed by glyph and answers
 * from them how far a mark has to move to sit on a base. Build walks the subtables of the chosen
 * features and passes those of type 4 to ReadMarkToBase, which fills both maps; TryOffset
 * afterwards only looks up. The mark's class joins the two maps: it is the index into the base's
 * row of anchors.
 */
#include "ui/text/shaping/MarkPositioning.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <algorithm>

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeBereich;
using Fonts::OpenTypeLeser;
using Fonts::OpenTypeTag;

std::shared_ptr<const MarkPositioning> MarkPositioning::Build(const Fonts::TrueTypeFont& font,
                                                              std::span<const std::string_view> featureTags)
{
    std::int32_t gpos = 0;
    std::int32_t laenge = 0;
    if (!font.TryGetTable("GPOS", gpos, laenge) || gpos < 0)
        return nullptr;
    std::vector<std::uint32_t> tags;
    for (const auto tag : featureTags)
        tags.push_back(OpenTypeTag(tag));
    if (tags.empty())
        tags.push_back(OpenTypeTag("mark"));
    auto ergebnis = std::shared_ptr<MarkPositioning>(new MarkPositioning());
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    // A damaged table ends the reading; what was read stays.
    try {
        const auto gewaehlt = [&](std::uint32_t tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
        leser.FuerFeatureSubtabellen(static_cast<std::size_t>(gpos), gewaehlt, 9, [&](std::uint16_t typ, std::size_t s) {
            if (typ == 4)
                ergebnis->ReadMarkToBase(leser, s);
        });
    } catch (const OpenTypeBereich&) {
    }
    // TryOffset needs an entry on both sides, so one filled map alone is of no use. This also
    // covers a table that broke off before anything was read.
    if (ergebnis->m_marks.empty() || ergebnis->m_bases.empty())
        return nullptr;
    return ergebnis;
}

// MarkBasePos format 1 (OpenType GPOS lookup type 4).
void MarkPositioning::ReadMarkToBase(const OpenTypeLeser& leser, std::size_t s)
{
    if (leser.U16(s) != 1)
        return;
    // Coverage and array offsets count from the start of the subtable, whereas the anchor offsets
    // read below count from the start of their own array.
    const auto marken = leser.CoverageListe(s + leser.U16(s + 2));
    const auto basen = leser.CoverageListe(s + leser.U16(s + 4));
    const std::size_t markClassCount = leser.U16(s + 6);
    const std::size_t markArray = s + leser.U16(s + 8);
    const std::size_t baseArray = s + leser.U16(s + 10);
    const std::size_t markCount = leser.U16(markArray);
    // Record i belongs to the i-th covered glyph, so the shorter of the two lists ends the loop. A
    // record is four bytes, class then anchor offset: for i = 1 they lie at markArray + 6 and
    // markArray + 8.
    for (std::size_t i = 0; i < markCount && i < marken.size(); ++i) {
        const std::int32_t klasse = leser.U16(markArray + 2 + 4 * i);
        const std::size_t anker = leser.U16(markArray + 4 + 4 * i);
        if (anker == 0)
            continue;
        m_marks[marken[i]] = Marke{klasse, leser.S16(markArray + anker + 2), leser.S16(markArray + anker + 4)};
    }
    const std::size_t baseCount = leser.U16(baseArray);
    // Row i has one offset per class. With 3 classes the last offset of row 1 lies at byte 12,
    // which both 2 * ((1 + 1) * 3) and 2 + 2 * (1 * 3 + 2) give.
    for (std::size_t i = 0; i < baseCount && i < basen.size(); ++i) {
        // The offsets must lie in the font before the row is allocated.
        if (markClassCount > 0)
            (void)leser.U16(baseArray + 2 * ((i + 1) * markClassCount));
        std::vector<Anker> anker(markClassCount);
        for (std::size_t c = 0; c < markClassCount; ++c) {
            const std::size_t offset = leser.U16(baseArray + 2 + 2 * (i * markClassCount + c));
            // A class without an anchor keeps its slot with Present false, so the class still
            // works as an index.
            if (offset != 0)
                anker[c] = Anker{leser.S16(baseArray + offset + 2), leser.S16(baseArray + offset + 4), true};
        }
        m_bases[basen[i]] = std::move(anker);
    }
}

bool MarkPositioning::TryOffset(std::int32_t baseGlyph, std::int32_t markGlyph, std::int32_t& dx,
                                std::int32_t& dy) const
{
    // Zeroed first, so a caller that ignores a false result applies no shift.
    dx = 0;
    dy = 0;
    const auto marke = m_marks.find(markGlyph);
    const auto basis = m_bases.find(baseGlyph);
    if (marke == m_marks.end() || basis == m_bases.end())
        return false;
    const auto klasse = static_cast<std::size_t>(marke->second.Klasse);
    if (klasse >= basis->second.size() || !basis->second[klasse].Present)
        return false;
    // Base anchor X 300 and mark anchor X 120 give dx = 180, measured with both glyph origins on
    // the same point.
    dx = basis->second[klasse].X - marke->second.X;
    dy = basis->second[klasse].Y - marke->second.Y;
    return true;
}

}
