#pragma once
// Flow documents as Rich Text Format, for the rich-text editor's clipboard.
// The writer speaks one small fixed dialect; the reader is a tolerant
// one-pass scanner that understands what the writer writes and the common
// words of other programs, skips what it does not know and never fails.

#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Inline.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class DokumentRtf {
public:
    DokumentRtf() = delete;

    // Groups nest at most this deep; deeper ones only count.
    static constexpr std::int32_t kHoechstGruppen = 256;
    static constexpr std::int32_t kHoechstInlines = 100'000;
    // Font and colour tables keep this many entries, a font name this many bytes.
    static constexpr std::size_t kHoechstTabelle = 4096;
    static constexpr std::size_t kHoechstName = 255;

    // The state of one group.
    struct Zustand {
        bool Fett = false;
        bool Kursiv = false;
        bool Unter = false;
        bool Durch = false;
        BaselineAlignment Lage = BaselineAlignment::Baseline;
        std::int32_t Schrift = -1;
        std::int32_t Farbe = 0;
        std::int32_t Hintergrund = -1;
        double Groesse = std::numeric_limits<double>::quiet_NaN();
        bool Ueberspringen = false;
        // "fonttbl", "fonttbl-eintrag", "colortbl", "pntext" or none.
        std::optional<std::string_view> Ziel;
        std::int32_t UnicodeErsatz = 1;

        bool operator==(const Zustand& o) const noexcept;
        std::string ToString() const;
    };

    class Leser;

    // ArgumentNullException "dokument" for none.
    static std::string Schreibe(const FlowDocument* dokument);
    // ArgumentNullException "rtf" for none. Text past 20,000,000 UTF-16
    // units is cut off before reading.
    static std::shared_ptr<FlowDocument> Lies(std::optional<std::string_view> rtf);
    // A Windows-1252 byte as a character; U+FFFD for the five unassigned ones.
    static char32_t Windows1252(std::uint8_t byte) noexcept;
};

}
