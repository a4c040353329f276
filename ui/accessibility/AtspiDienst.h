#pragma once
// The AT-SPI2 bridge: follows the desktop's accessibility switch on the
// session bus, connects to the accessibility bus only while it is on,
// embeds the application root with the registry, hands the calls arriving
// there to the object model and turns each batch of snapshot events into
// event signals. One per process, on the UI thread.

#include "base/Ereignis.h"
#include "ui/accessibility/AtspiObjekte.h"
#include "ui/accessibility/AtspiSignale.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Zerant::UI {
class DBusVerbindung;
}

namespace Zerant::UI::Hosts::Barriere {

class AtspiDienst final : public std::enable_shared_from_this<AtspiDienst> {
public:
    // Opens a connection to the bus of the address and registers it with
    // the host's loop; none when it cannot.
    using Verbinder = std::function<std::shared_ptr<DBusVerbindung>(std::string_view adresse)>;
    // Takes a connection out of the host's loop.
    using Freigeber = std::function<void(const std::shared_ptr<DBusVerbindung>&)>;

    static constexpr std::string_view kStatusbus = "org.a11y.Bus";
    static constexpr std::string_view kStatuspfad = "/org/a11y/bus";
    static constexpr std::string_view kRegistratur = "org.a11y.atspi.Registry";

    // ArgumentNullException "desktop".
    static std::shared_ptr<AtspiDienst> Erzeuge(
        std::shared_ptr<DBusVerbindung> desktop, Verbinder verbinder, Freigeber freigeber);
    ~AtspiDienst();
    AtspiDienst(const AtspiDienst&) = delete;
    AtspiDienst& operator=(const AtspiDienst&) = delete;

    void Fuege(std::shared_ptr<Barrierebaum> baum, Skalierungsquelle skala, Ursprungsquelle ursprung);
    void Entferne(const std::shared_ptr<Barrierebaum>& baum);
    void Dispose();

    bool An() const noexcept { return m_an; }
    const std::shared_ptr<DBusVerbindung>& Barrierebus() const noexcept { return m_bus; }
    AtspiObjekte& Objekte() noexcept { return m_objekte; }

    // The process-wide bridge that the windows register with; none without one.
    static std::shared_ptr<AtspiDienst> Bruecke();
    static void SetBruecke(std::shared_ptr<AtspiDienst> dienst);

private:
    struct Abo {
        std::shared_ptr<Barrierebaum> Baum;
        EreignisToken Token;
    };

    AtspiDienst(std::shared_ptr<DBusVerbindung> desktop, Verbinder verbinder, Freigeber freigeber);
    void Beginne();
    void FrageStatus();
    void FrageEigenschaft(std::string_view name);
    void Statussignal(const Global::DBus::DBusNachricht& signal);
    void Schalte(bool an);
    void VerbindeBarrierebus();
    void Einbetten();
    void Aufruf(const DBusVerbindung* verbindung, const Global::DBus::DBusNachricht& aufruf);
    void Sende(const Barrierebaum* baum, const BarriereStand& stand, std::span<const BarriereEreignis> ereignisse);
    void Verloren(const DBusVerbindung* verbindung);
    void Trenne(const std::shared_ptr<DBusVerbindung>& verbindung);
    void LoeseBus(DBusVerbindung& bus);
    void DeaktiviereAlle();

    std::shared_ptr<DBusVerbindung> m_desktop;
    Verbinder m_verbinder;
    Freigeber m_freigeber;
    std::vector<Abo> m_abos;
    std::vector<AtspiSignal> m_signale;
    Global::DBus::DBusSchreiber m_rumpf{ 256 };
    std::shared_ptr<DBusVerbindung> m_bus;
    AtspiObjekte m_objekte;
    bool m_an = false;
    bool m_istAn = false;
    bool m_leserAn = false;
    bool m_verbindet = false;
    bool m_entsorgt = false;
    EreignisToken m_desktopBereit = 0;
    EreignisToken m_desktopSignal = 0;
    EreignisToken m_busBereit = 0;
    EreignisToken m_busAufruf = 0;
    EreignisToken m_busZu = 0;
};

}
