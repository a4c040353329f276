// The file dialogs of the Wayland and X11 windows: both ask the desktop
// portal, and differ only in how they name themselves as its parent.

#include "base/Exception.h"
#include "base/Hex.h"
#include "ui/accessibility/Fensterportal.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <asio/awaitable.hpp>

namespace Zerant::UI::Linux {

namespace {

// "x11:" and the window id in lower-case hex digits, as the portal reads it.
std::string X11Eltern(unsigned long id)
{
    std::string ziffern;
    do {
        ziffern.insert(ziffern.begin(), kHexKlein[id & 15]);
        id >>= 4;
    } while (id != 0);
    return "x11:" + ziffern;
}

}

// A Wayland client cannot name its toplevel to another program without an
// exported handle, so the portal gets none and shows a free dialog.
Fensterportal& WaylandFenster::Portal() const
{
    if (!m_portal)
        m_portal = std::make_shared<Fensterportal>([] { return std::string(); });
    return *m_portal;
}

bool WaylandFenster::KannSpeichern() const
{
    return !m_geschlossen && Portal().KannSpeichern();
}

asio::awaitable<std::vector<std::string>> WaylandFenster::OeffneAsync(
    DateiOeffnenOptionen optionen, std::stop_token abbruch)
{
    if (m_geschlossen)
        throw ObjectDisposedException("WaylandFenster");
    auto aufgabe = Portal().OeffneAsync(std::move(optionen), std::move(abbruch));
    co_return co_await std::move(aufgabe);
}

asio::awaitable<std::optional<std::string>> WaylandFenster::SpeichereAsync(
    DateiSpeichernOptionen optionen, std::stop_token abbruch)
{
    if (m_geschlossen)
        throw ObjectDisposedException("WaylandFenster");
    auto aufgabe = Portal().SpeichereAsync(std::move(optionen), std::move(abbruch));
    co_return co_await std::move(aufgabe);
}

Fensterportal& X11Fenster::Portal() const
{
    if (!m_portal)
        m_portal = std::make_shared<Fensterportal>([id = m_fenster] { return X11Eltern(id); });
    return *m_portal;
}

bool X11Fenster::KannSpeichern() const
{
    return !m_entsorgt && Portal().KannSpeichern();
}

asio::awaitable<std::vector<std::string>> X11Fenster::OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch)
{
    if (m_entsorgt)
        throw ObjectDisposedException("X11Fenster");
    auto aufgabe = Portal().OeffneAsync(std::move(optionen), std::move(abbruch));
    co_return co_await std::move(aufgabe);
}

asio::awaitable<std::optional<std::string>> X11Fenster::SpeichereAsync(
    DateiSpeichernOptionen optionen, std::stop_token abbruch)
{
    if (m_entsorgt)
        throw ObjectDisposedException("X11Fenster");
    auto aufgabe = Portal().SpeichereAsync(std::move(optionen), std::move(abbruch));
    co_return co_await std::move(aufgabe);
}

}
