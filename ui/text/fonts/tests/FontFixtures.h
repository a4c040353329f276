#pragma once
// Test side: small fonts built in the test, and faces cut out of collections.

#include "ui/text/fonts/SfntWriter.h"

#include "base/ByteOrder.h"
#include "testsupport/Umgebung.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts::Test {

// A collection's face as a stand-alone sfnt (OpenType font collections).
inline std::vector<std::uint8_t> FaceAusSammlung(std::span<const std::uint8_t> ttc, std::uint32_t index)
{
    const auto face = Lies<std::uint32_t, Endian::Big>(ttc, 12 + 4 * std::size_t(index));
    const auto version = Lies<std::uint32_t, Endian::Big>(ttc, face);
    const auto count = Lies<std::uint16_t, Endian::Big>(ttc, face + 4);
    std::vector<SfntTable> tables;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = face + 12 + 16 * i;
        std::string tag(4, ' ');
        for (std::size_t k = 0; k < 4; ++k)
            tag[k] = static_cast<char>(ttc[record + k]);
        const auto offset = Lies<std::uint32_t, Endian::Big>(ttc, record + 8);
        const auto length = Lies<std::uint32_t, Endian::Big>(ttc, record + 12);
        tables.push_back(SfntTable{tag, Teil(ttc, offset, length)});
    }
    return SfntWriter::Write(version, tables);
}

inline std::uint32_t SammlungsGroesse(std::span<const std::uint8_t> ttc)
{
    return Lies<std::uint32_t, Endian::Big>(ttc, 8);
}

using Zerant::Test::TempOrdner;

// Runs a fontTools script of the tests into a fresh temporary folder; its
// path is empty when /usr/bin/python3 lacks fontTools (the caller skips).
inline TempOrdner FontToolsLauf(const std::string& script, const std::string& args = {})
{
    TempOrdner ordner("zerant-schriften");
    const std::string command = "/usr/bin/python3 " ZERANT_SOURCE_DIR "/ui/text/fonts/tests/" + script + " "
        + ordner.Pfad().string() + " " + args;
    if (std::system("/usr/bin/python3 -c 'import fontTools, brotli' 2>/dev/null") != 0
        || std::system(command.c_str()) != 0)
        ordner.Loesche();
    return ordner;
}

// A temporary folder holding `bytes` as the file `name`.
inline TempOrdner TempSchrift(std::span<const std::uint8_t> bytes, const std::string& name)
{
    TempOrdner ordner("zerant-schrift");
    std::ofstream out(ordner / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return ordner;
}

// What hb-shape prints for `text` with the given options.
inline std::string HbShape(const std::string& options, const std::string& text)
{
    std::string out;
    FILE* pipe = popen(("hb-shape " + options + " '" + text + "'").c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

// The integers in a text, in order.
inline std::vector<long> ZahlenIn(const std::string& text)
{
    std::vector<long> values;
    for (std::size_t i = 0; i < text.size();) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str() + i, &end, 10);
        if (end != text.c_str() + i) {
            values.push_back(v);
            i = static_cast<std::size_t>(end - text.c_str());
        } else {
            ++i;
        }
    }
    return values;
}

// The fonts schriften_bauen.py builds, made once per test binary.
inline const std::filesystem::path& GebauteSchriften()
{
    static const TempOrdner folder{FontToolsLauf("schriften_bauen.py")};
    return folder.Pfad();
}

// A minimal TrueType font around the given tables: head, hhea and maxp are
// filled in unless given.
struct MiniFont {
    std::map<std::string, std::vector<std::uint8_t>> Tables;
    std::uint16_t UnitsPerEm = 1000;
    std::uint16_t NumGlyphs = 4;
    std::uint16_t NumberOfHMetrics = 2;
    std::int16_t IndexToLocFormat = 0;
    std::uint32_t Version = 0x00010000;

    std::vector<std::uint8_t> Build() const
    {
        auto tables = Tables;
        if (!tables.contains("head")) {
            BeWriter w;
            w.U32(0x00010000).U32(0).U32(0).U32(0x5F0F3CF5).U16(0).U16(UnitsPerEm).Zeros(16);
            w.U16(static_cast<std::uint16_t>(-10)).U16(static_cast<std::uint16_t>(-20)).U16(900).U16(800);
            w.U16(0).U16(8).U16(2).U16(static_cast<std::uint16_t>(IndexToLocFormat)).U16(0);
            tables["head"] = w.Take();
        }
        if (!tables.contains("hhea")) {
            BeWriter w;
            w.U32(0x00010000).U16(800).U16(static_cast<std::uint16_t>(-200)).Zeros(26).U16(NumberOfHMetrics);
            tables["hhea"] = w.Take();
        }
        if (!tables.contains("maxp")) {
            BeWriter w;
            w.U32(0x00005000).U16(NumGlyphs);
            tables["maxp"] = w.Take();
        }
        std::vector<SfntTable> list;
        for (const auto& [tag, bytes] : tables)
            list.push_back(SfntTable{tag, bytes});
        return SfntWriter::Write(Version, list);
    }
};

}
