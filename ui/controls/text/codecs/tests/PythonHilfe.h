#pragma once
// Test side: runs a Python snippet over a text through /usr/bin/python3.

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
    char muster[] = "/tmp/zerant-html-XXXXXX";
    if (!mkdtemp(muster))
        return std::nullopt;
    const std::filesystem::path ordner = muster;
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
    std::filesystem::remove_all(ordner);
    return ergebnis;
}

}
