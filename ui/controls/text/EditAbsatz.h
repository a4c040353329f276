#pragma once
// One paragraph of the rich-text model: plain UTF-16 text (U+2028 for a
// line break inside it), runs of character formats and the few paragraph
// settings the editor keeps. The run lengths always add up to the text's
// length; an empty paragraph holds one run of length 0 whose format is what
// text typed into it takes.

#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/ZeichenFormat.h"
#include "ui/controls/text/ZellBezug.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

using FormatAenderung = std::function<ZeichenFormat(const ZeichenFormat&)>;

class EditAbsatz {
public:
    static constexpr char16_t kZeilenumbruch = u'\u2028';
    static constexpr std::int32_t kHoechstEbene = 8;

    std::u16string Text;
    std::vector<FormatLauf> Laeufe { FormatLauf {} };
    std::shared_ptr<const ZellBezug> Zelle;
    double Einzug = 0;
    double Zeilenhoehe = std::numeric_limits<double>::quiet_NaN();
    std::int32_t Ebene = 0;
    TextMarkerStyle Liste = TextMarkerStyle::None;
    std::optional<TextAusrichtung> Ausrichtung;
    std::optional<LineStackingStrategy> Stapelung;

    std::int32_t Laenge() const noexcept { return static_cast<std::int32_t>(Text.size()); }

    // Same settings and cell, no text, the default run.
    EditAbsatz Leer() const;
    EditAbsatz Klone() const { return *this; }

    // The format of the character before the offset; at 0 the first run's.
    ZeichenFormat FormatBei(std::int32_t offset) const;

    // Offsets are clamped into the text.
    void Einfuegen(std::int32_t offset, std::u16string_view text, const ZeichenFormat& format);
    // An emptied paragraph keeps the first deleted character's format.
    void Loesche(std::int32_t von, std::int32_t bis);
    void Formatiere(std::int32_t von, std::int32_t bis, const FormatAenderung& aenderung);
    // Moves the text from offset on into the returned paragraph, which the
    // caller puts after this one.
    EditAbsatz Teile(std::int32_t offset);
    // Appends the other's text and runs; this paragraph's settings stay.
    void Haenge(const EditAbsatz& andere);
    // Drops empty runs from a paragraph with text and joins equal neighbours.
    void Verdichte();

private:
    std::int32_t Klemme(std::int32_t offset) const noexcept;
};

}
