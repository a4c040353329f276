// Date patterns as users may type them (up to 300 bytes, quotes,
// backslashes, long runs, UTF-8) through the tokenizer and both forms of
// formatting, and random dates and first days through the month grid, the
// week rules and the two-digit year. Guard bytes catch a write past the
// buffer; the text form must agree with the buffer form.
#include "fuzz/Bytefolge.h"
#include "ui/controls/basic/date/Datumsleser.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalendertexte.h"
#include "ui/controls/basic/date/Monatsraster.h"
#include "ui/controls/basic/date/Musterzerleger.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Zerant;
using namespace Zerant::UI;

namespace {

// Turns one fuzzer input into a date, a first day, a format, a buffer size and a pattern, and
// aborts the process when a result breaks a rule checked here. The pattern runs through the
// tokenizer in both year modes and then through the two formatting overloads. The date and the
// first day go on to drive the month grid, the week numbers and the two-digit year.
constexpr std::size_t kLaengstesMuster = 300;
constexpr char kGuard = '\x5A';

DateTime Datum(std::int32_t a, std::int32_t b)
{
    // b passes through uint32_t before widening, since the sign of a negative b would otherwise
    // fill the upper half and wipe out a. The modulus MaxTicks + 1 lets both 0 and MaxTicks itself
    // come out.
    const std::uint64_t roh = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32)
        | static_cast<std::uint32_t>(b);
    return DateTime(static_cast<std::int64_t>(roh % (static_cast<std::uint64_t>(DateTime::MaxTicks) + 1)));
}

const std::vector<std::shared_ptr<const Kalenderformat>>& Formate()
{
    static const auto formate = [] {
        std::vector<std::shared_ptr<const Kalenderformat>> f(
            Kalenderformat::Vorlagen().begin(), Kalenderformat::Vorlagen().end());
        const Sprachtexte& t = Kalendertexte::Fr();
        // Adds one format for each week counting cast from 1 to 3, paired with r + 2, that is 3, 4
        // and 5. The list is built on the first call and kept for later inputs.
        for (std::uint8_t r = 1; r <= 3; ++r)
            f.push_back(std::make_shared<const Kalenderformat>("regel", "fr", t.Monate, t.MonateKurz, t.Wochentage,
                t.WochentageKurz, t.WochentageKnapp, t.WochentageBuchstabe, r + 2, static_cast<Wochenzaehlung>(r),
                "d", "d", "d", "h", "h", "vorm.", "nachm."));
        return f;
    }();
    return formate;
}

void PruefeZerleger(std::string_view muster, bool jahr)
{
    std::size_t position = 0;
    std::size_t ende = 0;
    Musterstueck s;
    while (Musterzerleger::Naechster(muster, position, jahr, s)) {
        // Pieces must tile the pattern: after one that ends at 4, the next starts at 4. Requiring
        // Ende above Start also guarantees that the loop ends.
        if (s.Start != ende || s.Ende != position || s.Ende <= s.Start || s.TextStart > s.TextEnde
            || s.TextEnde > s.Ende || s.TextStart < s.Start)
            std::abort();
        // With jahr set, a run of y may be longer than MaxLauf; other fields stay capped.
        if (s.IstFeld && (s.Laenge < 1 || (!(jahr && s.Zeichen == 'y') && s.Laenge > Musterzerleger::MaxLauf(s.Zeichen))))
            std::abort();
        ende = position;
    }
    // For an empty pattern no piece may come, so ende stays 0.
    if (ende != muster.size())
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Bytefolge ein(data, size);
    const DateTime datum = Datum(ein.Wort(), ein.Wort());
    const std::int32_t ersterTag = ein.Wort();
    const auto& formate = Formate();
    const auto& format = *formate[ein.Byte() % formate.size()];
    // Ranges from 0 to 2047, so a buffer without any room is tried too.
    const std::size_t kapazitaet = ein.Byte() * 8u + ein.Byte() % 8u;

    // The pattern: every byte, with a few values standing for the letters
    // and signs the pattern language gives a meaning.
    static const char kWichtig[] = "dMyHhmst'\\.:/ ";
    std::string muster;
    while (!ein.Leer() && muster.size() < kLaengstesMuster) {
        const std::uint8_t b = ein.Byte();
        // 0xF0 to 0xFD stand for the 14 signs, so 0xF1 becomes M; the - 1 leaves out the closing
        // zero.
        muster += b >= 0xF0 && b < 0xF0 + sizeof kWichtig - 1 ? kWichtig[b - 0xF0] : static_cast<char>(b);
    }

    PruefeZerleger(muster, false);
    PruefeZerleger(muster, true);

    std::vector<char> puffer(kapazitaet + 16, kGuard);
    const std::int32_t n = format.Formatiere(datum, muster, puffer.data(), kapazitaet);
    for (std::size_t i = kapazitaet; i < puffer.size(); ++i)
        if (puffer[i] != kGuard)
            std::abort();
    if (n < -1 || n > static_cast<std::int32_t>(kapazitaet))
        std::abort();
    const std::string text = format.Formatiere(datum, muster);
    // A result of -1 has no length to compare, and for an empty pattern the two forms are not held
    // to agree.
    if (n >= 0 && !muster.empty() && text != std::string_view(puffer.data(), static_cast<std::size_t>(n)))
        std::abort();

    const Monatsraster r = Monatsraster::Fuer(datum, ersterTag);
    // With a Vorlauf of 3, the 15th must sit in cell 17.
    if (r.Vorlauf() < 1 || r.Vorlauf() > 7 || r.Zelle(datum) != r.Vorlauf() + datum.Day() - 1)
        std::abort();
    for (std::int32_t zelle = 0; zelle < Monatsraster::kZellen; ++zelle) {
        const auto tag = r.Tag(zelle);
        if (tag && r.Zelle(*tag) != zelle)
            std::abort();
    }
    for (std::int32_t zeile = 0; zeile < 7; ++zeile) {
        // Row 6 must answer 0; the rows above may answer 0 or a week up to 54.
        const std::int32_t w = r.Wochennummer(zeile, &format);
        if (w < 0 || w > 54 || (zeile == 6 && w != 0))
            std::abort();
    }
    const std::int32_t woche = format.Woche(datum, ersterTag);
    if (woche < 1 || woche > 54)
        std::abort();

    // The unsigned cast keeps yy within 0 to 99 for a negative word: -1 gives 95.
    const std::int32_t yy = static_cast<std::int32_t>(static_cast<std::uint32_t>(ersterTag) % 100);
    const std::int32_t jahr = Datumsleser::ZweistelligesJahr(yy, datum.Day(), datum.Month(), datum);
    // For 2024 the result must lie in 1944 to 2044. Both ends are allowed, so 44 may become either
    // year.
    const std::int32_t untergrenze = datum.Year() <= 80 ? 1 : datum.Year() - 80;
    if (jahr % 100 != yy || jahr < untergrenze || jahr > untergrenze + 100)
        std::abort();
    return 0;
}
