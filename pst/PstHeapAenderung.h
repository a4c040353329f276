#pragma once
// Changes the heap-on-node of an existing node without rebuilding it: pages
// are read when first needed, every existing HID stays valid, and only the
// pages that changed are given back, ready to replace the node's blocks.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstGeometrie;
class PstKette;

class PstHeapAenderung {
public:
    static constexpr std::uint32_t kHoechsteZuteilung = 3580;

    // One page as read and changed; an empty allocation marks a free slot.
    struct Heapseite {
        std::vector<std::uint8_t> Kopf;
        std::vector<std::vector<std::uint8_t>> Zuteilungen;
        std::uint16_t CFree = 0;
        bool Geaendert = false;
        std::uint32_t Belegt = 0; // the allocations' bytes together
    };

    struct Stelle {
        std::uint32_t Seite = 0;
        std::uint32_t Slot = 0;
    };

    // Where a page's fill level is kept: a nibble of a header byte.
    struct FuellOrt {
        std::uint32_t Seite = 0;
        std::uint32_t Byte = 0;
        bool Hoch = false;
    };

    // InvalidDataException "Kein Heap (bSig 0xEC fehlt)." when there is no
    // block, block 0 is too short or not a heap page.
    PstHeapAenderung(std::vector<std::vector<std::uint8_t>> bloecke, const PstGeometrie& g);
    // The blocks are read from the chain only when a page is needed.
    PstHeapAenderung(std::shared_ptr<const PstKette> bloecke, const PstGeometrie& g);

    const PstGeometrie& Geometrie() const noexcept { return *m_g; }
    std::uint32_t Wurzel();
    std::size_t Seitenzahl() const noexcept { return m_seiten.size(); }

    // InvalidDataException "HID … ist ungültig." for a bad HID.
    std::vector<std::uint8_t> Hole(std::uint32_t hid);
    bool Ersetze(std::uint32_t hid, std::span<const std::uint8_t> daten);
    // ArgumentException for 0 or more than 3580 bytes.
    std::uint32_t Neu(std::span<const std::uint8_t> daten);
    void Gib(std::uint32_t hid);
    // One entry per page: the new image of a changed or added page, nothing
    // for an unchanged one.
    std::vector<std::optional<std::vector<std::uint8_t>>> Bloecke();

    Stelle Ort(std::uint32_t hid);
    const Heapseite& S(std::uint32_t seite);
    std::uint32_t Lege(std::uint32_t seite, std::uint32_t slot, std::span<const std::uint8_t> daten);
    std::uint32_t Laenge(std::uint32_t seite);
    std::vector<std::uint8_t> Baue(std::uint32_t seite, bool letzte);
    std::uint8_t Stufe(std::uint32_t seite);
    static FuellOrt Fuellstand(std::uint32_t seite) noexcept;
    static std::uint32_t KopfLaenge(std::uint32_t seite) noexcept;

private:
    Heapseite& Lade(std::uint32_t seite);
    static std::uint32_t Groesse(std::uint32_t kopf, std::uint32_t belegt, std::size_t zuteilungen) noexcept;
    bool Passt(std::uint32_t seite, std::uint32_t slot, std::size_t neu);

    std::shared_ptr<const PstKette> m_bloecke;
    const PstGeometrie* m_g;
    std::vector<std::unique_ptr<Heapseite>> m_seiten;
    std::size_t m_urAnzahl;
};

}
