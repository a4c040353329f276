/*
 * Turns a comma-separated list of axis settings into a map from four-character tag to number. Lies
 * cuts the text at commas, takes a quoted or bare tag from each entry and passes the remainder to
 * Zahl, which accepts it only as one complete, finite number. A bad entry is dropped without
 * touching its neighbours, and a result without entries is the shared map from Leer.
 */
#include "ui/text/faces/Schriftvariationen.h"

#include "base/Unicode.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace Zerant::UI::Text {

namespace {

// An invariant floating-point number: optional sign, decimal point, exponent.
std::optional<double> Zahl(std::string_view text)
{
    text = Trimme(text);
    std::string_view ziffern = text;
    // std::from_chars takes a minus but no plus, so one plus is removed here; "++5" and "+-5" are
    // then refused.
    if (ziffern.starts_with('+'))
        ziffern.remove_prefix(1);
    if (ziffern.empty() || ziffern.starts_with('+') || (ziffern.starts_with('-') && text.starts_with('+')))
        return std::nullopt;
    double wert = 0;
    const auto [ende, fehler] = std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), wert);
    // "12px" fails because parsing stops before the end; "inf" parses but is not finite.
    if (fehler != std::errc() || ende != ziffern.data() + ziffern.size() || !std::isfinite(wert))
        return std::nullopt;
    return wert;
}

}

const std::shared_ptr<const Schrift::Achswerte_t>& Schriftvariationen::Leer()
{
    static const auto leer = std::make_shared<const Schrift::Achswerte_t>();
    return leer;
}

std::shared_ptr<const Schrift::Achswerte_t> Schriftvariationen::Lies(std::string_view text)
{
    if (Trimme(text).empty())
        return Leer();
    auto werte = std::make_shared<Schrift::Achswerte_t>();
    std::size_t gelesen = 0;
    // Invalid entries count towards the limit too, so a 65th entry is not read even if earlier
    // ones were skipped.
    while (gelesen < kEintraegeDeckel) {
        const auto komma = text.find(',');
        const std::string_view eintrag = Trimme(text.substr(0, komma));
        ++gelesen;
        std::string_view tag;
        std::string_view wert;
        bool gueltig = true;
        if (eintrag.starts_with('"') || eintrag.starts_with('\'')) {
            // The search starts behind the opening quote, so a lone quote finds no partner and is
            // invalid.
            const auto zu = eintrag.find(eintrag.front(), 1);
            gueltig = zu != std::string_view::npos;
            if (gueltig) {
                tag = eintrag.substr(1, zu - 1);
                wert = eintrag.substr(zu + 1);
            }
        } else {
            const auto blank = eintrag.find_first_of(" \t");
            gueltig = blank != std::string_view::npos;
            if (gueltig) {
                tag = eintrag.substr(0, blank);
                wert = eintrag.substr(blank + 1);
            }
        }
        gueltig = gueltig && tag.size() == 4;
        for (const char c : tag)
            gueltig = gueltig && c >= 0x20 && c <= 0x7E;
        if (gueltig) {
            // A repeated tag overwrites the earlier value: "wght 400, wght 700" gives 700.
            if (const auto zahl = Zahl(wert))
                (*werte)[std::string(tag)] = *zahl;
        }
        if (komma == std::string_view::npos)
            break;
        text.remove_prefix(komma + 1);
    }
    if (werte->empty())
        return Leer();
    return werte;
}

}
