#pragma once
// Property contexts and table contexts of new nodes, as heap page images, and
// the byte encoding of every MAPI property type.

#include "pst/MapiProperty.h"
#include "pst/PstHeap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Zerant::Global::Office {

class PstGeometrie;
class PstKnotenBau;
class PstHeapBau;

// One row handed to the table writer: cells by full property tag.
struct PstZielZeile {
    std::map<std::uint32_t, MapiWert> Zellen;
    std::uint32_t Kennung = 0;
};

using PstSeiten = std::vector<std::vector<std::uint8_t>>;

class PstLtpSchreiber {
public:
    // merke: a property id whose inline value's place in the pages is wanted
    // (ort receives it when that property is written inline).
    static PstSeiten Eigenschaften(const MapiPropertyListe& properties, PstKnotenBau& knotenBau,
        std::optional<std::uint16_t> merke = std::nullopt, HeapOrt* ort = nullptr);
    static PstSeiten Tabelle(
        const std::vector<std::uint32_t>& spalten, const std::vector<PstZielZeile>& zeilen, PstKnotenBau& knotenBau);
    // The rows one at a time (a reference valid until the next call), so a
    // caller can keep them in a compact form of its own.
    static PstSeiten Tabelle(const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
        const std::function<const PstZielZeile&(std::size_t)>& zeile, PstKnotenBau& knotenBau);
    // The same table with its heap pages written as blocks while the rows
    // arrive, so only a few pages are held; returns the BID of its data.
    static std::uint64_t TabelleGeschrieben(const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
        const std::function<const PstZielZeile&(std::size_t)>& zeile, PstKnotenBau& knotenBau);

    static std::vector<std::uint8_t> Bytes(const MapiProperty& property);
    static std::uint32_t InlineWert(const MapiProperty& property);
    static std::vector<std::uint8_t> Mehrwertig(std::uint16_t type, const MapiWert& value);
    // ArgumentOutOfRangeException before 1601 (other than the minimum value).
    static std::int64_t Filetime(const DateTime& value);
    static bool Inline(std::uint16_t type) noexcept;
    static bool Acht(std::uint16_t type) noexcept;
    static std::uint8_t Breite(std::uint16_t type) noexcept;

private:
    // Builds the table in heap; returns the HID of its TCINFO.
    static std::uint32_t Tabelle(const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
        const std::function<const PstZielZeile&(std::size_t)>& zeile, PstKnotenBau& knotenBau, PstHeapBau& heap);
};

}
