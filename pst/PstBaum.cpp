/*
 * Keeps one B-tree of a store, either the node tree or the block tree, as pages in memory that are
 * loaded on first use. Lookups and changes walk down from m_wurzel through KindSeite, which
 * fetches a missing page with Lies and checks it. Setze and Entferne change pages in memory and
 * mark the whole path from the root as changed. Schreibe then writes the changed pages to newly
 * allocated places, children before parents, and returns the root's id and position for the caller
 * to record. Within a page, keys, raw entries and child pointers are parallel lists and have to be
 * changed together.
 */
#include "pst/PstBaum.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstPlatz.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <fmt/format.h>
#include <unordered_set>

namespace Zerant::Global::Office {

namespace {

// Three 64-bit values: key, page id and file position of a child page.
constexpr std::uint32_t kZwischenGroesse = 24;
// Pages of one commit mostly land side by side: written as one run each, up
// to this size, rather than one call per page.
constexpr std::size_t kLauf = 1 << 20;

// The order matters to KindSeite, which reads the child's position back from byte 16.
void ZwischenEintrag(std::span<std::uint8_t> e, std::uint64_t key, std::uint64_t bid, std::uint64_t ib)
{
    Schreibe<std::uint64_t>(e, 0, key);
    Schreibe<std::uint64_t>(e, 8, bid);
    Schreibe<std::uint64_t>(e, 16, ib);
}

std::ptrdiff_t Bytes(std::size_t eintraege, std::size_t groesse)
{
    return static_cast<std::ptrdiff_t>(eintraege * groesse);
}

}

// Keeps pointers to the geometry, the stream and the space allocator, so all three have to outlive
// the tree.
PstBaum::PstBaum(const PstGeometrie& g, PstStrom& strom, PstPlatz& platz, std::function<std::uint64_t()> seitenBid,
    PstBaumArt art)
    : m_g(&g)
    , m_strom(&strom)
    , m_platz(&platz)
    , m_seitenBid(std::move(seitenBid))
    , m_art(art)
{
}

PstBaum::~PstBaum() = default;

std::uint32_t PstBaum::BlattGroesse() const noexcept
{
    return m_art == PstBaumArt::Knoten ? 32 : 24;
}

// Rounds down, leaving the rest of the entry area unused: an area of 488 bytes would hold 15 node
// entries or 20 block entries.
std::uint32_t PstBaum::BlattMax() const noexcept
{
    return m_g->Eintragsbereich / BlattGroesse();
}

std::uint32_t PstBaum::ZwischenMax() const noexcept
{
    return m_g->Eintragsbereich / kZwischenGroesse;
}

std::size_t PstBaum::Groesse(const Seite& seite) const noexcept
{
    return seite.Ebene == 0 ? BlattGroesse() : kZwischenGroesse;
}

// The span points into the page's own buffer and becomes invalid as soon as entries are inserted
// or erased.
std::span<std::uint8_t> PstBaum::Eintrag(Seite& seite, std::size_t index) const noexcept
{
    const std::size_t groesse = Groesse(seite);
    return std::span(seite.Eintraege).subspan(index * groesse, groesse);
}

// Reads one page and checks it before anything relies on it; each failed check throws
// InvalidDataException. The result is unchanged and, above the leaves, has no children loaded yet.
std::unique_ptr<PstBaum::Seite> PstBaum::Lies(std::uint64_t offset)
{
    const bool knoten = m_art == PstBaumArt::Knoten;
    const std::uint64_t laenge = m_strom->Laenge();
    // The first comparison guards the second: with an offset beyond the end, the unsigned
    // difference would wrap to a huge number and pass.
    if (offset > laenge || laenge - offset < m_g->Seitengroesse || offset < m_g->ErsterBereich)
        throw InvalidDataException(fmt::format("Bei {:X} steht keine Seite des {}baums.", offset, knoten ? "Knoten" : "Block"));
    std::vector<std::uint8_t> bytes(m_g->Seitengroesse);
    m_strom->LiesAn(offset, bytes);
    if (bytes[m_g->Anhangstelle] != (knoten ? PstSeitentyp::kKnotenbaum : PstSeitentyp::kBlockbaum))
        throw InvalidDataException(fmt::format("Bei {:X} steht keine Seite des {}baums.", offset, knoten ? "Knoten" : "Block"));
    const SeitenAufbau aufbau = m_g->Aufbau(bytes);
    const std::uint32_t groesse = aufbau.Ebene == 0 ? BlattGroesse() : kZwischenGroesse;
    const std::uint32_t hoechst = aufbau.Ebene == 0 ? BlattMax() : ZwischenMax();
    // The entry count is checked against the page's capacity because the loop below reads that
    // many entries from the buffer.
    if (aufbau.Eintragsgroesse != groesse || aufbau.Eintraege > hoechst || aufbau.Ebene >= kHoechsteTiefe)
        throw InvalidDataException(fmt::format("Die Baumseite an Stelle {} ist beschädigt.", offset));
    auto seite = std::make_unique<Seite>();
    seite->Ebene = static_cast<std::uint8_t>(aufbau.Ebene);
    seite->Stelle = static_cast<std::int64_t>(offset);
    seite->Bid = Zerant::Lies<std::uint64_t>(bytes, m_g->Anhangstelle + 8);
    seite->Geaendert = false;
    const std::span<const std::uint8_t> s(bytes);
    seite->Schluessel.reserve(aufbau.Eintraege);
    for (std::uint32_t i = 0; i < aufbau.Eintraege; ++i) {
        std::uint64_t key = Zerant::Lies<std::uint64_t>(s, static_cast<std::size_t>(i) * groesse);
        // Node keys are the low 32 bits; block keys lose their lowest bit, so 0x1235 becomes
        // 0x1234. A lookup key must have that bit clear to match a loaded entry. The raw entry
        // bytes keep the stored value.
        key = knoten ? (key & 0xFFFFFFFFu) : (key & ~std::uint64_t { 1 });
        // Binary search and the copy-on-write rewrite rely on the order.
        if (!seite->Schluessel.empty() && key <= seite->Schluessel.back())
            throw InvalidDataException(fmt::format("Die Baumseite an Stelle {} ist nicht geordnet.", offset));
        seite->Schluessel.push_back(key);
    }
    seite->Eintraege.assign(bytes.begin(), bytes.begin() + Bytes(aufbau.Eintraege, groesse));
    // One empty slot per entry, filled by KindSeite when the child is first needed.
    if (seite->Ebene > 0)
        seite->Kinder.resize(seite->Schluessel.size());
    return seite;
}

// Once loaded, the child in memory is what counts. The position in the parent's entry can be out
// of date until SchreibeSeite renews it.
PstBaum::Seite& PstBaum::KindSeite(Seite& seite, std::size_t index)
{
    auto& kind = seite.Kinder.at(index);
    if (!kind) {
        const auto e = Eintrag(seite, index);
        auto neu = Lies(Zerant::Lies<std::uint64_t>(e, 16));
        // Levels fall by one on every step down, so a walk ends after at most
        // sixteen pages and a page can never be its own descendant.
        if (neu->Ebene + 1 != seite.Ebene)
            throw InvalidDataException(fmt::format(
                "Die Baumseite an Stelle {} hat die falsche Ebene.", Zerant::Lies<std::uint64_t>(e, 16)));
        kind = std::move(neu);
    }
    return *kind;
}

// Gives the last child whose first key is not above the key sought. With first keys 10, 20 and 30,
// both 20 and 25 give 1, while 5 gives -1, as no child can contain it.
std::ptrdiff_t PstBaum::Kind(const Seite& seite, std::uint64_t key)
{
    const auto it = std::upper_bound(seite.Schluessel.begin(), seite.Schluessel.end(), key);
    return (it - seite.Schluessel.begin()) - 1;
}

// Returns a copy of the entry, so changing it does not touch the tree; a change has to go back
// through Setze.
std::optional<std::vector<std::uint8_t>> PstBaum::Hole(std::uint64_t key)
{
    Seite* seite = m_wurzel.get();
    while (seite->Ebene > 0) {
        const std::ptrdiff_t i = Kind(*seite, key);
        if (i < 0)
            return std::nullopt;
        seite = &KindSeite(*seite, static_cast<std::size_t>(i));
    }
    const auto it = std::lower_bound(seite->Schluessel.begin(), seite->Schluessel.end(), key);
    if (it == seite->Schluessel.end() || *it != key)
        return std::nullopt;
    const auto e = Eintrag(*seite, static_cast<std::size_t>(it - seite->Schluessel.begin()));
    return std::vector<std::uint8_t>(e.begin(), e.end());
}

std::optional<std::uint64_t> PstBaum::Letzter()
{
    Seite* seite = m_wurzel.get();
    while (seite->Ebene > 0) {
        // Removing the last entry leaves a root above leaf level without children, so emptiness
        // has to be tested at this level too.
        if (seite->Schluessel.empty())
            return std::nullopt;
        seite = &KindSeite(*seite, seite->Schluessel.size() - 1);
    }
    if (seite->Schluessel.empty())
        return std::nullopt;
    return seite->Schluessel.back();
}

// Moves the upper half into a new page of the same level, which the caller has to link to the
// right of this one. Of 21 entries 10 stay and 11 move.
std::unique_ptr<PstBaum::Seite> PstBaum::Teile(Seite& seite)
{
    const std::size_t behalte = seite.Schluessel.size() / 2;
    auto neu = std::make_unique<Seite>();
    neu->Ebene = seite.Ebene;
    neu->Geaendert = true;
    seite.Spanne.Bekannt = false;
    const auto ab = static_cast<std::ptrdiff_t>(behalte);
    neu->Schluessel.assign(seite.Schluessel.begin() + ab, seite.Schluessel.end());
    seite.Schluessel.resize(behalte);
    const std::ptrdiff_t bytes = Bytes(behalte, Groesse(seite));
    neu->Eintraege.assign(seite.Eintraege.begin() + bytes, seite.Eintraege.end());
    seite.Eintraege.resize(static_cast<std::size_t>(bytes));
    if (seite.Ebene > 0) {
        // Loaded children move along with their entries; otherwise their unwritten changes would
        // be lost.
        neu->Kinder.assign(
            std::make_move_iterator(seite.Kinder.begin() + ab), std::make_move_iterator(seite.Kinder.end()));
        seite.Kinder.resize(behalte);
    }
    return neu;
}

// Returns null, or the new right-hand page when this one overflowed and was split. The caller has
// to link that page, since nothing else refers to it.
std::unique_ptr<PstBaum::Seite> PstBaum::SetzeIn(Seite& seite, std::uint64_t key, std::span<const std::uint8_t> eintrag)
{
    seite.Geaendert = true;
    seite.Spanne.Bekannt = false;
    if (seite.Ebene == 0) {
        const auto it = std::lower_bound(seite.Schluessel.begin(), seite.Schluessel.end(), key);
        const auto at = static_cast<std::size_t>(it - seite.Schluessel.begin());
        // An existing key has its entry overwritten in place, so the page does not grow and cannot
        // split.
        if (it != seite.Schluessel.end() && *it == key) {
            std::copy(eintrag.begin(), eintrag.end(), Eintrag(seite, at).begin());
            return nullptr;
        }
        seite.Schluessel.insert(it, key);
        seite.Eintraege.insert(seite.Eintraege.begin() + Bytes(at, eintrag.size()), eintrag.begin(), eintrag.end());
        return seite.Schluessel.size() > BlattMax() ? Teile(seite) : nullptr;
    }
    // A key below all others gives -1 and goes into the first child. Inserting 5 under first keys
    // 10 and 20 enters child 0, whose key here then becomes 5.
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, Kind(seite, key)));
    Seite& kind = KindSeite(seite, i);
    auto geschwister = SetzeIn(kind, key, eintrag);
    seite.Schluessel[i] = kind.Schluessel.front();
    if (geschwister) {
        const auto at = static_cast<std::ptrdiff_t>(i + 1);
        seite.Schluessel.insert(seite.Schluessel.begin() + at, geschwister->Schluessel.front());
        // The entry stays zero for now, because the new page has no id or position yet.
        // SchreibeSeite fills it in, and until then the child is reached through its pointer.
        seite.Eintraege.insert(seite.Eintraege.begin() + Bytes(i + 1, kZwischenGroesse), kZwischenGroesse, 0);
        seite.Kinder.insert(seite.Kinder.begin() + at, std::move(geschwister));
    }
    return seite.Schluessel.size() > ZwischenMax() ? Teile(seite) : nullptr;
}

void PstBaum::Setze(std::uint64_t key, std::vector<std::uint8_t> eintrag)
{
    if (eintrag.size() != BlattGroesse())
        throw ArgumentException(fmt::format("Ein Eintrag hat {} Bytes.", BlattGroesse()), "eintrag");
    // Without this, SetzeIn would try to step into the first child of a page that has none.
    if (m_wurzel->Ebene > 0 && m_wurzel->Schluessel.empty()) {
        // Every entry was removed: the empty root becomes a leaf again.
        if (m_wurzel->Stelle >= 0)
            m_platz->Freigeben(static_cast<std::uint64_t>(m_wurzel->Stelle), m_g->Seitengroesse);
        m_wurzel = std::make_unique<Seite>();
    }
    auto geschwister = SetzeIn(*m_wurzel, key, eintrag);
    if (!geschwister)
        return;
    if (m_wurzel->Ebene + 1 >= kHoechsteTiefe)
        throw InvalidOperationException("Der B-Baum ist zu tief.");
    // The root itself was split, so the tree grows by one level, with a new root above the two
    // halves. Their entries stay zero until SchreibeSeite knows where the halves lie.
    auto wurzel = std::make_unique<Seite>();
    wurzel->Ebene = static_cast<std::uint8_t>(m_wurzel->Ebene + 1);
    // Both first keys have to be read before the two pages are moved into the child list below.
    wurzel->Schluessel = { m_wurzel->Schluessel.front(), geschwister->Schluessel.front() };
    wurzel->Eintraege.resize(2 * kZwischenGroesse);
    wurzel->Kinder.push_back(std::move(m_wurzel));
    wurzel->Kinder.push_back(std::move(geschwister));
    m_wurzel = std::move(wurzel);
}

// Returns false when the key is absent, and then no page on the path is marked as changed.
bool PstBaum::Entferne(Seite& seite, std::uint64_t key)
{
    if (seite.Ebene == 0) {
        const auto it = std::lower_bound(seite.Schluessel.begin(), seite.Schluessel.end(), key);
        if (it == seite.Schluessel.end() || *it != key)
            return false;
        const auto at = Bytes(static_cast<std::size_t>(it - seite.Schluessel.begin()), BlattGroesse());
        seite.Schluessel.erase(it);
        seite.Eintraege.erase(seite.Eintraege.begin() + at, seite.Eintraege.begin() + at + BlattGroesse());
        seite.Geaendert = true;
        seite.Spanne.Bekannt = false;
        return true;
    }
    const std::ptrdiff_t i = Kind(seite, key);
    if (i < 0)
        return false;
    const auto index = static_cast<std::size_t>(i);
    Seite& kind = KindSeite(seite, index);
    if (!Entferne(kind, key))
        return false;
    seite.Geaendert = true;
    seite.Spanne.Bekannt = false;
    // The removed entry may have been the child's first, so its key here is renewed, keeping the
    // parent's key equal to the child's first one.
    if (!kind.Schluessel.empty()) {
        seite.Schluessel[index] = kind.Schluessel.front();
        return true;
    }
    // An emptied page is given back and unlinked; sparsely filled pages are not merged with their
    // neighbours. If this page becomes empty in turn, its parent does the same, while an empty
    // root stays for Setze to replace.
    if (kind.Stelle >= 0)
        m_platz->Freigeben(static_cast<std::uint64_t>(kind.Stelle), m_g->Seitengroesse);
    seite.Schluessel.erase(seite.Schluessel.begin() + i);
    const auto at = Bytes(index, kZwischenGroesse);
    seite.Eintraege.erase(seite.Eintraege.begin() + at, seite.Eintraege.begin() + at + kZwischenGroesse);
    seite.Kinder.erase(seite.Kinder.begin() + i);
    return true;
}

// Finds the smallest and greatest value at byte 8 of the leaf entries below a page: leaf values
// 0x4600, 0x4400 and 0x5000 give 0x4400 to 0x5000. The result is cached per page, so after a
// change just the pages on the changed path are computed again.
const PstBaum::Seite::Stellen& PstBaum::Spanne(Seite& seite)
{
    Seite::Stellen& s = seite.Spanne;
    if (s.Bekannt)
        return s;
    s = Seite::Stellen {};
    const auto nimm = [&](std::uint64_t kleinste, std::uint64_t groesste) {
        // The first value is taken as it is, so that the starting contents of the range do not
        // take part in the comparison.
        s.Kleinste = s.Leer ? kleinste : std::min(s.Kleinste, kleinste);
        s.Groesste = s.Leer ? groesste : std::max(s.Groesste, groesste);
        s.Leer = false;
    };
    if (seite.Ebene == 0) {
        const std::size_t groesse = BlattGroesse();
        for (std::size_t i = 0; i < seite.Schluessel.size(); ++i) {
            const std::uint64_t ib = Zerant::Lies<std::uint64_t>(seite.Eintraege, i * groesse + 8);
            nimm(ib, ib);
        }
    } else {
        for (std::size_t i = 0; i < seite.Schluessel.size(); ++i) {
            const Seite::Stellen& k = Spanne(KindSeite(seite, i));
            if (!k.Leer)
                nimm(k.Kleinste, k.Groesste);
        }
    }
    // Set last: if loading a child throws, the half-computed range is not taken for a known one.
    s.Bekannt = true;
    return s;
}

// Marks each page lying in the half-open range from start to ende, so that the next Schreibe moves
// it elsewhere. Its ancestors are marked too, since they hold its position and Schreibe reaches it
// through them.
bool PstBaum::MarkiereIn(Seite& seite, std::uint64_t start, std::uint64_t ende)
{
    bool drin = seite.Stelle >= 0 && static_cast<std::uint64_t>(seite.Stelle) >= start
        && static_cast<std::uint64_t>(seite.Stelle) < ende;
    // The recursive call stands before the "or", so the remaining children are still visited after
    // one hit.
    if (seite.Ebene > 0)
        for (std::size_t i = 0; i < seite.Schluessel.size(); ++i)
            drin = MarkiereIn(KindSeite(seite, i), start, ende) || drin;
    if (drin)
        seite.Geaendert = true;
    return drin;
}

// Loads the whole tree and reports the position of each page that has one, parents before
// children. Pages not yet written have no position and are passed over.
void PstBaum::Seiten(const std::function<void(std::uint64_t)>& besuche)
{
    std::unordered_set<std::uint64_t> gesehen;
    const std::function<void(Seite&)> geh = [&](Seite& seite) {
        if (seite.Stelle >= 0) {
            const auto stelle = static_cast<std::uint64_t>(seite.Stelle);
            // The level check in KindSeite rules out a page below itself, but two parents could
            // still name the same page; that is caught here.
            if (!gesehen.insert(stelle).second)
                throw InvalidDataException(fmt::format("Der B-Baum enthält einen Kreis (Stelle {}).", stelle));
            besuche(stelle);
        }
        if (seite.Ebene > 0)
            for (std::size_t i = 0; i < seite.Schluessel.size(); ++i)
                geh(KindSeite(seite, i));
    };
    geh(*m_wurzel);
}

// Writes the changed part of a subtree from the bottom up, because a parent's entry needs the id
// and position its child receives when written.
void PstBaum::SchreibeSeite(Seite& seite)
{
    if (seite.Ebene > 0) {
        for (std::size_t i = 0; i < seite.Schluessel.size(); ++i) {
            Seite* kind = seite.Kinder[i].get();
            // A child that was never loaded cannot have changed, so its entry still holds the
            // right values.
            if (!kind)
                continue;
            // Unchanged children are not descended into. That is sound because a change below
            // marks each page up to the root.
            if (kind->Geaendert)
                SchreibeSeite(*kind);
            ZwischenEintrag(Eintrag(seite, i), seite.Schluessel[i], kind->Bid, static_cast<std::uint64_t>(kind->Stelle));
        }
    }
    if (seite.Stelle >= 0)
        m_platz->Freigeben(static_cast<std::uint64_t>(seite.Stelle), m_g->Seitengroesse);
    const std::uint64_t stelle = m_platz->Belege(m_g->Seitengroesse, m_g->Seitengroesse);
    const std::uint64_t bid = m_seitenBid();
    const bool knoten = m_art == PstBaumArt::Knoten;
    const std::uint8_t groesse = static_cast<std::uint8_t>(seite.Ebene == 0 ? BlattGroesse() : kZwischenGroesse);
    const std::uint32_t hoechst = seite.Ebene == 0 ? BlattMax() : ZwischenMax();
    const auto bytes = m_g->BaueSeite(knoten ? PstSeitentyp::kKnotenbaum : PstSeitentyp::kBlockbaum, seite.Ebene, groesse, hoechst,
        seite.Eintraege, seite.Schluessel.size(), stelle, bid);
    // A page joins the run if it follows directly: a run from 0x10000 with two pages of 512 bytes
    // accepts one at 0x10400. Any other position, or a run that has reached kLauf, is written out
    // first.
    if (!m_lauf.empty() && (stelle != m_laufStart + m_lauf.size() || m_lauf.size() >= kLauf))
        SchreibeLauf();
    if (m_lauf.empty())
        m_laufStart = stelle;
    m_lauf.insert(m_lauf.end(), bytes.begin(), bytes.end());
    // The parent copies both values into its entry as soon as this call returns, although the
    // bytes may still be waiting in the run.
    seite.Stelle = static_cast<std::int64_t>(stelle);
    seite.Bid = bid;
    seite.Geaendert = false;
}

void PstBaum::SchreibeLauf()
{
    if (!m_lauf.empty())
        m_strom->SchreibeAn(m_laufStart, m_lauf);
    m_lauf.clear();
}

// Looking at the root is enough to know whether anything has to be written. The caller has to
// record the returned id and position, since the rewritten tree can be reached through them alone.
std::pair<std::uint64_t, std::uint64_t> PstBaum::Schreibe()
{
    try {
        if (m_wurzel->Geaendert)
            SchreibeSeite(*m_wurzel);
    } catch (...) {
        // The pages written so far are named by their parents in memory.
        SchreibeLauf();
        // Pages in the run are already marked as unchanged, so a later attempt would not write
        // them again; they have to reach the stream before the error goes on.
        throw;
    }
    // The last run, which contains the root when it was rewritten, has to be written before its
    // position is handed out.
    SchreibeLauf();
    return { m_wurzel->Bid, static_cast<std::uint64_t>(m_wurzel->Stelle) };
}

}
