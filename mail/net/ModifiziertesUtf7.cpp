#include "mail/net/ModifiziertesUtf7.h"

#include "base/Utf.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Zerant::Global::Mail {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::uint8_t* daten, std::size_t n, char zeichen63, bool auffuellen)
{
    std::string text;
    text.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        const std::uint32_t b0 = daten[i];
        const std::uint32_t b1 = i + 1 < n ? daten[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < n ? daten[i + 2] : 0;
        const std::uint32_t gruppe = (b0 << 16) | (b1 << 8) | b2;
        const std::size_t zeichen = i + 2 < n ? 4 : i + 1 < n ? 3 : 2;
        for (std::size_t k = 0; k < 4; ++k) {
            if (k < zeichen) {
                const std::uint32_t index = (gruppe >> (18 - 6 * k)) & 63;
                text += index == 63 ? zeichen63 : kAlphabet[index];
            } else if (auffuellen) {
                text += '=';
            }
        }
    }
    return text;
}

int Sextett(char c, char zeichen63) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == zeichen63)
        return 63;
    return -1;
}

// Strict decoding of a shifted run (without "&" and "-"): only the modified
// alphabet, no padding, and no leftover bits that would be lost.
std::optional<std::vector<std::uint8_t>> Base64Lies(std::string_view text)
{
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t puffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int wert = Sextett(c, ',');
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

void Leere(std::u16string& lauf, std::string& aus)
{
    if (lauf.empty())
        return;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(lauf.size() * 2);
    for (std::size_t i = 0; i < lauf.size(); ++i) {
        char16_t einheit = lauf[i];
        if (IstHochSurrogat(einheit) && i + 1 < lauf.size() && IstTiefSurrogat(lauf[i + 1])) {
            bytes.push_back(static_cast<std::uint8_t>(einheit >> 8));
            bytes.push_back(static_cast<std::uint8_t>(einheit));
            einheit = lauf[++i];
        } else if (IstSurrogat(einheit)) {
            einheit = u'\uFFFD';
        }
        bytes.push_back(static_cast<std::uint8_t>(einheit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(einheit));
    }
    aus += '&';
    aus += Base64(bytes.data(), bytes.size(), ',', false);
    aus += '-';
    lauf.clear();
}

}

std::string Base64Kodiere(std::string_view bytes)
{
    return Base64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), '/', true);
}

std::string ModifiziertesUtf7::Kodiere(std::string_view name)
{
    const std::u16string einheiten = Utf8ZuUtf16(name);
    std::string aus;
    std::u16string lauf;
    for (const char16_t einheit : einheiten) {
        if (einheit < 0x20 || einheit > 0x7E) {
            lauf += einheit;
            continue;
        }
        Leere(lauf, aus);
        if (einheit == u'&')
            aus += "&-";
        else
            aus += static_cast<char>(einheit);
    }
    Leere(lauf, aus);
    return aus;
}

std::string ModifiziertesUtf7::Dekodiere(std::string_view kodiert)
{
    std::string aus;
    std::size_t i = 0;
    while (i < kodiert.size()) {
        const char c = kodiert[i];
        if (c == '&') {
            const std::size_t strich = kodiert.find('-', i + 1);
            if (strich != std::string_view::npos) {
                const std::string_view lauf = kodiert.substr(i + 1, strich - i - 1);
                if (lauf.empty()) {
                    aus += '&';
                    i = strich + 1;
                    continue;
                }
                const auto bytes = Base64Lies(lauf);
                if (bytes && bytes->size() % 2 == 0) {
                    std::u16string einheiten;
                    einheiten.reserve(bytes->size() / 2);
                    for (std::size_t k = 0; k < bytes->size(); k += 2)
                        einheiten += static_cast<char16_t>(((*bytes)[k] << 8) | (*bytes)[k + 1]);
                    aus += Utf16ZuUtf8(einheiten);
                    i = strich + 1;
                    continue;
                }
            }
        }
        aus += c;
        ++i;
    }
    return aus;
}

}
