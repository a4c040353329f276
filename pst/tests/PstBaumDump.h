#pragma once
// Test-side walk over a whole data file: the folder tree with every message,
// in the same words the peer programs print, for comparisons.

#include "pst/PstDatei.h"

#include <string>
#include <vector>

namespace Zerant::Global::Office::PstTest {

struct AnlageDump {
    std::string Name;
    std::size_t Groesse = 0;
    bool Eingebettet = false;
};

struct NachrichtDump {
    std::uint32_t Nid = 0;
    std::string Betreff;
    std::string Absender;
    std::size_t Empfaenger = 0;
    std::vector<AnlageDump> Anlagen;
};

struct OrdnerDump {
    std::string Pfad; // names joined by "/", below the walked folder
    std::uint32_t Nid = 0;
    std::vector<NachrichtDump> Nachrichten;
};

// The messages of one folder's contents table, in row order.
std::vector<NachrichtDump> LeseNachrichten(const PstDatei& datei, const PstOrdner& ordner);

// Every folder below (and including) start, depth first in row order, each
// folder once; with messages when alleNachrichten.
std::vector<OrdnerDump> LeseBaum(const PstDatei& datei, const PstOrdner& start, bool nachrichten = true);

}
