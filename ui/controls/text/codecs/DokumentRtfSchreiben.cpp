/*
 * Writes a FlowDocument as RTF in two steps. Bloecke walks the tree and appends the text to Rumpf,
 * numbering fonts and colours as they first occur. The tables have to stand before the text that
 * refers to them, so Schreibe runs afterwards, builds them into Kopf and appends Rumpf. Formats
 * are written inside a group for each run or span, so the closing brace ends them. Blocks and
 * inlines of a kind that has no branch here are left out.
 */
#include "ui/controls/text/codecs/DokumentRtf.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/InlineCollection.h"
#include "ui/controls/text/TextElement.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <vector>

namespace Zerant::UI {

namespace {

// Bounds the recursion through nested lists and spans; content deeper than this is not written.
constexpr std::int32_t kTiefe = 64;

// Compares the runtime type itself, so an object of a derived class gives nullptr.
template <typename T>
const T* Genau(const ZerantObject& x) noexcept
{
    return &x.LaufzeitTyp() == &T::kTyp ? static_cast<const T*>(&x) : nullptr;
}

// Colour table entries are single colours, so other brushes give nullptr and the callers write no
// colour word for them.
const Graphics::SolidColorBrush* Einfarbig(const std::shared_ptr<const Graphics::Brush>& b) noexcept
{
    return b && b->Art() == Graphics::BrushArt::Solid ? static_cast<const Graphics::SolidColorBrush*>(b.get()) : nullptr;
}

// Twips and half-points are whole numbers, rounded half to even.
long long Ganz(double x) noexcept { return std::llrint(x); }

class Schreiber {
public:
    std::string Kopf;
    std::string Rumpf;

    void Bloecke(const BlockCollection& blocks, std::int32_t tiefe, bool inListe)
    {
        if (tiefe >= kTiefe)
            return;
        for (const auto& b : blocks) {
            if (const auto* p = Genau<Paragraph>(*b))
                Absatz(*p, inListe);
            else if (const auto* list = Genau<List>(*b)) {
                // Nested lists come out flat: the depth only limits the recursion and is not
                // written as a level.
                for (const auto& item : list->ListItems())
                    Bloecke(item->Blocks(), tiefe + 1, true);
            } else if (const auto* table = Genau<Table>(*b))
                Tabelle(*table);
        }
    }

    void Schreibe()
    {
        Kopf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < m_schriften.size(); ++i) {
            // Doubled braces are literal ones in fmt, so this gives "{\f0 ". The index must be the
            // one Schrift handed out.
            Kopf += fmt::format("{{\\f{} ", i);
            Maskiere(Kopf, m_schriften[i]);
            Kopf += ";}";
        }
        Kopf += "}";
        if (!m_farben.empty()) {
            // The lone semicolon is entry 0, without a colour; the real ones start at 1, as Farbe
            // counts them.
            Kopf += "{\\colortbl ;";
            for (const Graphics::Color& c : m_farben)
                Kopf += fmt::format("\\red{}\\green{}\\blue{};", c.R, c.G, c.B);
            Kopf += "}";
        }
        Kopf += "\r\n";
        Kopf += Rumpf;
        Kopf += "}";
    }

    static void Maskiere(std::string& aus, std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (static_cast<unsigned char>(c) < 0x80) {
                // The space after \tab and \line ends the word and is no text; without it a
                // following letter would become part of the word.
                ++i;
                if (c == '\t')
                    aus += "\\tab ";
                else if (c == '\n')
                    aus += "\\line ";
                else if (c == '\\' || c == '{' || c == '}') {
                    aus += '\\';
                    aus += c;
                } else
                    aus += c;
                continue;
            }
            std::u16string einheiten;
            AnhaengenUtf16(einheiten, LiesCodepunkt(text, i));
            for (const char16_t e : einheiten)
                aus += fmt::format("\\u{}?", static_cast<std::int16_t>(e));
        }
    }

private:
    void Absatz(const Paragraph& p, bool inListe)
    {
        // Clears what the paragraph before has set, so only the values this one has need writing.
        Rumpf += "\\pard";
        if (const auto a = p.TextAlignment()) {
            switch (*a) {
            case TextAusrichtung::Links:
                Rumpf += "\\ql";
                break;
            case TextAusrichtung::Mitte:
                Rumpf += "\\qc";
                break;
            case TextAusrichtung::Rechts:
                Rumpf += "\\qr";
                break;
            case TextAusrichtung::Blocksatz:
                Rumpf += "\\qj";
                break;
            default:
                break;
            }
        }
        // 15 twips to a unit, so 48 becomes \fi720. The clamp keeps llrint in range and matches
        // the reader's limit.
        if (const double e = p.TextIndent(); e != 0 && !std::isnan(e))
            Rumpf += fmt::format("\\fi{}", Ganz(std::clamp(e * 15, -1'000'000.0, 1'000'000.0)));
        if (const double h = p.LineHeight(); !std::isnan(h)) {
            long long sl = Ganz(std::clamp(h * 15, -1'000'000.0, 1'000'000.0));
            // A negative \sl means an exact height: 24 with BlockLineHeight becomes \sl-360. NaN,
            // no height set, writes no word.
            if (p.LineStackingStrategy() == LineStackingStrategy::BlockLineHeight)
                sl = -sl;
            Rumpf += fmt::format("\\sl{}\\slmult0", sl);
        }
        // The numbering text for readers without lists, the bullet level for
        // word processors, which else see plain paragraphs.
        Rumpf += inListe ? "{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\bullet}}" : " ";
        // The line above ends in a brace or a space, so the first letter of the text cannot join a
        // control word.
        Inlines(p.Inlines(), 0);
        Rumpf += "\\par\r\n";
    }

    void Tabelle(const Table& table)
    {
        for (const auto& gruppe : table.RowGroups()) {
            for (const auto& row : gruppe->Rows()) {
                Rumpf += "\\trowd";
                // \cellx is the right edge of a cell in twips, so it grows along the row: 2000,
                // 4000, 6000.
                for (std::int32_t i = 1; i <= row->Cells().Count(); ++i)
                    Rumpf += fmt::format("\\cellx{}", i * 2000);
                Rumpf += "\r\n";
                for (const auto& cell : row->Cells()) {
                    Rumpf += "\\pard\\intbl ";
                    bool erster = true;
                    for (const auto& b : cell->Blocks()) {
                        if (const auto* p = Genau<Paragraph>(*b)) {
                            // The paragraphs of a cell are joined by line breaks and read back as
                            // one; their alignment and indents are not written.
                            if (!erster)
                                Rumpf += "\\line ";
                            erster = false;
                            Inlines(p->Inlines(), 0);
                        }
                    }
                    Rumpf += "\\cell\r\n";
                }
                Rumpf += "\\row\r\n";
            }
        }
        // Ends \intbl, so that what follows is not taken for part of the table.
        Rumpf += "\\pard\r\n";
    }

    void Inlines(const InlineCollection& inlines, std::int32_t tiefe)
    {
        if (tiefe > kTiefe)
            return;
        for (const auto& x : inlines) {
            if (const auto* run = Genau<Run>(*x)) {
                // The group keeps the formats of this run from reaching the next one.
                Rumpf += '{';
                Formatworte(*x);
                Maskiere(Rumpf, run->Text());
                Rumpf += '}';
            } else if (Genau<LineBreak>(*x)) {
                Rumpf += "\\line ";
            } else if (const auto* span = AlsTyp<Span>(*x)) {
                Rumpf += '{';
                Formatworte(*x);
                Inlines(span->Inlines(), tiefe + 1);
                Rumpf += '}';
            }
        }
    }

    void Formatworte(const UI::Inline& x)
    {
        const std::size_t anfang = Rumpf.size();
        std::int32_t gewicht = 0;
        // Only local values are written; inherited ones come from the groups of the spans around.
        // \b0 is therefore needed: a run of weight 400 inside a bold span must switch bold off
        // again.
        if (x.TryReadLocalValue(TextElement::FontWeightProperty(), gewicht))
            Rumpf += gewicht >= 600 ? "\\b" : "\\b0";
        FontStyle stil = FontStyle::Normal;
        if (x.TryReadLocalValue(TextElement::FontStyleProperty(), stil))
            Rumpf += stil == FontStyle::Italic ? "\\i" : "\\i0";
        const auto linien = x.WirksameDekorationen();
        if ((linien & TextDecorations::Underline) != TextDecorations::None)
            Rumpf += "\\ul";
        if ((linien & TextDecorations::Strikethrough) != TextDecorations::None)
            Rumpf += "\\strike";
        const auto lage = x.WirksameLage();
        if (lage == BaselineAlignment::Superscript)
            Rumpf += "\\super";
        else if (lage == BaselineAlignment::Subscript)
            Rumpf += "\\sub";
        double groesse = 0;
        // The reverse of the reader's sum: 16 units are 12 points and give \fs24.
        if (x.TryReadLocalValue(TextElement::FontSizeProperty(), groesse) && std::isfinite(groesse))
            Rumpf += fmt::format("\\fs{}", Ganz(std::clamp(groesse * 72 / 96 * 2, -1e9, 1e9)));
        std::string familie;
        if (x.TryReadLocalValue(TextElement::FontFamilyProperty(), familie) && !familie.empty())
            Rumpf += fmt::format("\\f{}", Schrift(familie));
        std::shared_ptr<const Graphics::Brush> farbe;
        if (x.TryReadLocalValue(TextElement::ForegroundProperty(), farbe)) {
            if (const auto* f = Einfarbig(farbe))
                Rumpf += fmt::format("\\cf{}", Farbe(f->Color()));
        }
        if (const auto* f = Einfarbig(x.Background()))
            Rumpf += fmt::format("\\highlight{}", Farbe(f->Color()));
        // The space ends the last word. Without any word it would count as text, and "{ Hallo}"
        // would show a blank.
        if (Rumpf.size() > anfang)
            Rumpf += ' ';
    }

    std::size_t Schrift(const std::string& name)
    {
        const auto it = std::find(m_schriften.begin(), m_schriften.end(), name);
        if (it != m_schriften.end())
            return static_cast<std::size_t>(it - m_schriften.begin());
        m_schriften.push_back(name);
        return m_schriften.size() - 1;
    }

    std::size_t Farbe(Graphics::Color c)
    {
        // The colour table has no alpha, so colours that differ only there share an entry.
        c.A = 255;
        const auto it = std::find(m_farben.begin(), m_farben.end(), c);
        if (it != m_farben.end())
            return static_cast<std::size_t>(it - m_farben.begin()) + 1;
        m_farben.push_back(c);
        // The size after adding is already the number counted from 1: the first colour gets 1.
        return m_farben.size();
    }

    // Font 0 is the one \deff0 names, so it stands in the table even if no text asks for it.
    std::vector<std::string> m_schriften { "Segoe UI" };
    std::vector<Graphics::Color> m_farben;
};

}

std::string DokumentRtf::Schreibe(const FlowDocument* dokument)
{
    if (!dokument)
        throw ArgumentNullException("dokument");
    Schreiber s;
    // Must come before Schreibe, which reads the fonts and colours collected here.
    s.Bloecke(dokument->Blocks(), 0, false);
    s.Schreibe();
    // A member of a local object is not moved by a plain return, so std::move saves copying the
    // whole text.
    return std::move(s.Kopf);
}

}
