/*
 * Supplies the shaping tests with parsed faces, code point sequences, font paths and a folder of
 * specially built fonts. LadeSchrift and Fixturen hold their results in function statics, so a
 * face is parsed and the fixtures are built on first use and then shared. The map of faces has no
 * lock, so load fonts before starting threads.
 */
#pragma once
// Test side: Debian's fonts loaded once per test binary, and UTF-8 words as
// code points.

#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Utf.h"
#include "testsupport/Systemschriften.h"
#include "testsupport/Umgebung.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

namespace Zerant::Global::Text::Satz::Test {

// Null when the file is missing.
inline std::shared_ptr<const Fonts::TrueTypeFont> LadeSchrift(const std::filesystem::path& pfad)
{
    static std::map<std::filesystem::path, std::shared_ptr<const Fonts::TrueTypeFont>> geladen;
    if (const auto da = geladen.find(pfad); da != geladen.end())
        return da->second;
    std::ifstream datei(pfad, std::ios::binary);
    // A failed open is not remembered: the next call for the same path tries the file again.
    if (!datei)
        return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(datei),
                                                             std::istreambuf_iterator<char>());
    // The buffer goes in both as bytes and as a shared pointer, because the local pointer ends
    // here while the font stays in the map.
    auto font = Fonts::TrueTypeFont::Parse(*bytes, bytes);
    geladen[pfad] = font;
    return font;
}

inline std::vector<std::int32_t> Codepunkte(std::string_view utf8)
{
    std::vector<std::int32_t> ergebnis;
    // The loop has no step of its own; LiesCodepunkt has to move i past what it read.
    for (std::size_t i = 0; i < utf8.size();)
        ergebnis.push_back(static_cast<std::int32_t>(LiesCodepunkt(utf8, i)));
    return ergebnis;
}

inline const std::filesystem::path kDejaVuSans = Zerant::Test::Schriften::kDejaVuSans;
inline const std::filesystem::path kDejaVuSerif = Zerant::Test::Schriften::kDejaVuSerif;
inline const std::filesystem::path kLiberationSans = Zerant::Test::Schriften::kLiberationSans;
inline const std::filesystem::path kLiberationSerif = Zerant::Test::Schriften::kLiberationSerif;
inline const std::filesystem::path kFreeSans = Zerant::Test::Schriften::kFreeSans;
inline const std::filesystem::path kFreeSerif = Zerant::Test::Schriften::kFreeSerif;
inline const std::filesystem::path kNotoSans = Zerant::Test::Schriften::kNotoSans;
inline const std::filesystem::path kNotoSerif = Zerant::Test::Schriften::kNotoSerif;
inline const std::filesystem::path kNotoHebrew = Zerant::Test::Schriften::kNotoHebrew;
inline const std::filesystem::path kNotoArabic = Zerant::Test::Schriften::kNotoArabic;

}

namespace Zerant::Global::Text::Satz::Test {

// The fonts fixturen_bauen.py builds (fontTools), made once per test
// binary; empty when /usr/bin/python3 lacks fontTools.
inline const std::filesystem::path& Fixturen()
{
    struct Ordner {
        Zerant::Test::TempOrdner Ablage{"zerant-formen"};
        Ordner()
        {
            const std::string befehl = "/usr/bin/python3 " ZERANT_SOURCE_DIR
                                       "/ui/text/shaping/tests/fixturen_bauen.py '"
                + Ablage.Pfad().string() + "' 2>/dev/null";
            // A non-zero status, from a missing interpreter as well as a failing script, removes
            // the folder, and callers test for the empty path.
            if (std::system(befehl.c_str()) != 0)
                Ablage.Loesche();
        }
    };
    static const Ordner ordner;
    return ordner.Ablage.Pfad();
}

}
