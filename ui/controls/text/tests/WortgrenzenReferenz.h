/*
 * Lists the cluster starts before a position and reads them from the back to find the previous
 * boundary, the previous word stop and the run around a position. Sammle builds the list,
 * VorigeGrenze takes its last entry, and ZurueckSolange walks it while the class stays the same.
 * VorigesWort and WortBei combine those two and share no state.
 */
#pragma once
// The backward steps written the plain way: every collection counts cluster
// starts from the last line break within 1,025 units, or from the window's
// start. The fast steps of Wortgrenzen, which may begin counting closer to
// the position, must give the same results. Shared by the tests and the
// fuzz target.

#include "ui/controls/text/Wortgrenzen.h"

#include "base/Utf.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI::Referenz {

inline std::vector<std::int32_t> Sammle(std::u16string_view text, std::int32_t p)
{
    const std::int32_t w = p > 1025 ? p - 1025 : 0;
    std::int32_t scan = -1;
    // CR LF is one cluster, so the scan starts at its carriage return. The break is itself the
    // first entry: "ab\r\ncd" with p = 5 gives 2 and 4.
    for (std::int32_t k = p - 1; k >= w && scan < 0; --k) {
        if (text[k] == u'\r' || text[k] == u'\n')
            scan = text[k] == u'\n' && k > 0 && text[k - 1] == u'\r' ? k - 1 : k;
    }
    if (scan < 0)
        scan = w > 0 && IstTiefSurrogat(text[w]) ? w + 1 : w;
    std::vector<std::int32_t> starts;
    for (std::int32_t q = scan; q < p; q += Wortgrenzen::GraphemBreite(text, q))
        starts.push_back(q);
    return starts;
}

inline std::int32_t VorigeGrenze(std::u16string_view text, std::int32_t i)
{
    const std::int32_t p = std::clamp(i, 0, std::int32_t(text.size()));
    // For p = 0 the list is empty, and back() must not be called on it.
    return p == 0 ? 0 : Sammle(text, p).back();
}

inline std::int32_t ZurueckSolange(std::u16string_view text, std::int32_t p, Zeichenklasse klasse)
{
    while (p > 0) {
        // If no other class turns up, p ends at the first entry and the next turn collects again
        // from there.
        const auto starts = Sammle(text, p);
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            if (Wortgrenzen::Art(text, *it) != klasse)
                return p;
            p = *it;
        }
    }
    return 0;
}

inline std::int32_t VorigesWort(std::u16string_view text, std::int32_t i)
{
    i = std::clamp(i, 0, std::int32_t(text.size()));
    const std::int32_t d = ZurueckSolange(text, i, Zeichenklasse::Leer);
    if (d == 0)
        return 0;
    const std::int32_t f = VorigeGrenze(text, d);
    const Zeichenklasse g = Wortgrenzen::Art(text, f);
    if (g != Zeichenklasse::Zeilenbruch)
        return ZurueckSolange(text, d, g);
    // Directly behind a break the stop is before it; behind skipped spaces it is after the break.
    return d == i ? f : d;
}

inline std::pair<std::int32_t, std::int32_t> WortBei(std::u16string_view text, std::int32_t i)
{
    const auto n = std::int32_t(text.size());
    if (n == 0)
        return {0, 0};
    i = std::clamp(i, 0, n);
    // Asking from i + 1 gives the start of the cluster that holds i.
    std::int32_t f = VorigeGrenze(text, i == n ? n : i + 1);
    if (i < n && Wortgrenzen::Art(text, f) == Zeichenklasse::Zeilenbruch)
        f = VorigeGrenze(text, f);
    const Zeichenklasse g = Wortgrenzen::Art(text, f);
    if (g == Zeichenklasse::Zeilenbruch)
        return {f, f};
    std::int32_t ende = f;
    while (ende < n && Wortgrenzen::Art(text, ende) == g)
        ende += Wortgrenzen::GraphemBreite(text, ende);
    return {ZurueckSolange(text, f, g), ende};
}

}
