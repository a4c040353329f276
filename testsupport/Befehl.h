#pragma once
// Test and benchmark side: the standard output of a shell command run to its
// end, and whether it succeeded.

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace Zerant::Test {

struct Befehlsergebnis {
    std::string Ausgabe;
    bool Erfolg = false;
};

inline Befehlsergebnis FuehreAus(const std::string& befehl)
{
    Befehlsergebnis e;
    std::FILE* rohr = ::popen(befehl.c_str(), "r");
    if (!rohr)
        return e;
    char puffer[65536];
    for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0;)
        e.Ausgabe.append(puffer, n);
    const int status = ::pclose(rohr);
    e.Erfolg = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return e;
}

}
