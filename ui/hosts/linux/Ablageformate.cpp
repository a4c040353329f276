/*
 * Translates between the toolkit's clipboard and drag data and the MIME types other programs
 * exchange. LinuxAblage stores text and the HTML and RTF values, offers each value under its
 * native types and turns received bytes back into text. Ziehformate works on a DataObject:
 * Angeboten names the types, Inhalt makes the bytes for one, and AusTypen builds an object from
 * bytes received. Files and addresses travel as a URI list, escaped on writing and unescaped and
 * filtered on reading.
 */
#include "ui/hosts/linux/Ablageformate.h"

#include "base/Adresseintrag.h"
#include "base/Exception.h"
#include "base/Fremduri.h"
#include "base/Utf.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/shell/Datei.h"
#include "ui/hosts/Textumwandlung.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/Ziehablage.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Zerant::UI::Linux {

namespace {

constexpr std::string_view kHtmlTypen[] = { "text/html" };
constexpr std::string_view kRtfTypen[] = { "text/rtf", "application/rtf", "text/richtext" };
constexpr std::string_view kVorzug[] = { Ziehformate::kUriListe, Ziehformate::kTextUtf8, Ziehformate::kUtf8String,
    Ziehformate::kText, Ziehformate::kHtml };
constexpr std::string_view kTextTypen[] = { Ziehformate::kTextUtf8, Ziehformate::kUtf8String, Ziehformate::kText };

std::string_view Trimme(std::string_view s) noexcept
{
    constexpr std::string_view kLeer = " \t\r\n\v\f";
    const std::size_t a = s.find_first_not_of(kLeer);
    if (a == std::string_view::npos)
        return {};
    // The second search cannot fail, as a non-blank character was found: " a b\r" has a = 1 and
    // last index 3, so 3 characters remain.
    return s.substr(a, s.find_last_not_of(kLeer) - a + 1);
}

std::string Latin1Text(std::span<const std::uint8_t> bytes)
{
    std::string aus;
    aus.reserve(bytes.size());
    // A Latin-1 byte is its own code point, so E9 becomes the two bytes C3 A9.
    for (const std::uint8_t b : bytes)
        AnhaengenUtf8(aus, b);
    return aus;
}

std::vector<std::string> AdressUris(const DataObject& daten)
{
    std::vector<std::string> uris;
    const Adressliste adressen = daten.GetAdressen();
    for (const Adresseintrag& a : *adressen) {
        // Entries without a mail address give no URI.
        if (!a.Mail.empty())
            uris.push_back(Ziehformate::AdressUri(a.Mail));
    }
    return uris;
}

Bytefolge AlsBytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

}

// --- LinuxAblage ---

std::span<const std::string_view> LinuxAblage::TypenVon(std::string_view format) noexcept
{
    if (format == "text/html")
        return kHtmlTypen;
    if (format == "text/rtf")
        return kRtfTypen;
    return {};
}

void LinuxAblage::Setze(std::optional<std::string> text, const std::vector<std::pair<std::string, std::string>>& formate)
{
    m_text = std::move(text);
    m_formate.clear();
    for (const auto& paar : formate) {
        // A format without a native type is dropped here, so the other methods meet only HTML and
        // RTF entries.
        if (!TypenVon(paar.first).empty())
            m_formate.push_back(paar);
    }
}

std::optional<std::string> LinuxAblage::Format(std::string_view format) const
{
    for (const auto& [name, wert] : m_formate) {
        if (name == format)
            return wert;
    }
    return std::nullopt;
}

std::vector<std::string_view> LinuxAblage::Typen() const
{
    std::vector<std::string_view> typen;
    for (const auto& paar : m_formate) {
        const auto t = TypenVon(paar.first);
        typen.insert(typen.end(), t.begin(), t.end());
    }
    return typen;
}

std::optional<Bytefolge> LinuxAblage::Bytes(std::string_view mime, std::size_t maximum) const
{
    for (const auto& [name, wert] : m_formate) {
        const auto typen = TypenVon(name);
        // Any native name of an entry leads to its value: "application/rtf" finds the one stored
        // as "text/rtf".
        if (std::find(typen.begin(), typen.end(), mime) == typen.end())
            continue;
        if (name == "text/html") {
            Bytefolge b = AlsBytes(wert);
            // HTML goes out as UTF-8, where a character can span bytes, so KuerzeUtf8 works out
            // the length. The limit is capped before the cast because a larger size_t would turn
            // negative.
            b.resize(LinuxText::KuerzeUtf8(b.data(), b.size(), static_cast<std::int64_t>(std::min<std::size_t>(maximum, std::numeric_limits<std::int64_t>::max()))));
            return b;
        }
        Bytefolge b = Latin1(wert);
        // One byte per character here, so a cut at any place leaves whole characters.
        if (b.size() > maximum)
            b.resize(maximum);
        return b;
    }
    return std::nullopt;
}

std::optional<std::string> LinuxAblage::Lies(std::string_view format, std::span<const std::uint8_t> bytes)
{
    if (format == "text/rtf")
        return Latin1Text(BisNull(bytes));
    if (format != "text/html")
        return std::nullopt;
    // A byte order mark selects UTF-16 and its byte order; without one the bytes are read as UTF-8
    // up to the first NUL.
    const bool le = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool be = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!le && !be) {
        const auto teil = BisNull(bytes);
        return Textumwandlung::AusUtf8(teil.data(), teil.size(), kMaxEinheiten);
    }
    std::u16string einheiten;
    // A mark was found, so there are at least 2 bytes and the subtraction cannot wrap.
    einheiten.reserve((bytes.size() - 2) / 2);
    // Starts behind the mark and ignores an odd last byte. FF FE 41 00 gives 0x0041, the letter A.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        einheiten.push_back(le ? static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))
                               : static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
    // Terminators are removed from the end as whole units; BisNull would stop at the zero byte
    // inside a plain letter.
    while (!einheiten.empty() && einheiten.back() == 0)
        einheiten.pop_back();
    return Utf16ZuUtf8(einheiten);
}

std::span<const std::uint8_t> LinuxAblage::BisNull(std::span<const std::uint8_t> bytes) noexcept
{
    // Without a NUL the search ends at end(), and the whole span is returned.
    const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{ 0 });
    return bytes.first(static_cast<std::size_t>(nul - bytes.begin()));
}

Bytefolge LinuxAblage::Latin1(std::string_view text)
{
    const std::u16string einheiten = Utf8ZuUtf16(text);
    Bytefolge aus;
    aus.reserve(einheiten.size());
    // Works per UTF-16 unit: a euro sign becomes one question mark, an emoji two.
    for (const char16_t e : einheiten)
        aus.push_back(e < 256 ? static_cast<std::uint8_t>(e) : std::uint8_t{ '?' });
    return aus;
}

// --- Ziehformate ---

std::optional<std::string_view> Ziehformate::Bester(std::span<const std::string> namen) noexcept
{
    // The order of kVorzug decides, not that of the offer, so a URI list wins over text. The view
    // returned comes from kVorzug and does not depend on the caller's strings.
    for (std::string_view v : kVorzug) {
        if (std::find(namen.begin(), namen.end(), v) != namen.end())
            return v;
    }
    return std::nullopt;
}

std::vector<std::string_view> Ziehformate::Angeboten(const DataObject& daten)
{
    // A promise is offered as a URI list alone; VersprechenAlsUriListeAsync makes the bytes for
    // it.
    if (daten.GetVersprechen())
        return { kUriListe };
    std::vector<std::string_view> typen;
    if (!daten.AlleDateipfade()->empty() || !daten.GetAdressen()->empty())
        typen.push_back(kUriListe);
    if (TextVon(daten))
        typen.insert(typen.end(), std::begin(kTextTypen), std::end(kTextTypen));
    return typen;
}

std::optional<std::string> Ziehformate::TextVon(const DataObject& daten)
{
    // Text set on the object wins. Otherwise addresses and then paths stand in for it, one per
    // line with no newline at the end, so a dragged file can be dropped into a text field.
    if (const std::string* text = daten.GetText())
        return *text;
    const auto pfade = daten.AlleDateipfade();
    std::vector<std::string> teile = AdressUris(daten);
    teile.insert(teile.end(), pfade->begin(), pfade->end());
    if (teile.empty())
        return std::nullopt;
    std::string aus;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        if (i)
            aus.push_back('\n');
        aus += teile[i];
    }
    return aus;
}

std::optional<Bytefolge> Ziehformate::Inhalt(const DataObject& daten, std::string_view mime)
{
    if (mime == kUriListe) {
        std::vector<std::string> uris;
        // Held: a range over the dereferenced temporary would outlive it.
        const Pfadliste pfade = daten.AlleDateipfade();
        // Files come before addresses here, the reverse of TextVon.
        for (const std::string& pfad : *pfade)
            uris.push_back(DateiAdresse(pfad));
        const auto adressen = AdressUris(daten);
        uris.insert(uris.end(), adressen.begin(), adressen.end());
        if (uris.empty())
            return std::nullopt;
        return AlsBytes(SchreibeUriListe(uris));
    }
    // The three text types get the same bytes.
    if (std::find(std::begin(kTextTypen), std::end(kTextTypen), mime) != std::end(kTextTypen)) {
        if (auto text = TextVon(daten))
            return AlsBytes(*text);
    }
    return std::nullopt;
}

std::shared_ptr<DataObject> Ziehformate::AusTypen(const std::map<std::string, Bytefolge>& typen)
{
    auto daten = std::make_shared<DataObject>();
    if (const auto it = typen.find(std::string(kUriListe)); it != typen.end()) {
        UriListe liste = LiesUriListe(Utf8(it->second));
        std::vector<std::string> pfade;
        std::vector<std::shared_ptr<const Datei>> dateien;
        for (std::string& pfad : liste.Dateien) {
            try {
                // Built before the path is moved away, and it may throw; in that case neither list
                // has grown, so both keep the same length and order.
                dateien.push_back(std::make_shared<Pfaddatei>(pfad));
                pfade.push_back(std::move(pfad));
            } catch (const ArgumentException&) {
                // A path the file record refuses is left out of both lists.
            }
        }
        if (!pfade.empty()) {
            daten->SetFiles(std::move(pfade));
            daten->SetDateien(std::move(dateien));
        }
        if (!liste.Adressen.empty()) {
            std::vector<Adresseintrag> adressen;
            for (const std::string& uri : liste.Adressen) {
                // mailto: gives the address; any other URI stays whole.
                if (uri.size() > 7 && GleichOhneAsciiFall(std::string_view(uri).substr(0, 7), "mailto:")) {
                    std::string_view rest = std::string_view(uri).substr(7);
                    // find gives npos without a question mark, and min turns that into the full
                    // length. "a@b?subject=x" leaves "a@b". The cut comes before unescaping, so an
                    // escaped question mark stays in the address.
                    rest = rest.substr(0, std::min(rest.find('?'), rest.size()));
                    adressen.push_back({ "", Utf8Repariert(Entschluessele(rest)) });
                } else {
                    adressen.push_back({ "", uri });
                }
            }
            daten->SetAdressen(std::move(adressen));
        }
    }
    // The first type present in the order of kTextTypen supplies the text; the others are ignored.
    for (std::string_view t : kTextTypen) {
        if (const auto it = typen.find(std::string(t)); it != typen.end()) {
            daten->SetText(Utf8(it->second));
            break;
        }
    }
    if (const auto it = typen.find(std::string(kHtml)); it != typen.end())
        daten->SetData(DataObject::kHtml, Objekt::Von(Utf8(it->second)));
    return daten;
}

Ziehformate::UriListe Ziehformate::LiesUriListe(std::string_view text)
{
    UriListe liste;
    // Blank lines, comments and skipped entries count towards kMaxZeilen too, which bounds the
    // work for a long list.
    for (std::size_t zeilen = 0; !text.empty() && zeilen < kMaxZeilen; ++zeilen) {
        const std::size_t ende = std::min(text.find('\n'), text.size());
        const std::string_view zeile = Trimme(text.substr(0, ende));
        // The last line may lack a newline; then ende is the full size and min keeps the removal
        // within the text. Trimme has taken off the carriage return.
        text.remove_prefix(std::min(ende + 1, text.size()));
        if (zeile.empty() || zeile.front() == '#')
            continue;
        const auto uri = LiesUri(zeile);
        if (!uri)
            continue;
        if (uri->schema != "file") {
            // Kept as written, still escaped; AusTypen unescapes only mail addresses.
            liste.Adressen.emplace_back(zeile);
            continue;
        }
        // A file on another host has no local path, so it is skipped.
        if (!uri->host.empty() && !GleichOhneAsciiFall(uri->host, "localhost"))
            continue;
        // Unescaped before the check, so IstSichererPfad judges the very path that is stored.
        std::string pfad = Entschluessele(uri->pfad);
        if (IstSichererPfad(pfad))
            liste.Dateien.push_back(std::move(pfad));
    }
    return liste;
}

std::string Ziehformate::SchreibeUriListe(std::span<const std::string> uris)
{
    std::string aus;
    for (const std::string& uri : uris) {
        aus += uri;
        // Each entry ends with CRLF, the last one included.
        aus += "\r\n";
    }
    return aus;
}

std::string Ziehformate::DateiAdresse(std::string_view pfad)
{
    return "file://" + Verschluessele(pfad, "/");
}

std::string Ziehformate::AdressUri(std::string_view adresse)
{
    // What already parses as a URI passes unchanged; a bare "a@b" becomes "mailto:a@b", which
    // AusTypen takes apart again.
    if (LiesUri(adresse))
        return std::string(adresse);
    return "mailto:" + Verschluessele(adresse, "@");
}

std::string Ziehformate::Utf8(std::span<const std::uint8_t> bytes)
{
    const auto teil = LinuxAblage::BisNull(bytes);
    return Utf8Repariert(std::string_view(reinterpret_cast<const char*>(teil.data()), teil.size()));
}

std::optional<std::string> Ziehformate::XdsZielordner(std::string_view uri, std::string_view hostname)
{
    const std::string_view text = Trimme(uri);
    if (text.empty())
        return std::nullopt;
    const auto teile = LiesUri(text);
    if (!teile || teile->schema != "file")
        return std::nullopt;
    // Unlike LiesUriListe, this also accepts the machine's own host name.
    if (!teile->host.empty() && !GleichOhneAsciiFall(teile->host, "localhost")
        && !GleichOhneAsciiFall(teile->host, hostname))
        return std::nullopt;
    const std::string pfad = Entschluessele(teile->pfad);
    if (!IstSichererPfad(pfad))
        return std::nullopt;
    const std::size_t schraeg = pfad.rfind('/');
    if (schraeg == pfad.size() - 1)
        return std::nullopt;
    // For "/x" the part before the slash would be empty, so the root is returned by name.
    if (schraeg == 0)
        return "/";
    return pfad.substr(0, schraeg);
}

// Both parameters are taken by value, so the coroutine owns them while it is suspended.
asio::awaitable<Bytefolge> Ziehformate::VersprechenAlsUriListeAsync(
    std::shared_ptr<IVersprechen> versprechen, std::stop_token abbruch)
{
    if (!versprechen)
        throw ArgumentNullException("versprechen");
    // A stop request counts only up to this point, as ErzeugeAsync is not given the token.
    if (abbruch.stop_requested())
        co_return Bytefolge{};
    // A promise that failed gives no list: the drop target finds nothing
    // to take, as when it made no file.
    const Ziehablage::Versprochen versprochen = co_await Ziehablage::ErzeugeAsync(std::move(versprechen));
    if (versprochen.Pfade.empty())
        co_return Bytefolge{};
    std::vector<std::string> uris;
    for (const std::string& p : versprochen.Pfade)
        uris.push_back(DateiAdresse(p));
    co_return AlsBytes(SchreibeUriListe(uris));
}

}
