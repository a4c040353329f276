#pragma once
// The host on Linux: on the thread that starts it, it chooses and connects
// a display backend (Wayland or X11), reads the desktop appearance, calls
// the application's start and runs the poll loop until no window is open.

#include "ui/accessibility/DBusVerbindung.h"
#include "ui/hosts/IHostWindow.h"
#include "ui/hosts/linux/LinuxDarstellung.h"
#include "ui/hosts/linux/LinuxSchleife.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {
class AtspiDienst;
}

namespace Zerant::UI::Linux {

enum class LinuxWeg : std::uint8_t { Keiner = 0, Wayland = 1, X11 = 2 };

class LinuxWahl {
public:
    static constexpr std::string_view kKeiner = "Weder Wayland noch X11 ist erreichbar (WAYLAND_DISPLAY, DISPLAY).";

    LinuxWahl() = delete;

    static bool WillX11(std::string_view backend) noexcept;
    static bool WillWayland(std::string_view backend) noexcept;
    static LinuxWeg WaehleWeg(std::string_view backend, bool wayland, bool rahmen, bool x11) noexcept;
    // A stable name of the failure's kind.
    static std::string Typname(const std::exception_ptr& fehler);
    // The connection, or none; a failure (but running out of memory) adds
    // "name: type: message" to the list.
    template <typename V>
    static std::shared_ptr<V> Versuche(
        const std::function<std::shared_ptr<V>()>& verbinde, std::string_view name, std::vector<std::string>& fehler)
    {
        try {
            return verbinde();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            fehler.push_back(Eintrag(name, std::current_exception()));
            return nullptr;
        }
    }

    template <typename W, typename X>
    struct Ergebnis {
        std::shared_ptr<W> Wayland;
        std::shared_ptr<X> X11;
        LinuxWeg Weg = LinuxWeg::Keiner;
    };

    // InvalidOperationException with kKeiner and the attempts' failures.
    template <typename W, typename X>
    static Ergebnis<W, X> Verbinde(std::string_view backend, bool waylandDa, bool x11Da,
        const std::function<std::shared_ptr<W>()>& ladeWayland, const std::function<std::shared_ptr<X>()>& ladeX11,
        const std::function<bool(const W&)>& hatRahmen)
    {
        Ergebnis<W, X> e;
        std::vector<std::string> fehler;
        const bool willX11 = WillX11(backend);
        const bool willWayland = WillWayland(backend);
        if (waylandDa && !(willX11 && x11Da))
            e.Wayland = Versuche<W>(ladeWayland, "Wayland", fehler);
        const bool rahmen = e.Wayland && hatRahmen(*e.Wayland);
        if (x11Da && (!e.Wayland || (!rahmen && !willWayland)))
            e.X11 = Versuche<X>(ladeX11, "X11", fehler);
        e.Weg = WaehleWeg(backend, e.Wayland != nullptr, rahmen, e.X11 != nullptr);
        if (e.Weg != LinuxWeg::Wayland && e.Wayland) {
            e.Wayland->Dispose();
            e.Wayland.reset();
        }
        if (e.Weg != LinuxWeg::X11 && e.X11) {
            e.X11->Dispose();
            e.X11.reset();
        }
        if (e.Weg == LinuxWeg::Keiner)
            throw InvalidOperationException(Meldung(fehler));
        return e;
    }

private:
    static std::string Eintrag(std::string_view name, const std::exception_ptr& fehler);
    static std::string Meldung(const std::vector<std::string>& fehler);
};

// Guards the host against every thread but the first that used it.
class ThreadWaechter {
public:
    void Pruefe();

private:
    std::optional<std::thread::id> m_erster;
};

class LinuxHost final : public IZerantHost {
public:
    LinuxHost() = default;
    LinuxHost(const LinuxHost&) = delete;
    LinuxHost& operator=(const LinuxHost&) = delete;
    ~LinuxHost() override;

    std::shared_ptr<IHostWindow> ErzeugeFenster(const FensterOptionen& optionen) override;
    SystemDarstellung LeseSystemDarstellung() override;
    void Starte(std::function<void()> anwendungsStart) override;
    void Dispose() noexcept;

    // The session-bus connection of the file chooser and the tray: made
    // for the address, served by the loop and set as the desktop
    // connection; none when the address gives no socket.
    static std::shared_ptr<DBusVerbindung> StartePortal(LinuxSchleife& schleife, std::optional<std::string_view> adresse);
    // The AT-SPI2 bridge on a session-bus connection of its own, set as the
    // process-wide bridge; none when NO_AT_BRIDGE is "1" or the session
    // bus address gives no socket. The environment is read through umgebung.
    static std::shared_ptr<Hosts::Barriere::AtspiDienst> StarteAtspi(
        LinuxSchleife& schleife, const std::function<const char*(const char*)>& umgebung);

    LinuxWeg Weg() const noexcept { return m_weg; }
    const std::shared_ptr<WaylandVerbindung>& Wayland() const noexcept { return m_wayland; }
    const std::shared_ptr<X11Verbindung>& X11() const noexcept { return m_x11; }
    // Called with every new appearance; nothing here subscribes.
    Ereignis<const SystemDarstellung&>& DarstellungGeaendert() noexcept { return m_darstellungGeaendert; }

private:
    void Verbinde();
    bool HatFenster() const noexcept;
    DarstellungsAbo& Abo();

    std::shared_ptr<WaylandVerbindung> m_wayland;
    std::shared_ptr<X11Verbindung> m_x11;
    LinuxWeg m_weg = LinuxWeg::Keiner;
    bool m_verbunden = false;
    ThreadWaechter m_waechter;
    std::shared_ptr<Dispatcher> m_dispatcher;
    Ereignis<const SystemDarstellung&> m_darstellungGeaendert;
    std::unique_ptr<DarstellungsAbo> m_abo;
};

}
