/*
 * Keeps one style applied to one element while trigger conditions change. The first Wende
 * subscribes to the conditions and attaches the event handlers, then writes every sealed value; a
 * later condition change rewrites only the values that triggers touch. Both paths end in Schreibe,
 * which evaluates the triggers, writes the values and then runs the actions of triggers that
 * turned. Loese undoes all this, and its flag stops a write pass that is still on the stack.
 */
#include "ui/framework/styling/StilZustand.h"

#include "ui/core/Anwendung.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/tree/Meldeschritt.h"

#include <fmt/format.h>

namespace Zerant::UI {

std::shared_ptr<StilZustand> StilZustand::Erzeuge(
    FrameworkElement& element, std::shared_ptr<const Style> style, Vorrang stufeSetter, Vorrang stufeTrigger)
{
    // The constructor is private, out of reach of make_shared; a shared owner must exist before
    // Wende, which calls shared_from_this.
    return std::shared_ptr<StilZustand>(new StilZustand(element, std::move(style), stufeSetter, stufeTrigger));
}

StilZustand::StilZustand(
    FrameworkElement& element, std::shared_ptr<const Style> style, Vorrang stufeSetter, Vorrang stufeTrigger)
    : m_element(element)
    , m_style(std::move(style))
    , m_stufeSetter(stufeSetter)
    , m_stufeTrigger(stufeTrigger)
{
    m_anzahl = m_style->Versiegle().Trigger.size();
    // Both arrays start all false, so a trigger already active in the first pass counts as turned
    // and runs its enter actions.
    m_aktuell = std::make_unique<bool[]>(m_anzahl);
    m_vorher = std::make_unique<bool[]>(m_anzahl);
}

void StilZustand::Wende()
{
    const auto halt = shared_from_this();
    m_geloest = false;
    const Style::Versiegelt& form = m_style->Versiegle();
    // Subscribed before the first write, so that a condition changed by that write is noticed; the
    // empty check keeps a repeated Wende from subscribing twice.
    if (m_anzahl > 0 && m_abos.empty())
        Abonniere();
    if (!form.EventSetters.empty() && m_ereignisse.empty())
        HaengeEreignisseAn();
    Schreibe(form.Werte);
}

void StilZustand::HaengeEreignisseAn()
{
    for (const auto& setter : m_style->Versiegle().EventSetters) {
        m_element.AddHandler(setter->Event(), setter->Handler(), setter->HandledEventsToo());
        m_ereignisse.emplace_back(&setter->Event(), setter->Handler());
    }
}

void StilZustand::Abonniere()
{
    std::vector<const ZerantProperty<>*> gesehen;
    for (const auto& trigger : m_style->Versiegle().Trigger) {
        for (const auto& b : trigger->Bedingungen()) {
            // Properties are compared by address. Two conditions on the same property share one
            // subscription, so one change does not start two passes.
            if (std::find(gesehen.begin(), gesehen.end(), &b->Eigenschaft()) != gesehen.end())
                continue;
            gesehen.push_back(&b->Eigenschaft());
            m_abos.push_back(b->Abonniere(m_element, [schwach = weak_from_this()] {
                if (const auto zustand = schwach.lock())
                    zustand->BedingungGeaendert();
            }));
        }
    }
}

void StilZustand::Schreibe(const std::vector<std::shared_ptr<Stilwert<>>>& werte)
{
    const SignalArgs::Bereich bereich;
    std::exception_ptr gehalten;
    const auto& trigger = m_style->Versiegle().Trigger;
    for (std::size_t i = 0; i < m_anzahl; ++i) {
        // Reset first, so an evaluation that throws leaves the trigger inactive instead of keeping
        // its old state.
        m_aktuell[i] = false;
        Meldeschritt(gehalten, [&] { m_aktuell[i] = trigger[i]->IstAktiv(m_element); });
    }
    // The span views m_aktuell itself: if a write below sets off a nested pass, the remaining
    // values already use the newer states.
    const std::span<const bool> aktiv(m_aktuell.get(), m_anzahl);
    for (const auto& w : werte) {
        if (m_geloest)
            break;
        Meldeschritt(gehalten, [&] { w->Wende(m_element, aktiv, m_stufeSetter, m_stufeTrigger, &m_geloest); });
    }
    // The actions of the triggers that turned, in trigger order, once all
    // states moved on; without actions nothing is collected or allocated.
    std::vector<const VersiegelbareListe<const TriggerAction>*> faellig;
    for (std::size_t i = 0; i < m_anzahl; ++i) {
        if (m_vorher[i] == m_aktuell[i])
            continue;
        // Moved on before any action runs. A nested pass has also moved these entries, so the
        // outer pass finds them equal and does not run the same actions again.
        m_vorher[i] = m_aktuell[i];
        const auto& aktionen = m_aktuell[i] ? trigger[i]->EnterActions() : trigger[i]->ExitActions();
        if (aktionen.Count() > 0)
            faellig.push_back(&aktionen);
    }
    for (const auto* aktionen : faellig) {
        for (const auto& aktion : *aktionen)
            Meldeschritt(gehalten, [&] { aktion->Fuehre(m_element); });
    }
    if (gehalten)
        std::rethrow_exception(gehalten);
}

void StilZustand::BedingungGeaendert()
{
    if (m_abos.empty() || m_geloest)
        return;
    const auto halt = shared_from_this();
    // m_tiefe counts the passes already on the stack: 0 to 15 may start another, so sixteen nest
    // and the seventeenth is refused.
    if (m_tiefe > kMaxKaskade - 1) {
        const auto fehler = std::make_exception_ptr(InvalidOperationException(
            fmt::format("Die Trigger des Styles für {} lösen einander über {} Stufen aus; die weitere Auswertung "
                        "entfällt.",
                m_style->TargetType().Name(), kMaxKaskade)));
        if (!SignalArgs::MeldeEinmal(fehler))
            std::rethrow_exception(fehler);
        return;
    }
    ++m_tiefe;
    // Lowers the depth on every exit, also when Schreibe throws; otherwise failed passes would use
    // up the limit for good.
    struct Zurueck {
        std::int32_t& tiefe;
        ~Zurueck() { --tiefe; }
    } zurueck{m_tiefe};
    Schreibe(m_style->Versiegle().MitTrigger);
}

void StilZustand::Loese(const Style* neu)
{
    if (m_geloest)
        return;
    // Set before anything is released, so a handler that calls back into Loese returns at once.
    m_geloest = true;
    for (Abmeldung& a : m_abos)
        a.Dispose();
    m_abos.clear();
    for (const auto& [ereignis, handler] : m_ereignisse)
        m_element.RemoveHandler(*ereignis, handler);
    m_ereignisse.clear();
    const SignalArgs::Bereich bereich;
    std::exception_ptr erster;
    for (const auto& w : m_style->Versiegle().Werte) {
        // Setzt answers false for an unsealed style, so neu must be sealed by now or the shared
        // properties are cleared too.
        if (neu && neu->Setzt(w->Property()))
            continue;
        // One failing removal does not keep the other values on the element; the first error is
        // rethrown after the loop.
        try {
            w->Entferne(m_element, m_stufeSetter, m_stufeTrigger);
        } catch (...) {
            if (!erster)
                erster = std::current_exception();
        }
    }
    if (erster)
        std::rethrow_exception(erster);
}

}
