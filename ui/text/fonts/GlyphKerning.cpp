/*
 * Collects horizontal kerning values from a font and answers by how much a pair of glyphs moves
 * together or apart. Build reads the GPOS pair lookups first and the older kern table second, and
 * that order gives GPOS values priority for the same pair. Single pairs land in a hash map and
 * class matrices in a list; Between searches the map first, then the matrices in reading order.
 * Both reads share one try block, so a range error in GPOS also skips the kern table, while pairs
 * stored before it remain.
 */
#include "ui/text/fonts/GlyphKerning.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <bit>

namespace Zerant::Global::Fonts {

namespace {

// The distance of XAdvance from the start of a value record (XPlacement
// and YPlacement come first), or -1 when the record has none.
std::int32_t XAdvanceOffset(std::uint16_t valueFormat) noexcept
{
    // A value record holds only the fields whose format bits are set, so the position of XAdvance
    // depends on the two lower bits. Format 0x0005 gives 2, format 0x0007 gives 4.
    if ((valueFormat & 0x0004) == 0)
        return -1;
    return 2 * std::popcount(static_cast<unsigned>(valueFormat & 0x0003));
}

std::size_t ValueRecordSize(std::uint16_t valueFormat) noexcept
{
    // Each set bit stands for one 16-bit field, so format 0x0005 takes 4 bytes.
    return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(valueFormat)));
}

}

std::shared_ptr<const GlyphKerning> GlyphKerning::Build(const TrueTypeFont& font)
{
    auto kerning = std::shared_ptr<GlyphKerning>(new GlyphKerning());
    // A damaged table ends the reading; what was read stays.
    try {
        kerning->ReadGpos(font);
        kerning->ReadLegacyKern(font);
    } catch (const OpenTypeBereich&) {
    }
    // Returning null lets callers drop the object for fonts that gave nothing.
    if (!kerning->HasAny())
        return nullptr;
    return kerning;
}

void GlyphKerning::ReadGpos(const TrueTypeFont& font)
{
    std::int32_t gpos = 0;
    std::int32_t laenge = 0;
    if (!font.TryGetTable("GPOS", gpos, laenge) || gpos < 0)
        return;
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    constexpr std::uint32_t kKern = OpenTypeTag("kern");
    // Extension lookups (type 9) are not followed here.
    leser.FuerFeatureSubtabellen(static_cast<std::size_t>(gpos), [](std::uint32_t tag) { return tag == kKern; }, 0,
                                 [&](std::uint16_t typ, std::size_t s) {
                                     if (typ == 2)
                                         ReadPairPos(leser, s);
                                 });
}

// PairPos (OpenType GPOS lookup type 2); only the first record's XAdvance.
void GlyphKerning::ReadPairPos(const OpenTypeLeser& leser, std::size_t s)
{
    // Offsets in the subtable count from its start s, except those inside a pair set.
    const auto format = leser.U16(s);
    const std::size_t coverage = s + leser.U16(s + 2);
    const auto valueFormat1 = leser.U16(s + 4);
    const auto valueFormat2 = leser.U16(s + 6);
    const std::int32_t xAdvance = XAdvanceOffset(valueFormat1);
    // The second glyph's values are never used, but their size must be part of the step from one
    // record to the next.
    const std::size_t recordSize = ValueRecordSize(valueFormat1) + ValueRecordSize(valueFormat2);
    if (format == 1) {
        const auto erste = leser.CoverageListe(coverage);
        const std::size_t pairSetCount = leser.U16(s + 8);
        // Pair set i belongs to the i-th covered glyph, so the shorter of the two lists sets the
        // limit.
        for (std::size_t i = 0; i < pairSetCount && i < erste.size(); ++i) {
            const std::size_t pairSet = s + leser.U16(s + 10 + 2 * i);
            const std::size_t anzahl = leser.U16(pairSet);
            for (std::size_t k = 0; k < anzahl; ++k) {
                // A record is the second glyph's id followed by both value records. With formats
                // 0x0004 and 0 the step is 4 bytes, so record 3 starts at pairSet + 14.
                const std::size_t record = pairSet + 2 + k * (2 + recordSize);
                const std::int32_t zweite = leser.U16(record);
                if (xAdvance < 0)
                    continue;
                const std::int32_t wert = leser.S16(record + 2 + std::size_t(xAdvance));
                // Zero changes nothing and is left out, which keeps the map free of zeros as its
                // declaration promises.
                if (wert != 0)
                    m_pairs[Schluessel(erste[i], zweite)] = wert;
            }
        }
    } else if (format == 2) {
        // Built locally and added only when complete: a range error on the way drops the whole
        // subtable, whereas format 1 keeps the pairs it has read.
        ClassPairs paare;
        for (const auto glyph : leser.CoverageListe(coverage))
            paare.Coverage.insert(glyph);
        paare.Class1 = leser.ClassDefMap(s + leser.U16(s + 8));
        paare.Class2 = leser.ClassDefMap(s + leser.U16(s + 10));
        paare.Class1Count = leser.U16(s + 12);
        paare.Class2Count = leser.U16(s + 14);
        // Widened before multiplying, since two 16-bit counts can exceed a 32-bit signed product.
        const std::size_t zellen = std::size_t(paare.Class1Count) * std::size_t(paare.Class2Count);
        // The matrix must lie in the font before it is allocated.
        if (zellen > 0)
            (void)leser.U16(s + 16 + zellen * recordSize - 2);
        paare.Values.assign(zellen, 0);
        if (xAdvance >= 0) {
            // Cells lie row by row after the 16-byte header, in the same order that Between uses
            // for its index.
            for (std::size_t z = 0; z < zellen; ++z)
                paare.Values[z] = leser.S16(s + 16 + z * recordSize + std::size_t(xAdvance));
        }
        m_classPairs.push_back(std::move(paare));
    }
}

// The version-0 "kern" table: nTables, then subtables of (version, length,
// coverage); format 0 horizontal subtables hold (left, right, value) pairs.
void GlyphKerning::ReadLegacyKern(const TrueTypeFont& font)
{
    std::int32_t kern = 0;
    std::int32_t laenge = 0;
    if (!font.TryGetTable("kern", kern, laenge) || kern < 0)
        return;
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    const std::size_t k = static_cast<std::size_t>(kern);
    // The Apple layout starts with a 32-bit version 1.0: no subtables here.
    if (leser.U16(k) != 0)
        return;
    const std::size_t nTables = leser.U16(k + 2);
    std::size_t s = k + 4;
    for (std::size_t t = 0; t < nTables; ++t) {
        const std::size_t length = leser.U16(s + 2);
        const auto coverage = leser.U16(s + 4);
        // The high byte is the subtable format and bit 0 marks horizontal kerning; other subtables
        // are stepped over by their length.
        if ((coverage >> 8) == 0 && (coverage & 0x0001) != 0) {
            const std::size_t nPairs = leser.U16(s + 6);
            for (std::size_t p = 0; p < nPairs; ++p) {
                // The pairs follow 14 bytes of header and search fields, 6 bytes each, so pair 2
                // starts at s + 26.
                const std::size_t paar = s + 14 + 6 * p;
                const std::int32_t wert = leser.S16(paar + 4);
                // try_emplace keeps an existing entry, so a value from GPOS or an earlier subtable
                // wins.
                if (wert != 0)
                    m_pairs.try_emplace(Schluessel(leser.U16(paar), leser.U16(paar + 2)), wert);
            }
        }
        // A length of 0 would leave s where it is, so the step is then the 6-byte subtable header.
        s += length == 0 ? 6 : length;
    }
}

std::int32_t GlyphKerning::Between(std::int32_t first, std::int32_t second) const
{
    if (const auto paar = m_pairs.find(Schluessel(first, second)); paar != m_pairs.end())
        return paar->second;
    for (const auto& paare : m_classPairs) {
        if (!paare.Coverage.contains(first))
            continue;
        const auto k1 = paare.Class1.find(first);
        const auto k2 = paare.Class2.find(second);
        // A glyph that the class table does not list belongs to class 0, which has its own row or
        // column.
        const std::int32_t c1 = k1 == paare.Class1.end() ? 0 : k1->second;
        const std::int32_t c2 = k2 == paare.Class2.end() ? 0 : k2->second;
        // Class numbers come from separate tables and may exceed the matrix, so they are checked
        // before indexing.
        if (c1 >= paare.Class1Count || c2 >= paare.Class2Count)
            continue;
        // Row-major index: class 2 before class 3 with five columns is cell 2 · 5 + 3 = 13. A zero
        // there lets the next subtable answer.
        const std::int32_t wert = paare.Values[std::size_t(c1) * std::size_t(paare.Class2Count) + std::size_t(c2)];
        if (wert != 0)
            return wert;
    }
    return 0;
}

}
