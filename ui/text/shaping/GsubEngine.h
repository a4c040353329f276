#pragma once
// The glyph substitutions of a font's GSUB table: lookup types 1 (single),
// 2 (multiple), 4 (ligature), 6 (chained context, formats 1 to 3) and 7
// (extension, resolved when built). No script or language selection, no
// lookup flags, no GDEF: every glyph takes part in every match. A cluster
// map (one source index per glyph) is kept in step with the glyphs.
//
// Immutable after Build, but for the coverage indexes its table publishes on
// first use, and shared by all threads: the state of one call (cluster map,
// operation counter, nesting depth) lives on the caller's stack. The engine
// reads the font's bytes in place, so it must not outlive the font (the
// per-font store keeps it in the font).

#include "ui/text/shaping/LayoutTabelle.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::Global::Text::Satz {

class GsubEngine {
public:
    // Limits against hostile fonts.
    static constexpr std::int32_t kTiefenGrenze = 16;
    static constexpr std::int32_t kOperationenGrenze = 1048576;
    static constexpr std::size_t kGlyphenGrenze = 65536;

    // Null when the font has no usable GSUB data.
    static std::unique_ptr<const GsubEngine> Build(const Fonts::TrueTypeFont& font);

    // The glyphs after the lookups of the features (tags packed by
    // OpenTypeTag), which run in LookupList order. `cluster`, when given,
    // needs one entry per glyph and is updated in place; throws
    // ArgumentException "cluster" otherwise.
    std::vector<std::int32_t> ApplyTracked(std::span<const std::int32_t> glyphs, std::vector<std::int32_t>* cluster,
                                           std::span<const std::uint32_t> features) const;

    // The same on the caller's glyphs, for callers that own them.
    void ApplyInPlace(std::vector<std::int32_t>& glyphs, std::vector<std::int32_t>* cluster,
                      std::span<const std::uint32_t> features) const;
    // The same for a caller that applies features one at a time to the same
    // glyphs: `digest` holds every glyph id they held so far (Textdigest::
    // Merke) and is kept up to date.
    void ApplyInPlace(std::vector<std::int32_t>& glyphs, std::vector<std::int32_t>* cluster,
                      std::span<const std::uint32_t> features, Textdigest& digest) const;

    bool HasAny() const noexcept { return m_tabelle.HasAny(); }

    // Whether a glyph at some position can be drawn by the features'
    // lookups (or those their contexts nest) into a match that also holds
    // the glyph before it: as a ligature component, a context glyph after
    // the first input glyph, a first input glyph with a backtrack, or by
    // being removed. Appends to `wird` every glyph a subtable starting at it
    // can put in its place. True also when the table cannot be read
    // through, or when a context could reach past its own glyphs (a nested
    // record beyond the input, or several nested records of which one can
    // change the glyph count).
    bool Kreuzt(std::int32_t glyph, std::span<const std::uint32_t> features, std::vector<std::int32_t>& wird) const;

private:
    struct Kontext;

    GsubEngine(std::span<const std::uint8_t> data, LayoutTabelle tabelle) : m_data(data), m_tabelle(std::move(tabelle))
    {
    }

    void ApplyLookup(Kontext& k, std::size_t index) const;
    std::int32_t ApplySubtable(Kontext& k, std::int32_t typ, const LayoutTabelle::Subtabelle& s, std::size_t p) const;
    std::int32_t ApplySingle(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const;
    std::int32_t ApplyMultiple(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const;
    std::int32_t ApplyLigature(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const;
    std::int32_t ApplyChainContext(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const;
    struct Klassen;
    std::int32_t ApplyChainRules(Kontext& k, std::size_t ruleSet, std::size_t p, const Klassen* klassen) const;
    bool Passt(const Kontext& k, std::size_t position, std::int32_t wert, std::size_t classDef,
               const Klassen* klassen) const;
    std::int32_t ApplyChainFormat3(Kontext& k, std::size_t s, std::size_t p) const;
    void ApplyNestedLookups(Kontext& k, std::size_t records, std::size_t count, std::size_t p) const;
    std::int32_t Coverage(const LayoutTabelle::Subtabelle& s, std::int32_t glyph) const;

    // Ligature sets unpacked as a lookup is built, so that trying a glyph's
    // ligatures reads no font bytes: set i of a subtable holds Ligaturen[
    // SatzGrenzen[Anfang + i] .. SatzGrenzen[Anfang + i + 1]), in table
    // order.
    struct Ligatur {
        std::uint16_t Glyph = 0;
        std::uint16_t Anzahl = 0;
        // The components after the first, at Komponenten[Komponenten].
        std::uint32_t Komponenten = 0;
    };
    struct LigaturSaetze {
        std::size_t Anfang = 0;
        std::size_t Anzahl = 0;
    };
    struct Ligaturdaten : LookupZusatz {
        std::vector<LigaturSaetze> Saetze;
        std::vector<std::uint32_t> SatzGrenzen;
        std::vector<Ligatur> Ligaturen;
        std::vector<std::uint16_t> Komponenten;
    };
    // Set bounds, ligatures and components over all subtables, each at most
    // this many.
    static constexpr std::size_t kLigaturenGrenze = std::size_t(1) << 18;
    static std::unique_ptr<const LookupZusatz> UnpackLigatures(const Fonts::OpenTypeLeser& leser,
                                                               LayoutTabelle::Lookup& lookup,
                                                               std::atomic<std::size_t>& budget);
    std::int32_t ApplyUnpackedLigature(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const;
    void Verbinde(Kontext& k, std::size_t p, std::int32_t glyph, std::size_t c) const;

    std::span<const std::uint8_t> m_data;
    LayoutTabelle m_tabelle;
};

}
