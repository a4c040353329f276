/*
 * Reads CSS text from "style" attributes into an HtmlStil or into single values. Deklarationen
 * splits an attribute into names and values; AusStilattribut collects the six it knows in one pass
 * and applies them to a copy of the current style, mostly through the parsers in HtmlWerte.
 * Parsers for colours, sizes and numbers answer unreadable text with null or none, and colour and
 * size then keep what the style had. The number parsers accept a text only when all of it is a
 * number.
 */
#include "ui/controls/text/codecs/HtmlStil.h"

#include "base/RecordText.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace Zerant::UI {

namespace {

// Takes the vertical tab as well, unlike the scanner's function of the same name.
bool Leerraum(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view OhneLeerraum(std::string_view text) noexcept
{
    while (!text.empty() && Leerraum(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Leerraum(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls f(name, value) for each declaration of a "style" attribute, both
// trimmed, until it returns true.
template <typename F>
void Deklarationen(std::string_view style, F&& f)
{
    while (!style.empty()) {
        const std::size_t ende = std::min(style.find(';'), style.size());
        const std::string_view teil = style.substr(0, ende);
        style = ende == style.size() ? std::string_view() : style.substr(ende + 1);
        // The search starts at 1, so a name needs at least one character: ":red" is skipped.
        // Further colons stay in the value.
        const std::size_t doppelpunkt = teil.find(':', 1);
        if (teil.empty() || doppelpunkt == std::string_view::npos)
            continue;
        if (f(Trimme(teil.substr(0, doppelpunkt)), Trimme(teil.substr(doppelpunkt + 1))))
            return;
    }
}

// zeichen is a set, not a suffix: trailing characters are removed for as long as they occur in it,
// in whatever order.
std::string_view OhneEnde(std::string_view text, std::string_view zeichen) noexcept
{
    while (!text.empty() && zeichen.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

// Knows small letters only; Farbe lowers the text before it gets here.
int HexWert(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Pulls a channel into range instead of refusing it, so "rgb(300, -5, 0)" gives 255, 0, 0.
std::uint8_t Kanal(std::int32_t wert) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(wert, 0, 255));
}

std::shared_ptr<const Graphics::SolidColorBrush> Pinsel(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, r, g, b });
}

std::shared_ptr<const Graphics::SolidColorBrush> Hexfarbe(std::string_view ziffern)
{
    int w[6];
    if (ziffern.size() != 3 && ziffern.size() != 6)
        return nullptr;
    // Three digits are doubled into six: "#1af" reads the indices 0, 0, 1, 1, 2, 2 and gives 11,
    // aa, ff.
    for (std::size_t i = 0; i < 6; ++i) {
        w[i] = HexWert(ziffern[ziffern.size() == 3 ? i / 2 : i]);
        if (w[i] < 0)
            return nullptr;
    }
    return Pinsel(static_cast<std::uint8_t>(w[0] * 16 + w[1]), static_cast<std::uint8_t>(w[2] * 16 + w[3]),
        static_cast<std::uint8_t>(w[4] * 16 + w[5]));
}

std::shared_ptr<const Graphics::SolidColorBrush> Rgb(std::string_view innen)
{
    std::int32_t k[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t komma = innen.find(',');
        // The first two numbers need a comma behind them and the third must have none, so two or
        // four values are refused.
        if ((komma == std::string_view::npos) != (i == 2))
            return nullptr;
        const auto wert = HtmlWerte::Ganzzahl(Trimme(innen.substr(0, komma)));
        if (!wert)
            return nullptr;
        k[i] = *wert;
        innen = komma == std::string_view::npos ? std::string_view() : innen.substr(komma + 1);
    }
    return Pinsel(Kanal(k[0]), Kanal(k[1]), Kanal(k[2]));
}

// A named colour. Farbe compares against lowered text, so the names in the table must be lower
// case.
struct Name {
    std::string_view Name;
    std::uint8_t R, G, B;
};
constexpr Name kNamen[] = { { "black", 0, 0, 0 }, { "white", 255, 255, 255 }, { "red", 255, 0, 0 },
    { "green", 0, 128, 0 }, { "blue", 0, 0, 255 }, { "yellow", 255, 255, 0 }, { "orange", 255, 165, 0 },
    { "purple", 128, 0, 128 }, { "gray", 128, 128, 128 }, { "grey", 128, 128, 128 } };

}

std::string HtmlStil::ToString() const
{
    return RecordText("Stil")
        .Feld("Gewicht", Gewicht)
        .Feld("Kursiv", Kursiv)
        .Feld("Linien", Linien)
        .Feld("Farbe", Farbe)
        .Feld("Familie", Familie)
        .Feld("Groesse", Groesse)
        .Feld("Lage", Lage)
        .Feld("Verweis", Verweis)
        .Feld("Vorformatiert", Vorformatiert)
        .Str();
}

// Falls back to a copy of this style when the attribute sets nothing known. A caller that must
// tell the two cases apart uses AusStilattribut.
HtmlStil HtmlStil::MitStilattribut(std::string_view style) const
{
    auto s = AusStilattribut(style);
    return s ? std::move(*s) : *this;
}

// None means that not one of the six names occurs, even if others do. A known name with an
// unreadable value still gives a style.
std::optional<HtmlStil> HtmlStil::AusStilattribut(std::string_view style) const
{
    if (style.empty())
        return std::nullopt;
    // One pass over the declarations; the first of each name counts.
    constexpr std::string_view kNamen[]
        = { "font-weight", "font-style", "text-decoration", "color", "font-family", "font-size" };
    // werte[i] belongs to kNamen[i], and the blocks below use the indices as bare numbers, so
    // reordering the names would mix up the properties.
    std::optional<std::string_view> werte[std::size(kNamen)];
    Deklarationen(style, [&](std::string_view name, std::string_view wert) {
        for (std::size_t i = 0; i < std::size(kNamen); ++i) {
            if (!werte[i] && GleichOhneAsciiFall(name, kNamen[i])) {
                werte[i] = wert;
                break;
            }
        }
        // Goes on to the last declaration, since later ones may bring other names.
        return false;
    });
    if (std::none_of(std::begin(werte), std::end(werte), [](const auto& w) { return w.has_value(); }))
        return std::nullopt;
    // Starts from this style, so properties the attribute does not name are inherited.
    std::optional<HtmlStil> ergebnis = *this;
    HtmlStil& s = *ergebnis;
    if (const auto& wert = werte[0]) {
        const std::string w = AsciiKlein(*wert);
        // A whole number is held within 1 to 1000, so "600" stays and "1200" becomes 1000. Other
        // words, "normal" and "lighter" among them, give 400.
        if (w == "bold" || w == "bolder") {
            s.Gewicht = 700;
        } else if (const auto zahl = HtmlWerte::Ganzzahl(w)) {
            s.Gewicht = std::clamp(*zahl, 1, 1000);
        } else {
            s.Gewicht = 400;
        }
    }
    if (const auto& wert = werte[1]) {
        const std::string w = AsciiKlein(*wert);
        // Any other value, "normal" included, switches italics off rather than keeping the
        // inherited state.
        s.Kursiv = static_cast<std::uint8_t>(w == "italic" || w == "oblique" ? 1 : 0);
    }
    if (const auto& wert = werte[2]) {
        const std::string w = AsciiKlein(*wert);
        // Linien is a set of bits, so "underline line-through" sets both and adds 3. Bits are only
        // added here: "none" leaves the inherited lines as they are.
        if (w.find("underline") != std::string::npos)
            s.Linien |= 1;
        if (w.find("line-through") != std::string::npos)
            s.Linien |= 2;
    }
    if (const auto& wert = werte[3]) {
        if (auto farbe = HtmlWerte::Farbe(*wert))
            s.Farbe = std::move(farbe);
    }
    // Familie has no failure value, so its result replaces the inherited family even when it is
    // empty.
    if (const auto& wert = werte[4])
        s.Familie = HtmlWerte::Familie(*wert);
    if (const auto& wert = werte[5]) {
        if (const auto groesse = HtmlWerte::Groesse(*wert))
            s.Groesse = groesse;
    }
    return ergebnis;
}

namespace HtmlWerte {

std::optional<std::string_view> StilWert(std::string_view style, std::string_view name) noexcept
{
    std::optional<std::string_view> ergebnis;
    Deklarationen(style, [&](std::string_view n, std::string_view wert) {
        if (!GleichOhneAsciiFall(n, name))
            return false;
        // The first match counts and ends the walk. The result is a view, so the text behind style
        // must outlive it.
        ergebnis = wert;
        return true;
    });
    return ergebnis;
}

std::shared_ptr<const Graphics::SolidColorBrush> Farbe(std::string_view text)
{
    const std::string t = AsciiKlein(Trimme(text));
    const std::string_view v = t;
    if (v.empty())
        return nullptr;
    if (v[0] == '#')
        return Hexfarbe(v.substr(1));
    // Cuts off "rgb(" and ")", five characters in all: "rgb(1,2,3)" has ten and leaves "1,2,3".
    if (v.starts_with("rgb(") && v.ends_with(")") && v.size() >= 5)
        return Rgb(v.substr(4, v.size() - 5));
    for (const Name& n : kNamen) {
        if (n.Name == v)
            return Pinsel(n.R, n.G, n.B);
    }
    return nullptr;
}

std::optional<std::int32_t> Ganzzahl(std::string_view text) noexcept
{
    text = OhneLeerraum(text);
    // from_chars accepts no leading plus, so one is removed here; a second one is refused below.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text[0] == '+')
        return std::nullopt;
    std::int32_t wert = 0;
    const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    // Both tests are needed: fehler reports missing digits and overflow, while ende catches a
    // remainder such as the "px" in "12px".
    if (fehler != std::errc() || ende != text.data() + text.size())
        return std::nullopt;
    return wert;
}

std::optional<double> Zahl(std::string_view text) noexcept
{
    text = OhneLeerraum(text);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text[0] == '+')
        return std::nullopt;
    double wert = 0;
    const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    // from_chars also reads "inf" and "nan" as numbers, which isfinite turns away.
    if (fehler != std::errc() || ende != text.data() + text.size() || !std::isfinite(wert))
        return std::nullopt;
    return wert;
}

std::optional<double> Groesse(std::string_view text) noexcept
{
    const std::string t = AsciiKlein(Trimme(text));
    // "12pt" splits into "12" and "pt" and gives 12 * 4 / 3 = 16; "1.5em" gives 24; a bare number
    // counts as pixels. Other units, as in "80%" or "1rem", leave a character on the number, and
    // Zahl refuses it.
    const std::string_view zahl = OhneEnde(t, "pxtem");
    const std::string_view einheit = std::string_view(t).substr(zahl.size());
    auto wert = Zahl(zahl);
    if (!wert)
        return std::nullopt;
    if (einheit.ends_with("pt"))
        *wert *= 4.0 / 3.0;
    else if (einheit.ends_with("em"))
        *wert *= 16;
    // Tested after the conversion, so the limit holds for pixels: "8000pt" would be about 10667
    // and is refused.
    if (!(*wert > 0 && *wert <= 10'000))
        return std::nullopt;
    return wert;
}

std::optional<double> Laenge(std::string_view text) noexcept
{
    const std::string t = AsciiKlein(Trimme(text));
    const std::string_view v = t;
    double faktor;
    // Unlike in Groesse a unit is required, so even a bare "0" gives none; negative lengths are
    // allowed.
    if (v.ends_with("px"))
        faktor = 1;
    else if (v.ends_with("pt"))
        faktor = 4.0 / 3.0;
    else
        return std::nullopt;
    const auto wert = Zahl(v.substr(0, v.size() - 2));
    // A huge number of points can overflow to infinity in the product, which the clamp below would
    // otherwise turn into an ordinary length.
    if (!wert || !std::isfinite(*wert * faktor))
        return std::nullopt;
    // Lengths out of range are cut, not refused: "-200000px" gives -100000.
    return std::clamp(*wert * faktor, -100'000.0, 100'000.0);
}

std::optional<double> Pixel(std::string_view text) noexcept
{
    // The unit is optional: "120px" loses its "x", then its "p", and reads like "120". Zero and
    // negative values give none.
    const auto wert = Zahl(OhneEnde(OhneEnde(Trimme(text), "x"), "p"));
    if (!wert || !(*wert > 0 && *wert <= 10'000))
        return std::nullopt;
    return wert;
}

std::string Familie(std::string_view text)
{
    // Only the first family of the list counts: '"My Font", serif' gives My Font without its
    // quotes.
    const std::string_view erste = Trimme(text.substr(0, std::min(text.find(','), text.size())));
    std::size_t anfang = 0;
    std::size_t ende = erste.size();
    // Each end is stripped on its own, and the bounds cannot cross, so a text of nothing but
    // quotes gives an empty name.
    while (anfang < ende && (erste[anfang] == '"' || erste[anfang] == '\''))
        ++anfang;
    while (ende > anfang && (erste[ende - 1] == '"' || erste[ende - 1] == '\''))
        --ende;
    return std::string(erste.substr(anfang, ende - anfang));
}

double FontGroesse(std::int32_t size) noexcept
{
    constexpr double kGroessen[] = { 10, 13, 16, 18, 24, 32, 48 };
    // The clamp keeps the index inside the table: 0 gives 10 like size 1, and 9 gives 48 like size
    // 7.
    return kGroessen[std::clamp(size, 1, 7) - 1];
}

}

}
