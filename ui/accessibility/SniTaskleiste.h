#pragma once
// The tray icons of a UI thread on the desktop's session bus: each shown
// icon claims a bus name of its own, answers the StatusNotifierItem on
// "/StatusNotifierItem" and its menu on "/MenuBar", and is registered with
// the StatusNotifierWatcher whenever one is there. Every failure of a call
// goes back to the caller as an error reply; nothing reaches the loop.

#include "base/Ereignis.h"
#include "ui/framework/shell/ITaskleistendienst.h"
#include "ui/framework/shell/NativesMenue.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::DBus {
class DBusNachricht;
class DBusSchreiber;
}

namespace Zerant::UI {

namespace Graphics {
class BitmapSource;
}

class DBusVerbindung;
class ItemsControl;

class SniTaskleiste final : public ITaskleistendienst, public std::enable_shared_from_this<SniTaskleiste> {
public:
    static constexpr std::size_t kHoechsteSymbole = 64;
    static constexpr std::size_t kHoechsteIds = 4096;
    static constexpr std::int32_t kHoechsteTiefe = 32;
    // The menu levels below the parent that one layout reply carries.
    static constexpr std::int32_t kDrahtTiefe = 20;
    static constexpr int kPixmapSeite = 256;
    static constexpr std::string_view kItemPfad = "/StatusNotifierItem";
    static constexpr std::string_view kMenuePfad = "/MenuBar";

    // Four bytes per pixel, A, R, G, B, not premultiplied.
    struct Bildpunkte {
        std::int32_t Breite = 0;
        std::int32_t Hoehe = 0;
        std::vector<std::uint8_t> Bytes;
    };

    // ArgumentNullException "verbindung".
    static std::shared_ptr<SniTaskleiste> Erzeuge(std::shared_ptr<DBusVerbindung> verbindung, std::int32_t prozess);
    ~SniTaskleiste() override;
    SniTaskleiste(const SniTaskleiste&) = delete;
    SniTaskleiste& operator=(const SniTaskleiste&) = delete;

    // ArgumentNullException "symbol"; nothing once disposed or closed, and
    // nothing for a 65th icon.
    void Zeige(const std::shared_ptr<TrayIcon>& symbol) override;
    // ArgumentNullException "symbol"; an icon not shown is ignored.
    void Entferne(const std::shared_ptr<TrayIcon>& symbol) override;
    // Releases every bus name and detaches from the connection; once.
    void Dispose();

    // The pixels the desktop gets: shrunk to at most 256 on the longer side
    // by nearest sampling, un-premultiplied.
    static Bildpunkte Pixmap(const Graphics::BitmapSource* bild);

    bool WaechterDa() const noexcept { return m_waechter; }
    bool Entsorgt() const noexcept { return m_entsorgt; }
    std::size_t Symbole() const noexcept { return m_eintraege.size(); }
    // The bus name of a shown icon.
    std::optional<std::string> Busname(const std::shared_ptr<TrayIcon>& symbol) const;

private:
    struct Eintrag {
        std::string busname;
        std::shared_ptr<const Graphics::BitmapSource> bild;
        Bildpunkte pixmap;
        std::string titel;
        std::shared_ptr<ItemsControl> menue;
        std::vector<NativerMenueeintrag> nativ;
        std::uint32_t revision = 1;
    };
    struct Aufruf;

    SniTaskleiste(std::shared_ptr<DBusVerbindung> verbindung, std::int32_t prozess);

    static void Uebernimm(Eintrag& eintrag, const TrayIcon& symbol);
    // The handshake is over: the bus takes messages.
    bool Bereit() const;
    void BeiBereit();
    void Beantrage(const Eintrag& eintrag);
    void FrageWaechter();
    void SetzeWaechter(bool da);
    void Melde(const Eintrag& eintrag);
    void Busruf(std::string_view mitglied, std::string_view signatur);

    void BeiAufruf(const Global::DBus::DBusNachricht& aufruf);
    void BeiSignal(const Global::DBus::DBusNachricht& signal);
    // The icon the call is for, or none after an error reply.
    std::shared_ptr<TrayIcon> Empfaenger(const Global::DBus::DBusNachricht& aufruf);
    void Bearbeite(Aufruf& a);
    void Item(Aufruf& a);
    void Menue(Aufruf& a);

    void ItemEigenschaft(const Eintrag& e, std::string_view name);
    void Layout(const std::vector<NativerMenueeintrag>& kinder, const NativerMenueeintrag* knoten,
        std::int32_t rest);
    static bool Gilt(const NativerMenueeintrag& e, std::string_view name);
    void Eigenschaften(const NativerMenueeintrag& e);
    void Eigenschaftswert(const NativerMenueeintrag& e, std::string_view name);

    std::shared_ptr<DBusVerbindung> m_verbindung;
    std::int32_t m_prozess;
    std::map<std::shared_ptr<TrayIcon>, Eintrag> m_eintraege;
    std::unique_ptr<Global::DBus::DBusSchreiber> m_rumpf;
    std::uint32_t m_naechste = 1;
    bool m_waechter = false;
    bool m_entsorgt = false;
    EreignisToken m_aufrufToken = 0;
    EreignisToken m_signalToken = 0;
    EreignisToken m_bereitToken = 0;
};

}
