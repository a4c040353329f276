/*
 * Finds mail server settings for an address. SucheAsync asks up to three web sources in order of
 * preference and hands each usable answer to Lies, which checks size and form and takes the first
 * suitable IMAP and SMTP server from the XML. The first source that gives both ends the search; a
 * source that fails, times out or answers unusably just leads to the next. If none is left, the
 * result is a guess built from the domain and marked as such in Quelle.
 */
#include "mail/net/Autoconfig.h"

#include "base/Async.h"
#include "base/RecordText.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mail/net/NetzFehler.h"

#include <pugixml.hpp>

#include <chrono>

namespace Zerant::Global::Mail {

namespace {

using namespace std::chrono_literals;

// Applies to each source on its own, so three silent sources can take about 30 seconds together.
constexpr auto kJeQuelle = 10s;

// Goes through text once and does not look into inserted values again. A match moves pos on by the
// length of muster, so muster must not be empty.
std::string Ersetze(std::string_view text, std::string_view muster, std::string_view wert)
{
    // Placeholders are ASCII, so ASCII folding finds them in any case.
    std::string ziel;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (BeginntOhneAsciiFall(text.substr(pos), muster)) {
            ziel += wert;
            pos += muster.size();
        } else {
            ziel += text[pos++];
        }
    }
    return ziel;
}

std::string MitPlatzhaltern(std::string text, std::string_view adresse)
{
    const auto at = adresse.rfind('@');
    const bool hatDomain = at != std::string_view::npos && at != 0;
    const std::string_view lokal = hatDomain ? adresse.substr(0, at) : adresse;
    const std::string_view domain = hatDomain ? adresse.substr(at + 1) : std::string_view();
    text = Ersetze(text, "%EMAILADDRESS%", adresse);
    text = Ersetze(text, "%EMAILLOCALPART%", lokal);
    return Ersetze(text, "%EMAILDOMAIN%", domain);
}

// The element's text with that of its descendants.
std::string Text(const pugi::xml_node& knoten)
{
    std::string text;
    for (const auto& kind : knoten.select_nodes(".//text()"))
        text += kind.node().value();
    return text;
}

// The nearest xmlns attribute on the way up decides, as it overrides those further out. An empty
// one cancels an outer namespace, and so does having none at all.
bool OhneNamensraum(pugi::xml_node knoten)
{
    for (; knoten; knoten = knoten.parent())
        if (const auto xmlns = knoten.attribute("xmlns"))
            return *xmlns.value() == '\0';
    return true;
}

// Accepts digits alone, with no blanks or sign. The limit of 10 characters keeps the sum far
// inside 64 bits, so the check against INT32_MAX can wait until the end: 2147483648 is read
// correctly and then refused.
std::optional<std::int32_t> Port(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        wert = wert * 10 + (c - '0');
    }
    if (wert > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(wert);
}

struct Server {
    MailServer server;
    std::string benutzer;
};

// Returns the first element in document order that has the wanted type, no namespace, a readable
// port and an encrypted connection. Unsuitable entries are skipped, so a plain-text server listed
// first does not hide a later SSL one.
std::optional<Server> ErsterServer(const pugi::xml_document& dokument, const char* element, const char* typ,
    std::string_view adresse)
{
    for (const auto& treffer : dokument.select_nodes((std::string("//") + element).c_str())) {
        const pugi::xml_node knoten = treffer.node();
        // The type is compared with exact case. A missing attribute reads as an empty string and
        // so does not match.
        if (std::string_view(knoten.attribute("type").value()) != typ || !OhneNamensraum(knoten))
            continue;
        const pugi::xml_node host = knoten.child("hostname");
        const pugi::xml_node port = knoten.child("port");
        const pugi::xml_node art = knoten.child("socketType");
        if (!host || !port || !art)
            continue;
        const auto nummer = Port(Text(port));
        const std::string sicherheit = GrossInvariant(Text(art));
        if (!nummer || (sicherheit != "SSL" && sicherheit != "STARTTLS"))
            continue;
        Server ergebnis;
        ergebnis.server.Host = MitPlatzhaltern(Text(host), adresse);
        ergebnis.server.Port = *nummer;
        ergebnis.server.Sicherheit = sicherheit == "SSL" ? Verbindungssicherheit::Tls : Verbindungssicherheit::StartTls;
        const pugi::xml_node benutzer = knoten.child("username");
        // The user name is optional, and the full address stands in for it.
        ergebnis.benutzer = MitPlatzhaltern(benutzer ? Text(benutzer) : std::string(adresse), adresse);
        return ergebnis;
    }
    return std::nullopt;
}

// Characters of the document as the reader counts them, from its encoding mark.
std::size_t Zeichen(std::span<const std::uint8_t> xml)
{
    // The four-byte marks must be tested first, because FF FE 00 00 also begins with the two-byte
    // mark FF FE.
    if (xml.size() >= 4
        && ((xml[0] == 0xFF && xml[1] == 0xFE && xml[2] == 0 && xml[3] == 0)
            || (xml[0] == 0 && xml[1] == 0 && xml[2] == 0xFE && xml[3] == 0xFF)))
        return xml.size() / 4;
    if (xml.size() >= 2 && ((xml[0] == 0xFF && xml[1] == 0xFE) || (xml[0] == 0xFE && xml[1] == 0xFF)))
        return xml.size() / 2;
    // Without a mark the bytes are counted as UTF-8. Continuation bytes add nothing, so ä (C3 A4)
    // counts as one and a character led by F0 as two.
    std::size_t anzahl = 0;
    for (const std::uint8_t b : xml)
        anzahl += (b & 0xC0) != 0x80 ? (b >= 0xF0 ? 2 : 1) : 0; // four-byte forms are two UTF-16 units
    return anzahl;
}


}

std::string KontoVorschlag::ToString() const
{
    return RecordText("KontoVorschlag")
        .Feld("Imap", Imap)
        .Feld("Smtp", Smtp)
        .Feld("Benutzer", Benutzer)
        .Feld("Quelle", Quelle)
        .Str();
}

std::string Autoconfig::Prozentkodiert(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string ziel;
    for (const char zeichen : text) {
        // The unsigned value keeps c >> 4 between 0 and 15; a negative char would index outside
        // kHex.
        const auto c = static_cast<unsigned char>(zeichen);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            ziel += zeichen;
        } else {
            ziel += '%';
            ziel += kHex[c >> 4];
            ziel += kHex[c & 15];
        }
    }
    return ziel;
}

// Returns nothing for a document that is too long, malformed, has a DTD or lacks one of the two
// servers. The length is checked before parsing, so an oversized document costs no tree.
std::optional<KontoVorschlag> Autoconfig::Lies(std::span<const std::uint8_t> xml, std::string_view adresse,
    std::string_view quelle)
{
    if (Zeichen(xml) > kHoechstensZeichen)
        return std::nullopt;
    pugi::xml_document dokument;
    // The DTD is read only so that a document with one can be refused;
    // pugixml resolves no external entity.
    const auto ergebnis = dokument.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype);
    if (!ergebnis)
        return std::nullopt;
    for (const auto& kind : dokument.children())
        if (kind.type() == pugi::node_doctype)
            return std::nullopt;
    const auto imap = ErsterServer(dokument, "incomingServer", "imap", adresse);
    const auto smtp = ErsterServer(dokument, "outgoingServer", "smtp", adresse);
    if (!imap || !smtp)
        return std::nullopt;
    // One user name serves both servers, and the one from the IMAP entry is taken.
    return KontoVorschlag { imap->server, smtp->server, imap->benutzer, std::string(quelle) };
}

// The strings are taken by value so that they live in the coroutine. The http client is held by
// reference and must outlive the whole search.
asio::awaitable<KontoVorschlag> Autoconfig::SucheAsync(std::string adresse, IHttpClient& http, std::string datenbank,
    std::stop_token token)
{
    const auto at = adresse.rfind('@');
    // Refuses an address with no at sign, with nothing before it or with nothing after it.
    if (at == std::string::npos || at == 0 || at + 1 == adresse.size())
        throw ArgumentException("Das ist keine Mailadresse.", "adresse");
    // Just the domain is trimmed and lowered; the query and the user name keep the address as it
    // was given.
    const std::string domain = KleinInvariant(Trimme(std::string_view(adresse).substr(at + 1)));
    // Blanks alone after the at sign leave no domain to ask.
    if (domain.empty())
        throw ArgumentException("Das ist keine Mailadresse.", "adresse");

    const std::string host = AsciiHost(domain);
    const std::string abfrage = Prozentkodiert(adresse);
    // The order is the order of preference, since the loop below stops at the first usable answer.
    std::vector<std::string> quellen {
        "https://autoconfig." + host + "/mail/config-v1.1.xml?emailaddress=" + abfrage,
        "https://" + host + "/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=" + abfrage,
    };
    if (!datenbank.empty())
        quellen.push_back("https://" + datenbank + "/v1.1/" + host);

    for (const auto& quelle : quellen) {
        HttpAntwort antwort;
        try {
            // Each source gets its own time limit. The two exception types below move on to the
            // next source; any other one leaves the function and ends the search.
            antwort = co_await MitZeitlimit(token, kJeQuelle,
                [&](std::stop_token t) { return http.GetAsync(quelle, kHoechstensBytes, t); });
        } catch (const HttpAnfrageFehler&) {
            continue;
        } catch (const TimeoutException&) {
            continue;
        }
        // Size is checked three ways: the client's own flag, the bytes received and the length the
        // server announced, if it gave one.
        if (antwort.Status < 200 || antwort.Status > 299 || antwort.ZuGross
            || antwort.Koerper.size() > kHoechstensBytes || (antwort.Laenge && *antwort.Laenge > kHoechstensBytes))
            continue;
        if (auto vorschlag = Lies(antwort.Koerper, adresse, quelle))
            co_return std::move(*vorschlag);
    }

    // Reached when no source gave a usable document. Nothing here has been tried against a server,
    // and Quelle lets the caller tell this guess from a found setting.
    KontoVorschlag vermutung;
    vermutung.Imap = MailServer { "imap." + domain, 993, Verbindungssicherheit::Tls, nullptr };
    vermutung.Smtp = MailServer { "smtp." + domain, 587, Verbindungssicherheit::StartTls, nullptr };
    vermutung.Benutzer = adresse;
    vermutung.Quelle = "Vermutung";
    co_return vermutung;
}

}
