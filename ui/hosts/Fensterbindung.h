#pragma once
// Ties one toolkit window to one host window: the window root over the
// content with its input manager and renderer, the host's input and change
// reports routed into the tree, the host's facets handed to the input
// manager, and a frame whenever the host raises BildTakt.

#include "base/Ereignis.h"
#include "ui/hosts/Darstellung.h"
#include "ui/hosts/IHostWindow.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace Zerant::UI {

namespace Hosts::Barriere {
class Barrierebaum;
}
class EingabeVerwaltung;
class Fensterwurzel;
class Menu;
class UIElement;

// The frame pacing of a backend without frame callbacks: at most one frame
// per 16 ms.
class Taktplan {
public:
    static constexpr std::int64_t kKeinBild = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int32_t kAbstand = 16;

    Taktplan() = delete;
    // Milliseconds to wait; 0 before the first frame.
    static std::int32_t Wartezeit(std::int64_t jetzt, std::int64_t letzter) noexcept
    {
        if (letzter == kKeinBild)
            return 0;
        const std::int64_t rest = letzter + kAbstand - jetzt;
        return static_cast<std::int32_t>(rest < 0 ? 0 : rest > kAbstand ? kAbstand : rest);
    }
};

class Fensterbindung {
public:
    static constexpr const char* kLayoutMeldung = "Der Baum bleibt nach dem Layout ungültig (Layout-Schleife oder "
                                                  "behandelte Ausnahme); es werden keine weiteren Bilder angefordert, "
                                                  "bis sich etwas ändert.";

    // ArgumentNullException "fenster" or "wurzel".
    Fensterbindung(std::shared_ptr<IHostWindow> fenster, std::shared_ptr<UIElement> wurzel,
        std::optional<Graphics::Color> hintergrund = std::nullopt);
    ~Fensterbindung();
    Fensterbindung(const Fensterbindung&) = delete;
    Fensterbindung& operator=(const Fensterbindung&) = delete;

    const std::shared_ptr<IHostWindow>& Fenster() const noexcept { return m_fenster; }
    const std::shared_ptr<UIElement>& Inhalt() const noexcept { return m_inhalt; }
    Fensterwurzel& Wurzel() const noexcept { return *m_wurzel; }
    EingabeVerwaltung& Eingabeverwaltung() const noexcept { return *m_eingabe; }
    UI::Darstellung& Darstellung() const noexcept { return *m_darstellung; }
    // The window's accessibility snapshot, made on first use.
    const std::shared_ptr<Hosts::Barriere::Barrierebaum>& Barriere();
    Ereignis<>& Geschlossen() noexcept { return m_geschlossen; }
    bool Entsorgt() const noexcept { return m_entsorgt; }
    // Frames the layout guard holds back.
    bool Angehalten() const noexcept { return m_angehalten; }
    // Whether the last input record that reached the tree was handled.
    bool ZuletztBehandelt() const noexcept { return m_behandelt; }

    void FordereBildAn();
    void Dispose();

private:
    void BeiEingabe(const EingabeEreignis& ereignis);
    void BeiAenderung(const FensterAenderung& aenderung);
    void BeiBildTakt(std::int64_t jetzt);
    void BeiTexteingabe(const TexteingabeZustand& zustand);
    void UebernimmEinzuege();
    void Weiter() noexcept;
    void Trenne() noexcept;
    // A headless window with its menu bar on gets the exported menu bar.
    void PruefeSystemmenue();

    std::shared_ptr<IHostWindow> m_fenster;
    std::shared_ptr<UIElement> m_inhalt;
    std::shared_ptr<Fensterwurzel> m_wurzel;
    std::shared_ptr<EingabeVerwaltung> m_eingabe;
    std::unique_ptr<UI::Darstellung> m_darstellung;
    std::shared_ptr<Hosts::Barriere::Barrierebaum> m_barriere;
    // The menu bar last handed to a headless window's menu bar.
    std::shared_ptr<Menu> m_systemmenue;
    Ereignis<> m_geschlossen;

    EreignisToken m_eingabeToken = 0;
    EreignisToken m_aenderungToken = 0;
    EreignisToken m_taktToken = 0;
    EreignisToken m_bildToken = 0;
    EreignisToken m_taktAnfrageToken = 0;
    EreignisToken m_texteingabeToken = 0;
    EreignisToken m_cursorToken = 0;
    EreignisToken m_barriereToken = 0;

    std::int32_t m_ungueltigeBilder = 0;
    bool m_imBild = false;
    bool m_entsorgt = false;
    bool m_getrennt = false;
    bool m_angehalten = false;
    bool m_gemeldet = false;
    bool m_verborgen = false;
    bool m_behandelt = false;
};

}
