/*
 * Subscribes an observer to a command and later takes it off again. Wechsle drops the old observer
 * before it makes the next, so a control follows one command at a time. On each notification
 * Geaendert runs the check on a living control.
 */
#include "ui/framework/input/ICommand.h"

#include "ui/core/ZerantObject.h"

namespace Zerant::UI {

std::shared_ptr<BefehlsBeobachter> BefehlsBeobachter::Beobachte(
    std::weak_ptr<ZerantObject> ziel, const std::shared_ptr<ICommand>& befehl, Pruefung pruefung)
{
    auto beobachter = std::make_shared<BefehlsBeobachter>(std::move(ziel), befehl, pruefung);
    if (befehl) {
        beobachter->m_token
            = befehl->CanExecuteChanged().Add([selbst = beobachter] { selbst->Geaendert(); });
    }
    return beobachter;
}

void BefehlsBeobachter::Wechsle(std::shared_ptr<BefehlsBeobachter>& beobachter, std::weak_ptr<ZerantObject> ziel,
    const std::shared_ptr<ICommand>& neu, Pruefung pruefung)
{
    if (beobachter) {
        beobachter->Loese();
        beobachter.reset();
    }
    if (neu)
        beobachter = Beobachte(std::move(ziel), neu, pruefung);
}

void BefehlsBeobachter::Loese()
{
    if (const auto befehl = m_befehl.lock())
        befehl->CanExecuteChanged().Remove(m_token);
    // With the command reference empty, a second call locks nothing and does no harm.
    m_befehl.reset();
}

void BefehlsBeobachter::Geaendert()
{
    // Held: the check may detach this observer from its command.
    const auto selbst = shared_from_this();
    if (const auto ziel = m_ziel.lock())
        m_pruefung(*ziel);
    else
        Loese();
}

}
