#pragma once
// What the library keeps of a scanned face until it is first chosen: its
// names and class values, read in place from the file's bytes without
// building the face, so that a scan of many large files stays cheap.

#include "ui/text/fonts/SfntWriter.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {
class TrueTypeFont;
}

namespace Zerant::UI::Text {

struct Schriftkopf {
    std::string Familie;
    std::string Unterfamilie;
    std::int32_t Gewicht = 400;
    std::int32_t Breite = 5;
    bool Kursiv = false;

    // Face `index` of a font, WOFF or collection file. A damaged directory,
    // header or character map fails as `Schrift::Laden` fails on it
    // (InvalidDataException); glyph and layout tables are not looked at.
    static Schriftkopf Lies(std::span<const std::uint8_t> daten, std::int32_t index);
    static Schriftkopf Von(const Global::Fonts::TrueTypeFont& font);
};

// The checked table directory of one face of a collection, its tables
// borrowed from the collection's bytes.
struct Sammlungsschrift {
    std::size_t Verzeichnis = 0;
    std::uint32_t Version = 0;
    std::vector<Global::Fonts::SfntTable> Tabellen;

    // Throws InvalidDataException.
    static Sammlungsschrift Finde(std::span<const std::uint8_t> daten, std::int32_t index);
};

}
