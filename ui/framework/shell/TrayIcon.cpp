/*
 * Keeps one tray service and one list of visible icons per thread. The setters for picture, text
 * and menu store their value and then call Aktualisiere, which reaches the service only while the
 * icon is listed. Without a service an icon can still be listed; SetDienst shows it later.
 */
#include "ui/framework/shell/TrayIcon.h"

#include "ui/framework/shell/ITaskleistendienst.h"

#include <algorithm>
#include <utility>

namespace Zerant::UI {

namespace {

// Holds shared ownership, so a listed icon lives on after its creator lets go of it.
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
    // Dienst() already answers with the new service while the old one removes its icons; alt keeps
    // the old one alive until the loop is done.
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

void TrayIcon::SetBild(std::shared_ptr<const Graphics::BitmapSource> bild)
{
    m_bild = std::move(bild);
    Aktualisiere();
}

void TrayIcon::SetText(std::string text)
{
    m_text = std::move(text);
    Aktualisiere();
}

void TrayIcon::SetMenue(std::shared_ptr<ItemsControl> menue)
{
    m_menue = std::move(menue);
    Aktualisiere();
}

void TrayIcon::Aktiviere() const
{
    // A copy: the activation may replace itself.
    if (const auto aktivierung = m_aktivierung)
        aktivierung();
}

bool TrayIcon::Sichtbar() const
{
    const auto& sichtbare = DiesesThreads().sichtbare;
    return std::any_of(sichtbare.begin(), sichtbare.end(), [this](const auto& s) { return s.get() == this; });
}

void TrayIcon::Zeige()
{
    // A second Zeige adds no duplicate but still calls the service again.
    if (!Sichtbar())
        DiesesThreads().sichtbare.push_back(shared_from_this());
    if (const auto dienst = Dienst())
        dienst->Zeige(shared_from_this());
}

void TrayIcon::Verberge()
{
    auto& sichtbare = DiesesThreads().sichtbare;
    const auto it = std::find_if(sichtbare.begin(), sichtbare.end(), [this](const auto& s) { return s.get() == this; });
    if (it == sichtbare.end())
        return;
    // The list may hold the last reference; this copy keeps the icon alive past the erase.
    const std::shared_ptr<TrayIcon> selbst = *it;
    sichtbare.erase(it);
    if (const auto dienst = Dienst())
        dienst->Entferne(selbst);
}

void TrayIcon::Aktualisiere()
{
    if (!Sichtbar())
        return;
    if (const auto dienst = Dienst())
        dienst->Zeige(shared_from_this());
}

}
