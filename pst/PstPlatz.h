#pragma once
// Free space of a file edited in place: one allocation map per region, kept
// in memory. Allocations take effect at once; frees wait until the commit so
// that nothing the committed header reaches is overwritten.

#include "pst/PstGeometrie.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Zerant::Global::Office {

class PstStrom;

class PstPlatz {
public:
    struct Anfrage {
        std::uint64_t Groesse = 0;
        std::uint64_t Ausrichtung = 0;
    };
    using Bereich = std::pair<std::uint64_t, std::uint64_t>; // offset, byte count

    // The maps found on disk, or none when a map page's type or CRC is wrong
    // (then the caller rebuilds from the trees).
    static std::unique_ptr<PstPlatz> Lies(const PstGeometrie& g, PstStrom& strom, std::uint64_t ibFileEof);
    // Fresh maps with the occupied ranges marked; every region is changed.
    static std::unique_ptr<PstPlatz> AusBaeumen(
        const PstGeometrie& g, std::uint64_t ibFileEof, const std::vector<Bereich>& belegt);

    explicit PstPlatz(const PstGeometrie& g) : m_g(&g) {}

    // InvalidOperationException "Kein Platz vor der Grenze." or "Die PST wird zu gross.".
    std::uint64_t Belege(std::uint64_t groesse, std::uint64_t ausrichtung);
    bool Passt(std::uint64_t grenze, const std::vector<Anfrage>& anfragen) const;
    std::uint64_t BelegtIn(std::size_t bereich) const;
    std::uint64_t Frei() const;
    void Uebernimm();
    void SchreibeKarten(PstStrom& strom, bool alle);
    // Whether SchreibeKarten (strom, false) would write anything.
    bool SchreibtKarten(const PstStrom& strom) const;
    void EntferneLetzten();
    void Markiere(std::uint64_t offset, std::uint64_t anzahl, bool belegt);
    // Becomes free at the next Uebernimm; space taken since the last one is
    // reached by no committed state and becomes free at once.
    void Freigeben(std::uint64_t offset, std::uint64_t anzahl);

    void SetzeGrenze(std::optional<std::uint64_t> grenze) noexcept { m_grenze = grenze; }
    std::size_t Bereiche() const noexcept { return m_karten.size(); }
    std::uint64_t Ende() const noexcept { return m_g->Anfang(m_karten.size()); }
    const std::vector<std::uint8_t>& Karte(std::size_t bereich) const { return m_karten.at(bereich); }
    const std::vector<Bereich>& Ausstehend() const noexcept { return m_ausstehend; }
    bool Belegt(std::uint64_t offset) const;

    // First fit in one map: bytes from the region start, or -1.
    static std::int64_t Suche(std::span<const std::uint8_t> karte, std::uint64_t einheiten,
        std::uint64_t ausrichtung, std::uint64_t einheit);

private:
    static std::int64_t SucheBytes(std::span<const std::uint8_t> karte, std::uint64_t bytes,
        std::uint64_t ausrichtung, std::uint64_t einheit);
    void NeuerBereich();

    const PstGeometrie* m_g;
    std::vector<std::vector<std::uint8_t>> m_karten;
    // Per region, reset whenever its map changes: the smallest requests (in
    // units) known to find no place there, unaligned and with one alignment
    // (FehlSchritt 0: none known), and the occupied bytes once counted
    // (every commit sums all regions for the header).
    static constexpr std::uint64_t kUngezaehlt = std::numeric_limits<std::uint64_t>::max();
    struct Luecken {
        std::uint64_t Ungeteilt = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t FehlSchritt = 0;
        std::uint64_t FehlEinheiten = 0;
        mutable std::uint64_t Belegt = kUngezaehlt;
    };
    std::uint64_t BelegtGesamt(std::size_t bereich) const;
    std::vector<Luecken> m_luecke;
    std::set<std::size_t> m_geaendert;
    std::set<std::size_t> m_neu;
    std::vector<Bereich> m_ausstehend;
    // Offset and size of what Belege handed out since the last Uebernimm.
    std::map<std::uint64_t, std::uint64_t> m_frisch;
    std::size_t m_cursor = 0;
    std::optional<std::uint64_t> m_grenze;
    // The scratch copy of a trial: nothing of it is written or freed.
    bool m_probe = false;
};

}
