#pragma once
// Layout numbers and page routines of the two Unicode layouts: 512-byte pages
// (Normal) and 4 KiB pages with 64 KiB blocks (Gross4K), shared by reading,
// writing and editing. The allocation-map pages are kept by PstKarten.

#include <cstdint>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstStrom;

struct SeitenAufbau {
    std::uint32_t Eintraege = 0; // cEnt
    std::uint32_t Eintragsgroesse = 0; // cbEnt
    std::uint32_t Ebene = 0; // cLevel
};

struct HidTeile {
    std::uint32_t Block = 0;
    std::uint32_t Zuteilung = 0;
};

class PstGeometrie {
public:
    static const PstGeometrie Normal;
    static const PstGeometrie Gross4K;

    std::uint64_t Bereichsgroesse;
    std::uint64_t ErsterBereich;
    std::uint32_t Seitengroesse;
    std::uint32_t Eintragsbereich;
    std::uint32_t Anhangstelle;
    std::uint32_t Einheit;
    std::uint32_t Blockanhang;
    std::uint32_t BlockNutzlast;
    std::uint32_t Kartenbytes;
    std::uint32_t HoechsteBereiche;
    std::uint32_t HoechsteZuteilungen;
    std::uint32_t RefStelle;
    bool Gross;

    std::uint64_t Platz(std::uint64_t cb) const noexcept;
    std::uint64_t Anfang(std::uint64_t i) const noexcept;
    std::uint32_t Kartenseiten(std::uint64_t i) const noexcept;
    std::uint32_t Hid(std::uint32_t blockIndex, std::uint32_t allocIndex) const noexcept;
    HidTeile Teile(std::uint32_t hid) const noexcept;
    // ArgumentOutOfRangeException when the page is too short.
    SeitenAufbau Aufbau(std::span<const std::uint8_t> page) const;
    std::vector<std::uint8_t> BaueSeite(std::uint8_t ptype, std::uint8_t cLevel, std::uint8_t cbEnt,
        std::uint32_t cEntMax, std::span<const std::vector<std::uint8_t>> entries, std::uint64_t ib,
        std::uint64_t bid) const;
    // The same from `anzahl` entries of cbEnt bytes each, side by side.
    std::vector<std::uint8_t> BaueSeite(std::uint8_t ptype, std::uint8_t cLevel, std::uint8_t cbEnt,
        std::uint32_t cEntMax, std::span<const std::uint8_t> flach, std::size_t anzahl, std::uint64_t ib,
        std::uint64_t bid) const;
    void Anhang(std::span<std::uint8_t> page, std::uint8_t ptype, std::uint16_t wSig, std::uint64_t bid) const;

    // The signature of a B-tree or DList page from its offset and BID.
    static std::uint16_t Signatur(std::uint64_t ib, std::uint64_t bid) noexcept;
};

class PstKarten {
public:
    static std::vector<std::uint8_t> NeueAMap(const PstGeometrie& g, std::uint64_t i);
    static void Markiere(const PstGeometrie& g, std::span<std::uint8_t> map, std::uint64_t offset,
        std::uint64_t length, bool set);
    static std::uint64_t Belegt(const PstGeometrie& g, std::span<const std::uint8_t> map) noexcept;
    static void Schreibe(const PstGeometrie& g, PstStrom& stream, std::uint64_t i, std::span<const std::uint8_t> map,
        bool alle);
    static void SchreibeSeite(const PstGeometrie& g, PstStrom& stream, std::uint64_t ib, std::uint8_t ptype,
        std::span<const std::uint8_t> content);
    static std::vector<std::uint8_t> Voll(const PstGeometrie& g);
};

}
