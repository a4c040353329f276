#pragma once
// Checked big-endian reads over the bytes of a font for the OpenType layout
// readers (kerning, ligatures, GSUB, GPOS, mark attachment): a read outside
// the bytes throws OpenTypeBereich, which each reader catches at the
// subtable or table it was reading, so damaged data makes that piece not
// apply. Also the structures those readers share: coverage tables, class
// definitions and the lookup indexes of features chosen by tag.

#include "ui/text/fonts/FontReader.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Fonts {

// A read outside the font's bytes.
struct OpenTypeBereich {};

// The reads of OpenTypeLeser: one outside the bytes throws OpenTypeBereich.
struct WirfOpenTypeBereich {
    [[noreturn]] static void Wirf(std::size_t, std::size_t, std::size_t) { throw OpenTypeBereich{}; }
};

// A table tag packed into 32 bits, first character in the high byte. A byte
// above 127 counts as "?".
constexpr std::uint32_t OpenTypeTag(std::string_view tag) noexcept
{
    std::uint32_t wert = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto zeichen = i < tag.size() ? static_cast<unsigned char>(tag[i]) : static_cast<unsigned char>(' ');
        wert = (wert << 8) | (zeichen > 127 ? static_cast<unsigned char>('?') : zeichen);
    }
    return wert;
}

class OpenTypeLeser {
public:
    // Glyph ids are 16-bit, so no coverage list or class definition needs
    // more than this many glyphs; longer ones are hostile and cut there.
    static constexpr std::size_t kGlyphenGrenze = 65536;

    // Reads (and glyphs made from ranges) a reader that runs once per font
    // may spend: a hostile table can make loops over the same bytes
    // without end, which no length check catches. Past it the reading
    // ends as at damaged data.
    static constexpr std::size_t kLeseGrenze = std::size_t(1) << 26;

    explicit OpenTypeLeser(std::span<const std::uint8_t> data) noexcept : m_bytes(data) {}
    OpenTypeLeser(std::span<const std::uint8_t> data, std::size_t grenze) noexcept : m_bytes(data), m_grenze(grenze)
    {
    }

    std::span<const std::uint8_t> Data() const noexcept { return m_bytes.Data(); }
    // Reads spent so far, for a budget shared by several readers.
    std::size_t Verbraucht() const noexcept { return m_verbraucht; }

    std::uint16_t U16(std::size_t offset) const { return Lade<std::uint16_t>(offset); }
    std::int16_t S16(std::size_t offset) const { return Lade<std::int16_t>(offset); }
    std::uint32_t U32(std::size_t offset) const { return Lade<std::uint32_t>(offset); }
    std::uint32_t Tag(std::size_t offset) const;

    // The coverage index of a glyph, -1 when not covered or for an unknown
    // format. With `sortiert` (the table was found sorted) the search is
    // binary, else it takes the first match in table order.
    std::int32_t CoverageIndex(std::size_t coverage, std::int32_t glyph, bool sortiert = false) const;
    // Whether a coverage table's glyphs (format 1) or ranges (format 2) rise
    // strictly, so a binary search finds what the linear scan finds.
    bool CoverageSortiert(std::size_t coverage) const;
    // The covered glyphs in coverage order (format 2 range by range); empty
    // for an unknown format.
    std::vector<std::int32_t> CoverageListe(std::size_t coverage) const;

    // The class of a glyph by a class definition; 0 outside it. With
    // `sortiert` (found sorted) format 2 is searched binary.
    std::int32_t ClassOf(std::size_t classDef, std::int32_t glyph, bool sortiert = false) const;
    // Whether format 2's ranges rise without overlap (format 1 always).
    bool ClassDefSortiert(std::size_t classDef) const;
    // A class definition as a map without class 0; later entries replace
    // earlier ones. Ranges of more than kGlyphenGrenze glyphs in all leave it
    // empty.
    std::unordered_map<std::int32_t, std::int32_t> ClassDefMap(std::size_t classDef) const;
    // The classes ClassDefMap gives, written into `klassen` for the glyphs
    // from `erster` on (glyphs beyond it are left out; a class above T's
    // range is cut to its largest value): a few steps a glyph, no map.
    // False, with `klassen` untouched, where ClassDefMap is empty; throws
    // OpenTypeBereich where it throws.
    template <typename T>
    bool KlassenFeld(std::size_t classDef, std::int32_t erster, std::span<T> klassen) const;

    // The lookup indexes of every FeatureRecord (of the FeatureList at
    // `featureList`) whose tag passes `passt`, each once, in the order first
    // met. The ScriptList is not consulted.
    template <typename Passt>
    std::vector<std::uint16_t> FeatureLookups(std::size_t featureList, Passt&& passt) const
    {
        std::vector<std::uint16_t> indexe;
        std::vector<bool> gesehen(65536, false);
        const std::size_t anzahl = U16(featureList);
        for (std::size_t i = 0; i < anzahl; ++i) {
            const std::size_t record = featureList + 2 + 6 * i;
            if (!passt(Tag(record)))
                continue;
            const std::size_t feature = featureList + U16(record + 4);
            const std::size_t n = U16(feature + 2);
            for (std::size_t k = 0; k < n; ++k) {
                const auto index = U16(feature + 4 + 2 * k);
                if (!gesehen[index]) {
                    gesehen[index] = true;
                    indexe.push_back(index);
                }
            }
        }
        return indexe;
    }

    // Calls `lesen(type, subtable)` for every subtable of the lookups of
    // the features that pass `passt` (FeatureLookups order), in the GSUB or
    // GPOS table at `tabelle`. A subtable of the extension type
    // `erweiterungsTyp` (0 for none followed) is resolved first and given
    // with its extended type.
    template <typename Passt, typename Lesen>
    void FuerFeatureSubtabellen(std::size_t tabelle, Passt&& passt, std::uint16_t erweiterungsTyp, Lesen&& lesen) const
    {
        const std::size_t featureList = tabelle + U16(tabelle + 6);
        const std::size_t lookupList = tabelle + U16(tabelle + 8);
        const std::size_t lookupCount = U16(lookupList);
        for (const auto index : FeatureLookups(featureList, passt)) {
            if (index >= lookupCount)
                continue;
            const std::size_t lookup = lookupList + U16(lookupList + 2 + 2 * std::size_t(index));
            const auto typ = U16(lookup);
            const std::size_t subtables = U16(lookup + 4);
            for (std::size_t j = 0; j < subtables; ++j) {
                const std::size_t s = lookup + U16(lookup + 6 + 2 * j);
                if (erweiterungsTyp != 0 && typ == erweiterungsTyp)
                    lesen(U16(s + 2), s + U32(s + 4));
                else
                    lesen(typ, s);
            }
        }
    }

private:
    static constexpr std::size_t kKeinBereich = std::numeric_limits<std::size_t>::max();
    std::size_t BereichMit(std::size_t records, std::size_t anzahl, std::int32_t glyph, bool sortiert) const;
    bool BereicheSortiert(std::size_t records, std::size_t anzahl) const;
    // Calls `tue(erster, letzter, klasse)` for the glyphs of a class
    // definition with a class other than 0, in table order (format 1 glyph
    // by glyph). False, having called nothing, when there are none, for an
    // unknown format, and when they hold more than kGlyphenGrenze glyphs in
    // all.
    template <typename Tue>
    bool FuerKlassenBereiche(std::size_t classDef, Tue&& tue) const;
    // For searches that checked their whole array first.
    std::uint16_t RohU16(std::size_t offset) const noexcept { return m_bytes.AtUnchecked<std::uint16_t>(offset); }

    template <typename T>
    T Lade(std::size_t offset) const
    {
        const T wert = m_bytes.At<T>(offset);
        Verbrauche(1);
        return wert;
    }

    void Verbrauche(std::size_t schritte) const
    {
        m_verbraucht += schritte;
        if (m_verbraucht > m_grenze)
            throw OpenTypeBereich{};
    }

    FontReader<WirfOpenTypeBereich> m_bytes;
    std::size_t m_grenze = std::numeric_limits<std::size_t>::max();
    mutable std::size_t m_verbraucht = 0;
};

}
