#pragma once
// The command contract of buttons, links and menu items, and the observer
// through which such a control follows a command's CanExecuteChanged
// without the command ever keeping the control alive.

#include "base/Ereignis.h"
#include "ui/core/Objekt.h"

#include <memory>

namespace Zerant::UI {

class ZerantObject;

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual bool CanExecute(const Objekt& parameter) = 0;
    virtual void Execute(const Objekt& parameter) = 0;
    // Raised when CanExecute may answer differently.
    Ereignis<>& CanExecuteChanged() noexcept { return m_canExecuteChanged; }

private:
    Ereignis<> m_canExecuteChanged;
};

// Subscribed to its command while attached. The command's notification holds
// the observer, so the observer holds both the control and the command
// weakly: no cycle, and a control that is gone only leaves an observer that
// unsubscribes at the next notification.
class BefehlsBeobachter : public std::enable_shared_from_this<BefehlsBeobachter> {
public:
    // Runs on the control when the command may answer differently.
    using Pruefung = void (*)(ZerantObject& ziel);

    // A new observer, already subscribed.
    static std::shared_ptr<BefehlsBeobachter> Beobachte(
        std::weak_ptr<ZerantObject> ziel, const std::shared_ptr<ICommand>& befehl, Pruefung pruefung);

    BefehlsBeobachter(std::weak_ptr<ZerantObject> ziel, const std::shared_ptr<ICommand>& befehl,
        Pruefung pruefung) noexcept
        : m_ziel(std::move(ziel))
        , m_befehl(befehl)
        , m_pruefung(pruefung)
    {
    }

    // Lets go of the observer held in `beobachter` and, for a command, holds a
    // new one: what a control does when its Command property changes.
    static void Wechsle(std::shared_ptr<BefehlsBeobachter>& beobachter, std::weak_ptr<ZerantObject> ziel,
        const std::shared_ptr<ICommand>& neu, Pruefung pruefung);

    // Unsubscribes from the command.
    void Loese();
    // The command's notification: checks a living control, else unsubscribes.
    void Geaendert();

private:
    std::weak_ptr<ZerantObject> m_ziel;
    std::weak_ptr<ICommand> m_befehl;
    Pruefung m_pruefung;
    EreignisToken m_token = 0;
};

}
