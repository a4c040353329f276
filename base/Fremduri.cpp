/*
 * Takes URIs apart, converts percent escapes both ways and turns a file URI into a local path. The
 * last job runs the others in a fixed order: split, check scheme and host, decode the path, then
 * check the decoded bytes. Splitting leaves host and path undecoded, as views into the caller's
 * text, which must therefore outlive the result.
 */
#include "base/Fremduri.h"

#include "base/Hex.h"
#include "base/Utf.h"

#include <algorithm>

namespace Zerant {

namespace {

bool IstAlpha(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IstZiffer(char c) noexcept
{
    return c >= '0' && c <= '9';
}

}

std::optional<FremdUri> LiesUri(std::string_view text)
{
    const std::size_t doppelpunkt = text.find(':');
    // One letter before the colon is a drive, not a scheme.
    if (doppelpunkt == std::string_view::npos || doppelpunkt < 2 || !IstAlpha(text[0]))
        return std::nullopt;
    for (std::size_t i = 1; i < doppelpunkt; ++i) {
        const char c = text[i];
        if (!IstAlpha(c) && !IstZiffer(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    // Bytes from 0x80 up pass, so unescaped UTF-8 is accepted.
    for (std::size_t i = doppelpunkt + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F)
            return std::nullopt;
        if (c == '%' && (i + 2 >= text.size() || HexWert(text[i + 1]) < 0 || HexWert(text[i + 2]) < 0))
            return std::nullopt;
    }
    FremdUri uri;
    uri.schema = AsciiKlein(text.substr(0, doppelpunkt));
    std::string_view rest = text.substr(doppelpunkt + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t ende = std::min(rest.find_first_of("/?#"), rest.size());
        std::string_view autoritaet = rest.substr(0, ende);
        // Drops user information up to the last "@"; a port stays part of the host.
        if (const std::size_t at = autoritaet.rfind('@'); at != std::string_view::npos)
            autoritaet.remove_prefix(at + 1);
        uri.autoritaet = true;
        uri.host = autoritaet;
        rest.remove_prefix(ende);
    }
    // Query and fragment are cut off here and not kept in the result.
    uri.pfad = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    return uri;
}

std::string Entschluessele(std::string_view text)
{
    std::string aus;
    aus.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decodes in a single pass: "%2541" becomes "%41", not "A", because the output is not
        // looked at again.
        if (text[i] == '%' && i + 2 < text.size() && HexWert(text[i + 1]) >= 0 && HexWert(text[i + 2]) >= 0) {
            aus.push_back(static_cast<char>(HexWert(text[i + 1]) * 16 + HexWert(text[i + 2])));
            i += 2;
        } else {
            aus.push_back(text[i]);
        }
    }
    return aus;
}

std::string Verschluessele(std::string_view text, std::string_view erlaubt)
{
    std::string aus;
    aus.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 0x7F too:
        // "ä" is C3 A4 and becomes "%C3%A4".
        const auto b = static_cast<unsigned char>(c);
        if (IstAlpha(c) || IstZiffer(c) || c == '-' || c == '.' || c == '_' || c == '~'
            || erlaubt.find(c) != std::string_view::npos) {
            aus.push_back(c);
        } else {
            aus.push_back('%');
            aus.push_back(kHexGross[b >> 4]);
            aus.push_back(kHexGross[b & 15]);
        }
    }
    return aus;
}

bool IstSichererPfad(std::string_view pfad) noexcept
{
    if (pfad.empty() || pfad.front() != '/')
        return false;
    return std::none_of(pfad.begin(), pfad.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

std::optional<std::string> LokalerDateipfad(std::string_view uri)
{
    const auto teile = LiesUri(uri);
    if (!teile || teile->schema != "file")
        return std::nullopt;
    if (!teile->host.empty() && !GleichOhneAsciiFall(teile->host, "localhost"))
        return std::nullopt;
    // Decoding must come before the check, since "%00" or "%0A" turns into a control character
    // only here.
    std::string pfad = Entschluessele(teile->pfad);
    if (!IstSichererPfad(pfad))
        return std::nullopt;
    return pfad;
}

}
