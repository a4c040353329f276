/*
 * Validates and stores the names and patterns of a date locale, numbers weeks, and writes dates by
 * pattern. Formatting decodes the date once into Felder, lets Musterzerleger cut the pattern into
 * fields and literals, and sends both through a bounded Schreiber that records overflow instead of
 * failing. The current format is not stored: it is looked up from the language of Standardtexte at
 * each call. A mutex-guarded registry, hooked to that language's change event when first used,
 * passes changes on to the handlers.
 */
#include "ui/controls/basic/date/Kalenderformat.h"

#include "base/Exception.h"
#include "base/GeneralCategoryTable.h"
#include "base/Utf.h"
#include "ui/controls/basic/date/Kalendertexte.h"
#include "ui/controls/basic/date/Musterzerleger.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/shell/Standardtexte.h"

#include <cstring>
#include <fmt/format.h>
#include <mutex>
#include <vector>

namespace Zerant::UI {

namespace {

// The size of the first attempt, on the stack; only output that overflows it costs a heap buffer
// of the larger size below.
constexpr std::size_t kStapelpuffer = 1024;
constexpr std::size_t kGrosserPuffer = 4096;

std::size_t Zeichenzahl(std::string_view text) noexcept
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "März" is 4 characters
    // although it takes 5 bytes.
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The byte length of the first `zeichen` characters.
std::size_t VorneZeichen(std::string_view text, std::size_t zeichen) noexcept
{
    std::size_t i = 0;
    for (; i < text.size() && zeichen > 0; --zeichen)
        i += Musterzerleger::ZeichenLaenge(text, i);
    return i;
}

// A default-constructed view is missing, while "" has a non-null pointer and is merely empty. The
// checks below report the two cases differently.
bool Fehlt(std::string_view text) noexcept { return text.data() == nullptr; }

// Days since 0001-01-01 of the 1 January of a year (any year, also 0).
std::int64_t Jahresanfang(std::int64_t jahr) noexcept
{
    const std::int64_t y = jahr - 1;
    // Rounds towards minus infinity where C++ division rounds towards zero. Year 0 needs it: y is
    // -1, and -365 - 1 + 1 - 1 gives -366, the start of a leap year before day 0.
    auto floorDiv = [](std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return y * 365 + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400);
}

// 0 Sunday .. 6 Saturday of a day number; 0001-01-01 was a Monday.
std::int32_t WochentagVon(std::int64_t tag) noexcept
{
    // The second + 7 keeps the result in 0 to 6 for days before day 0: day -1 gives 0, a Sunday,
    // and day -2 gives 6.
    return static_cast<std::int32_t>(((tag + 1) % 7 + 7) % 7);
}

std::int32_t IsoWoche(std::int64_t tag) noexcept
{
    const std::int32_t isoTag = (WochentagVon(tag) + 6) % 7; // Monday 0
    // The week belongs to the year of its Thursday, which for the dates of
    // years 1 to 9999 lies in those years too.
    const DateTime donnerstag((tag - isoTag + 3) * TimeSpan::TicksPerDay);
    // Counting the Thursday's position is enough, as each ISO week holds exactly one. Friday
    // 2021-01-01 has isoTag 4, its Thursday is 2020-12-31, day 366, and 365 / 7 + 1 gives week 53.
    return (donnerstag.DayOfYear() - 1) / 7 + 1;
}

std::int32_t GregorianischeWoche(std::int64_t tag, Wochenzaehlung regel, std::int32_t erster) noexcept
{
    const DateTime datum(tag * TimeSpan::TicksPerDay);
    const std::int32_t jahr = datum.Year();
    const std::int32_t imJahr = datum.DayOfYear() - 1;
    // How many days of the week containing 1 January still belong to the previous year, 0 to 6.
    // For 2023, which began on a Sunday, and weeks from Monday it is (0 - 1 + 7) % 7 = 6.
    const std::int32_t versatz = (WochentagVon(Jahresanfang(jahr)) - erster + 7) % 7;
    std::int32_t woche = 0;
    switch (regel) {
    case Wochenzaehlung::ErsterTag:
        // The week of 1 January is week 1 however short it is, so this rule never reaches the
        // previous year. With an offset of 6, 1 January gives 6 / 7 + 1 = 1 and 2 January 7 / 7 +
        // 1 = 2.
        return (imJahr + versatz) / 7 + 1;
    case Wochenzaehlung::ViertageWoche:
        // The first week has 7 - versatz days in the year, so an offset of up to 3 leaves it at
        // least four and makes it week 1. Otherwise it gets 0 here and is resolved below.
        woche = (imJahr + versatz) / 7 + (versatz <= 3 ? 1 : 0);
        break;
    default:
        // Only a week that starts exactly on 1 January lies wholly in the year; a partial one gets
        // 0.
        woche = (imJahr + versatz) / 7 + (versatz == 0 ? 1 : 0);
        break;
    }
    if (woche > 0)
        return woche;
    // Days before week 1 count as the previous year's last week; before
    // year 1 there is none.
    if (jahr == 1)
        return 1;
    // Asks for 31 December of the previous year. That day is far beyond week 0, so the recursion
    // goes one level deep. Under the four-day rule with weeks from Monday, 2023-01-01 becomes week
    // 52 of 2022: (364 + 5) / 7 + 0.
    return GregorianischeWoche(Jahresanfang(jahr) - 1, regel, erster);
}

}

// --- Writer ---

// The fields of a date, decoded once per formatting: the civil date from
// the day count (Hinnant's days-to-civil, on the March-based 400-year era).
struct Kalenderformat::Felder {
    std::int32_t jahr, monat, tag, wochentag, stunde, minute, sekunde;

    explicit Felder(DateTime datum) noexcept
    {
        const std::int64_t ticks = datum.Ticks();
        const std::int64_t tage = ticks / TimeSpan::TicksPerDay;
        const std::int64_t sekunden = ticks % TimeSpan::TicksPerDay / TimeSpan::TicksPerSecond;
        stunde = static_cast<std::int32_t>(sekunden / 3600);
        minute = static_cast<std::int32_t>(sekunden / 60 % 60);
        sekunde = static_cast<std::int32_t>(sekunden % 60);
        wochentag = WochentagVon(tage);
        // Day 0 is 0001-01-01; shift to days since 0000-03-01.
        const std::int64_t z = tage + 306;
        // An era is 400 years or 146097 days, after which the Gregorian calendar repeats; doe is
        // the day within it, 0 to 146096.
        const std::int64_t era = z / 146097;
        const std::int64_t doe = z - era * 146097;
        // Takes out the leap days before dividing by 365. The last term covers only the final day
        // of the era, which would otherwise fall into a year 400.
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        // The day of a year that starts on 1 March, which puts the leap day at the very end, where
        // it shifts no other month.
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Five months in a row from March have 153 days, hence the fraction; mp is 0 for March and
        // 11 for February. Day 0 traced: z and doy are 306, mp is 1532 / 153 = 10, the day is 306
        // - 306 + 1 = 1 and the month 10 - 9 = 1.
        const std::int64_t mp = (5 * doy + 2) / 153;
        tag = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
        monat = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
        // January and February close the March-based year, so they belong to the next civil one:
        // day 0 has yoe 0 and becomes year 1.
        jahr = static_cast<std::int32_t>(yoe + era * 400 + (monat <= 2 ? 1 : 0));
    }
};


// Appends to a caller's buffer without ever passing its end and adds no terminating zero. The
// overflow flag is never reset, and shorter pieces may still be written after one that did not
// fit, so the content counts only while Ueberlauf is false.
class Kalenderformat::Schreiber {
public:
    Schreiber(char* ziel, std::size_t kapazitaet) noexcept
        : m_ziel(ziel)
        , m_kapazitaet(kapazitaet)
    {
    }
    void Zeichen(char c) noexcept
    {
        if (m_anzahl < m_kapazitaet)
            m_ziel[m_anzahl++] = c;
        else
            m_ueberlauf = true;
    }
    void Text(std::string_view text) noexcept
    {
        // m_anzahl never exceeds m_kapazitaet, so this subtraction cannot wrap, whereas adding the
        // two sizes could. A text goes in whole or not at all.
        if (text.size() > m_kapazitaet - m_anzahl) {
            m_ueberlauf = true;
            return;
        }
        std::memcpy(m_ziel + m_anzahl, text.data(), text.size());
        m_anzahl += text.size();
    }
    void Zahl(std::uint32_t n, std::int32_t breite) noexcept
    {
        // Ten digits hold the largest 32-bit value, 4294967295.
        char ziffern[10];
        std::size_t k = 0;
        // Collects the digits from the last to the first; the do loop makes sure that 0 still
        // yields one digit.
        do {
            ziffern[k++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        // The width is a minimum and never cuts: 7 at width 2 gives "07", 2024 at width 1 stays
        // "2024".
        const std::size_t laenge = std::max(k, static_cast<std::size_t>(breite));
        if (laenge > m_kapazitaet - m_anzahl) {
            m_ueberlauf = true;
            return;
        }
        for (std::size_t i = k; i < laenge; ++i)
            m_ziel[m_anzahl++] = '0';
        while (k > 0)
            m_ziel[m_anzahl++] = ziffern[--k];
    }
    std::size_t Anzahl() const noexcept { return m_anzahl; }
    bool Ueberlauf() const noexcept { return m_ueberlauf; }

private:
    char* m_ziel;
    std::size_t m_kapazitaet;
    std::size_t m_anzahl = 0;
    bool m_ueberlauf = false;
};

// --- Construction ---

template <std::size_t N>
std::array<std::string, N> Kalenderformat::Kopiere(std::span<const std::string_view> liste, const char* paramName)
{
    // A missing list is told apart from one of the wrong length, and the messages number the names
    // from 1.
    if (liste.data() == nullptr)
        throw ArgumentNullException(paramName);
    if (liste.size() != N) {
        throw ArgumentException(
            fmt::format("Erwartet werden genau {} Namen, übergeben wurden {}.", N, liste.size()), paramName);
    }
    std::array<std::string, N> kopie;
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view name = liste[i];
        if (Fehlt(name))
            throw ArgumentException(fmt::format("Name {} fehlt (null).", i + 1), paramName);
        if (name.empty())
            throw ArgumentException(fmt::format("Name {} ist leer.", i + 1), paramName);
        if (Zeichenzahl(name) > kNamenslaenge)
            throw ArgumentException(fmt::format("Name {} ist länger als {} Zeichen.", i + 1, kNamenslaenge), paramName);
        kopie[i] = std::string(name);
    }
    return kopie;
}

// Checks only presence and length; the syntax of a pattern is not examined here.
std::string Kalenderformat::PruefeMuster(std::string_view muster, const char* paramName)
{
    if (Fehlt(muster))
        throw ArgumentNullException(paramName);
    if (muster.empty())
        throw ArgumentException("Das Muster darf nicht leer sein.", paramName);
    if (Zeichenzahl(muster) > kMusterlaenge)
        throw ArgumentException(fmt::format("Das Muster darf höchstens {} Zeichen haben.", kMusterlaenge), paramName);
    return std::string(muster);
}

Kalenderformat::Kalenderformat(std::string_view name, std::string_view sprache, std::span<const std::string_view> monate,
    std::span<const std::string_view> monateKurz, std::span<const std::string_view> wochentage,
    std::span<const std::string_view> wochentageKurz, std::span<const std::string_view> wochentageKnapp,
    std::span<const std::string_view> wochentageBuchstabe, std::int32_t ersterWochentag,
    UI::Wochenzaehlung wochenzaehlung, std::string_view kurzesDatum, std::string_view langesDatum,
    std::string_view monatJahr, std::string_view kurzeZeit, std::string_view langeZeit, std::string_view vormittag,
    std::string_view nachmittag)
    : m_ersterWochentag(ersterWochentag)
    , m_wochenzaehlung(wochenzaehlung)
{
    if (Fehlt(name))
        throw ArgumentNullException("name");
    if (Fehlt(sprache))
        throw ArgumentNullException("sprache");
    if (Zeichenzahl(name) > kNamenslaenge)
        throw ArgumentException(fmt::format("Der Name darf höchstens {} Zeichen haben.", kNamenslaenge), "name");
    if (Zeichenzahl(sprache) != 2)
        throw ArgumentException("Die Sprache ist ein Kürzel aus zwei Buchstaben.", "sprache");
    if (ersterWochentag < 0 || ersterWochentag > 6)
        throw ArgumentOutOfRangeException("ersterWochentag", "Kein gültiger Wochentag.");
    // An enum can hold any value of its underlying type through a cast, so the range is checked
    // against VolleWoche, the last rule.
    if (static_cast<std::uint8_t>(wochenzaehlung) > 3)
        throw ArgumentOutOfRangeException("wochenzaehlung", "Keine gültige Wochenzählung.");
    m_name = std::string(name);
    m_sprache = std::string(sprache);
    m_monate = Kopiere<12>(monate, "monate");
    m_monateKurz = Kopiere<12>(monateKurz, "monateKurz");
    m_wochentage = Kopiere<7>(wochentage, "wochentage");
    m_wochentageKurz = Kopiere<7>(wochentageKurz, "wochentageKurz");
    m_wochentageKnapp = Kopiere<7>(wochentageKnapp, "wochentageKnapp");
    m_wochentageBuchstabe = Kopiere<7>(wochentageBuchstabe, "wochentageBuchstabe");
    m_kurzesDatum = PruefeMuster(kurzesDatum, "kurzesDatum");
    m_langesDatum = PruefeMuster(langesDatum, "langesDatum");
    m_monatJahr = PruefeMuster(monatJahr, "monatJahr");
    m_kurzeZeit = PruefeMuster(kurzeZeit, "kurzeZeit");
    m_langeZeit = PruefeMuster(langeZeit, "langeZeit");
    if (Fehlt(vormittag))
        throw ArgumentNullException("vormittag");
    if (Fehlt(nachmittag))
        throw ArgumentNullException("nachmittag");
    // Unlike the names, the designators may be empty; the German presets rely on that.
    if (Zeichenzahl(vormittag) > kNamenslaenge || Zeichenzahl(nachmittag) > kNamenslaenge)
        throw ArgumentException(
            fmt::format("Vormittag und Nachmittag dürfen höchstens {} Zeichen haben.", kNamenslaenge));
    m_vormittag = std::string(vormittag);
    m_nachmittag = std::string(nachmittag);
    // Both values are derived from the stored patterns and so must follow their assignment.
    m_datumstrenner = FindeTrenner(m_kurzesDatum);
    m_zwoelfStunden = EnthaeltStundeZwoelf(m_kurzeZeit);
}

std::string_view Kalenderformat::WocheKurz() const noexcept { return Kalendertexte::Fuer(m_sprache).WocheKurz; }

std::string Kalenderformat::FindeTrenner(std::string_view muster)
{
    for (std::size_t i = 0; i < muster.size();) {
        const std::size_t start = i;
        // Reads a whole code point and moves i past it, so a separator of several bytes is
        // returned complete. "dd.MM.yyyy" gives "." and "M/d/yyyy" gives "/".
        const char32_t c = LiesCodepunkt(muster, i);
        // Only the quote and escape signs themselves are skipped. What they enclose is tested like
        // the rest, so "d'. 'MMMM" still gives ".".
        if (c == U'\\' || c == U'\'')
            continue;
        const auto cp = static_cast<std::int32_t>(c);
        if (GeneralCategoryTable::IstBuchstabe(cp) || GeneralCategoryTable::Of(cp) == GeneralCategory::Nd)
            continue;
        return std::string(muster.substr(start, i - start));
    }
    return ".";
}

bool Kalenderformat::EnthaeltStundeZwoelf(std::string_view muster) noexcept
{
    for (std::size_t i = 0; i < muster.size(); ++i) {
        const char c = muster[i];
        if (c == '\\') {
            // Steps over the escaped character, so an h after a backslash is taken as literal
            // text.
            ++i;
        } else if (c == '\'') {
            const std::size_t schluss = muster.find('\'', i + 1);
            // An apostrophe that is never closed ends the search, and an h behind it does not
            // count.
            if (schluss == std::string_view::npos)
                return false;
            i = schluss;
        } else if (c == 'h') {
            // Lower case only: "h:mm tt" is a 12-hour pattern, "HH:mm" is not, and neither is "HH
            // 'h'".
            return true;
        }
    }
    return false;
}

// --- Weeks ---

std::int32_t Kalenderformat::Woche(DateTime datum, std::int32_t ersterTag) const noexcept
{
    const std::int64_t tag = datum.Ticks() / TimeSpan::TicksPerDay;
    if (m_wochenzaehlung == UI::Wochenzaehlung::Iso)
        return IsoWoche(tag);
    // The ISO rule has returned already, as its weeks begin on Monday whatever day is passed. A
    // value outside 0 to 6, such as -1, selects the format's own first day.
    const std::int32_t erster = ersterTag >= 0 && ersterTag <= 6 ? ersterTag : m_ersterWochentag;
    return GregorianischeWoche(tag, m_wochenzaehlung, erster);
}

// --- Formatting ---

void Kalenderformat::Teil(Schreiber& s, const Felder& datum, char buchstabe, std::int32_t lauf) const noexcept
{
    // The run length of the letter doubles as the minimum width, so "d" writes 5 and "dd" writes
    // 05.
    auto zahl = [&](int n) { s.Zahl(static_cast<std::uint32_t>(n), lauf); };
    switch (buchstabe) {
    case 'd':
        // Runs of one or two are numbers, three the short name, four or more the full one. The
        // weekday indexes its list directly, so the lists must start with Sunday.
        if (lauf <= 2)
            zahl(datum.tag);
        else
            s.Text((lauf == 3 ? m_wochentageKurz : m_wochentage)[static_cast<std::size_t>(datum.wochentag)]);
        break;
    case 'M':
        if (lauf <= 2)
            zahl(datum.monat);
        else
            s.Text((lauf == 3 ? m_monateKurz : m_monate)[static_cast<std::size_t>(datum.monat - 1)]);
        break;
    case 'y':
        // Short runs keep the last two digits: 2005 gives "5" for "y" and "05" for "yy". Longer
        // ones write the whole year, padded, so year 5 is "0005" for "yyyy".
        zahl(lauf <= 2 ? datum.jahr % 100 : datum.jahr);
        break;
    case 'H':
        zahl(datum.stunde);
        break;
    case 'h':
        // Midnight and noon are both 12 on this clock, and 13 becomes 1.
        zahl(datum.stunde % 12 == 0 ? 12 : datum.stunde % 12);
        break;
    case 'm':
        zahl(datum.minute);
        break;
    case 's':
        zahl(datum.sekunde);
        break;
    case 't': {
        const std::string& kennung = datum.stunde >= 12 ? m_nachmittag : m_vormittag;
        if (lauf == 1) {
            // Takes the first character with all its bytes, not merely the first byte. An empty
            // designator has none and writes nothing.
            if (!kennung.empty())
                s.Text(std::string_view(kennung).substr(0, Musterzerleger::ZeichenLaenge(kennung, 0)));
        } else {
            s.Text(kennung);
        }
        break;
    }
    default:
        break;
    }
}

std::int32_t Kalenderformat::Formatiere(
    DateTime datum, std::string_view muster, char* ziel, std::size_t kapazitaet) const noexcept
{
    // The size in bytes is never below the number of characters, so a pattern within the limit
    // skips the counting. A longer one is cut between characters, not inside one.
    if (muster.size() > kMusterlaenge)
        muster = muster.substr(0, VorneZeichen(muster, kMusterlaenge));
    const Felder felder(datum);
    Schreiber s(ziel, kapazitaet);
    std::size_t position = 0;
    Musterstueck stueck;
    // Naechster moves position forward itself and returns false when no piece is left.
    while (Musterzerleger::Naechster(muster, position, false, stueck)) {
        if (stueck.IstFeld) {
            Teil(s, felder, stueck.Zeichen, stueck.Laenge);
        } else {
            for (std::size_t i = stueck.TextStart; i < stueck.TextEnde; ++i)
                s.Zeichen(muster[i]);
        }
    }
    return s.Ueberlauf() ? -1 : static_cast<std::int32_t>(s.Anzahl());
}

std::string Kalenderformat::Formatiere(DateTime datum, std::string_view muster) const
{
    if (muster.empty())
        return {};
    char puffer[kStapelpuffer];
    std::int32_t n = Formatiere(datum, muster, puffer, sizeof puffer);
    if (n >= 0)
        return std::string(puffer, static_cast<std::size_t>(n));
    std::string gross(kGrosserPuffer, '\0');
    n = Formatiere(datum, muster, gross.data(), gross.size());
    // Still too long for the larger buffer: the result is empty, not a truncated date.
    if (n < 0)
        return {};
    gross.resize(static_cast<std::size_t>(n));
    return gross;
}

// --- Presets ---

namespace {

std::shared_ptr<const Kalenderformat> Baue(std::string_view name, const Sprachtexte& t, std::string_view kurzesDatum,
    std::string_view langesDatum, std::string_view kurzeZeit, std::string_view langeZeit, std::int32_t ersterTag,
    Wochenzaehlung regel)
{
    const bool deutsch = t.Sprache == "de";
    // The empty designators are literals with a non-null pointer, so the constructor takes them as
    // empty, not as missing.
    return std::make_shared<const Kalenderformat>(name, t.Sprache, t.Monate, t.MonateKurz, t.Wochentage,
        t.WochentageKurz, t.WochentageKnapp, t.WochentageBuchstabe, ersterTag, regel, kurzesDatum, langesDatum,
        "MMMM yyyy", kurzeZeit, langeZeit, deutsch ? "" : "AM", deutsch ? "" : "PM");
}

constexpr std::int32_t kSonntag = 0;
constexpr std::int32_t kMontag = 1;
constexpr auto kIso = Wochenzaehlung::Iso;

}

std::span<const std::shared_ptr<const Kalenderformat>> Kalenderformat::Vorlagen()
{
    // StandardFuer picks from this list by fixed index (0, 3, 5 and 7), so reordering or inserting
    // entries means changing it too. The initialisation of a local static is thread-safe.
    static const std::array<std::shared_ptr<const Kalenderformat>, 10> vorlagen {
        Baue("de-CH", Kalendertexte::De(), "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("de-DE", Kalendertexte::De(), "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("de-AT", Kalendertexte::Oesterreich(), "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag,
            kIso),
        Baue("fr-CH", Kalendertexte::Fr(), "dd.MM.yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("fr-FR", Kalendertexte::Fr(), "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("it-CH", Kalendertexte::It(), "dd.MM.yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("it-IT", Kalendertexte::It(), "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("en-CH", Kalendertexte::En(), "dd.MM.yyyy", "dddd, d MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("en-GB", Kalendertexte::En(), "dd/MM/yyyy", "dddd, d MMMM yyyy", "HH:mm", "HH:mm:ss", kMontag, kIso),
        Baue("en-US", Kalendertexte::En(), "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm tt", "h:mm:ss tt", kSonntag,
            Wochenzaehlung::ErsterTag),
    };
    return vorlagen;
}

const std::shared_ptr<const Kalenderformat>& Kalenderformat::StandardFuer(std::string_view sprache)
{
    // The span is a local copy, but it views the static array, so the reference returned outlives
    // this call.
    const auto vorlagen = Vorlagen();
    if (sprache == "de")
        return vorlagen[0];
    if (sprache == "fr")
        return vorlagen[3];
    if (sprache == "it")
        return vorlagen[5];
    return vorlagen[7];
}

// --- The weak registry of AktuellGeaendert ---

struct KalenderformatStatik {
    // One entry per subscriber with all its handlers. The weak pointer does not keep the
    // subscriber alive.
    struct Gebunden {
        std::weak_ptr<void> abonnent;
        std::vector<std::function<void(void*)>> handler;
    };
    std::mutex sperre;
    // In registration order; a dead subscriber's handlers go with it.
    std::vector<Gebunden> gebunden;
    // Handlers without a subscriber; these are never dropped.
    std::vector<std::function<void()>> stark;

    KalenderformatStatik()
    {
        Standardtexte::SpracheGeaendert().Add([] { Kalenderformat::SpracheHatGewechselt(); });
    }

    // Drops the dead subscribers; the list is rebuilt only when any died.
    void Raeume()
    {
        // The caller must hold sperre, as this reads and replaces the list.
        bool tot = false;
        for (const Gebunden& g : gebunden)
            tot = tot || g.abonnent.expired();
        if (!tot)
            return;
        std::vector<Gebunden> lebend;
        for (Gebunden& g : gebunden) {
            if (!g.abonnent.expired())
                lebend.push_back(std::move(g));
        }
        gebunden = std::move(lebend);
    }

    static KalenderformatStatik& Von()
    {
        // Never deleted, so late calls during program exit still find a valid mutex and list.
        static auto* statik = new KalenderformatStatik;
        return *statik;
    }
};

const std::shared_ptr<const Kalenderformat>& Kalenderformat::Aktuell()
{
    // Called only for its side effect: creating the registry hooks it to the language change, even
    // if no handler has been registered yet.
    KalenderformatStatik::Von();
    return StandardFuer(Standardtexte::Sprache());
}

void Kalenderformat::FuegeGebundenHinzu(std::shared_ptr<void> abonnent, std::function<void(void*)> handler)
{
    if (!abonnent)
        throw ArgumentNullException("abonnent");
    auto& st = KalenderformatStatik::Von();
    std::scoped_lock sperre(st.sperre);
    for (auto& g : st.gebunden) {
        // Owner comparison: an expired entry never matches a live object.
        if (!g.abonnent.owner_before(abonnent) && !abonnent.owner_before(g.abonnent) && !g.abonnent.expired()) {
            g.handler.push_back(std::move(handler));
            return;
        }
    }
    // Clearing out before each new entry keeps dead subscribers from piling up when the language
    // never changes.
    st.Raeume();
    st.gebunden.push_back({abonnent, {std::move(handler)}});
}

void Kalenderformat::AktuellGeaendert(std::function<void()> handler)
{
    // An empty function would throw on being called, so it is dropped here without an error.
    if (!handler)
        return;
    auto& st = KalenderformatStatik::Von();
    std::scoped_lock sperre(st.sperre);
    st.stark.push_back(std::move(handler));
}

std::size_t Kalenderformat::AktuellAbonnenten()
{
    auto& st = KalenderformatStatik::Von();
    std::scoped_lock sperre(st.sperre);
    return st.gebunden.size();
}

void Kalenderformat::LoeseAktuellGeaendertAus()
{
    auto& st = KalenderformatStatik::Von();
    // Calls are collected under the lock and run after its release. The mutex is not recursive, so
    // a handler that registers another would otherwise lock up; the one it adds first runs at the
    // next raise.
    std::vector<std::function<void()>> aufrufe;
    {
        std::scoped_lock sperre(st.sperre);
        aufrufe = st.stark;
        st.Raeume();
        for (const auto& g : st.gebunden) {
            std::shared_ptr<void> ziel = g.abonnent.lock();
            // Another thread can release the last reference between the clean-up and this lock, so
            // the result is checked again.
            if (!ziel)
                continue;
            for (const auto& h : g.handler)
                aufrufe.emplace_back([ziel, h] { h(ziel.get()); });
        }
    }
    for (const auto& aufruf : aufrufe) {
        try {
            aufruf();
        } catch (const std::exception&) {
            // Reported; the next handler runs either way.
            Anwendung::MeldeAusnahme(std::current_exception());
        }
    }
}

void Kalenderformat::SpracheHatGewechselt() { LoeseAktuellGeaendertAus(); }

}
