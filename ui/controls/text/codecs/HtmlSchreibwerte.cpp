/*
 * Builds the text forms for markup: escaped characters and two number forms. Maskiere appends to a
 * string the caller owns, and Maskiert wraps it to return a fresh one. Kurzform and Hundertstel
 * both print the value in scientific notation, take that apart into digits and a decimal exponent,
 * and lay the digits out by hand. Hundertstel leaves NaN and the infinities to Kurzform.
 */
#include "ui/controls/text/codecs/HtmlSchreibwerte.h"

#include "base/Utf.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

namespace Zerant::UI::HtmlWerte {

void Maskiere(std::string& aus, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            ++i;
            switch (c) {
            case '&':
                aus += "&amp;";
                break;
            case '<':
                aus += "&lt;";
                break;
            case '>':
                aus += "&gt;";
                break;
            case '"':
                aus += "&quot;";
                break;
            case '\'':
                aus += "&#39;";
                break;
            default:
                aus += c;
            }
            continue;
        }
        const std::size_t anfang = i;
        const char32_t z = LiesCodepunkt(text, i);
        // U+00E9 becomes "&#233;", while U+20AC is copied as it stands. U+FFFD is written anew,
        // because the source bytes behind it may be a broken sequence.
        if ((z >= 0xA0 && z <= 0xFF) || z > 0xFFFF)
            aus += fmt::format("&#{};", static_cast<std::uint32_t>(z));
        else if (z == 0xFFFD)
            AnhaengenUtf8(aus, z);
        else
            aus.append(text.substr(anfang, i - anfang));
    }
}

std::string Maskiert(std::string_view text)
{
    std::string aus;
    aus.reserve(text.size());
    Maskiere(aus, text);
    return aus;
}

std::string Kurzform(double wert)
{
    if (std::isnan(wert))
        return "NaN";
    if (std::isinf(wert))
        return wert > 0 ? "∞" : "-∞";
    // Zero equals negative zero in a comparison, so only signbit can tell which of the two to
    // write.
    if (wert == 0)
        return std::signbit(wert) ? "-0" : "0";
    char puffer[64];
    // Without a precision to_chars writes the fewest digits that read back to the same double, at
    // most 17, so the buffer suffices and the error code needs no look.
    const auto ergebnis = std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::scientific);
    const std::string_view s(puffer, static_cast<std::size_t>(ergebnis.ptr - puffer));
    // s is "-d.ddde+XX": take the digits and the exponent.
    const bool negativ = s[0] == '-';
    const std::size_t e = s.find('e');
    std::string ziffern;
    // negativ counts as 0 or 1: it skips the sign and shortens the length by as much.
    for (char c : s.substr(negativ, e - negativ)) {
        if (c != '.')
            ziffern += c;
    }
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string aus = negativ ? "-" : "";
    // 1.5e20 has the digits "15" and becomes "1.5E+20"; a single digit gets no point.
    if (exponent >= 15 || exponent < -4) {
        aus += ziffern[0];
        if (ziffern.size() > 1)
            aus += "." + ziffern.substr(1);
        aus += fmt::format("E{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
    } else if (exponent < 0) {
        // 0.00012 has the digits "12" and exponent -4, so three zeros go between the point and the
        // digits.
        aus += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + ziffern;
    } else {
        // ganz is the number of digits before the point. 1200 has "12" and ganz 4, so two zeros
        // are added; 12.5 has "125" and ganz 2, so the point goes behind "12".
        const std::size_t ganz = static_cast<std::size_t>(exponent) + 1;
        if (ziffern.size() <= ganz) {
            aus += ziffern + std::string(ganz - ziffern.size(), '0');
        } else {
            aus += ziffern.substr(0, ganz) + "." + ziffern.substr(ganz);
        }
    }
    return aus;
}

std::string Hundertstel(double wert)
{
    if (!std::isfinite(wert))
        return Kurzform(wert);
    // A custom pattern sees the double with 15 significant digits, and rounds
    // those half away from zero.
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "%.14e", std::fabs(wert));
    const std::string_view s = puffer;
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string ziffern;
    for (char c : s.substr(0, e)) {
        if (c != '.')
            ziffern += c;
    }
    // ziffern[k] stands for 10^(exponent - k); keep down to 10^-2.
    const int behalten = exponent + 3;
    // Below 0 the value is under 0.001 and cannot round up to 0.01. At exactly 0 no digit is kept,
    // but 0.005 still rounds up on its "5" to "0.01".
    if (behalten < 0)
        return "0";
    bool aufrunden = false;
    if (static_cast<std::size_t>(behalten) < ziffern.size()) {
        aufrunden = ziffern[static_cast<std::size_t>(behalten)] >= '5';
        ziffern.resize(static_cast<std::size_t>(behalten));
    } else {
        ziffern.append(static_cast<std::size_t>(behalten) - ziffern.size(), '0');
    }
    // The carry runs left over nines: 9.996 keeps "999", which turns into "000" and gets a leading
    // "1", so the result is "10".
    if (aufrunden) {
        std::size_t k = ziffern.size();
        while (k > 0 && ziffern[k - 1] == '9')
            ziffern[--k] = '0';
        if (k == 0)
            ziffern.insert(ziffern.begin(), '1');
        else
            ++ziffern[k - 1];
    }
    // Three digits are the least that split into a whole part and two decimals.
    while (ziffern.size() < 3)
        ziffern.insert(ziffern.begin(), '0');
    std::string ganz = ziffern.substr(0, ziffern.size() - 2);
    std::string bruch = ziffern.substr(ziffern.size() - 2);
    ganz.erase(0, std::min(ganz.find_first_not_of('0'), ganz.size() - 1));
    while (!bruch.empty() && bruch.back() == '0')
        bruch.pop_back();
    std::string aus = ganz;
    if (!bruch.empty())
        aus += "." + bruch;
    // The sign was taken off before rounding and returns only to a result other than "0", so
    // -0.001 gives "0".
    if (std::signbit(wert) && aus != "0")
        aus.insert(aus.begin(), '-');
    return aus;
}

}
