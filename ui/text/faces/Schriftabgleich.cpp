/*
 * Narrows the faces of a family down to one by comparing plain numbers. Waehle settles the width
 * first, then the slant, and lets only the faces still left decide the weight, so a closer weight
 * in another width cannot win. BesteBreite and BestesGewicht look for the exact value and
 * otherwise weigh the nearest neighbour below against the nearest above. Groesste and Kleinste
 * find these neighbours and report a missing one by an extreme integer.
 */
#include "ui/text/faces/Schriftabgleich.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Zerant::UI::Text {

namespace {

constexpr std::int32_t kKeinKleiner = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kKeinGroesser = std::numeric_limits<std::int32_t>::max();

std::int32_t GewichtVon(const SchriftEintrag& e)
{
    return e.Gewicht;
}

std::int32_t BreiteVon(const SchriftEintrag& e)
{
    return e.Breite;
}

bool Hat(Schriftabgleich::Kandidaten_t kandidaten, const Schriftabgleich::Schluessel_t& schluessel, std::int32_t wert)
{
    return std::any_of(kandidaten.begin(), kandidaten.end(), [&](const auto& e) { return schluessel(*e) == wert; });
}

}

std::int32_t Schriftabgleich::Groesste(Kandidaten_t kandidaten, const Schluessel_t& schluessel,
                                      const Bedingung_t& bedingung)
{
    std::int32_t beste = kKeinKleiner;
    for (const auto& e : kandidaten) {
        const std::int32_t wert = schluessel(*e);
        if (bedingung(wert))
            beste = std::max(beste, wert);
    }
    return beste;
}

std::int32_t Schriftabgleich::Kleinste(Kandidaten_t kandidaten, const Schluessel_t& schluessel,
                                      const Bedingung_t& bedingung)
{
    std::int32_t beste = kKeinGroesser;
    for (const auto& e : kandidaten) {
        const std::int32_t wert = schluessel(*e);
        if (bedingung(wert))
            beste = std::min(beste, wert);
    }
    return beste;
}

std::int32_t Schriftabgleich::BesteBreite(Kandidaten_t kandidaten, std::int32_t s)
{
    if (Hat(kandidaten, BreiteVon, s))
        return s;
    const std::int32_t unten = Groesste(kandidaten, BreiteVon, [s](std::int32_t b) { return b < s; });
    const std::int32_t oben = Kleinste(kandidaten, BreiteVon, [s](std::int32_t b) { return b > s; });
    // Widths above 5 try the wider neighbour first, the others the narrower one. With widths 3 and
    // 7 on offer, 5 gives 3 and 6 gives 7.
    if (s > 5)
        return oben != kKeinGroesser ? oben : unten;
    return unten != kKeinKleiner ? unten : oben;
}

std::int32_t Schriftabgleich::BestesGewicht(Kandidaten_t kandidaten, std::int32_t w)
{
    if (Hat(kandidaten, GewichtVon, w))
        return w;
    const std::int32_t unten = Groesste(kandidaten, GewichtVon, [w](std::int32_t g) { return g < w; });
    const std::int32_t oben = Kleinste(kandidaten, GewichtVon, [w](std::int32_t g) { return g > w; });
    if (w > 500)
        return oben != kKeinGroesser ? oben : unten;
    // From 400 to 500 the heavier weights up to 500 come first, then the lighter ones, then those
    // above 500. With 300, 500 and 700 on offer, 400 gives 500; with 300 and 600, 450 gives 300.
    if (w >= 400) {
        const std::int32_t bis500 =
            Kleinste(kandidaten, GewichtVon, [w](std::int32_t g) { return g > w && g <= 500; });
        if (bis500 != kKeinGroesser)
            return bis500;
    }
    return unten != kKeinKleiner ? unten : oben;
}

Schriftbibliothek::Eintrag_t Schriftabgleich::Waehle(Kandidaten_t kandidaten, std::int32_t gewicht, std::int32_t breite,
                                                     bool kursiv)
{
    // The steps below need at least one candidate: the width search would yield an extreme integer
    // and rest.front() would read an empty vector.
    if (kandidaten.empty())
        return nullptr;
    const std::int32_t s = BesteBreite(kandidaten, breite);
    std::vector<Schriftbibliothek::Eintrag_t> rest;
    for (const auto& e : kandidaten) {
        if (e->Breite == s)
            rest.push_back(e);
    }
    // Italic and oblique faces count alike; without the asked-for slant the
    // others serve.
    const bool mitStil = std::any_of(rest.begin(), rest.end(), [&](const auto& e) { return e->Kursiv == kursiv; });
    // If no face has the wanted slant, both sides are false for each of them and nothing is
    // erased, so rest cannot become empty here.
    std::erase_if(rest, [&](const auto& e) { return (e->Kursiv == kursiv) != mitStil; });
    const std::int32_t w = BestesGewicht(rest, gewicht);
    for (const auto& e : rest) {
        if (e->Gewicht == w)
            return e;
    }
    return rest.front();
}

}
