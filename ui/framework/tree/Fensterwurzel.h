#pragma once
// The root element of a window: the application's content and the overlay
// layer above it. It applies the window's safe-area and on-screen-keyboard
// insets, keeps the focused text field above the keyboard and closes the
// topmost light-dismiss overlay on Escape or the back gesture. Every root is
// listed weakly for the accessibility bridge.

#include "ui/framework/tree/FrameworkElement.h"

#include <memory>
#include <vector>

namespace Zerant::UI {

class Dispatcher;
class IAutomationsBeobachter;
class OverlayEbene;

class Fensterwurzel : public FrameworkElement {
    ZERANT_TYP(Fensterwurzel, FrameworkElement)

    // ArgumentNullException "inhalt"; InvalidOperationException when the
    // content is already the root of an input manager.
    explicit Fensterwurzel(std::shared_ptr<UIElement> inhalt);
    ~Fensterwurzel() override;

    UIElement* Inhalt() const noexcept { return m_inhalt.get(); }
    OverlayEbene& Ebene() const noexcept { return *m_ebene; }
    const std::shared_ptr<UI::Dispatcher>& Dispatcher() const noexcept { return m_dispatcher; }

    // Closes every overlay and lets the content go.
    void LoeseInhalt();
    // The system insets and the keyboard insets, each left, top, right, bottom.
    void SetzeEinzuege(double sysLinks, double sysOben, double sysRechts, double sysUnten, double tasLinks,
        double tasOben, double tasRechts, double tasUnten);
    const Thickness& Systemeinzuege() const noexcept { return m_system; }
    const Thickness& Tastatureinzuege() const noexcept { return m_tastatur; }
    double Verschiebung() const noexcept { return m_verschiebung; }
    void EinzuegeGeaendert();
    // After each layout pass of the layout manager.
    void Nachlauf();
    void ZeigeFokusJetzt();
    // Whether the element is the content or below it (at most 1024 parents).
    bool IstImInhalt(const Visual* element) const noexcept;

    IAutomationsBeobachter* Beobachter() const noexcept { return m_beobachter; }
    void SetBeobachter(IAutomationsBeobachter* beobachter) noexcept { m_beobachter = beobachter; }

    // The live window roots of the process.
    static std::vector<std::shared_ptr<Fensterwurzel>> Alle();

protected:
    void NachErzeugung() override;
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool HitTestCore(double x, double y) override;

private:
    struct Aufteilung {
        Thickness Rand;
        Thickness Eigen;
    };
    Aufteilung Teile() const;
    static void RegistriereKlassenhandler();

    std::shared_ptr<UI::Dispatcher> m_dispatcher;
    std::shared_ptr<UIElement> m_inhalt;
    std::shared_ptr<OverlayEbene> m_ebene;
    IAutomationsBeobachter* m_beobachter = nullptr;
    double m_verschiebung = 0;
    bool m_fokusAnfrage = false;
    bool m_fokusAusstehend = false;
    Thickness m_system{};
    Thickness m_tastatur{};
    double m_letzteBreite = 0;
    double m_letzteHoehe = 0;
    Thickness m_letzterRand{};
};

}
