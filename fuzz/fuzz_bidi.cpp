// The bidirectional algorithm, the script itemizer, the Arabic joiner and the
// line-break classes over arbitrary text: nothing may crash or take more than
// linear-ish time, the levels stay within 0..126, the visual order is a
// permutation, the script runs cover the text without gaps, and the last code
// point always ends a line. The first byte picks the decoding: UTF-8 text, or
// pairs of bytes mapped onto a pool of directional controls, brackets, marks
// and letters of both directions (so short inputs reach the deep rules), or
// raw 32-bit values including negative ones and values above U+10FFFF.
#include "base/Utf.h"
#include "ui/text/layout/Zeilenumbruch.h"
#include "ui/text/unicode/ArabicJoiner.h"
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/ScriptItemizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using namespace Zerant::Global::Text;

void Pruefe(bool bedingung)
{
    if (!bedingung) {
        std::abort();
    }
}

constexpr std::int32_t kVorrat[] = {
    'a', 'Z', ' ', '1', '+', '$', ',', '!', '(', ')', '[', ']', 0x2329, 0x232A, 0x3008, 0x3009, 0x5D0, 0x627,
    0x628, 0x660, 0x300, 0x64B, 0x200C, 0x200D, 0x00AD, 0x2029, '\t', '\r', '\n', 0x202A, 0x202B, 0x202C,
    0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x4E00, 0x3002, 0x915, 0x94D, 0x1F3FB, 0x0378, 0xD800,
};

std::vector<std::int32_t> Dekodiere(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::int32_t> text;
    if (size == 0) {
        return text;
    }
    const std::uint8_t art = data[0] % 3;
    ++data;
    --size;
    if (art == 0) {
        const std::string_view utf8(reinterpret_cast<const char*>(data), size);
        for (std::size_t i = 0; i < utf8.size();) {
            text.push_back(static_cast<std::int32_t>(Zerant::LiesCodepunkt(utf8, i)));
        }
    } else if (art == 1) {
        for (std::size_t i = 0; i < size; ++i) {
            text.push_back(kVorrat[data[i] % std::size(kVorrat)]);
        }
    } else {
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            std::uint32_t wert;
            std::memcpy(&wert, data + i, 4);
            text.push_back(static_cast<std::int32_t>(wert));
        }
    }
    return text;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::int32_t> text = Dekodiere(data, size);
    const std::size_t n = text.size();

    for (const std::int32_t richtung : {-1, 0, 1}) {
        const BidiResult ergebnis = BidiAlgorithm::Resolve(text, richtung);
        Pruefe(ergebnis.ParagraphLevel == 0 || ergebnis.ParagraphLevel == 1);
        Pruefe(richtung < 0 || ergebnis.ParagraphLevel == richtung);
        Pruefe(ergebnis.Levels->size() == n && ergebnis.VisualOrder->size() == n);
        std::vector<bool> gesehen(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t level = (*ergebnis.Levels)[i];
            Pruefe(level >= 0 && level <= 126);
            const std::int32_t logisch = (*ergebnis.VisualOrder)[i];
            Pruefe(logisch >= 0 && static_cast<std::size_t>(logisch) < n && !gesehen[static_cast<std::size_t>(logisch)]);
            gesehen[static_cast<std::size_t>(logisch)] = true;
        }
    }

    std::int32_t erwarteterStart = 0;
    for (const ScriptRun& run : ScriptItemizer::Itemize(text)) {
        Pruefe(run.Start == erwarteterStart && run.Length > 0 && run.Script != Script::Inherited);
        erwarteterStart += run.Length;
    }
    Pruefe(static_cast<std::size_t>(erwarteterStart) == n);

    Pruefe(ArabicJoiner::Join(text).size() == n);

    std::vector<Zerant::UI::Text::Umbruch> nach(n);
    Zerant::UI::Text::Zeilenumbruch::Bestimme(text, nach);
    Pruefe(n == 0 || nach.back() == Zerant::UI::Text::Umbruch::Pflicht);
    return 0;
}
