#pragma once
// The glyph positioning of a font's GPOS table: single adjustment (1), pair
// adjustment (2, formats 1 and 2, both value records), mark-to-base (4),
// mark-to-mark (6), chained context format 3 (8) and extension (9, resolved
// when built), with the GDEF glyph classes telling marks from other glyphs.
// No script or language selection, no lookup flags; cursive attachment,
// mark-to-ligature and context positioning leave the glyphs unchanged.
//
// Immutable after Build, but for the coverage indexes its table publishes on
// first use, and shared by all threads: the state of one call lives on the
// caller's stack. It reads the font's bytes in place and must not outlive
// the font.

#include "ui/text/shaping/LayoutTabelle.h"
#include "ui/text/shaping/ShapedGlyph.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::Global::Text::Satz {

class GposEngine {
public:
    static constexpr std::int32_t kTiefenGrenze = 16;
    static constexpr std::int32_t kOperationenGrenze = 1048576;

    // Null when the font has no usable GPOS data.
    static std::unique_ptr<const GposEngine> Build(const Fonts::TrueTypeFont& font);

    // The glyphs (in logical order) after the lookups of the features, which
    // run in LookupList order.
    std::vector<ShapedGlyph> Apply(std::span<const ShapedGlyph> glyphs, bool rightToLeft,
                                   std::span<const std::uint32_t> features) const;
    // The same on the caller's glyphs (positioning never changes their
    // number), for callers that own them.
    void ApplyInPlace(std::span<ShapedGlyph> glyphs, bool rightToLeft, std::span<const std::uint32_t> features) const;

    bool HasAny() const noexcept { return m_tabelle.HasAny(); }
    // Whether a glyph at some position can be drawn by the features'
    // lookups (or those their contexts nest) into a match that also holds
    // the glyph before it: as a mark, as the second glyph of a pair that
    // moves a glyph or passes it over, as a context glyph after the first
    // input glyph, or as a first input glyph with a backtrack. True also
    // when the table cannot be read through, or when a context's nested
    // record lies beyond its input.
    bool Kreuzt(std::int32_t glyph, std::span<const std::uint32_t> features) const;
    // GDEF class 3.
    bool IsMark(std::int32_t glyph) const noexcept
    {
        return glyph >= 0 && static_cast<std::size_t>(glyph) < m_klassen.size() && m_klassen[std::size_t(glyph)] == 3;
    }

private:
    struct Kontext;
    using Subtabelle = LayoutTabelle::Subtabelle;

    GposEngine(std::span<const std::uint8_t> data, LayoutTabelle tabelle) : m_data(data), m_tabelle(std::move(tabelle))
    {
    }

    // A class definition unpacked: the class of glyph Erster + i at
    // Werte[Anfang + i], 0 outside.
    struct KlassenFeld {
        std::int32_t Erster = 0;
        std::size_t Anfang = 0;
        std::size_t Anzahl = 0;
    };
    // The fixed fields of a pair adjustment subtable. Format 1: Anzahl1 is
    // the PairSet count; format 2: the class definitions (absolute) and the
    // class counts.
    struct PaarKopf {
        std::uint16_t Format = 0;
        std::uint16_t ValueFormat1 = 0;
        std::uint16_t ValueFormat2 = 0;
        std::uint16_t Anzahl1 = 0;
        std::uint16_t Anzahl2 = 0;
        std::size_t KlassenDef1 = 0;
        std::size_t KlassenDef2 = 0;
    };
    static PaarKopf LiesPaarKopf(const Fonts::OpenTypeLeser& leser, std::size_t offset);

    // Glyph classes unpacked over all fields, at most this many.
    static constexpr std::size_t kKlassenWerteGrenze = std::size_t(1) << 18;

    // A pair lookup's headers and unpacked class definitions.
    struct Paardaten : LookupZusatz {
        std::vector<KlassenFeld> Felder;
        std::vector<std::uint16_t> Werte;
        std::vector<PaarKopf> Koepfe;
    };

    void ReadGdefClasses(const Fonts::TrueTypeFont& font);
    static std::unique_ptr<const LookupZusatz> UnpackPairClasses(const Fonts::OpenTypeLeser& leser,
                                                                 LayoutTabelle::Lookup& lookup,
                                                                 std::atomic<std::size_t>& budget);
    std::int32_t PairClass(const Subtabelle& s, std::size_t classDef, std::int32_t feld, std::int32_t glyph) const;
    void ApplyLookup(Kontext& k, std::size_t index) const;
    std::int32_t ApplySubtable(Kontext& k, std::int32_t typ, const Subtabelle& s, std::size_t i) const;
    std::int32_t ApplySingle(Kontext& k, const Subtabelle& s, std::size_t i) const;
    std::int32_t ApplyPair(Kontext& k, const Subtabelle& s, std::size_t i) const;
    std::int32_t ApplyMarkToBase(Kontext& k, const Subtabelle& s, std::size_t i) const;
    std::int32_t ApplyMarkToMark(Kontext& k, const Subtabelle& s, std::size_t i) const;
    std::int32_t ApplyChainContext(Kontext& k, const Subtabelle& s, std::size_t i) const;
    void ApplyNestedRecords(Kontext& k, std::size_t records, std::size_t count, std::size_t i) const;
    void ApplyValueRecord(std::size_t record, std::uint16_t valueFormat, ShapedGlyph& glyph) const;
    std::int32_t Coverage(const Subtabelle& s, std::int32_t glyph) const;

    std::span<const std::uint8_t> m_data;
    LayoutTabelle m_tabelle;
    // GDEF glyph class by glyph id (0 for none).
    std::vector<std::uint8_t> m_klassen;
};

}
