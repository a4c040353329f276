#pragma once
// Test side: runs a Python snippet over a text through /usr/bin/python3.

#include "testsupport/Umgebung.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Zerant::UI::HtmlTest {

inline bool HatPython()
{
    return std::filesystem::exists("/usr/bin/python3");
}

// The snippet reads the input as `ein` (bytes) and leaves its answer in
// `aus` (bytes); none when Python fails.
inline std::optional<std::string> Python(const std::string& skript, const std::string& eingabe)
{
    const Zerant::Test::TempOrdner ordner("zerant-html");
    std::ofstream(ordner / "ein", std::ios::binary) << eingabe;
    std::ofstream(ordner / "skript.py", std::ios::binary)
        << "import sys\nein = open(sys.argv[1], 'rb').read()\n" << skript
        << "\nopen(sys.argv[2], 'wb').write(aus)\n";
    const std::string befehl = "/usr/bin/python3 '" + (ordner / "skript.py").string() + "' '"
        + (ordner / "ein").string() + "' '" + (ordner / "aus").string() + "'";
    std::optional<std::string> ergebnis;
    if (std::system(befehl.c_str()) == 0) {
        std::ostringstream aus;
        aus << std::ifstream(ordner / "aus", std::ios::binary).rdbuf();
        ergebnis = aus.str();
    }
    return ergebnis;
}

}
