/*
 * Picks the positional form of each character from the joining types of its nearest neighbours on
 * both sides. Join looks up the types first, because the search for the following neighbour reads
 * ahead of the current character, then walks the text in order and carries the preceding type
 * along.
 */
#include "ui/text/unicode/ArabicJoiner.h"

#include "ui/text/unicode/JoiningTypeTable.h"

namespace Zerant::Global::Text {

std::vector<JoiningForm> ArabicJoiner::Join(std::span<const std::int32_t> codepoints)
{
    using J = JoiningType;
    const std::size_t n = codepoints.size();
    std::vector<J> typen(n);
    for (std::size_t i = 0; i < n; ++i) {
        typen[i] = JoiningTypeTable::Of(codepoints[i]);
    }

    std::vector<JoiningForm> formen(n, JoiningForm::None);
    // The type of the nearest character before i that is not transparent.
    J davor = J::U;
    for (std::size_t i = 0; i < n; ++i) {
        const J t = typen[i];
        if (t == J::T) {
            continue;
        }
        if (t != J::C) {
            J danach = J::U;
            for (std::size_t k = i + 1; k < n; ++k) {
                if (typen[k] != J::T) {
                    danach = typen[k];
                    break;
                }
            }
            // A D between two D characters joins on both sides and becomes Medial; with U after it
            // only vorne holds, giving Final.
            const bool vorne = (t == J::R || t == J::D) && (davor == J::L || davor == J::D || davor == J::C);
            const bool hinten = (t == J::L || t == J::D) && (danach == J::R || danach == J::D || danach == J::C);
            formen[i] = vorne && hinten ? JoiningForm::Medial
                : vorne                ? JoiningForm::Final
                : hinten               ? JoiningForm::Initial
                                       : JoiningForm::Isolated;
        }
        davor = t;
    }
    return formen;
}

}
