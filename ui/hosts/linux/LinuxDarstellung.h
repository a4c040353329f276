#pragma once
// The desktop's appearance on Linux: on KDE from kdeglobals, elsewhere from
// the GNOME interface settings through gsettings, with the GTK 3 settings
// file and GTK_THEME on top. Every source may be missing; what does not
// parse leaves the defaults. Numbers parse the same in every locale.

#include "ui/hosts/HostVertraege.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {
class Dispatcher;
}

namespace Zerant::UI::Linux {

class LinuxDarstellung {
public:
    static constexpr std::size_t kMaxZeilen = 10000;
    static constexpr std::int64_t kMaxSchrift = 256;
    static constexpr std::int32_t kAndere = 0;
    static constexpr std::int32_t kGnome = 1;
    static constexpr std::int32_t kKde = 2;

    using Wert = std::optional<std::string>;
    struct Gnome {
        Wert FarbSchema;
        Wert Akzent;
        Wert Schrift;
        Wert HoherKontrast;
    };

    LinuxDarstellung() = delete;

    static std::int32_t Desktop(const Wert& wert);
    static SystemDarstellung Ermittle(std::int32_t desktop, const Gnome& gnome, const Wert& kdeglobals,
        const Wert& gtk, const Wert& gtkThema, const Wert& animationen);
    static std::map<std::string, std::string> LeseIni(const Wert& text, std::string_view abschnitt);
    static std::optional<Graphics::Color> LeseRgb(std::string_view text);
    static std::optional<Graphics::Color> GnomeAkzent(std::string_view name);
    static std::string Familie(std::string_view text);
    static Wert Ohne(const Wert& wert);
    static double Helligkeit(const Graphics::Color& farbe) noexcept;
};

// Reading the appearance from its real sources.
class Darstellungsquellen {
public:
    static constexpr std::uint64_t kMaxDatei = 1048576;
    static constexpr std::int32_t kFrist = 2000;
    static constexpr std::size_t kMaxAusgabe = 4096;

    using Umgebung = std::function<LinuxDarstellung::Wert(const char*)>;
    using Datei = std::function<LinuxDarstellung::Wert(const std::string&)>;
    using Einstellung = std::function<LinuxDarstellung::Wert(const std::string&)>;

    Darstellungsquellen() = delete;

    // ArgumentNullException "umgebung", "datei" or "gsettings".
    static SystemDarstellung Lies(const Umgebung& umgebung, const Datei& datei, const Einstellung& gsettings);
    // Over the process's environment, files and gsettings.
    static SystemDarstellung LiesSystem();
    static LinuxDarstellung::Wert LeseDatei(const std::string& pfad);
    // "schema key": gsettings get, without a shell, killed after 2000 ms.
    static LinuxDarstellung::Wert Gsettings(const std::string& schemaUndSchluessel);
};

// The host's appearance: read once, then again in the background whenever
// a window becomes active, at most one reading at a time.
class DarstellungsAbo {
public:
    using Lesen = std::function<SystemDarstellung()>;
    using Zurueck = std::function<void(std::function<void()>)>;
    using Geaendert = std::function<void(const SystemDarstellung&)>;
    using ImHintergrund = std::function<void(std::function<void()>)>;

    DarstellungsAbo(Lesen lesen, ImHintergrund hintergrund, Zurueck zurueck, Geaendert geaendert);

    const std::optional<SystemDarstellung>& Aktuell() const noexcept { return m_aktuell; }
    bool Laeuft() const noexcept { return m_laeuft; }
    // The current value, read now when there is none.
    SystemDarstellung Lies();
    void Pruefe();
    bool Uebernimm(const SystemDarstellung& darstellung);

private:
    Lesen m_lesen;
    ImHintergrund m_hintergrund;
    Zurueck m_zurueck;
    Geaendert m_geaendert;
    std::optional<SystemDarstellung> m_aktuell;
    bool m_laeuft = false;
    // The background job reaches the subscription only while it lives.
    std::shared_ptr<DarstellungsAbo*> m_selbst;
};

}
