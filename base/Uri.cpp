/*
 * Splits an address into its parts, normalising them on the way, and writes it back. ZerlegeMitArt
 * does the cutting and hands the authority to ZerlegeHostPort, which also settles the kind of
 * host; AbsoluteForm needs that kind to choose between the bracketed and the escaped spelling. The
 * helpers take the whole address as text only for the message of the FormatException. The Punycode
 * pair stands apart from the parsing and codes one string without any prefix.
 */
#include "base/Uri.h"

#include "base/Exception.h"
#include "base/Hex.h"
#include "base/RecordText.h"
#include "base/Utf.h"

#include <arpa/inet.h>
#include <idn2.h>

#include <algorithm>
#include <limits>
#include <memory>

#include <fmt/format.h>

namespace Zerant {

namespace {

bool IstAlpha(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IstZiffer(char c) noexcept { return c >= '0' && c <= '9'; }

bool IstUnreserviert(unsigned char c) noexcept
{
    return IstAlpha(static_cast<char>(c)) || IstZiffer(static_cast<char>(c)) || c == '-' || c == '.' || c == '_'
        || c == '~';
}

bool IstTeilbegrenzer(unsigned char c) noexcept
{
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

void Escape(std::string& aus, unsigned char c)
{
    aus += '%';
    aus += kHexGross[c >> 4];
    aus += kHexGross[c & 15];
}

[[noreturn]] void Ungueltig(std::string_view text, std::string_view warum)
{
    throw FormatException(fmt::format("Die Adresse „{}“ ist ungültig: {}", text, warum));
}

// The value of the escape at text[i] ("%" and two hex digits), or -1.
int Escapewert(std::string_view text, std::size_t i) noexcept
{
    // Both digits must lie inside the text: in "a%4" the sign is at 1, 1 + 2 reaches the size 3,
    // and the result is -1.
    if (i + 2 >= text.size())
        return -1;
    const int hoch = HexWert(text[i + 1]), tief = HexWert(text[i + 2]);
    return hoch < 0 || tief < 0 ? -1 : hoch * 16 + tief;
}

// Userinfo, path, query and fragment as RFC 3986 §6.2.2 normalises them.
std::string Normalisiert(std::string_view teil, std::string_view text)
{
    std::string aus;
    aus.reserve(teil.size());
    for (std::size_t i = 0; i < teil.size(); ++i) {
        const auto c = static_cast<unsigned char>(teil[i]);
        if (c == '%') {
            const int wert = Escapewert(teil, i);
            if (wert < 0)
                Ungueltig(text, "eine %-Folge ist unvollständig.");
            // Only unreserved characters lose their escape: %41 becomes A, but %2F stays, since a
            // bare slash would split the path anew. The result is not decoded again, so %2541
            // stays as it is.
            if (IstUnreserviert(static_cast<unsigned char>(wert)))
                aus += static_cast<char>(wert);
            else
                Escape(aus, static_cast<unsigned char>(wert));
            i += 2;
        } else if (c <= 0x20 || c >= 0x7F) {
            Escape(aus, c);
        } else {
            aus += static_cast<char>(c);
        }
    }
    return aus;
}

// Decodes reserved characters too, so it suits only a part already cut out of the address. The
// result may hold a NUL or malformed UTF-8.
std::string Dekodiert(std::string_view teil, std::string_view text)
{
    std::string aus;
    aus.reserve(teil.size());
    for (std::size_t i = 0; i < teil.size(); ++i) {
        if (teil[i] != '%') {
            aus += teil[i];
            continue;
        }
        const int wert = Escapewert(teil, i);
        if (wert < 0)
            Ungueltig(text, "eine %-Folge ist unvollständig.");
        aus += static_cast<char>(wert);
        i += 2;
    }
    return aus;
}

// inet_pton reads up to a NUL: a host with one inside is no address.
bool IstIPv4(const std::string& host) noexcept
{
    in_addr a{};
    return host.find('\0') == std::string::npos && inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool IstIPv6(const std::string& host) noexcept
{
    in6_addr a{};
    return host.find('\0') == std::string::npos && inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

// An IP literal without its brackets: an IPv6 address, with a zone after "%25".
std::string IpLiteral(std::string_view innen, std::string_view text)
{
    // Turns "fe80::1%25eth0" into "fe80::1%eth0", checking only the address before the percent
    // sign. AbsoluteForm finds the zone again by the first percent sign.
    const std::size_t prozent = innen.find('%');
    const std::string adresse(innen.substr(0, prozent));
    if (!IstIPv6(adresse))
        Ungueltig(text, fmt::format("„[{}]“ ist keine IPv6-Adresse.", innen));
    if (prozent == std::string_view::npos)
        return adresse;
    if (innen.substr(prozent, 3) != "%25" || innen.size() == prozent + 3)
        Ungueltig(text, fmt::format("„[{}]“ ist keine IPv6-Adresse.", innen));
    return adresse + "%" + std::string(innen.substr(prozent + 3));
}

std::string Hostname(std::string_view roh, std::string_view text)
{
    // A plain IPv4 address is taken before decoding; what reads as an address only afterwards,
    // such as 127.0.0.%31, is refused below.
    if (!roh.empty() && IstZiffer(roh[0]) && IstIPv4(std::string(roh)))
        return std::string(roh);
    std::string host = Dekodiert(roh, text);
    // An IP address may not hide behind escapes.
    if (IstIPv4(host) || IstIPv6(host))
        Ungueltig(text, fmt::format("der Host „{}“ ist eine verschlüsselt geschriebene IP-Adresse.", roh));
    if (Utf8Repariert(host) != host)
        Ungueltig(text, fmt::format("der Host „{}“ ist kein gültiges UTF-8.", roh));
    auto ascii = Uri::AsciiHost(host);
    if (!ascii)
        Ungueltig(text, fmt::format("der Host „{}“ hat keine ASCII-Form (IDNA).", host));
    return std::move(*ascii);
}

// Returns -1 for an empty port, so "host:" and "host" come out alike and AbsoluteForm writes no
// colon.
std::int32_t Portnummer(std::string_view ziffern, std::string_view text)
{
    if (ziffern.empty())
        return -1;
    std::int64_t wert = 0;
    for (const char c : ziffern) {
        if (!IstZiffer(c))
            Ungueltig(text, fmt::format("der Port „{}“ ist keine Zahl.", ziffern));
        // The cap keeps a long row of digits from overflowing, and being above 65535 it still
        // fails the range test.
        wert = std::min<std::int64_t>(wert * 10 + (c - '0'), 1'000'000);
    }
    if (wert > 65535)
        Ungueltig(text, fmt::format("der Port „{}“ liegt nicht zwischen 0 und 65535.", ziffern));
    return static_cast<std::int32_t>(wert);
}

bool IstDnsName(std::string_view host) noexcept;

// Host and port of an authority after its user information.
void ZerlegeHostPort(std::string_view hostport, std::string_view text, Uriteile& teile, Hostart& art)
{
    std::string_view port;
    if (!hostport.empty() && hostport[0] == '[') {
        const std::size_t zu = hostport.find(']');
        if (zu == std::string_view::npos || (zu + 1 < hostport.size() && hostport[zu + 1] != ':'))
            Ungueltig(text, fmt::format("„{}“ ist keine IPv6-Adresse.", hostport));
        teile.Host = IpLiteral(hostport.substr(1, zu - 1), text);
        art = Hostart::IPv6;
        if (zu + 1 < hostport.size())
            port = hostport.substr(zu + 2);
    } else {
        const std::size_t doppelpunkt = hostport.find(':');
        teile.Host = Hostname(hostport.substr(0, doppelpunkt), text);
        art = IstIPv4(*teile.Host) ? Hostart::IPv4 : IstDnsName(*teile.Host) ? Hostart::Dns : Hostart::Basic;
        if (doppelpunkt != std::string_view::npos)
            port = hostport.substr(doppelpunkt + 1);
    }
    teile.Port = Portnummer(port, text);
}

// Takes labels of 1 to 63 letters, digits, hyphens or underscores. One trailing dot is allowed and
// counts towards the 255.
bool IstDnsName(std::string_view host) noexcept
{
    if (host.empty() || host.size() > 255)
        return false;
    if (host.back() == '.')
        host.remove_suffix(1);
    std::size_t anfang = 0;
    // The bound includes host.size() so that an empty last label is seen: "a.." loses one dot and
    // fails at the label behind the other.
    while (anfang <= host.size()) {
        std::size_t ende = host.find('.', anfang);
        if (ende == std::string_view::npos)
            ende = host.size();
        const std::string_view label = host.substr(anfang, ende - anfang);
        if (label.empty() || label.size() > 63)
            return false;
        for (const char c : label) {
            if (!IstAlpha(c) && !IstZiffer(c) && c != '-' && c != '_')
                return false;
        }
        anfang = ende + 1;
    }
    return true;
}

// RFC 3492 §5 parameters.
constexpr std::uint32_t kBasis = 36, kTMin = 1, kTMax = 26, kSchraege = 38, kDaempfung = 700;
constexpr std::uint32_t kAnfangsBias = 72, kAnfangsN = 128, kGroesste = std::numeric_limits<std::uint32_t>::max();

// The threshold for the digit at position k; a digit below it ends the number. With bias 72, k =
// 36 and 72 give 1, and 108 gives 26.
std::uint32_t Schwelle(std::uint32_t k, std::uint32_t bias) noexcept
{
    return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

// Fits the bias for the next number to the size of the last delta. punkte includes the code point
// just added, so it is not 0. For a first delta of 745 and 6 points: 745 / 700 = 1, 1 + 1 / 6 = 1,
// no loop, 36 * 1 / 39 = 0.
std::uint32_t Anpassen(std::uint32_t delta, std::uint32_t punkte, bool erstes) noexcept
{
    delta = erstes ? delta / kDaempfung : delta / 2;
    delta += delta / punkte;
    std::uint32_t k = 0;
    while (delta > ((kBasis - kTMin) * kTMax) / 2) {
        delta /= kBasis - kTMin;
        k += kBasis;
    }
    return k + (kBasis - kTMin + 1) * delta / (delta + kSchraege);
}

char Stelle(std::uint32_t d) noexcept
{
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// Reads letters in either case as 0 to 25 and the digits 0 to 9 as 26 to 35. Anything else gives
// kBasis, which the decoder refuses.
std::uint32_t Stellenwert(char c) noexcept
{
    if (IstZiffer(c))
        return static_cast<std::uint32_t>(c - '0') + 26;
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint32_t>(c - 'a');
    return kBasis;
}

}

std::string Uriteile::ToString() const
{
    return RecordText("Uriteile")
        .Feld("Schema", Schema)
        .Feld("Benutzerinfo", Benutzerinfo)
        .Feld("Host", Host)
        .Feld("Port", Port)
        .Feld("Pfad", Pfad)
        .Feld("Abfrage", Abfrage)
        .Feld("Fragment", Fragment)
        .Str();
}

namespace {

Uriteile ZerlegeMitArt(std::string_view text, Hostart& art)
{
    Uriteile teile;
    art = Hostart::Keine;
    std::size_t p = 0;
    // Digits, plus, minus and dot count only after a first letter. Without a colon directly
    // behind, nothing is consumed and the address has no scheme. "host:80" yields the scheme host
    // and the path 80.
    while (p < text.size() && (IstAlpha(text[p]) || (p > 0 && (IstZiffer(text[p]) || text[p] == '+' || text[p] == '-' || text[p] == '.'))))
        ++p;
    if (p > 0 && p < text.size() && text[p] == ':') {
        teile.Schema = AsciiKlein(text.substr(0, p));
        ++p;
    } else {
        p = 0;
    }
    std::string_view rest = text.substr(p);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t ende = std::min(rest.find_first_of("/?#"), rest.size());
        std::string_view autoritaet = rest.substr(0, ende);
        rest.remove_prefix(ende);
        if (const std::size_t at = autoritaet.find('@'); at != std::string_view::npos) {
            teile.Benutzerinfo = Normalisiert(autoritaet.substr(0, at), text);
            autoritaet.remove_prefix(at + 1);
        }
        ZerlegeHostPort(autoritaet, text, teile, art);
    }
    // The fragment is cut before the query because it may contain a question mark: "a#b?c" has the
    // fragment b?c and no query.
    const std::size_t raute = rest.find('#');
    if (raute != std::string_view::npos) {
        teile.Fragment = Normalisiert(rest.substr(raute + 1), text);
        rest = rest.substr(0, raute);
    }
    const std::size_t frage = rest.find('?');
    // "a?" gets an empty query and "a" none; AbsoluteForm keeps the two apart.
    if (frage != std::string_view::npos) {
        teile.Abfrage = Normalisiert(rest.substr(frage + 1), text);
        rest = rest.substr(0, frage);
    }
    teile.Pfad = Normalisiert(rest, text);
    return teile;
}

}

Uriteile Uri::Zerlege(std::string_view text)
{
    Hostart art;
    return ZerlegeMitArt(text, art);
}

// Parsing for m_teile also writes m_hostart. If that member has an initialiser of its own, it must
// be declared before m_teile, or the initialiser would run later and overwrite the result.
Uri::Uri(std::string_view text)
    : m_text(text)
    , m_teile(ZerlegeMitArt(text, m_hostart))
{
}

std::optional<Uri> Uri::Versuche(std::string_view text)
{
    try {
        return Uri(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::string Uri::AbsoluteForm() const
{
    std::string aus;
    if (!m_teile.Schema.empty())
        aus += m_teile.Schema + ":";
    if (m_teile.Host) {
        aus += "//";
        if (m_teile.Benutzerinfo)
            aus += *m_teile.Benutzerinfo + "@";
        if (m_hostart == Hostart::IPv6) {
            // Only the zone's separator was decoded; the zone stands as written.
            const std::string& host = *m_teile.Host;
            const std::size_t zone = host.find('%');
            aus += '[' + host.substr(0, zone);
            if (zone != std::string::npos)
                aus += "%25" + host.substr(zone + 1);
            aus += ']';
        } else {
            // The host is stored decoded, so reserved characters are escaped again: "a/b", read
            // from a%2Fb, would otherwise end at the slash.
            for (const char c : *m_teile.Host) {
                const auto b = static_cast<unsigned char>(c);
                if (IstUnreserviert(b) || IstTeilbegrenzer(b))
                    aus += c;
                else
                    Escape(aus, b);
            }
        }
        if (m_teile.Port >= 0)
            aus += ":" + std::to_string(m_teile.Port);
    }
    aus += m_teile.Pfad;
    if (m_teile.Abfrage)
        aus += "?" + *m_teile.Abfrage;
    if (m_teile.Fragment)
        aus += "#" + *m_teile.Fragment;
    return aus;
}

// An ASCII host comes back unchanged, case included; only other names go through libidn2.
std::optional<std::string> Uri::AsciiHost(std::string_view host)
{
    if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(host);
    char* ascii = nullptr;
    // Non-transitional processing keeps ß as a letter of its own instead of turning it into ss.
    const int rc = idn2_to_ascii_8z(std::string(host).c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    const std::unique_ptr<char, decltype(&idn2_free)> halter(ascii, &idn2_free);
    if (rc != IDN2_OK || ascii == nullptr)
        return std::nullopt;
    return std::string(ascii);
}

// Writes the ASCII characters, a hyphen if there were any, then the others in rising code point
// order as distances between insertions. "bücher" gives "bcher-kva".
std::optional<std::string> Uri::PunycodeKodiere(std::u32string_view text)
{
    std::string aus;
    for (const char32_t c : text) {
        if (c > 0x10FFFF)
            return std::nullopt;
        if (c < 0x80)
            aus += static_cast<char>(c);
    }
    const auto b = static_cast<std::uint32_t>(aus.size());
    std::uint32_t h = b;
    if (b > 0)
        aus += '-';
    std::uint32_t n = kAnfangsN, delta = 0, bias = kAnfangsBias;
    const auto laenge = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kGroesste));
    while (h < laenge) {
        std::uint32_t m = kGroesste;
        for (const char32_t c : text) {
            if (c >= n && c < m)
                m = static_cast<std::uint32_t>(c);
        }
        // Each step of n passes h + 1 insertion positions, so ü in "bücher" adds (252 - 128) * 6 =
        // 744. The division tests for overflow before the product is formed.
        if (m - n > (kGroesste - delta) / (h + 1))
            return std::nullopt;
        delta += (m - n) * (h + 1);
        n = m;
        for (const char32_t c : text) {
            // Each smaller character passed moves the position on by one: b takes 744 to 745.
            // Wrapping round to 0 is an overflow.
            if (c < n && ++delta == 0)
                return std::nullopt;
            if (c != n)
                continue;
            // The lowest digit comes first. 745 gives 1 + 744 % 35 = 10 (k), rest 21; then 1 + 20
            // % 35 = 21 (v), rest 0; 0 is below the threshold 26 and ends the number (a).
            std::uint32_t q = delta;
            for (std::uint32_t k = kBasis;; k += kBasis) {
                const std::uint32_t t = Schwelle(k, bias);
                if (q < t)
                    break;
                aus += Stelle(t + (q - t) % (kBasis - t));
                q = (q - t) / (kBasis - t);
            }
            aus += Stelle(q);
            bias = Anpassen(delta, h + 1, h == b);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return aus;
}

std::optional<std::u32string> Uri::PunycodeDekodiere(std::string_view text)
{
    std::u32string aus;
    // The last hyphen separates, because the ASCII part may contain hyphens itself. Without one,
    // the whole text is digits.
    const std::size_t strich = text.rfind('-');
    std::size_t pos = 0;
    if (strich != std::string_view::npos) {
        for (std::size_t i = 0; i < strich; ++i) {
            if (static_cast<unsigned char>(text[i]) >= 0x80)
                return std::nullopt;
            aus += static_cast<char32_t>(text[i]);
        }
        pos = strich + 1;
    }
    std::uint32_t n = kAnfangsN, i = 0, bias = kAnfangsBias;
    while (pos < text.size()) {
        const std::uint32_t alt = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBasis;; k += kBasis) {
            if (pos >= text.size())
                return std::nullopt;
            const std::uint32_t ziffer = Stellenwert(text[pos++]);
            if (ziffer >= kBasis || ziffer > (kGroesste - i) / w)
                return std::nullopt;
            i += ziffer * w;
            const std::uint32_t t = Schwelle(k, bias);
            if (ziffer < t)
                break;
            if (w > kGroesste / (kBasis - t))
                return std::nullopt;
            w *= kBasis - t;
        }
        const auto punkte = static_cast<std::uint32_t>(aus.size() + 1);
        // alt is 0 only in the first round, since the ++i below leaves i at 1 or more.
        bias = Anpassen(i - alt, punkte, alt == 0);
        if (i / punkte > kGroesste - n)
            return std::nullopt;
        // i holds both the code point and its position. For "bcher-kva" it is 10 + 21 * 35 = 745:
        // 745 / 6 = 124 raises n to 252 (ü), and 745 % 6 = 1 puts it behind the b.
        n += i / punkte;
        i %= punkte;
        if (n > 0x10FFFF || IstSurrogat(n))
            return std::nullopt;
        aus.insert(aus.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return aus;
}

}
