/*
 * Runs file dialogs through one portal chooser that successive requests share. Both dialog calls
 * and KannSpeichern go through Auswahl, which replaces a chooser that is disposed or whose
 * connection is closed. Dispose drops only the chooser, so a later request can create another.
 */
#include "ui/accessibility/Fensterportal.h"

#include "base/Exception.h"
#include "ui/accessibility/DBusVerbindung.h"

namespace Zerant::UI {

// An empty source is replaced here because Auswahl calls m_bus without testing it.
Fensterportal::Fensterportal(PortalDateiauswahl::Elternquelle eltern, Busquelle bus)
    : m_eltern(std::move(eltern))
    , m_bus(bus ? std::move(bus) : Busquelle(&DBusVerbindung::Desktop))
{
}

Fensterportal::~Fensterportal()
{
    Dispose();
}

std::shared_ptr<PortalDateiauswahl> Fensterportal::Auswahl()
{
    if (m_auswahl && !m_auswahl->Entsorgt() && !m_auswahl->Verbindung()->Geschlossen())
        return m_auswahl;
    if (m_auswahl) {
        m_auswahl->Dispose();
        m_auswahl.reset();
    }
    auto verbindung = m_bus();
    if (!verbindung || verbindung->Geschlossen())
        return nullptr;
    m_auswahl = PortalDateiauswahl::Erzeuge(std::move(verbindung), m_eltern);
    return m_auswahl;
}

bool Fensterportal::KannSpeichern()
{
    // Asking may itself create the chooser, which a later dialog then reuses.
    return Auswahl() != nullptr;
}

asio::awaitable<std::vector<std::string>> Fensterportal::OeffneAsync(
    DateiOeffnenOptionen optionen, std::stop_token abbruch)
{
    // The body starts only when awaited, so the exception below surfaces there. The local pointer
    // keeps the chooser alive across the await even if m_auswahl is reset meanwhile.
    auto auswahl = Auswahl();
    if (!auswahl)
        throw InvalidOperationException(std::string(PortalDateiauswahl::kOhneBus));
    auto aufgabe = auswahl->OeffneAsync(std::move(optionen), std::move(abbruch));
    co_return co_await std::move(aufgabe);
}

asio::awaitable<std::optional<std::string>> Fensterportal::SpeichereAsync(
    DateiSpeichernOptionen optionen, std::stop_token abbruch)
{
    auto auswahl = Auswahl();
    if (!auswahl)
        throw InvalidOperationException(std::string(PortalDateiauswahl::kOhneBus));
    auto aufgabe = auswahl->SpeichereAsync(std::move(optionen), std::move(abbruch));
    co_return co_await std::move(aufgabe);
}

void Fensterportal::Dispose()
{
    if (m_auswahl) {
        m_auswahl->Dispose();
        m_auswahl.reset();
    }
}

}
