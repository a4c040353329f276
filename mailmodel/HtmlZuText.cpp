// HTML to plain text in linear passes. Each pass does what one pattern
// would (the head, style and script elements; line breaks; the remaining
// tags), but outside HTML can make backtracking patterns quadratic, so the
// passes scan once and remember what they found ahead.

#include "mailmodel/PstAblage.h"

#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"
#include "base/HtmlZeichen.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <array>
#include <optional>

namespace Zerant::Mail::Modell {

namespace {

constexpr std::size_t kKeins = std::string_view::npos;

bool BeginntMit(std::string_view text, std::size_t at, std::string_view wort) noexcept
{
    return at <= text.size() && text.size() - at >= wort.size()
        && GleichOhneAsciiFall(text.substr(at, wort.size()), wort);
}

// The next ">" at or after a position; positions only grow, so the search
// as a whole reads the text once.
class NaechstesGroesser {
public:
    explicit NaechstesGroesser(std::string_view text) : m_text(text) {}
    std::size_t Ab(std::size_t at)
    {
        // No ">" lies between the last search's start and what it found.
        if (!m_gesucht || (m_gefunden != kKeins && m_gefunden < at)) {
            m_gefunden = m_text.find('>', at);
            m_gesucht = true;
        }
        return m_gefunden;
    }

private:
    std::string_view m_text;
    bool m_gesucht = false;
    std::size_t m_gefunden = kKeins;
};

// White space as patterns' \s knows it (the White_Space characters).
std::size_t NachLeerraum(std::string_view text, std::size_t at)
{
    while (at < text.size()) {
        std::size_t weiter = at;
        if (!IstLeerraum(LiesCodepunkt(text, weiter)))
            break;
        at = weiter;
    }
    return at;
}

// A word character of patterns' \b: letters, non-spacing marks, decimal
// digits and connector punctuation.
bool IstWortzeichen(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return false;
    const auto c = static_cast<std::int32_t>(LiesCodepunkt(text, at));
    const GeneralCategory art = GeneralCategoryTable::Of(c);
    return GeneralCategoryTable::IstBuchstabe(c) || art == GeneralCategory::Mn || art == GeneralCategory::Nd
        || art == GeneralCategory::Pc;
}

// Pass 1: "<(head|style|script)[^>]*>.*?</\1\s*>", ignoring case, "."
// matching line ends, removed.
std::string OhneUnsichtbares(std::string_view text)
{
    static constexpr std::array<std::string_view, 3> kNamen { "head", "style", "script" };
    // Per name the position from which on no closing tag follows.
    std::array<std::size_t, 3> ohneEnde { kKeins, kKeins, kKeins };
    NaechstesGroesser groesser(text);
    std::string out;
    out.reserve(text.size());
    std::size_t kopiert = 0;
    std::size_t i = text.find('<');
    while (i != kKeins) {
        std::size_t weiter = i + 1;
        for (std::size_t n = 0; n < kNamen.size(); ++n) {
            if (!BeginntMit(text, i + 1, kNamen[n]))
                continue;
            const std::size_t auf = groesser.Ab(i + 1 + kNamen[n].size());
            if (auf == kKeins || (ohneEnde[n] != kKeins && auf >= ohneEnde[n]))
                break;
            for (std::size_t z = text.find("</", auf + 1); z != kKeins; z = text.find("</", z + 1)) {
                if (!BeginntMit(text, z + 2, kNamen[n]))
                    continue;
                const std::size_t ende = NachLeerraum(text, z + 2 + kNamen[n].size());
                if (ende < text.size() && text[ende] == '>') {
                    out.append(text, kopiert, i - kopiert);
                    kopiert = ende + 1;
                    weiter = ende + 1;
                    break;
                }
            }
            if (weiter == i + 1)
                ohneEnde[n] = auf;
            break;
        }
        i = text.find('<', weiter);
    }
    out.append(text, kopiert);
    return out;
}

// Pass 2: "<(br|/p|/div|/tr|/li|/h[1-6])\b[^>]*>", ignoring case, as one
// line feed.
std::string MitUmbruechen(std::string_view text)
{
    static constexpr std::array<std::string_view, 5> kNamen { "br", "/p", "/div", "/tr", "/li" };
    NaechstesGroesser groesser(text);
    std::string out;
    out.reserve(text.size());
    std::size_t kopiert = 0;
    for (std::size_t i = text.find('<'); i != kKeins; i = text.find('<', i + 1)) {
        std::size_t nach = kKeins;
        for (std::string_view name : kNamen)
            if (BeginntMit(text, i + 1, name))
                nach = i + 1 + name.size();
        if (nach == kKeins && BeginntMit(text, i + 1, "/h") && i + 3 < text.size() && text[i + 3] >= '1'
            && text[i + 3] <= '6')
            nach = i + 4;
        if (nach == kKeins || IstWortzeichen(text, nach))
            continue;
        const std::size_t ende = groesser.Ab(nach);
        if (ende == kKeins)
            continue;
        out.append(text, kopiert, i - kopiert);
        out += '\n';
        kopiert = ende + 1;
        i = ende;
    }
    out.append(text, kopiert);
    return out;
}

// Pass 3: "<[^>]+>" removed.
std::string OhneAuszeichnung(std::string_view text)
{
    NaechstesGroesser groesser(text);
    std::string out;
    out.reserve(text.size());
    std::size_t kopiert = 0;
    for (std::size_t i = text.find('<'); i != kKeins; i = text.find('<', i + 1)) {
        const std::size_t ende = groesser.Ab(i + 1);
        if (ende == kKeins)
            break;
        if (ende == i + 1)
            continue;
        out.append(text, kopiert, i - kopiert);
        kopiert = ende + 1;
        i = ende;
    }
    out.append(text, kopiert);
    return out;
}

// Passes 5 to 7: no-break spaces as blanks, every line trimmed, runs of
// three or more line feeds as two.
std::string Zeilen(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t leereFolge = 0; // line feeds written in a row
    std::size_t i = 0;
    while (true) {
        std::size_t ende = text.find('\n', i);
        const bool letzte = ende == kKeins;
        if (letzte)
            ende = text.size();
        std::string zeile;
        zeile.reserve(ende - i);
        for (std::size_t j = i; j < ende; ++j) {
            if (text[j] == '\xC2' && j + 1 < ende && text[j + 1] == '\xA0') {
                zeile += ' ';
                ++j;
            } else {
                zeile += text[j];
            }
        }
        const std::string_view getrimmt = Trimme(std::string_view(zeile));
        out += getrimmt;
        if (!getrimmt.empty())
            leereFolge = 0;
        if (letzte)
            break;
        if (leereFolge < 2)
            out += '\n';
        ++leereFolge;
        i = ende + 1;
    }
    return std::string(Trimme(std::string_view(out)));
}

}

std::string PstAblage::HtmlZuText(const std::optional<std::string>& html)
{
    if (!html)
        throw ArgumentNullException("html");
    return Zeilen(HtmlZeichenEntschluesseln(OhneAuszeichnung(MitUmbruechen(OhneUnsichtbares(*html)))));
}

}
