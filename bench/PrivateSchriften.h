#pragma once
// Pango reads only the benchmark's font files: a private fontconfig setup in
// a temporary folder that links to them. The caller removes the folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

namespace Zerant::Bench {

inline std::filesystem::path PrivateSchriften(std::span<const std::filesystem::path> dateien)
{
    char muster[] = "/tmp/zerant-schriften.XXXXXX";
    const std::filesystem::path ordner = mkdtemp(muster);
    std::filesystem::create_directory(ordner / "schriften");
    for (const auto& d : dateien)
        std::filesystem::create_symlink(d, ordner / "schriften" / d.filename());
    std::ofstream(ordner / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                                         << (ordner / "schriften").string() << "</dir><cachedir>"
                                         << (ordner / "cache").string() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (ordner / "fonts.conf").c_str(), 1);
    return ordner;
}

}
