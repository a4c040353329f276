#pragma once
// The manager's steps under the error rule, shared by its source files.

#include "base/Bereinigung.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/UIElement.h"

#include <utility>

namespace Zerant::UI {

// The error rule: a failing step is kept, the dispatch goes on.
template <typename F>
inline void EingabeVerwaltung::Schritt(F&& f)
{
    try {
        f();
    } catch (...) {
        if (m_fehler)
            m_fehler->Merke(std::current_exception());
        else
            throw;
    }
}

// One operation under the error rule: inside a notification scope, with the
// manager and its root held; the first failure is thrown after its last step.
template <typename F>
inline bool EingabeVerwaltung::Vorgang(F&& f)
{
    const std::shared_ptr<EingabeVerwaltung> halt = shared_from_this();
    const std::shared_ptr<UIElement> wurzel = m_wurzel;
    Fehler fehler;
    Fehler* const aussen = std::exchange(m_fehler, &fehler);
    bool ergebnis = false;
    {
        const auto zurueck = BeimVerlassen([this, aussen] { m_fehler = aussen; });
        const SignalArgs::Bereich bereich;
        Schritt([&] { ergebnis = f(); });
    }
    fehler.WirfWennNoetig();
    return ergebnis;
}

template <typename Args>
inline void EingabeVerwaltung::RaisePaar(UIElement& ziel, Args& args, const RoutedEvent& vorschau, const RoutedEvent& blase)
{
    const std::shared_ptr<ZerantObject> halt = ziel.shared_from_this();
    args.SetEvent(vorschau);
    args.SetSource(nullptr);
    Schritt([&] { ziel.RaiseEvent(args); });
    args.SetEvent(blase);
    args.SetSource(nullptr);
    Schritt([&] { ziel.RaiseEvent(args); });
}

}
