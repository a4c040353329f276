#pragma once
// The open and save dialogs of a window, asked of the desktop's file
// chooser portal over the session bus. A call sends OpenFile or SaveFile and
// waits for the Response signal on the request's object path; the request
// is forgotten when it is answered, refused, cancelled or the chooser ends.
// Used on the UI thread only, where the connection dispatches.

#include "base/Ereignis.h"
#include "ui/framework/input/HostDienste.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::DBus {
class DBusNachricht;
class DBusSchreiber;
}

namespace Zerant::UI {

class DBusVerbindung;

class PortalDateiauswahl final : public IDateiauswahl, public std::enable_shared_from_this<PortalDateiauswahl> {
public:
    static constexpr std::size_t kHoechsteAnfragen = 16;
    static constexpr std::string_view kOhneBus = "Ohne Sitzungsbus gibt es kein xdg-desktop-portal.";

    // Gives the parent-window identifier the portal places the dialog over.
    using Elternquelle = std::function<std::string()>;

    // ArgumentNullException "verbindung".
    static std::shared_ptr<PortalDateiauswahl> Erzeuge(std::shared_ptr<DBusVerbindung> verbindung, Elternquelle eltern);
    ~PortalDateiauswahl() override;
    PortalDateiauswahl(const PortalDateiauswahl&) = delete;
    PortalDateiauswahl& operator=(const PortalDateiauswahl&) = delete;

    // The connection is open.
    bool KannSpeichern() const override;
    // The paths in the portal's order, only the first without Mehrfach;
    // empty when the user cancelled.
    asio::awaitable<std::vector<std::string>> OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch) override;
    asio::awaitable<std::optional<std::string>> SpeichereAsync(
        DateiSpeichernOptionen optionen, std::stop_token abbruch) override;

    // Cancels every open request; the portal is not told.
    void Dispose();
    bool Entsorgt() const noexcept { return m_entsorgt; }
    const std::shared_ptr<DBusVerbindung>& Verbindung() const noexcept { return m_verbindung; }
    std::size_t OffeneAnfragen() const noexcept { return m_anfragen.size(); }

private:
    struct Anfrage;
    using Optionenschreiber = std::function<void(Global::DBus::DBusSchreiber&, std::string_view token)>;

    PortalDateiauswahl(std::shared_ptr<DBusVerbindung> verbindung, Elternquelle eltern);

    // The caller's locals outlive the wait, so they are passed by reference.
    asio::awaitable<std::vector<std::string>> Frage(std::string_view methode, const std::string& titel,
        const Optionenschreiber& optionen, const std::stop_token& abbruch);
    void BeiAntwortAufRuf(const std::shared_ptr<Anfrage>& anfrage, const Global::DBus::DBusNachricht& antwort);
    void BeiSignal(const Global::DBus::DBusNachricht& signal);
    void BeiZugemacht();
    void Brich(const std::shared_ptr<Anfrage>& anfrage);
    void HoereAuf(const std::string& pfad);
    // Takes the request out of the map, wherever it is filed.
    void Vergiss(const std::shared_ptr<Anfrage>& anfrage);
    void AbmeldenVomBus();

    std::shared_ptr<DBusVerbindung> m_verbindung;
    Elternquelle m_eltern;
    std::map<std::string, std::shared_ptr<Anfrage>> m_anfragen;
    std::int32_t m_zaehler = 0;
    bool m_entsorgt = false;
    EreignisToken m_signalToken = 0;
    EreignisToken m_zuToken = 0;
};

}
