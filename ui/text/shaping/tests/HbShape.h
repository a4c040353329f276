#pragma once
// Test side: hb-shape (HarfBuzz's command-line shaper) as the oracle, one
// call per font and word list, with the features cut to a given set.

#include "ui/text/shaping/ShapedGlyph.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace Zerant::Global::Text::Satz::Test {

inline bool HbShapeDa()
{
    return std::system("hb-shape --version >/dev/null 2>&1") == 0;
}

// The features hb-shape turns on by itself, each switched off unless wanted.
inline std::string HbFeatures(const std::set<std::string>& gewollt)
{
    static const char* const kStandard[] = {"abvm", "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt",
                                            "clig", "curs", "dist", "kern", "liga", "rclt", "rvrn", "frac",
                                            "numr", "dnom", "ltra", "ltrm", "rtla", "rtlm"};
    std::string text;
    for (const char* tag : kStandard) {
        if (!text.empty())
            text += ',';
        text += (gewollt.contains(tag) ? "+" : "-") + std::string(tag);
    }
    // The script shapers' features (joining forms, Indic forms) hb-shape
    // turns on per glyph; naming them would turn them on for every glyph.
    static const std::set<std::string> kMaskiert = {"isol", "init", "medi", "fina", "med2", "fin2", "fin3",
                                                    "nukt", "akhn", "rphf", "rkrf", "pref", "blwf", "abvf",
                                                    "half", "pstf", "vatu", "cjct", "init", "pres", "abvs",
                                                    "blws", "psts", "haln"};
    for (const auto& tag : gewollt) {
        if (text.find(tag) == std::string::npos && !kMaskiert.contains(tag))
            text += ",+" + tag;
    }
    return text;
}

// One result per line of `zeilen`, glyphs in visual order as hb-shape gives
// them (clusters count code points).
inline std::vector<std::vector<ShapedGlyph>> HbShape(const std::filesystem::path& schrift,
                                                     const std::vector<std::string>& zeilen,
                                                     const std::string& richtung, const std::string& skript,
                                                     const std::set<std::string>& features, int face = 0)
{
    const auto ordner = std::filesystem::temp_directory_path();
    const auto eingabe = ordner / ("zerant-hb-" + std::to_string(::getpid()) + ".txt");
    const auto ausgabe = ordner / ("zerant-hb-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream datei(eingabe);
        for (const auto& zeile : zeilen)
            datei << zeile << '\n';
    }
    const std::string befehl = "hb-shape --text-file='" + eingabe.string() + "' --output-file='" + ausgabe.string()
        + "' --output-format=json --no-glyph-names --direction=" + richtung + " --script=" + skript
        + " --features='" + HbFeatures(features) + "' --face-index=" + std::to_string(face) + " '"
        + schrift.string() + "'";
    std::vector<std::vector<ShapedGlyph>> ergebnis;
    if (std::system(befehl.c_str()) != 0)
        return ergebnis;
    std::ifstream datei(ausgabe);
    std::string zeile;
    while (std::getline(datei, zeile)) {
        if (zeile.empty())
            continue;
        std::vector<ShapedGlyph> glyphen;
        for (const auto& g : nlohmann::json::parse(zeile)) {
            glyphen.push_back(ShapedGlyph{g.at("g").get<std::int32_t>(), g.at("ax").get<std::int32_t>(),
                                          g.at("dx").get<std::int32_t>(), g.at("dy").get<std::int32_t>(),
                                          g.at("cl").get<std::int32_t>()});
        }
        ergebnis.push_back(std::move(glyphen));
    }
    std::filesystem::remove(eingabe);
    std::filesystem::remove(ausgabe);
    return ergebnis;
}

// iso-codes' names in one language, split into words (woerter.py).
inline std::vector<std::string> IsoWoerter(const std::string& sprache, int grenze = 400)
{
    const auto datei = std::filesystem::temp_directory_path()
        / ("zerant-woerter-" + sprache + "-" + std::to_string(::getpid()) + ".txt");
    const std::string befehl = "/usr/bin/python3 " ZERANT_SOURCE_DIR "/ui/text/shaping/tests/woerter.py " + sprache
        + " '" + datei.string() + "' " + std::to_string(grenze);
    std::vector<std::string> woerter;
    if (std::system(befehl.c_str()) != 0)
        return woerter;
    std::ifstream eingabe(datei);
    std::string wort;
    while (std::getline(eingabe, wort))
        woerter.push_back(wort);
    std::filesystem::remove(datei);
    return woerter;
}

}
