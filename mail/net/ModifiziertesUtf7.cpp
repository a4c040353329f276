/*
 * Converts mailbox names between UTF-8 and the form used on the wire, with UTF-16 as the step
 * between. Encoding gathers neighbouring characters outside printable ASCII into one run, which
 * Leere writes out as a single shifted section. Decoding looks for such sections and copies
 * whatever does not decode unchanged.
 */
#include "mail/net/ModifiziertesUtf7.h"

#include "base/Base64.h"
#include "base/Utf.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Zerant::Global::Mail {

namespace {

void Leere(std::u16string& lauf, std::string& aus)
{
    if (lauf.empty())
        return;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(lauf.size() * 2);
    for (std::size_t i = 0; i < lauf.size(); ++i) {
        char16_t einheit = lauf[i];
        // A valid pair puts out its high half here and leaves the low half to the common lines
        // below. A surrogate without its partner becomes U+FFFD, so the output holds only
        // well-formed UTF-16.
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
    // For example, ü is U+00FC, the bytes 00 FC, and gives &APw-; two of them share one run and
    // give &APwA,A-.
    aus += '&';
    aus += Base64::Kodiere(bytes, ',', Base64::Polster::Ohne);
    aus += '-';
    lauf.clear();
}

}

std::string Base64Kodiere(std::string_view bytes)
{
    return Base64::Kodiere(bytes);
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
        // The pending run must go out before the plain character, or the order of the name would
        // change.
        Leere(lauf, aus);
        if (einheit == u'&')
            aus += "&-";
        else
            aus += static_cast<char>(einheit);
    }
    // A name may end inside a run, which no plain character has flushed yet.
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
                const auto bytes = Base64::DekodiereStreng(lauf, ',', Base64::Polster::Ohne);
                // An odd number of bytes cannot be UTF-16 and counts as malformed, like a failed
                // Base64 decoding.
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
        // After a malformed run only the & is copied and the scan goes on right behind it, so a
        // later section still decodes: &a&- becomes &a&.
        aus += c;
        ++i;
    }
    return aus;
}

}
