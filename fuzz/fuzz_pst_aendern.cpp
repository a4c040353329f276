// Opens arbitrary bytes as a data file for editing (maps read and checked, or
// rebuilt from the trees), walks every node, gives one node new blocks,
// removes another, commits and runs compaction steps, all in memory.
#include "base/Exception.h"
#include "pst/PstAenderung.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Office;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4 * 1024 * 1024)
        return 0;
    auto strom = std::make_shared<PstSpeicherStrom>(std::vector<std::uint8_t>(data, data + size));
    try {
        auto a = PstAenderung::Oeffne(strom);
        const auto knoten = a->AlleKnoten();
        for (std::size_t i = 0; i < knoten.size() && i < 64; ++i) {
            try {
                (void)a->Lesen().Daten(knoten[i].BidDaten);
            } catch (const Exception&) {
            }
        }
        if (!knoten.empty()) {
            const NbtEintrag& e = knoten.front();
            const std::vector<std::uint8_t> bytes(100, 0x41);
            a->SetzeKnoten({ e.Nid, PstBlockSchreiber::Daten(*a, bytes), 0, e.NidEltern });
            a->GibKnoten(e);
            if (knoten.size() > 1) {
                a->EntferneKnoten(knoten.back().Nid);
                a->GibKnoten(knoten.back());
            }
            (void)a->NeueNid(4);
        }
        a->Uebernimm();
        for (int i = 0; i < 4 && a->LeereLetztenBereich(); ++i) {
        }
    } catch (const Exception&) {
    }
    return 0;
}
