#pragma once
// Test side of the library tests: temporary font trees and fontconfig's
// command-line tools as the second opinion.

#include "ui/text/fonts/tests/FontFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Zerant::UI::Text::Test {

using Global::Fonts::Test::TempOrdner;

inline TempOrdner NeuerOrdner()
{
    return TempOrdner("zerant-bibliothek");
}

// A temporary folder of links to the files.
inline TempOrdner Verweise(const std::vector<std::filesystem::path>& dateien)
{
    auto ordner = NeuerOrdner();
    for (const auto& d : dateien)
        std::filesystem::create_symlink(d, ordner.Pfad() / d.filename());
    return ordner;
}

inline std::string Ausgabe(const std::string& befehl)
{
    std::string text;
    FILE* rohr = popen(befehl.c_str(), "r");
    char puffer[4096];
    while (rohr && std::fgets(puffer, sizeof puffer, rohr))
        text += puffer;
    if (rohr)
        pclose(rohr);
    return text;
}

// fontconfig's weight for an OpenType weight class, as FcWeightFromOpenType
// steps it for the classes these fonts use; -1 for others.
inline int FcGewicht(int gewicht)
{
    static const std::map<int, int> kTabelle{{100, 0},   {200, 40},  {300, 50},  {350, 55},  {380, 75}, {400, 80},
                                             {500, 100}, {600, 180}, {700, 200}, {800, 205}, {900, 210}};
    const auto it = kTabelle.find(gewicht);
    return it == kTabelle.end() ? -1 : it->second;
}

}
