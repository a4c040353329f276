/*
 * Picks a host kind, connects the application to the process and runs the host until it ends.
 * Starte leads through Verbinde to Laufe, which hands the host a callback; that callback is Zeige,
 * which creates the main window and stores it in the state behind Prozess. When the host returns,
 * Laufe disposes the host windows still showing. The runtime switches are a separate, locked table
 * that Starte consults before it creates the Linux host.
 */
#include "ui/hosts/linux/ZerantApp.h"

#include "base/Unicode.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Anwendung.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/Headless.h"
#include "ui/hosts/linux/LinuxHost.h"
#include "ui/theme/PlattformMerkmale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace Zerant::UI {

namespace {

// One per process, reached through Prozess. It has no lock, unlike the switches, so its users have
// to stay on one thread.
struct Zustand {
    bool verbunden = false;
    HostArt art = HostArt::Windows;
    std::optional<EreignisToken> handler;
    // The shown windows, kept until they close: a window still open when
    // the host ends stays reachable.
    std::vector<std::shared_ptr<Window>> fenster;
};

Zustand& Prozess()
{
    static Zustand zustand;
    return zustand;
}

std::mutex g_schalterSperre;

// Callers hold g_schalterSperre while they use the reference. The transparent comparison lets find
// take a string_view without building a string.
std::map<std::string, bool, std::less<>>& Schalter()
{
    static std::map<std::string, bool, std::less<>> schalter;
    return schalter;
}

std::string_view HostArtName(HostArt art) noexcept
{
    switch (art) {
    case HostArt::Windows:
        return "Windows";
    case HostArt::Linux:
        return "Linux";
    case HostArt::MacOS:
        return "MacOS";
    case HostArt::Browser:
        return "Browser";
    case HostArt::Android:
        return "Android";
    case HostArt::IOS:
        return "IOS";
    case HostArt::Headless:
        return "Headless";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

void RaeumeGeschlossene()
{
    auto& fenster = Prozess().fenster;
    // Entries are never null, since Zeige throws before it would store an empty pointer.
    std::erase_if(fenster, [](const auto& f) { return f->IstGeschlossen(); });
}

}

Hostwahl Hostwahl::Aktuell()
{
    const char* wert = std::getenv("ZERANT_UI_HOST");
    // An unset variable becomes nullopt. The view refers to the environment's own memory and is
    // used only during this call.
    return Waehle(PlattformMerkmale::Aktuell().Plattform, wert ? std::optional<std::string_view>(wert) : std::nullopt);
}

Hostwahl Hostwahl::Waehle(std::int32_t plattform, std::optional<std::string_view> wert)
{
    Hostwahl wahl;
    switch (plattform) {
    case 1:
        wahl = { true, HostArt::Windows };
        break;
    case 2:
        wahl = { true, HostArt::MacOS };
        break;
    case 3:
        wahl = { true, HostArt::Linux };
        break;
    case 5:
        wahl = { true, HostArt::Android };
        break;
    case 6:
        wahl = { true, HostArt::IOS };
        break;
    case 7:
        wahl = { true, HostArt::Browser };
        break;
    // An unlisted number leaves Gefunden false, which Starte turns into an exception unless the
    // text below chooses headless.
    default:
        break;
    }
    // The length is checked before trimming: "headless" behind 30 spaces has 38 characters and is
    // ignored.
    if (!wert || wert->size() > kMaxText)
        return wahl;
    // Applies on every platform, even an unknown one. Any other text is ignored without an error
    // and the platform's own host stays.
    if (KleinInvariant(Trimme(*wert)) == "headless")
        return { true, HostArt::Headless };
    return wahl;
}

void Laufzeitschalter::Setze(std::string_view name, std::optional<bool> wert)
{
    std::scoped_lock halte(g_schalterSperre);
    // Without a value the entry is erased, so Lies answers nullopt again, which is not the same as
    // false.
    if (wert)
        Schalter()[std::string(name)] = *wert;
    else if (auto it = Schalter().find(name); it != Schalter().end())
        Schalter().erase(it);
}

std::optional<bool> Laufzeitschalter::Lies(std::string_view name)
{
    std::scoped_lock halte(g_schalterSperre);
    if (auto it = Schalter().find(name); it != Schalter().end())
        return it->second;
    return std::nullopt;
}

bool ZerantApp::Verbunden() noexcept
{
    return Prozess().verbunden;
}

HostArt ZerantApp::Art() noexcept
{
    return Prozess().art;
}

void ZerantApp::Beende()
{
    Zustand& z = Prozess();
    // May be called repeatedly or without a connection; the token is removed once and then reset.
    // The list of windows is left alone.
    if (z.handler)
        Anwendung::UnhandledException().Remove(*z.handler);
    z.handler.reset();
    z.verbunden = false;
    // Back to the initial value, so Art says something only while Verbunden is true.
    z.art = HostArt::Windows;
}

void ZerantApp::Verbinde(const std::shared_ptr<ZerantAnwendung>& anwendung, HostArt art)
{
    // Ends an earlier connection first, so that a second call replaces the handler instead of
    // adding another.
    Beende();
    Zustand& z = Prozess();
    z.verbunden = true;
    z.art = art;
    // The application object takes no report: Handled stays as it is, so
    // every report goes on to the other subscribers.
    std::weak_ptr<ZerantAnwendung> schwach = anwendung;
    // The weak pointer keeps this process-wide subscription from extending the application's life.
    z.handler = Anwendung::UnhandledException().Add([schwach](UnbehandelteAusnahmeEventArgs&) { (void)schwach; });
}

void ZerantApp::Zeige(IZerantHost& host, ZerantAnwendung& anwendung)
{
    // Runs before the main window is created, so the application can prepare what the window
    // needs.
    anwendung.BeimStart(host);
    std::shared_ptr<Window> fenster = anwendung.ErzeugeHauptfenster();
    if (!fenster)
        throw ArgumentNullException("fenster");
    RaeumeGeschlossene();
    // The window is stored only after Show succeeded; if Show throws, the list does not keep it.
    fenster->Show(host);
    Prozess().fenster.push_back(std::move(fenster));
}

void ZerantApp::Laufe(IZerantHost& host, const std::shared_ptr<ZerantAnwendung>& anwendung)
{
    // Returns only when the host has finished. The host can be captured by reference because it
    // outlives this call, while the application is held by a shared pointer.
    host.Starte([&host, anwendung] { Zeige(host, *anwendung); });
    // The host has ended: a window it left open is torn down with its host
    // window, or the window and its connection would keep each other.
    auto offen = std::move(Prozess().fenster);
    Prozess().fenster.clear();
    // Walks a local list, so whatever Dispose sets off cannot change the vector under the loop.
    for (const auto& fenster : offen)
        if (fenster->IstGezeigt())
            fenster->Verbindung()->Fenster()->Dispose();
}

std::int32_t ZerantApp::Starte(const std::shared_ptr<ZerantAnwendung>& anwendung, Hostwahl wahl)
{
    if (!anwendung)
        throw ArgumentNullException("anwendung");
    if (!wahl.Gefunden) {
        throw NotSupportedException(
            "Zerant.UI kennt diese Plattform nicht; mit ZERANT_UI_HOST=headless läuft die Anwendung ohne Fenster.");
    }
    Verbinde(anwendung, wahl.Art);
    switch (wahl.Art) {
    case HostArt::Linux: {
        // An absent switch is nullopt, which does not equal false, so only an explicit false gets
        // here; it ends in the exception at the bottom.
        if (Laufzeitschalter::Lies(Laufzeitschalter::kLinux) == false)
            break;
        auto host = std::make_shared<Linux::LinuxHost>();
        try {
            Laufe(*host, anwendung);
        } catch (...) {
            // On both ways out, the windows are released before the host they were shown on is
            // disposed.
            Prozess().fenster.clear();
            host->Dispose();
            throw;
        }
        Prozess().fenster.clear();
        host->Dispose();
        return 0;
    }
    case HostArt::Headless: {
        auto host = std::make_shared<HeadlessHost>();
        Laufe(*host, anwendung);
        return 0;
    }
    case HostArt::Android:
        throw NotSupportedException(
            "Auf Android startet die Anwendung über ihre Activity, nicht über ZerantApp.Starte.");
    case HostArt::IOS:
        throw NotSupportedException(
            "Auf iOS startet die Anwendung über ihren App-Delegate, nicht über ZerantApp.Starte.");
    // Windows, MacOS and Browser arrive here and are refused below, together with a Linux host
    // that was switched off.
    default:
        break;
    }
    throw NotSupportedException("Der Host " + std::string(HostArtName(wahl.Art))
        + " läuft nicht auf dieser Plattform (oder ist für diese RuntimeIdentifier abgeschaltet).");
}

}
