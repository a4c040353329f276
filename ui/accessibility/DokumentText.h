#pragma once
// Reads a rich-text model for assistive technology: text of a range, the
// effective character format of the run at an offset, the paragraph and
// the typeset line around an offset, and a character's rectangle from the
// typeset paragraphs of the element that draws the model.

#include "ui/controls/text/Inline.h"
#include "ui/graphics/Color.h"
#include "ui/graphics/Rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Zerant::UI {
class DokumentAnsicht;
class RichTextModell;
class UIElement;
struct SatzAbsatz;
}

namespace Zerant::UI::Automation {

// The effective character format of one run, from Start to Ende (global
// offsets).
struct Textformat {
    std::int32_t Start = 0;
    std::int32_t Ende = 0;
    std::string Familie;
    BaselineAlignment Lage = BaselineAlignment::Baseline;
    double Groesse = 0;
    std::int32_t Gewicht = 400;
    bool Kursiv = false;
    bool Unterstrichen = false;
    bool Durchgestrichen = false;
    std::optional<Graphics::Color> Farbe;
    std::optional<Graphics::Color> Hintergrund;

    bool operator==(const Textformat&) const = default;
    std::string ToString() const;
};

// Start and end offsets.
struct Textbereich {
    std::int32_t Start = 0;
    std::int32_t Ende = 0;

    bool operator==(const Textbereich&) const = default;
};

class DokumentText {
public:
    using Modellquelle = std::function<const RichTextModell&()>;
    using Flaechenquelle = std::function<const DokumentAnsicht*()>;

    DokumentText(UIElement& owner, Modellquelle modell, Flaechenquelle flaeche);

    // Line separators come out as line feeds; a start before 0 counts from 0.
    std::u16string Text(std::int32_t start, std::int32_t length) const;
    // ArgumentOutOfRangeException for a paragraph without runs.
    Textformat Attribute(std::int32_t offset) const;
    Textbereich Absatz(std::int32_t offset) const;
    // The paragraph's when it is not typeset.
    Textbereich Zeile(std::int32_t offset) const;
    // In the owner's coordinates; all zeros when it cannot be found.
    Graphics::Rect Zeichen(std::int32_t offset) const;

    // The typeset paragraph at the index while the surface's typesetting
    // matches the model paragraph for paragraph; none otherwise.
    const SatzAbsatz* Gesetzt(std::int32_t absatz) const;

private:
    UIElement& m_owner;
    Modellquelle m_modell;
    Flaechenquelle m_flaeche;
};

}
