/*
 * Cuts HTML text into pieces and hands them to an HtmlEmpfaenger in one forward pass. HtmlScanne
 * looks for the next "<" that opens markup, passes on the text before it through GibText, then
 * skips, drops or reports the tag. One text buffer and one HtmlAttribute serve the whole scan, so
 * a receiver must copy what it wants to keep beyond a call. HtmlScanne does not shorten long input
 * itself; HtmlGekuerzt is a separate step.
 */
#include "ui/controls/text/codecs/HtmlScanner.h"

#include "base/Utf.h"
#include "ui/controls/text/codecs/HtmlReferenzen.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// Entries must be lower case: HtmlInhaltVerworfen compares exactly, and HtmlScanne passes it the
// lowered name.
constexpr std::string_view kVerworfen[] = { "script", "style", "head", "title", "noscript", "template", "iframe",
    "object", "embed", "form", "button", "select", "textarea", "svg", "math" };

bool Leerraum(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool NamensZeichen(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Whether a '<' at i opens markup; any other '<' is text, as in HTML's
// tokenizer ("zpipe < in > out", "<%= x %>").
bool OeffnetMarkup(std::string_view html, std::size_t i) noexcept
{
    if (i + 1 >= html.size())
        return false;
    const char c = html[i + 1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// Where "</" followed by name (any case) begins at or after von, or npos.
std::size_t FindeEndtag(std::string_view html, std::size_t von, std::string_view name) noexcept
{
    while (true) {
        const std::size_t i = html.find("</", von);
        if (i == std::string_view::npos)
            return i;
        if (BeginntOhneAsciiFall(html.substr(i + 2), name))
            return i;
        von = i + 2;
    }
}

void GibText(std::string_view html, std::size_t von, std::size_t bis, HtmlEmpfaenger& empfaenger, std::string& puffer)
{
    // Two tags in a row leave an empty range, for which the receiver gets no call.
    if (bis <= von)
        return;
    HtmlReferenzenLoesen(html.substr(von, bis - von), puffer);
    empfaenger.Text(puffer);
}

}

std::optional<std::string_view> HtmlAttribute::Wert(std::string_view name) const noexcept
{
    for (const Eintrag& e : m_eintraege) {
        if (GleichOhneAsciiFall(e.Name, name))
            return e.Geloest < 0 ? e.Roh : std::string_view(m_geloest[static_cast<std::size_t>(e.Geloest)]);
    }
    return std::nullopt;
}

void HtmlAttribute::Setze(std::string_view name, std::string_view roh)
{
    Eintrag neu { name, roh };
    if (roh.find('&') != std::string_view::npos) {
        // Decoded into a string kept from an earlier tag where there is one.
        if (m_geloestAnzahl == m_geloest.size())
            m_geloest.emplace_back();
        HtmlReferenzenLoesen(roh, m_geloest[m_geloestAnzahl]);
        // An index rather than a view, because m_geloest may grow and move its strings while later
        // attributes are read.
        neu.Geloest = static_cast<std::int32_t>(m_geloestAnzahl++);
    }
    // A duplicate overwrites its entry in place, so Anzahl counts distinct names.
    for (Eintrag& e : m_eintraege) {
        if (GleichOhneAsciiFall(e.Name, name)) {
            e = neu;
            return;
        }
    }
    m_eintraege.push_back(neu);
}

HtmlAttribute HtmlAttribute::Lies(std::string_view tag)
{
    HtmlAttribute a;
    a.LiesNeu(tag);
    return a;
}

void HtmlAttribute::LiesNeu(std::string_view tag)
{
    m_eintraege.clear();
    // Only the count goes back to 0; the strings stay in m_geloest so that their storage is used
    // again.
    m_geloestAnzahl = 0;
    std::size_t i = 0;
    // Skips the tag name. For "br/" this already reaches the end, and no attribute is read.
    while (i < tag.size() && !Leerraum(tag[i]))
        ++i;
    // Reading stops at the limit, so a duplicate behind the 64th name no longer replaces anything.
    while (m_eintraege.size() < kHoechstens) {
        while (i < tag.size() && (Leerraum(tag[i]) || tag[i] == '/'))
            ++i;
        if (i == tag.size())
            break;
        const std::size_t nameAnfang = i;
        while (i < tag.size() && tag[i] != '=' && tag[i] != '/' && !Leerraum(tag[i]))
            ++i;
        const std::string_view name = tag.substr(nameAnfang, i - nameAnfang);
        while (i < tag.size() && Leerraum(tag[i]))
            ++i;
        std::string_view wert;
        // From 'img alt="a b" src=x/' alt gets "a b" without its quotes and src gets "x/", since
        // an unquoted value ends only at white space. A missing closing quote takes the value to
        // the end of the tag.
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && Leerraum(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char zeichen = tag[i++];
                const std::size_t ende = std::min(tag.find(zeichen, i), tag.size());
                wert = tag.substr(i, ende - i);
                i = ende == tag.size() ? ende : ende + 1;
            } else {
                const std::size_t anfang = i;
                while (i < tag.size() && !Leerraum(tag[i]))
                    ++i;
                wert = tag.substr(anfang, i - anfang);
            }
        }
        // A stray "=" gives an empty name. Its value has been consumed, so the loop moves on, but
        // nothing is stored.
        if (!name.empty())
            Setze(name, wert);
    }
}

std::string_view HtmlGekuerzt(std::string_view html) noexcept
{
    // UTF-8 never needs fewer bytes than UTF-16 needs code units, so a text this short needs no
    // counting.
    if (html.size() <= kHtmlHoechstZeichen)
        return html;
    std::size_t einheiten = 0;
    std::size_t i = 0;
    while (i < html.size()) {
        // A four-byte sequence is a surrogate pair; a broken one becomes one U+FFFD.
        std::size_t naechste = i;
        const char32_t c = LiesCodepunkt(html, naechste);
        const std::size_t breite = c > 0xFFFF ? 2 : 1;
        // Tested before i moves, so a surrogate pair that would straddle the limit is left out
        // whole.
        if (einheiten + breite > kHtmlHoechstZeichen)
            break;
        einheiten += breite;
        i = naechste;
    }
    return html.substr(0, i);
}

bool HtmlInhaltVerworfen(std::string_view name) noexcept
{
    return std::find(std::begin(kVerworfen), std::end(kVerworfen), name) != std::end(kVerworfen);
}

void HtmlScanne(std::string_view html, HtmlEmpfaenger& empfaenger)
{
    std::string puffer;
    HtmlAttribute attribute;
    std::size_t n = 0;
    // Fertig is asked once per round: a receiver that finishes during Text can still get the tag
    // right behind that text.
    while (!empfaenger.Fertig()) {
        std::size_t lt = std::min(html.find('<', n), html.size());
        while (lt < html.size() && !OeffnetMarkup(html, lt))
            lt = std::min(html.find('<', lt + 1), html.size());
        GibText(html, n, lt, empfaenger, puffer);
        if (lt == html.size())
            return;
        // A comment runs to "-->", not to the first ">", so "<!-- a > b -->" is skipped whole. An
        // unclosed one takes the rest of the input with it.
        if (html.size() - lt >= 4 && html[lt + 1] == '!' && html[lt + 2] == '-' && html[lt + 3] == '-') {
            const std::size_t ende = html.find("-->", lt + 4);
            n = ende == std::string_view::npos ? html.size() : ende + 3;
            continue;
        }
        const std::size_t gt = html.find('>', lt + 1);
        // With no ">" left the remainder, "<" included, is given out as text and the scan ends.
        if (gt == std::string_view::npos) {
            GibText(html, lt, html.size(), empfaenger, puffer);
            return;
        }
        n = gt + 1;
        const std::string_view tag = html.substr(lt + 1, gt - lt - 1);
        if (tag.empty() || tag[0] == '!' || tag[0] == '?')
            continue;
        const bool endtag = tag[0] == '/';
        const std::string_view rest = endtag ? tag.substr(1) : tag;
        std::size_t nameLaenge = 0;
        while (nameLaenge < rest.size() && NamensZeichen(rest[nameLaenge]))
            ++nameLaenge;
        // Reached by "</>" or "</ p>", which vanish without a call.
        if (nameLaenge == 0)
            continue;
        const std::string name = AsciiKlein(rest.substr(0, nameLaenge));
        if (endtag) {
            empfaenger.Ende(name);
            continue;
        }
        // Such an element passes without a call to Anfang or Ende. If its end tag is nowhere to be
        // found, the scan stops and the rest is dropped.
        if (HtmlInhaltVerworfen(name)) {
            const std::size_t ende = FindeEndtag(html, n, name);
            if (ende == std::string_view::npos)
                return;
            const std::size_t schluss = html.find('>', ende);
            if (schluss != std::string_view::npos)
                n = schluss + 1;
            continue;
        }
        attribute.LiesNeu(tag);
        empfaenger.Anfang(name, attribute, tag.back() == '/');
    }
}

}
