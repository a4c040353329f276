/*
 * Moves and spaces shaped glyphs by the lookups of a font's GPOS table. Build reads the table
 * once, unpacking pair headers and classes for speed and taking from GDEF which glyphs are marks.
 * Apply and ApplyInPlace then run the lookups of the requested features over a run, with
 * ApplySubtable choosing the handler by lookup type. A handler returns 0 for no match, otherwise
 * how many glyphs to step over; a contextual match sends further lookups through the same
 * dispatcher. Kreuzt tells, without a run at hand, whether positioning could tie a glyph to its
 * neighbours.
 */
#include "ui/text/shaping/GposEngine.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <algorithm>
#include <array>

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeBereich;
using Fonts::OpenTypeLeser;

// State of one ApplyInPlace call. The span refers to the caller's glyphs, which are changed
// directly; Operationen and Tiefe are kept across all lookups of the call to bound nested rules.
struct GposEngine::Kontext {
    std::span<ShapedGlyph> Glyphen;
    bool RightToLeft = false;
    std::int32_t Operationen = 0;
    std::int32_t Tiefe = 0;
};

namespace {

// The bytes of the fields a value format names; counted by hand, since
// std::popcount becomes a library call on CPUs without the instruction.
std::size_t ValueRecordSize(std::uint16_t valueFormat) noexcept
{
    // Adds neighbouring bits into pairs, then nibbles, then bytes. Format 0x0005 has two bits set
    // and gives 4, as each field takes two bytes.
    unsigned x = valueFormat;
    x = x - ((x >> 1) & 0x5555U);
    x = (x & 0x3333U) + ((x >> 2) & 0x3333U);
    x = (x + (x >> 4)) & 0x0F0FU;
    // The sum of both byte counts can reach 16, which needs the five bits of the mask.
    return 2 * static_cast<std::size_t>((x + (x >> 8)) & 0x1FU);
}

struct Anker {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// Every anchor format is read as format 1 (x, y).
Anker ReadAnchor(const OpenTypeLeser& leser, std::size_t a)
{
    return Anker{leser.S16(a + 2), leser.S16(a + 4)};
}

}

std::unique_ptr<const GposEngine> GposEngine::Build(const Fonts::TrueTypeFont& font)
{
    // A null result means there is no table to apply, so callers must test the pointer before use.
    auto tabelle = LayoutTabelle::Lies(font, "GPOS", 9, 8, &GposEngine::UnpackPairClasses);
    if (!tabelle)
        return nullptr;
    auto engine = std::unique_ptr<GposEngine>(new GposEngine(font.Data(), std::move(*tabelle)));
    engine->ReadGdefClasses(font);
    return engine;
}

// The class binary search of pair adjustment format 2 is the hot read of
// kerning; sorted class definitions are unpacked into arrays by glyph as
// the lookup is built, up to kKlassenWerteGrenze classes in all.
std::unique_ptr<const LookupZusatz> GposEngine::UnpackPairClasses(const OpenTypeLeser& leser,
                                                                  LayoutTabelle::Lookup& lookup,
                                                                  std::atomic<std::size_t>& budget)
{
    // Other lookup types get no extra data; ApplyPair and PairClass test Zusatz before they cast
    // it.
    if (lookup.Type != 2)
        return nullptr;
    auto daten = std::make_unique<Paardaten>();
    auto& werte = daten->Werte;
    // What is left of the allowance; this lookup's own use is booked once, after its last
    // subtable.
    const std::size_t grenze = LayoutTabelle::Rest(budget, kKlassenWerteGrenze);
    // Returns an index into Felder, or -1 when the definition was not unpacked and PairClass has
    // to search the font data instead.
    const auto entpacke = [&](std::size_t classDef) -> std::int32_t {
        std::int32_t erster = 0;
        std::int32_t letzter = -1;
        const auto format = leser.U16(classDef);
        if (format == 1) {
            erster = leser.U16(classDef + 2);
            letzter = erster + leser.U16(classDef + 4) - 1;
        } else if (format == 2) {
            const std::size_t anzahl = leser.U16(classDef + 2);
            if (anzahl > 0) {
                erster = leser.U16(classDef + 4);
                // In sorted ranges the first start and the last end bound the whole field. Ranges
                // 10 to 12 and 20 to 21 give 12 entries, and the gap from 13 to 19 keeps class 0.
                letzter = leser.U16(classDef + 4 + 6 * (anzahl - 1) + 2);
            }
        } else {
            return -1;
        }
        // An empty definition gives a field of length 0, which is still valid: PairClass then
        // answers 0 for every glyph without a search.
        const std::size_t n = letzter >= erster ? static_cast<std::size_t>(letzter - erster + 1) : 0;
        if (werte.size() + n > grenze)
            return -1;
        // Holds a start index and not a pointer, since werte may reallocate when later fields are
        // added.
        KlassenFeld feld{erster, werte.size(), n};
        // Sorted ranges do not overlap, so the field holds what ClassOf
        // finds for each glyph.
        werte.resize(feld.Anfang + n, 0);
        // If the read fails partway, the partly filled classes are dropped again, so they neither
        // use up the allowance nor belong to any field.
        try {
            leser.KlassenFeld(classDef, erster, std::span(werte).subspan(feld.Anfang, n));
        } catch (const OpenTypeBereich&) {
            werte.resize(feld.Anfang);
            throw;
        }
        daten->Felder.push_back(feld);
        return static_cast<std::int32_t>(daten->Felder.size() - 1);
    };
    // Header and classes are read in separate try blocks, so damage in one does not cost the
    // subtable the other, nor the subtables after it.
    for (auto& s : lookup.SubOffsets) {
        try {
            daten->Koepfe.push_back(LiesPaarKopf(leser, s.Offset));
            s.PaarKopf = static_cast<std::int32_t>(daten->Koepfe.size() - 1);
        } catch (const OpenTypeBereich&) {
            // Applying it reads the header as it is.
        }
        try {
            // Unsorted ranges cannot be bounded by the first and last one, and only format 2 has
            // class definitions.
            if (!s.KlassenSortiert || leser.U16(s.Offset) != 2)
                continue;
            // Should the second definition fail, both indexes are reset, but classes unpacked for
            // the first stay in werte and count towards the allowance.
            s.KlassenFeld1 = entpacke(s.Offset + leser.U16(s.Offset + 8));
            s.KlassenFeld2 = entpacke(s.Offset + leser.U16(s.Offset + 10));
        } catch (const OpenTypeBereich&) {
            // Applying it reads the class definitions as they are.
            s.KlassenFeld1 = -1;
            s.KlassenFeld2 = -1;
        }
    }
    // Relaxed order is enough because the counter publishes no other data.
    budget.fetch_add(werte.size(), std::memory_order_relaxed);
    return daten;
}

GposEngine::PaarKopf GposEngine::LiesPaarKopf(const OpenTypeLeser& leser, std::size_t offset)
{
    // Class definition offsets are stored relative to the font data, not to the subtable. An
    // unknown format keeps its number but no counts, and ApplyPair turns it away.
    PaarKopf kopf;
    kopf.Format = leser.U16(offset);
    kopf.ValueFormat1 = leser.U16(offset + 4);
    kopf.ValueFormat2 = leser.U16(offset + 6);
    if (kopf.Format == 1) {
        kopf.Anzahl1 = leser.U16(offset + 8);
    } else if (kopf.Format == 2) {
        kopf.KlassenDef1 = offset + leser.U16(offset + 8);
        kopf.KlassenDef2 = offset + leser.U16(offset + 10);
        kopf.Anzahl1 = leser.U16(offset + 12);
        kopf.Anzahl2 = leser.U16(offset + 14);
    }
    return kopf;
}

std::int32_t GposEngine::PairClass(const Subtabelle& s, std::size_t classDef, std::int32_t feld,
                                   std::int32_t glyph) const
{
    // The slow path, used when the classes were not unpacked; both paths must give the same class
    // for a glyph.
    if (feld < 0 || !s.Zusatz)
        return OpenTypeLeser(m_data).ClassOf(classDef, glyph, s.KlassenSortiert);
    const auto& daten = static_cast<const Paardaten&>(*s.Zusatz);
    const auto& f = daten.Felder[static_cast<std::size_t>(feld)];
    // Outside the field means class 0, the class of glyphs a definition does not list. The lower
    // bound is tested first so that the difference is not negative when cast. With Erster 10 and
    // Anzahl 12, glyph 21 reads entry 11 and glyph 22 gets 0.
    if (glyph < f.Erster || static_cast<std::size_t>(glyph - f.Erster) >= f.Anzahl)
        return 0;
    return daten.Werte[f.Anfang + static_cast<std::size_t>(glyph - f.Erster)];
}

void GposEngine::ReadGdefClasses(const Fonts::TrueTypeFont& font)
{
    std::int32_t gdef = 0;
    std::int32_t laenge = 0;
    // Without GDEF the class array stays empty, so no glyph counts as a mark and both mark
    // attachments find nothing to do.
    if (!font.TryGetTable("GDEF", gdef, laenge) || gdef < 0)
        return;
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    try {
        const std::size_t g = static_cast<std::size_t>(gdef);
        const std::size_t classDef = leser.U16(g + 4);
        // A zero offset means that the table has no glyph class definition.
        if (classDef == 0)
            return;
        // Glyph ids are 16-bit: a format 1 list reaching past 65535 names
        // no glyph there.
        std::vector<std::uint8_t> klassen(65536, 0);
        // Read into a local array and moved over only on success, so m_klassen is either complete
        // or empty.
        if (leser.KlassenFeld<std::uint8_t>(g + classDef, 0, klassen))
            m_klassen = std::move(klassen);
    } catch (const OpenTypeBereich&) {
        // A damaged class definition: no glyph is a mark.
        m_klassen.clear();
    }
}

std::vector<ShapedGlyph> GposEngine::Apply(std::span<const ShapedGlyph> glyphs, bool rightToLeft,
                                           std::span<const std::uint32_t> features) const
{
    std::vector<ShapedGlyph> ergebnis(glyphs.begin(), glyphs.end());
    ApplyInPlace(ergebnis, rightToLeft, features);
    return ergebnis;
}

void GposEngine::ApplyInPlace(std::span<ShapedGlyph> glyphs, bool rightToLeft,
                              std::span<const std::uint32_t> features) const
{
    const auto indexe = m_tabelle.LookupsFuer(features);
    // A fresh state for each call: the engine itself stays unchanged, and the nesting limits start
    // anew with every run.
    Kontext k{glyphs, rightToLeft};
    // Positioning never changes a glyph id, so the digest holds throughout.
    Textdigest digest;
    for (const auto& glyph : glyphs)
        digest.Merke(glyph.Glyph);
    for (const auto index : indexe) {
        // The bounds test comes first because a feature may name a lookup the table does not have.
        // The digest then spares a walk over the run for lookups that cannot match any of its
        // glyphs.
        if (index < m_tabelle.LookupAnzahl() && m_tabelle.LookupAn(index).KannTreffen(digest))
            ApplyLookup(k, index);
    }
}

// Every position is visited once per lookup, except the second glyph of a
// pair whose second value record is not empty: it was adjusted with the
// pair and is not the first of another.
void GposEngine::ApplyLookup(Kontext& k, std::size_t index) const
{
    // The walk only needs the run's length, the glyph id at a position and the handler's result,
    // which says how far to move on.
    m_tabelle.WendeLookupAn(
        index, [&] { return k.Glyphen.size(); }, [&](std::size_t i) { return k.Glyphen[i].Glyph; },
        [&](std::int32_t typ, const Subtabelle& s, std::size_t i) { return ApplySubtable(k, typ, s, i); });
}

std::int32_t GposEngine::ApplySubtable(Kontext& k, std::int32_t typ, const Subtabelle& s, std::size_t i) const
{
    // Indexed by the GPOS lookup type, so the order of entries matters. Types 3, 5 and 7 have no
    // handler here.
    static constexpr std::array<LayoutTabelle::Anwendung<GposEngine, Kontext>, 9> kNachTyp{
        nullptr, &GposEngine::ApplySingle, &GposEngine::ApplyPair, nullptr, &GposEngine::ApplyMarkToBase,
        nullptr, &GposEngine::ApplyMarkToMark, nullptr, &GposEngine::ApplyChainContext};
    return LayoutTabelle::WendeSubtabelleAn(*this, kNachTyp, k, typ, s, i);
}

std::int32_t GposEngine::Coverage(const Subtabelle& s, std::int32_t glyph) const
{
    // Negative for a glyph that is not covered; otherwise the index that selects its value record,
    // pair set or mark record.
    return m_tabelle.CoverageIndex(m_data, s, glyph);
}

// XPlacement, YPlacement and XAdvance; YAdvance and device tables are not
// applied.
void GposEngine::ApplyValueRecord(std::size_t record, std::uint16_t valueFormat, ShapedGlyph& glyph) const
{
    const OpenTypeLeser leser(m_data);
    // A record stores just the fields whose bits are set, in bit order, so feld moves on only past
    // fields that exist. With format 0x0005, XPlacement is at record and XAdvance at record + 2.
    // Values are added, so the adjustments of several lookups accumulate.
    std::size_t feld = record;
    if (valueFormat & 0x0001) {
        glyph.XOffset += leser.S16(feld);
        feld += 2;
    }
    if (valueFormat & 0x0002) {
        glyph.YOffset += leser.S16(feld);
        feld += 2;
    }
    if (valueFormat & 0x0004)
        glyph.XAdvance += leser.S16(feld);
}

std::int32_t GposEngine::ApplySingle(Kontext& k, const Subtabelle& s, std::size_t i) const
{
    const OpenTypeLeser leser(m_data);
    const auto valueFormat = leser.U16(s.Offset + 4);
    const std::int32_t index = Coverage(s, k.Glyphen[i].Glyph);
    if (index < 0)
        return 0;
    const auto format = leser.U16(s.Offset);
    std::size_t record = 0;
    if (format == 1) {
        // Format 1 has one record shared by all covered glyphs, so the coverage index is not
        // needed further.
        record = s.Offset + 6;
    } else if (format == 2) {
        // The coverage table and the record count are separate data in the font and need not
        // agree. For index 3 and two fields per record, the record starts at 8 + 3 * 4 = 20.
        if (index >= leser.U16(s.Offset + 6))
            return 0;
        record = s.Offset + 8 + std::size_t(index) * ValueRecordSize(valueFormat);
    } else {
        return 0;
    }
    ApplyValueRecord(record, valueFormat, k.Glyphen[i]);
    return 1;
}

// PairPos (OpenType GPOS lookup type 2): format 1 by PairSets of second
// glyphs, format 2 by a class matrix; value1 goes to the first glyph,
// value2 to the second. The result is 2 when value2 is not empty.
std::int32_t GposEngine::ApplyPair(Kontext& k, const Subtabelle& s, std::size_t i) const
{
    // The last glyph has no partner; this also keeps the reads and writes at i + 1 inside the run.
    if (i + 1 >= k.Glyphen.size())
        return 0;
    const OpenTypeLeser leser(m_data);
    const std::int32_t index = Coverage(s, k.Glyphen[i].Glyph);
    if (index < 0)
        return 0;
    // Kerning runs this for most glyphs of a text: the fixed fields come
    // from the header read when the engine was built. Nothing changes
    // before every read has passed, so the order of reads does not matter.
    const PaarKopf kopf =
        s.PaarKopf >= 0 && s.Zusatz ? static_cast<const Paardaten&>(*s.Zusatz).Koepfe[static_cast<std::size_t>(s.PaarKopf)]
                                    : LiesPaarKopf(leser, s.Offset);
    const auto format = kopf.Format;
    const auto valueFormat1 = kopf.ValueFormat1;
    const auto valueFormat2 = kopf.ValueFormat2;
    const std::size_t groesse1 = ValueRecordSize(valueFormat1);
    const std::size_t groesse2 = ValueRecordSize(valueFormat2);
    const std::int32_t zweite = k.Glyphen[i + 1].Glyph;
    std::size_t record = 0;
    if (format == 1) {
        if (index >= kopf.Anzahl1)
            return 0;
        const std::size_t pairSet = s.Offset + leser.U16(s.Offset + 10 + 2 * std::size_t(index));
        const std::size_t anzahl = leser.U16(pairSet);
        // Each entry is the second glyph's id in two bytes, followed by both value records.
        const std::size_t schritt = 2 + groesse1 + groesse2;
        // PairValueRecords are sorted by second glyph.
        std::size_t unten = 0;
        // The search range excludes oben, so it is empty when both bounds meet, and at once for an
        // empty pair set.
        std::size_t oben = anzahl;
        while (unten < oben) {
            const std::size_t mitte = (unten + oben) / 2;
            const std::int32_t g = leser.U16(pairSet + 2 + mitte * schritt);
            if (g == zweite) {
                record = pairSet + 2 + mitte * schritt + 2;
                break;
            }
            if (g < zweite)
                unten = mitte + 1;
            else
                oben = mitte;
        }
        // Zero can stand for not found, since a real record lies at least four bytes past the
        // start of the data.
        if (record == 0)
            return 0;
    } else if (format == 2) {
        const std::int32_t c1 = PairClass(s, kopf.KlassenDef1, s.KlassenFeld1, k.Glyphen[i].Glyph);
        const std::int32_t c2 = PairClass(s, kopf.KlassenDef2, s.KlassenFeld2, zweite);
        const std::int32_t class1Count = kopf.Anzahl1;
        const std::int32_t class2Count = kopf.Anzahl2;
        // The classes come from the font and index the matrix below, so a class beyond its row or
        // column count is no match.
        if (c1 >= class1Count || c2 >= class2Count)
            return 0;
        // The matrix is stored row by row, one row per first class. With 3 second classes, c1 = 1,
        // c2 = 2 and 2 bytes per cell, it is cell 5 at 16 + 10 = 26. A cell of zeros still counts
        // as a match.
        record = s.Offset + 16 + (std::size_t(c1) * std::size_t(class2Count) + std::size_t(c2)) * (groesse1 + groesse2);
    } else {
        return 0;
    }
    // Both records are read before either glyph changes.
    ShapedGlyph erste = k.Glyphen[i];
    // Work on copies: should the read of the second record throw, the first glyph keeps its old
    // values too.
    ShapedGlyph folgende = k.Glyphen[i + 1];
    ApplyValueRecord(record, valueFormat1, erste);
    ApplyValueRecord(record + groesse1, valueFormat2, folgende);
    k.Glyphen[i] = erste;
    k.Glyphen[i + 1] = folgende;
    return valueFormat2 != 0 ? 2 : 1;
}

std::int32_t GposEngine::ApplyMarkToBase(Kontext& k, const Subtabelle& s, std::size_t i) const
{
    const OpenTypeLeser leser(m_data);
    if (leser.U16(s.Offset) != 1 || !IsMark(k.Glyphen[i].Glyph))
        return 0;
    const std::int32_t m = Coverage(s, k.Glyphen[i].Glyph);
    if (m < 0)
        return 0;
    // Steps back over all marks, so stacked marks find the same base. With a base at 2 and marks
    // at 3 and 4, i = 4 stops at 3 and the decrement below gives 2.
    std::size_t basis = i;
    while (basis > 0 && IsMark(k.Glyphen[basis - 1].Glyph))
        --basis;
    // Only marks stand before this one, so there is no base to attach to, and the decrement would
    // wrap around.
    if (basis == 0)
        return 0;
    --basis;
    // The subtable's own coverage lists the marks; the bases have a second one, whose index
    // selects the row in the base array.
    const std::int32_t b = leser.CoverageIndex(s.Offset + leser.U16(s.Offset + 4), k.Glyphen[basis].Glyph);
    if (b < 0)
        return 0;
    const std::size_t markClassCount = leser.U16(s.Offset + 6);
    const std::size_t markArray = s.Offset + leser.U16(s.Offset + 8);
    const std::size_t baseArray = s.Offset + leser.U16(s.Offset + 10);
    // After a two-byte count, each mark record holds the mark's class and the offset of its
    // anchor, two bytes each.
    const std::size_t klasse = leser.U16(markArray + 2 + 4 * std::size_t(m));
    const std::size_t markAnker = leser.U16(markArray + 4 + 4 * std::size_t(m));
    if (markAnker == 0 || klasse >= markClassCount)
        return 0;
    // One row per base with one anchor offset per mark class. For 2 classes, base 3 and class 1 it
    // is entry 7, at 2 + 14 = 16. A zero entry means the base offers no anchor for that class.
    const std::size_t basisAnker = leser.U16(baseArray + 2 + 2 * (std::size_t(b) * markClassCount + klasse));
    if (basisAnker == 0)
        return 0;
    const Anker marke = ReadAnchor(leser, markArray + markAnker);
    const Anker anker = ReadAnchor(leser, baseArray + basisAnker);
    // In a left-to-right run the pen has already passed the base and any marks in between, so
    // their advances are taken back. Anchors at 300 and 50 with a base advance of 600 give an
    // offset of -350.
    std::int32_t summe = 0;
    if (!k.RightToLeft) {
        for (std::size_t j = basis; j < i; ++j)
            summe += k.Glyphen[j].XAdvance;
    }
    // Assigned, not added, so a later attachment replaces an earlier one.
    k.Glyphen[i].XOffset = anker.X - marke.X - summe;
    k.Glyphen[i].YOffset = anker.Y - marke.Y;
    return 1;
}

std::int32_t GposEngine::ApplyMarkToMark(Kontext& k, const Subtabelle& s, std::size_t i) const
{
    const OpenTypeLeser leser(m_data);
    // The test for i == 0 must come first, as the last one reads the glyph before. Only the direct
    // neighbour is considered, without the search ApplyMarkToBase makes.
    if (i == 0 || leser.U16(s.Offset) != 1 || !IsMark(k.Glyphen[i].Glyph) || !IsMark(k.Glyphen[i - 1].Glyph))
        return 0;
    const std::int32_t m1 = Coverage(s, k.Glyphen[i].Glyph);
    if (m1 < 0)
        return 0;
    const std::int32_t m2 = leser.CoverageIndex(s.Offset + leser.U16(s.Offset + 4), k.Glyphen[i - 1].Glyph);
    if (m2 < 0)
        return 0;
    const std::size_t markClassCount = leser.U16(s.Offset + 6);
    const std::size_t mark1Array = s.Offset + leser.U16(s.Offset + 8);
    const std::size_t mark2Array = s.Offset + leser.U16(s.Offset + 10);
    const std::size_t klasse = leser.U16(mark1Array + 2 + 4 * std::size_t(m1));
    const std::size_t mark1Anker = leser.U16(mark1Array + 4 + 4 * std::size_t(m1));
    if (mark1Anker == 0 || klasse >= markClassCount)
        return 0;
    const std::size_t mark2Anker = leser.U16(mark2Array + 2 + 2 * (std::size_t(m2) * markClassCount + klasse));
    if (mark2Anker == 0)
        return 0;
    const Anker eins = ReadAnchor(leser, mark1Array + mark1Anker);
    const Anker zwei = ReadAnchor(leser, mark2Array + mark2Anker);
    const ShapedGlyph& vorige = k.Glyphen[i - 1];
    // Builds on the offset the previous mark has by now, so that mark must be placed first.
    // Anchors at 120 and 40 and a previous offset of -350 with no advance give -270.
    k.Glyphen[i].XOffset = zwei.X - eins.X + vorige.XOffset - vorige.XAdvance;
    k.Glyphen[i].YOffset = zwei.Y - eins.Y + vorige.YOffset;
    return 1;
}

// ChainContextPos format 3: coverage lists for backtrack, input and
// lookahead, then PosLookupRecords.
std::int32_t GposEngine::ApplyChainContext(Kontext& k, const Subtabelle& s, std::size_t i) const
{
    const OpenTypeLeser leser(m_data);
    if (leser.U16(s.Offset) != 3 || (s.HatCoverage && Coverage(s, k.Glyphen[i].Glyph) < 0))
        return 0;
    const auto kette = KettenFormat3::Lies(leser, s.Offset);
    // The whole context is checked before a nested lookup runs, so a failed rule leaves the glyphs
    // untouched.
    if (!kette.Passt(leser, i, k.Glyphen.size(), [&](std::size_t j) { return k.Glyphen[j].Glyph; }))
        return 0;
    // Past the depth limit the rule still counts as applied.
    if (k.Tiefe < kTiefenGrenze) {
        const Verschachtelung tiefe(k.Tiefe);
        ApplyNestedRecords(k, kette.Records, kette.RecordAnzahl, i);
    }
    // The step is a single glyph even if the rule's input is longer, so the following input glyphs
    // can still start a match.
    return 1;
}

void GposEngine::ApplyNestedRecords(Kontext& k, std::size_t records, std::size_t count, std::size_t i) const
{
    // Nested lookups come back through ApplySubtable and may meet further chain rules. The
    // operation count in k spans the whole call, which bounds the total work where the depth limit
    // alone would not.
    m_tabelle.WendeVerschachteltAn(
        OpenTypeLeser(m_data), records, count, i, [&] { return k.Glyphen.size(); }, k.Operationen, kOperationenGrenze,
        [&](std::int32_t typ, const Subtabelle& s, std::size_t position) { return ApplySubtable(k, typ, s, position); });
}

}

namespace Zerant::Global::Text::Satz {

// True is the cautious answer; false is given only after every reachable lookup has been ruled out
// for this glyph.
bool GposEngine::Kreuzt(std::int32_t glyph, std::span<const std::uint32_t> features) const
{
    if (IsMark(glyph))
        return true;
    const OpenTypeLeser leser(m_data, OpenTypeLeser::kLeseGrenze);
    // The fields ApplyValueRecord moves the glyphs by.
    const auto bewegt = [&](std::size_t record, std::uint16_t valueFormat) {
        std::size_t feld = record;
        // Covers the bits 1, 2 and 4. A field that is present but zero moves nothing, yet still
        // takes its two bytes.
        for (std::uint16_t bit = 1; bit <= 4; bit <<= 1) {
            if ((valueFormat & bit) == 0)
                continue;
            if (leser.S16(feld) != 0)
                return true;
            feld += 2;
        }
        return false;
    };
    try {
        for (const auto index : m_tabelle.Erreichbar(leser, features, 8, false)) {
            const auto& lookup = m_tabelle.LookupAn(index);
            const auto typ = lookup.Type;
            // A single adjustment depends on its own glyph alone, and the remaining types have no
            // handler, so none of them can tie neighbours together.
            if (typ != 2 && typ != 4 && typ != 6 && typ != 8)
                continue;
            // A pair that takes the glyph as its second with nothing to
            // move still passes it over as a first glyph.
            bool zuerst = false;
            // Needs all subtables of the lookup before the next loop starts: the one that covers
            // the glyph as a first glyph may differ from the one that takes it as a second.
            for (const auto& s : lookup.SubOffsets)
                zuerst = zuerst || !s.HatCoverage || LayoutTabelle::CoverageIndex(leser, s, glyph) >= 0;
            for (const auto& s : lookup.SubOffsets) {
                const auto format = leser.U16(s.Offset);
                if (typ == 8) {
                    if (format != 3)
                        continue;
                    const auto kette = KettenFormat3::Lies(leser, s.Offset);
                    for (std::size_t r = 0; r < kette.RecordAnzahl; ++r) {
                        // A sequence index counts from the start of the input, so with an Input of
                        // 2 the index 2 already lies outside it.
                        if (leser.U16(kette.Records + 4 * r) >= kette.Input)
                            return true;
                    }
                    if (kette.HaeltVorigen(leser, glyph))
                        return true;
                    continue;
                }
                // Without a coverage to consult, the glyph cannot be ruled out.
                if (!s.HatCoverage)
                    return true;
                // A mark looks back for the glyph it attaches to.
                if (typ != 2) {
                    if (LayoutTabelle::CoverageIndex(leser, s, glyph) >= 0)
                        return true;
                    continue;
                }
                const auto valueFormat1 = leser.U16(s.Offset + 4);
                const auto valueFormat2 = leser.U16(s.Offset + 6);
                const std::size_t groesse1 = ValueRecordSize(valueFormat1);
                const std::size_t groesse2 = ValueRecordSize(valueFormat2);
                if (format == 1) {
                    const std::size_t saetze = leser.U16(s.Offset + 8);
                    const std::size_t schritt = 2 + groesse1 + groesse2;
                    for (std::size_t i = 0; i < saetze; ++i) {
                        const std::size_t pairSet = s.Offset + leser.U16(s.Offset + 10 + 2 * i);
                        const std::size_t anzahl = leser.U16(pairSet);
                        for (std::size_t m = 0; m < anzahl; ++m) {
                            // The first glyph is unknown here, so every pair set is searched.
                            // Being listed as a second glyph is enough; the values are not looked
                            // at.
                            if (leser.U16(pairSet + 2 + m * schritt) == glyph)
                                return true;
                        }
                    }
                } else if (format == 2) {
                    const std::int32_t c2 =
                        PairClass(s, s.Offset + leser.U16(s.Offset + 10), s.KlassenFeld2, glyph);
                    const std::size_t class1Count = leser.U16(s.Offset + 12);
                    const std::size_t class2Count = leser.U16(s.Offset + 14);
                    // ApplyPair rejects such a class too, so this subtable cannot pair the glyph
                    // as a second.
                    if (static_cast<std::size_t>(c2) >= class2Count)
                        continue;
                    if (valueFormat2 != 0 && zuerst)
                        return true;
                    // Any first class may precede the glyph, so its whole column is checked. With
                    // 3 second classes and c2 = 2, these are cells 2, 5, 8 and so on.
                    for (std::size_t c1 = 0; c1 < class1Count; ++c1) {
                        const std::size_t record =
                            s.Offset + 16 + (c1 * class2Count + static_cast<std::size_t>(c2)) * (groesse1 + groesse2);
                        // The first record moves the glyph before, the second this one; either
                        // makes the two depend on each other.
                        if (bewegt(record, valueFormat1) || bewegt(record + groesse1, valueFormat2))
                            return true;
                    }
                }
            }
        }
    } catch (const OpenTypeBereich&) {
        // What cannot be read cannot be ruled out.
        return true;
    }
    return false;
}

}
