#pragma once
// Property contexts and table contexts of a node, decoded into MAPI
// properties; in raw mode the stored bytes instead.

#include "pst/MapiProperty.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Office {

class PstHeap;
class PstKnoten;

struct PstZeile {
    std::uint32_t Kennung = 0;
    MapiPropertyListe Zellen;

    bool operator==(const PstZeile&) const = default;
    std::string ToString() const;
};

class PstLtp {
public:
    // Values decoded to their types, or kept as the stored bytes so a rewrite
    // can copy them unchanged.
    enum class Werte { Gedeutet, Roh };
    static MapiPropertyListe Eigenschaften(const PstKnoten& knoten, Werte werte = Werte::Gedeutet);
    static std::vector<PstZeile> Tabelle(const PstKnoten& knoten, Werte werte = Werte::Gedeutet);
    // Only the cells of the columns with these property ids, in column order;
    // the other columns are not decoded.
    static std::vector<PstZeile> Tabelle(const PstKnoten& knoten, std::span<const std::uint16_t> nurIds);
    // The TCINFO of a table context, checked to hold all its column
    // descriptions; InvalidDataException for a node that is no table.
    static std::span<const std::uint8_t> TcInfo(const PstHeap& heap);

    // A value of fixed size from the first `count` bytes, or none.
    static std::optional<MapiWert> Fest(std::uint16_t type, std::span<const std::uint8_t> bytes, std::size_t count);
    // A value read through an HNID, or none for a type without representation.
    static std::optional<MapiWert> Variabel(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> bytes);
    // The empty date for a FILETIME of 0 or less or beyond the year 9999.
    static DateTime Zeit(std::int64_t fileTime) noexcept;

    static bool Inline(std::uint16_t type) noexcept;
    static bool Acht(std::uint16_t type) noexcept;

private:
    static std::vector<PstZeile> Zeilen(const PstKnoten& knoten, Werte werte, const std::span<const std::uint16_t>* nurIds);
};

}
