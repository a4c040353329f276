#pragma once
// Builders of a new node's heap-on-node (allocations, BTH, page images) and of
// the subnodes its values and tables create.

#include "pst/NbtEintrag.h"
#include "pst/PstHeap.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstBlockZiel;
class PstGeometrie;

class PstKnotenBau {
public:
    static constexpr std::uint32_t kErsterIndex = 1024;

    explicit PstKnotenBau(PstBlockZiel& ziel) noexcept : m_ziel(&ziel), m_naechster(&m_eigener) {}
    // The builder of a subnode's own subnodes (an attachment's, a table's, an
    // embedded message's) numbers on from the node's: readers that gather all
    // subnodes below a message into one list find a value by its nid alone.
    explicit PstKnotenBau(PstKnotenBau& aussen) noexcept : m_ziel(aussen.m_ziel), m_naechster(aussen.m_naechster) {}
    PstKnotenBau(PstKnotenBau&& other) noexcept
        : m_ziel(other.m_ziel), m_eintraege(std::move(other.m_eintraege)), m_eigener(other.m_eigener),
          m_naechster(other.m_naechster == &other.m_eigener ? &m_eigener : other.m_naechster)
    {
    }
    PstKnotenBau(const PstKnotenBau&) = delete;
    PstKnotenBau& operator=(const PstKnotenBau&) = delete;
    PstKnotenBau& operator=(PstKnotenBau&&) = delete;

    PstBlockZiel& Ziel() const noexcept { return *m_ziel; }
    // New nids number on past this one's index.
    void Nach(std::uint32_t nid) noexcept { *m_naechster = std::max(*m_naechster, (nid >> 5) + 1); }
    std::uint32_t Unterknoten(std::span<const std::uint8_t> daten, std::uint32_t typ);
    std::uint32_t Unterknoten(std::uint64_t bidDaten, std::uint64_t bidUnter, std::uint32_t typ);
    // A subnode under a fixed nid (recipient and attachment tables).
    void Fest(std::uint32_t nid, std::uint64_t bidDaten, std::uint64_t bidUnter)
    {
        m_eintraege.push_back(NbtEintrag { nid, bidDaten, bidUnter, 0 });
    }
    const std::vector<NbtEintrag>& Eintraege() const noexcept { return m_eintraege; }

private:
    PstBlockZiel* m_ziel;
    std::vector<NbtEintrag> m_eintraege;
    std::uint32_t m_eigener = kErsterIndex;
    std::uint32_t* m_naechster;
};

class PstHeapBau {
public:
    static constexpr std::uint32_t kHoechsteZuteilung = 3580;

    PstHeapBau(const PstGeometrie& g, std::uint8_t clientSignatur);

    // ArgumentException for more than 3580 bytes.
    std::uint32_t Neu(std::span<const std::uint8_t> daten);
    // 0 for no bytes, a HID when they fit the heap, else a new subnode's nid.
    std::uint32_t Wert(std::span<const std::uint8_t> daten, PstKnotenBau& knotenBau);
    // records: count records of cbKey + cbEnt bytes each, in ascending key order.
    std::uint32_t Baum(std::uint8_t cbKey, std::uint8_t cbEnt, std::span<const std::uint8_t> saetze);
    // The leaf HIDs of the last Baum, in key order.
    const std::vector<std::uint32_t>& Blaetter() const noexcept { return m_blaetter; }
    // Where an allocation will lie in the page images of Seiten.
    HeapOrt Ort(std::uint32_t hid) const;
    std::vector<std::vector<std::uint8_t>> Seiten(std::uint32_t hidUserRoot) const;

    // From now on each full page is written as a block when the next page
    // begins, except the first page and those holding fill maps; Ort then
    // knows only the pages still held.
    void Streame(PstBlockZiel& ziel) noexcept { m_strom = &ziel; }
    // After Streame: writes the remaining pages and returns the BID of the
    // heap's data (one block or a data tree).
    std::uint64_t Schreibe(std::uint32_t hidUserRoot);

    static std::uint8_t Fuellstand(std::uint32_t frei) noexcept;

private:
    // A page's allocations back to back, and where each one ends.
    struct Seite {
        std::vector<std::uint8_t> daten;
        std::vector<std::uint16_t> enden;
        std::uint32_t belegt = 0;
    };
    std::uint32_t Kopf(std::size_t index) const noexcept;
    // The page image without the fill maps; stufe receives its fill level.
    std::vector<std::uint8_t> Bild(std::size_t index, std::uint8_t& stufe) const;
    static void Stufen(std::vector<std::vector<std::uint8_t>*> bilder, const std::vector<std::uint8_t>& stufen,
        std::uint8_t sig, std::uint32_t hidUserRoot);
    void Fertig(std::size_t index);

    const PstGeometrie* m_g;
    std::uint8_t m_sig;
    std::vector<Seite> m_seiten;
    std::vector<std::uint32_t> m_blaetter;
    PstBlockZiel* m_strom = nullptr;
    // Per page written while streaming: its BID and fill level.
    std::vector<std::uint64_t> m_bids;
    std::vector<std::uint8_t> m_stufen;
};

}
