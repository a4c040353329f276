#pragma once
// Writes a node's whole property context or table context again inside an
// editing transaction: carries the subnodes that belong to the node over,
// frees the old version's blocks and gives the node's new B-tree entry, which
// the caller stores.

#include "pst/NbtEintrag.h"
#include "pst/PstHeapBau.h"
#include "pst/PstLtpSchreiber.h"

#include <cstdint>
#include <vector>

namespace Zerant::Global::Office {

class PstAenderung;
class PstKnoten;

class PstLtpAenderung {
public:
    // A subnode builder over the transaction, holding the node's subnodes
    // that are not of type 0x1F as they are; new subnodes count from 1024.
    static PstKnotenBau Behalte(PstAenderung& aenderung, const NbtEintrag& eintrag);
    // The new entry of a property context built over knotenBau (from Behalte).
    static NbtEintrag Ersetze(
        PstAenderung& aenderung, const NbtEintrag& eintrag, const PstSeiten& seiten, const PstKnotenBau& knotenBau);
    static NbtEintrag SchreibeTabelle(PstAenderung& aenderung, const NbtEintrag& eintrag,
        const std::vector<std::uint32_t>& spalten, const std::vector<PstZielZeile>& zeilen);
    // The column tags of a table context in stored order, without the row id
    // and row version columns. InvalidDataException for a node that is no table.
    static std::vector<std::uint32_t> Spalten(const PstKnoten& knoten);
};

}
