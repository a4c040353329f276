/*
 * Runs glyph substitutions on a glyph list by reading lookup subtables from the font's bytes. A
 * call notes its glyph ids in a digest, then takes the lookups of the wanted features one after
 * another, passing over those the digest rules out. Each subtable is dispatched by lookup type to
 * a method that tests the glyph at a position, changes the list and cluster map together, and
 * returns 0 when nothing matched. Chained contexts come back into the same dispatch for their
 * nested lookups, limited by the depth and operation counters in Kontext. Kreuzt changes no
 * glyphs: it examines the same subtables to tell whether a glyph can join a match with the one
 * before it.
 */
#include "ui/text/shaping/GsubEngine.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"

#include <algorithm>
#include <array>

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeBereich;
using Fonts::OpenTypeLeser;

// State of one ApplyInPlace call. It refers to the caller's vectors, so substitutions take effect
// there at once, and a null Cluster means that no map is kept.
struct GsubEngine::Kontext {
    std::vector<std::int32_t>& Glyphen;
    std::vector<std::int32_t>* Cluster;
    // Neither counter is reset between lookups: one Kontext serves the whole call, so the
    // operation limit covers all its nested work together.
    std::int32_t Operationen = 0;
    std::int32_t Tiefe = 0;
    // Of every glyph id the list held since the call began: a lookup it
    // cannot hit is passed over.
    Textdigest* Digest = nullptr;

    void Merke(std::int32_t glyph) noexcept
    {
        if (Digest)
            Digest->Merke(glyph);
    }
    // Single glyph writes go through here so that the digest learns the new id. A glyph written
    // without Merke could make a later lookup that covers it be passed over.
    void Setze(std::size_t p, std::int32_t glyph) noexcept
    {
        Glyphen[p] = glyph;
        Merke(glyph);
    }
};

// The class definitions of a chained-context format 2 subtable.
struct GsubEngine::Klassen {
    // Offsets from the start of the font data, not from the subtable: ApplyChainContext has
    // already added s.Offset.
    std::size_t Backtrack = 0;
    std::size_t Input = 0;
    std::size_t Lookahead = 0;
    bool Sortiert = false;
};

std::unique_ptr<const GsubEngine> GsubEngine::Build(const Fonts::TrueTypeFont& font)
{
    // Extension subtables (7) are resolved here, so the later dispatch only has to know types up
    // to 6. UnpackLigatures is handed over to prepare ligature lookups during the build.
    auto tabelle = LayoutTabelle::Lies(font, "GSUB", 7, 6, &GsubEngine::UnpackLigatures);
    if (!tabelle)
        return nullptr;
    // Plain new, because the constructor is private and std::make_unique could not call it.
    return std::unique_ptr<GsubEngine>(new GsubEngine(font.Data(), std::move(*tabelle)));
}

// Every glyph a ligature lookup covers tries its whole set, component by
// component; a subtable that cannot be read through, or that would pass the
// limit, stays with reading its bytes at each use.
std::unique_ptr<const LookupZusatz> GsubEngine::UnpackLigatures(const OpenTypeLeser& leser,
                                                                LayoutTabelle::Lookup& lookup,
                                                                std::atomic<std::size_t>& budget)
{
    if (lookup.Type != 4)
        return nullptr;
    auto daten = std::make_unique<Ligaturdaten>();
    auto& satzGrenzen = daten->SatzGrenzen;
    auto& ligaturen = daten->Ligaturen;
    auto& komponenten = daten->Komponenten;
    // What earlier lookups left of the shared budget. The three arrays are each held against this
    // same number, and the largest of them is charged at the end.
    const std::size_t grenze = LayoutTabelle::Rest(budget, kLigaturenGrenze);
    for (auto& s : lookup.SubOffsets) {
        // The sizes before this subtable, to which the catch block cuts the arrays back. Without
        // that, a subtable failing halfway would leave bounds and ligatures belonging to no entry.
        const auto grenzen = satzGrenzen.size();
        const auto ligaturenVorher = ligaturen.size();
        const auto komponentenVorher = komponenten.size();
        try {
            if (leser.U16(s.Offset) != 1)
                continue;
            const std::size_t saetze = leser.U16(s.Offset + 4);
            // One more than the number of sets, since n sets need n + 1 bounds: sets of 2, 0 and 3
            // ligatures, starting from empty arrays, give 0, 2, 2, 5.
            if (satzGrenzen.size() + saetze + 1 > grenze)
                throw OpenTypeBereich{};
            LigaturSaetze eintrag{satzGrenzen.size(), saetze};
            for (std::size_t i = 0; i < saetze; ++i) {
                satzGrenzen.push_back(static_cast<std::uint32_t>(ligaturen.size()));
                const std::size_t set = s.Offset + leser.U16(s.Offset + 6 + 2 * i);
                const std::size_t anzahl = leser.U16(set);
                for (std::size_t m = 0; m < anzahl; ++m) {
                    const std::size_t lig = set + leser.U16(set + 2 + 2 * m);
                    const std::size_t c = leser.U16(lig + 2);
                    if (ligaturen.size() >= grenze || komponenten.size() + c > grenze)
                        throw OpenTypeBereich{};
                    Ligatur ligatur{leser.U16(lig), static_cast<std::uint16_t>(c),
                                    static_cast<std::uint32_t>(komponenten.size())};
                    // The count c includes the first component, which the coverage has already
                    // matched, so only c - 1 ids are stored. A ligature with c of 0 stores none
                    // and is skipped when applied.
                    for (std::size_t j = 1; j < c; ++j)
                        komponenten.push_back(leser.U16(lig + 4 + 2 * (j - 1)));
                    ligaturen.push_back(ligatur);
                }
            }
            // The closing bound lets the last set be read as SatzGrenzen[satz + 1] like the
            // others.
            satzGrenzen.push_back(static_cast<std::uint32_t>(ligaturen.size()));
            // The entry and the index in s are set only once the whole subtable has been read.
            // After a failure s.Ligaturen therefore keeps its former value and ApplyLigature reads
            // the font bytes instead.
            daten->Saetze.push_back(eintrag);
            s.Ligaturen = static_cast<std::int32_t>(daten->Saetze.size() - 1);
        } catch (const OpenTypeBereich&) {
            satzGrenzen.resize(grenzen);
            ligaturen.resize(ligaturenVorher);
            komponenten.resize(komponentenVorher);
        }
    }
    if (daten->Saetze.empty())
        return nullptr;
    budget.fetch_add(std::max({satzGrenzen.size(), ligaturen.size(), komponenten.size()}), std::memory_order_relaxed);
    return daten;
}

std::vector<std::int32_t> GsubEngine::ApplyTracked(std::span<const std::int32_t> glyphs,
                                                   std::vector<std::int32_t>* cluster,
                                                   std::span<const std::uint32_t> features) const
{
    std::vector<std::int32_t> liste(glyphs.begin(), glyphs.end());
    ApplyInPlace(liste, cluster, features);
    return liste;
}

// Builds the digest from the starting glyphs and forwards. The overload with a digest saves this
// pass when the caller applies several feature sets in turn.
void GsubEngine::ApplyInPlace(std::vector<std::int32_t>& glyphs, std::vector<std::int32_t>* cluster,
                              std::span<const std::uint32_t> features) const
{
    Textdigest digest;
    for (const auto glyph : glyphs)
        digest.Merke(glyph);
    ApplyInPlace(glyphs, cluster, features, digest);
}

void GsubEngine::ApplyInPlace(std::vector<std::int32_t>& glyphs, std::vector<std::int32_t>* cluster,
                              std::span<const std::uint32_t> features, Textdigest& digest) const
{
    // Checked before anything changes, so a wrong cluster map leaves glyphs and digest untouched.
    // The substitutions index both lists with the same position and rely on equal lengths.
    if (cluster && cluster->size() != glyphs.size())
        throw ArgumentException("Je Glyphe ist genau ein Cluster noetig.", "cluster");
    const auto indexe = m_tabelle.LookupsFuer(features);
    if (indexe.empty())
        return;
    Kontext k{glyphs, cluster};
    k.Digest = &digest;
    for (const auto index : indexe) {
        // The digest is asked anew before each lookup, as earlier ones may have brought in glyphs:
        // if one lookup turns 5 into 9, a later one covering only 9 must still run. Indexes past
        // the lookup list are ignored.
        if (index < m_tabelle.LookupAnzahl() && m_tabelle.LookupAn(index).KannTreffen(digest))
            ApplyLookup(k, index);
    }
}

void GsubEngine::ApplyLookup(Kontext& k, std::size_t index) const
{
    // Length and glyph are passed as callbacks, not values, because the list can grow or shrink
    // while the lookup runs over it.
    m_tabelle.WendeLookupAn(
        index, [&] { return k.Glyphen.size(); }, [&](std::size_t p) { return k.Glyphen[p]; },
        [&](std::int32_t typ, const LayoutTabelle::Subtabelle& s, std::size_t p) { return ApplySubtable(k, typ, s, p); });
}

std::int32_t GsubEngine::ApplySubtable(Kontext& k, std::int32_t typ, const LayoutTabelle::Subtabelle& s,
                                       std::size_t p) const
{
    // Indexed by lookup type, so the order of the entries matters. Types 0, 3 and 5 have no method
    // here and hold null.
    static constexpr std::array<LayoutTabelle::Anwendung<GsubEngine, Kontext>, 7> kNachTyp{
        nullptr, &GsubEngine::ApplySingle, &GsubEngine::ApplyMultiple, nullptr, &GsubEngine::ApplyLigature,
        nullptr, &GsubEngine::ApplyChainContext};
    return LayoutTabelle::WendeSubtabelleAn(*this, kNachTyp, k, typ, s, p);
}

std::int32_t GsubEngine::Coverage(const LayoutTabelle::Subtabelle& s, std::int32_t glyph) const
{
    return m_tabelle.CoverageIndex(m_data, s, glyph);
}

std::int32_t GsubEngine::ApplySingle(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const
{
    const OpenTypeLeser leser(m_data);
    const std::int32_t index = Coverage(s, k.Glyphen[p]);
    // A negative index means that the glyph is not covered; the other methods rely on the same
    // convention.
    if (index < 0)
        return 0;
    const auto format = leser.U16(s.Offset);
    if (format == 1) {
        // The delta is signed and the sum wraps at 16 bits: glyph 65530 with delta 10 becomes
        // 65540 & 0xFFFF = 4, and glyph 10 with delta -20 becomes 65526.
        k.Setze(p, (k.Glyphen[p] + leser.S16(s.Offset + 4)) & 0xFFFF);
        return 1;
    }
    if (format == 2) {
        // The coverage may list more glyphs than there are substitutes; without this test the read
        // would go past the array.
        if (index >= leser.U16(s.Offset + 4))
            return 0;
        k.Setze(p, leser.U16(s.Offset + 6 + 2 * std::size_t(index)));
        return 1;
    }
    return 0;
}

std::int32_t GsubEngine::ApplyMultiple(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const
{
    const OpenTypeLeser leser(m_data);
    if (leser.U16(s.Offset) != 1)
        return 0;
    const std::int32_t index = Coverage(s, k.Glyphen[p]);
    if (index < 0 || index >= leser.U16(s.Offset + 4))
        return 0;
    const std::size_t q = s.Offset + leser.U16(s.Offset + 6 + 2 * std::size_t(index));
    const std::size_t g = leser.U16(q);
    // The replaced glyph leaves the list, hence the - 1: with 65535 glyphs a replacement by 2 is
    // still allowed, one by 3 is refused. With g of 0 nothing wraps, as the list holds at least
    // the glyph at p.
    if (k.Glyphen.size() + g - 1 > kGlyphenGrenze)
        return 0;
    // The whole replacement is read before the list is touched, so a read that throws leaves
    // glyphs and clusters in step.
    std::vector<std::int32_t> ersatz(g);
    for (std::size_t i = 0; i < g; ++i) {
        ersatz[i] = leser.U16(q + 2 + 2 * i);
        k.Merke(ersatz[i]);
    }
    const auto stelle = k.Glyphen.begin() + static_cast<std::ptrdiff_t>(p);
    k.Glyphen.erase(stelle);
    k.Glyphen.insert(k.Glyphen.begin() + static_cast<std::ptrdiff_t>(p), ersatz.begin(), ersatz.end());
    // Every new glyph inherits the source's cluster: one glyph of cluster 4 replaced by three
    // gives 4, 4, 4. With g of 0 the entry just disappears along with its glyph.
    if (k.Cluster) {
        auto& cluster = *k.Cluster;
        const std::int32_t quelle = cluster[p];
        cluster.erase(cluster.begin() + static_cast<std::ptrdiff_t>(p));
        cluster.insert(cluster.begin() + static_cast<std::ptrdiff_t>(p), g, quelle);
    }
    return g > 0 ? static_cast<std::int32_t>(g) : 1;
}

std::int32_t GsubEngine::ApplyUnpackedLigature(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const
{
    // The cast holds because UnpackLigatures, the unpacking function given to the table, returns
    // nothing but Ligaturdaten. ApplyLigature makes sure beforehand that s.Zusatz is set and
    // s.Ligaturen is not negative.
    const auto& daten = static_cast<const Ligaturdaten&>(*s.Zusatz);
    const auto& saetze = daten.Saetze[static_cast<std::size_t>(s.Ligaturen)];
    const std::int32_t index = Coverage(s, k.Glyphen[p]);
    if (index < 0 || static_cast<std::size_t>(index) >= saetze.Anzahl)
        return 0;
    const std::size_t satz = saetze.Anfang + static_cast<std::size_t>(index);
    // Ligatures are tried in table order and the first match wins, so a longer ligature takes
    // effect only if the font lists it before a shorter one with the same beginning.
    for (std::size_t m = daten.SatzGrenzen[satz]; m < daten.SatzGrenzen[satz + 1]; ++m) {
        const auto& ligatur = daten.Ligaturen[m];
        const std::size_t c = ligatur.Anzahl;
        // The length test must come first, since the comparison below indexes p + i unchecked.
        if (c == 0 || p + c > k.Glyphen.size())
            continue;
        bool passt = true;
        for (std::size_t i = 1; i < c && passt; ++i)
            passt = k.Glyphen[p + i] == daten.Komponenten[ligatur.Komponenten + i - 1];
        if (!passt)
            continue;
        Verbinde(k, p, ligatur.Glyph, c);
        return 1;
    }
    return 0;
}

// The c glyphs from p become the ligature glyph, with the smallest of
// their clusters.
void GsubEngine::Verbinde(Kontext& k, std::size_t p, std::int32_t glyph, std::size_t c) const
{
    // With c of 1 the ranges erased below are empty and only the glyph at p changes.
    k.Setze(p, glyph);
    k.Glyphen.erase(k.Glyphen.begin() + static_cast<std::ptrdiff_t>(p + 1),
                    k.Glyphen.begin() + static_cast<std::ptrdiff_t>(p + c));
    if (k.Cluster) {
        auto& cluster = *k.Cluster;
        // The minimum is taken before the erase, while the entries are still there: clusters 7, 5,
        // 6 become the single cluster 5.
        std::int32_t kleinster = cluster[p];
        for (std::size_t i = 1; i < c; ++i)
            kleinster = std::min(kleinster, cluster[p + i]);
        cluster[p] = kleinster;
        cluster.erase(cluster.begin() + static_cast<std::ptrdiff_t>(p + 1),
                      cluster.begin() + static_cast<std::ptrdiff_t>(p + c));
    }
}

std::int32_t GsubEngine::ApplyLigature(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const
{
    // The unpacked form and the byte reading below must find the same ligature in the same order.
    // A change to the matching rules belongs in both.
    if (s.Ligaturen >= 0 && s.Zusatz)
        return ApplyUnpackedLigature(k, s, p);
    const OpenTypeLeser leser(m_data);
    if (leser.U16(s.Offset) != 1)
        return 0;
    const std::int32_t index = Coverage(s, k.Glyphen[p]);
    if (index < 0 || index >= leser.U16(s.Offset + 4))
        return 0;
    const std::size_t set = s.Offset + leser.U16(s.Offset + 6 + 2 * std::size_t(index));
    const std::size_t anzahl = leser.U16(set);
    for (std::size_t m = 0; m < anzahl; ++m) {
        const std::size_t lig = set + leser.U16(set + 2 + 2 * m);
        const std::size_t c = leser.U16(lig + 2);
        if (c == 0 || p + c > k.Glyphen.size())
            continue;
        bool passt = true;
        for (std::size_t i = 1; i < c && passt; ++i)
            passt = k.Glyphen[p + i] == leser.U16(lig + 4 + 2 * (i - 1));
        if (!passt)
            continue;
        Verbinde(k, p, leser.U16(lig), c);
        return 1;
    }
    return 0;
}

std::int32_t GsubEngine::ApplyChainContext(Kontext& k, const LayoutTabelle::Subtabelle& s, std::size_t p) const
{
    const OpenTypeLeser leser(m_data);
    const auto format = leser.U16(s.Offset);
    if (format == 3) {
        // Only a quick rejection when a coverage is known for the subtable; ApplyChainFormat3
        // tests the full context, first input glyph included.
        if (s.HatCoverage && Coverage(s, k.Glyphen[p]) < 0)
            return 0;
        return ApplyChainFormat3(k, s.Offset, p);
    }
    if (format != 1 && format != 2)
        return 0;
    const std::int32_t index = Coverage(s, k.Glyphen[p]);
    if (index < 0)
        return 0;
    if (format == 1) {
        if (index >= leser.U16(s.Offset + 4))
            return 0;
        return ApplyChainRules(k, s.Offset + leser.U16(s.Offset + 6 + 2 * std::size_t(index)), p, nullptr);
    }
    const Klassen klassen{s.Offset + leser.U16(s.Offset + 4), s.Offset + leser.U16(s.Offset + 6),
                          s.Offset + leser.U16(s.Offset + 8), s.KlassenSortiert};
    // The coverage decides whether the subtable applies at all; the input class of the first glyph
    // then selects the rule set.
    const std::int32_t klasse = leser.ClassOf(klassen.Input, k.Glyphen[p], klassen.Sortiert);
    if (klasse >= leser.U16(s.Offset + 10))
        return 0;
    const std::size_t set = leser.U16(s.Offset + 12 + 2 * std::size_t(klasse));
    // A zero offset means that the class has no rules. Added to s.Offset it would make the
    // subtable's own header be read as a rule set.
    if (set == 0)
        return 0;
    return ApplyChainRules(k, s.Offset + set, p, &klassen);
}

bool GsubEngine::Passt(const Kontext& k, std::size_t position, std::int32_t wert, std::size_t classDef,
                       const Klassen* klassen) const
{
    const std::int32_t glyph = k.Glyphen[position];
    // Without class definitions wert is a glyph id and classDef is ignored; otherwise wert is a
    // class in classDef. The position must lie inside the list, which the callers check first.
    if (!klassen)
        return glyph == wert;
    return OpenTypeLeser(m_data).ClassOf(classDef, glyph, klassen->Sortiert) == wert;
}

// A ChainSubRuleSet (format 1, glyph ids) or ChainSubClassSet (format 2,
// classes): each rule is backtrack, input, lookahead and SubstLookupRecords.
std::int32_t GsubEngine::ApplyChainRules(Kontext& k, std::size_t ruleSet, std::size_t p, const Klassen* klassen) const
{
    const OpenTypeLeser leser(m_data);
    const std::size_t regeln = leser.U16(ruleSet);
    const std::size_t laenge = k.Glyphen.size();
    // The first rule that matches is applied and ends the search, so the order in the font
    // decides.
    for (std::size_t r = 0; r < regeln; ++r) {
        std::size_t q = ruleSet + leser.U16(ruleSet + 2 + 2 * r);
        // Each part's position follows from the counts before it. A rule at 100 with 1 backtrack,
        // 3 input and 1 lookahead glyphs has its counts at 100, 104 and 110, its record count at
        // 114 and its records from 116.
        const std::size_t backtrack = leser.U16(q);
        const std::size_t backtrackWerte = q + 2;
        q = backtrackWerte + 2 * backtrack;
        const std::size_t n = leser.U16(q);
        const std::size_t inputWerte = q + 2;
        // The input count includes the glyph at p, so n - 1 values are stored. A count of 0 would
        // wrap around in that subtraction.
        if (n == 0)
            continue;
        q = inputWerte + 2 * (n - 1);
        const std::size_t lookahead = leser.U16(q);
        const std::size_t lookaheadWerte = q + 2;
        q = lookaheadWerte + 2 * lookahead;
        const std::size_t records = leser.U16(q);

        bool passt = p + n <= laenge;
        for (std::size_t i = 0; passt && i + 1 < n; ++i)
            passt = Passt(k, p + 1 + i, leser.U16(inputWerte + 2 * i), klassen ? klassen->Input : 0, klassen);
        // Backtrack values run away from p: for p = 5 the first is compared with position 4, the
        // second with 3. The test p >= i + 1 keeps the unsigned subtraction from wrapping at the
        // start of the list.
        for (std::size_t i = 0; passt && i < backtrack; ++i)
            passt = p >= i + 1
                && Passt(k, p - 1 - i, leser.U16(backtrackWerte + 2 * i), klassen ? klassen->Backtrack : 0, klassen);
        // Lookahead begins behind the input: with p = 5 and n = 2 its first value is compared with
        // position 7.
        for (std::size_t i = 0; passt && i < lookahead; ++i)
            passt = p + n + i < laenge
                && Passt(k, p + n + i, leser.U16(lookaheadWerte + 2 * i), klassen ? klassen->Lookahead : 0, klassen);
        if (!passt)
            continue;
        ApplyNestedLookups(k, q + 2, records, p);
        return static_cast<std::int32_t>(n);
    }
    return 0;
}

std::int32_t GsubEngine::ApplyChainFormat3(Kontext& k, std::size_t s, std::size_t p) const
{
    const OpenTypeLeser leser(m_data);
    const auto kette = KettenFormat3::Lies(leser, s);
    // An empty input must not get as far as the nested lookups: they could change glyphs while the
    // returned 0 reports no match.
    if (kette.Input == 0 || !kette.Passt(leser, p, k.Glyphen.size(), [&](std::size_t i) { return k.Glyphen[i]; }))
        return 0;
    ApplyNestedLookups(k, kette.Records, kette.RecordAnzahl, p);
    return static_cast<std::int32_t>(kette.Input);
}

// SubstLookupRecords, one nesting deeper.
void GsubEngine::ApplyNestedLookups(Kontext& k, std::size_t records, std::size_t count, std::size_t p) const
{
    // A nested chained context leads back here through ApplySubtable, and a font may let a lookup
    // nest itself. At the limit the records are skipped, yet the calling rule still counts as
    // matched.
    if (k.Tiefe >= kTiefenGrenze)
        return;
    // Has to be a named local: the deeper level must last until the nested lookups below have
    // returned.
    const Verschachtelung tiefe(k.Tiefe);
    m_tabelle.WendeVerschachteltAn(
        OpenTypeLeser(m_data), records, count, p, [&] { return k.Glyphen.size(); }, k.Operationen, kOperationenGrenze,
        [&](std::int32_t typ, const LayoutTabelle::Subtabelle& s, std::size_t position) {
            return ApplySubtable(k, typ, s, position);
        });
}

}

namespace Zerant::Global::Text::Satz {

namespace {

// A rule's nested records must stay on its input glyphs; several records
// of which one may add or remove glyphs shift the later ones.
bool RecordsBleibenInnen(const OpenTypeLeser& leser, const LayoutTabelle& tabelle, std::size_t records,
                         std::size_t anzahl, std::size_t input)
{
    // A record takes four bytes, the input position and then the lookup index. With an input of 2
    // glyphs, positions 0 and 1 are inside and 2 is not.
    for (std::size_t r = 0; r < anzahl; ++r) {
        if (leser.U16(records + 4 * r) >= input)
            return false;
        // A lone record may change the glyph count, as no later record follows whose position it
        // could shift.
        if (anzahl < 2)
            continue;
        const std::size_t index = leser.U16(records + 4 * r + 2);
        if (index < tabelle.LookupAnzahl()) {
            const auto typ = tabelle.LookupAn(index).Type;
            if (typ == 2 || typ == 4 || typ == 6)
                return false;
        }
    }
    return true;
}

}

// Answers true as soon as one subtable could join the glyph to its predecessor, and also whenever
// it cannot tell. `wird` is only appended to, may receive duplicates and can be incomplete after
// true, because the search stops there.
bool GsubEngine::Kreuzt(std::int32_t glyph, std::span<const std::uint32_t> features,
                        std::vector<std::int32_t>& wird) const
{
    const OpenTypeLeser leser(m_data, OpenTypeLeser::kLeseGrenze);
    try {
        for (const auto index : m_tabelle.Erreichbar(leser, features, 6, true)) {
            const auto& lookup = m_tabelle.LookupAn(index);
            const auto typ = lookup.Type;
            if (typ != 1 && typ != 2 && typ != 4 && typ != 6)
                continue;
            for (const auto& s : lookup.SubOffsets) {
                const auto format = leser.U16(s.Offset);
                if (typ == 6 && format == 3) {
                    const auto kette = KettenFormat3::Lies(leser, s.Offset);
                    if (kette.Input == 0)
                        continue;
                    if (!RecordsBleibenInnen(leser, m_tabelle, kette.Records, kette.RecordAnzahl, kette.Input)
                        || kette.HaeltVorigen(leser, glyph))
                        return true;
                    continue;
                }
                // Without a known coverage it cannot be told whether the glyph starts a match, so
                // the cautious answer is given.
                if (!s.HatCoverage)
                    return true;
                const std::int32_t coverageIndex = LayoutTabelle::CoverageIndex(leser, s, glyph);
                if (typ == 1 && coverageIndex >= 0) {
                    if (format == 1)
                        wird.push_back((glyph + leser.S16(s.Offset + 4)) & 0xFFFF);
                    else if (format == 2 && coverageIndex < leser.U16(s.Offset + 4))
                        wird.push_back(leser.U16(s.Offset + 6 + 2 * std::size_t(coverageIndex)));
                } else if (typ == 2 && coverageIndex >= 0 && format == 1 && coverageIndex < leser.U16(s.Offset + 4)) {
                    // Removing the glyph would bring the next one beside
                    // the glyph before it.
                    const std::size_t q = s.Offset + leser.U16(s.Offset + 6 + 2 * std::size_t(coverageIndex));
                    if (leser.U16(q) == 0)
                        return true;
                    // Only the first replacement glyph is noted, as it is the one that ends up
                    // next to the preceding glyph.
                    wird.push_back(leser.U16(q + 2));
                } else if (typ == 4 && format == 1) {
                    const std::size_t saetze = leser.U16(s.Offset + 4);
                    // All sets are searched, not just the glyph's own: it may be a later component
                    // of a ligature that starts with any other glyph. Its own set, if covered,
                    // also yields the ligature glyphs it can become.
                    for (std::size_t i = 0; i < saetze; ++i) {
                        const std::size_t set = s.Offset + leser.U16(s.Offset + 6 + 2 * i);
                        const std::size_t anzahl = leser.U16(set);
                        for (std::size_t m = 0; m < anzahl; ++m) {
                            const std::size_t lig = set + leser.U16(set + 2 + 2 * m);
                            if (static_cast<std::int32_t>(i) == coverageIndex)
                                wird.push_back(leser.U16(lig));
                            const std::size_t c = leser.U16(lig + 2);
                            for (std::size_t k = 1; k < c; ++k) {
                                if (leser.U16(lig + 4 + 2 * (k - 1)) == glyph)
                                    return true;
                            }
                        }
                    }
                } else if (typ == 6 && (format == 1 || format == 2)) {
                    // Format 1 compares glyph ids, format 2 the classes of
                    // the three class definitions.
                    std::int32_t werte[3] = {glyph, glyph, glyph};
                    // Backtrack, input and lookahead each have their own class definition, so the
                    // glyph can have three different classes. With classes 2, 0, 1 a value of 2
                    // counts in the backtrack but not in the input.
                    if (format == 2) {
                        for (std::size_t d = 0; d < 3; ++d)
                            werte[d] = leser.ClassOf(s.Offset + leser.U16(s.Offset + 4 + 2 * d), glyph,
                                                     s.KlassenSortiert);
                    }
                    const bool kreuzt = KettenRegel::Jede(leser, s.Offset, [&](const KettenRegel& regel) {
                        if (regel.Input == 0)
                            return false;
                        // A covered glyph can be the first input glyph, and a backtrack then
                        // always takes in the glyph before it, whatever its values are.
                        if (regel.Backtrack > 0 && coverageIndex >= 0)
                            return true;
                        // In the order of werte, so that sequence f is compared with value f. The
                        // first input glyph is left out, and Input - 1 cannot wrap because rules
                        // without input were dismissed above.
                        const std::pair<std::size_t, std::size_t> folgen[] = {{regel.BacktrackWerte, regel.Backtrack},
                            {regel.InputWerte, regel.Input - 1}, {regel.LookaheadWerte, regel.Lookahead}};
                        for (std::size_t f = 0; f < 3; ++f) {
                            for (std::size_t b = 0; b < folgen[f].second; ++b) {
                                if (leser.U16(folgen[f].first + 2 * b) == werte[f])
                                    return true;
                            }
                        }
                        return !RecordsBleibenInnen(leser, m_tabelle, regel.Records, regel.RecordAnzahl, regel.Input);
                    });
                    if (kreuzt)
                        return true;
                }
            }
        }
    } catch (const OpenTypeBereich&) {
        // A table that cannot be read to the end proves nothing, so the glyph is taken to cross.
        return true;
    }
    return false;
}

}
