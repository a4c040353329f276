// In-place editing of tables over hostile bytes. First byte 0: the rest is a
// node's heap (blocks of at most one block payload each), edited through the
// heap editor, the row index and a heap row matrix. Otherwise the rest is a
// whole data file, opened for editing, whose folder tables get a cell set, a
// row appended and a row removed in place.
#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstAenderung.h"
#include "pst/PstGeometrie.h"
#include "pst/PstHeapAenderung.h"
#include "pst/PstStrom.h"
#include "pst/PstTabellenAenderung.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

// Feeds hostile bytes to the in-place editors along two routes chosen by the entry point. Heap
// cuts the bytes into blocks and works on a bare heap with no file around it, taking the ids of
// the row index and the row matrix from the root item. Datei opens a full data file and tries
// three table edits per listed node, storing each finished result before the next edit starts.
// Nothing is compared afterwards; an Exception is the accepted way to refuse input.
void Heap(const std::uint8_t* data, std::size_t size)
{
    const PstGeometrie& g = PstGeometrie::Normal;
    std::vector<std::vector<std::uint8_t>> bloecke;
    for (std::size_t at = 0; at < size; at += g.BlockNutzlast)
        bloecke.emplace_back(data + at, data + std::min<std::size_t>(size, at + g.BlockNutzlast));
    try {
        auto heap = std::make_shared<PstHeapAenderung>(bloecke, g);
        const auto info = heap->Hole(heap->Wurzel());
        // The fields read from this item lie at offsets 8 to 17, so 22 bytes cover them.
        if (info.size() >= 22) {
            PstTabellenAenderung::Index index(heap, Lies<std::uint32_t>(info, 10));
            if (index.Lies()) {
                for (std::uint32_t k = 0; k < 64; ++k) {
                    // Steps of 32 keep the low five bits zero: 0x8000, 0x8020, up to 0x87E0. Keys
                    // already present are removed for every third k and otherwise left alone.
                    const std::uint32_t kennung = 0x8000 + 32 * k;
                    if (index.Platz(kennung) < 0)
                        index.Fuege(kennung, k);
                    else if (k % 3 == 0)
                        index.Entferne(kennung);
                }
            }
            const std::uint16_t breite = Lies<std::uint16_t>(info, 8);
            const std::uint32_t hnid = Lies<std::uint32_t>(info, 14);
            if (breite >= 4 && hnid != 0 && (hnid & 0x1F) == 0) {
                PstTabellenAenderung::Matrix matrix(heap, hnid, breite, 0);
                if (matrix.Anzahl() > 0) {
                    (void)matrix.Kennung(matrix.Anzahl() - 1);
                    matrix.EntferneLetzte();
                }
            }
        }
        // Sizes run from 100 to 2900 bytes in steps of 400, each item freed before the next is
        // made.
        for (int k = 0; k < 8; ++k)
            heap->Gib(heap->Neu(std::vector<std::uint8_t>(static_cast<std::size_t>(100 + 400 * k), 1)));
        (void)heap->Bloecke();
    } catch (const Exception&) {
    }
}

void Datei(const std::uint8_t* data, std::size_t size)
{
    try {
        auto strom = std::make_shared<PstSpeicherStrom>(std::vector<std::uint8_t>(data, data + size));
        auto aenderung = PstAenderung::Oeffne(strom);
        for (const std::uint32_t nid : { 0x12Du, 0x12Eu, 0x802Eu, 0x804Eu, 0x806Eu, 0x808Eu }) {
            try {
                const auto eintrag = aenderung->Knoten(nid);
                if (!eintrag)
                    continue;
                auto r = PstTabellenAenderung::SetzeZelle(
                    *aenderung, *eintrag, 0x8022, 0x0E070003, MapiWert { std::int32_t { 1 } });
                // The edit hands back a changed entry that still has to be stored; without this
                // the next edit would start from the old one.
                if (r.Erledigt)
                    aenderung->SetzeKnoten(r.Eintrag);
                // The node is looked up again because the cell edit may have replaced its entry.
                r = PstTabellenAenderung::FuegeAn(*aenderung, *aenderung->Knoten(nid), 0x3FFFFFE4,
                    { { 0x0037001F, MapiWert { std::string(4000, 'x') } }, { 0x0E070003, MapiWert { std::int32_t { 1 } } } });
                if (r.Erledigt)
                    aenderung->SetzeKnoten(r.Eintrag);
                r = PstTabellenAenderung::Entferne(*aenderung, *aenderung->Knoten(nid), 0x3FFFFFE4);
                if (r.Erledigt)
                    aenderung->SetzeKnoten(r.Eintrag);
            } catch (const Exception&) {
            }
        }
        // Reached even if single tables threw, so edits stored before such an exception are
        // committed too.
        aenderung->Uebernimm();
    } catch (const Exception&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] == 0)
        Heap(data + 1, size - 1);
    else
        Datei(data + 1, size - 1);
    return 0;
}
