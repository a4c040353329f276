#pragma once
// Base64 of RFC 4648, shared by MIME, SASL, IMAP mailbox names and the
// packed tables; each caller picks how forgiving its input allows it to be.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Base64 {

// Whether the last group is filled up to four characters with "=".
enum class Polster { Mit, Ohne };

// `zeichen63` "," gives the alphabet of IMAP mailbox names. A `zeilenlaenge`
// above 0 ends every full line and the last one with CR LF, as MIME bodies are.
std::string Kodiere(std::span<const std::uint8_t> bytes, char zeichen63 = '/', Polster polster = Polster::Mit,
    std::size_t zeilenlaenge = 0);
std::string Kodiere(std::string_view bytes, char zeichen63 = '/', Polster polster = Polster::Mit, std::size_t zeilenlaenge = 0);

// Mail as it arrives: bytes outside both alphabets ("+/" and "-_") are
// skipped, the first "=" ends the data, and incomplete trailing bits are dropped.
std::vector<std::uint8_t> DekodiereNachsichtig(std::span<const std::uint8_t> text);
std::vector<std::uint8_t> DekodiereNachsichtig(std::string_view text);

// Nothing but the alphabet with `zeichen63`. With Polster::Mit the length is a
// multiple of four and "=" stands only in the last group; without, a length
// that leaves a lone sextet is refused. Nothing means malformed.
std::optional<std::vector<std::uint8_t>> DekodiereStreng(std::string_view text, char zeichen63 = '/', Polster polster = Polster::Mit);

}
