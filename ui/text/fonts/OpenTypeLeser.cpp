/*
 * Searches and unpacks coverage tables and class definitions in a font's bytes. The two public
 * sortedness checks scan a table once, and their result is what a caller passes as `sortiert` to
 * allow binary search in CoverageIndex and ClassOf, which share BereichMit for range records.
 * ClassDefMap and KlassenFeld both unpack through FuerKlassenBereiche. Every path charges its
 * steps to one counter in the reader, so even a call whose reads all lie within the bytes can
 * throw once the limit is passed.
 */
#include "ui/text/fonts/OpenTypeLeser.h"

#include <algorithm>

namespace Zerant::Global::Fonts {

// Replaces bytes above 127 by "?" just as OpenTypeTag does, so that a tag read from the font and
// one packed from text compare equal. The loop runs from the high byte down and keeps the order of
// the characters.
std::uint32_t OpenTypeLeser::Tag(std::size_t offset) const
{
    const std::uint32_t roh = U32(offset);
    std::uint32_t wert = 0;
    for (int i = 3; i >= 0; --i) {
        const auto zeichen = static_cast<std::uint8_t>(roh >> (8 * i));
        wert = (wert << 8) | (zeichen > 127 ? std::uint32_t('?') : zeichen);
    }
    return wert;
}

// Coverage format 1: glyphCount, then the glyphs. Format 2: rangeCount, then
// (start, end, startCoverageIndex) records.
std::int32_t OpenTypeLeser::CoverageIndex(std::size_t coverage, std::int32_t glyph, bool sortiert) const
{
    const auto format = U16(coverage);
    const std::size_t anzahl = U16(coverage + 2);
    if (format == 1) {
        // The hot search of every lookup: with the whole list in the bytes
        // it reads unchecked.
        const bool ganz = coverage + 4 <= Data().size() && (Data().size() - coverage - 4) / 2 >= anzahl;
        // Unchecked reads need both conditions: a sorted list, and all of its entries inside the
        // bytes.
        if (sortiert && ganz) {
            std::size_t unten = 0;
            std::size_t oben = anzahl;
            std::size_t gelesen = 0;
            std::int32_t treffer = -1;
            while (unten < oben) {
                const std::size_t mitte = (unten + oben) / 2;
                ++gelesen;
                const std::int32_t g = RohU16(coverage + 4 + 2 * mitte);
                if (g == glyph) {
                    treffer = static_cast<std::int32_t>(mitte);
                    break;
                }
                if (g < glyph)
                    unten = mitte + 1;
                else
                    oben = mitte;
            }
            // The unchecked reads did not count themselves, so the probes are charged here in one
            // go, at most 16 for a list of 65,535 glyphs.
            Verbrauche(gelesen);
            return treffer;
        }
        // The list runs past the bytes, so each probe is checked. A glyph can still be found if
        // the probes stay inside; the first one outside throws.
        if (sortiert) {
            std::size_t unten = 0;
            std::size_t oben = anzahl;
            while (unten < oben) {
                const std::size_t mitte = (unten + oben) / 2;
                const std::int32_t g = U16(coverage + 4 + 2 * mitte);
                if (g == glyph)
                    return static_cast<std::int32_t>(mitte);
                if (g < glyph)
                    unten = mitte + 1;
                else
                    oben = mitte;
            }
            return -1;
        }
        // Without a known order a binary search could miss the glyph, so this scans and returns
        // the first match.
        for (std::size_t i = 0; i < anzahl; ++i) {
            if (U16(coverage + 4 + 2 * i) == glyph)
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    if (format == 2) {
        const std::size_t record = BereichMit(coverage + 4, anzahl, glyph, sortiert);
        if (record == kKeinBereich)
            return -1;
        // The record's value is the index of its first glyph: for range 20 to 30 with value 5,
        // glyph 23 gives 5 + 23 - 20 = 8.
        return U16(record + 4) + glyph - U16(record);
    }
    return -1;
}

// Range records (start, end, value) as coverage and class definition
// format 2 share them: the first whose range holds the glyph, or
// kKeinBereich. When all records lie in the bytes the search reads them
// unchecked and counts one step per record looked at.
std::size_t OpenTypeLeser::BereichMit(std::size_t records, std::size_t anzahl, std::int32_t glyph,
                                      bool sortiert) const
{
    const bool ganz = records <= Data().size() && (Data().size() - records) / 6 >= anzahl;
    const auto lies = [&](std::size_t offset) -> std::int32_t {
        if (!ganz)
            return U16(offset);
        return RohU16(offset);
    };
    std::size_t gelesen = 0;
    std::size_t treffer = kKeinBereich;
    if (sortiert) {
        std::size_t unten = 0;
        std::size_t oben = anzahl;
        while (unten < oben) {
            const std::size_t mitte = (unten + oben) / 2;
            const std::size_t record = records + 6 * mitte;
            ++gelesen;
            // Halving is right only for ranges that rise without overlap; then a glyph below the
            // start can lie only in an earlier record, one above the end only in a later one.
            if (glyph < lies(record)) {
                oben = mitte;
            } else if (glyph > lies(record + 2)) {
                unten = mitte + 1;
            } else {
                treffer = record;
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i < anzahl; ++i) {
            const std::size_t record = records + 6 * i;
            ++gelesen;
            // A record whose end is below its start holds no glyph and is passed over.
            if (lies(record) <= glyph && glyph <= lies(record + 2)) {
                treffer = record;
                break;
            }
        }
    }
    // In the other case the U16 reads have already charged themselves, and charging again would
    // count them twice.
    if (ganz)
        Verbrauche(gelesen);
    return treffer;
}

bool OpenTypeLeser::CoverageSortiert(std::size_t coverage) const
{
    const auto format = U16(coverage);
    const std::size_t anzahl = U16(coverage + 2);
    // Starts below every glyph id, so that glyph 0 may come first. Equal neighbours fail: for 3,
    // 7, 7 a binary search could return the later 7 where the scan returns the earlier.
    std::int32_t vorher = -1;
    if (format == 1) {
        for (std::size_t i = 0; i < anzahl; ++i) {
            const std::int32_t g = U16(coverage + 4 + 2 * i);
            if (g <= vorher)
                return false;
            vorher = g;
        }
        return true;
    }
    if (format == 2)
        return BereicheSortiert(coverage + 4, anzahl);
    return false;
}

// Each range must start after the end of the one before: (5, 9), (10, 12) passes, (5, 9), (9, 12)
// does not. No records at all count as sorted.
bool OpenTypeLeser::BereicheSortiert(std::size_t records, std::size_t anzahl) const
{
    std::int32_t vorher = -1;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t record = records + 6 * i;
        const std::int32_t start = U16(record);
        const std::int32_t ende = U16(record + 2);
        if (start <= vorher || ende < start)
            return false;
        vorher = ende;
    }
    return true;
}

std::vector<std::int32_t> OpenTypeLeser::CoverageListe(std::size_t coverage) const
{
    std::vector<std::int32_t> glyphen;
    const auto format = U16(coverage);
    const std::size_t anzahl = U16(coverage + 2);
    if (format == 1) {
        glyphen.reserve(anzahl);
        for (std::size_t i = 0; i < anzahl; ++i)
            glyphen.push_back(U16(coverage + 4 + 2 * i));
    } else if (format == 2) {
        for (std::size_t i = 0; i < anzahl && glyphen.size() < kGlyphenGrenze; ++i) {
            const std::size_t record = coverage + 4 + 6 * i;
            const std::int32_t ende = U16(record + 2);
            const std::int32_t start = U16(record);
            // Charges the glyphs a range makes, beyond the reads of its record, before any is
            // added. Otherwise a few bytes could produce long lists at almost no cost to the
            // limit.
            if (ende >= start)
                Verbrauche(static_cast<std::size_t>(ende - start));
            // g is wider than 16 bits, so the loop also ends for a range up to 65535, where a
            // 16-bit counter would wrap to 0.
            for (std::int32_t g = start; g <= ende && glyphen.size() < kGlyphenGrenze; ++g)
                glyphen.push_back(g);
        }
    }
    return glyphen;
}

// ClassDef format 1: startGlyph, glyphCount, the classes. Format 2:
// rangeCount, then (start, end, class) records.
std::int32_t OpenTypeLeser::ClassOf(std::size_t classDef, std::int32_t glyph, bool sortiert) const
{
    const auto format = U16(classDef);
    if (format == 1) {
        const std::int32_t start = U16(classDef + 2);
        const std::int32_t anzahl = U16(classDef + 4);
        // Start 10 with count 3 covers glyphs 10 to 12; all others have class 0, and no class is
        // read for them.
        if (glyph < start || glyph >= start + anzahl)
            return 0;
        return U16(classDef + 6 + 2 * static_cast<std::size_t>(glyph - start));
    }
    if (format == 2) {
        const std::size_t record = BereichMit(classDef + 4, U16(classDef + 2), glyph, sortiert);
        if (record != kKeinBereich)
            return U16(record + 4);
    }
    return 0;
}

bool OpenTypeLeser::ClassDefSortiert(std::size_t classDef) const
{
    const auto format = U16(classDef);
    if (format == 1)
        return true;
    if (format != 2)
        return false;
    return BereicheSortiert(classDef + 4, U16(classDef + 2));
}

// Every read is checked and counted, and the limit applied, before the
// first call, so the calls read the bytes unchecked and a failure leaves
// nothing half done.
template <typename Tue>
bool OpenTypeLeser::FuerKlassenBereiche(std::size_t classDef, Tue&& tue) const
{
    const auto format = U16(classDef);
    if (format == 1) {
        const std::int32_t start = U16(classDef + 2);
        const std::size_t anzahl = U16(classDef + 4);
        const std::size_t werte = classDef + 6;
        // Compares the start first, since the subtraction would wrap for an array beginning past
        // the end.
        if (werte > Data().size() || (Data().size() - werte) / 2 < anzahl)
            throw OpenTypeBereich{};
        Verbrauche(anzahl);
        // Looks for a class other than 0 before calling `tue`, because false promises that it was
        // never called.
        bool eine = false;
        for (std::size_t i = 0; i < anzahl && !eine; ++i)
            eine = RohU16(werte + 2 * i) != 0;
        if (!eine)
            return false;
        for (std::size_t i = 0; i < anzahl; ++i) {
            const auto klasse = RohU16(werte + 2 * i);
            const std::int32_t glyph = start + static_cast<std::int32_t>(i);
            if (klasse != 0)
                tue(glyph, glyph, klasse);
        }
        return true;
    }
    if (format != 2)
        return false;
    const std::size_t anzahl = U16(classDef + 2);
    const std::size_t records = classDef + 4;
    // Counts glyphs in ranges with a class other than 0, overlaps as often as they occur. All
    // three fields are read before a record can be skipped, so when this pass completes, each
    // record has been checked for the unchecked pass below.
    std::size_t summe = 0;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t record = records + 6 * i;
        const std::int32_t start = U16(record);
        const std::int32_t ende = U16(record + 2);
        const std::int32_t klasse = U16(record + 4);
        if (klasse == 0 || ende < start)
            continue;
        summe += static_cast<std::size_t>(ende - start + 1);
        if (summe > kGlyphenGrenze)
            return false;
        // Comes on top of the three reads of the record, so that wide ranges cost in proportion to
        // the glyphs handed on.
        Verbrauche(static_cast<std::size_t>(ende - start));
    }
    if (summe == 0)
        return false;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t record = records + 6 * i;
        const std::int32_t start = RohU16(record);
        const std::int32_t ende = RohU16(record + 2);
        const auto klasse = RohU16(record + 4);
        if (klasse != 0 && ende >= start)
            tue(start, ende, klasse);
    }
    return true;
}

std::unordered_map<std::int32_t, std::int32_t> OpenTypeLeser::ClassDefMap(std::size_t classDef) const
{
    std::unordered_map<std::int32_t, std::int32_t> klassen;
    // The result can be ignored: false means no call was made, so the map is empty. A later range
    // overwrites an earlier one, but one of class 0 never arrives here and so clears nothing.
    FuerKlassenBereiche(classDef, [&](std::int32_t start, std::int32_t ende, std::uint16_t klasse) {
        for (std::int32_t g = start; g <= ende; ++g)
            klassen[g] = klasse;
    });
    return klassen;
}

template <typename T>
bool OpenTypeLeser::KlassenFeld(std::size_t classDef, std::int32_t erster, std::span<T> klassen) const
{
    // The last glyph that `klassen` has room for. For an empty span it is erster - 1, so no range
    // below passes von <= bis.
    const std::int64_t letzter = std::int64_t(erster) + std::int64_t(klassen.size()) - 1;
    // Cuts each range to the span: with erster 100 and 50 entries, range 90 to 110 fills entries 0
    // to 10. Entries outside all ranges keep their old value, so the caller must preset them. True
    // says that the definition has classes, not that one fell into the span.
    return FuerKlassenBereiche(classDef, [&](std::int32_t start, std::int32_t ende, std::uint16_t klasse) {
        const std::int64_t von = std::max(start, erster);
        const std::int64_t bis = std::min<std::int64_t>(ende, letzter);
        if (von <= bis)
            std::fill(klassen.begin() + (von - erster), klassen.begin() + (bis - erster + 1),
                      static_cast<T>(std::min<std::uint32_t>(klasse, std::numeric_limits<T>::max())));
    });
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here.
template bool OpenTypeLeser::KlassenFeld(std::size_t, std::int32_t, std::span<std::uint8_t>) const;
template bool OpenTypeLeser::KlassenFeld(std::size_t, std::int32_t, std::span<std::uint16_t>) const;

}
