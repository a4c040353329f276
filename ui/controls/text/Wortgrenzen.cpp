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
    Graphemfolge folge(static_cast<std::int32_t>(LiesCodepunkt(text, j)));
    while (j < n) {
        std::size_t k = j;
        if (folge.Grenze(static_cast<std::int32_t>(LiesCodepunkt(text, k))))
            break;
        j = k;
    }
    return static_cast<std::int32_t>(j - std::size_t(i));
}

// The cluster starts before p (0 < p <= n), counted from the last line
// break before p, or from at most kFenster units back; returns their number.
std::int32_t Sammle(std::u16string_view text, std::int32_t p, Starts& starts) noexcept
{
    const std::int32_t w = p > Wortgrenzen::kFenster ? p - Wortgrenzen::kFenster : 0;
    std::int32_t scan = -1;
    for (std::int32_t k = p - 1; k >= w; --k) {
        if (IstZeilenbruch(text[std::size_t(k)])) {
            scan = text[std::size_t(k)] == u'\n' && k > 0 && text[std::size_t(k) - 1] == u'\r' ? k - 1 : k;
            break;
        }
    }
    if (scan < 0)
        scan = w > 0 && IstTiefSurrogat(text[std::size_t(w)]) ? w + 1 : w;
    std::int32_t anzahl = 0;
    for (std::int32_t q = scan; q < p && anzahl < std::int32_t(starts.size()); q += Breite(text, q))
        starts[std::size_t(anzahl++)] = q;
    return anzahl;
}

// Walks back from p over clusters of the class; the start of the run.
std::int32_t ZurueckSolange(std::u16string_view text, std::int32_t p, Zeichenklasse klasse) noexcept
{
    Starts starts;
    while (p > 0) {
        for (std::int32_t j = Sammle(text, p, starts) - 1; j >= 0; --j) {
            if (Wortgrenzen::Art(text, starts[std::size_t(j)]) != klasse)
                return p;
            p = starts[std::size_t(j)];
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
    i = Klemme(text, i);
    if (i >= Laenge(text))
        return Zeichenklasse::Sonstiges;
    std::size_t j = std::size_t(i);
    return Von(LiesCodepunkt(text, j));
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
    Starts starts;
    return starts[std::size_t(Sammle(text, p, starts) - 1)];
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
