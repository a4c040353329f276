/*
 * Builds the key array at compile time from the pair list and sorts it by code point, so a
 * bracket's key is found by binary search.
 */
#include "ui/text/unicode/Klammern.h"

#include <algorithm>
#include <utility>

namespace Zerant::Global::Text::Detail {
namespace {

using Eintrag = std::pair<std::int32_t, std::int32_t>;

// (code point, pair key) of every bracket, sorted by code point.
constexpr std::array<Eintrag, 2 * kKlammerPaarAnzahl> kSchluessel = [] {
    std::array<Eintrag, 2 * kKlammerPaarAnzahl> schluessel{};
    for (std::size_t i = 0; i < kKlammerPaarAnzahl; ++i) {
        for (std::size_t seite = 0; seite < 2; ++seite) {
            schluessel[2 * i + seite] = {static_cast<std::int32_t>(kKlammerPaare[i][seite]),
                                         static_cast<std::int32_t>(2 * i + seite)};
        }
    }
    std::sort(schluessel.begin(), schluessel.end());
    return schluessel;
}();

}

std::int32_t KlammerSchluessel(std::int32_t codePoint) noexcept
{
    if (!IstKlammer(codePoint)) {
        return -1;
    }
    // Keys are never negative, so searching with -1 lands exactly on this code point's entry,
    // which the test above guarantees to exist.
    return std::lower_bound(kSchluessel.begin(), kSchluessel.end(), Eintrag(codePoint, -1))->second;
}

}
