/*
 * Turns the bytes of mail texts into UTF-8 and handles the two transfer encodings, Base64 and
 * quoted-printable, in both directions. Text chooses the way: a known charset goes to Dekodiere,
 * otherwise valid UTF-8 is kept and the rest is read as Windows-1252. IstUtf8 is the gate for
 * this, because Text and Utf8 copy bytes unchanged once it has accepted them. The functions share
 * no state and work on their arguments alone.
 */
#include "mail/mime/Kodierung.h"

#include "base/Base64.h"
#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "base/Zeichensatz.h"
#include "mail/mime/MimeHilfen.h"
#include "pst/PstWert.h"

#include <array>
#include <bit>
#include <cstring>

namespace Zerant::Global::Mail {

namespace {

constexpr int kUsAscii = 20127;
constexpr int kUtf8 = 65001;

// Windows-1252 from 0x80 to 0x9F; its five unassigned bytes map to the C1
// controls of the same value, as the platform's code-page provider does.
constexpr char16_t kCp1252Hoch[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

}

// Valid input is copied as it is; the repair runs just for the rest.
std::string Kodierung::Utf8(std::span<const std::uint8_t> bytes)
{
    if (Kodierung::IstUtf8(bytes))
        return std::string(bytes.begin(), bytes.end());
    return Utf8Repariert(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Reduces a charset label to a name that KodierungAusName knows, or returns nothing. The label
// "utf-8*en" in quotes gives utf-8, without the language that RFC 2231 allows after the star. The
// spelling of the name is kept.
std::optional<std::string> Kodierung::Zeichensatz(std::string_view name)
{
    std::string_view n = Trimme(name);
    if (n.empty())
        return std::nullopt;
    // A quote on one side is enough, so a label that lost its other quote still works.
    if (n.front() == '"' || n.back() == '"') {
        while (!n.empty() && n.front() == '"')
            n.remove_prefix(1);
        while (!n.empty() && n.back() == '"')
            n.remove_suffix(1);
    }
    // A star in first place is left alone, as cutting there would leave an empty name.
    if (const auto stern = n.find('*'); stern != std::string_view::npos && stern > 0)
        n = n.substr(0, stern);
    if (!Office::PstWert::KodierungAusName(n))
        return std::nullopt;
    return std::string(n);
}

std::string Kodierung::Dekodiere(const std::string& zeichensatz, std::span<const std::uint8_t> bytes)
{
    if (Zerant::Zeichensatz::CodepageAusName(zeichensatz) == kUtf8)
        return Utf8(bytes);
    return Zerant::Zeichensatz::Dekodiere(zeichensatz, bytes);
}

std::string Kodierung::Text(std::span<const std::uint8_t> bytes, std::string_view charset)
{
    // US-ASCII counts as no charset at all. Text without high bytes is the same either way, and
    // text that has them despite the label can still be recognised below.
    if (const auto z = Zeichensatz(charset); z && Zerant::Zeichensatz::CodepageAusName(*z) != kUsAscii)
        return Dekodiere(*z, bytes);
    if (IstUtf8(bytes))
        return std::string(bytes.begin(), bytes.end());
    // The last resort cannot fail, since each byte value has a character here.
    return Windows1252(bytes);
}

// Accepts exactly well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF and
// no sequence cut off at the end. Empty input is valid.
bool Kodierung::IstUtf8(std::span<const std::uint8_t> bytes) noexcept
{
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight bytes at a time, straight to the first one outside ASCII:
        // mail is mostly ASCII with a letter beyond it every few words.
        if (i + 8 <= n) {
            std::uint64_t block;
            // memcpy, because the position need not be aligned for a 64-bit read.
            std::memcpy(&block, bytes.data() + i, 8);
            const std::uint64_t hoch = block & 0x8080808080808080ull;
            if (hoch == 0) {
                i += 8;
                continue;
            }
            // Finds the first high byte in memory order. In "abé" it is byte 2: on little endian
            // its top bit is bit 23, and 23 / 8 = 2.
            if constexpr (std::endian::native == std::endian::little)
                i += static_cast<std::size_t>(std::countr_zero(hoch)) / 8;
            else
                i += static_cast<std::size_t>(std::countl_zero(hoch)) / 8;
        } else if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const std::uint8_t b = bytes[i];
        std::size_t laenge;
        // The range of the second byte, narrowed for four lead bytes: after E0 and F0 lower values
        // would be overlong, after ED higher ones would be surrogates, and after F4 they would
        // exceed U+10FFFF.
        std::uint8_t min2 = 0x80, max2 = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            laenge = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            laenge = 3;
            if (b == 0xE0)
                min2 = 0xA0;
            else if (b == 0xED)
                max2 = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            laenge = 4;
            if (b == 0xF0)
                min2 = 0x90;
            else if (b == 0xF4)
                max2 = 0x8F;
        } else
            return false;
        // The length is tested first, so the second byte is not read past the end.
        if (i + laenge > n || bytes[i + 1] < min2 || bytes[i + 1] > max2)
            return false;
        for (std::size_t k = 2; k < laenge; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += laenge;
    }
    return true;
}

std::string Kodierung::Latin1(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            // A high byte becomes two: E9 gives C3 A9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// Bytes from 0xA0 on equal their code points, so just 0x80 to 0x9F need the table: 0x80 becomes
// U+20AC.
std::string Kodierung::Windows1252(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) {
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else if (b < 0xA0)
            AnhaengenUtf8(out, kCp1252Hoch[b - 0x80]);
        else
            AnhaengenUtf8(out, b);
    }
    return out;
}

std::vector<std::uint8_t> Kodierung::Base64(std::span<const std::uint8_t> text)
{
    return Zerant::Base64::DekodiereNachsichtig(text);
}

// Decodes leniently: an equals sign that starts neither an escape nor a soft line break is kept,
// so "=G1" stays "=G1". Underscores become spaces on request, but "=5F" remains an underscore
// because escapes are not part of the converted runs.
std::vector<std::uint8_t> Kodierung::QuotedPrintable(std::span<const std::uint8_t> text, Unterstrich unterstrich)
{
    // Decoding never lengthens the text; runs between escapes are copied whole.
    const std::size_t n = text.size();
    std::vector<std::uint8_t> out(n);
    std::uint8_t* ziel = out.data();
    const std::uint8_t* quelle = text.data();
    std::size_t i = 0;
    while (i < n) {
        const void* gleich = std::memchr(quelle + i, '=', n - i);
        const std::size_t lauf = gleich ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(gleich) - quelle) - i
                                        : n - i;
        if (unterstrich == Unterstrich::AlsLeerzeichen) {
            for (std::size_t k = 0; k < lauf; ++k)
                ziel[k] = quelle[i + k] == '_' ? ' ' : quelle[i + k];
        } else if (lauf > 0) {
            std::memcpy(ziel, quelle + i, lauf);
        }
        ziel += lauf;
        i += lauf;
        if (i >= n)
            break;
        if (n - i >= 3) {
            const int hoch = HexWert(static_cast<char>(text[i + 1]));
            const int tief = HexWert(static_cast<char>(text[i + 2]));
            if (hoch >= 0 && tief >= 0) {
                *ziel++ = static_cast<std::uint8_t>(hoch * 16 + tief);
                i += 3;
                continue;
            }
        }
        // A soft line break: "=", blanks and tabs, an optional CR, then LF.
        std::size_t j = i + 1;
        // Blanks may have been added behind the equals sign on the way, so they are skipped when
        // looking for the line end.
        while (j < n && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        if (j < n && text[j] == '\r')
            ++j;
        // The text ends after the equals sign and any blanks: they are dropped, and "abc=" gives
        // "abc".
        if (j >= n)
            break;
        if (text[j] == '\n') {
            i = j + 1;
            continue;
        }
        *ziel++ = '=';
        // Moves on by one byte only, so what was looked at behind the equals sign is still decoded
        // normally.
        ++i;
    }
    out.resize(static_cast<std::size_t>(ziel - out.data()));
    return out;
}

// Splits the text into lines and encodes each one on its own. Line ends are normalised to CR LF,
// and a text that ends with one keeps it, because an empty last line follows.
std::string Kodierung::QuotedPrintableSchreiben(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 8);
    std::size_t zeilenAnfang = 0;
    bool ersteZeile = true;
    const auto zeile = [&](std::string_view z) {
        if (!ersteZeile)
            out += "\r\n";
        ersteZeile = false;
        std::size_t spalte = 0;
        for (std::size_t k = 0; k < z.size(); ++k) {
            const auto b = static_cast<std::uint8_t>(z[k]);
            const bool letztes = k + 1 == z.size();
            // A blank or tab at the end of a line is escaped, since transport may strip it there.
            // Within a line it stays readable.
            const bool roh = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !letztes);
            const std::size_t breite = roh ? 1 : 3;
            // Breaks at 75 to leave room for the equals sign, which makes 76, the limit for
            // quoted-printable lines. The whole width is checked beforehand, so an escape is never
            // split.
            if (spalte + breite > 75) {
                out += "=\r\n";
                spalte = 0;
            }
            if (roh) {
                out.push_back(static_cast<char>(b));
            } else {
                out.push_back('=');
                out.push_back(kHexGross[b >> 4]);
                out.push_back(kHexGross[b & 15]);
            }
            spalte += breite;
        }
    };
    // Lines end at CR LF, a lone CR or a lone LF.
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            zeile(text.substr(zeilenAnfang, i - zeilenAnfang));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            zeilenAnfang = i;
        } else {
            ++i;
        }
    }
    if (!text.empty())
        zeile(text.substr(zeilenAnfang));
    return out;
}

std::string Kodierung::Base64Schreiben(std::span<const std::uint8_t> bytes)
{
    // Mail uses the standard alphabet with padding and lines of at most 76 characters.
    return Zerant::Base64::Kodiere(bytes, '/', Zerant::Base64::Polster::Mit, 76);
}

}
