/*
 * Reads RTF into a FlowDocument in a single pass over the bytes. Lies passes braces to the group
 * stack, backslash sequences to Steuerung and plain stretches to Text; Wort looks control words up
 * in a sorted table of handlers. A handler changes either the top Zustand, which the closing brace
 * undoes, or members of the reader such as the paragraph settings, which outlast the group. Output
 * is held back in three stages, m_bytes, m_hoch and m_lauf, so code that ends a stretch of text
 * has to flush them before it changes the paragraph.
 */
#include "ui/controls/text/codecs/DokumentRtf.h"

#include "base/Exception.h"
#include "base/Hex.h"
#include "base/RecordText.h"
#include "base/Utf.h"
#include "base/Zeichensatz.h"
#include "ui/controls/text/codecs/DokumentZuwachs.h"
#include "ui/controls/text/codecs/HtmlScanner.h"
#include "ui/controls/text/TextElement.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>
#include <vector>

namespace Zerant::UI {

namespace {

// Values for Zustand::Ziel. The hyphen keeps kFonteintrag apart from control words, which
// Steuerung reads as letters only; the state is entered through \f inside the font table.
constexpr std::string_view kFonttbl = "fonttbl";
constexpr std::string_view kFonteintrag = "fonttbl-eintrag";
constexpr std::string_view kColortbl = "colortbl";
constexpr std::string_view kPntext = "pntext";

bool IstBuchstabe(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IstZiffer(char c) noexcept { return c >= '0' && c <= '9'; }

// The limit also keeps std::abs in NeuerAbsatz defined, which it would not be for the smallest
// 32-bit number.
std::int32_t Begrenzt(std::int64_t n) noexcept { return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, -1'000'000, 1'000'000)); }

std::string Utf8(char32_t c)
{
    std::string s;
    AnhaengenUtf8(s, c);
    return s;
}

}

bool DokumentRtf::Zustand::operator==(const Zustand& o) const noexcept
{
    // NaN stands for "no size set" and is unequal to itself, so two unset sizes need their own
    // test.
    const bool groesseGleich = (std::isnan(Groesse) && std::isnan(o.Groesse)) || Groesse == o.Groesse;
    return Fett == o.Fett && Kursiv == o.Kursiv && Unter == o.Unter && Durch == o.Durch && Lage == o.Lage
        && Schrift == o.Schrift && Farbe == o.Farbe && Hintergrund == o.Hintergrund && groesseGleich
        && Ueberspringen == o.Ueberspringen && Ziel == o.Ziel && UnicodeErsatz == o.UnicodeErsatz;
}

std::string DokumentRtf::Zustand::ToString() const
{
    return RecordText("Zustand")
        .Feld("Fett", Fett)
        .Feld("Kursiv", Kursiv)
        .Feld("Unter", Unter)
        .Feld("Durch", Durch)
        .Feld("Lage", Lage)
        .Feld("Schrift", Schrift)
        .Feld("Farbe", Farbe)
        .Feld("Hintergrund", Hintergrund)
        .Feld("Groesse", Groesse)
        .Feld("Ueberspringen", Ueberspringen)
        .Feld("Ziel", Ziel)
        .Feld("UnicodeErsatz", UnicodeErsatz)
        .Str();
}

char32_t DokumentRtf::Windows1252(std::uint8_t byte) noexcept
{
    // Only 0x80 to 0x9F differ from the code point of the same number: 0x80 takes entry 0, the
    // euro sign U+20AC, while 0xE9 falls through unchanged as U+00E9.
    static constexpr std::array<char16_t, 32> kMitte = { 0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178 };
    return byte >= 0x80 && byte < 0xA0 ? kMitte[byte - 0x80] : byte;
}

// Good for one reading: it keeps only a view of the input, which must outlive it, and Lies moves
// the document out.
class DokumentRtf::Leser {
public:
    explicit Leser(std::string_view rtf)
        : m_rtf(rtf)
        , m_dokument(Neu<FlowDocument>())
    {
        m_dokument->SetPagePadding(Thickness {});
        // Oeffne stops pushing at this size, so the stack does not reallocate and a reference from
        // Oben() holds until its group is closed.
        m_stapel.reserve(kHoechstGruppen);
        // The base state, for words outside any group. Schliesse leaves it in place, so Oben() is
        // valid even after surplus closing braces.
        m_stapel.emplace_back();
    }

    std::shared_ptr<FlowDocument> Lies();

private:
    Zustand& Oben() noexcept { return m_stapel.back(); }

    void Oeffne();
    void Schliesse();
    void Steuerung();
    // A control word with its parameter: the reader acts on those in
    // Steuerwoerter and passes over the others.
    void Wort(std::string_view wort, std::optional<std::int32_t> n);
    struct Wortwert {
        std::optional<std::int32_t> N;
        std::int32_t Wert; // N, or 1 where the word has no parameter
        bool An() const noexcept { return Wert != 0; }
    };
    using Handlung = void (*)(Leser& l, Zustand& z, const Wortwert& w);
    struct Steuerwort {
        std::string_view Name;
        Handlung Tue;
    };
    // Sorted by name, for a binary search.
    static std::span<const Steuerwort> Steuerwoerter();
    void Hexbyte(std::uint8_t byte);
    void LeereBytes();
    void Unicode(std::int32_t n);
    void LoeseHoch();
    void Text(std::string_view s);
    void Ausgeben(std::string_view s);
    void Lauf(std::string_view s);
    void SchliesseLauf();
    void Inline(std::shared_ptr<UI::Inline> x);
    void EndeAbsatz();
    void NeuerAbsatz();
    void NeueZeile();
    void Farbeintrag();

    std::string_view m_rtf;
    std::size_t m_p = 0;
    std::shared_ptr<FlowDocument> m_dokument;
    // Adds blocks, rows, cells and list items to the tree. Its Fuege can come back null, and then
    // the content meant for that place is dropped.
    DokumentZuwachs m_zuwachs { "Der RTF-Text" };

    // Keyed by the number after \f, since the numbers in a font table need be neither dense nor in
    // order.
    std::unordered_map<std::int32_t, std::string> m_schriften;
    // Indexed by position in the colour table. A null entry has no colour but still takes up its
    // number.
    std::vector<std::shared_ptr<const Graphics::Brush>> m_farben;
    std::vector<Zustand> m_stapel;
    // Open groups beyond the depth limit. They are the innermost ones, so closing braces count
    // against them before the stack is popped.
    std::int64_t m_ignoriert = 0;
    std::string m_name;
    std::int32_t m_eintrag = -1;
    std::int32_t m_rot = 0, m_gruen = 0, m_blau = 0;
    // Tells an empty entry ";" from "\red0\green0\blue0;", which is black: the three numbers are 0
    // in both.
    bool m_komponenten = false;
    std::int32_t m_ersatzOffen = 0;

    // A high surrogate from \u waiting for its low half.
    char32_t m_hoch = 0;
    // The code page of \'hh; bytes of other pages wait here until the run of
    // escapes ends, so that double-byte characters decode whole.
    int m_codepage = 1252;
    std::string m_bytes;

    // Text pieces in one format make one run: a word of \u or \'hh escapes
    // is one inline, not one per character.
    std::string m_lauf;
    // A copy, because the group that set the format may be closed before the run is written.
    Zustand m_laufformat;

    // These five point into the tree that m_dokument owns. Null means that the next text opens a
    // new one, or finds the place for it, in NeuerAbsatz.
    Paragraph* m_absatz = nullptr;
    List* m_liste = nullptr;
    Table* m_tabelle = nullptr;
    TableRow* m_zeile = nullptr;
    TableCell* m_zelle = nullptr;

    // From here to m_inTabelle, the paragraph settings. NeuerAbsatz reads them when the first
    // content arrives, so a later word acts on the next paragraph; closing a group does not
    // restore them, only \pard resets them.
    std::optional<TextAusrichtung> m_ausrichtung;
    std::int32_t m_einzug = 0;
    std::int32_t m_zeilenabstand = 0;
    std::int32_t m_mehrfach = 0;
    bool m_listenabsatz = false;
    bool m_inTabelle = false;
    // Set by an ordinary paragraph in the body, so that the next \trowd starts a new table instead
    // of adding to the last one.
    bool m_tabelleZuEnde = false;
};

std::shared_ptr<FlowDocument> DokumentRtf::Leser::Lies()
{
    while (m_p < m_rtf.size()) {
        const char c = m_rtf[m_p];
        // Anything but a further \'hh ends the run of escapes. It is decoded before the next token
        // acts, while the group's format and the code page are still those it was read under.
        if (!m_bytes.empty() && !(c == '\\' && m_p + 1 < m_rtf.size() && m_rtf[m_p + 1] == '\''))
            LeereBytes();
        if (c == '{') {
            ++m_p;
            Oeffne();
        } else if (c == '}') {
            ++m_p;
            Schliesse();
        } else if (c == '\\') {
            Steuerung();
        } else if (c == '\r' || c == '\n') {
            // A bare line break only wraps the source; paragraphs end with \par or with a
            // backslash before the break.
            ++m_p;
        } else {
            const std::size_t anfang = m_p;
            while (m_p < m_rtf.size()) {
                const char d = m_rtf[m_p];
                if (d == '\r' || d == '\n' || d == '\\' || d == '{' || d == '}')
                    break;
                ++m_p;
            }
            Text(m_rtf.substr(anfang, m_p - anfang));
        }
    }
    // Same order as in the text: Text puts out a waiting surrogate before the decoded bytes, and
    // SchliesseLauf comes last because both steps can still add to the run.
    LeereBytes();
    LoeseHoch();
    SchliesseLauf();
    // Empty input, or input without visible text, still gives a document with one paragraph.
    if (m_dokument->Blocks().Count() == 0)
        m_dokument->Blocks().Add(Neu<Paragraph>());
    return std::move(m_dokument);
}

void DokumentRtf::Leser::Oeffne()
{
    // The new group starts as a copy of the one around it. With the base state counted, 255 nested
    // groups get a state of their own; words in deeper ones act on the innermost group that has
    // one.
    if (m_stapel.size() < static_cast<std::size_t>(kHoechstGruppen))
        m_stapel.push_back(Oben());
    else
        ++m_ignoriert;
}

void DokumentRtf::Leser::Schliesse()
{
    if (m_ignoriert > 0) {
        --m_ignoriert;
        return;
    }
    // A font's name is complete only at the closing brace, and its number came earlier with \f. "
    // Arial;" is stored as "Arial".
    if (Oben().Ziel == kFonteintrag && m_eintrag >= 0) {
        std::string_view name = m_name;
        while (!name.empty() && name.back() == ';')
            name.remove_suffix(1);
        while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
            name.remove_prefix(1);
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
            name.remove_suffix(1);
        // A full table still lets an entry it already has be replaced. The name is a view of
        // m_name, so it is copied before m_name is cleared.
        if (m_schriften.size() < kHoechstTabelle || m_schriften.contains(m_eintrag))
            m_schriften[m_eintrag] = std::string(name);
        m_name.clear();
    }
    if (m_stapel.size() > 1)
        m_stapel.pop_back();
}

void DokumentRtf::Leser::Steuerung()
{
    ++m_p; // the backslash
    if (m_p >= m_rtf.size())
        return;
    const char c = m_rtf[m_p];
    if (c == '\\' || c == '{' || c == '}') {
        ++m_p;
        Text(m_rtf.substr(m_p - 1, 1));
    } else if (c == '\'') {
        ++m_p;
        const int hoch = m_p < m_rtf.size() ? HexWert(m_rtf[m_p]) : -1;
        const int tief = m_p + 1 < m_rtf.size() ? HexWert(m_rtf[m_p + 1]) : -1;
        // Without two hex digits only the backslash and the quote are used up, and what follows is
        // read as ordinary text.
        if (hoch < 0 || tief < 0)
            return;
        m_p += 2;
        Hexbyte(static_cast<std::uint8_t>(hoch * 16 + tief));
    } else if (c == '*') {
        ++m_p;
        // Hides the text of the group, but its control words still run. That is how \pnlvlblt
        // inside {\*\pn ...} marks a list paragraph.
        Oben().Ueberspringen = true;
        // Inner groups of a font entry (panose, alternative names) are no part of its name.
        if (Oben().Ziel == kFonteintrag || Oben().Ziel == kFonttbl)
            Oben().Ziel.reset();
    } else if (c == '~') {
        ++m_p;
        Text("\u00A0");
    } else if (c == '\r' || c == '\n') {
        // With \r\n only the \r is taken here; Lies skips the \n, so the pair ends one paragraph
        // and not two.
        ++m_p;
        EndeAbsatz();
    } else if (IstBuchstabe(c)) {
        const std::size_t anfang = m_p;
        while (m_p < m_rtf.size() && IstBuchstabe(m_rtf[m_p]))
            ++m_p;
        const std::string_view wort = m_rtf.substr(anfang, m_p - anfang);
        std::optional<std::int32_t> n;
        // A minus without digits, or a number outside 32 bits, drops the word as a whole. Its
        // characters are used up all the same and do not show as text.
        bool passt = true;
        if (m_p < m_rtf.size() && (m_rtf[m_p] == '-' || IstZiffer(m_rtf[m_p]))) {
            const bool negativ = m_rtf[m_p] == '-';
            if (negativ)
                ++m_p;
            std::int64_t wert = 0;
            bool ziffern = false;
            while (m_p < m_rtf.size() && IstZiffer(m_rtf[m_p])) {
                ziffern = true;
                // Stops taking digits above 2147483648, so wert reaches 21474836489 at most and
                // cannot overflow. Whatever stopped here is out of range with either sign and is
                // rejected below, while -2147483648 still passes.
                if (wert <= 0x80000000LL)
                    wert = wert * 10 + (m_rtf[m_p] - '0');
                ++m_p;
            }
            if (negativ)
                wert = -wert;
            passt = ziffern && wert >= std::numeric_limits<std::int32_t>::min()
                && wert <= std::numeric_limits<std::int32_t>::max();
            if (passt)
                n = static_cast<std::int32_t>(wert);
        }
        // One space belongs to the control word as its end; a second one is text.
        if (m_p < m_rtf.size() && m_rtf[m_p] == ' ')
            ++m_p;
        if (passt)
            Wort(wort, n);
    } else {
        ++m_p;
    }
}

void DokumentRtf::Leser::Hexbyte(std::uint8_t byte)
{
    if (m_ersatzOffen > 0) {
        --m_ersatzOffen;
        return;
    }
    // Windows-1252 maps byte by byte and can go out at once. In other pages a character may span
    // several bytes, so they collect until LeereBytes.
    if (m_codepage == 1252)
        Text(Utf8(DokumentRtf::Windows1252(byte)));
    else
        m_bytes += static_cast<char>(byte);
}

void DokumentRtf::Leser::LeereBytes()
{
    if (m_bytes.empty())
        return;
    std::string text;
    try {
        text = Zeichensatz::DekodiereCodepage(m_codepage, AlsBytes(m_bytes));
    } catch (const std::exception&) {
        // A code page the converter refuses after all reads as the default.
        for (const char b : m_bytes)
            AnhaengenUtf8(text, DokumentRtf::Windows1252(static_cast<std::uint8_t>(b)));
    }
    m_bytes.clear();
    Text(text);
}

void DokumentRtf::Leser::Unicode(std::int32_t n)
{
    const std::int64_t wert = n < 0 ? std::int64_t { n } + 65536 : n;
    const auto einheit = static_cast<char32_t>(wert < 0 || wert > 0x10FFFF ? 0xFFFD : wert);
    if (IstHochSurrogat(einheit)) {
        LoeseHoch();
        m_hoch = einheit;
    } else if (IstTiefSurrogat(einheit) && m_hoch) {
        // Joins the halves: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        const char32_t c = 0x10000 + ((m_hoch - 0xD800) << 10) + (einheit - 0xDC00);
        m_hoch = 0;
        Ausgeben(Utf8(c));
    } else {
        Text(Utf8(IstSurrogat(einheit) ? 0xFFFD : einheit));
    }
    // Set after the output, because Text would otherwise swallow the character itself as its own
    // fallback.
    m_ersatzOffen = Oben().UnicodeErsatz;
}

// A high surrogate that no low one followed.
void DokumentRtf::Leser::LoeseHoch()
{
    if (m_hoch) {
        m_hoch = 0;
        Ausgeben("\uFFFD");
    }
}

void DokumentRtf::Leser::Text(std::string_view s)
{
    if (s.empty())
        return;
    if (m_ersatzOffen > 0) {
        std::size_t i = 0;
        while (i < s.size() && m_ersatzOffen > 0) {
            LiesCodepunkt(s, i);
            --m_ersatzOffen;
        }
        s.remove_prefix(i);
        if (s.empty())
            return;
    }
    LoeseHoch();
    Ausgeben(s);
}

void DokumentRtf::Leser::Ausgeben(std::string_view s)
{
    // The two tables are tested before Ueberspringen, since they set that flag as well and their
    // text would otherwise be lost. In the colour table only the semicolons count; the numbers
    // come through \red, \green and \blue.
    const Zustand& z = Oben();
    if (z.Ziel == kFonteintrag) {
        m_name.append(s.substr(0, kHoechstName - std::min(kHoechstName, m_name.size())));
    } else if (z.Ziel == kColortbl) {
        for (const char c : s) {
            if (c == ';')
                Farbeintrag();
        }
    } else if (!z.Ueberspringen) {
        Lauf(s);
    }
}

void DokumentRtf::Leser::Farbeintrag()
{
    // A full table ignores further entries, yet the components are reset below so that they do not
    // run into the next one.
    if (m_farben.size() < kHoechstTabelle) {
        if (m_komponenten) {
            const auto k = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
            m_farben.push_back(
                std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, k(m_rot), k(m_gruen), k(m_blau) }));
        } else {
            // Keeps the numbering: in "{\colortbl ;\red255\green0\blue0;}" entry 0 is empty and
            // red is \cf1.
            m_farben.push_back(nullptr);
        }
    }
    m_rot = m_gruen = m_blau = 0;
    m_komponenten = false;
}

static bool GleichFormatiert(const DokumentRtf::Zustand& a, const DokumentRtf::Zustand& b) noexcept
{
    return a.Fett == b.Fett && a.Kursiv == b.Kursiv && a.Unter == b.Unter && a.Durch == b.Durch && a.Lage == b.Lage
        && a.Schrift == b.Schrift && a.Farbe == b.Farbe && a.Hintergrund == b.Hintergrund
        && ((std::isnan(a.Groesse) && std::isnan(b.Groesse)) || a.Groesse == b.Groesse);
}

void DokumentRtf::Leser::Lauf(std::string_view s)
{
    if (!m_absatz)
        NeuerAbsatz();
    // NeuerAbsatz leaves no paragraph when nothing more could be added; the text is then dropped.
    if (!m_absatz)
        return;
    // "a{\b b}c" makes three runs, while "{a}{b}" stays one, since a brace alone changes no
    // format.
    if (!m_lauf.empty() && !GleichFormatiert(m_laufformat, Oben()))
        SchliesseLauf();
    if (m_lauf.empty())
        m_laufformat = Oben();
    m_lauf += s;
}

void DokumentRtf::Leser::SchliesseLauf()
{
    if (m_lauf.empty())
        return;
    const Zustand& z = m_laufformat;
    auto run = Neu<Run>();
    bool ascii = true;
    for (const char c : m_lauf) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Raw bytes from 0x80 up were taken over from the input unchecked, so such runs go through
    // Utf8Repariert; plain ASCII needs no repair.
    run->SetText(ascii ? m_lauf : Utf8Repariert(m_lauf));
    m_lauf.clear();
    if (z.Fett)
        run->SetValue(TextElement::FontWeightProperty(), 700);
    if (z.Kursiv)
        run->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    if (z.Unter || z.Durch)
        run->SetTextDecorations((z.Unter ? TextDecorations::Underline : TextDecorations::None)
            | (z.Durch ? TextDecorations::Strikethrough : TextDecorations::None));
    if (z.Lage != BaselineAlignment::Baseline)
        run->SetBaselineAlignment(z.Lage);
    // Rounds to hundredths, as \fs19 would otherwise be 12.666...; it is set as 12.67.
    if (std::isfinite(z.Groesse) && z.Groesse > 0)
        run->SetValue(TextElement::FontSizeProperty(), std::round(z.Groesse * 100) / 100);
    if (z.Schrift >= 0) {
        const auto it = m_schriften.find(z.Schrift);
        if (it != m_schriften.end() && !it->second.empty())
            run->SetValue(TextElement::FontFamilyProperty(), it->second);
    }
    const auto farbe = [&](std::int32_t i) -> std::shared_ptr<const Graphics::Brush> {
        // Entry 0 and the -1 for "not set" give no colour, nor do numbers past the table or empty
        // entries; the run then inherits.
        return i > 0 && static_cast<std::size_t>(i) < m_farben.size() ? m_farben[static_cast<std::size_t>(i)] : nullptr;
    };
    if (auto f = farbe(z.Farbe))
        run->SetValue(TextElement::ForegroundProperty(), std::move(f));
    if (auto f = farbe(z.Hintergrund))
        run->SetBackground(std::move(f));
    // Needs m_absatz to be still the paragraph the text belongs to, so callers flush before they
    // clear it.
    if (m_absatz && m_absatz->Inlines().Count() < static_cast<std::size_t>(kHoechstInlines))
        m_absatz->Inlines().Add(std::move(run));
}

void DokumentRtf::Leser::Inline(std::shared_ptr<UI::Inline> x)
{
    if (Oben().Ueberspringen)
        return;
    SchliesseLauf();
    if (!m_absatz)
        NeuerAbsatz();
    if (m_absatz && m_absatz->Inlines().Count() < static_cast<std::size_t>(kHoechstInlines))
        m_absatz->Inlines().Add(std::move(x));
}

void DokumentRtf::Leser::EndeAbsatz()
{
    // A \par inside a skipped group, such as a header, must not end the paragraph of the body.
    if (Oben().Ueberspringen)
        return;
    LoeseHoch();
    SchliesseLauf();
    // A \par without text before it still gives an empty paragraph. A last \par adds none after
    // it, because the next paragraph is opened only by its first content.
    if (!m_absatz)
        NeuerAbsatz();
    m_absatz = nullptr;
}

void DokumentRtf::Leser::NeuerAbsatz()
{
    auto p = Neu<Paragraph>();
    if (m_ausrichtung)
        p->SetTextAlignment(m_ausrichtung);
    // 1440 twips and 96 units make an inch, so 15 twips are one unit: \fi720 gives 48.
    if (m_einzug != 0)
        p->SetTextIndent(m_einzug / 15.0);
    // With \slmult1 the number is a multiple of the line and not a length, so it is passed over. A
    // negative \sl is an exact height: -360 gives 24 with BlockLineHeight.
    if (m_zeilenabstand != 0 && m_mehrfach == 0) {
        p->SetLineHeight(std::abs(m_zeilenabstand) / 15.0);
        if (m_zeilenabstand < 0)
            p->SetLineStackingStrategy(LineStackingStrategy::BlockLineHeight);
    }
    if (!m_listenabsatz || m_inTabelle) {
        // \intbl without a table from \trowd falls back to an ordinary paragraph. Such a paragraph
        // ends the current list and table, whereas list paragraphs in a row share one List.
        if (!m_inTabelle || !m_tabelle) {
            m_liste = nullptr;
            m_tabelleZuEnde = true;
            m_absatz = m_zuwachs.Fuege(m_dokument->Blocks(), std::move(p));
            return;
        }
        if (!m_zeile && m_tabelle->RowGroups().Count() > 0)
            m_zeile = m_zuwachs.Fuege(m_tabelle->RowGroups()[m_tabelle->RowGroups().Count() - 1]->Rows(), Neu<TableRow>());
        // \cell and \row only clear the pointers; the next content opens the new cell here.
        if (m_zeile && !m_zelle)
            m_zelle = m_zuwachs.Fuege(m_zeile->Cells(), Neu<TableCell>());
        m_absatz = m_zelle ? m_zuwachs.Fuege(m_zelle->Blocks(), std::move(p)) : nullptr;
        return;
    }
    if (!m_liste)
        m_liste = m_zuwachs.Fuege(m_dokument->Blocks(), Neu<List>());
    if (!m_liste) {
        m_absatz = nullptr;
        return;
    }
    p->SetMargin(Thickness { 0, 0, 0, 4 });
    auto item = Neu<ListItem>();
    // Taken before p moves into the item, and used only if the list accepted the item; otherwise
    // it would point at a paragraph outside the document.
    Paragraph* absatz = p.get();
    item->Blocks().Add(std::move(p));
    m_absatz = m_zuwachs.Fuege(m_liste->ListItems(), std::move(item)) ? absatz : nullptr;
}

void DokumentRtf::Leser::NeueZeile()
{
    SchliesseLauf();
    m_inTabelle = true;
    // Rows with no ordinary paragraph between them go into the same table. The row itself waits
    // for its first content, so a repeated \trowd leaves no empty row.
    if (!m_tabelle || m_tabelleZuEnde) {
        m_tabelle = nullptr;
        if (Table* t = m_zuwachs.Fuege(m_dokument->Blocks(), Neu<Table>())) {
            if (m_zuwachs.Fuege(t->RowGroups(), Neu<TableRowGroup>()))
                m_tabelle = t;
        }
        m_liste = nullptr;
        m_tabelleZuEnde = false;
    }
    m_zeile = nullptr;
    m_zelle = nullptr;
}

std::span<const DokumentRtf::Leser::Steuerwort> DokumentRtf::Leser::Steuerwoerter()
{
    static constexpr Handlung kHintergrund = [](Leser&, Zustand& z, const Wortwert& w) { z.Hintergrund = w.Wert; };
    static constexpr Handlung kEndeAbsatz = [](Leser& l, Zustand&, const Wortwert&) { l.EndeAbsatz(); };
    static constexpr Handlung kListenabsatz = [](Leser& l, Zustand&, const Wortwert&) { l.m_listenabsatz = true; };
    // The numbering text of a list paragraph (listtext is what other writers
    // put there instead of pntext).
    static constexpr Handlung kNummerntext = [](Leser& l, Zustand& z, const Wortwert&) {
        // The bullet or number is hidden because the List draws its own. The flag is set on the
        // reader, so it survives the end of this group and is there when the paragraph opens.
        z.Ueberspringen = true;
        z.Ziel = kPntext;
        l.m_listenabsatz = true;
    };
    // Destinations whose text is no part of the document.
    static constexpr Handlung kUeberspringen = [](Leser&, Zustand& z, const Wortwert&) { z.Ueberspringen = true; };
    // Changes to z end with the group, changes to l do not. Handlers also run inside skipped
    // groups.
    static constexpr auto kTafel = std::to_array<Steuerwort>({
        { "ansicpg", [](Leser& l, Zustand&, const Wortwert& w) {
            // Takes only pages the converter has a name for; with others, or without a number, the
            // present page stays.
            if (w.N && Zeichensatz::IconvNameAusCodepage(*w.N))
                l.m_codepage = *w.N;
        } },
        { "b", [](Leser&, Zustand& z, const Wortwert& w) { z.Fett = w.An(); } },
        { "bin", [](Leser& l, Zustand&, const Wortwert& w) {
            // Raw bytes: a brace among them opens or closes no group.
            if (w.N && *w.N > 0)
                l.m_p += std::min<std::size_t>(static_cast<std::size_t>(*w.N), l.m_rtf.size() - l.m_p);
        } },
        { "blue", [](Leser& l, Zustand& z, const Wortwert& w) {
            if (z.Ziel == kColortbl)
                l.m_blau = w.Wert, l.m_komponenten = true;
        } },
        { "bullet", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u2022"); } },
        { "cb", kHintergrund },
        { "cell", [](Leser& l, Zustand&, const Wortwert&) {
            // The run is written while m_absatz still points into this cell; only then are the
            // pointers cleared.
            l.LoeseHoch();
            l.SchliesseLauf();
            l.m_absatz = nullptr;
            l.m_zelle = nullptr;
        } },
        { "cf", [](Leser&, Zustand& z, const Wortwert& w) { z.Farbe = w.Wert; } },
        { "chcbpat", kHintergrund },
        { "colorschememapping", kUeberspringen },
        { "colortbl", [](Leser& l, Zustand& z, const Wortwert&) {
            // A later colour table replaces the earlier one, so that \cf numbers count from its
            // own first entry.
            z.Ueberspringen = true;
            z.Ziel = kColortbl;
            l.m_farben.clear();
        } },
        { "datastore", kUeberspringen },
        { "emdash", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u2014"); } },
        { "endash", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u2013"); } },
        { "f", [](Leser& l, Zustand& z, const Wortwert& w) {
            // In the font table \f opens an entry and gives its number; elsewhere it picks the
            // font for the text.
            if (z.Ziel == kFonttbl || z.Ziel == kFonteintrag) {
                z.Ziel = kFonteintrag;
                l.m_eintrag = w.Wert;
                l.m_name.clear();
            } else {
                z.Schrift = w.Wert;
            }
        } },
        { "fi", [](Leser& l, Zustand&, const Wortwert& w) { l.m_einzug = Begrenzt(w.Wert); } },
        { "fldinst", kUeberspringen },
        { "fonttbl", [](Leser&, Zustand& z, const Wortwert&) {
            z.Ueberspringen = true;
            z.Ziel = kFonttbl;
        } },
        { "footer", kUeberspringen },
        { "footerl", kUeberspringen },
        { "footerr", kUeberspringen },
        { "fs", [](Leser&, Zustand& z, const Wortwert& w) {
            // Half-points to units at 96 per inch: \fs24 is 12 points and gives 16. Zero and below
            // mean no size.
            z.Groesse = w.Wert >= 1 ? std::min(w.Wert * 0.5 * 96 / 72, 10000.0)
                                    : std::numeric_limits<double>::quiet_NaN();
        } },
        { "generator", kUeberspringen },
        { "green", [](Leser& l, Zustand& z, const Wortwert& w) {
            if (z.Ziel == kColortbl)
                l.m_gruen = w.Wert, l.m_komponenten = true;
        } },
        { "header", kUeberspringen },
        { "headerl", kUeberspringen },
        { "headerr", kUeberspringen },
        { "highlight", kHintergrund },
        { "i", [](Leser&, Zustand& z, const Wortwert& w) { z.Kursiv = w.An(); } },
        { "info", kUeberspringen },
        { "intbl", [](Leser& l, Zustand&, const Wortwert&) { l.m_inTabelle = true; } },
        { "latentstyles", kUeberspringen },
        { "ldblquote", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u201C"); } },
        { "line", [](Leser& l, Zustand&, const Wortwert&) {
            l.LoeseHoch();
            l.Inline(Neu<LineBreak>());
        } },
        { "listoverridetable", kUeberspringen },
        { "listtable", kUeberspringen },
        { "listtext", kNummerntext },
        { "lquote", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u2018"); } },
        { "ls", kListenabsatz },
        { "nosupersub", [](Leser&, Zustand& z, const Wortwert&) { z.Lage = BaselineAlignment::Baseline; } },
        { "page", kEndeAbsatz },
        { "par", kEndeAbsatz },
        { "pard", [](Leser& l, Zustand&, const Wortwert&) {
            // m_tabelleZuEnde is left alone, so a \pard between two rows does not split the table.
            l.m_ausrichtung.reset();
            l.m_einzug = l.m_zeilenabstand = l.m_mehrfach = 0;
            l.m_listenabsatz = l.m_inTabelle = false;
        } },
        { "pict", kUeberspringen },
        { "plain", [](Leser&, Zustand& z, const Wortwert&) {
            z.Fett = z.Kursiv = z.Unter = z.Durch = false;
            z.Lage = BaselineAlignment::Baseline;
            z.Groesse = std::numeric_limits<double>::quiet_NaN();
            z.Farbe = z.Hintergrund = -1;
        } },
        { "pnlvlblt", kListenabsatz },
        { "pnlvlbody", kListenabsatz },
        { "pntext", kNummerntext },
        { "qc", [](Leser& l, Zustand&, const Wortwert&) { l.m_ausrichtung = TextAusrichtung::Mitte; } },
        { "qj", [](Leser& l, Zustand&, const Wortwert&) { l.m_ausrichtung = TextAusrichtung::Blocksatz; } },
        { "ql", [](Leser& l, Zustand&, const Wortwert&) { l.m_ausrichtung = TextAusrichtung::Links; } },
        { "qr", [](Leser& l, Zustand&, const Wortwert&) { l.m_ausrichtung = TextAusrichtung::Rechts; } },
        { "rdblquote", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u201D"); } },
        { "red", [](Leser& l, Zustand& z, const Wortwert& w) {
            if (z.Ziel == kColortbl)
                l.m_rot = w.Wert, l.m_komponenten = true;
        } },
        { "row", [](Leser& l, Zustand&, const Wortwert&) {
            l.LoeseHoch();
            l.SchliesseLauf();
            l.m_absatz = nullptr;
            l.m_zeile = nullptr;
            l.m_zelle = nullptr;
        } },
        { "rquote", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\u2019"); } },
        { "rsidtbl", kUeberspringen },
        { "sect", kEndeAbsatz },
        { "sl", [](Leser& l, Zustand&, const Wortwert& w) { l.m_zeilenabstand = w.N ? Begrenzt(*w.N) : 0; } },
        { "slmult", [](Leser& l, Zustand&, const Wortwert& w) { l.m_mehrfach = w.Wert; } },
        { "strike", [](Leser&, Zustand& z, const Wortwert& w) { z.Durch = w.An(); } },
        { "stylesheet", kUeberspringen },
        { "sub", [](Leser&, Zustand& z, const Wortwert&) { z.Lage = BaselineAlignment::Subscript; } },
        { "super", [](Leser&, Zustand& z, const Wortwert&) { z.Lage = BaselineAlignment::Superscript; } },
        { "tab", [](Leser& l, Zustand&, const Wortwert&) { l.Text("\t"); } },
        { "themedata", kUeberspringen },
        { "trowd", [](Leser& l, Zustand&, const Wortwert&) { l.NeueZeile(); } },
        { "u", [](Leser& l, Zustand&, const Wortwert& w) {
            if (w.N)
                l.Unicode(*w.N);
        } },
        { "uc", [](Leser&, Zustand& z, const Wortwert& w) { z.UnicodeErsatz = w.Wert < 0 ? 0 : std::min(w.Wert, 8); } },
        { "ul", [](Leser&, Zustand& z, const Wortwert& w) { z.Unter = w.An(); } },
        { "ulnone", [](Leser&, Zustand& z, const Wortwert&) { z.Unter = false; } },
        { "xmlnstbl", kUeberspringen },
    });
    // adjacent_find looks for a neighbour that is equal or out of order. A new word put in the
    // wrong place stops the build instead of being missed by the search.
    static_assert(std::ranges::adjacent_find(kTafel, std::ranges::greater_equal {}, &Steuerwort::Name) == kTafel.end(),
        "the control words are sorted and each is there once");
    return kTafel;
}

void DokumentRtf::Leser::Wort(std::string_view w, std::optional<std::int32_t> n)
{
    const auto tafel = Steuerwoerter();
    const auto it = std::ranges::lower_bound(tafel, w, {}, &Steuerwort::Name);
    // lower_bound gives the first name not below the word, which may be another one: "bold" lands
    // on "bullet" and is passed over.
    if (it != tafel.end() && it->Name == w)
        it->Tue(*this, Oben(), Wortwert { n, n.value_or(1) });
}

std::shared_ptr<FlowDocument> DokumentRtf::Lies(std::optional<std::string_view> rtf)
{
    if (!rtf)
        throw ArgumentNullException("rtf");
    Leser leser(HtmlGekuerzt(*rtf));
    return leser.Lies();
}

}
