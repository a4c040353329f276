/*
 * Turns raw header values into text, address lists and dates, and writes them back in a form a
 * header can carry. Dekodiere finds encoded words and hands each one to Wort, which resolves the
 * charset, undoes the transfer encoding and converts to UTF-8. Adressen splits the still encoded
 * value first and decodes display names only afterwards, so a comma or bracket hidden in an
 * encoded word cannot split an entry. Kodiere and Adresse are the writing side and produce what
 * these readers undo. The two Datum functions share the month table and keep the sender's zone
 * offset.
 */
#include "mail/mime/Kopfzeilen.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Uri.h"
#include "base/Utf.h"
#include "mail/mime/Kodierung.h"
#include "mail/mime/MimeHilfen.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace Zerant::Global::Mail {

namespace {

// Lower case because the reader compares a lower-cased prefix with it. The index plus one is the
// month number, and the writer capitalises the first letter itself.
constexpr std::array<std::string_view, 12> kMonate = {
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
// Indexed directly by DayOfWeek, so the order must stay as it is, with Sunday at 0.
constexpr std::array<std::string_view, 7> kWochentage = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "=?charset?B|Q?text?=". The white space that may not occur inside a word is
// Unicode white space, not only RE2's ASCII \s.
const RE2& KodiertesWort()
{
    // Group 1 is the charset, group 2 the encoding letter, group 3 the text. The text may be
    // empty, the charset may not. A blank in either one means no match, and the characters stay as
    // they are.
    static const RE2 muster(R"(=\?([^?\t\n\x0B\f\r\x{85}\p{Z}]+)\?([BbQq])\?([^?\t\n\x0B\f\r\x{85}\p{Z}]*)\?=)");
    return muster;
}

bool NurLeerraum(std::string_view text)
{
    return Trimme(text).empty();
}

bool IstAscii(std::string_view text) noexcept
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Strips every quote at both ends, paired or not, so an address with a stray quote on one side
// comes out bare as well.
std::string_view OhneAnfuehrungszeichen(std::string_view text) noexcept
{
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return text;
}

std::string ErsetzeAlle(std::string text, std::string_view alt, std::string_view neu)
{
    // The search resumes behind the inserted text, so doubling a backslash does not find its own
    // result again. The searched text must not be empty, since it would match at every position
    // and the loop would not end.
    for (std::size_t pos = 0; (pos = text.find(alt, pos)) != std::string::npos; pos += neu.size())
        text.replace(pos, alt.size(), neu);
    return text;
}

// Takes one entry of an address list and appends at most one address. An entry with neither a
// bracket pair nor an "@" is dropped without notice.
void Hinzu(std::vector<MimeAdresse>& liste, std::string_view rohtext)
{
    const std::string_view text = Trimme(rohtext);
    if (text.empty())
        return;
    // The last brackets count, so a "<" inside the display name stays part of the name.
    const auto lt = text.rfind('<');
    const auto gt = text.rfind('>');
    if (lt != std::string_view::npos && gt != std::string_view::npos && lt < gt) {
        std::string name(Trimme(text.substr(0, lt)));
        if (name.size() > 1 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
            // Undoes the escapes of Adresse in reverse order: a\\\"b first becomes a\\"b and then
            // a\"b.
            name = ErsetzeAlle(std::move(name), "\\\"", "\"");
            name = ErsetzeAlle(std::move(name), "\\\\", "\\");
        }
        // Decoding comes after the brackets are located and the quotes removed; decoded text may
        // contain either and must not be taken for syntax.
        name = std::string(Trimme(Kopfzeilen::Dekodiere(name)));
        liste.push_back({std::move(name), std::string(Trimme(text.substr(lt + 1, gt - lt - 1)))});
        return;
    }
    if (text.find('@') != std::string_view::npos) {
        std::string_view mail = text;
        if (mail.front() == '"' || mail.back() == '"')
            mail = OhneAnfuehrungszeichen(mail);
        liste.push_back({std::string(), std::string(mail)});
    }
}

// Offset of a zone token in minutes.
int Zone(std::string_view token)
{
    // A numeric zone is a sign and exactly four digits: "-0530" gives 5 * 60 + 30 = 330, negated
    // to -330. The range is not checked here; Datum rejects offsets beyond 14 hours.
    if (token.size() == 5 && (token[0] == '+' || token[0] == '-')) {
        bool ziffern = true;
        for (std::size_t i = 1; i < 5; ++i)
            ziffern = ziffern && token[i] >= '0' && token[i] <= '9';
        if (ziffern) {
            const int stunden = (token[1] - '0') * 10 + (token[2] - '0');
            const int minuten = (token[3] - '0') * 10 + (token[4] - '0');
            const int versatz = stunden * 60 + minuten;
            return token[0] == '-' ? -versatz : versatz;
        }
    }
    // The North American zone names are accepted in either case. Other tokens, "GMT" among them,
    // end as offset 0.
    if (token.size() == 3) {
        static constexpr std::pair<std::string_view, int> kZonen[] = {{"EDT", -4}, {"EST", -5}, {"CDT", -5},
            {"CST", -6}, {"MDT", -6}, {"MST", -7}, {"PDT", -7}, {"PST", -8}};
        const std::string gross = AsciiGross(token);
        for (const auto& [name, stunden] : kZonen)
            if (gross == name)
                return stunden * 60;
    }
    return 0;
}

}

std::optional<std::string> Kopfzeilen::Wort(std::string_view zeichensatz, char art, std::string_view text)
{
    const auto kodierung = Kodierung::Zeichensatz(zeichensatz);
    if (!kodierung)
        return std::nullopt;
    // Both transfer encodings are pure ASCII, so each character beyond it becomes a single "?",
    // however many bytes it took. LiesCodepunkt moves i past the whole character.
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ascii.push_back(text[i++]);
        } else {
            LiesCodepunkt(text, i);
            ascii.push_back('?');
        }
    }
    const auto bytes = (art == 'B' || art == 'b') ? Kodierung::Base64(AlsBytes(ascii))
                                                  : Kodierung::QuotedPrintable(AlsBytes(ascii), Kodierung::Unterstrich::AlsLeerzeichen);
    return Kodierung::Dekodiere(*kodierung, bytes);
}

// Walks from match to match, copying the gap before each word and then the word itself. Words that
// Wort cannot resolve are copied verbatim, so unknown charsets lose nothing.
std::string Kopfzeilen::Dekodiere(std::string_view wert)
{
    if (wert.find("=?") == std::string_view::npos)
        return std::string(wert);
    std::string out;
    out.reserve(wert.size());
    const RE2& muster = KodiertesWort();
    re2::StringPiece gruppen[4];
    std::size_t pos = 0;
    bool vorherDekodiert = false;
    bool vorherTreffer = false;
    while (pos <= wert.size()
        && muster.Match(re2::StringPiece(wert.data(), wert.size()), pos, wert.size(), RE2::UNANCHORED, gruppen, 4)) {
        // The groups are views into wert, so pointer differences give offsets. A match is never
        // empty, hence pos advances on every round.
        const auto anfang = static_cast<std::size_t>(gruppen[0].data() - wert.data());
        const std::string_view luecke = wert.substr(pos, anfang - pos);
        const auto wort = Wort(std::string_view(gruppen[1].data(), gruppen[1].size()), gruppen[2][0],
            std::string_view(gruppen[3].data(), gruppen[3].size()));
        // White space between two encoded words only separates them and is dropped, but just when
        // both were decoded: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab". Next to plain text or an
        // undecoded word the gap is kept.
        if (!(vorherTreffer && vorherDekodiert && wort && NurLeerraum(luecke)))
            out += luecke;
        if (wort)
            out += *wort;
        else
            out.append(gruppen[0].data(), gruppen[0].size());
        vorherTreffer = true;
        vorherDekodiert = wort.has_value();
        pos = anfang + gruppen[0].size();
    }
    out += wert.substr(pos);
    return out;
}

// Encodes the whole text or nothing. Plain text containing "=?" is encoded too, since Dekodiere
// might otherwise take it for an encoded word.
std::string Kopfzeilen::Kodiere(std::string_view text)
{
    bool unveraendert = text.find("=?") == std::string_view::npos;
    for (std::size_t i = 0; unveraendert && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Tab, CR and LF lie outside this range, so a line break in the text ends up inside Base64
        // and cannot begin a new header line.
        unveraendert = c >= 32 && c <= 126;
    }
    if (unveraendert)
        return std::string(text);

    // Chunks of at most 39 bytes of UTF-8, never splitting a character.
    constexpr std::size_t kGrenze = 40;
    std::string out;
    std::string chunk;
    const auto schliesse = [&] {
        // This blank vanishes again in Dekodiere because it stands between two decoded words;
        // blanks of the text itself are inside the chunks.
        if (!out.empty())
            out.push_back(' ');
        // A full chunk of 39 bytes gives 52 Base64 characters, and with 12 for the frame the word
        // has 64, below the 75 that RFC 2047 allows.
        out += "=?utf-8?B?";
        std::string b64 = Kodierung::Base64Schreiben(AlsBytes(chunk));
        // A line break left in the Base64 text would tear the encoded word apart.
        std::erase(b64, '\r');
        std::erase(b64, '\n');
        out += b64;
        out += "?=";
        chunk.clear();
    };
    std::string einheit;
    for (std::size_t i = 0; i < text.size();) {
        einheit.clear();
        AnhaengenUtf8(einheit, LiesCodepunkt(text, i));
        // With 37 bytes collected a two-byte character still fits (39); with 38 it would reach 40
        // and opens a new chunk. Characters stay whole because Dekodiere converts each word on its
        // own.
        if (!chunk.empty() && chunk.size() + einheit.size() >= kGrenze)
            schliesse();
        chunk += einheit;
    }
    if (!chunk.empty())
        schliesse();
    return out;
}

// A single pass with three states: inside quotes, inside a comment and inside angle brackets.
// Separators count only outside all three. Comments are dropped and may nest; quoted text keeps
// its quotes and escapes, since Hinzu removes them.
std::vector<MimeAdresse> Kopfzeilen::Adressen(std::string_view wert)
{
    std::vector<MimeAdresse> liste;
    std::string puffer;
    bool zitat = false;
    bool winkel = false;
    int kommentar = 0;
    for (std::size_t i = 0; i < wert.size(); ++i) {
        const char c = wert[i];
        if (zitat) {
            // The escaped character is copied together with its backslash, so \" does not end the
            // quoted text.
            if (c == '\\' && i + 1 < wert.size()) {
                puffer.push_back(c);
                puffer.push_back(wert[++i]);
                continue;
            }
            puffer.push_back(c);
            if (c == '"')
                zitat = false;
        } else if (kommentar > 0) {
            if (c == '(')
                ++kommentar;
            else if (c == ')')
                --kommentar;
        } else if (c == '"') {
            zitat = true;
            puffer.push_back(c);
        } else if (c == '(') {
            kommentar = 1;
        } else if ((c == ',' || c == ';') && !winkel) {
            Hinzu(liste, puffer);
            puffer.clear();
        } else if (c == ':' && !winkel) {
            // What came before the colon is a group name. "Team: a@x, b@y;" discards "Team" and
            // yields two addresses; the semicolon ends the last one like a comma.
            puffer.clear();
        } else {
            if (c == '<')
                winkel = true;
            else if (c == '>')
                winkel = false;
            puffer.push_back(c);
        }
    }
    // The last entry has no separator behind it. After a group's closing semicolon the buffer is
    // empty, and Hinzu ignores it.
    Hinzu(liste, puffer);
    return liste;
}

// The name takes one of three forms: encoded, quoted or bare. Encoding wins over quoting, and the
// two are not combined. The address itself is written unchanged.
std::string Kopfzeilen::Adresse(const MimeAdresse& a)
{
    if (a.Name.empty())
        return a.Mail;
    bool druckbar = true;
    bool besonders = false;
    for (const char c : a.Name) {
        const auto u = static_cast<unsigned char>(c);
        druckbar = druckbar && u >= 32 && u <= 126;
        besonders = besonders || std::string_view(",;<>@()\":.[]\\").find(c) != std::string_view::npos;
    }
    std::string name;
    // A bare name that looks like an encoded word would be read back decoded
    // ("=?utf-8?Q?Bank?=" as "Bank"); encoded, it stays what it is.
    if (!druckbar || a.Name.find("=?") != std::string::npos) {
        name = Kodiere(a.Name);
    } else if (besonders) {
        // Backslashes go first; in the other order the ones added before quotes would be doubled
        // as well. The name a"b becomes "a\"b".
        name = ErsetzeAlle(a.Name, "\\", "\\\\");
        name = "\"" + ErsetzeAlle(std::move(name), "\"", "\\\"") + "\"";
    } else {
        name = a.Name;
    }
    return name + " <" + a.Mail + ">";
}

// An ASCII address is returned unchecked, even without an "@". Otherwise only the part after the
// last "@" is converted, for example bücher.example to xn--bcher-kva.example.
std::string Kopfzeilen::AsciiAdresse(std::string_view mail)
{
    if (IstAscii(mail))
        return std::string(mail);
    const auto at = mail.rfind('@');
    if (at == std::string_view::npos || !IstAscii(mail.substr(0, at)))
        throw ArgumentException(
            fmt::format("Die Adresse „{}“ enthält vor dem „@“ Zeichen außerhalb von ASCII und lässt sich nicht versenden.",
                mail),
            "mail");
    const std::string domain(mail.substr(at + 1));
    const std::optional<std::string> ascii = Uri::AsciiHost(domain);
    if (!ascii)
        throw ArgumentException(
            fmt::format("Der Domainname „{}“ der Adresse „{}“ lässt sich nicht in seine ASCII-Form (IDNA) bringen.", domain,
                mail),
            "mail");
    return std::string(mail.substr(0, at + 1)) + *ascii;
}

// Splits the value into day, month, year, time and an optional zone after an optional weekday.
// "Tue, 1 Jul 03 10:52:37 +0200" becomes 1 July 2003, 10:52:37, with an offset of 120 minutes. The
// weekday is not compared with the date.
std::optional<DateTimeOffset> Kopfzeilen::Datum(std::string_view wert)
{
    // Comments "(...)" without nesting, and commas, become blanks.
    std::string text;
    text.reserve(wert.size());
    bool schliessendeKlammer = true; // none left once a search failed: keeps this linear
    for (std::size_t i = 0; i < wert.size(); ++i) {
        if (wert[i] == '(' && schliessendeKlammer) {
            const auto ende = wert.find(')', i + 1);
            schliessendeKlammer = ende != std::string_view::npos;
            if (ende != std::string_view::npos) {
                text.push_back(' ');
                i = ende;
                continue;
            }
        }
        text.push_back(wert[i] == ',' ? ' ' : wert[i]);
    }

    std::vector<std::string_view> tokens;
    // The tokens are views into text, which therefore must not change from here on.
    const std::string_view t(text);
    for (std::size_t i = 0; i < t.size();) {
        const auto anfang = t.find_first_not_of(" \t\r\n", i);
        if (anfang == std::string_view::npos)
            break;
        auto ende = t.find_first_of(" \t\r\n", anfang);
        if (ende == std::string_view::npos)
            ende = t.size();
        tokens.push_back(t.substr(anfang, ende - anfang));
        i = ende;
    }

    std::size_t k = 0;
    // A first token longer than two characters that begins with a letter is taken for the weekday;
    // a day number such as "01" is too short.
    if (!tokens.empty() && Utf16Laenge(tokens[0]) > 2) {
        const char c = tokens[0][0];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            k = 1;
    }
    // k is 1 only when there is a first token, so the unsigned subtraction cannot wrap.
    if (tokens.size() - k < 4)
        return std::nullopt;

    const auto tag = Detail::DezimalZahl(tokens[k]);
    const std::string_view monatsText = tokens[k + 1];
    auto jahr = Detail::DezimalZahl(tokens[k + 2]);
    if (!tag || !jahr || monatsText.size() < 3)
        return std::nullopt;
    int monat = 0;
    // Three letters decide, so "July" and "JUL" both match.
    const std::string kurz = AsciiKlein(monatsText.substr(0, 3));
    for (std::size_t m = 0; m < kMonate.size(); ++m)
        if (kurz == kMonate[m])
            monat = static_cast<int>(m) + 1;
    if (monat == 0)
        return std::nullopt;
    // 49 becomes 2049 and 50 becomes 1950. Three-digit years stay as written.
    if (*jahr < 100)
        *jahr += *jahr < 50 ? 2000 : 1900;

    std::vector<std::string_view> zeit;
    for (std::size_t i = 0;;) {
        const auto doppelpunkt = tokens[k + 3].find(':', i);
        zeit.push_back(tokens[k + 3].substr(i, doppelpunkt == std::string_view::npos ? std::string_view::npos : doppelpunkt - i));
        if (doppelpunkt == std::string_view::npos)
            break;
        i = doppelpunkt + 1;
    }
    if (zeit.size() < 2)
        return std::nullopt;
    const auto stunde = Detail::DezimalZahl(zeit[0]);
    const auto minute = Detail::DezimalZahl(zeit[1]);
    if (!stunde || !minute)
        return std::nullopt;
    // Missing or unreadable seconds count as 0, whereas an unreadable hour or minute rejects the
    // date.
    int sekunde = zeit.size() > 2 ? Detail::DezimalZahl(zeit[2]).value_or(0) : 0;
    const int versatz = tokens.size() > k + 4 ? Zone(tokens[k + 4]) : 0;

    // The year is tested before DaysInMonth is called with it. The month needs no test, as it
    // comes from the table.
    if (*jahr < 1 || *jahr > 9999 || *tag < 1 || *tag > DateTime::DaysInMonth(*jahr, monat) || *stunde > 23
        || *minute > 59 || std::abs(versatz) > 14 * 60)
        return std::nullopt;
    // A leap second, written as 60, has no place in DateTime and becomes 59.
    if (sekunde > 59)
        sekunde = 59;
    const DateTime uhr(*jahr, monat, *tag, *stunde, *minute, sekunde);
    // The moment in UTC must be representable too: 00:30 on 1 January of year 1 at +0100 would
    // fall before the first tick.
    const std::int64_t utc = uhr.Ticks() - std::int64_t{versatz} * TimeSpan::TicksPerMinute;
    if (utc < 0 || utc > DateTime::MaxTicks)
        return std::nullopt;
    return DateTimeOffset(uhr, TimeSpan::FromMinutes(versatz));
}

std::string Kopfzeilen::Datum(const DateTimeOffset& datum)
{
    const DateTime uhr = datum.DateTimeValue();
    // Sign and amount are written separately, since -30 / 60 is 0 and would lose the sign. An
    // offset of -330 minutes becomes "-0530".
    const std::int64_t minuten = datum.Offset().Ticks() / TimeSpan::TicksPerMinute;
    const std::int64_t betrag = minuten < 0 ? -minuten : minuten;
    const auto monat = kMonate[static_cast<std::size_t>(uhr.Month() - 1)];
    return fmt::format("{}, {} {}{} {:04} {:02}:{:02}:{:02} {}{:02}{:02}", kWochentage[static_cast<std::size_t>(uhr.DayOfWeek())],
        uhr.Day(), AsciiGross(monat.substr(0, 1)), monat.substr(1), uhr.Year(), uhr.Hour(), uhr.Minute(), uhr.Second(),
        minuten < 0 ? '-' : '+', betrag / 60, betrag % 60);
}

}
