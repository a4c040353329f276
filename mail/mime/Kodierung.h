#pragma once
// Charsets and transfer encodings of MIME: charset names to encodings, the
// text of a part with fallbacks for missing or wrong labels, and lenient
// Base64 and quoted-printable. Nothing here fails on malformed input.

#include "base/Utf.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Mail {

class Kodierung {
public:
    // The charset name cleaned of quotes, blanks and an RFC 2231 language
    // suffix, when the charset registry knows it; nullopt otherwise.
    static std::optional<std::string> Zeichensatz(std::string_view name);
    // Bytes to UTF-8 in the named charset; unlabelled, unknown and US-ASCII
    // text is read as UTF-8 when valid, else as Windows-1252.
    static std::string Text(std::span<const std::uint8_t> bytes, std::string_view charset);
    // Bytes to UTF-8 in a charset that Zeichensatz resolved.
    static std::string Dekodiere(const std::string& zeichensatz, std::span<const std::uint8_t> bytes);

    static std::vector<std::uint8_t> Base64(std::span<const std::uint8_t> text);
    // "_" stands for a blank in an encoded word (RFC 2047 "Q"), not in a body.
    enum class Unterstrich { Bleibt, AlsLeerzeichen };
    static std::vector<std::uint8_t> QuotedPrintable(std::span<const std::uint8_t> text, Unterstrich unterstrich);
    static std::string QuotedPrintableSchreiben(std::string_view text);
    static std::string Base64Schreiben(std::span<const std::uint8_t> bytes);

    // Bytes as UTF-8, each bad sequence replaced by U+FFFD.
    static std::string Utf8(std::span<const std::uint8_t> bytes);
    static bool IstUtf8(std::span<const std::uint8_t> bytes) noexcept;
    static std::string Latin1(std::span<const std::uint8_t> bytes);
    static std::string Windows1252(std::span<const std::uint8_t> bytes);
};

using Zerant::AlsBytes;

}
