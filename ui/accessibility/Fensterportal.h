#pragma once
// A host window's file dialogs: the portal chooser on the desktop's
// session-bus connection, made on first use and made again once the
// connection it used has closed.

#include "ui/accessibility/PortalDateiauswahl.h"

#include <functional>
#include <memory>

namespace Zerant::UI {

class Fensterportal {
public:
    using Busquelle = std::function<std::shared_ptr<DBusVerbindung>()>;

    // Without a bus source the host's shared desktop connection is used.
    explicit Fensterportal(PortalDateiauswahl::Elternquelle eltern, Busquelle bus = nullptr);
    ~Fensterportal();
    Fensterportal(const Fensterportal&) = delete;
    Fensterportal& operator=(const Fensterportal&) = delete;

    // None while there is no open session-bus connection.
    std::shared_ptr<PortalDateiauswahl> Auswahl();
    bool KannSpeichern();
    // Without a chooser both fail with "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.".
    asio::awaitable<std::vector<std::string>> OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch);
    asio::awaitable<std::optional<std::string>> SpeichereAsync(DateiSpeichernOptionen optionen, std::stop_token abbruch);
    void Dispose();

private:
    PortalDateiauswahl::Elternquelle m_eltern;
    Busquelle m_bus;
    std::shared_ptr<PortalDateiauswahl> m_auswahl;
};

}
