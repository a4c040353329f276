/*
 * Joins three sides in one window object: the host interfaces the framework calls, the handlers
 * the listener tables call, and the tick methods the connection calls. They meet in a few flags,
 * chiefly m_bildGewuenscht, m_ausstehend and m_rueckruf, which decide when a picture may be drawn.
 * Configure events are gathered in pending fields first and applied together. The window belongs
 * to its creating thread and has to be closed with Dispose, which releases the Wayland objects.
 */
#pragma once
// The Wayland backend's host window: an xdg-shell toplevel on a wl_surface,
// paced by frame callbacks, presenting through up to three shared-memory
// buffers. A buffer coming back from the compositor carries the damage it
// missed, so only dirty rectangles are ever copied.

#include "ui/hosts/IHostWindow.h"
#include "ui/hosts/Kompositionsfolge.h"
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace Zerant::UI {
class Fensterportal;
}

namespace Zerant::UI::Linux {

class WaylandVerbindung;

// One wl_shm buffer on a memfd named "zerant-ui".
class WaylandPuffer final : public IWaylandPufferZiel {
public:
    // InvalidOperationException naming the failed system call and errno.
    WaylandPuffer(WaylandVerbindung& verbindung, std::int32_t breite, std::int32_t hoehe, bool mitAlpha);
    ~WaylandPuffer() override;
    // A copy would unmap the same memory and close the same descriptor twice.
    WaylandPuffer(const WaylandPuffer&) = delete;
    WaylandPuffer& operator=(const WaylandPuffer&) = delete;

    std::span<std::uint32_t> Pixel() noexcept;
    // Copies the pending damage and the rectangles from the surface, then
    // clears the pending damage.
    void Fuelle(const Raster::PixelFlaeche& flaeche, std::span<const Raster::PixelRechteck> bereiche);
    void Beschaedige(const Raster::PixelRechteck& bereich) noexcept;
    void Dispose() noexcept;

    // Runs when the compositor has finished reading; from then on the memory may be written or
    // destroyed again.
    void Freigegeben() override { m_belegt = false; }

    std::int32_t Breite() const noexcept { return m_breite; }
    std::int32_t Hoehe() const noexcept { return m_hoehe; }
    bool Belegt() const noexcept { return m_belegt; }
    // Set when the buffer is handed over. Until Freigegeben, its pixels must stay untouched.
    void SetzeBelegt() noexcept { m_belegt = true; }
    WlProxy* Buffer() const noexcept { return m_buffer; }
    const Raster::PixelRechteck& Schaden() const noexcept { return m_schaden; }

private:
    void* m_pixel = nullptr;
    // Size in bytes, with four per pixel and no padding between rows.
    std::int64_t m_groesse = 0;
    // Null once disposed, which is how Dispose recognises a repeated call.
    WlProxy* m_buffer = nullptr;
    int m_fd = -1;
    std::int32_t m_breite;
    std::int32_t m_hoehe;
    // Handle given to the listener tables in place of a plain pointer; it is returned exactly
    // once, in Dispose.
    void* m_griff = nullptr;
    bool m_belegt = false;
    // Area changed on the surface since this buffer was last filled; empty when it is up to date.
    Raster::PixelRechteck m_schaden;
};

class WaylandZustand {
public:
    WaylandZustand() = delete;
    // xdg_toplevel opcodes that put a toplevel into a window state.
    static std::vector<std::uint32_t> Anfragen(std::int32_t zustand, bool vollbild);
};

// Must be owned by a shared_ptr: Dispose calls shared_from_this, which throws otherwise.
class WaylandFenster final : public IHostWindow,
                             public IHostCursor,
                             public IHostTexteingabe,
                             public IHostBarriere,
                             public IHostAblage,
                             public IHostZiehen,
                             public IHostAblagezustand,
                             public IDateiauswahl,
                             public IWaylandFensterZiel,
                             public std::enable_shared_from_this<WaylandFenster> {
public:
    // Also the number of pictures that can be with the compositor at once; when that many are
    // held, presenting waits for a release.
    static constexpr std::size_t kPuffer = 3;
    static constexpr std::int32_t kMaxTitel = 4096;
    // What one protocol message can carry of a string: 4096 bytes less the
    // header, the length word and the NUL, with some room.
    static constexpr std::int64_t kMaxTitelBytes = 4000;

    // Only WaylandVerbindung::ErzeugeFenster.
    WaylandFenster(WaylandVerbindung& verbindung, const FensterOptionen& optionen);
    ~WaylandFenster() override;

    // --- IHostWindow ---
    void Dispose() override;
    // Logical size, not buffer pixels; the two differ by the scale.
    Graphics::Size Groesse() const override { return m_groesse; }
    double Skalierung() const override { return m_skalierung; }
    void Zeige() override;
    void ZeigeBereiche(std::span<const Raster::PixelRechteck> rechtecke,
        const std::shared_ptr<Raster::PixelFlaeche>& flaeche) override;
    void FordereBildAn() override;
    void SetzeTitel(const std::optional<std::string>& titel) override;
    void SetzeGroesse(double breite, double hoehe) override;
    void SetzeZustand(std::int32_t zustand) override;
    void SetzeBesitzer(std::shared_ptr<IHostWindow> besitzer) override;

    // --- IHostCursor, IHostTexteingabe ---
    void SetzeCursor(const std::shared_ptr<const Cursor>& cursor) override;
    void SetzeTexteingabe(const TexteingabeZustand& zustand) override;
    // Kept for the accessibility bridge; no bridge reads it yet.
    void SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum) override;
    const std::shared_ptr<Hosts::Barriere::Barrierebaum>& Barriere() const noexcept { return m_barriere; }

    // --- IHostAblage, IHostZiehen, IHostAblagezustand: the connection's clipboard ---
    bool SchreibeText(const std::string& text) override;
    bool SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate) override;
    std::optional<std::string> LeseText() override;
    std::optional<std::string> LeseFormat(const std::string& format) override;
    asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt) override;
    void SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte) override;
    // None until SetzeAblagezustand has supplied the callback.
    DragDropEffects AblageEffekt() const { return m_ablageAktuell ? m_ablageAktuell() : DragDropEffects::None; }
    DragDropEffects LetzteAblage() const { return m_ablageLetzte ? m_ablageLetzte() : DragDropEffects::None; }

    // --- IDateiauswahl, through the desktop portal ---
    bool KannSpeichern() const override;
    asio::awaitable<std::vector<std::string>> OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch) override;
    asio::awaitable<std::optional<std::string>> SpeichereAsync(
        DateiSpeichernOptionen optionen, std::stop_token abbruch) override;

    // --- the listener tables' handlers ---
    void Konfiguriert(std::uint32_t serial) override;
    // Comes before the matching Konfiguriert, which applies the values stored here.
    void ToplevelKonfiguriert(std::int32_t breite, std::int32_t hoehe, std::span<const std::int32_t> zustaende) override;
    void SchliessenVerlangt() override;
    void RahmenFertig(WlProxy* rueckruf) override;
    // Zero, negative or non-finite values become 1, and the rest are held between 0.25 and 16.
    void SetzeSkalierung(bool fraktional, double wert) override;
    void AusgabeBetreten(WlProxy* ausgabe) override;
    void AusgabeVerlassen(WlProxy* ausgabe) override;

    // For the connection.
    bool TaktFaellig() const;
    // Meant to be called when TaktFaellig is true; it does not check again whether the window is
    // configured.
    void Takt(std::int64_t jetzt);
    void AusgabenGeaendert();
    void AusgabeEntfernt(WlProxy* ausgabe);
    void Gib(const EingabeEreignis& ereignis) const;
    Kompositionsfolge& Folge() noexcept { return m_folge; }
    // Null after Dispose, as is the toplevel.
    WlProxy* Flaeche() const noexcept { return m_flaeche; }
    WlProxy* Toplevel() const noexcept { return m_toplevel; }
    WlProxy* Rueckruf() const noexcept { return m_rueckruf; }
    const std::shared_ptr<const Cursor>& Fenstercursor() const noexcept { return m_cursor; }
    std::map<std::int32_t, Graphics::Point>& Beruehrpunkte() noexcept { return m_beruehrpunkte; }
    bool Geschlossen() const noexcept { return m_geschlossen; }
    bool Konfiguriert() const noexcept { return m_konfiguriert; }
    std::int32_t Zustand() const noexcept { return m_zustand; }
    const std::array<std::unique_ptr<WaylandPuffer>, kPuffer>& Puffer() const noexcept { return m_puffer; }

private:
    void PruefeThread() const;
    void Melde(FensterAenderungsArt art);
    WaylandPuffer* FreierPuffer(std::int32_t breite, std::int32_t hoehe);
    bool PufferFrei(std::int32_t breite, std::int32_t hoehe) const;
    void FordereRahmen();
    void ZeigeGanz();

    // Held by reference, so the connection must outlive the window.
    WaylandVerbindung& m_verbindung;
    // The thread that ran the constructor; PruefeThread throws on others.
    std::thread::id m_besitzer;
    std::shared_ptr<const Cursor> m_cursor;
    std::shared_ptr<Hosts::Barriere::Barrierebaum> m_barriere;
    // A null entry is an unused slot, filled on demand by FreierPuffer.
    std::array<std::unique_ptr<WaylandPuffer>, kPuffer> m_puffer;
    // Outputs the window currently touches; as a set, it is unaffected by a repeated enter event.
    std::set<WlProxy*> m_ausgaben;
    std::map<std::int32_t, Graphics::Point> m_beruehrpunkte;
    // The last surface handed to ZeigeBereiche, shared so that it can still be presented after the
    // caller has returned.
    std::shared_ptr<Raster::PixelFlaeche> m_letzte;
    Kompositionsfolge m_folge;
    std::optional<TexteingabeZustand> m_texteingabe;
    std::function<DragDropEffects()> m_ablageAktuell;
    std::function<DragDropEffects()> m_ablageLetzte;

    WlProxy* m_flaeche = nullptr;
    WlProxy* m_xdgFlaeche = nullptr;
    WlProxy* m_toplevel = nullptr;
    WlProxy* m_dekoration = nullptr;
    WlProxy* m_viewport = nullptr;
    WlProxy* m_fraktionalObjekt = nullptr;
    // The frame callback in flight, at most one. While it is set, no tick is due.
    WlProxy* m_rueckruf = nullptr;
    void* m_griff = nullptr;

    double m_skalierung = 1.0;
    Graphics::Size m_groesse;
    // Size from the latest toplevel configure, waiting for Konfiguriert; zero leaves the choice to
    // the window.
    std::int32_t m_konfBreite = 0;
    std::int32_t m_konfHoehe = 0;
    // States announced by the compositor but not yet applied.
    bool m_offenMaximiert = false, m_offenAktiv = false, m_offenVollbild = false;
    // States in force. Konfiguriert compares them with the pending ones to find what to report.
    bool m_maximiert = false, m_aktiv = false, m_vollbild = false;
    // Becomes true with the first configure and stays so; before that no buffer may be attached.
    bool m_konfiguriert = false;
    // A new picture is wanted from the frame event.
    bool m_bildGewuenscht = false;
    // A finished picture in m_letzte could not be presented, for lack of a configure or a free
    // buffer.
    bool m_ausstehend = false;
    bool m_geschlossen = false;
    // Set by the first fractional scale and never cleared; it also makes ZeigeBereiche size the
    // picture through the viewport instead of the buffer scale.
    bool m_fraktional = false;
    // 0 normal, 1 minimised, 2 maximised, 3 full screen. Unlike m_maximiert and m_vollbild, it
    // also holds the minimised state, which the compositor does not report.
    std::int32_t m_zustand = 0;
    // Made on the first file dialog, ended with the window.
    Fensterportal& Portal() const;
    // Mutable because the const Portal() creates it on demand; Dispose therefore has to allow for
    // null.
    mutable std::shared_ptr<Fensterportal> m_portal;
};

}
