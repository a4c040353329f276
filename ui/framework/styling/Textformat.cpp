/*
 * Formats one value with a composite pattern such as "{0:N2}", using C#-style number formats with
 * a point for decimals and commas for groups. Formatiere copies the literal text and hands each
 * item's format to Element, which reads the value into a Zahl and lets Zahlformat choose the
 * notation. A malformed pattern or unsupported format yields nullopt, which is passed up to the
 * caller instead of partial text. Zusammengesetzt turns a bare format into such a pattern
 * beforehand.
 */
#include "ui/framework/styling/Textformat.h"

#include "base/Exception.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

constexpr int kMaxGenauigkeit = 99;

// Integers keep their magnitude apart from the double, so large 64-bit values print without
// rounding; floating values fill only wert.
struct Zahl {
    bool ganz = false;
    bool negativ = false;
    std::uint64_t betrag = 0;
    // Two's complement in the value's own width, for X.
    std::uint64_t bits = 0;
    double wert = 0;
};

template <typename T>
bool Lies(const Objekt& o, Zahl& z)
{
    const T* w = o.Als<T>();
    if (w == nullptr)
        return false;
    if constexpr (std::is_floating_point_v<T>) {
        z.wert = static_cast<double>(*w);
    } else {
        z.ganz = true;
        z.wert = static_cast<double>(*w);
        if constexpr (std::is_signed_v<T>) {
            z.negativ = *w < 0;
            // Negated in unsigned arithmetic, because negating the smallest signed value would
            // overflow: for an int8 of -128, 0 minus the wrapped value gives 128.
            z.betrag = z.negativ ? 0 - static_cast<std::uint64_t>(*w) : static_cast<std::uint64_t>(*w);
            // Converted at its own width first, so an int32 of -1 shows as FFFFFFFF under X and
            // not as sixteen digits.
            z.bits = static_cast<std::make_unsigned_t<T>>(*w);
        } else {
            z.betrag = *w;
            z.bits = *w;
        }
    }
    return true;
}

bool AlsZahl(const Objekt& o, Zahl& z)
{
    return Lies<double>(o, z) || Lies<float>(o, z) || Lies<std::int32_t>(o, z) || Lies<std::int64_t>(o, z)
        || Lies<std::uint32_t>(o, z) || Lies<std::uint64_t>(o, z) || Lies<std::int16_t>(o, z)
        || Lies<std::uint16_t>(o, z) || Lies<std::uint8_t>(o, z) || Lies<std::int8_t>(o, z);
}

// Commas between groups of three digits of the integer part.
std::string Gruppiere(const std::string& ziffern)
{
    const std::size_t punkt = ziffern.find('.');
    const std::size_t ende = punkt == std::string::npos ? ziffern.size() : punkt;
    std::string out;
    for (std::size_t i = 0; i < ende; ++i) {
        // Counts the digits left before the point: "1234567.5" has ende 7, so commas go before
        // positions 1 and 4, giving "1,234,567.5".
        if (i > 0 && (ende - i) % 3 == 0)
            out += ',';
        out += ziffern[i];
    }
    out.append(ziffern, ende, std::string::npos);
    return out;
}

std::string Besonders(double w)
{
    if (std::isnan(w))
        return "NaN";
    return w > 0 ? "Infinity" : "-Infinity";
}

// C#-style exponent: sign and at least `stellen` digits.
std::string Exponent(int e, int stellen)
{
    return fmt::format("{}{:0{}}", e < 0 ? '-' : '+', std::abs(e), stellen);
}

std::string Wissenschaftlich(double w, int genau, char e, int stellen)
{
    std::string s = fmt::format("{:.{}e}", w, genau);
    const std::size_t pos = s.find('e');
    // fmt writes at least two exponent digits, so the exponent is parsed and written anew:
    // 12345.678 with two decimals is "1.23e+04" and becomes "1.23E+004" with three exponent
    // digits.
    const int exp = std::stoi(s.substr(pos + 1));
    return s.substr(0, pos) + e + Exponent(exp, stellen);
}

// A negative genau means no precision was given: integers print all digits and other values their
// shortest form. Otherwise it counts significant digits, with 0 taken as 15.
std::string Allgemein(const Zahl& z, int genau, bool gross)
{
    if (z.ganz && genau < 0)
        return (z.negativ ? "-" : "") + std::to_string(z.betrag);
    const double w = z.wert;
    if (!std::isfinite(w))
        return Besonders(w);
    if (genau < 0) {
        // The shortest text that reads back as the same value.
        std::string s = fmt::format("{}", w);
        const std::size_t pos = s.find('e');
        if (pos == std::string::npos)
            return s;
        return s.substr(0, pos) + (gross ? 'E' : 'e') + Exponent(std::stoi(s.substr(pos + 1)), 2);
    }
    const int p = genau == 0 ? 15 : genau;
    // Also catches negative zero, which therefore loses its sign here.
    if (w == 0)
        return "0";
    // The exponent is read after rounding to p digits, since rounding can raise it: 9.99 with two
    // digits becomes 1.0e+01, so the result is "10".
    const std::string e = fmt::format("{:.{}e}", w, p - 1);
    const int exp = std::stoi(e.substr(e.find('e') + 1));
    std::string s;
    // Exponent notation is used when the integer part needs more than p digits or the value is
    // very small. With p = 3, 1234.5 gives "1.23E+03"; 0.00001 stays fixed, 0.000001 becomes
    // "1E-06".
    if (exp >= p || exp < -5) {
        s = Wissenschaftlich(w, p - 1, gross ? 'E' : 'e', 2);
        const std::size_t pos = s.find(gross ? 'E' : 'e');
        std::string mantisse = s.substr(0, pos);
        if (mantisse.find('.') != std::string::npos) {
            while (mantisse.back() == '0')
                mantisse.pop_back();
            if (mantisse.back() == '.')
                mantisse.pop_back();
        }
        return mantisse + s.substr(pos);
    }
    s = fmt::format("{:.{}f}", w, std::max(0, p - 1 - exp));
    // Zeros are cut only behind a point; without this check "100" would shrink to "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::optional<std::string> Zahlformat(const Zahl& z, char art, int genau)
{
    const bool gross = art >= 'A' && art <= 'Z';
    // Setting this bit lowers an ASCII letter; Element lets nothing but letters through.
    switch (art | 0x20) {
    case 'd': {
        if (!z.ganz)
            return std::nullopt;
        // The precision is a minimum digit count and the sign stays outside it: -5 under D3 is
        // "-005".
        return (z.negativ ? "-" : "") + fmt::format("{:0{}}", z.betrag, std::max(genau, 0));
    }
    case 'x': {
        if (!z.ganz)
            return std::nullopt;
        return gross ? fmt::format("{:0{}X}", z.bits, std::max(genau, 0))
                     : fmt::format("{:0{}x}", z.bits, std::max(genau, 0));
    }
    case 'f':
    case 'n':
    case 'p': {
        double w = z.wert;
        if (!std::isfinite(w))
            return Besonders(w);
        // Percent scales the double, so integers take the floating path as well.
        if ((art | 0x20) == 'p')
            w *= 100;
        const int stellen = genau < 0 ? 2 : genau;
        // Whole numbers keep every digit, also beyond a double's precision.
        std::string s = z.ganz && (art | 0x20) != 'p'
            ? std::to_string(z.betrag) + (stellen > 0 ? "." + std::string(static_cast<std::size_t>(stellen), '0') : "")
            : fmt::format("{:.{}f}", std::fabs(w), stellen);
        // s has no sign yet. Grouping "-123456" would count the minus as a digit and give
        // "-,123,456".
        if ((art | 0x20) != 'f')
            s = Gruppiere(s);
        // No minus for a value that rounds to zero.
        const bool minus = (z.ganz ? z.negativ : std::signbit(w)) && s.find_first_not_of("0.,") != std::string::npos;
        s = (minus ? "-" : "") + s;
        if ((art | 0x20) == 'p')
            s += " %";
        return s;
    }
    case 'e': {
        if (!std::isfinite(z.wert))
            return Besonders(z.wert);
        return Wissenschaftlich(z.wert, genau < 0 ? 6 : genau, gross ? 'E' : 'e', 3);
    }
    case 'g':
        return Allgemein(z, genau, gross);
    default:
        return std::nullopt;
    }
}

// The text of the one argument under a format item's format.
std::optional<std::string> Element(const Objekt& wert, std::string_view format)
{
    Zahl z;
    if (!AlsZahl(wert, z)) {
        // Only numbers take formats; other values show as they are.
        return wert.ToString();
    }
    if (format.empty())
        return Allgemein(z, -1, true);
    const char art = format[0];
    // Only a standard format letter is accepted; custom patterns such as "0.00" yield nullopt.
    if (!((art >= 'A' && art <= 'Z') || (art >= 'a' && art <= 'z')))
        return std::nullopt;
    // Stays -1 without digits, so "F" gets its default of two decimals while "F0" gets none.
    int genau = -1;
    if (format.size() > 1) {
        if (format.size() > 3)
            return std::nullopt;
        genau = 0;
        for (char c : format.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            genau = genau * 10 + (c - '0');
        }
        if (genau > kMaxGenauigkeit)
            return std::nullopt;
    }
    return Zahlformat(z, art, genau);
}

}

std::string Textformat::Zusammengesetzt(const std::string* format)
{
    if (format == nullptr)
        throw ArgumentNullException("format");
    // Text without an opening brace is taken as a bare format: "N2" becomes "{0:N2}".
    if (format->find('{') == std::string::npos)
        return "{0:" + *format + "}";
    return *format;
}

// For example, "Sum: {0:N2}" with 1234.5 gives "Sum: 1,234.50".
std::optional<std::string> Textformat::Formatiere(std::string_view muster, const Objekt& wert)
{
    std::string out;
    std::size_t i = 0;
    const std::size_t n = muster.size();
    while (i < n) {
        const char c = muster[i];
        // A closing brace in literal text must be doubled; a single one makes the pattern invalid.
        if (c == '}') {
            if (i + 1 < n && muster[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && muster[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // A format item: the index 0 (leading blanks allowed), then ":" and
        // the format up to "}".
        std::size_t j = i + 1;
        while (j < n && muster[j] == ' ')
            ++j;
        std::size_t ziffern = 0;
        bool nurNull = true;
        while (j < n && muster[j] >= '0' && muster[j] <= '9') {
            nurNull = nurNull && muster[j] == '0';
            ++j;
            ++ziffern;
        }
        // There is one argument, so the index must be zero: "{0}" and "{00}" pass, "{}" and "{1}"
        // do not.
        if (ziffern == 0 || !nurNull)
            return std::nullopt;
        while (j < n && muster[j] == ' ')
            ++j;
        std::string_view format;
        if (j < n && muster[j] == ':') {
            const std::size_t anfang = j + 1;
            // The format ends at the first brace of either kind, so an opening brace inside it is
            // refused.
            const std::size_t ende = muster.find_first_of("{}", anfang);
            if (ende == std::string_view::npos || muster[ende] != '}')
                return std::nullopt;
            format = muster.substr(anfang, ende - anfang);
            j = ende;
        }
        // Also rejects an alignment as in "{0,8}", because the comma is neither a colon nor the
        // closing brace.
        if (j >= n || muster[j] != '}')
            return std::nullopt;
        const std::optional<std::string> text = Element(wert, format);
        if (!text)
            return std::nullopt;
        out += *text;
        i = j + 1;
    }
    return out;
}

}
