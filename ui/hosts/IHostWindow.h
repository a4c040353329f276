#pragma once
// The contracts between the toolkit and a windowing host: the host that
// starts the application and makes windows, one native window, and the
// optional facets a window may offer. Every member is called on the UI
// thread, the thread that started the host.

#include "base/Ereignis.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/framework/shell/NativesMenue.h"
#include "ui/graphics/raster/PixelRechteck.h"
#include "ui/hosts/HostVertraege.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::UI {

namespace Raster {
class PixelFlaeche;
}
namespace Hosts::Barriere {
class Barrierebaum;
}
class Cursor;
class EingabeVerwaltung;
class IHostWindow;

// The argument of a close request; a handler that sets Cancel keeps the window.
struct SchliessenArgs {
    bool Cancel = false;
};

class IZerantHost {
public:
    virtual ~IZerantHost() = default;
    // A native window, not yet shown.
    virtual std::shared_ptr<IHostWindow> ErzeugeFenster(const FensterOptionen& optionen) = 0;
    virtual SystemDarstellung LeseSystemDarstellung() = 0;
    // Takes over the calling thread until the host is done.
    // ArgumentNullException "anwendungsStart".
    virtual void Starte(std::function<void()> anwendungsStart) = 0;
};

class IHostWindow {
public:
    virtual ~IHostWindow() = default;

    // Closes the window and reports Geschlossen.
    virtual void Dispose() = 0;

    virtual Graphics::Size Groesse() const = 0;
    // Always within 0.25..16.
    virtual double Skalierung() const = 0;

    Ereignis<const EingabeEreignis&>& Eingabe() noexcept { return m_eingabe; }
    Ereignis<const FensterAenderung&>& Geaendert() noexcept { return m_geaendert; }
    // The host loop's monotonic time in milliseconds.
    Ereignis<std::int64_t>& BildTakt() noexcept { return m_bildTakt; }
    Ereignis<SchliessenArgs&>& SchliessenAngefragt() noexcept { return m_schliessenAngefragt; }

    virtual void Zeige() = 0;
    // Presents device-pixel rectangles of the surface. ArgumentNullException "flaeche".
    virtual void ZeigeBereiche(std::span<const Raster::PixelRechteck> rechtecke,
        const std::shared_ptr<Raster::PixelFlaeche>& flaeche) = 0;
    // Asks for one BildTakt; the host paces them.
    virtual void FordereBildAn() = 0;
    // None counts as the empty text.
    virtual void SetzeTitel(const std::optional<std::string>& titel) = 0;
    virtual void SetzeGroesse(double breite, double hoehe) = 0;
    // 0 normal, 1 minimised, 2 maximised, 3 full screen; higher values are ignored.
    virtual void SetzeZustand(std::int32_t zustand) = 0;
    virtual void SetzeBesitzer(std::shared_ptr<IHostWindow> besitzer) = 0;
    virtual void Aktiviere() {}

    // While set, input records that arrive are dropped.
    bool Gesperrt() const noexcept { return m_gesperrt; }
    void SetGesperrt(bool gesperrt) noexcept { m_gesperrt = gesperrt; }

protected:
    // Asks SchliessenAngefragt's subscribers and disposes the window unless
    // one cancelled.
    void SchliesseAufAnfrage()
    {
        SchliessenArgs args;
        m_schliessenAngefragt.Raise(args);
        if (!args.Cancel)
            Dispose();
    }
    // Raises Eingabe unless input is blocked.
    void MeldeEingabe(const EingabeEreignis& ereignis) const
    {
        if (!m_gesperrt)
            m_eingabe.Raise(ereignis);
    }

    Ereignis<const EingabeEreignis&> m_eingabe;
    Ereignis<const FensterAenderung&> m_geaendert;
    Ereignis<std::int64_t> m_bildTakt;
    Ereignis<SchliessenArgs&> m_schliessenAngefragt;
    bool m_gesperrt = false;
};

class IHostTexteingabe {
public:
    virtual ~IHostTexteingabe() = default;
    virtual void SetzeTexteingabe(const TexteingabeZustand& zustand) = 0;
};

class IHostCursor {
public:
    virtual ~IHostCursor() = default;
    // ArgumentNullException "cursor".
    virtual void SetzeCursor(const std::shared_ptr<const Cursor>& cursor) = 0;
};

class IHostLage {
public:
    virtual ~IHostLage() = default;
    virtual bool LageBekannt() const = 0;
    virtual Graphics::Point Lage() const = 0;
    virtual void SetzeLage(double x, double y) = 0;
};

class IHostBarriere {
public:
    virtual ~IHostBarriere() = default;
    virtual void SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum) = 0;
};

class IHostEinzuege {
public:
    virtual ~IHostEinzuege() = default;
    virtual Fenstereinzuege::Seiten Systemeinzuege() const = 0;
    virtual Fenstereinzuege::Seiten Tastatureinzuege() const = 0;
};

class IHostZurueck {
public:
    virtual ~IHostZurueck() = default;
    // A back request that no element handled.
    virtual void ZurueckUnbehandelt() = 0;
};

// A window that takes drops from other programs asks its input manager
// what the drop target chose: the effect of the running outside drag (none
// without one) and that of the last drop processed (none when refused).
class IHostAblagezustand {
public:
    virtual ~IHostAblagezustand() = default;
    virtual void SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte) = 0;
};

class IHostSystemmenue {
public:
    virtual ~IHostSystemmenue() = default;
    // Builds the native form of the window's system menu; none removes it.
    virtual void SetzeSystemmenue(std::function<std::vector<NativerMenueeintrag>()> anbieter) = 0;
};

}
