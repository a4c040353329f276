#pragma once
// Test side: Debian's fonts loaded once per test binary, and UTF-8 words as
// code points.

#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Utf.h"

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
    if (!datei)
        return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(datei),
                                                             std::istreambuf_iterator<char>());
    auto font = Fonts::TrueTypeFont::Parse(*bytes, bytes);
    geladen[pfad] = font;
    return font;
}

inline std::vector<std::int32_t> Codepunkte(std::string_view utf8)
{
    std::vector<std::int32_t> ergebnis;
    for (std::size_t i = 0; i < utf8.size();)
        ergebnis.push_back(static_cast<std::int32_t>(LiesCodepunkt(utf8, i)));
    return ergebnis;
}

inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::filesystem::path kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::filesystem::path kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
inline const std::filesystem::path kFreeSans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
inline const std::filesystem::path kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
inline const std::filesystem::path kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline const std::filesystem::path kNotoSerif = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
inline const std::filesystem::path kNotoHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
inline const std::filesystem::path kNotoArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

}

namespace Zerant::Global::Text::Satz::Test {

// The fonts fixturen_bauen.py builds (fontTools), made once per test
// binary; empty when /usr/bin/python3 lacks fontTools.
inline const std::filesystem::path& Fixturen()
{
    struct Ordner {
        std::filesystem::path Pfad;
        Ordner()
        {
            std::string muster = (std::filesystem::temp_directory_path() / "zerant-formen-XXXXXX").string();
            if (!mkdtemp(muster.data()))
                return;
            const std::string befehl = "/usr/bin/python3 " ZERANT_SOURCE_DIR
                                       "/ui/text/shaping/tests/fixturen_bauen.py '"
                + muster + "' 2>/dev/null";
            if (std::system(befehl.c_str()) == 0)
                Pfad = muster;
        }
        ~Ordner()
        {
            std::error_code ignoriert;
            if (!Pfad.empty())
                std::filesystem::remove_all(Pfad, ignoriert);
        }
    };
    static const Ordner ordner;
    return ordner.Pfad;
}

}
