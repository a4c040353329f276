/*
 * Turns bytes into Base64 text and back. Encoding sizes the string up front, fills it from groups
 * of three bytes and breaks it into lines only at the end. The forgiving decoder looks characters
 * up in a table that covers both alphabets; the strict one asks a filter that knows the caller's
 * 63rd character. Both decoders collect six bits per character and emit a byte once eight are
 * there.
 */
#include "base/Base64.h"

#include <array>

namespace Zerant::Base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both marks are negative, so a sign test alone tells them from the sextets 0 to 63.
constexpr std::int8_t kUeberspringe = -1;
constexpr std::int8_t kEnde = -2;

// Both alphabets at once: the forgiving reader accepts either.
constexpr std::array<std::int8_t, 256> kWerte = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(kUeberspringe);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    t['-'] = 62;
    t['_'] = 63;
    t['='] = kEnde;
    return t;
}();

// Narrows the shared table to one alphabet. The chosen character is tested first, so with ',' a
// '/' is refused, although the table knows it as 63.
int Sextett(char c, char zeichen63) noexcept
{
    if (c == zeichen63)
        return 63;
    if (c == '/' || c == '-' || c == '_' || c == '=')
        return -1;
    return kWerte[static_cast<unsigned char>(c)];
}

}

std::string Kodiere(std::span<const std::uint8_t> bytes, char zeichen63, Polster polster, std::size_t zeilenlaenge)
{
    const std::size_t rest = bytes.size() % 3;
    // Five bytes make one full group and a rest of two: 8 characters with padding, 4 + 3 = 7
    // without.
    const std::size_t zeichen
        = bytes.size() / 3 * 4 + (rest == 0 ? 0 : polster == Polster::Mit ? 4 : rest + 1);
    std::array<char, 64> alphabet{};
    for (std::size_t i = 0; i < 64; ++i)
        alphabet[i] = kAlphabet[i];
    alphabet[63] = zeichen63;

    // Written in place into a string of the final length: appending a
    // character at a time made this the hottest loop of reading mail.
    std::string roh(zeichen, '=');
    char* z = roh.data();
    const std::uint8_t* b = bytes.data();
    const std::uint8_t* const ganzEnde = b + (bytes.size() - rest);
    for (; b != ganzEnde; b += 3, z += 4) {
        const std::uint32_t v = (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
        z[0] = alphabet[v >> 18];
        z[1] = alphabet[(v >> 12) & 63];
        z[2] = alphabet[(v >> 6) & 63];
        z[3] = alphabet[v & 63];
    }
    // The prefilled '=' stay where nothing is written: one leftover byte sets two characters, two
    // set three.
    if (rest > 0) {
        const std::uint32_t v = (std::uint32_t{b[0]} << 16) | (rest == 2 ? std::uint32_t{b[1]} << 8 : 0);
        z[0] = alphabet[v >> 18];
        z[1] = alphabet[(v >> 12) & 63];
        if (rest == 2)
            z[2] = alphabet[(v >> 6) & 63];
    }
    if (zeilenlaenge == 0 || zeichen == 0)
        return roh;

    std::string out;
    // Room for a CR LF per started line: 80 characters at 76 a line need two, so 84.
    out.reserve(zeichen + (zeichen + zeilenlaenge - 1) / zeilenlaenge * 2);
    for (std::size_t i = 0; i < zeichen; i += zeilenlaenge) {
        out.append(roh, i, zeilenlaenge);
        out += "\r\n";
    }
    return out;
}

std::string Kodiere(std::string_view bytes, char zeichen63, Polster polster, std::size_t zeilenlaenge)
{
    return Kodiere(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), zeichen63, polster,
        zeilenlaenge);
}

std::vector<std::uint8_t> DekodiereNachsichtig(std::span<const std::uint8_t> text)
{
    // Upper bound for the output, cut to what was written at the end; the three spare bytes cover
    // an incomplete last group.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::uint8_t* o = out.data();
    std::uint32_t puffer = 0;
    int bits = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        // Whole groups of four alphabet characters, as nearly all of a body is.
        if (bits == 0 && i + 4 <= n) {
            const int a = kWerte[text[i]], b = kWerte[text[i + 1]], c = kWerte[text[i + 2]], d = kWerte[text[i + 3]];
            // One negative value makes the whole OR negative, so a single test covers all four.
            // Such a group goes through the slow path character by character.
            if ((a | b | c | d) >= 0) {
                const auto v = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
                o[0] = static_cast<std::uint8_t>(v >> 16);
                o[1] = static_cast<std::uint8_t>(v >> 8);
                o[2] = static_cast<std::uint8_t>(v);
                o += 3;
                i += 4;
                continue;
            }
        }
        const int v = kWerte[text[i++]];
        if (v == kEnde)
            break;
        if (v < 0)
            continue;
        puffer = (puffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = static_cast<std::uint8_t>(puffer >> bits);
            // Keeps just the bits not yet written: after two characters 12 - 8 = 4 remain, after
            // three 2, after four none, which lets the fast path resume.
            puffer &= (1u << bits) - 1;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::vector<std::uint8_t> DekodiereNachsichtig(std::string_view text)
{
    return DekodiereNachsichtig(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> DekodiereStreng(std::string_view text, char zeichen63, Polster polster)
{
    std::size_t daten = text.size();
    if (polster == Polster::Mit) {
        if (text.size() % 4 != 0)
            return std::nullopt;
        // At most two '=' are taken off; a third stays in the data and is refused by Sextett.
        while (daten > 0 && text.size() - daten < 2 && text[daten - 1] == '=')
            --daten;
    }
    if (daten % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(daten / 4 * 3 + 2);
    std::uint32_t puffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < daten; ++i) {
        const int wert = Sextett(text[i], zeichen63);
        if (wert < 0)
            return std::nullopt;
        puffer = (puffer << 6) | static_cast<std::uint32_t>(wert);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(puffer >> bits));
            puffer &= (1u << bits) - 1;
        }
    }
    return bytes;
}

}
