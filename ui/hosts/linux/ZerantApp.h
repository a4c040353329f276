#pragma once
// The one call an application starts with: the host kind from the
// environment (Hostwahl), the host it gives, and the start callback that
// builds and shows the main window. The calling thread becomes the UI thread.

#include "ui/hosts/IHostWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Window;

// What an application gives the start-up.
class ZerantAnwendung {
public:
    virtual ~ZerantAnwendung() = default;
    virtual void BeimStart(IZerantHost& host) = 0;
    virtual std::shared_ptr<Window> ErzeugeHauptfenster() = 0;
};

struct Hostwahl {
    static constexpr std::size_t kMaxText = 32;

    bool Gefunden = false;
    HostArt Art = HostArt::Windows;

    // From the platform's kind and "ZERANT_UI_HOST".
    static Hostwahl Aktuell();
    static Hostwahl Waehle(std::int32_t plattform, std::optional<std::string_view> wert);
    bool operator==(const Hostwahl&) const = default;
};

// Application-level switches; absent means on.
class Laufzeitschalter {
public:
    static constexpr std::string_view kLinux = "Zerant.UI.App.Linux";

    Laufzeitschalter() = delete;
    static void Setze(std::string_view name, std::optional<bool> wert);
    static std::optional<bool> Lies(std::string_view name);
};

class ZerantApp {
public:
    ZerantApp() = delete;

    // 0 when the host has finished. ArgumentNullException "anwendung";
    // NotSupportedException for a kind that does not run here.
    static std::int32_t Starte(const std::shared_ptr<ZerantAnwendung>& anwendung, Hostwahl wahl);
    static void Verbinde(const std::shared_ptr<ZerantAnwendung>& anwendung, HostArt art);
    static void Zeige(IZerantHost& host, ZerantAnwendung& anwendung);
    static void Laufe(IZerantHost& host, const std::shared_ptr<ZerantAnwendung>& anwendung);
    static void Beende();

    static bool Verbunden() noexcept;
    static HostArt Art() noexcept;
};

}
