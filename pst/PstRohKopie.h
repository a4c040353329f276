#pragma once
// A message of an open file as stored: the blocks of its property context and
// of all its subnodes, so that a new file takes them without decoding a
// single property. Only messages whose stored copy reads back exactly as one
// written from their decoded properties qualify; for the others Lies gives
// nothing and the caller writes them the usual way.

#include "pst/NamedPropertyName.h"
#include "pst/MapiProperty.h"
#include "pst/PstHeap.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Zerant::Global::Office {

class PstDatei;

struct PstRohKnoten {
    std::uint32_t Nid = 0;
    // Decoded data blocks, each one block of the copy.
    std::vector<std::vector<std::uint8_t>> Bloecke;
    std::vector<PstRohKnoten> Unter;
};

struct PstRohNachricht {
    PstRohKnoten Knoten;
    // The named properties of the property context in stored order, with the
    // number the source gives them: the copy is right only where the new file
    // numbers them alike.
    std::vector<std::pair<std::uint16_t, NamedPropertyName>> Namen;
    // The cells of the contents table's columns, as stored (PstRohWert).
    MapiPropertyListe Spalten;
    std::int32_t Flags = 0;
    bool HatAnlagen = false;
    // Where the values of the message flags, the size and the follow-up
    // state lie in the blocks of the property context.
    HeapOrt FlagsOrt;
    HeapOrt GroesseOrt;
    std::optional<HeapOrt> KennzeichenOrt;
};

class PstRohKopie {
public:
    static constexpr int kHoechsteTiefe = 4;

    static std::optional<PstRohNachricht> Lies(const PstDatei& datei, std::uint32_t nid);
};

}
