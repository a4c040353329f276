#pragma once
// Rule L2 of UAX #9, for whatever a caller puts in order: characters, runs
// of glyphs, runs of a line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Zerant::Global::Text {

// Puts `items`, given in logical order, into visual order in place: from the
// highest level down to the lowest odd one, every maximal stretch of items
// at that level or above is reversed. `levelOf(item)` gives an item's level
// (never negative). Without an odd level nothing moves. Inline, as the
// formatter and the shaper call it for every line and text.
template <typename T, typename LevelOf>
void ReorderByLevels(std::span<T> items, LevelOf&& levelOf)
{
    std::int32_t hoechste = 0;
    std::int32_t niedrigsteUngerade = -1;
    for (const auto& item : items) {
        const std::int32_t level = levelOf(item);
        hoechste = std::max(hoechste, level);
        if ((level & 1) != 0 && (niedrigsteUngerade < 0 || level < niedrigsteUngerade))
            niedrigsteUngerade = level;
    }
    if (niedrigsteUngerade < 0)
        return;
    const std::size_t n = items.size();
    for (std::int32_t stufe = hoechste; stufe >= niedrigsteUngerade; --stufe) {
        for (std::size_t i = 0; i < n;) {
            if (levelOf(items[i]) < stufe) {
                ++i;
                continue;
            }
            std::size_t ende = i + 1;
            while (ende < n && levelOf(items[ende]) >= stufe)
                ++ende;
            std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i),
                         items.begin() + static_cast<std::ptrdiff_t>(ende));
            i = ende;
        }
    }
}

}
