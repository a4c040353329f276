/*
 * Reads an OpenType layout table into lists of lookup indexes by feature, and builds each lookup
 * from the font's bytes only when it is first asked for. Lies checks the limits and notes where
 * the lookups stand, LookupsFuer turns feature tags into lookup indexes, LookupAn builds a lookup
 * with its glyph digest, and CoverageIndex finds a glyph in a subtable's coverage. Copies of a
 * table share the built lookups and unpacked coverages, which threads publish by compare-exchange;
 * merged feature lists are kept per thread. A table must come from Lies before LookupAn is called.
 */
#include "ui/text/shaping/LayoutTabelle.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <algorithm>
#include <atomic>

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeBereich;
using Fonts::OpenTypeLeser;

namespace {

// Work allowed for the digests of one table; past it a lookup's digest
// takes every glyph.
constexpr std::size_t kDigestArbeit = 1 << 24;

LayoutTabelle::Subtabelle LiesSubtabelle(const OpenTypeLeser& leser, std::size_t s, std::int32_t typ,
                                         std::int32_t kontextTyp)
{
    // Offset is set before anything is read, so a subtable that fails below still tells the engine
    // where it starts.
    LayoutTabelle::Subtabelle unter;
    unter.Offset = static_cast<std::uint32_t>(s);
    try {
        // Format 3 of the chained context keeps its backtrack count at +2, so taking that as a
        // coverage offset would lead to unrelated bytes.
        if (typ == kontextTyp && leser.U16(s) == 3) {
            const std::size_t backtrack = leser.U16(s + 2);
            // The input count follows the backtrack offsets: with two of them it stands at s + 8,
            // and the first input coverage's offset at s + 10.
            const std::size_t input = s + 4 + 2 * backtrack;
            // Without an input glyph there is no coverage to take; HatCoverage stays false and the
            // lookup's digest then lets every glyph through.
            if (leser.U16(input) == 0)
                return unter;
            unter.Coverage = static_cast<std::uint32_t>(s + leser.U16(input + 2));
        } else {
            unter.Coverage = static_cast<std::uint32_t>(s + leser.U16(s + 2));
        }
        unter.HatCoverage = true;
        unter.Sortiert = leser.CoverageSortiert(unter.Coverage);
        // GPOS pair adjustment (type 2 beside chained type 8) and GSUB
        // chained context (type 6), both format 2.
        if (leser.U16(s) == 2 && kontextTyp == 8 && typ == 2) {
            // kontextTyp tells the two tables apart, since type 2 in GSUB is multiple substitution
            // and has no class definitions. In pair adjustment the two value formats at +4 and +6
            // come before the class definition offsets.
            unter.KlassenSortiert =
                leser.ClassDefSortiert(s + leser.U16(s + 8)) && leser.ClassDefSortiert(s + leser.U16(s + 10));
        } else if (leser.U16(s) == 2 && typ == 6 && kontextTyp == 6) {
            // The offsets at +4, +6 and +8 lead to the backtrack, input and lookahead classes. One
            // unsorted definition is enough to clear the flag for the three of them.
            unter.KlassenSortiert = leser.ClassDefSortiert(s + leser.U16(s + 4))
                && leser.ClassDefSortiert(s + leser.U16(s + 6)) && leser.ClassDefSortiert(s + leser.U16(s + 8));
        }
    } catch (const OpenTypeBereich&) {
        // Applying it will find the damage again and skip the subtable.
        unter.HatCoverage = false;
    }
    return unter;
}

// A full digest makes KannTreffen true for every glyph. That errs on the harmless side: a bit too
// many costs a search, a missing bit would lose a substitution or a positioning.
void Alle(std::array<std::uint64_t, 64>& digest)
{
    digest.fill(~std::uint64_t(0));
}


// The digest of a lookup from its subtables' coverages; `arbeit` counts
// the steps over the whole table.
void BaueDigest(const OpenTypeLeser& leser, LayoutTabelle::Lookup& lookup, std::size_t& arbeit)
{
    auto& digest = lookup.Digest;
    for (const auto& s : lookup.SubOffsets) {
        // A subtable whose coverage is unknown could apply to any glyph, so one such subtable
        // decides for the whole lookup.
        if (!s.HatCoverage || arbeit > kDigestArbeit) {
            Alle(digest);
            return;
        }
        try {
            const auto format = leser.U16(s.Coverage);
            const std::size_t anzahl = leser.U16(s.Coverage + 2);
            arbeit += anzahl;
            if (format == 1) {
                for (std::size_t i = 0; i < anzahl; ++i)
                    LayoutTabelle::Merke(digest, leser.U16(s.Coverage + 4 + 2 * i));
            } else if (format == 2) {
                for (std::size_t i = 0; i < anzahl; ++i) {
                    const std::uint32_t start = leser.U16(s.Coverage + 4 + 6 * i);
                    const std::uint32_t ende = leser.U16(s.Coverage + 6 + 6 * i);
                    // Such a range spans more than 4096 ids and so reaches every remainder: 100 to
                    // 4196 already sets all bits, and walking it would add nothing.
                    if (ende >= start + 4096) {
                        Alle(digest);
                        return;
                    }
                    // A reversed range counts nothing, as the loop below does not run for it; the
                    // check also keeps the unsigned difference from wrapping.
                    arbeit += ende >= start ? ende - start : 0;
                    for (std::uint32_t g = start; g <= ende && arbeit <= kDigestArbeit; ++g)
                        LayoutTabelle::Merke(digest, static_cast<std::int32_t>(g));
                }
            }
        } catch (const OpenTypeBereich&) {
            // Applying it finds the damage again; the digest lets it try.
            Alle(digest);
            return;
        }
    }
}

// Which features the scripts' default language systems name: a text with
// no language given must not take the lookups a language system adds (the
// Turkish dotted i, which breaks the fi ligature, for English words).
// Empty when the ScriptList names none, so every feature counts.
std::vector<bool> StandardFeatures(const OpenTypeLeser& leser, std::size_t t, std::size_t featureCount)
{
    std::vector<bool> standard(featureCount, false);
    bool irgendeins = false;
    const std::size_t scriptList = t + leser.U16(t + 4);
    // An offset of 0 means there is no ScriptList; followed, it would read the table's own header
    // as one.
    if (scriptList == t)
        return {};
    const std::size_t skripte = leser.U16(scriptList);
    for (std::size_t i = 0; i < skripte; ++i) {
        // A script record is a four-byte tag and an offset, after the two-byte count: the offset
        // of record 1 stands at scriptList + 12.
        const std::size_t skript = scriptList + leser.U16(scriptList + 6 * i + 6);
        const std::size_t versatz = leser.U16(skript);
        // The script has no default language system, only ones for named languages, and adds
        // nothing here.
        if (versatz == 0)
            continue;
        const std::size_t langSys = skript + versatz;
        const std::size_t anzahl = leser.U16(langSys + 4);
        for (std::size_t k = 0; k < anzahl; ++k) {
            const std::size_t index = leser.U16(langSys + 6 + 2 * k);
            // A feature index past the FeatureList is dropped, which also keeps the write inside
            // the vector.
            if (index < featureCount) {
                standard[index] = true;
                irgendeins = true;
            }
        }
    }
    if (!irgendeins)
        return {};
    return standard;
}

// The features of each script's default language system, by script tag;
// empty where the references pass `grenze`, so all count together.
std::unordered_map<std::uint32_t, LayoutTabelle::Merkmale> SkriptFeatures(const OpenTypeLeser& leser, std::size_t t,
                                                                         std::size_t featureCount, std::size_t grenze)
{
    std::unordered_map<std::uint32_t, LayoutTabelle::Merkmale> ergebnis;
    const std::size_t scriptList = t + leser.U16(t + 4);
    if (scriptList == t)
        return ergebnis;
    const std::size_t featureList = t + leser.U16(t + 6);
    // Counts over all scripts together, so many scripts naming the same large features cannot
    // multiply the lists without bound.
    std::size_t verweise = 0;
    const std::size_t skripte = leser.U16(scriptList);
    for (std::size_t i = 0; i < skripte; ++i) {
        const auto skriptTag = leser.Tag(scriptList + 2 + 6 * i);
        const std::size_t skript = scriptList + leser.U16(scriptList + 6 * i + 6);
        const std::size_t versatz = leser.U16(skript);
        // When a script tag comes twice, the first record that has a default language system wins.
        if (versatz == 0 || ergebnis.contains(skriptTag))
            continue;
        // The entry is made before its features are read, so a script whose default language
        // system names none still gets an empty map. GewaehlteFeatures then takes that map and not
        // the one of all scripts.
        auto& merkmale = ergebnis[skriptTag];
        const std::size_t langSys = skript + versatz;
        const std::size_t anzahl = leser.U16(langSys + 4);
        for (std::size_t k = 0; k < anzahl; ++k) {
            const std::size_t index = leser.U16(langSys + 6 + 2 * k);
            if (index >= featureCount)
                continue;
            const std::size_t record = featureList + 2 + 6 * index;
            // The offset in the feature record counts from the FeatureList, not from the table's
            // start.
            const std::size_t p = featureList + leser.U16(record + 4);
            const std::size_t lookups = leser.U16(p + 2);
            verweise += lookups;
            // Gives up what was gathered for the earlier scripts too. With an empty result
            // GewaehlteFeatures falls back to the merged features for every script.
            if (verweise > grenze)
                return {};
            auto& liste = merkmale[leser.Tag(record)];
            for (std::size_t m = 0; m < lookups; ++m)
                liste.push_back(leser.U16(p + 4 + 2 * m));
        }
        // One language system may name several features with the same tag, whose lookups were
        // appended one after another; the lists must be ascending and free of duplicates, because
        // LookupsFuer hands out a single one as it stands.
        for (auto& [tag, liste] : merkmale) {
            std::sort(liste.begin(), liste.end());
            liste.erase(std::unique(liste.begin(), liste.end()), liste.end());
        }
    }
    return ergebnis;
}

}

// The lookups of one table, built on demand. Lies fills the plain members before the table is
// handed out; afterwards only the atomic slots and counters change, so threads may call Hole
// together without a lock.
struct LayoutTabelle::Verzeichnis {
    Verzeichnis(std::span<const std::uint8_t> data, std::size_t anzahl) : Data(data), Gebaut(anzahl)
    {
        Offsets.reserve(anzahl);
        ErsteNummer.reserve(anzahl);
    }
    // The slots own their lookups. Relaxed loads are enough, since the last shared pointer is gone
    // and no other thread can still be publishing.
    ~Verzeichnis()
    {
        for (auto& platz : Gebaut)
            delete platz.load(std::memory_order_relaxed);
    }
    Verzeichnis(const Verzeichnis&) = delete;
    Verzeichnis& operator=(const Verzeichnis&) = delete;

    // Needs an index below the number of slots. The acquire load pairs with the releasing exchange
    // below, so a thread that sees the pointer also sees the finished lookup.
    const Lookup& Hole(std::size_t index)
    {
        auto& platz = Gebaut[index];
        const Lookup* lookup = platz.load(std::memory_order_acquire);
        if (lookup)
            return *lookup;
        auto neu = Baue(index);
        // Another thread may have published its own meanwhile; it stays.
        if (platz.compare_exchange_strong(lookup, neu.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *neu.release();
        // The failed exchange has put the winner's pointer into lookup; this thread's own build is
        // deleted on return.
        return *lookup;
    }

    // Builds the lookup without touching its slot, so two threads may do so at once. Offsets are
    // resolved first, then the subtables are read, then the digest, and the engine's preparation
    // comes last.
    std::unique_ptr<Lookup> Baue(std::size_t index)
    {
        // The reads of all lookups share one budget, as when the table was
        // read whole: a hostile table cannot make each of its lookups spend
        // it anew.
        const OpenTypeLeser leser(Data, Rest(LeseArbeit, OpenTypeLeser::kLeseGrenze));
        // Books the reader's use when the scope ends, also on the early return for a damaged
        // lookup. It is declared after leser and so destroyed before it, while the reference still
        // holds.
        struct Abrechnung {
            const OpenTypeLeser& Leser;
            std::atomic<std::size_t>& Arbeit;
            ~Abrechnung() { Arbeit.fetch_add(Leser.Verbraucht(), std::memory_order_relaxed); }
        } abrechnung{leser, LeseArbeit};
        auto lookup = std::make_unique<Lookup>();
        try {
            const std::size_t k = Offsets[index];
            lookup->Type = leser.U16(k);
            const std::size_t anzahl = leser.U16(k + 4);
            // Remembered before the loop, which overwrites Type with the extended type; asking
            // again there would leave the second subtable's extension unresolved.
            const bool erweiterung = lookup->Type == ErweiterungsTyp;
            std::vector<std::size_t> offsets(anzahl);
            for (std::size_t j = 0; j < anzahl; ++j) {
                std::size_t s = k + leser.U16(k + 6 + 2 * j);
                if (erweiterung) {
                    // The type read last counts for the whole lookup.
                    lookup->Type = leser.U16(s + 2);
                    // The 32-bit offset counts from the extension subtable itself: one at 1020
                    // with the offset 5000 leads to 6020.
                    s += leser.U32(s + 4);
                }
                offsets[j] = s;
            }
            lookup->SubOffsets.reserve(anzahl);
            // A second pass, because LiesSubtabelle needs the lookup's final type, which is known
            // only after the last extension was read.
            for (const auto s : offsets) {
                lookup->SubOffsets.push_back(LiesSubtabelle(leser, s, lookup->Type, KontextTyp));
                lookup->SubOffsets.back().Nummer =
                    ErsteNummer[index] + static_cast<std::uint32_t>(lookup->SubOffsets.size() - 1);
            }
        } catch (const OpenTypeBereich&) {
            // A lookup that cannot be read through applies nowhere.
            lookup = std::make_unique<Lookup>();
            // The empty lookup has a digest of zeros, so KannTreffen turns every glyph away. It is
            // published like any other, and the damage is not read again.
            return lookup;
        }
        // BaueDigest works on a local count, and only the difference is added back. Lookups built
        // at the same time may start from the same value, so the limit is kept approximately.
        std::size_t arbeit = DigestArbeit.load(std::memory_order_relaxed);
        const std::size_t vorher = arbeit;
        BaueDigest(leser, *lookup, arbeit);
        DigestArbeit.fetch_add(arbeit - vorher, std::memory_order_relaxed);
        // One bit for each of the 64 digest words: glyph 130 sets a bit in word 2, and so bit 2
        // here.
        for (std::size_t w = 0; w < lookup->Digest.size(); ++w) {
            if (lookup->Digest[w] != 0)
                lookup->Bloecke |= std::uint64_t(1) << w;
        }
        // Runs once the subtables and the digest are complete, so the engine can rely on both and
        // mark the subtables.
        if (Bereite) {
            lookup->Zusatz = Bereite(leser, *lookup, Budget);
            // The subtables borrow the pointer while the lookup owns the object, so it stays valid
            // as long as the lookup does.
            for (auto& s : lookup->SubOffsets)
                s.Zusatz = lookup->Zusatz.get();
        }
        return lookup;
    }

    // A view and no copy: the font's bytes must outlive the table and all its copies.
    std::span<const std::uint8_t> Data;
    std::int32_t ErweiterungsTyp = 0;
    std::int32_t KontextTyp = 0;
    Vorbereitung Bereite = nullptr;
    // Each lookup's table and the Nummer of its first subtable.
    std::vector<std::uint32_t> Offsets;
    std::vector<std::uint32_t> ErsteNummer;
    // Null until the lookup is first built, then never changed before the destructor.
    std::vector<std::atomic<const Lookup*>> Gebaut;
    // Work counted over the whole table by all threads. Relaxed order is enough for the three
    // counters, as no other data is published through them.
    std::atomic<std::size_t> LeseArbeit{0};
    std::atomic<std::size_t> DigestArbeit{0};
    std::atomic<std::size_t> Budget{0};
};

// A table that did not come from Lies has no directory and counts as having no lookups.
std::size_t LayoutTabelle::LookupAnzahl() const noexcept
{
    return Lookups ? Lookups->Offsets.size() : 0;
}

// Does not check the index; callers compare it with LookupAnzahl first. The reference holds while
// some copy of the table lives.
const LayoutTabelle::Lookup& LayoutTabelle::LookupAn(std::size_t index) const
{
    return Lookups->Hole(index);
}

std::optional<LayoutTabelle> LayoutTabelle::Lies(const Fonts::TrueTypeFont& font, std::string_view tabelle,
                                                  std::int32_t erweiterungsTyp, std::int32_t kontextTyp,
                                                  Vorbereitung vorbereitung)
{
    std::int32_t offset = 0;
    std::int32_t laenge = 0;
    if (!font.TryGetTable(tabelle, offset, laenge) || offset < 0)
        return std::nullopt;
    // This reader's limit covers the work of Lies alone; the lookups built later draw on
    // LeseArbeit.
    const OpenTypeLeser leser(font.Data(), OpenTypeLeser::kLeseGrenze);
    LayoutTabelle ergebnis;
    std::uint32_t nummer = 0;
    try {
        const std::size_t t = static_cast<std::size_t>(offset);
        const std::size_t featureList = t + leser.U16(t + 6);
        const std::size_t lookupList = t + leser.U16(t + 8);

        // Only the lookups' places and subtable counts now: the limit holds
        // for the whole table before any lookup is used.
        const std::size_t lookupCount = leser.U16(lookupList);
        auto verzeichnis = std::make_shared<Verzeichnis>(font.Data(), lookupCount);
        verzeichnis->ErweiterungsTyp = erweiterungsTyp;
        verzeichnis->KontextTyp = kontextTyp;
        verzeichnis->Bereite = vorbereitung;
        for (std::size_t i = 0; i < lookupCount; ++i) {
            const std::size_t k = lookupList + leser.U16(lookupList + 2 + 2 * i);
            const std::size_t anzahl = leser.U16(k + 4);
            verzeichnis->Offsets.push_back(static_cast<std::uint32_t>(k));
            verzeichnis->ErsteNummer.push_back(nummer);
            // Numbers the subtables through the whole table: lookups with 3, 1 and 2 subtables
            // start at 0, 3 and 4, and 6 is the total that sizes Entpackt below.
            nummer += static_cast<std::uint32_t>(anzahl);
            if (nummer > kSubtabellenGrenze)
                return std::nullopt;
        }
        ergebnis.Lookups = std::move(verzeichnis);

        const std::size_t featureCount = leser.U16(featureList);
        const auto standard = StandardFeatures(leser, t, featureCount);
        std::size_t verweise = 0;
        for (std::size_t i = 0; i < featureCount; ++i) {
            // An empty list means no default language system named a feature, so none is left out.
            if (!standard.empty() && !standard[i])
                continue;
            const std::size_t record = featureList + 2 + 6 * i;
            const auto tag = leser.Tag(record);
            const std::size_t p = featureList + leser.U16(record + 4);
            const std::size_t anzahl = leser.U16(p + 2);
            // Counted before the indexes are copied and with duplicates, so the limit bounds the
            // memory and not just the final lists.
            verweise += anzahl;
            if (verweise > kVerweisGrenze)
                return std::nullopt;
            // The same feature may come again for another script or
            // language system.
            auto& liste = ergebnis.Features[tag];
            if (liste.empty())
                liste.reserve(anzahl);
            for (std::size_t k = 0; k < anzahl; ++k)
                liste.push_back(leser.U16(p + 4 + 2 * k));
        }
        // Lookups run in LookupList order, each once.
        for (auto& [tag, liste] : ergebnis.Features) {
            std::sort(liste.begin(), liste.end());
            liste.erase(std::unique(liste.begin(), liste.end()), liste.end());
        }
        // Without default language systems NachSkript stays empty and the merged features serve
        // every script. The limit is four times as high, because a feature counts here once for
        // each script naming it, but only once above.
        if (!standard.empty())
            ergebnis.NachSkript = SkriptFeatures(leser, t, featureCount, 4 * kVerweisGrenze);
    } catch (const OpenTypeBereich&) {
        // Damage in the lists themselves rejects the whole table, unlike damage inside a lookup,
        // which costs only that lookup.
        return std::nullopt;
    }
    if (!ergebnis.HasAny())
        return std::nullopt;
    ergebnis.Entpackt = std::make_shared<EntpackteCoverages>(nummer);
    static std::atomic<std::uint64_t> serien{0};
    // Counting up before the assignment makes the first number 1, which keeps 0 free for tables
    // not made by Lies.
    ergebnis.Serie = ++serien;
    return ergebnis;
}

void LayoutTabelle::LookupsFuer(std::span<const std::uint32_t> tags, std::vector<std::uint16_t>& indexe) const
{
    Sammle(Features, tags, indexe);
}

void LayoutTabelle::Sammle(const Merkmale& merkmale, std::span<const std::uint32_t> tags,
                           std::vector<std::uint16_t>& indexe) const
{
    // Every shaping asks again for the same few feature lists; merging
    // them anew cost about as much as positioning a short label.
    struct Antwort {
        std::uint64_t Serie = 0;
        // Tells the maps of one table apart, the merged one and those of the scripts, which share
        // the same Serie.
        const Merkmale* Karte = nullptr;
        std::vector<std::uint32_t> Tags;
        std::vector<std::uint16_t> Indexe;
    };
    thread_local std::array<Antwort, 4> antworten;
    thread_local std::size_t naechste = 0;
    // Tables without a number would all share the key 0 and could take each other's answers, so
    // they are merged anew.
    if (Serie != 0) {
        for (const auto& antwort : antworten) {
            // The tags are compared in order; the same tags in another order miss the cache but
            // lead to the same list.
            if (antwort.Serie == Serie && antwort.Karte == &merkmale && std::ranges::equal(antwort.Tags, tags)) {
                indexe.assign(antwort.Indexe.begin(), antwort.Indexe.end());
                return;
            }
        }
    }
    indexe.clear();
    for (const auto tag : tags) {
        if (const auto feature = merkmale.find(tag); feature != merkmale.end())
            indexe.insert(indexe.end(), feature->second.begin(), feature->second.end());
    }
    // Features may share lookups: 2, 9 and 2, 5 become 2, 5, 9, so no lookup runs twice for one
    // request.
    std::sort(indexe.begin(), indexe.end());
    indexe.erase(std::unique(indexe.begin(), indexe.end()), indexe.end());
    if (Serie != 0) {
        auto& antwort = antworten[naechste];
        // The four places are refilled in turn, 0 to 3 and then 0 again, whichever was used last.
        naechste = (naechste + 1) % antworten.size();
        antwort.Serie = Serie;
        antwort.Karte = &merkmale;
        antwort.Tags.assign(tags.begin(), tags.end());
        antwort.Indexe = indexe;
    }
}

const LayoutTabelle::Merkmale& LayoutTabelle::GewaehlteFeatures() const
{
    const auto& wahl = SkriptWahl::Aktuell();
    // The choice is ordered best first, so a first tag of 0 means that none was chosen.
    if (NachSkript.empty() || wahl[0] == 0)
        return Features;
    for (const auto tag : wahl) {
        // A choice with a single script has 0 in its second place, which must not be looked up as
        // a tag.
        if (const auto skript = NachSkript.find(tag); tag != 0 && skript != NachSkript.end())
            return skript->second;
    }
    // As the other shapers fall back for a script the font does not list.
    for (const auto tag : {Fonts::OpenTypeTag("DFLT"), Fonts::OpenTypeTag("dflt"), Fonts::OpenTypeTag("latn")}) {
        if (const auto skript = NachSkript.find(tag); skript != NachSkript.end())
            return skript->second;
    }
    return Features;
}

std::span<const std::uint16_t> LayoutTabelle::LookupsFuer(std::span<const std::uint32_t> tags) const
{
    const auto& merkmale = GewaehlteFeatures();
    if (tags.size() == 1) {
        const auto feature = merkmale.find(tags[0]);
        // The span points into the table's own list, already sorted by Lies or SkriptFeatures, so
        // it needs neither a merge nor the shared buffer.
        return feature == merkmale.end() ? std::span<const std::uint16_t>() : std::span(feature->second);
    }
    auto& indexe = IndexPuffer();
    Sammle(merkmale, tags, indexe);
    return indexe;
}

// Walks the nested lookups with a stack of open indexes, starting from the features of all scripts
// and not from those the thread has chosen. Lookups it meets are built if they were not yet.
std::vector<std::uint16_t> LayoutTabelle::Erreichbar(const OpenTypeLeser& leser, std::span<const std::uint32_t> tags,
                                                     std::int32_t kontextTyp, bool mitRegeln) const
{
    std::vector<std::uint16_t> offen;
    LookupsFuer(tags, offen);
    std::vector<bool> gesehen(LookupAnzahl(), false);
    std::vector<std::uint16_t> ergebnis;
    const auto records = [&](std::size_t q, std::size_t anzahl) {
        // A record holds the sequence index and then the lookup index, two bytes each, hence +2.
        for (std::size_t r = 0; r < anzahl; ++r)
            offen.push_back(leser.U16(q + 4 * r + 2));
    };
    while (!offen.empty()) {
        const auto index = offen.back();
        offen.pop_back();
        // Contexts may nest each other or themselves; passing over those already seen makes the
        // walk end.
        if (index >= LookupAnzahl() || gesehen[index])
            continue;
        gesehen[index] = true;
        ergebnis.push_back(index);
        const auto& lookup = LookupAn(index);
        if (lookup.Type != kontextTyp)
            continue;
        for (const auto& s : lookup.SubOffsets) {
            const auto format = leser.U16(s.Offset);
            if (format == 3) {
                const auto kette = KettenFormat3::Lies(leser, s.Offset);
                records(kette.Records, kette.RecordAnzahl);
                continue;
            }
            if (mitRegeln) {
                KettenRegel::Jede(leser, s.Offset, [&](const KettenRegel& regel) {
                    records(regel.Records, regel.RecordAnzahl);
                    // False asks Jede to go on, so the lookups of every rule are gathered.
                    return false;
                });
            }
        }
    }
    // The stack yields the lookups in the order they were met, while callers are promised
    // ascending indexes.
    std::sort(ergebnis.begin(), ergebnis.end());
    return ergebnis;
}

std::int32_t LayoutTabelle::CoverageIndex(const OpenTypeLeser& leser, const Subtabelle& s, std::int32_t glyph)
{
    if (s.HatCoverage)
        return leser.CoverageIndex(s.Coverage, glyph, s.Sortiert);
    // With no coverage recorded, the offset at +2 is followed anew, and nothing is claimed about
    // the order of its glyphs.
    return leser.CoverageIndex(s.Offset + leser.U16(s.Offset + 2), glyph);
}

// One slot for each subtable, found by its Nummer. A slot is null while untried, points to
// Ungeeignet when unpacking was refused, and otherwise owns a field; once set it does not change.
struct LayoutTabelle::EntpackteCoverages {
    // The coverage index of glyph Erster + i at Index[i], kKeiner where the
    // glyph is not covered.
    struct Feld {
        static constexpr std::uint16_t kKeiner = 0xFFFF;
        std::int32_t Erster = 0;
        std::vector<std::uint16_t> Index;
    };
    // Entries over all fields of a table; past it the coverages are
    // searched in the bytes.
    static constexpr std::size_t kEintraegeGrenze = std::size_t(1) << 20;
    // Coverages this short are searched as fast as looked up.
    static constexpr std::size_t kKuerzeste = 4;

    explicit EntpackteCoverages(std::size_t anzahl)
        : Anzahl(anzahl), Felder(std::make_unique<std::atomic<const Feld*>[]>(anzahl))
    {
    }
    ~EntpackteCoverages()
    {
        for (std::size_t i = 0; i < Anzahl; ++i) {
            const Feld* feld = Felder[i].load(std::memory_order_relaxed);
            // The marker is a static object shared by all tables and must not be deleted.
            if (feld != &Ungeeignet())
                delete feld;
        }
    }
    EntpackteCoverages(const EntpackteCoverages&) = delete;
    EntpackteCoverages& operator=(const EntpackteCoverages&) = delete;

    // Marks a subtable whose coverage stays searched in the bytes.
    static const Feld& Ungeeignet()
    {
        // Known by its address alone, so its contents are never consulted.
        static const Feld ungeeignet;
        return ungeeignet;
    }

    const Feld& Hole(std::span<const std::uint8_t> data, const Subtabelle& s)
    {
        // Needs a Nummer below Anzahl, which CoverageIndex checks before it calls.
        auto& platz = Felder[s.Nummer];
        const Feld* feld = platz.load(std::memory_order_acquire);
        if (feld)
            return *feld;
        auto neu = Entpacke(data, s.Coverage);
        // A refusal is published too, so the attempt is not repeated for every glyph.
        const Feld* angeboten = neu ? neu.get() : &Ungeeignet();
        // Another thread may have published its own meanwhile; it stays.
        if (platz.compare_exchange_strong(feld, angeboten, std::memory_order_acq_rel, std::memory_order_acquire)) {
            // For a refused coverage neu is already null and this does nothing; otherwise the slot
            // now owns the field.
            neu.release();
            return *angeboten;
        }
        return *feld;
    }

    // Null when the coverage is too short, cannot be read through, or
    // would pass the budget.
    std::unique_ptr<Feld> Entpacke(std::span<const std::uint8_t> data, std::size_t coverage)
    {
        const OpenTypeLeser leser(data);
        auto feld = std::make_unique<Feld>();
        try {
            const auto format = leser.U16(coverage);
            const std::size_t anzahl = leser.U16(coverage + 2);
            if (anzahl < kKuerzeste || (format != 1 && format != 2))
                return nullptr;
            // Sorted: the first glyph opens the list, the last one ends it.
            feld->Erster = leser.U16(coverage + 4);
            // Format 1 lists single glyphs, format 2 ranges of six bytes with the last glyph at
            // +2, so the final entry gives the upper end.
            const std::int32_t letzter = format == 1 ? leser.U16(coverage + 4 + 2 * (anzahl - 1))
                                                     : leser.U16(coverage + 4 + 6 * (anzahl - 1) + 2);
            const std::size_t n = static_cast<std::size_t>(letzter - feld->Erster + 1);
            // A reversed span is turned away before it is charged. A field over the limit stays
            // charged, so every later one is refused as well.
            if (letzter < feld->Erster || Eintraege.fetch_add(n, std::memory_order_relaxed) + n > kEintraegeGrenze)
                return nullptr;
            feld->Index.assign(n, Feld::kKeiner);
            for (std::size_t i = 0; i < anzahl; ++i) {
                if (format == 1) {
                    // Only coverages found sorted come here, which keeps the position inside the
                    // field. Glyphs 10, 12, 13 and 20 make 11 entries, with 1 at position 2 and 3
                    // at position 10.
                    feld->Index[std::size_t(leser.U16(coverage + 4 + 2 * i) - feld->Erster)] =
                        static_cast<std::uint16_t>(i);
                    continue;
                }
                const std::size_t record = coverage + 4 + 6 * i;
                const std::int32_t start = leser.U16(record);
                const std::int32_t ende = leser.U16(record + 2);
                const std::int32_t erster = leser.U16(record + 4);
                // An index the field cannot hold leaves the search to the
                // bytes.
                if (erster + (ende - start) >= Feld::kKeiner)
                    return nullptr;
                // Indexes run on within a range: for glyphs 50 to 59 starting at index 7, glyph 53
                // gets 10.
                for (std::int32_t g = start; g <= ende; ++g)
                    feld->Index[std::size_t(g - feld->Erster)] = static_cast<std::uint16_t>(erster + g - start);
            }
        } catch (const OpenTypeBereich&) {
            return nullptr;
        }
        return feld;
    }

    std::size_t Anzahl;
    std::unique_ptr<std::atomic<const Feld*>[]> Felder;
    std::atomic<std::size_t> Eintraege{0};
};

std::int32_t LayoutTabelle::CoverageIndex(std::span<const std::uint8_t> data, const Subtabelle& s, std::int32_t glyph) const
{
    // Unpacking takes the first and last entries as the bounds, which holds only for a sorted
    // coverage; any other is searched in the bytes.
    if (s.HatCoverage && s.Sortiert && Entpackt && s.Nummer < Entpackt->Anzahl) {
        const auto& feld = Entpackt->Hole(data, s);
        if (&feld != &EntpackteCoverages::Ungeeignet()) {
            // The lower bound is tested first, so the difference is not negative when it is cast
            // to an unsigned size.
            if (glyph < feld.Erster || static_cast<std::size_t>(glyph - feld.Erster) >= feld.Index.size())
                return -1;
            const auto index = feld.Index[static_cast<std::size_t>(glyph - feld.Erster)];
            return index == EntpackteCoverages::Feld::kKeiner ? -1 : index;
        }
    }
    return CoverageIndex(OpenTypeLeser(data), s, glyph);
}

// Notes only counts and positions; the coverages are read when a glyph is tested. With s = 100 and
// one backtrack, two input and one lookahead glyphs, the lists start at 104, 108 and 114 and the
// records at 118.
KettenFormat3 KettenFormat3::Lies(const OpenTypeLeser& leser, std::size_t s)
{
    KettenFormat3 kette;
    kette.Subtabelle = s;
    kette.Backtrack = leser.U16(s + 2);
    kette.BacktrackListe = s + 4;
    std::size_t q = kette.BacktrackListe + 2 * kette.Backtrack;
    kette.Input = leser.U16(q);
    kette.InputListe = q + 2;
    q = kette.InputListe + 2 * kette.Input;
    kette.Lookahead = leser.U16(q);
    kette.LookaheadListe = q + 2;
    q = kette.LookaheadListe + 2 * kette.Lookahead;
    kette.RecordAnzahl = leser.U16(q);
    kette.Records = q + 2;
    return kette;
}

bool KettenFormat3::HaeltVorigen(const OpenTypeLeser& leser, std::int32_t glyph) const
{
    for (std::size_t i = 0; i < Backtrack; ++i) {
        if (InCoverage(leser, BacktrackListe, i, glyph))
            return true;
    }
    for (std::size_t i = 0; i < Lookahead; ++i) {
        if (InCoverage(leser, LookaheadListe, i, glyph))
            return true;
    }
    for (std::size_t i = 0; i < Input; ++i) {
        // The first input glyph stands at the match's start. Without a backtrack nothing in the
        // context lies before it, so it counts only when there is one.
        if ((i > 0 || Backtrack > 0) && InCoverage(leser, InputListe, i, glyph))
            return true;
    }
    return false;
}

KettenRegel KettenRegel::Lies(const OpenTypeLeser& leser, std::size_t q)
{
    KettenRegel regel;
    regel.Backtrack = leser.U16(q);
    regel.BacktrackWerte = q + 2;
    q = regel.BacktrackWerte + 2 * regel.Backtrack;
    regel.Input = leser.U16(q);
    regel.InputWerte = q + 2;
    // Input includes the unlisted first glyph: a count of 3 has two values, four bytes. The test
    // for 0 keeps the unsigned subtraction from wrapping.
    q = regel.InputWerte + 2 * (regel.Input > 0 ? regel.Input - 1 : 0);
    regel.Lookahead = leser.U16(q);
    regel.LookaheadWerte = q + 2;
    q = regel.LookaheadWerte + 2 * regel.Lookahead;
    regel.RecordAnzahl = leser.U16(q);
    regel.Records = q + 2;
    return regel;
}

bool KettenRegel::Jede(const OpenTypeLeser& leser, std::size_t s, const std::function<bool(const KettenRegel&)>& tue)
{
    const auto format = leser.U16(s);
    // Format 3 has no rule sets and is read by KettenFormat3 instead.
    if (format != 1 && format != 2)
        return false;
    // Format 2 has three class definition offsets between the coverage and the set count, which
    // moves the count from +4 to +10.
    const std::size_t saetze = leser.U16(s + (format == 1 ? 4 : 10));
    const std::size_t erster = s + (format == 1 ? 6 : 12);
    for (std::size_t i = 0; i < saetze; ++i) {
        const std::size_t versatz = leser.U16(erster + 2 * i);
        // A class without rules has the offset 0 in format 2; followed, it would read the
        // subtable's header as a rule set.
        if (format == 2 && versatz == 0)
            continue;
        const std::size_t set = s + versatz;
        const std::size_t regeln = leser.U16(set);
        for (std::size_t r = 0; r < regeln; ++r) {
            // Rule offsets count from their set, while set offsets count from the subtable.
            if (tue(Lies(leser, set + leser.U16(set + 2 + 2 * r))))
                return true;
        }
    }
    return false;
}

bool KettenFormat3::InCoverage(const OpenTypeLeser& leser, std::size_t liste, std::size_t i, std::int32_t glyph) const
{
    // The coverage offsets count from the subtable's start and not from the list they stand in,
    // which is why Subtabelle is kept.
    return leser.CoverageIndex(Subtabelle + leser.U16(liste + 2 * i), glyph) >= 0;
}

}
