#include "ui/controls/text/Wortgrenzen.h"

#include "ui/text/unicode/Graphemgrenzen.h"

#include "base/GeneralCategoryTable.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Zerant::UI {

namespace {

using Global::Text::Graphemfolge;

using Starts = std::array<std::int32_t, Wortgrenzen::kFenster + 1>;

std::int32_t Laenge(std::u16string_view text) noexcept
{
    return static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t Klemme(std::u16string_view text, std::int32_t i) noexcept
{
    return std::clamp(i, 0, Laenge(text));
}

bool IstZeilenbruch(char16_t u) noexcept
{
    return u == u'\r' || u == u'\n';
}

std::int32_t Lies(std::u16string_view text, std::size_t& j) noexcept
{
    return static_cast<std::int32_t>(LiesCodepunkt(text, j));
}

// The code point that ends before text[j] (j > 0), moving j to its start.
std::int32_t LiesZurueck(std::u16string_view text, std::size_t& j) noexcept
{
    if (j >= 2 && IstTiefSurrogat(text[j - 1]) && IstHochSurrogat(text[j - 2]))
        j -= 2;
    else
        j -= 1;
    std::size_t k = j;
    return Lies(text, k);
}

// i < n.
std::int32_t Breite(std::u16string_view text, std::int32_t i) noexcept
{
    const std::size_t n = text.size();
    const char16_t u = text[std::size_t(i)];
    // Below U+0300 there are no marks, joiners or prepended characters: such
    // a pair always breaks, except CR LF.
    if (u < 0x300 && u != u'\r' && (std::size_t(i) + 1 >= n || text[std::size_t(i) + 1] < 0x300))
        return 1;
    std::size_t j = std::size_t(i);
    Graphemfolge folge(Lies(text, j));
    while (j < n) {
        std::size_t k = j;
        if (folge.Grenze(Lies(text, k)))
            break;
        j = k;
    }
    return static_cast<std::int32_t>(j - std::size_t(i));
}

// The bottom of the window a backward step looks into from p.
std::int32_t Fenster(std::int32_t p) noexcept
{
    return p > Wortgrenzen::kFenster ? p - Wortgrenzen::kFenster : 0;
}

// Backward steps count cluster starts forward from a place before p: the
// last line break within the window [w, p) (a CR LF entered at its CR), and
// without one the window's start (moved past a low surrogate there). So that
// a step does not count from the start of a long line, the counting may also
// begin at any place in between where a cluster always begins and the rules
// start afresh (Graphemfolge::SichereGrenze): from there the starts are the
// same as when counted from the line break or the window's start.
struct Abschnitt {
    std::int32_t Anfang;
    // Whether it is the window's own start (a line break or its bottom).
    bool Fensteranfang;
};

Abschnitt Abschnittsanfang(std::u16string_view text, std::int32_t oben, std::int32_t w) noexcept
{
    for (std::int32_t k = oben - 1; k >= w; --k) {
        const char16_t u = text[std::size_t(k)];
        if (IstZeilenbruch(u))
            return {u == u'\n' && k > 0 && text[std::size_t(k) - 1] == u'\r' ? k - 1 : k, true};
        if (k == w || (IstTiefSurrogat(u) && IstHochSurrogat(text[std::size_t(k) - 1])))
            continue;
        // Two code points below U+0300 that are not CR LF are of the classes
        // Other and Control.
        if (u < 0x300 && text[std::size_t(k) - 1] < 0x300)
            return {k, false};
        std::size_t vor = std::size_t(k);
        std::size_t nach = std::size_t(k);
        const std::int32_t a = LiesZurueck(text, vor);
        if (Graphemfolge::SichereGrenze(a, Lies(text, nach)))
            return {k, false};
    }
    return {w > 0 && IstTiefSurrogat(text[std::size_t(w)]) ? w + 1 : w, true};
}

// The cluster starts in [anfang, oben), counted from anfang.
std::int32_t Sammle(std::u16string_view text, std::int32_t anfang, std::int32_t oben, Starts& starts) noexcept
{
    std::int32_t anzahl = 0;
    for (std::int32_t q = anfang; q < oben && anzahl < std::int32_t(starts.size()); q += Breite(text, q))
        starts[std::size_t(anzahl++)] = q;
    return anzahl;
}

// Walks back from p over clusters of the class; the start of the run.
std::int32_t ZurueckSolange(std::u16string_view text, std::int32_t p, Zeichenklasse klasse) noexcept
{
    Starts starts;
    while (p > 0) {
        const std::int32_t w = Fenster(p);
        for (std::int32_t oben = p;; oben = p) {
            // The common case of Abschnittsanfang without the call: a code
            // unit below U+0300 after another, a cluster of its own.
            const char16_t u = text[std::size_t(oben) - 1];
            if (oben - 1 > w && u < 0x300 && !IstZeilenbruch(u) && text[std::size_t(oben) - 2] < 0x300) {
                if (Wortgrenzen::Art(text, oben - 1) != klasse)
                    return p;
                p = oben - 1;
                continue;
            }
            const Abschnitt abschnitt = Abschnittsanfang(text, oben, w);
            for (std::int32_t j = Sammle(text, abschnitt.Anfang, oben, starts) - 1; j >= 0; --j) {
                if (Wortgrenzen::Art(text, starts[std::size_t(j)]) != klasse)
                    return p;
                p = starts[std::size_t(j)];
            }
            if (abschnitt.Fensteranfang)
                break;
        }
    }
    return 0;
}

// Steps forward from p over clusters of the class.
std::int32_t VorSolange(std::u16string_view text, std::int32_t p, Zeichenklasse klasse) noexcept
{
    const std::int32_t n = Laenge(text);
    while (p < n && Wortgrenzen::Art(text, p) == klasse)
        p += Breite(text, p);
    return p;
}

}

Zeichenklasse Wortgrenzen::Von(char32_t c) noexcept
{
    if (c == U'\r' || c == U'\n')
        return Zeichenklasse::Zeilenbruch;
    if (IstLeerraum(c))
        return Zeichenklasse::Leer;
    switch (GeneralCategoryTable::Of(static_cast<std::int32_t>(c))) {
    case GeneralCategory::Lu:
    case GeneralCategory::Ll:
    case GeneralCategory::Lt:
    case GeneralCategory::Lm:
    case GeneralCategory::Lo:
    case GeneralCategory::Mn:
    case GeneralCategory::Mc:
    case GeneralCategory::Me:
    case GeneralCategory::Nd:
    case GeneralCategory::Nl:
    case GeneralCategory::No:
    case GeneralCategory::Cf:
    case GeneralCategory::Pc:
        return Zeichenklasse::Wort;
    default:
        return Zeichenklasse::Sonstiges;
    }
}

Zeichenklasse Wortgrenzen::Art(std::u16string_view text, std::int32_t i) noexcept
{
    static const auto ascii = [] {
        std::array<Zeichenklasse, 128> klassen{};
        for (char32_t c = 0; c < 128; ++c)
            klassen[c] = Von(c);
        return klassen;
    }();
    i = Klemme(text, i);
    if (i >= Laenge(text))
        return Zeichenklasse::Sonstiges;
    std::size_t j = std::size_t(i);
    if (text[j] < 128)
        return ascii[text[j]];
    return Von(static_cast<char32_t>(Lies(text, j)));
}

std::int32_t Wortgrenzen::GraphemBreite(std::u16string_view text, std::int32_t i) noexcept
{
    i = Klemme(text, i);
    return i < Laenge(text) ? Breite(text, i) : 0;
}

std::int32_t Wortgrenzen::NaechsteGrenze(std::u16string_view text, std::int32_t i) noexcept
{
    i = Klemme(text, i);
    return i < Laenge(text) ? i + Breite(text, i) : Laenge(text);
}

std::int32_t Wortgrenzen::VorigeGrenze(std::u16string_view text, std::int32_t i) noexcept
{
    const std::int32_t p = Klemme(text, i);
    if (p == 0)
        return 0;
    std::int32_t q = Abschnittsanfang(text, p, Fenster(p)).Anfang;
    for (std::int32_t weiter = q + Breite(text, q); weiter < p; weiter += Breite(text, weiter))
        q = weiter;
    return q;
}

std::int32_t Wortgrenzen::NaechstesWort(std::u16string_view text, std::int32_t i) noexcept
{
    i = Klemme(text, i);
    if (i >= Laenge(text))
        return Laenge(text);
    const Zeichenklasse klasse = Art(text, i);
    if (klasse == Zeichenklasse::Zeilenbruch)
        return i + Breite(text, i);
    if (klasse != Zeichenklasse::Leer)
        i = VorSolange(text, i, klasse);
    return VorSolange(text, i, Zeichenklasse::Leer);
}

std::int32_t Wortgrenzen::VorigesWort(std::u16string_view text, std::int32_t i) noexcept
{
    i = Klemme(text, i);
    const std::int32_t d = ZurueckSolange(text, i, Zeichenklasse::Leer);
    if (d == 0)
        return 0;
    const std::int32_t f = VorigeGrenze(text, d);
    const Zeichenklasse klasse = Art(text, f);
    if (klasse != Zeichenklasse::Zeilenbruch)
        return ZurueckSolange(text, d, klasse);
    // Over the line break only when no white space came before it; else stop
    // at the start of the line.
    return d == i ? f : d;
}

std::pair<std::int32_t, std::int32_t> Wortgrenzen::WortBei(std::u16string_view text, std::int32_t i) noexcept
{
    const std::int32_t n = Laenge(text);
    if (n == 0)
        return {0, 0};
    i = Klemme(text, i);
    std::int32_t f = VorigeGrenze(text, i == n ? n : i + 1);
    if (i < n && Art(text, f) == Zeichenklasse::Zeilenbruch)
        f = VorigeGrenze(text, f);
    const Zeichenklasse klasse = Art(text, f);
    if (klasse == Zeichenklasse::Zeilenbruch)
        return {f, f};
    return {ZurueckSolange(text, f, klasse), VorSolange(text, f, klasse)};
}

}
