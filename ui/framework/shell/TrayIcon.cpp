#include "ui/framework/shell/TrayIcon.h"

#include "ui/framework/shell/ITaskleistendienst.h"

#include <utility>

namespace Zerant::UI {

namespace {

struct Zustand {
    std::shared_ptr<ITaskleistendienst> dienst;
    std::vector<std::shared_ptr<TrayIcon>> sichtbare;
};

Zustand& DiesesThreads()
{
    thread_local Zustand zustand;
    return zustand;
}

}

const std::shared_ptr<ITaskleistendienst>& TrayIcon::Dienst() { return DiesesThreads().dienst; }

std::vector<std::shared_ptr<TrayIcon>>& TrayIcon::Sichtbare() { return DiesesThreads().sichtbare; }

void TrayIcon::SetDienst(std::shared_ptr<ITaskleistendienst> dienst)
{
    Zustand& zustand = DiesesThreads();
    if (zustand.dienst == dienst)
        return;
    std::shared_ptr<ITaskleistendienst> alt = std::exchange(zustand.dienst, dienst);
    // A service may change the list while it shows an icon.
    const std::vector<std::shared_ptr<TrayIcon>> stand = zustand.sichtbare;
    for (const auto& icon : stand) {
        if (alt)
            alt->Entferne(icon);
        if (dienst)
            dienst->Zeige(icon);
    }
}

}
