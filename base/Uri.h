#pragma once
// Addresses after RFC 3986: a reference split into scheme, user information,
// host, port, path, query and fragment, absolute when it has a scheme. The
// host is held in its ASCII form (IDNA through libidn2), so a name written
// with look-alike characters shows what it really reaches. Percent escapes
// are normalised as RFC 3986 §6.2.2 says: escapes of unreserved characters
// are decoded, the others written in capitals, and bytes outside printable
// ASCII escaped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant {

enum class Hostart : std::uint8_t {
    // No authority.
    Keine,
    // A host that is no DNS name nor IP address.
    Basic,
    Dns,
    IPv4,
    IPv6,
};

struct Uriteile {
    // In small letters; empty for a relative reference.
    std::string Schema;
    std::optional<std::string> Benutzerinfo;
    // Present with an authority; an IPv6 address without its brackets.
    std::optional<std::string> Host;
    // -1 without one.
    std::int32_t Port = -1;
    std::string Pfad;
    std::optional<std::string> Abfrage;
    std::optional<std::string> Fragment;

    bool operator==(const Uriteile&) const = default;
    std::string ToString() const;
};

class Uri {
public:
    // FormatException (German) when the text is no address.
    explicit Uri(std::string_view text);
    // None where the constructor would fail.
    static std::optional<Uri> Versuche(std::string_view text);

    // FormatException as the constructor.
    static Uriteile Zerlege(std::string_view text);
    // The ASCII form of a host name: ASCII text as it stands, else IDNA
    // (NFC input, non-transitional); none when the name has no such form.
    static std::optional<std::string> AsciiHost(std::string_view host);
    // RFC 3492 for one label; none on overflow or a code point above U+10FFFF.
    static std::optional<std::string> PunycodeKodiere(std::u32string_view text);
    // None for input that is no Punycode.
    static std::optional<std::u32string> PunycodeDekodiere(std::string_view text);

    const std::string& Text() const noexcept { return m_text; }
    const Uriteile& Teile() const noexcept { return m_teile; }
    bool IstAbsolut() const noexcept { return !m_teile.Schema.empty(); }
    const std::string& Schema() const noexcept { return m_teile.Schema; }
    Hostart HostArt() const noexcept { return m_hostart; }
    // The address put together again from its parts, with the ASCII host.
    std::string AbsoluteForm() const;

    // Addresses are equal when written alike.
    bool operator==(const Uri& andere) const noexcept { return m_text == andere.m_text; }
    std::string ToString() const { return m_text; }

private:
    std::string m_text;
    // Before m_teile: the split sets it.
    Hostart m_hostart = Hostart::Keine;
    Uriteile m_teile;
};

}
