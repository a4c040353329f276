/*
 * Times the caret's blinking: Belebe resets the start and asks for ticks, and PhaseBei takes the
 * first time it then sees as the new start.
 */
#include "ui/controls/text/Caretblinker.h"

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/UIElement.h"

#include <algorithm>
#include <utility>

namespace Zerant::UI {

Caretblinker::Caretblinker(std::function<bool(std::int64_t jetzt)> schritt)
    : m_schritt(std::move(schritt))
{
}

void Caretblinker::Belebe(const UIElement& element)
{
    // -1 marks the start as not yet known.
    m_anfang = -1;
    if (element.HatTastaturfokus())
        if (EingabeVerwaltung* e = EingabeVerwaltung::Von(&element))
            e->MeldeAnimation(shared_from_this());
}

Caretblinker::Phase Caretblinker::PhaseBei(std::int64_t jetzt, std::int64_t phase) noexcept
{
    if (m_anfang < 0)
        m_anfang = jetzt;
    // A clock that steps back counts as no time gone.
    const std::int64_t verstrichen = std::max<std::int64_t>(jetzt - m_anfang, 0);
    const bool blinkt = phase > 0 && verstrichen < kDauer;
    // With 500 ms phases, 700 ms gone is phase 1, off, and 1100 ms is phase 2, on. A phase of 0
    // never reaches the division.
    return {.An = !blinkt || (verstrichen / phase) % 2 == 0, .Blinkt = blinkt};
}

}
