/*
 * Answers text, format, line and rectangle queries for offsets in a rich-text model. Queries fetch
 * the model anew through its source, and those about a position first use Lage to split the global
 * offset into a paragraph index and an offset inside that paragraph. Zeile and Zeichen also need
 * the typeset paragraph, which they get from Gesetzt. Without it Zeile falls back to the whole
 * paragraph and Zeichen to an empty rectangle.
 */
#include "ui/accessibility/DokumentText.h"

#include "base/RecordText.h"
#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/controls/text/RichTextModell.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"
#include "ui/text/layout/TextLayout.h"

#include <algorithm>
#include <cstdint>

namespace Zerant::UI::Automation {

namespace {

bool Hat(TextDecorations alle, TextDecorations eine) noexcept
{
    return (static_cast<std::uint8_t>(alle) & static_cast<std::uint8_t>(eine)) != 0;
}

// Only a solid brush has one colour to report, so a null pointer or another kind of brush gives no
// value.
std::optional<Graphics::Color> Vollfarbe(const std::shared_ptr<const Graphics::Brush>& pinsel)
{
    if (const auto* voll = dynamic_cast<const Graphics::SolidColorBrush*>(pinsel.get()))
        return voll->Color();
    return std::nullopt;
}

std::int32_t Klemme(std::int64_t wert, std::int32_t oben) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(wert, 0, oben));
}

}

std::string Textformat::ToString() const
{
    return RecordText("Textformat")
        .Feld("Start", Start)
        .Feld("Ende", Ende)
        .Feld("Familie", Familie)
        .Feld("Lage", Lage)
        .Feld("Groesse", Groesse)
        .Feld("Gewicht", Gewicht)
        .Feld("Kursiv", Kursiv)
        .Feld("Unterstrichen", Unterstrichen)
        .Feld("Durchgestrichen", Durchgestrichen)
        .Feld("Farbe", Farbe)
        .Feld("Hintergrund", Hintergrund)
        .Str();
}

DokumentText::DokumentText(UIElement& owner, Modellquelle modell, Flaechenquelle flaeche)
    : m_owner(owner)
    , m_modell(std::move(modell))
    , m_flaeche(std::move(flaeche))
{
}

std::u16string DokumentText::Text(std::int32_t start, std::int32_t length) const
{
    const RichTextModell& modell = m_modell();
    const std::int32_t n = modell.Laenge();
    if (length < 1 || n == 0)
        return {};
    // The end follows from the clamped start, so a start before 0 still
    // gives the first characters; 64 bits, so a long range cannot overflow.
    const std::int32_t anfang = Klemme(start, n);
    // With n = 10, start -3 and length 4 give 0 to 4, while start 8 and length 5 give 8 to 10.
    const std::int32_t ende = Klemme(static_cast<std::int64_t>(anfang) + length, n);
    std::u16string text = modell.Text(anfang, ende);
    // One unit replaces one unit, so positions in the result still line up with model offsets.
    std::replace(text.begin(), text.end(), EditAbsatz::kZeilenumbruch, u'\n');
    return text;
}

Textformat DokumentText::Attribute(std::int32_t offset) const
{
    const RichTextModell& modell = m_modell();
    const AbsatzStelle stelle = modell.Lage(offset);
    const EditAbsatz& absatz = modell.Absaetze()[stelle.Absatz];
    // The case after the loop reads the last run with back(), which needs at least one run.
    if (absatz.Laeufe.empty())
        throw ArgumentOutOfRangeException("offset", "Der Absatz hat keine Läufe.");
    const std::int32_t absatzStart = modell.Global(stelle.Absatz, 0);
    Textformat f;
    const ZeichenFormat* format = nullptr;
    std::int32_t summe = 0;
    for (const FormatLauf& lauf : absatz.Laeufe) {
        // The first run that ends past the offset wins. With runs of 5 and 3 units, offset 5 fails
        // 5 > 5 and falls into the second run, 5 to 8 from the paragraph's start. A run of length
        // 0 is never chosen.
        if (summe + lauf.Laenge > stelle.Versatz) {
            f.Start = absatzStart + summe;
            f.Ende = f.Start + lauf.Laenge;
            format = &lauf.Format;
            break;
        }
        summe += lauf.Laenge;
    }
    if (format == nullptr) {
        // At the paragraph break.
        f.Start = absatzStart + absatz.Laenge();
        // The range covers the single break unit and shrinks to nothing where the paragraph ends
        // at the model's end. The break takes its format from the paragraph's last run.
        f.Ende = std::min(f.Start + 1, modell.Laenge());
        format = &absatz.Laeufe.back().Format;
    }
    // What the run leaves unset is read from the owner's property, so the result shows the value
    // in effect.
    f.Familie = format->Familie ? *format->Familie : m_owner.GetValue(TextElement::FontFamilyProperty());
    f.Lage = format->Lage;
    f.Groesse = format->Groesse ? *format->Groesse : m_owner.GetValue(TextElement::FontSizeProperty());
    if (m_owner.LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp))
        f.Groesse = TextElement::WirksameGroesse(m_owner, f.Groesse);
    f.Gewicht = format->Gewicht ? *format->Gewicht : m_owner.GetValue(TextElement::FontWeightProperty());
    f.Kursiv = (format->Stil ? *format->Stil : m_owner.GetValue(TextElement::FontStyleProperty())) == FontStyle::Italic;
    f.Unterstrichen = Hat(format->Linien, TextDecorations::Underline);
    f.Durchgestrichen = Hat(format->Linien, TextDecorations::Strikethrough);
    f.Farbe = Vollfarbe(format->Farbe ? format->Farbe : m_owner.GetValue(TextElement::ForegroundProperty()));
    // Unlike the foreground, a missing background is not looked up on the owner and is reported as
    // no colour.
    f.Hintergrund = Vollfarbe(format->Hintergrund);
    return f;
}

Textbereich DokumentText::Absatz(std::int32_t offset) const
{
    const RichTextModell& modell = m_modell();
    const AbsatzStelle stelle = modell.Lage(offset);
    const std::int32_t start = modell.Global(stelle.Absatz, 0);
    // The end is the offset of the paragraph break, which stays outside: a paragraph at 10 with 5
    // units gives 10 to 15.
    return {start, start + modell.Absaetze()[stelle.Absatz].Laenge()};
}

const SatzAbsatz* DokumentText::Gesetzt(std::int32_t absatz) const
{
    const DokumentAnsicht* flaeche = m_flaeche ? m_flaeche() : nullptr;
    if (flaeche == nullptr || !flaeche->Satz())
        return nullptr;
    const std::vector<SatzAbsatz>& gesetzt = flaeche->Satz()->Absaetze();
    const RichTextModell& modell = m_modell();
    // An index means the same paragraph on both sides only while the counts agree. The test
    // compares counts and not content, so Zeile and Zeichen also limit their offsets to the
    // layout's length.
    if (static_cast<std::int64_t>(gesetzt.size()) != modell.Absaetze().Count() || absatz < 0
        || absatz >= modell.Absaetze().Count())
        return nullptr;
    return &gesetzt[static_cast<std::size_t>(absatz)];
}

Textbereich DokumentText::Zeile(std::int32_t offset) const
{
    const RichTextModell& modell = m_modell();
    const AbsatzStelle stelle = modell.Lage(offset);
    const SatzAbsatz* satz = Gesetzt(stelle.Absatz);
    if (satz == nullptr || !satz->Layout || satz->Layout->Zeilen().empty())
        return Absatz(offset);
    const Text::TextLayout& layout = *satz->Layout;
    const auto& werte = layout.Werte();
    // Lines are counted in code points and the model in UTF-16 units, so the offset is converted
    // here and the line's bounds are converted back below. After one plain letter and one
    // surrogate pair, UTF-16 offset 3 is code point 2. The clamp keeps the table index within the
    // layout's text.
    const std::int32_t stopp = werte.Utf16ZuCp[static_cast<std::size_t>(std::clamp(stelle.Versatz, 0, layout.Laenge()))];
    const Text::TextZeile& zeile = layout.Zeilen()[static_cast<std::size_t>(layout.ZeileVonCp(stopp))];
    const std::int32_t von = werte.CpZuUtf16[static_cast<std::size_t>(zeile.Start)];
    const std::int32_t bis = werte.CpZuUtf16[static_cast<std::size_t>(std::min(zeile.Start + zeile.Anzahl, layout.Anzahl()))];
    const std::int32_t laenge = modell.Absaetze()[stelle.Absatz].Laenge();
    return {modell.Global(stelle.Absatz, std::min(von, laenge)), modell.Global(stelle.Absatz, std::min(bis, laenge))};
}

// Spans the rectangle from the caret at the offset to the caret at the next boundary, then moves
// two corners from paragraph to surface, to root and into the owner's coordinates.
Graphics::Rect DokumentText::Zeichen(std::int32_t offset) const
{
    const RichTextModell& modell = m_modell();
    const AbsatzStelle stelle = modell.Lage(offset);
    const SatzAbsatz* satz = Gesetzt(stelle.Absatz);
    const DokumentAnsicht* flaeche = m_flaeche ? m_flaeche() : nullptr;
    if (satz == nullptr || !satz->Layout || satz->Layout->Zeilen().empty() || flaeche == nullptr)
        return {};
    Graphics::Matrix zurueck;
    // Without an inverse there is no way from the root back to the owner, so the result is empty.
    if (!m_owner.LokalZuWurzel().TryInvert(zurueck))
        return {};
    const Text::TextLayout& layout = *satz->Layout;
    const std::int32_t m = std::min(stelle.Versatz, layout.Laenge());
    const Graphics::Rect caret = layout.Caret(m);
    double rechts = caret.X + 1;
    const std::int32_t naechster = layout.NaechsteGrenze(m);
    if (naechster > m) {
        const Graphics::Rect danach = layout.Caret(naechster);
        // The next caret marks the right edge only if it is on the same line and not further left.
        // Carets at 20 and 28 give a width of 8, while a next caret on the following line leaves
        // the provisional width of 1.
        if (danach.X >= caret.X && danach.Y == caret.Y)
            rechts = danach.X;
    }
    const Graphics::Matrix hin = flaeche->LokalZuWurzel();
    const auto inOwner = [&](double x, double y) {
        const Graphics::Point p = hin.Transform(satz->X + x, satz->Y + y);
        return zurueck.Transform(p.X, p.Y);
    };
    const Graphics::Point oben = inOwner(caret.X, caret.Y);
    const Graphics::Point unten = inOwner(rechts, caret.Y + caret.Height);
    // The transforms can shrink the width, so it is held at 1 or more here.
    return {oben.X, oben.Y, std::max(unten.X - oben.X, 1.0), unten.Y - oben.Y};
}

}
