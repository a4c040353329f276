#include "base/HtmlZeichen.h"

#include "base/Utf.h"

#include <algorithm>
#include <vector>

namespace Zerant {

namespace {

// A named reference is at most 32 characters before its optional ";".
constexpr std::size_t kNameHoechstens = 32;

bool Ziffer(char c, bool hex) noexcept
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

int ZiffernWert(char c) noexcept
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool EndetName(char c) noexcept
{
    return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == '#' || c == ';';
}

void HaengeNummerAn(std::string& out, char32_t nummer, bool zuGross)
{
    const auto* ersatzEnde = Detail::kHtmlErsatz + Detail::kHtmlErsatzAnzahl;
    const auto* ersatz = std::lower_bound(Detail::kHtmlErsatz, ersatzEnde, nummer,
        [](const Detail::HtmlNummerEintrag& e, char32_t n) { return e.Nummer < n; });
    if (!zuGross && ersatz != ersatzEnde && ersatz->Nummer == nummer) {
        out += ersatz->Wert;
        return;
    }
    if (zuGross || IstSurrogat(nummer) || nummer > 0x10FFFF) {
        AnhaengenUtf8(out, 0xFFFD);
        return;
    }
    if (std::binary_search(Detail::kHtmlVerworfen, Detail::kHtmlVerworfen + Detail::kHtmlVerworfenAnzahl, nummer))
        return;
    AnhaengenUtf8(out, nummer);
}

// text[i] is the "#" after "&"; returns the end of the reference, or i when
// none starts here.
std::size_t Nummer(std::string_view text, std::size_t i, std::string& out)
{
    std::size_t j = i + 1;
    const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
    if (hex)
        ++j;
    const std::size_t anfang = j;
    char32_t nummer = 0;
    bool zuGross = false;
    while (j < text.size() && Ziffer(text[j], hex)) {
        // Past U+10FFFF the value no longer matters; stop before it overflows.
        if (!zuGross)
            nummer = nummer * (hex ? 16 : 10) + static_cast<char32_t>(ZiffernWert(text[j]));
        zuGross = zuGross || nummer > 0x10FFFF;
        ++j;
    }
    if (j == anfang)
        return i;
    if (j < text.size() && text[j] == ';')
        ++j;
    HaengeNummerAn(out, nummer, zuGross);
    return j;
}

// text[i] is the first character after "&"; returns the end of the
// reference, or i when none starts here. The longest name of the table that
// begins the run counts, as HTML5 reads references in text.
std::size_t Name(std::string_view text, std::size_t i, std::string& out)
{
    std::vector<std::size_t> grenzen; // the end of each character of the run
    std::size_t j = i;
    while (j < text.size() && grenzen.size() < kNameHoechstens && !EndetName(text[j])) {
        LiesCodepunkt(text, j);
        grenzen.push_back(j);
    }
    if (grenzen.empty())
        return i;
    if (j < text.size() && text[j] == ';')
        grenzen.push_back(++j);
    if (const auto wert = HtmlZeichenName(text.substr(i, grenzen.back() - i))) {
        out += *wert;
        return grenzen.back();
    }
    for (std::size_t n = grenzen.size() - 1; n >= 2; --n) {
        if (const auto wert = HtmlZeichenName(text.substr(i, grenzen[n - 1] - i))) {
            out += *wert;
            return grenzen[n - 1];
        }
    }
    return i;
}

}

std::optional<std::string_view> HtmlZeichenName(std::string_view name) noexcept
{
    const auto* ende = Detail::kHtmlNamen + Detail::kHtmlNamenAnzahl;
    const auto* e = std::lower_bound(Detail::kHtmlNamen, ende, name,
        [](const Detail::HtmlZeichenEintrag& a, std::string_view b) { return a.Name < b; });
    if (e != ende && e->Name == name)
        return e->Wert;
    return std::nullopt;
}

std::string HtmlZeichenEntschluesseln(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos || amp + 1 == text.size()) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, amp - i);
        const std::size_t nach = amp + 1;
        const std::size_t ende = text[nach] == '#' ? Nummer(text, nach, out) : Name(text, nach, out);
        if (ende == nach) {
            out += '&';
            i = nach;
        } else {
            i = ende;
        }
    }
    return out;
}

}
