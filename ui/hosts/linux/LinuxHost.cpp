/*
 * Chooses a display backend, opens windows on it and runs the application from start to teardown.
 * LinuxWahl turns environment hints and connection attempts into one route, and LinuxHost keeps
 * the chosen connection for its windows and its loop. Starte connects first, then sets up the bus
 * services, reads the appearance, calls the application and loops while windows are open. An
 * activated window triggers a new appearance reading on a worker thread, whose result comes back
 * through the dispatcher. Creating windows and starting are bound to the first thread that did
 * either.
 */
#include "ui/hosts/linux/LinuxHost.h"

#include "ui/accessibility/AtspiDienst.h"
#include "ui/accessibility/SniTaskleiste.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/TrayIcon.h"
#include "ui/hosts/linux/Ausnahmefalle.h"
#include "ui/hosts/linux/Bibliotheken.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxDBusSocket.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <cctype>
#include <cstdlib>

#include <unistd.h>

namespace Zerant::UI::Linux {

namespace {

bool GleichOhneFall(std::string_view a, std::string_view b) noexcept
{
    // Equal lengths keep the index into b within bounds below.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: char may be signed, and std::tolower is undefined for negative values
        // other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}

bool LinuxWahl::WillX11(std::string_view backend) noexcept
{
    // "x11" or "X11": only the letter has a case.
    return GleichOhneFall(backend, "x11");
}

bool LinuxWahl::WillWayland(std::string_view backend) noexcept
{
    return GleichOhneFall(backend, "wayland");
}

// Picks by priority from what really connected; backend is a wish, not a demand. With an empty
// backend, Wayland without frames and X11 present, the first two tests fail and X11 wins. Without
// X11 the same case falls through to Wayland, frames or not.
LinuxWeg LinuxWahl::WaehleWeg(std::string_view backend, bool wayland, bool rahmen, bool x11) noexcept
{
    if (WillX11(backend) && x11)
        return LinuxWeg::X11;
    if (wayland && (rahmen || WillWayland(backend)))
        return LinuxWeg::Wayland;
    if (x11)
        return LinuxWeg::X11;
    if (wayland)
        return LinuxWeg::Wayland;
    return LinuxWeg::Keiner;
}

// Rethrows the stored exception to find its type, since an exception_ptr can't be inspected
// directly. The first matching handler wins, so Exception must stay behind the specific types.
// Whatever matches none of them, even a thrown int, is reported as std::exception.
std::string LinuxWahl::Typname(const std::exception_ptr& fehler)
{
    try {
        std::rethrow_exception(fehler);
    } catch (const BibliothekFehltException&) {
        return std::string(BibliothekFehltException::kTypname);
    } catch (const EinsprungFehltException&) {
        return std::string(EinsprungFehltException::kTypname);
    } catch (const NotSupportedException&) {
        return "NotSupportedException";
    } catch (const ObjectDisposedException&) {
        return "ObjectDisposedException";
    } catch (const InvalidOperationException&) {
        return "InvalidOperationException";
    } catch (const ArgumentException&) {
        return "ArgumentException";
    } catch (const IOException&) {
        return "IOException";
    } catch (const Exception&) {
        return "Exception";
    } catch (...) {
        return "std::exception";
    }
}

// A std::runtime_error("no") from the X11 attempt gives "X11: std::exception: no". Objects not
// derived from std::exception have no message, so a fixed text stands in.
std::string LinuxWahl::Eintrag(std::string_view name, const std::exception_ptr& fehler)
{
    std::string text;
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unbekannter Fehler";
    }
    return std::string(name) + ": " + Typname(fehler) + ": " + text;
}

std::string LinuxWahl::Meldung(const std::vector<std::string>& fehler)
{
    // With no attempt made, because neither display variable was set, the list is empty and this
    // sentence stands alone.
    std::string text(kKeiner);
    for (const std::string& f : fehler)
        text += " " + f;
    return text;
}

// The first call records its thread and passes; later calls must come from that same thread.
void ThreadWaechter::Pruefe()
{
    const std::thread::id jetzt = std::this_thread::get_id();
    if (!m_erster)
        m_erster = jetzt;
    else if (*m_erster != jetzt)
        throw InvalidOperationException("Der Host gehört dem Thread, der ihn zuerst benutzt hat.");
}

LinuxHost::~LinuxHost()
{
    Dispose();
}

// Resetting the pointers makes a second call harmless, which the destructor relies on after an
// explicit Dispose.
void LinuxHost::Dispose() noexcept
{
    if (m_wayland)
        m_wayland->Dispose();
    m_wayland.reset();
    if (m_x11)
        m_x11->Dispose();
    m_x11.reset();
}

void LinuxHost::Verbinde()
{
    if (m_verbunden)
        return;
    const char* backend = std::getenv("ZERANT_UI_BACKEND");
    // A variable that is set but empty still counts as present here. The attempts themselves
    // decide whether a display is reachable.
    auto e = LinuxWahl::Verbinde<WaylandVerbindung, X11Verbindung>(backend ? backend : "",
        std::getenv("WAYLAND_DISPLAY") != nullptr, std::getenv("DISPLAY") != nullptr,
        [] { return WaylandVerbindung::Verbinde(); },
        []() -> std::shared_ptr<X11Verbindung> { return X11Verbindung::Verbinde(); },
        [](const WaylandVerbindung& w) { return w.HatDekorationen(); });
    // At most one of the two pointers is set: the choice disposes the connection it did not take.
    m_wayland = std::move(e.Wayland);
    m_x11 = std::move(e.X11);
    m_weg = e.Weg;
    // Set only after the choice succeeded, so a throwing attempt leaves the host unconnected and
    // the next call tries again.
    m_verbunden = true;
    // Drag folders of a run that ended before its drops did.
    Ziehordner::RaeumeVerwaisteAuf();
}

bool LinuxHost::HatFenster() const noexcept
{
    return (m_wayland ? m_wayland->Fensterzahl() : 0) + (m_x11 ? m_x11->FensterZahl() : 0) > 0;
}

// Connects on demand, so a window can be requested before Starte has run. Verbinde throws when
// there is no route, so anything but Wayland means X11 here.
std::shared_ptr<IHostWindow> LinuxHost::ErzeugeFenster(const FensterOptionen& optionen)
{
    m_waechter.Pruefe();
    if (!m_dispatcher)
        m_dispatcher = Dispatcher::Aktuell();
    Verbinde();
    std::shared_ptr<IHostWindow> fenster;
    if (m_weg == LinuxWeg::Wayland)
        fenster = m_wayland->ErzeugeFenster(optionen);
    else
        fenster = m_x11->ErzeugeFenster(optionen);
    if (fenster) {
        fenster->Geaendert().Add([this](const FensterAenderung& a) {
            if (a.Art == FensterAenderungsArt::Aktiviert)
                Abo().Pruefe();
        });
    }
    return fenster;
}

// Built on first use and then kept, so the dispatcher that receives the readings is fixed by the
// first call.
DarstellungsAbo& LinuxHost::Abo()
{
    if (!m_abo) {
        // Taken now, on the UI thread: the readings come back from a worker.
        std::weak_ptr<Dispatcher> ziel = m_dispatcher ? m_dispatcher : Dispatcher::Aktuell();
        m_abo = std::make_unique<DarstellungsAbo>(
            [] { return Darstellungsquellen::LiesSystem(); },
            [](std::function<void()> job) { std::thread(std::move(job)).detach(); },
            [ziel](std::function<void()> job) {
                // The weak pointer keeps a slow reading from prolonging the dispatcher's life; if
                // it is gone, the result is discarded.
                if (const auto d = ziel.lock()) {
                    try {
                        d->Post(DispatcherPrioritaet::Normal, std::move(job));
                    } catch (const InvalidOperationException&) {
                        // Ended or full: the reading is dropped.
                    }
                }
            },
            [this](const SystemDarstellung& neu) {
                // A throwing subscriber must not unwind into the code that delivers the reading,
                // so the exception is handed on for later.
                try {
                    m_darstellungGeaendert.Raise(neu);
                } catch (...) {
                    Ausnahmefalle::MerkeAktuelle();
                }
            });
    }
    return *m_abo;
}

SystemDarstellung LinuxHost::LeseSystemDarstellung()
{
    return Abo().Lies();
}

std::shared_ptr<DBusVerbindung> LinuxHost::StartePortal(
    LinuxSchleife& schleife, std::optional<std::string_view> adresse)
{
    auto socket = LinuxDBusSocket::Verbinde(adresse);
    if (!socket)
        return nullptr;
    auto verbindung = std::make_shared<DBusVerbindung>(std::move(socket), Libc::Getuid());
    schleife.Melde(verbindung);
    DBusVerbindung::SetzeDesktop(verbindung);
    return verbindung;
}

std::shared_ptr<Hosts::Barriere::AtspiDienst> LinuxHost::StarteAtspi(
    LinuxSchleife& schleife, const std::function<const char*(const char*)>& umgebung)
{
    const char* aus = umgebung("NO_AT_BRIDGE");
    // Only the exact value "1" turns the bridge off; "0" or "true" does not.
    if (aus != nullptr && std::string_view(aus) == "1")
        return nullptr;
    const char* adresse = umgebung("DBUS_SESSION_BUS_ADDRESS");
    auto socket = LinuxDBusSocket::Verbinde(adresse ? std::optional<std::string_view>(adresse) : std::nullopt);
    if (!socket)
        return nullptr;
    const std::uint32_t benutzer = Libc::Getuid();
    auto desktop = std::make_shared<DBusVerbindung>(std::move(socket), benutzer);
    schleife.Melde(desktop);
    // The loop outlives the bridge: the host disposes the bridge first.
    LinuxSchleife* s = &schleife;
    // The bridge gets two callbacks: one opens a connection to a given address and registers it
    // with the loop, the other takes a connection out of the loop again.
    auto dienst = Hosts::Barriere::AtspiDienst::Erzeuge(
        desktop,
        [s, benutzer](std::string_view a) -> std::shared_ptr<DBusVerbindung> {
            auto sock = LinuxDBusSocket::Verbinde(a);
            if (!sock)
                return nullptr;
            auto v = std::make_shared<DBusVerbindung>(std::move(sock), benutzer);
            s->Melde(v);
            return v;
        },
        [s](const std::shared_ptr<DBusVerbindung>& v) { s->Entferne(v.get()); });
    Hosts::Barriere::AtspiDienst::SetBruecke(dienst);
    return dienst;
}

void LinuxHost::Starte(std::function<void()> anwendungsStart)
{
    if (!anwendungsStart)
        throw ArgumentNullException("anwendungsStart");
    m_waechter.Pruefe();
    Bibliotheken::Richte();
    std::shared_ptr<Dispatcher> eigener;
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Aktuell();
    // eigener stays null when the thread already has a dispatcher, which marks that one as not
    // ours to dispose.
    if (!dispatcher)
        dispatcher = eigener = Dispatcher::Erzeuge();
    auto warten = std::make_shared<LinuxWarten>();
    auto schleife = std::make_unique<LinuxSchleife>(warten);
    std::shared_ptr<DBusVerbindung> portal;
    std::shared_ptr<SniTaskleiste> taskleiste;
    std::shared_ptr<Hosts::Barriere::AtspiDienst> bruecke;
    // Each part is checked before it is taken down, so this works from any partly finished start.
    // Order counts: the tray and the bridge go before the portal connection and the loop they use.
    const auto abbau = [&]() noexcept {
        if (taskleiste) {
            try {
                // Cleared only if it is still ours; the application may have installed another
                // service.
                if (TrayIcon::Dienst() == taskleiste)
                    TrayIcon::SetDienst(nullptr);
                taskleiste->Dispose();
            } catch (...) {
                // Nothing sent to a bus going away can fail the end.
            }
            taskleiste.reset();
        }
        if (bruecke) {
            try {
                bruecke->Dispose();
            } catch (...) {
                // Nothing sent to a bus going away can fail the end.
            }
            bruecke.reset();
        }
        if (portal) {
            if (DBusVerbindung::Desktop() == portal)
                DBusVerbindung::SetzeDesktop(nullptr);
            try {
                portal->Schliesse();
            } catch (...) {
                // A Zugemacht handler nobody took; the host ends anyway.
            }
            portal.reset();
        }
        if (eigener)
            eigener->Dispose();
        schleife.reset();
        warten.reset();
    };
    try {
        Verbinde();
        if (m_wayland)
            schleife->Melde(m_wayland);
        if (m_x11)
            schleife->Melde(m_x11);
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        portal = StartePortal(*schleife, bus ? std::optional<std::string_view>(bus) : std::nullopt);
        if (portal) {
            taskleiste = SniTaskleiste::Erzeuge(portal, static_cast<std::int32_t>(::getpid()));
            TrayIcon::SetDienst(taskleiste);
        }
        bruecke = StarteAtspi(*schleife, [](const char* name) { return std::getenv(name); });
        // Must precede the reading below, which may create the subscription and capture this
        // dispatcher.
        m_dispatcher = dispatcher;
        // Called for its effect: the first value is in place before the application starts.
        LeseSystemDarstellung();
        anwendungsStart();
        Ausnahmefalle::WirfAusstehende();
        // The loop receives a function, not a result, so windows opened or closed later are
        // counted.
        schleife->Laufe(*dispatcher, [this] { return HatFenster(); });
    } catch (...) {
        abbau();
        throw;
    }
    abbau();
}

}
