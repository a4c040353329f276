/*
 * Keeps track of the taken and free space of a data file, with one bitmap per region, and hands
 * out places by first fit. The maps come from the file through Lies or are rebuilt from a list of
 * used ranges by AusBaeumen. Belege takes space at once, while Freigeben holds back the release of
 * older space until Uebernimm; SchreibeKarten then writes the maps that changed. Two shortcuts
 * speed up the search and must follow each change of a map: m_luecke remembers per region what is
 * known about it, and m_cursor is the first region worth searching.
 */
#include "pst/PstPlatz.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

std::size_t Regionen(const PstGeometrie& g, std::uint64_t ibFileEof)
{
    std::uint64_t n = 0;
    // Rounds up, so a region that is only begun counts in full: an end one byte past the first
    // region gives 2. An end at or before the first region leaves n at 0 and is refused below.
    if (ibFileEof > g.ErsterBereich)
        n = (ibFileEof - g.ErsterBereich + g.Bereichsgroesse - 1) / g.Bereichsgroesse;
    if (n == 0 || n > g.HoechsteBereiche)
        throw InvalidDataException(fmt::format("Das Dateiende {} im Kopf ist ungültig.", ibFileEof));
    return static_cast<std::size_t>(n);
}

bool Bit(std::span<const std::uint8_t> karte, std::uint64_t i)
{
    // The highest bit of a byte is its lowest unit: unit 10 is bit 0x20 of byte 1.
    return (karte[i / 8] & (0x80 >> (i % 8))) != 0;
}

// The map read 64 units at a time: the most significant bit is the lowest
// unit, as in the map's bytes. Units past the end read as free; every scan
// stops at the end.
class Woerter {
public:
    explicit Woerter(std::span<const std::uint8_t> karte) noexcept : m_karte(karte) {}

    std::uint64_t Bits() const noexcept { return static_cast<std::uint64_t>(m_karte.size()) * 8; }
    std::size_t Anzahl() const noexcept { return (m_karte.size() + 7) / 8; }

    std::uint64_t operator[](std::size_t w) const noexcept
    {
        const std::size_t at = w * 8;
        if (at + 8 <= m_karte.size()) {
            std::uint64_t x;
            std::memcpy(&x, m_karte.data() + at, 8);
            // On a little-endian machine the loaded word has the map's first byte at the bottom;
            // the swap brings it to the top, where counting leading zeros expects it.
            if constexpr (std::endian::native == std::endian::little)
                x = __builtin_bswap64(x);
            return x;
        }
        std::uint64_t x = 0;
        for (std::size_t i = 0; i < 8; ++i)
            x = x << 8 | (at + i < m_karte.size() ? m_karte[at + i] : 0);
        return x;
    }

    // The first unit at or after `ab` whose bit equals `gesetzt`, or Bits().
    std::uint64_t Naechste(std::uint64_t ab, bool gesetzt) const noexcept
    {
        const std::uint64_t bits = Bits();
        if (ab >= bits)
            return bits;
        // Flipping the word when a free unit is wanted turns the wanted bit into a 1 in both
        // cases, so one loop serves both searches.
        const std::uint64_t kippe = gesetzt ? 0 : ~std::uint64_t { 0 };
        std::size_t w = static_cast<std::size_t>(ab / 64);
        // The mask drops the units before ab in the first word: ab = 70 starts in word 1 and
        // clears its top 6 bits.
        std::uint64_t x = ((*this)[w] ^ kippe) & (~std::uint64_t { 0 } >> (ab % 64));
        while (x == 0) {
            if (++w >= Anzahl())
                return bits;
            x = (*this)[w] ^ kippe;
        }
        // The padding behind the map reads as free and can produce a hit there, so the result is
        // capped at the end.
        return std::min<std::uint64_t>(bits, w * 64 + static_cast<std::uint64_t>(std::countl_zero(x)));
    }

private:
    std::span<const std::uint8_t> m_karte;
};

}

// Returns null when a map page lies past the end of the stream or fails a check, and throws only
// for an impossible file end. One bad page rejects the whole set, so no half-read state gets out.
std::unique_ptr<PstPlatz> PstPlatz::Lies(const PstGeometrie& g, PstStrom& strom, std::uint64_t ibFileEof)
{
    const std::size_t n = Regionen(g, ibFileEof);
    auto platz = std::make_unique<PstPlatz>(g);
    const std::uint64_t laenge = strom.Laenge();
    std::vector<std::uint8_t> seite(g.Seitengroesse);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t start = g.Anfang(i);
        if (start + g.Seitengroesse > laenge)
            return nullptr;
        strom.LiesAn(start, seite);
        // A stale or torn map would hand out live space: the page must be an
        // intact AMap page of this region that covers its own map pages.
        const std::span<const std::uint8_t> s(seite);
        // The type must appear twice, the checksum must match all bytes before the trailer, and
        // the stored position must be this page's own, which rejects an intact page of another
        // region.
        if (s[g.Anhangstelle] != PstSeitentyp::kAMap || s[g.Anhangstelle + 1] != PstSeitentyp::kAMap
            || Zerant::Lies<std::uint32_t>(s, g.Anhangstelle + 4) != MsgNamen::Crc(s.first(g.Anhangstelle))
            || Zerant::Lies<std::uint64_t>(s, g.Anhangstelle + 8) != start)
            return nullptr;
        std::vector<std::uint8_t> karte(seite.begin(), seite.begin() + g.Kartenbytes);
        const std::uint64_t eigene = static_cast<std::uint64_t>(g.Kartenseiten(i)) * g.Seitengroesse / g.Einheit;
        for (std::uint64_t b = 0; b < eigene; ++b)
            if (!Bit(karte, b))
                return nullptr;
        platz->m_karten.push_back(std::move(karte));
    }
    platz->m_luecke.assign(n, Luecken {});
    return platz;
}

std::unique_ptr<PstPlatz> PstPlatz::AusBaeumen(
    const PstGeometrie& g, std::uint64_t ibFileEof, const std::vector<Bereich>& belegt)
{
    const std::size_t n = Regionen(g, ibFileEof);
    auto platz = std::make_unique<PstPlatz>(g);
    for (std::size_t i = 0; i < n; ++i) {
        platz->m_karten.push_back(PstKarten::NeueAMap(g, i));
        // No map was read from the file, so all of them count as changed and get written.
        platz->m_geaendert.insert(i);
    }
    platz->m_luecke.assign(n, Luecken {});
    for (const auto& [offset, anzahl] : belegt) {
        const std::uint64_t ende = offset + anzahl;
        // A range must be non-empty and lie within one region. The test uses ende - 1 so that a
        // range ending exactly on a region border still belongs to the region before it; the sum
        // wrapping around shows as ende < offset.
        if (offset < g.ErsterBereich || ende < offset || ende > platz->Ende() || anzahl == 0
            || (offset - g.ErsterBereich) / g.Bereichsgroesse != (ende - 1 - g.ErsterBereich) / g.Bereichsgroesse)
            throw InvalidDataException(
                fmt::format("Der Inhalt an Stelle {} ({} Bytes) liegt außerhalb der Bereiche der Datei.", offset, anzahl));
        platz->Markiere(offset, anzahl, true);
    }
    return platz;
}

void PstPlatz::Markiere(std::uint64_t offset, std::uint64_t anzahl, bool belegt)
{
    if (offset < m_g->ErsterBereich)
        throw InvalidDataException(fmt::format("Die Stelle {} liegt vor dem ersten Bereich.", offset));
    const std::uint64_t bereich = (offset - m_g->ErsterBereich) / m_g->Bereichsgroesse;
    if (bereich >= m_karten.size())
        throw InvalidDataException(fmt::format("Die Stelle {} liegt hinter dem letzten Bereich.", offset));
    const auto i = static_cast<std::size_t>(bereich);
    const std::uint64_t relativ = offset - m_g->Anfang(bereich);
    if (relativ + anzahl > m_g->Bereichsgroesse)
        throw InvalidDataException(fmt::format("Der Inhalt an Stelle {} reicht über seinen Bereich hinaus.", offset));
    PstKarten::Markiere(*m_g, m_karten[i], relativ, anzahl, belegt);
    // What was known about the gaps and the count no longer holds once the map changes. The cursor
    // is left alone here, so whoever frees space has to lower it, as Freigeben and Uebernimm do.
    m_luecke[i] = Luecken {};
    m_geaendert.insert(i);
}

bool PstPlatz::Belegt(std::uint64_t offset) const
{
    // Space before the first region is not managed here and counts as taken; space behind the last
    // region counts as free.
    if (offset < m_g->ErsterBereich)
        return true;
    const std::uint64_t bereich = (offset - m_g->ErsterBereich) / m_g->Bereichsgroesse;
    if (bereich >= m_karten.size())
        return false;
    return Bit(m_karten[static_cast<std::size_t>(bereich)], (offset - m_g->Anfang(bereich)) / m_g->Einheit);
}

// Lengths and alignment are in units, and the alignment counts from the start of the region. The
// result is a byte offset within the region, or -1.
std::int64_t PstPlatz::Suche(
    std::span<const std::uint8_t> karte, std::uint64_t einheiten, std::uint64_t ausrichtung, std::uint64_t einheit)
{
    if (ausrichtung == 0)
        ausrichtung = 1;
    const Woerter w(karte);
    const std::uint64_t bits = w.Bits();
    // This also keeps bits - einheiten below from wrapping around.
    if (einheiten == 0 || einheiten > bits)
        return -1;
    if (einheiten % 8 == 0 && ausrichtung % 8 == 0)
        return SucheBytes(karte, einheiten / 8, ausrichtung / 8, einheit);
    // First fit: the lowest aligned start whose units are all free. A set
    // unit inside a candidate rules out every start up to it.
    std::uint64_t frei = w.Naechste(0, false);
    // With 3 units wanted at alignment 2 and units 0 and 4 taken, the first free unit 1 gives
    // start 2, which unit 4 blocks; the next free unit 5 gives start 6, which fits if units 6 to 8
    // are free.
    while (frei < bits) {
        const std::uint64_t start = (frei + ausrichtung - 1) / ausrichtung * ausrichtung;
        if (start > bits - einheiten)
            return -1;
        const std::uint64_t belegt = w.Naechste(start, true);
        if (belegt >= start + einheiten)
            return static_cast<std::int64_t>(start * einheit);
        frei = w.Naechste(belegt, false);
    }
    return -1;
}

// Suche has already made sure that bytes is neither 0 nor larger than the map, so n - bytes cannot
// wrap around.
std::int64_t PstPlatz::SucheBytes(
    std::span<const std::uint8_t> karte, std::uint64_t bytes, std::uint64_t ausrichtung, std::uint64_t einheit)
{
    // Whole map bytes at byte-aligned starts, as B-tree pages ask: the same
    // first fit, where a candidate is a run of zero bytes and memchr skips
    // the taken ones, however many small gaps lie between them.
    const std::uint8_t* anfang = karte.data();
    const std::uint64_t n = karte.size();
    std::uint64_t ab = 0;
    while (ab < n) {
        const void* null = std::memchr(anfang + ab, 0, static_cast<std::size_t>(n - ab));
        if (!null)
            return -1;
        const auto frei = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(null) - anfang);
        const std::uint64_t start = (frei + ausrichtung - 1) / ausrichtung * ausrichtung;
        if (start > n - bytes)
            return -1;
        std::uint64_t i = start;
        while (i < start + bytes && anfang[i] == 0)
            ++i;
        if (i == start + bytes)
            return static_cast<std::int64_t>(start * 8 * einheit);
        // Byte i holds a taken unit, so no run can include it. For 2 bytes in a map 00 FF 00 00,
        // start 0 fails at byte 1 and the search resumes at 2, which fits and is unit 16.
        ab = i + 1;
    }
    return -1;
}

void PstPlatz::NeuerBereich()
{
    const std::size_t i = m_karten.size();
    m_karten.push_back(PstKarten::NeueAMap(*m_g, i));
    m_luecke.push_back(Luecken {});
    // Nothing reaches the stream yet; SchreibeKarten passes this mark on when it writes the region
    // for the first time.
    m_neu.insert(i);
    m_geaendert.insert(i);
}

std::uint64_t PstPlatz::Belege(std::uint64_t groesse, std::uint64_t ausrichtung)
{
    const std::uint64_t einheit = m_g->Einheit;
    const std::uint64_t einheiten = (groesse + einheit - 1) / einheit;
    // An alignment smaller than a unit becomes 1, since each place starts on a unit anyway.
    const std::uint64_t schritt = std::max<std::uint64_t>(1, ausrichtung / einheit);
    if (einheiten == 0 || groesse > m_g->Bereichsgroesse)
        throw ArgumentOutOfRangeException("groesse");
    const auto nimm = [&](std::size_t i, std::int64_t p) {
        const std::uint64_t offset = m_g->Anfang(i) + static_cast<std::uint64_t>(p);
        PstKarten::Markiere(*m_g, m_karten[i], static_cast<std::uint64_t>(p), groesse, true);
        m_luecke[i] = Luecken {};
        // A trial run changes only its own copied maps. Otherwise the place is noted as fresh,
        // which lets Freigeben release it without waiting.
        if (!m_probe) {
            m_geaendert.insert(i);
            m_frisch.insert_or_assign(offset, groesse);
        }
        return offset;
    };
    for (std::size_t i = m_cursor; i < m_karten.size(); ++i) {
        const std::uint64_t start = m_g->Anfang(i);
        // Regions lie in ascending order, so once one starts too close to the limit, the later
        // ones do too.
        if (m_grenze && start + groesse > *m_grenze)
            break;
        // A search that found no place fails again for as large a request
        // until the region's map changes, so the region is skipped unread.
        // The first fit stops at the first place, so an unknown region is
        // searched right away rather than measured first.
        Luecken& l = m_luecke[i];
        // Unaligned requests keep the smallest size that failed; aligned ones keep a failed size
        // for one alignment only. After a failure with 10 units, 12 are skipped but 8 are still
        // searched.
        const bool vergeblich = schritt == 1 ? einheiten >= l.Ungeteilt
                                             : l.FehlSchritt == schritt && einheiten >= l.FehlEinheiten;
        if (!vergeblich) {
            const std::int64_t p = Suche(m_karten[i], einheiten, schritt, einheit);
            if (p >= 0 && (!m_grenze || start + static_cast<std::uint64_t>(p) + groesse <= *m_grenze))
                return nimm(i, p);
            // A place found beyond the limit is not noted as a failure, because these notes
            // describe the map alone and must hold without the limit too.
            if (p < 0 && schritt == 1) {
                l.Ungeteilt = einheiten;
            } else if (p < 0) {
                l.FehlSchritt = schritt;
                l.FehlEinheiten = einheiten;
            }
        }
        // The cursor passes a region only when it is completely full, so small gaps stay available
        // to later requests.
        if (i == m_cursor && BelegtGesamt(i) == m_g->Bereichsgroesse)
            ++m_cursor;
    }
    // Under a limit the file must not grow, so the search ends here instead of adding a region.
    if (m_grenze)
        throw InvalidOperationException("Kein Platz vor der Grenze.");
    if (m_karten.size() >= m_g->HoechsteBereiche)
        throw InvalidOperationException("Die PST wird zu gross.");
    NeuerBereich();
    const std::size_t i = m_karten.size() - 1;
    const std::int64_t p = Suche(m_karten[i], einheiten, schritt, einheit);
    // A request nearly as large as a region can still fail here, because the region's own map
    // pages take part of it.
    if (p < 0)
        throw InvalidOperationException("Die PST wird zu gross.");
    return nimm(i, p);
}

// Tries the requests on a copy, so this object's maps stay as they are. Releases still waiting for
// Uebernimm count as taken, because the copied maps show them so.
bool PstPlatz::Passt(std::uint64_t grenze, const std::vector<Anfrage>& anfragen) const
{
    PstPlatz probe(*m_g);
    probe.m_karten = m_karten;
    probe.m_luecke = m_luecke;
    probe.m_cursor = m_cursor;
    probe.m_grenze = grenze;
    probe.m_probe = true;
    std::vector<Anfrage> sortiert = anfragen;
    // Large requests go first, as they have the fewest gaps to choose from and small ones could
    // break those up.
    std::stable_sort(sortiert.begin(), sortiert.end(),
        [](const Anfrage& a, const Anfrage& b) { return a.Groesse > b.Groesse; });
    try {
        for (const Anfrage& a : sortiert)
            probe.Belege(a.Groesse, a.Ausrichtung);
    } catch (const InvalidOperationException&) {
        return false;
    } catch (const ArgumentOutOfRangeException&) {
        return false;
    }
    return true;
}

std::uint64_t PstPlatz::BelegtGesamt(std::size_t bereich) const
{
    const Luecken& l = m_luecke.at(bereich);
    // Counted on first use and kept until a change to the map resets the entry, so even this const
    // method writes to the cache.
    if (l.Belegt == kUngezaehlt)
        l.Belegt = PstKarten::Belegt(*m_g, m_karten.at(bereich));
    return l.Belegt;
}

std::uint64_t PstPlatz::BelegtIn(std::size_t bereich) const
{
    // Without the map pages, 0 means that the region holds no contents.
    return BelegtGesamt(bereich) - static_cast<std::uint64_t>(m_g->Seitengroesse) * m_g->Kartenseiten(bereich);
}

std::uint64_t PstPlatz::Frei() const
{
    std::uint64_t frei = 0;
    for (std::size_t i = 0; i < m_karten.size(); ++i)
        frei += m_g->Bereichsgroesse - BelegtGesamt(i);
    return frei;
}

void PstPlatz::Freigeben(std::uint64_t offset, std::uint64_t anzahl)
{
    // A table block rewritten many times in one batch would otherwise leave
    // a dead copy per step until the commit.
    const auto einheiten = [&](std::uint64_t bytes) { return (bytes + m_g->Einheit - 1) / m_g->Einheit; };
    const auto frisch = m_frisch.find(offset);
    // Only space handed out since the last Uebernimm, and released with the same number of units,
    // becomes free at once. Sizes are compared in units because the map knows nothing finer: with
    // 64-byte units, 100 and 120 bytes both take 2.
    if (frisch == m_frisch.end() || einheiten(frisch->second) != einheiten(anzahl)) {
        m_ausstehend.emplace_back(offset, anzahl);
        return;
    }
    const std::uint64_t groesse = frisch->second;
    m_frisch.erase(frisch);
    Markiere(offset, groesse, false);
    const auto bereich = static_cast<std::size_t>((offset - m_g->ErsterBereich) / m_g->Bereichsgroesse);
    // The cursor may already have passed this region as full; without stepping back, the freed
    // space would not be found.
    m_cursor = std::min(m_cursor, bereich);
}

void PstPlatz::Uebernimm()
{
    // From now on the space handed out so far belongs to the adopted state, so its release has to
    // wait for the next call.
    m_frisch.clear();
    for (const auto& [offset, anzahl] : m_ausstehend) {
        // Space of a region dropped meanwhile no longer exists.
        if (offset >= Ende())
            continue;
        Markiere(offset, anzahl, false);
        const auto bereich = static_cast<std::size_t>((offset - m_g->ErsterBereich) / m_g->Bereichsgroesse);
        m_cursor = std::min(m_cursor, bereich);
    }
    m_ausstehend.clear();
}

bool PstPlatz::SchreibtKarten(const PstStrom& strom) const
{
    // A stream that is too short counts as well, since SchreibeKarten would lengthen it even with
    // no map changed.
    return !m_geaendert.empty() || strom.Laenge() < Ende();
}

void PstPlatz::SchreibeKarten(PstStrom& strom, bool alle)
{
    if (strom.Laenge() < Ende())
        strom.SetzeLaenge(Ende());
    for (std::size_t i = 0; i < m_karten.size(); ++i)
        if (alle || m_geaendert.count(i))
            PstKarten::Schreibe(*m_g, strom, i, m_karten[i], m_neu.count(i) != 0);
    // Cleared only after all writes succeeded, so a failed call can be repeated with the same
    // maps.
    m_geaendert.clear();
    m_neu.clear();
}

// Does not check whether the region is empty; that is up to the caller. The stream keeps its
// length here.
void PstPlatz::EntferneLetzten()
{
    if (m_karten.size() <= 1)
        throw InvalidOperationException("Der erste Bereich bleibt immer.");
    const std::size_t letzter = m_karten.size() - 1;
    std::erase_if(m_frisch, [&](const auto& e) { return e.first >= m_g->Anfang(letzter); });
    m_karten.pop_back();
    m_luecke.pop_back();
    // A region added later takes the same number, so the old marks must not carry over to it.
    m_geaendert.erase(letzter);
    m_neu.erase(letzter);
    if (letzter >= 1)
        m_cursor = std::min(m_cursor, letzter - 1);
}

}
