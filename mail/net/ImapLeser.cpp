/*
 * Reads IMAP responses from a connection through one fixed buffer and builds their nested values.
 * LiesAsync alternates between ZeileAsync for a line, Zerlege for its tokens and LiteralAsync for
 * the raw bytes a line announces at its end, until a line announces none. ZeileAsync and
 * LiteralAsync consume the same buffer and refill it through FuelleAsync, so they must run one
 * after the other in stream order. The stack of open lists lives through the whole response,
 * because a list may begin before a literal and end after it.
 */
#include "mail/net/ImapLeser.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mail/net/MailException.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Zerant::Global::Mail {

namespace {

std::string_view AlsText(std::span<const std::uint8_t> bytes) noexcept
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// The size in a literal announcement "{" digits, any "+", "}" (the whole of `klammer`).
std::optional<std::uint64_t> LiteralGroesse(std::string_view klammer) noexcept
{
    if (klammer.size() < 2 || klammer.front() != '{' || klammer.back() != '}')
        return std::nullopt;
    std::string_view innen = klammer.substr(1, klammer.size() - 2);
    // A "+" marks a literal sent without waiting for a continuation, so "{12+}" and "{12}" both
    // give 12.
    while (!innen.empty() && innen.back() == '+')
        innen.remove_suffix(1);
    // The upper bound lets Zerlege cast the size to a signed 64-bit value without overflow.
    return LiesZiffern(innen, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

constexpr std::array<std::string_view, 12> kMonate { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep",
    "oct", "nov", "dec" };

enum class LeereTeile { Behalten, Weglassen };

// Splitting "a--b" at '-' gives "a", "" and "b" with Behalten, but only "a" and "b" with
// Weglassen. Zeit keeps empty parts in date and clock so that a missing field cannot shift the
// others, and drops them between the three main parts so that repeated spaces do no harm. The
// parts point into `text`, which must outlive them.
std::vector<std::string_view> Teile(std::string_view text, char trenner, LeereTeile leere)
{
    std::vector<std::string_view> teile;
    std::size_t anfang = 0;
    for (;;) {
        const std::size_t ende = text.find(trenner, anfang);
        const std::string_view teil = text.substr(anfang, ende == std::string_view::npos ? ende : ende - anfang);
        if (leere == LeereTeile::Behalten || !teil.empty())
            teile.push_back(teil);
        if (ende == std::string_view::npos)
            return teile;
        anfang = ende + 1;
    }
}

std::optional<int> Zahl32(std::string_view text) noexcept
{
    const auto wert = LiesZiffern(text, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    if (!wert)
        return std::nullopt;
    return static_cast<int>(*wert);
}

}

// Keeps only a reference, so the connection must outlive the reader.
ImapLeser::ImapLeser(Verbindung& strom)
    : m_strom(strom)
    , m_puffer(kPuffer)
{
}

// Overwrites the buffer from its start, so it may be called only once everything in it is
// consumed; unread bytes would be lost. Both marks are reset before the read, so a read that
// throws leaves an empty buffer rather than old bytes.
asio::awaitable<bool> ImapLeser::FuelleAsync(std::stop_token token)
{
    m_position = 0;
    m_fuellung = 0;
    m_fuellung = co_await m_strom.LiesAsync(m_puffer, token);
    co_return m_fuellung > 0;
}

// Walks ahead with its own position and consumes nothing. A line announcing a literal sends the
// walk past the literal to the line that continues the response, and that line must be buffered
// too.
bool ImapLeser::AntwortImPuffer() const noexcept
{
    // Any line that could announce a literal is taken to announce one, so
    // this may ask for more bytes than the response has, never for fewer.
    std::size_t position = m_position;
    for (;;) {
        const auto anfang = m_puffer.begin() + static_cast<std::ptrdiff_t>(position);
        const auto ende = m_puffer.begin() + static_cast<std::ptrdiff_t>(m_fuellung);
        const auto lf = std::find(anfang, ende, std::uint8_t('\n'));
        // Also keeps the code below from dereferencing the end position when nothing is left.
        if (lf == ende)
            return false;
        std::string_view zeile = AlsText({ &*anfang, static_cast<std::size_t>(lf - anfang) });
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        const std::size_t klammer = zeile.empty() || zeile.back() != '}' ? std::string_view::npos : zeile.rfind('{');
        const auto groesse = klammer == std::string_view::npos ? std::nullopt : LiteralGroesse(zeile.substr(klammer));
        if (!groesse)
            return true;
        position = static_cast<std::size_t>(lf - m_puffer.begin()) + 1;
        // Compares with the bytes left instead of adding to the position, so a huge announced size
        // cannot wrap around.
        if (*groesse > m_fuellung - position)
            return false;
        position += static_cast<std::size_t>(*groesse);
    }
}

// Gathers a line across as many refills as it needs. If the stream ends inside a line, the bytes
// so far are returned as a line, and the next call reports the end.
asio::awaitable<std::optional<std::vector<std::uint8_t>>> ImapLeser::ZeileAsync(std::stop_token token)
{
    std::vector<std::uint8_t> zeile;
    for (;;) {
        if (m_position == m_fuellung && !co_await FuelleAsync(token)) {
            if (zeile.empty())
                co_return std::nullopt;
            co_return zeile;
        }
        const auto anfang = m_puffer.begin() + static_cast<std::ptrdiff_t>(m_position);
        const auto ende = m_puffer.begin() + static_cast<std::ptrdiff_t>(m_fuellung);
        const auto lf = std::find(anfang, ende, std::uint8_t('\n'));
        const auto neu = static_cast<std::size_t>(lf - anfang);
        // Checked before anything is stored, so an endless line never grows past the limit.
        if (zeile.size() + neu > kZeilenGrenze)
            throw MailException("Eine Zeile des Servers ist länger als " + std::to_string(kZeilenGrenze) + " Bytes.");
        zeile.insert(zeile.end(), anfang, lf);
        m_position += neu;
        if (lf != ende) {
            ++m_position;
            // Looks at the assembled line rather than the buffer, so a CR that ended one read is
            // still removed when its LF comes with the next.
            if (!zeile.empty() && zeile.back() == '\r')
                zeile.pop_back();
            co_return zeile;
        }
    }
}

asio::awaitable<std::string> ImapLeser::LiteralAsync(std::size_t groesse, std::stop_token token)
{
    // The literal grows with the bytes that arrive, never past its size: an
    // announcement alone must not cost the memory it names.
    std::string daten;
    daten.reserve(std::min(groesse, kPuffer));
    while (daten.size() < groesse) {
        if (m_position == m_fuellung && !co_await FuelleAsync(token))
            throw MailException("Der Server hat die Verbindung mitten in einem Literal geschlossen.");
        // Takes no more than the literal still lacks; the bytes behind it belong to the rest of
        // the line and stay in the buffer.
        const std::size_t n = std::min(groesse - daten.size(), m_fuellung - m_position);
        // Doubles the room to keep copying rare, capped at the announced size: for 200000 bytes
        // and full reads it asks for about 65536, 131072 and then 200000.
        if (daten.capacity() - daten.size() < n)
            daten.reserve(std::min(groesse, std::max(daten.size() + n, 2 * daten.capacity())));
        daten.append(reinterpret_cast<const char*>(m_puffer.data() + m_position), n);
        m_position += n;
    }
    co_return daten;
}

asio::awaitable<std::optional<ImapAntwort>> ImapLeser::LiesAsync(std::stop_token token)
{
    Stapel stapel(1);
    std::string kennung;
    std::string ersteZeile;
    std::int64_t gelesen = 0;
    bool erste = true;
    for (;;) {
        auto bytes = co_await ZeileAsync(token);
        if (!bytes) {
            if (erste)
                co_return std::nullopt;
            throw MailException("Der Server hat die Verbindung mitten in einer Antwort geschlossen.");
        }
        gelesen += static_cast<std::int64_t>(bytes->size());
        std::string zeile = AlsUtf8(AlsText(*bytes));
        bytes.reset();
        std::size_t start = 0;
        const bool istErste = erste;
        if (erste) {
            erste = false;
            const std::size_t leer = zeile.find(' ');
            kennung = zeile.substr(0, leer);
            start = leer == std::string::npos ? zeile.size() : leer + 1;
            // The text after "+" is free-form and is not tokenised; the response carries no values
            // and therefore no status.
            if (kennung == "+") {
                m_letzteGroesse = gelesen;
                co_return ImapAntwort(std::move(kennung), {}, zeile);
            }
        }
        const auto [literal, groesse] = Zerlege(zeile, start, stapel);
        // Moved only after Zerlege has read it; the constructor of ImapAntwort later takes status
        // and text from this line.
        if (istErste)
            ersteZeile = std::move(zeile);
        if (!literal)
            break;
        // Tested before any byte of the literal is read, and it also keeps the sum below from
        // overflowing.
        if (groesse > kLiteralGrenze)
            throw MailException("Der Server schickt ein Literal von " + std::to_string(groesse) + " Bytes (höchstens "
                + std::to_string(kLiteralGrenze) + ").");
        gelesen += groesse;
        if (gelesen > kAntwortGrenze)
            throw MailException("Eine Antwort des Servers ist länger als " + std::to_string(kAntwortGrenze) + " Bytes.");
        // The literal becomes the next value of the innermost open list, and the loop goes on with
        // the rest of the line behind it.
        stapel.back().push_back(ImapWert::NeuesLiteral(co_await LiteralAsync(static_cast<std::size_t>(groesse), token)));
    }
    // Lists the server left open are closed here, so "(a (b" gives the same values as "(a (b))".
    while (stapel.size() > 1)
        Schliesse(stapel);
    m_letzteGroesse = gelesen;
    co_return ImapAntwort(std::move(kennung), std::move(stapel.front()), ersteZeile);
}

// Turns the innermost open list into a value of the list around it. The top level is never closed,
// since LiesAsync takes the result from it.
void ImapLeser::Schliesse(Stapel& stapel)
{
    if (stapel.size() < 2)
        return;
    std::vector<ImapWert> innen = std::move(stapel.back());
    stapel.pop_back();
    stapel.back().push_back(ImapWert::NeueListe(std::move(innen)));
}

std::pair<bool, std::int64_t> ImapLeser::Zerlege(std::string_view zeile, std::size_t start, Stapel& stapel)
{
    if (stapel.empty())
        stapel.emplace_back();
    std::size_t i = start;
    const std::size_t n = zeile.size();
    while (i < n) {
        const char c = zeile[i];
        if (c == ' ') {
            ++i;
        } else if (c == '(') {
            // The stack also holds the top level, so 100 nested lists pass and the next "("
            // throws.
            if (stapel.size() > kTiefenGrenze)
                throw MailException("Eine Antwort des Servers ist tiefer als " + std::to_string(kTiefenGrenze)
                    + " Ebenen geschachtelt.");
            stapel.emplace_back();
            ++i;
        } else if (c == ')') {
            // A ")" without an open list is skipped.
            if (stapel.size() > 1)
                Schliesse(stapel);
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < n && zeile[i] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the string.
                if (zeile[i] == '\\' && i + 1 < n)
                    ++i;
                text += zeile[i];
                ++i;
            }
            if (i < n)
                ++i; // the closing quote
            stapel.back().push_back(ImapWert::NeuesZitat(std::move(text)));
        } else {
            // Only a brace group that ends the line can announce a literal; in "{12} x" it is read
            // as an atom.
            if (c == '{' && zeile.find('}', i) == n - 1) {
                if (const auto groesse = LiteralGroesse(zeile.substr(i)))
                    return { true, static_cast<std::int64_t>(*groesse) };
            }
            const std::size_t anfang = i;
            int tiefe = 0;
            // Separators inside square brackets do not end an atom, so BODY[HEADER.FIELDS (DATE)]
            // stays one value. The first character is never a separator here, so each pass
            // consumes at least one.
            while (i < n) {
                const char z = zeile[i];
                if (tiefe == 0 && (z == ' ' || z == '"' || z == '(' || z == ')'))
                    break;
                if (z == '[')
                    ++tiefe;
                else if (z == ']' && tiefe > 0)
                    --tiefe;
                ++i;
            }
            std::string text(zeile.substr(anfang, i - anfang));
            // Only the unquoted word, in any case, means NIL; a quoted "NIL" went through the
            // branch above and stays text.
            if (GleichOhneAsciiFall(text, "NIL"))
                stapel.back().push_back(ImapWert::NeuesNil());
            else
                stapel.back().push_back(ImapWert::NeuesAtom(std::move(text)));
        }
    }
    return { false, 0 };
}

// Checks the shape first, then the numbers, then the calendar, as DaysInMonth needs a valid year
// and month.
std::optional<DateTimeOffset> ImapLeser::Zeit(std::string_view text) noexcept
{
    try {
        const auto teile = Teile(Trimme(text), ' ', LeereTeile::Weglassen);
        if (teile.size() != 3)
            return std::nullopt;
        const auto datum = Teile(teile[0], '-', LeereTeile::Behalten);
        const auto uhr = Teile(teile[1], ':', LeereTeile::Behalten);
        const std::string_view zone = teile[2];
        if (datum.size() != 3 || uhr.size() != 3 || zone.size() != 5)
            return std::nullopt;
        const auto tag = Zahl32(datum[0]);
        const auto jahr = Zahl32(datum[2]);
        const auto stunde = Zahl32(uhr[0]);
        const auto minute = Zahl32(uhr[1]);
        const auto sekunde = Zahl32(uhr[2]);
        const auto z = Zahl32(zone.substr(1));
        const std::string monatsName = AsciiKlein(datum[1]);
        const auto monat = std::find(kMonate.begin(), kMonate.end(), monatsName);
        if (!tag || !jahr || !stunde || !minute || !sekunde || !z || monat == kMonate.end())
            return std::nullopt;
        if (*jahr < 1 || *jahr > 9999 || *stunde > 23 || *minute > 59 || *sekunde > 59)
            return std::nullopt;
        const int monatNr = static_cast<int>(monat - kMonate.begin()) + 1;
        if (*tag < 1 || *tag > DateTime::DaysInMonth(*jahr, monatNr))
            return std::nullopt;
        // The four digits are read as one number: "+0530" gives 530, hence 530 / 100 = 5 hours and
        // 530 % 100 = 30 minutes.
        TimeSpan versatz = TimeSpan::FromHours(*z / 100) + TimeSpan::FromMinutes(*z % 100);
        if (zone.front() == '-')
            versatz = -versatz;
        if (versatz > TimeSpan::FromHours(14) || versatz < TimeSpan::FromHours(-14))
            return std::nullopt;
        return DateTimeOffset(DateTime(*jahr, monatNr, *tag, *stunde, *minute, *sekunde), versatz);
    } catch (const ArgumentException&) {
        // The calendar refused the moment (for example beyond the range of the clock after the offset).
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        // An exception leaving a noexcept function would end the program, so even a lack of memory
        // becomes "none".
        return std::nullopt;
    }
}

}
