#pragma once
// One B-tree of a file edited in place (node tree or block tree): pages read
// on first use, changed in memory and written copy-on-write to new places;
// an old place is freed only at the commit.

#include "base/ByteOrder.h"
#include "pst/PstGeometrie.h"
#include "pst/PstNdb.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Zerant::Global::Office {

class PstPlatz;
class PstStrom;

class PstBaum {
public:
    static constexpr int kHoechsteTiefe = 16;

    struct Seite {
        std::uint8_t Ebene = 0;
        std::int64_t Stelle = -1;
        std::uint64_t Bid = 0;
        bool Geaendert = true;
        std::vector<std::uint64_t> Schluessel;
        // The entries side by side, one per key, as stored: a leaf's entries,
        // or an intermediate page's (key, child BID, child offset), zero while
        // the child has never been written. One buffer per page rather than
        // an allocation per entry: walks read them in a row.
        std::vector<std::uint8_t> Eintraege;
        std::vector<std::unique_ptr<Seite>> Kinder;
        // In the block tree: the lowest and highest block offset below this
        // page, worked out on demand and forgotten by every change below it.
        struct Stellen {
            std::uint64_t Kleinste = 0;
            std::uint64_t Groesste = 0;
            bool Leer = true;
            bool Bekannt = false;
        } Spanne;
    };

    PstBaum(const PstGeometrie& g, PstStrom& strom, PstPlatz& platz, std::function<std::uint64_t()> seitenBid,
        PstBaumArt art);
    ~PstBaum();
    PstBaum(const PstBaum&) = delete;
    PstBaum& operator=(const PstBaum&) = delete;

    // InvalidDataException for a page of the wrong type or layout.
    std::unique_ptr<Seite> Lies(std::uint64_t offset);
    void SetzeWurzel(std::unique_ptr<Seite> wurzel) { m_wurzel = std::move(wurzel); }
    Seite& Wurzel() { return *m_wurzel; }

    std::optional<std::vector<std::uint8_t>> Hole(std::uint64_t key);
    // ArgumentException "eintrag" for an entry of the wrong size.
    void Setze(std::uint64_t key, std::vector<std::uint8_t> eintrag);
    bool Entferne(Seite& seite, std::uint64_t key);
    // The largest key (along the rightmost path), or none in an empty tree.
    std::optional<std::uint64_t> Letzter();
    // Every leaf entry in key order until the visitor returns false.
    template <typename Besuche>
    void Alle(Seite& seite, Besuche&& besuche)
    {
        bool weiter = true;
        AlleIn(seite, besuche, weiter);
    }
    // Block tree: every leaf entry whose block offset lies in [von, bis], in
    // key order, until the visitor returns false. Subtrees whose offsets all
    // lie outside are passed over unread: a compaction step looks for one
    // region's blocks, and after its moves for any block left at its end.
    template <typename Besuche>
    void AlleMitStelle(std::uint64_t von, std::uint64_t bis, Besuche&& besuche)
    {
        bool weiter = true;
        MitStelleIn(*m_wurzel, von, bis, besuche, weiter);
    }
    bool MarkiereIn(Seite& seite, std::uint64_t start, std::uint64_t ende);
    // Root (BID, offset) after writing every changed page.
    std::pair<std::uint64_t, std::uint64_t> Schreibe();
    // Every page offset of the tree as stored (loads the whole tree); fails on
    // a page reached twice.
    void Seiten(const std::function<void(std::uint64_t)>& besuche);

    std::uint32_t BlattGroesse() const noexcept;
    std::uint32_t BlattMax() const noexcept;
    std::uint32_t ZwischenMax() const noexcept;
    PstBaumArt Art() const noexcept { return m_art; }

private:
    Seite& KindSeite(Seite& seite, std::size_t index);
    static std::ptrdiff_t Kind(const Seite& seite, std::uint64_t key);
    std::unique_ptr<Seite> Teile(Seite& seite);
    std::unique_ptr<Seite> SetzeIn(Seite& seite, std::uint64_t key, std::span<const std::uint8_t> eintrag);
    std::size_t Groesse(const Seite& seite) const noexcept;
    std::span<std::uint8_t> Eintrag(Seite& seite, std::size_t index) const noexcept;
    void SchreibeSeite(Seite& seite);
    void SchreibeLauf();
    template <typename Besuche>
    void AlleIn(Seite& seite, Besuche& besuche, bool& weiter)
    {
        if (seite.Ebene == 0) {
            const std::size_t groesse = BlattGroesse();
            const std::span<const std::uint8_t> alle(seite.Eintraege);
            for (std::size_t i = 0; i < seite.Schluessel.size() && weiter; ++i)
                weiter = besuche(alle.subspan(i * groesse, groesse));
            return;
        }
        for (std::size_t i = 0; i < seite.Schluessel.size() && weiter; ++i)
            AlleIn(KindSeite(seite, i), besuche, weiter);
    }

    const Seite::Stellen& Spanne(Seite& seite);
    template <typename Besuche>
    void MitStelleIn(Seite& seite, std::uint64_t von, std::uint64_t bis, Besuche& besuche, bool& weiter)
    {
        const Seite::Stellen& spanne = Spanne(seite);
        if (spanne.Leer || spanne.Groesste < von || spanne.Kleinste > bis)
            return;
        if (seite.Ebene == 0) {
            const std::size_t groesse = BlattGroesse();
            const std::span<const std::uint8_t> alle(seite.Eintraege);
            for (std::size_t i = 0; i < seite.Schluessel.size() && weiter; ++i) {
                const auto e = alle.subspan(i * groesse, groesse);
                const std::uint64_t ib = Zerant::Lies<std::uint64_t>(e, 8);
                if (ib >= von && ib <= bis)
                    weiter = besuche(e);
            }
            return;
        }
        for (std::size_t i = 0; i < seite.Schluessel.size() && weiter; ++i)
            MitStelleIn(KindSeite(seite, i), von, bis, besuche, weiter);
    }

    const PstGeometrie* m_g;
    PstStrom* m_strom;
    PstPlatz* m_platz;
    std::function<std::uint64_t()> m_seitenBid;
    PstBaumArt m_art;
    std::unique_ptr<Seite> m_wurzel;
    // Pages built by Schreibe and not yet written: adjacent places, in order.
    std::vector<std::uint8_t> m_lauf;
    std::uint64_t m_laufStart = 0;
};

}
