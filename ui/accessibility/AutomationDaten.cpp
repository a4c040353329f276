/*
 * Validates the live setting and raises the change event so that a throwing handler does not stop
 * the others.
 */
#include "ui/accessibility/AutomationDaten.h"

#include "base/Exception.h"
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/core/SignalArgs.h"

#include <utility>

namespace Zerant::UI {

void AutomationDaten::SetLiveSetting(AutomationLiveSetting value)
{
    if (static_cast<std::uint8_t>(value) > static_cast<std::uint8_t>(AutomationLiveSetting::Assertive))
        throw ArgumentOutOfRangeException("value");
    Setze(m_liveSetting, value);
}

EreignisToken AutomationDaten::AddGeaendert(Handler handler)
{
    return m_geaendert.Add([this, handler = std::move(handler)](AutomationDaten& daten) {
        try {
            handler(daten);
        } catch (...) {
            std::exception_ptr ausnahme = std::current_exception();
            if (!SignalArgs::MeldeEinmal(ausnahme) && !m_gehalten)
                m_gehalten = std::move(ausnahme);
        }
    });
}

void AutomationDaten::Geaendert()
{
    // The snapshot hears of the change before any handler runs, so a handler's failure cannot
    // suppress it.
    AutomationBeobachtung::Geaendert(&m_owner);
    if (m_geaendert.Empty())
        return;
    SignalArgs::Bereich bereich;
    // A handler that changes another field raises again inside this raise.
    std::exception_ptr aussen = std::exchange(m_gehalten, nullptr);
    m_geaendert.Raise(*this);
    // Takes this raise's failure and puts the outer one back. Rethrowing from a nested raise lands
    // in the handler that called the setter, whose wrapper then treats it as its own.
    std::exception_ptr gehalten = std::exchange(m_gehalten, std::move(aussen));
    if (gehalten)
        std::rethrow_exception(gehalten);
}

}
