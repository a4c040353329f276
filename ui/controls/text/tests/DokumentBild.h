/*
 * Turns a document into one line of text that tests can compare or search, and counts errors
 * reported during a reading. Beschreibe walks the blocks in document order; lists and table cells
 * lead back into Bloecke, and links back into Inlines, so nesting shows as nested brackets.
 * Settings at their usual value are left out, which keeps expected strings short. Meldungen stands
 * apart from this: it listens to the application's unhandled exceptions from its construction to
 * its destruction.
 */
#pragma once
// A compact picture of a document for the readers' and writers' tests.

#include "base/Exception.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/core/Anwendung.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Image.h"

#include <cmath>
#include <fmt/format.h>
#include <string>

namespace Zerant::UI::Testbild {

// A compact picture of a document: P(...) paragraphs with their settings,
// "text" runs with their local formatting, / line breaks, <uri>(...) links,
// L{style,start}[I[...]...] lists, T{spacing}[R[C{spans,border}[...]]]
// tables, IMG{w,h,name} images.
class Bild {
public:
    // Grows with each call and is not cleared, so a fresh picture needs a fresh object.
    std::string Aus;

    void Bloecke(const BlockCollection& blocks)
    {
        for (const auto& b : blocks)
            Block(*b);
    }

private:
    // A block of none of the four kinds leaves no trace in the text.
    void Block(const UI::Block& b)
    {
        if (const auto* p = AlsTyp<Paragraph>(b)) {
            Aus += "P";
            // Collected apart, so that the braces appear only when a setting differs.
            std::string e;
            if (const auto a = p->TextAlignment())
                e += fmt::format("a{}", static_cast<int>(*a));
            // A bottom margin of 12 counts as the usual one and is not written; one of 4 gives
            // m0,0,0,4.
            if (const Thickness m = p->Margin(); m != Thickness { 0, 0, 0, 12 })
                e += fmt::format("m{},{},{},{}", m.Left, m.Top, m.Right, m.Bottom);
            if (p->TextIndent() != 0)
                e += fmt::format("e{}", p->TextIndent());
            // NaN means that no line height is set.
            if (!std::isnan(p->LineHeight()))
                e += fmt::format("h{}", p->LineHeight());
            if (p->BorderThickness() != Thickness {})
                e += "r";
            if (!e.empty())
                Aus += "{" + e + "}";
            Aus += "(";
            Inlines(p->Inlines());
            Aus += ")";
        } else if (const auto* list = AlsTyp<List>(b)) {
            // Doubled braces are fmt's way to write one brace: marker style 1 starting at 1 gives
            // L{1,1}[.
            Aus += fmt::format("L{{{},{}}}[", static_cast<int>(list->MarkerStyle()), list->StartIndex());
            for (const auto& item : list->ListItems()) {
                Aus += "I[";
                Bloecke(item->Blocks());
                Aus += "]";
            }
            Aus += "]";
        } else if (const auto* table = AlsTyp<Table>(b)) {
            Aus += fmt::format("T{{{}}}[", table->CellSpacing());
            // Row groups are not marked, so the rows of several groups read as one sequence.
            for (const auto& gruppe : table->RowGroups()) {
                for (const auto& row : gruppe->Rows()) {
                    Aus += "R[";
                    for (const auto& cell : row->Cells()) {
                        Aus += "C";
                        // Columns come first: a cell over two columns gives C{2x1}.
                        if (cell->ColumnSpan() != 1 || cell->RowSpan() != 1)
                            Aus += fmt::format("{{{}x{}}}", cell->ColumnSpan(), cell->RowSpan());
                        // Only a border of exactly 1 on each side is marked.
                        if (cell->BorderThickness() == Thickness { 1, 1, 1, 1 })
                            Aus += "{r}";
                        Aus += "[";
                        Bloecke(cell->Blocks());
                        Aus += "]";
                    }
                    Aus += "]";
                }
            }
            Aus += "]";
        } else if (const auto* c = AlsTyp<BlockUIContainer>(b)) {
            // A missing child and a child that is no image both give UI.
            const auto* image = dynamic_cast<const Image*>(c->Child().get());
            Aus += image ? fmt::format("IMG{{{},{},{}}}", image->Width(), image->Height(), image->Automation().Name())
                         : "UI";
        }
    }

    // Inlines other than runs, line breaks and links are skipped together with what they hold.
    void Inlines(const InlineCollection& inlines)
    {
        for (const auto& x : inlines) {
            if (const auto* run = AlsTyp<Run>(*x)) {
                Aus += "\"" + run->Text() + "\"" + Format(*run);
            } else if (AlsTyp<LineBreak>(*x)) {
                Aus += "/";
            } else if (const auto* link = AlsTyp<Hyperlink>(*x)) {
                // A link without a target still shows, as <>(...).
                Aus += "<" + (link->NavigateUri() ? link->NavigateUri()->Text() : std::string()) + ">(";
                Inlines(link->Inlines());
                Aus += ")";
            }
        }
    }

    // Weight, style, colour, family and size are read as local values, so what a run merely
    // inherits stays out. A run with only a local weight of 700 gives {w700}.
    static std::string Format(const Run& run)
    {
        std::string f;
        std::int32_t gewicht = 0;
        if (run.TryReadLocalValue(TextElement::FontWeightProperty(), gewicht))
            f += fmt::format("w{}", gewicht);
        FontStyle stil {};
        // A style set locally to a value other than italic is written as n, which tells it from no
        // setting.
        if (run.TryReadLocalValue(TextElement::FontStyleProperty(), stil))
            f += stil == FontStyle::Italic ? "i" : "n";
        if (run.TextDecorations() != TextDecorations::None)
            f += fmt::format("d{}", static_cast<int>(run.TextDecorations()));
        if (run.BaselineAlignment() != BaselineAlignment::Baseline)
            f += fmt::format("l{}", static_cast<int>(run.BaselineAlignment()));
        std::shared_ptr<const Graphics::Brush> farbe;
        // Takes the brush to be a solid colour. Opacity is not written: opaque blue gives #0000ff.
        if (run.TryReadLocalValue(TextElement::ForegroundProperty(), farbe) && farbe) {
            const auto c = static_cast<const Graphics::SolidColorBrush&>(*farbe).Color();
            f += fmt::format("#{:02x}{:02x}{:02x}", c.R, c.G, c.B);
        }
        std::string familie;
        if (run.TryReadLocalValue(TextElement::FontFamilyProperty(), familie))
            f += "f" + familie;
        double groesse = 0;
        if (run.TryReadLocalValue(TextElement::FontSizeProperty(), groesse))
            f += fmt::format("s{}", groesse);
        return f.empty() ? f : "{" + f + "}";
    }
};

inline std::string Beschreibe(const FlowDocument& doc)
{
    Bild b;
    b.Bloecke(doc.Blocks());
    return b.Aus;
}

// Counts what a reading reports while it lives, keeping the last message.
class Meldungen {
public:
    // Counts exceptions of every type, even those whose message is not kept.
    int Anzahl = 0;
    std::string Letzte;

    // The handler holds this object's address, so it must be removed before the object goes.
    Meldungen()
        : m_token(Anwendung::UnhandledException().Add([this](UnbehandelteAusnahmeEventArgs& e) {
            ++Anzahl;
            // The exception can be inspected only by throwing it again. Types other than
            // InvalidOperationException are swallowed here and leave Letzte as it was.
            try {
                std::rethrow_exception(e.Exception());
            } catch (const InvalidOperationException& x) {
                Letzte = x.what();
            } catch (...) {
            }
            e.SetHandled(true);
        }))
    {
    }
    ~Meldungen() { Anwendung::UnhandledException().Remove(m_token); }
    // A copy would hold the same token, while the handler would still write to the first object.
    Meldungen(const Meldungen&) = delete;
    Meldungen& operator=(const Meldungen&) = delete;

private:
    EreignisToken m_token;
};

}
