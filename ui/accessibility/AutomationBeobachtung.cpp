/*
 * Counts the active snapshots without a lock and carries a change from an element up to the
 * observer at its visual root. Melde runs only after the inline check in Geaendert has seen a
 * positive count.
 */
#include "ui/accessibility/AutomationBeobachtung.h"

#include "ui/core/Anwendung.h"
#include "ui/framework/tree/Nahtstellen.h"
#include "ui/framework/tree/UIElement.h"

#include <algorithm>
#include <limits>

namespace Zerant::UI {

void AutomationBeobachtung::Zaehle(std::int32_t delta)
{
    std::int32_t alt = s_aktive.load(std::memory_order_relaxed);
    std::int64_t summe;
    std::int32_t neu;
    do {
        // The 64-bit sum cannot overflow before it is clamped. When another thread changed the
        // count, the failed exchange reloads alt and the sum is formed anew.
        summe = static_cast<std::int64_t>(alt) + delta;
        neu = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(summe, 0, std::numeric_limits<std::int32_t>::max()));
    } while (!s_aktive.compare_exchange_weak(alt, neu, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (summe < 0) {
        Anwendung::MeldeAusnahme(std::make_exception_ptr(
            InvalidOperationException("Ein Barrierebaum wurde abgemeldet, der nicht angemeldet war.")));
    }
}

void AutomationBeobachtung::Melde(UIElement& element)
{
    Visual* wurzel = &element;
    // The bound ends the climb even if the parent chain is too deep.
    for (std::int32_t n = 1; n < Visual::kMaxTiefe && wurzel->VisualParent() != nullptr; ++n)
        wurzel = wurzel->VisualParent();
    // The cast below is valid only for a UIElement root.
    if (!wurzel->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        return;
    IAutomationsBeobachter* beobachter = Nahtstelle::Beobachter(static_cast<UIElement&>(*wurzel));
    if (beobachter == nullptr || !beobachter->Aktiv())
        return;
    // Marking comes first, so the change stays recorded even if requesting a frame throws.
    beobachter->MarkiereSchmutzig();
    try {
        beobachter->FordereAn();
    } catch (const std::exception&) {
        // A change of automation data never fails because of the snapshot.
        Anwendung::MeldeAusnahme(std::current_exception());
    }
}

void ElementNotEnabledException::WennInaktiv(const UIElement* element, const std::string& aktion)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    if (!element->IsEnabled())
        throw ElementNotEnabledException(aktion + " ist nicht möglich: Das Element ist nicht aktiv.");
}

}
