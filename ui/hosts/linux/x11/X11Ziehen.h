#pragma once
// Drag and drop of the X11 backend: the Xdnd state machine of a window as
// drop target and drag source, and the direct-save answer for promised
// files. UI thread only, except the writing of promised files.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"
#include "ui/hosts/linux/x11/Xdnd.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Zerant::UI {
class DataObject;
}

namespace Zerant::UI::Linux {

// The Xdnd state of one window: a drop from outside and one drag out.
class X11Ziehen {
public:
    static constexpr std::int32_t kDatenFrist = 1000;
    static constexpr std::int32_t kFertigFrist = 2000;
    static constexpr std::int32_t kMaxTiefe = 16;
    static constexpr char kSchonImGang[] = "Es wird schon hinaus gezogen.";

    using Geber = std::function<void(const EingabeEreignis&)>;

    X11Ziehen(X11Verbindung& verbindung, unsigned long fenster, double skala, Geber gib);
    ~X11Ziehen();
    X11Ziehen(const X11Ziehen&) = delete;
    X11Ziehen& operator=(const X11Ziehen&) = delete;

    // What the input manager's drop target accepts now and took last.
    void SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte)
    {
        m_ablageAktuell = std::move(aktuell);
        m_ablageLetzte = std::move(letzte);
    }
    void MeldeXdndAn();
    // The server time of the button press a drag out starts from.
    void MerkeKnopf(unsigned long zeit) noexcept { m_knopfzeit = zeit; }

    // Target side of a client message that is not WM_DELETE_WINDOW.
    void VerarbeiteXdnd(const XClientMessageEvent& nachricht);
    // While a drag out runs: takes the events that belong to it.
    bool VerarbeiteHinaus(const XEvent& ereignis);
    // Answers a request for XdndSelection while a drag out runs.
    bool VerarbeiteXdndAnfrage(const XSelectionRequestEvent& anfrage);

    // Starts at once (the failures come from this call), completes with
    // the final effect.
    asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt);
    bool ZiehtHinaus() const noexcept { return m_hinaus != nullptr; }
    std::shared_ptr<DataObject> HinausDaten() const;
    // Ends a running drag with no effect.
    void Dispose() noexcept;

private:
    struct Hinaus;

    void Sende(unsigned long ziel, std::size_t typ, const Xdnd::Worte& worte);
    void Gib(EingabeArt art, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt);
    void HoleDaten(unsigned long zeit);
    std::optional<Bytefolge> LiesAuswahl(unsigned long typ, unsigned long zeit);
    // gewiss: the target has finished or refused, so the drag folder goes.
    void Ende(DragDropEffects effekt, bool gewiss = true) noexcept;
    void Bewege(int x, int y, unsigned long zeit);
    void LasseLos(unsigned long zeit);
    std::pair<unsigned long, int> FindeZiel(int x, int y);
    void BeantworteXdndAnfrage(const XSelectionRequestEvent& anfrage);
    void Direktspeichern(const XSelectionRequestEvent& anfrage, unsigned long eigenschaft);
    X11Ziehen* EigenesFenster(unsigned long id) const;

    X11Verbindung& m_verbindung;
    const X11Einsprunge& m_x;
    unsigned long m_fenster;
    double m_skala;
    Geber m_gib;
    std::function<DragDropEffects()> m_ablageAktuell;
    std::function<DragDropEffects()> m_ablageLetzte;
    unsigned long m_knopfzeit = 0;
    unsigned long m_xds = 0;

    // The drop from outside.
    unsigned long m_quelle = 0;
    int m_version = 0;
    std::vector<unsigned long> m_typen;
    std::shared_ptr<DataObject> m_daten;
    bool m_geholt = false;
    bool m_gesehen = false;
    bool m_datenGegeben = false;
    DragDropEffects m_angenommen = DragDropEffects::None;
    Graphics::Point m_lage{};

    std::unique_ptr<Hinaus> m_hinaus;
};

}
