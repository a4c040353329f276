#pragma once
// Test and benchmark side: the message nodes of a data file open for editing.

#include "pst/NbtEintrag.h"
#include "pst/PstAenderung.h"

#include <vector>

namespace Zerant::Test {

// Every message node (NID type 4) that has data.
inline std::vector<Global::Office::NbtEintrag> Nachrichten(Global::Office::PstAenderung& a)
{
    std::vector<Global::Office::NbtEintrag> out;
    for (const Global::Office::NbtEintrag& e : a.AlleKnoten())
        if ((e.Nid & 31) == 4 && e.BidDaten != 0)
            out.push_back(e);
    return out;
}

}
