#include "base/Base64.h"

#include <array>

namespace Zerant::Base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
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
    const std::size_t zeichen = (bytes.size() + 2) / 3 * 4;
    std::string out;
    out.reserve(zeichen + (zeilenlaenge > 0 ? (zeichen / zeilenlaenge + 1) * 2 : 0));
    std::size_t spalte = 0;
    const auto gib = [&](char c) {
        out.push_back(c);
        if (zeilenlaenge > 0 && ++spalte == zeilenlaenge) {
            out += "\r\n";
            spalte = 0;
        }
    };
    const auto z = [zeichen63](std::uint32_t v) { return v == 63 ? zeichen63 : kAlphabet[v]; };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        gib(z(v >> 18));
        gib(z((v >> 12) & 63));
        gib(z((v >> 6) & 63));
        gib(z(v & 63));
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        gib(z(v >> 18));
        gib(z((v >> 12) & 63));
        if (rest == 2)
            gib(z((v >> 6) & 63));
        else if (polster == Polster::Mit)
            gib('=');
        if (polster == Polster::Mit)
            gib('=');
    }
    if (spalte > 0)
        out += "\r\n";
    return out;
}

std::string Kodiere(std::string_view bytes, char zeichen63, Polster polster, std::size_t zeilenlaenge)
{
    return Kodiere(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), zeichen63, polster,
        zeilenlaenge);
}

std::vector<std::uint8_t> DekodiereNachsichtig(std::span<const std::uint8_t> text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t puffer = 0;
    int bits = 0;
    for (const std::uint8_t c : text) {
        const int v = kWerte[c];
        if (v == kEnde)
            break;
        if (v < 0)
            continue;
        puffer = (puffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(puffer >> bits));
            puffer &= (1u << bits) - 1;
        }
    }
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
