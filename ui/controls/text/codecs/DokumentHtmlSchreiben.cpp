/*
 * Turns a flow document into HTML by walking its tree depth first and appending to one string.
 * Blocks dispatch to paragraphs, lists and tables; list items and cells lead back to blocks, while
 * paragraphs lead down to inlines. Because the output is append-only, whatever an opening tag
 * needs must be known before its content is written. Two separate depth counts bound the
 * recursion, one for nested blocks and one for nested inlines, and content beyond them is left out
 * without an error.
 */
#include "ui/controls/text/codecs/DokumentHtml.h"

#include "base/Exception.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/codecs/HtmlSchreibwerte.h"
#include "ui/controls/text/InlineCollection.h"
#include "ui/controls/text/TextElement.h"

#include <cmath>
#include <fmt/format.h>
#include <vector>

namespace Zerant::UI {

namespace {

// Null for no brush and for any kind but Solid, so callers simply omit the colour. The static_cast
// relies on the Art() check before it.
const Graphics::SolidColorBrush* Einfarbig(const std::shared_ptr<const Graphics::Brush>& b) noexcept
{
    return b && b->Art() == Graphics::BrushArt::Solid ? static_cast<const Graphics::SolidColorBrush*>(b.get()) : nullptr;
}

// Two digits per channel with leading zeros: 255, 128, 0 gives ff8000. Without the padding, small
// values would shorten the string and shift the channels. Alpha is not written.
std::string Hex(const Graphics::SolidColorBrush& b)
{
    const Graphics::Color c = b.Color();
    return fmt::format("{:02x}{:02x}{:02x}", c.R, c.G, c.B);
}

// Holds the output of one run; the methods share no other state, and depth travels as a parameter.
class Schreiber {
public:
    std::string Aus;

    void Bloecke(const BlockCollection& blocks, std::int32_t tiefe)
    {
        if (tiefe >= Dokumente::kTiefe)
            return;
        for (const auto& b : blocks)
            Block(*b, tiefe);
    }

private:
    // Lists and tables get the depth plus one, since they can hold blocks again; a block of any
    // other type writes nothing.
    void Block(const UI::Block& block, std::int32_t tiefe)
    {
        if (const auto* p = AlsTyp<Paragraph>(block))
            Absatz(*p);
        else if (const auto* list = AlsTyp<List>(block))
            Liste(*list, tiefe + 1);
        else if (const auto* table = AlsTyp<Table>(block))
            Tabelle(*table, tiefe + 1);
    }

    void Absatz(const Paragraph& p)
    {
        std::vector<std::string> stil;
        // No value, or an alignment other than these three, adds no declaration.
        if (const auto a = p.TextAlignment()) {
            if (*a == TextAusrichtung::Mitte)
                stil.push_back("text-align:center");
            else if (*a == TextAusrichtung::Rechts)
                stil.push_back("text-align:right");
            else if (*a == TextAusrichtung::Blocksatz)
                stil.push_back("text-align:justify");
        }
        if (p.TextIndent() != 0)
            stil.push_back("text-indent:" + HtmlWerte::Kurzform(p.TextIndent()) + "px");
        // NaN stands for no line height here; it needs isnan because NaN compares unequal even to
        // itself.
        if (!std::isnan(p.LineHeight()))
            stil.push_back("line-height:" + HtmlWerte::Kurzform(p.LineHeight()) + "px");
        Aus += "<p";
        if (!stil.empty())
            Attribut("style", fmt::format("{}", fmt::join(stil, ";")));
        Aus += '>';
        Inlines(p.Inlines(), 0);
        Aus += "</p>";
    }

    void Liste(const List& list, std::int32_t tiefe)
    {
        const TextMarkerStyle m = list.MarkerStyle();
        // Every marker outside these five counts as ordered. One without a letter or roman type
        // below gets no type attribute and so falls to HTML's default, decimal numbers.
        const bool geordnet = m != TextMarkerStyle::None && m != TextMarkerStyle::Disc && m != TextMarkerStyle::Circle
            && m != TextMarkerStyle::Square && m != TextMarkerStyle::Box;
        Aus += geordnet ? "<ol" : "<ul";
        if (m == TextMarkerStyle::LowerLatin)
            Attribut("type", "a");
        else if (m == TextMarkerStyle::UpperLatin)
            Attribut("type", "A");
        else if (m == TextMarkerStyle::LowerRoman)
            Attribut("type", "i");
        else if (m == TextMarkerStyle::UpperRoman)
            Attribut("type", "I");
        if (geordnet && list.StartIndex() != 1)
            Attribut("start", std::to_string(list.StartIndex()));
        Aus += '>';
        for (const auto& item : list.ListItems()) {
            Aus += "<li>";
            const BlockCollection& blocks = item->Blocks();
            // Index of the first block still to be written. A leading paragraph goes straight into
            // the item without its own p element, so its paragraph styles are not written; an item
            // starting with another block keeps 0.
            std::int32_t erster = 0;
            if (blocks.Count() > 0) {
                if (const auto* p = AlsTyp<Paragraph>(*blocks[0])) {
                    Inlines(p->Inlines(), 0);
                    erster = 1;
                }
            }
            // Block does not check the depth itself, so this loop must, as Bloecke does for cells.
            // At the limit an item still keeps its leading paragraph.
            if (tiefe < Dokumente::kTiefe) {
                for (std::int32_t i = erster; i < blocks.Count(); ++i)
                    Block(*blocks[i], tiefe);
            }
            Aus += "</li>";
        }
        Aus += geordnet ? "</ol>" : "</ul>";
    }

    void Tabelle(const Table& table, std::int32_t tiefe)
    {
        // The table tag comes before its cells, so a first pass looks for borders. One nonzero
        // side on a single cell marks the whole table; widths and colours are not kept.
        bool rand = false;
        for (const auto& gruppe : table.RowGroups()) {
            for (const auto& row : gruppe->Rows()) {
                for (const auto& cell : row->Cells()) {
                    const Thickness t = cell->BorderThickness();
                    rand = rand || t.Left != 0 || t.Top != 0 || t.Right != 0 || t.Bottom != 0;
                }
            }
        }
        Aus += rand ? "<table border=\"1\">" : "<table>";
        // Row groups are flattened: their rows follow one another with no element around each
        // group.
        for (const auto& gruppe : table.RowGroups()) {
            for (const auto& row : gruppe->Rows()) {
                Aus += "<tr>";
                for (const auto& cell : row->Cells()) {
                    Aus += "<td";
                    if (cell->ColumnSpan() > 1)
                        Attribut("colspan", std::to_string(cell->ColumnSpan()));
                    if (cell->RowSpan() > 1)
                        Attribut("rowspan", std::to_string(cell->RowSpan()));
                    Aus += '>';
                    Bloecke(cell->Blocks(), tiefe);
                    Aus += "</td>";
                }
                Aus += "</tr>";
            }
        }
        Aus += "</table>";
    }

    void Inlines(const InlineCollection& inlines, std::int32_t tiefe)
    {
        // Starts at 0 for each paragraph, whatever its block depth. Level kTiefe itself is still
        // written, unlike in Bloecke.
        if (tiefe > Dokumente::kTiefe)
            return;
        for (const auto& x : inlines)
            Inline(*x, tiefe);
    }

    void Inline(const UI::Inline& x, std::int32_t tiefe)
    {
        if (const auto* run = AlsTyp<Run>(x)) {
            Formatiert(x, [&] {
                // Escaping has to come before the line breaks are inserted, or the inserted tags
                // would be escaped into visible text.
                const std::string text = HtmlWerte::Maskiert(run->Text());
                for (const char c : text) {
                    if (c == '\n')
                        Aus += "<br>";
                    else
                        Aus += c;
                }
            });
        } else if (AlsTyp<LineBreak>(x)) {
            Aus += "<br>";
        } else if (const auto* link = AlsTyp<Hyperlink>(x)) {
            const auto uri = link->NavigateUri();
            Aus += "<a";
            Attribut("href", uri ? HtmlWerte::Maskiert(uri->Text()) : std::string());
            Aus += '>';
            Inlines(link->Inlines(), tiefe + 1);
            Aus += "</a>";
        } else if (const auto* span = AlsTyp<Span>(x)) {
            Formatiert(x, [&] { Inlines(span->Inlines(), tiefe + 1); });
        }
    }

    // Wraps whatever the callback writes in the tags for the element's formatting. Names are
    // stacked as they open and closed in reverse, so b, i, span closes as span, i, b. The stack
    // holds views, so names must outlive the call; literals do.
    template <typename Inhalt>
    void Formatiert(const UI::Inline& x, Inhalt&& inhalt)
    {
        std::vector<std::string_view> offen;
        const auto oeffne = [&](std::string_view name) {
            Aus += '<';
            Aus += name;
            Aus += '>';
            offen.push_back(name);
        };
        std::int32_t gewicht = 0;
        // Weights collapse to bold or nothing: 600 and 700 both give b, 500 gives no tag.
        if (x.TryReadLocalValue(TextElement::FontWeightProperty(), gewicht) && gewicht >= 600)
            oeffne("b");
        FontStyle stil = FontStyle::Normal;
        if (x.TryReadLocalValue(TextElement::FontStyleProperty(), stil) && stil == FontStyle::Italic)
            oeffne("i");
        // Decorations are bit flags, so one element can get both u and s.
        const auto linien = static_cast<std::uint8_t>(x.TextDecorations());
        if (linien & static_cast<std::uint8_t>(TextDecorations::Underline))
            oeffne("u");
        if (linien & static_cast<std::uint8_t>(TextDecorations::Strikethrough))
            oeffne("s");
        if (x.BaselineAlignment() == BaselineAlignment::Superscript)
            oeffne("sup");
        if (x.BaselineAlignment() == BaselineAlignment::Subscript)
            oeffne("sub");
        std::string deklarationen;
        std::shared_ptr<const Graphics::Brush> farbe;
        if (x.TryReadLocalValue(TextElement::ForegroundProperty(), farbe)) {
            if (const auto* f = Einfarbig(farbe))
                deklarationen += "color:#" + Hex(*f) + ";";
        }
        std::string familie;
        if (x.TryReadLocalValue(TextElement::FontFamilyProperty(), familie) && !familie.empty())
            deklarationen += "font-family:" + HtmlWerte::Maskiert(familie) + ";";
        double groesse = 0;
        // NaN and infinity have no CSS length, so such a size is dropped.
        if (x.TryReadLocalValue(TextElement::FontSizeProperty(), groesse) && std::isfinite(groesse))
            deklarationen += "font-size:" + HtmlWerte::Hundertstel(groesse) + "px;";
        if (const auto* f = Einfarbig(x.Background()))
            deklarationen += "background-color:#" + Hex(*f) + ";";
        // All declarations share one span, and each ends in its own semicolon so they can be
        // appended independently.
        if (!deklarationen.empty()) {
            Aus += "<span";
            Attribut("style", deklarationen);
            Aus += '>';
            offen.push_back("span");
        }
        inhalt();
        for (auto it = offen.rbegin(); it != offen.rend(); ++it) {
            Aus += "</";
            Aus += *it;
            Aus += '>';
        }
    }

    // Writes the value unchanged between double quotes, so callers must escape document text
    // first, as they do for link targets and font names.
    void Attribut(std::string_view name, std::string_view wert)
    {
        Aus += ' ';
        Aus += name;
        Aus += "=\"";
        Aus += wert;
        Aus += '"';
    }
};

}

std::string DokumentHtml::Schreibe(const FlowDocument* dokument)
{
    if (!dokument)
        throw ArgumentNullException("dokument");
    Schreiber s;
    s.Bloecke(dokument->Blocks(), 0);
    // Aus is a member, not a local variable, so without std::move the whole string would be
    // copied.
    return std::move(s.Aus);
}

}
