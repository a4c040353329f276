/*
 * Models a desktop in memory: the toolkit drives a window through the host interfaces, and the
 * observer reads the resulting state from the same object. HeadlessHost keeps its windows in a
 * deque and announces new ones through an event, while each window holds a plain pointer back to
 * the host. Input, frames and the end of a drag come from observer calls, and file dialogs take
 * their answers from functions installed beforehand. Most getters hand out live members, whereas
 * the records under the lock are handed out as copies.
 */
#pragma once
// The host without a display: windows kept entirely in memory. Nothing in
// the program raises their input or frame ticks; an observer (a test, a
// tool) does that here and reads what the windows recorded. The records the
// observer reads are guarded by a lock, since it may watch from elsewhere.

#include "base/AsyncSignal.h"
#include "ui/accessibility/BarriereEreignis.h"
#include "ui/framework/shell/ITaskleistendienst.h"
#include "ui/hosts/IHostWindow.h"
#include "ui/hosts/Tastaturplan.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI {

// Declared ahead because windows and host refer to each other: the window stores a host pointer,
// and the host stores windows.
class HeadlessHost;
class TrayIcon;

// Holds tray icons by shared ownership, so a listed icon stays alive even when its creator drops
// it. No lock guards the list or the counter, so read them on the thread that changes them.
class HeadlessTaskleiste final : public ITaskleistendienst {
public:
    // ArgumentNullException "symbol".
    void Zeige(const std::shared_ptr<TrayIcon>& symbol) override;
    void Entferne(const std::shared_ptr<TrayIcon>& symbol) override;
    // The live list, not a copy. Copy it before a loop whose body may show or remove icons, since
    // changing the vector can invalidate the iterators.
    const std::vector<std::shared_ptr<TrayIcon>>& Symbole() const noexcept { return m_symbole; }
    std::int32_t Zeigeaufrufe() const noexcept { return m_zeigeaufrufe; }

private:
    std::vector<std::shared_ptr<TrayIcon>> m_symbole;
    std::int32_t m_zeigeaufrufe = 0;
};

// One object implements the window and all its facets, so what is set through one interface is
// visible through the getters. It derives from enable_shared_from_this and therefore has to be
// owned by a shared_ptr before shared_from_this can work.
class HeadlessFenster final : public IHostWindow,
                              public IHostTexteingabe,
                              public IHostCursor,
                              public IHostLage,
                              public IHostAblage,
                              public IHostZiehen,
                              public IHostBarriere,
                              public IHostEinzuege,
                              public IHostZurueck,
                              public IDateiauswahl,
                              public IMenueleiste,
                              public std::enable_shared_from_this<HeadlessFenster> {
public:
    static constexpr const char* kZiehenAbgelehnt = "Das System kann das Ziehen nicht beginnen.";

    // The calls counted per member.
    struct Zaehler {
        std::int32_t SetzeLage = 0;
        std::int32_t SetzeCursor = 0;
        std::int32_t SetzeTexteingabe = 0;
        std::int32_t FordereBildAn = 0;
        std::int32_t ZieheHinaus = 0;
        std::int32_t SetzeMenue = 0;
        std::int32_t ZurueckUnbehandelt = 0;
    };

    HeadlessFenster(HeadlessHost* host, const FensterOptionen& optionen);

    // --- IHostWindow ---
    void Dispose() override;
    Graphics::Size Groesse() const override;
    double Skalierung() const override { return m_skalierung; }
    // Sets a flag and raises no report. The observer sees the effect through Gezeigt.
    void Zeige() override { m_gezeigt = true; }
    void ZeigeBereiche(std::span<const Raster::PixelRechteck> rechtecke,
        const std::shared_ptr<Raster::PixelFlaeche>& flaeche) override;
    void FordereBildAn() override;
    // A missing title and an empty one both read back as "", so Titel cannot tell them apart.
    void SetzeTitel(const std::optional<std::string>& titel) override { m_titel = titel.value_or(""); }
    void SetzeGroesse(double breite, double hoehe) override;
    void SetzeZustand(std::int32_t zustand) override;
    // The owner is held strongly, so an owned window keeps its owner alive until another owner or
    // null is set.
    void SetzeBesitzer(std::shared_ptr<IHostWindow> besitzer) override { m_besitzer = std::move(besitzer); }
    void Aktiviere() override;

    // --- Facets ---
    void SetzeTexteingabe(const TexteingabeZustand& zustand) override;
    void SetzeCursor(const std::shared_ptr<const Cursor>& cursor) override;
    // True from the start, with the position at 0, 0, so a new window counts as placed before
    // SetzeLage is first called.
    bool LageBekannt() const override { return m_lageBekannt; }
    Graphics::Point Lage() const override { return m_lage; }
    void SetzeLage(double x, double y) override;
    bool SchreibeText(const std::string& text) override;
    bool SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate) override;
    std::optional<std::string> LeseText() override;
    std::optional<std::string> LeseFormat(const std::string& format) override;
    asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt) override;
    void SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum) override;
    Fenstereinzuege::Seiten Systemeinzuege() const override { return m_system; }
    Fenstereinzuege::Seiten Tastatureinzuege() const override { return m_tastatur; }
    void ZurueckUnbehandelt() override;
    // Saving is offered regardless of whether SetSpeichernAntwort has installed an answer.
    bool KannSpeichern() const override { return true; }
    asio::awaitable<std::vector<std::string>> OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch) override;
    asio::awaitable<std::optional<std::string>> SpeichereAsync(
        DateiSpeichernOptionen optionen, std::stop_token abbruch) override;
    void SetzeMenue(std::shared_ptr<ItemsControl> menue) override;

    // --- Reports and requests of the simulated desktop ---
    void Verschiebe(double x, double y);
    void SetzeEinzuege(const Fenstereinzuege::Seiten& system, const Fenstereinzuege::Seiten& tastatur);
    void Melde(FensterAenderungsArt art);
    // Whether the window is disposed afterwards.
    bool FrageSchliessen();

    // --- The observer's side ---
    // Raises Eingabe (dropped while input is blocked).
    void SendeEingabe(const EingabeEreignis& ereignis) const { MeldeEingabe(ereignis); }
    // Raises BildTakt once when a frame was asked for; whether it did.
    bool Takt(std::int64_t jetzt);
    // Completes the running drag with the effect; false when none runs.
    bool BeendeZiehen(DragDropEffects effekt);
    void SetSkalierung(double skalierung);
    // Stores the height and nothing more: this call neither changes the keyboard insets nor sends
    // a report.
    void SetTastaturhoehe(double hoehe) noexcept { m_tastaturhoehe = hoehe; }
    // This switch and the one for dragging are plain flags. Setting them leaves the stored
    // clipboard content and a running drag as they are.
    void SetAblageAbgelehnt(bool abgelehnt) noexcept { m_ablageAbgelehnt = abgelehnt; }
    void SetZiehenAbgelehnt(bool abgelehnt) noexcept { m_ziehenAbgelehnt = abgelehnt; }
    void SetMenueleisteAn(bool an) noexcept { m_menueleisteAn = an; }
    bool MenueleisteAn() const noexcept { return m_menueleisteAn; }
    // Replaces any earlier answer. The function is exchanged without the lock, so install it
    // before another thread can open a dialog.
    void SetOeffnenAntwort(std::function<std::vector<std::string>(const DateiOeffnenOptionen&)> f) { m_oeffnen = std::move(f); }
    void SetSpeichernAntwort(std::function<std::optional<std::string>(const DateiSpeichernOptionen&)> f)
    {
        m_speichern = std::move(f);
    }

    // The reference getters from here on point into the window and take no lock. What they show
    // changes with the next setter, and they must not be used after the window is destroyed.
    const std::string& Titel() const noexcept { return m_titel; }
    bool ImTaskleiste() const noexcept { return m_imTaskleiste; }
    std::int32_t Zustand() const noexcept { return m_zustand; }
    bool Aktiv() const noexcept { return m_aktiv; }
    bool Gezeigt() const noexcept { return m_gezeigt; }
    bool BildGewuenscht() const noexcept { return m_bildGewuenscht; }
    bool Entsorgt() const noexcept { return m_entsorgt; }
    const std::shared_ptr<IHostWindow>& Besitzer() const noexcept { return m_besitzer; }
    const std::shared_ptr<const Cursor>& AktuellerCursor() const noexcept { return m_cursor; }
    const TexteingabeZustand& Texteingabe() const noexcept { return m_texteingabe; }
    const std::optional<std::string>& Ablagetext() const noexcept { return m_ablagetext; }
    const std::map<std::string, std::string>& Ablageformate() const noexcept { return m_ablageformate; }
    const std::shared_ptr<DataObject>& ZiehDaten() const noexcept { return m_ziehDaten; }
    DragDropEffects ZiehErlaubt() const noexcept { return m_ziehErlaubt; }
    const std::shared_ptr<ItemsControl>& Menue() const noexcept { return m_menue; }
    const std::shared_ptr<Hosts::Barriere::Barrierebaum>& Barriere() const noexcept { return m_barriere; }
    // Every event of every batch the tree delivered, in order; a copy taken
    // under the lock.
    std::vector<Hosts::Barriere::BarriereEreignis> Barriereprotokoll() const;
    // A live reference: to count the calls made by one step, copy the value first and subtract it
    // afterwards. With 2 before and 5 after, the step made 3 calls.
    const Zaehler& Aufrufe() const noexcept { return m_zaehler; }
    // Returned by value, so the caller can walk through the requests while further ones are being
    // recorded.
    std::vector<DateiOeffnenOptionen> Oeffnenanfragen() const;
    std::vector<DateiSpeichernOptionen> Speicheranfragen() const;
    // Copies taken under the lock.
    std::vector<Raster::PixelRechteck> GezeigteBereiche() const;
    // Copies the pointer, not the pixels: the caller shares the surface with whoever else holds
    // it, and later painting into it shows through.
    std::shared_ptr<Raster::PixelFlaeche> LetzteFlaeche() const;
    void VergissBereiche();

private:
    std::array<double, 8> Begrenzt(Graphics::Size groesse) const noexcept;
    void Raise(FensterAenderungsArt art);

    // Not owned. The host holds its windows by shared_ptr, so an owning pointer back would form a
    // cycle that keeps both alive.
    HeadlessHost* m_host;
    std::string m_titel;
    Graphics::Size m_groesse;
    double m_skalierung = 1;
    Graphics::Point m_lage{};
    bool m_lageBekannt = true;
    // Has no default here, unlike the other flags, so the constructor has to set it.
    bool m_imTaskleiste;
    std::int32_t m_zustand = 0;
    bool m_aktiv = false;
    bool m_gezeigt = false;
    bool m_bildGewuenscht = false;
    bool m_entsorgt = false;
    std::shared_ptr<IHostWindow> m_besitzer;
    std::shared_ptr<const Cursor> m_cursor;
    TexteingabeZustand m_texteingabe{};
    // Both inset sets start as zeros, meaning that nothing covers the window until insets are set.
    Fenstereinzuege::Seiten m_system{};
    Fenstereinzuege::Seiten m_tastatur{};
    double m_tastaturhoehe = 0;
    // One plan per window, because it remembers which input state the keyboard was last shown for.
    Tastaturplan m_plan;
    // The clipboard belongs to this window alone, so text written through one window does not
    // appear in another. The optional keeps "no text" apart from an empty text.
    std::optional<std::string> m_ablagetext;
    // Holds one content per format name, sorted by name rather than in the order written.
    std::map<std::string, std::string> m_ablageformate;
    bool m_ablageAbgelehnt = false;
    bool m_ziehenAbgelehnt = false;
    std::shared_ptr<DataObject> m_ziehDaten;
    DragDropEffects m_ziehErlaubt = DragDropEffects::None;
    // The running drag: its end comes from the observer.
    std::optional<AsyncErgebnis<DragDropEffects>> m_ziehen;
    std::shared_ptr<ItemsControl> m_menue;
    bool m_menueleisteAn = false;
    std::shared_ptr<Hosts::Barriere::Barrierebaum> m_barriere;
    EreignisToken m_barriereToken = 0;
    // Guarded by m_sperre too, although it is declared apart from the other locked records.
    std::vector<Hosts::Barriere::BarriereEreignis> m_barriereprotokoll;
    std::function<std::vector<std::string>(const DateiOeffnenOptionen&)> m_oeffnen;
    std::function<std::optional<std::string>(const DateiSpeichernOptionen&)> m_speichern;
    Zaehler m_zaehler;

    // Mutable so that const readers such as GezeigteBereiche can take the lock.
    mutable std::mutex m_sperre;
    std::vector<Raster::PixelRechteck> m_bereiche;
    // Shared ownership keeps the last surface readable even after the painter has let go of it.
    std::shared_ptr<Raster::PixelFlaeche> m_letzteFlaeche;
    std::vector<DateiOeffnenOptionen> m_oeffnenanfragen;
    std::vector<DateiSpeichernOptionen> m_speicheranfragen;
};

// Owns the windows it lists, so a window in the list lives on even when the toolkit has dropped
// its own pointer.
class HeadlessHost final : public IZerantHost {
public:
    static constexpr std::int32_t kMaxDurchlaeufe = 1000;

    std::shared_ptr<IHostWindow> ErzeugeFenster(const FensterOptionen& optionen) override;
    // Gives the concrete type, so the observer reaches SendeEingabe, Takt and the getters without
    // a cast.
    std::shared_ptr<HeadlessFenster> ErzeugeHeadlessFenster(const FensterOptionen& optionen);
    // #0078D4, light, no high contrast, "Segoe UI", motion not reduced.
    SystemDarstellung LeseSystemDarstellung() override;
    void Starte(std::function<void()> anwendungsStart) override;

    // The live container: creating or disposing windows can change it, so copy it before a loop
    // that does either.
    const std::deque<std::shared_ptr<HeadlessFenster>>& Fenster() const noexcept { return m_fenster; }
    // Returned as a mutable reference so that observers can subscribe. Handlers receive the
    // concrete window type.
    Ereignis<const std::shared_ptr<HeadlessFenster>&>& FensterErzeugt() noexcept { return m_erzeugt; }
    const std::shared_ptr<HeadlessTaskleiste>& Taskleiste() const noexcept { return m_taskleiste; }

private:
    // Lets a window reach the private Vergiss through its host pointer, while other code cannot
    // take a window out of the list.
    friend class HeadlessFenster;
    void Vergiss(const HeadlessFenster* fenster) noexcept;

    // Windows mostly go oldest or newest first (an owner, then its owned
    // ones): both ends are cheap to take from.
    std::deque<std::shared_ptr<HeadlessFenster>> m_fenster;
    Ereignis<const std::shared_ptr<HeadlessFenster>&> m_erzeugt;
    // Created with the host and without a setter, so Taskleiste never returns null. An observer
    // may keep the pointer beyond the host's life.
    std::shared_ptr<HeadlessTaskleiste> m_taskleiste = std::make_shared<HeadlessTaskleiste>();
};

}
