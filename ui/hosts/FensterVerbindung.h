#pragma once
// What a shown toolkit window holds: a host window opened with the options
// the window wishes, the binding of its tree to it, and the host window's
// reports turned into the plain events a window needs. Handlers may be
// added and removed from any thread.

#include "base/GeteiltesEreignis.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/IHostWindow.h"

#include <functional>
#include <memory>
#include <optional>

namespace Zerant::UI {

class UIElement;

class FensterVerbindung {
public:
    using Systemmenue = std::function<std::vector<NativerMenueeintrag>()>;

    // Asks the host for a window with the options and binds the content to
    // it; a failing binding disposes the new host window first.
    // ArgumentNullException "fenster".
    static std::unique_ptr<FensterVerbindung> Oeffne(IZerantHost& host, std::shared_ptr<UIElement> fenster,
        const FensterOptionen& optionen, Systemmenue systemmenue = nullptr);

    // ArgumentNullException "hostFenster" or "fenster".
    FensterVerbindung(std::shared_ptr<IHostWindow> hostFenster, std::shared_ptr<UIElement> fenster,
        Systemmenue systemmenue = nullptr);
    ~FensterVerbindung();
    FensterVerbindung(const FensterVerbindung&) = delete;
    FensterVerbindung& operator=(const FensterVerbindung&) = delete;

    const std::shared_ptr<IHostWindow>& Fenster() const noexcept { return m_fenster; }
    Fensterbindung& Bindung() const noexcept { return *m_bindung; }
    bool IstGeschlossen() const noexcept { return m_geschlossen; }

    // Known on X11 and, while its flag is set, on the headless window.
    std::optional<Graphics::Point> Lage() const;
    // Nothing unless the position is known and both values are finite.
    void SetzeLage(double x, double y);
    void SetzeBesitzer(const FensterVerbindung* besitzer);

    GeteiltesEreignis<Graphics::Size>& GroesseGeaendert() noexcept { return m_groesseGeaendert; }
    // 0 normal, 1 minimised, 2 maximised, 3 full screen.
    GeteiltesEreignis<std::int32_t>& ZustandGeaendert() noexcept { return m_zustandGeaendert; }
    GeteiltesEreignis<bool>& AktivGeaendert() noexcept { return m_aktivGeaendert; }
    GeteiltesEreignis<SchliessenArgs&>& SchliessenAngefragt() noexcept { return m_schliessenAngefragt; }
    GeteiltesEreignis<>& Geschlossen() noexcept { return m_geschlossenEreignis; }
    GeteiltesEreignis<double, double>& LageGeaendert() noexcept { return m_lageGeaendert; }

private:
    void BeiAenderung(const FensterAenderung& aenderung);
    void BeiGeschlossen();
    IHostLage* BekannteLage() const noexcept;

    std::shared_ptr<IHostWindow> m_fenster;
    std::unique_ptr<Fensterbindung> m_bindung;
    EreignisToken m_aenderungToken = 0;
    EreignisToken m_schliessenToken = 0;
    EreignisToken m_geschlossenToken = 0;
    bool m_systemmenue = false;
    bool m_geschlossen = false;

    GeteiltesEreignis<Graphics::Size> m_groesseGeaendert;
    GeteiltesEreignis<std::int32_t> m_zustandGeaendert;
    GeteiltesEreignis<bool> m_aktivGeaendert;
    GeteiltesEreignis<SchliessenArgs&> m_schliessenAngefragt;
    GeteiltesEreignis<> m_geschlossenEreignis;
    GeteiltesEreignis<double, double> m_lageGeaendert;
};

}
