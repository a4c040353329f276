/*
 * Holds one part of a parsed message and derives its properties from the header fields. The
 * constructor does this once: it runs Content-Type and Content-Disposition through Parameterliste
 * and settles media type, file name and Content-ID. IstAnhang and Text then work on these stored
 * results, and the body remains bytes until Text decodes it with the charset parameter.
 */
#include "mail/mime/MimeTeil.h"

#include "base/Unicode.h"
#include "base/Utf.h"
#include "mail/mime/Kodierung.h"
#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeHilfen.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace Zerant::Global::Mail {

namespace {

// RFC 2231 percent-decoding; other characters give the low byte of their code.
void Prozent(std::string_view text, std::vector<std::uint8_t>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        // Both digits must lie within the text. A '%' without two hex digits after it is kept as
        // an ordinary character.
        if (text[i] == '%' && i + 3 <= text.size()) {
            const int hoch = HexWert(text[i + 1]);
            const int tief = HexWert(text[i + 2]);
            if (hoch >= 0 && tief >= 0) {
                out.push_back(static_cast<std::uint8_t>(hoch * 16 + tief));
                i += 3;
                continue;
            }
        }
        out.push_back(static_cast<std::uint8_t>(LiesCodepunkt(text, i) & 0xFF));
    }
}

// The text without its comments "(...)", nested ones included (RFC 5322
// CFWS); "multipart/mixed (x)" is still multipart/mixed. Quotes are gone by
// now, so a parenthesis can only open a comment.
std::string OhneKommentare(std::string_view text)
{
    std::string ohne;
    int tiefe = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash escapes only inside a comment, where "\)" does not close it. A comment left
        // open swallows the rest of the text.
        if (tiefe > 0 && c == '\\')
            ++i;
        else if (c == '(')
            ++tiefe;
        else if (c == ')' && tiefe > 0)
            --tiefe;
        else if (tiefe == 0)
            ohne.push_back(c);
    }
    return ohne;
}

// kodiert records that the parameter name ended in '*', meaning the text is percent-encoded.
struct Abschnitt {
    bool kodiert = false;
    std::string text;
};

// The sections of one parameter; the map orders them by number, so they may arrive in any order.
struct Gesammelt {
    std::string name;
    std::map<int, Abschnitt> abschnitte;
};

}

MimeTeil::MimeTeil(Feldliste felder, std::string kopftext, std::vector<std::uint8_t> daten, std::vector<MimeTeil> teile,
    std::string_view vorgabe)
    : m_felder(std::move(felder)), m_kopftext(std::move(kopftext)), m_daten(std::move(daten)), m_teile(std::move(teile))
{
    // The default applies only if the header is missing. A header whose type has no '/' gives
    // text/plain even in a digest, but its parameters, such as the charset, are kept.
    auto [typ, parameter] = Parameterliste(Kopfwert("Content-Type").value_or(std::string(vorgabe)));
    m_medientyp = typ.find('/') == std::string::npos ? std::string("text/plain") : std::move(typ);
    m_parameter = std::move(parameter);

    auto [disposition, dispositionsParameter] = Parameterliste(Kopfwert("Content-Disposition").value_or(""));
    m_disposition = std::move(disposition);

    // The disposition's file name takes precedence over the "name" of the Content-Type. Dekodiere
    // is applied because many mailers put encoded words into these parameters.
    auto name = Wert(dispositionsParameter, "filename");
    if (!name)
        name = Wert(m_parameter, "name");
    if (name)
        m_dateiname = std::string(Trimme(Kopfzeilen::Dekodiere(*name)));

    // A blank ID counts as none. The brackets are stripped, so "<logo>" is stored as "logo".
    if (const auto id = Kopfwert("Content-ID"); id && !Trimme(*id).empty()) {
        std::string_view v = Trimme(*id);
        while (!v.empty() && v.front() == '<')
            v.remove_prefix(1);
        while (!v.empty() && v.back() == '>')
            v.remove_suffix(1);
        m_contentId = std::string(Trimme(v));
    }
}

// Names are compared without regard to ASCII case, and the first match wins when a field is
// repeated.
std::optional<std::string> MimeTeil::Kopfwert(const Feldliste& felder, std::string_view name)
{
    for (const auto& [n, v] : felder)
        if (GleichOhneAsciiFall(n, name))
            return std::string(Trimme(v));
    return std::nullopt;
}

std::optional<std::string> MimeTeil::Wert(const Feldliste& parameter, std::string_view name)
{
    for (const auto& [n, v] : parameter)
        if (GleichOhneAsciiFall(n, name))
            return v;
    return std::nullopt;
}

std::string MimeTeil::Text() const
{
    return Kodierung::Text(m_daten, Wert(m_parameter, "charset").value_or(""));
}

// The order of the tests matters. An explicit attachment stays one despite a Content-ID, but a
// Content-ID outweighs a file name: a named image/png is an attachment without an ID and an inline
// part with one.
bool MimeTeil::IstAnhang() const
{
    if (m_medientyp.starts_with("multipart/"))
        return false;
    if (m_medientyp == "message/rfc822" || m_disposition == "attachment")
        return true;
    if (m_contentId)
        return false;
    if (m_dateiname)
        return true;
    return m_medientyp != "text/plain" && m_medientyp != "text/html";
}

// Splits at semicolons outside quotes, then sorts the parameters into plain ones and RFC 2231
// sections, which are joined at the end. The leading value is returned in lower case, which the
// comparisons elsewhere rely on.
std::pair<std::string, Feldliste> MimeTeil::Parameterliste(std::string_view wert)
{
    std::vector<std::string> items;
    std::string aktuell;
    bool zitat = false;
    for (std::size_t i = 0; i < wert.size(); ++i) {
        const char c = wert[i];
        if (zitat && c == '\\' && i + 1 < wert.size()) {
            aktuell.push_back(wert[++i]);
        } else if (c == '"') {
            zitat = !zitat;
        } else if (c == ';' && !zitat) {
            items.push_back(std::move(aktuell));
            aktuell.clear();
        } else {
            aktuell.push_back(c);
        }
    }
    // Runs even for an empty value, so items.front() below always exists.
    items.push_back(std::move(aktuell));

    std::pair<std::string, Feldliste> ergebnis;
    ergebnis.first = KleinInvariant(Trimme(OhneKommentare(items.front())));
    Feldliste& paare = ergebnis.second;
    std::vector<Gesammelt> gesammelt;
    for (std::size_t k = 1; k < items.size(); ++k) {
        const std::string_view item = items[k];
        const auto gleich = item.find('=');
        if (gleich == std::string_view::npos || gleich == 0)
            continue;
        std::string_view name = Trimme(item.substr(0, gleich));
        const std::string_view wertText = Trimme(item.substr(gleich + 1));

        // "filename*1*" gives an encoded section 1 of "filename", "filename*0" a plain section 0,
        // and "filename*" a single encoded section 0. If what follows the star is not a number, as
        // in "name*x", the parameter stays plain under its full name.
        const bool kodiert = !name.empty() && name.back() == '*';
        if (kodiert)
            name.remove_suffix(1);
        std::optional<int> nummer;
        std::string_view basis = name;
        if (const auto stern = name.find('*'); stern != std::string_view::npos && stern > 0) {
            nummer = Detail::DezimalZahl(name.substr(stern + 1));
            if (nummer)
                basis = name.substr(0, stern);
        }
        if (!nummer && kodiert)
            nummer = 0;
        if (!nummer) {
            paare.emplace_back(std::string(name), std::string(wertText));
            continue;
        }
        auto it = std::find_if(gesammelt.begin(), gesammelt.end(),
            [&](const Gesammelt& g) { return GleichOhneAsciiFall(g.name, basis); });
        if (it == gesammelt.end())
            it = gesammelt.insert(gesammelt.end(), Gesammelt{std::string(basis), {}});
        // If a section number is repeated, the later one replaces the earlier.
        it->abschnitte[*nummer] = Abschnitt{kodiert, std::string(wertText)};
    }

    for (const auto& g : gesammelt) {
        // All sections are gathered as bytes before decoding, because a character may be divided
        // between two of them.
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> zeichensatz;
        bool erster = true;
        for (const auto& [nummer, abschnitt] : g.abschnitte) {
            std::string_view text = abschnitt.text;
            // Only the lowest section can carry the charset prefix: "utf-8''%C3%BC" has
            // apostrophes at 5 and 6, leaving "%C3%BC", which decodes to "ü". Without two
            // apostrophes the whole text is content.
            if (erster && abschnitt.kodiert) {
                const auto a = text.find('\'');
                const auto b = a == std::string_view::npos ? a : text.find('\'', a + 1);
                if (b != std::string_view::npos) {
                    zeichensatz = Kodierung::Zeichensatz(text.substr(0, a));
                    text = text.substr(b + 1);
                }
            }
            erster = false;
            if (abschnitt.kodiert)
                Prozent(text, bytes);
            else
                Detail::Latin1Bytes(text, bytes);
        }
        // The joined value displaces a plain parameter of the same name, which senders add for
        // older readers. If no charset was found, the bytes are read as UTF-8.
        std::erase_if(paare, [&](const auto& p) { return GleichOhneAsciiFall(p.first, g.name); });
        paare.emplace_back(g.name, zeichensatz ? Kodierung::Dekodiere(*zeichensatz, bytes) : Kodierung::Utf8(bytes));
    }
    return ergebnis;
}

}
