#pragma once
// One top-level window of the X11 backend: it presents the frames the
// window binding draws through MIT-SHM or plain XPutImage, turns X events
// into input records, runs keys through the X input method and talks EWMH
// and ICCCM to the window manager. UI thread only.

#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Kompositionsfolge.h"
#include "ui/hosts/IHostFlaechen.h"
#include "ui/hosts/IHostWindow.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/hosts/linux/x11/X11Pixelformat.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"
#include "ui/hosts/linux/x11/X11Ziehen.h"
#include "ui/hosts/linux/x11/X11Zustand.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace Zerant::UI {
class Fensterportal;
}

namespace Zerant::UI::Linux {

class X11Fenster final : public IHostWindow,
                         public IHostFlaechen,
                         public IHostTexteingabe,
                         public IHostCursor,
                         public IHostLage,
                         public IHostAblage,
                         public IHostBarriere,
                         public IHostZiehen,
                         public IHostAblagezustand,
                         public IDateiauswahl,
                         public IX11Fenster,
                         public std::enable_shared_from_this<X11Fenster> {
public:
    static constexpr std::int32_t kMaxTitel = 4096;
    static constexpr double kMaxLage = 10000000;

    // The connection outlives its windows: it disposes them first.
    X11Fenster(X11Verbindung& verbindung, const FensterOptionen& optionen);
    ~X11Fenster() override;

    unsigned long Id() const noexcept { return m_fenster; }
    bool Gezeigt() const noexcept { return m_gezeigt; }
    bool Entsorgt() const noexcept { return m_entsorgt; }
    bool NutztShm() const noexcept { return m_shmBild || m_shmFlaechen; }
    std::int32_t Zustand() const noexcept { return m_zustand; }

    // --- IHostWindow ---
    void Dispose() override;
    Graphics::Size Groesse() const override { return m_einheiten; }
    double Skalierung() const override { return m_skala; }
    void Zeige() override;
    void ZeigeBereiche(std::span<const Raster::PixelRechteck> rechtecke,
        const std::shared_ptr<Raster::PixelFlaeche>& flaeche) override;
    void FordereBildAn() override;
    // Over a shared segment the server reads in place (32-bit layouts as
    // ours); none without MIT-SHM or for other layouts.
    std::shared_ptr<Raster::PixelFlaeche> ErzeugeFlaeche(std::int32_t breite, std::int32_t hoehe) override;
    // Returns once the server has read every shared-memory frame sent so far.
    void WarteAufServer();
    // Whether the server reads this surface in place.
    bool TeiltMitServer(const Raster::PixelFlaeche& flaeche) const noexcept { return SegmentVon(flaeche) != nullptr; }
    void SetzeTitel(const std::optional<std::string>& titel) override;
    void SetzeGroesse(double breite, double hoehe) override;
    void SetzeZustand(std::int32_t zustand) override;
    void SetzeBesitzer(std::shared_ptr<IHostWindow> besitzer) override;
    void Aktiviere() override;
    // Whether the window is disposed afterwards.
    bool FrageSchliessen();

    // --- Facets ---
    void SetzeTexteingabe(const TexteingabeZustand& zustand) override;
    void SetzeCursor(const std::shared_ptr<const Cursor>& cursor) override;
    bool LageBekannt() const override { return m_lageGemeldet; }
    Graphics::Point Lage() const override;
    void SetzeLage(double x, double y) override;
    bool SchreibeText(const std::string& text) override;
    bool SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate) override;
    std::optional<std::string> LeseText() override;
    std::optional<std::string> LeseFormat(const std::string& format) override;
    void SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum) override;
    // The client area's top left on the screen in pixels, as the bridge's
    // extents take it; (0, 0) once destroyed or when the server refuses.
    std::pair<std::int32_t, std::int32_t> Bildschirmursprung();
    asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt) override;
    void SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte) override;
    X11Ziehen& Ziehen() noexcept { return *m_ziehen; }

    // --- IDateiauswahl, through the desktop portal ---
    bool KannSpeichern() const override;
    asio::awaitable<std::vector<std::string>> OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch) override;
    asio::awaitable<std::optional<std::string>> SpeichereAsync(
        DateiSpeichernOptionen optionen, std::stop_token abbruch) override;

    // --- The connection's side ---
    void Verarbeite(const XEvent& ereignis) override;
    bool WillTakt() const override { return m_bildGewuenscht && m_gezeigt && !m_entsorgt; }
    std::int64_t LetzterTakt() const override { return m_letzterTakt; }
    void Takte(std::int64_t jetzt) override;

private:
    void Pruefe() const;
    void Gib(const EingabeEreignis& ereignis);
    void Melde(FensterAenderungsArt art);
    void SendeZustand(std::int32_t zustand);
    void SendeAnWurzel(unsigned long typ, std::array<long, 5> daten);
    void LiesZustand();
    void PruefeLage();
    void Taste(const XKeyEvent& taste);
    void Zeiger(int art, const XKeyEvent& ereignis);
    void Blitte(const Raster::PixelRechteck& rechteck, const X11Segment* segment);
    const X11Segment* SegmentVon(const Raster::PixelFlaeche& flaeche) const noexcept;
    void NotiereShmAnfrage() noexcept;
    bool Bild(std::int32_t breite, std::int32_t hoehe);
    bool ErzeugeShmBild(std::int32_t breite, std::int32_t hoehe);
    void GibBildFrei() noexcept;
    void TrenneSegmente() noexcept;

    X11Verbindung& m_verbindung;
    const X11Einsprunge& m_x;
    XDisplay* m_display;
    std::thread::id m_thread;
    unsigned long m_fenster = 0;
    void* m_gc = nullptr;
    void* m_eingabekontext = nullptr;
    std::array<std::uint8_t, 256> m_tasten{};
    std::shared_ptr<Raster::PixelFlaeche> m_flaeche;
    Kompositionsfolge m_komposition;
    std::shared_ptr<Hosts::Barriere::Barrierebaum> m_barriere;
    std::unique_ptr<X11Ziehen> m_ziehen;
    double m_skala = 1;
    X11Pixelformat m_format;
    XImage* m_bild = nullptr;
    std::int32_t m_bildBreite = 0;
    std::int32_t m_bildHoehe = 0;
    bool m_shmBild = false;
    XShmSegmentInfo m_segment{};
    // Surfaces handed out over shared segments, detached from the server
    // when the window goes.
    std::vector<std::weak_ptr<X11Segment>> m_segmente;
    bool m_shmFlaechen = false;
    // The serial of the last shared-memory put; its completion event tells
    // that the server is done with the memory. 0: none outstanding.
    unsigned long m_shmAnfrage = 0;
    std::vector<std::uint8_t> m_umwandlung;
    std::array<std::int32_t, 2> m_pixel{ 1, 1 };
    Graphics::Size m_einheiten;
    Graphics::Point m_zeigerLage{};
    ZeigerTasten m_gedrueckt = ZeigerTasten::Keine;
    bool m_gezeigt = false;
    bool m_entsorgt = false;
    bool m_bildGewuenscht = false;
    std::int32_t m_zustand = 0;
    std::int32_t m_gewuenscht = 0;
    std::int64_t m_letzterTakt = Taktplan::kKeinBild;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_ursprung;
    Graphics::Point m_gemeldeteLage{};
    bool m_lageGemeldet = false;
    // Made on the first file dialog, ended with the window.
    Fensterportal& Portal() const;
    mutable std::shared_ptr<Fensterportal> m_portal;
};

}
