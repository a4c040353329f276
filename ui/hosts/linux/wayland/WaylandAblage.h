#pragma once
// The clipboard and drag and drop of the Wayland backend over wl_data_device:
// reading what other clients offer through pipes with a deadline, answering
// their send requests from memory, receiving drops on our windows and
// handing a drag that leaves a window to the compositor.

#include "base/AsyncSignal.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/hosts/linux/Ablageformate.h"
#include "ui/hosts/linux/Bibliotheken.h"

#include <asio/awaitable.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Zerant::UI {
class DataObject;
class IVersprechen;
}

namespace Zerant::UI::Linux {

class WaylandFenster;
class WaylandVerbindung;

// What the compositor announced about its offers: at most 16 offers with at
// most 64 types each; events for offers we do not track change nothing.
class WaylandAngebote {
public:
    static constexpr std::size_t kMaxAngebote = 16;
    static constexpr std::size_t kMaxTypen = 64;

    // True when the offer is now tracked and wants the offer listener.
    bool Neu(WlProxy* angebot);
    void Typ(WlProxy* angebot, std::string mime);
    void Aktionen(WlProxy* angebot, std::uint32_t aktionen);
    // The new selection offer (or none); gives the former one when it must
    // be destroyed.
    WlProxy* Auswahl(WlProxy* angebot);
    // Forgets an offer; true when it was tracked.
    bool Vergiss(WlProxy* angebot);

    bool Bekannt(WlProxy* angebot) const { return m_typen.count(angebot) != 0; }
    // Empty for an offer we do not track.
    const std::vector<std::string>& Typen(WlProxy* angebot) const;
    std::optional<std::uint32_t> AktionenVon(WlProxy* angebot) const;
    bool Bietet(WlProxy* angebot, std::string_view mime) const;
    WlProxy* Auswahlangebot() const noexcept { return m_auswahl; }
    // Every offer proxy we hold, tracked or the selection; forgets them all.
    std::vector<WlProxy*> NimmAlle();
    std::size_t Anzahl() const noexcept { return m_typen.size(); }

private:
    std::map<WlProxy*, std::vector<std::string>> m_typen;
    std::map<WlProxy*, std::uint32_t> m_aktionen;
    WlProxy* m_auswahl = nullptr;
};

// DragDropEffects (1 copy, 2 move, 4 link) and wl actions (1 copy, 2 move, 4 ask).
class WaylandZiehen {
public:
    WaylandZiehen() = delete;
    static DragDropEffects Wirkungen(std::uint32_t aktionen) noexcept;
    static std::uint32_t Aktionen(DragDropEffects wirkungen) noexcept;
};

// The serials a seat may take the selection with: those of the last key,
// button or keyboard-enter event. A pointer enter does not count; a
// compositor ignores a selection set with one.
class Eingabeserien {
public:
    void Taste(std::uint32_t serial) noexcept { Merke(serial); }
    void Knopf(std::uint32_t serial, bool gedrueckt) noexcept
    {
        Merke(serial);
        if (gedrueckt)
            m_druck = serial;
    }
    void TastaturBetreten(std::uint32_t serial) noexcept { Merke(serial); }
    void Vergiss() noexcept { m_letzte.reset(), m_druck.reset(); }
    std::optional<std::uint32_t> Letzte() const noexcept { return m_letzte; }
    // The serial of the last button press: the grab a drag starts from.
    std::optional<std::uint32_t> Druck() const noexcept { return m_druck; }

private:
    void Merke(std::uint32_t serial) noexcept { m_letzte = serial; }
    std::optional<std::uint32_t> m_letzte;
    std::optional<std::uint32_t> m_druck;
};

// Writes the answers to send requests on threads of their own, so that a
// peer that asks and never reads cannot hold the UI thread: each write ends
// after its deadline, when the peer closes its end (EPIPE) or when done.
class Sendedienst {
public:
    static constexpr std::int32_t kFrist = 2000;
    static constexpr std::size_t kMaxLaeufe = 16;

    ~Sendedienst();
    // Takes the descriptor in every case; with too many writes running it is
    // closed unwritten.
    void Schreibe(int fd, std::shared_ptr<const Bytefolge> bytes);
    // Waits for the running writes (each ends by its deadline).
    void Beende();
    std::size_t Laufend();

    // Writes the bytes to the descriptor within frist milliseconds; false on
    // time-out or failure. The descriptor is left open.
    static bool SchreibeMitFrist(int fd, const std::uint8_t* bytes, std::size_t anzahl, std::int32_t frist) noexcept;

private:
    std::mutex m_sperre;
    std::condition_variable m_fertig;
    std::size_t m_laufend = 0;
};

// Writes a promised drag payload: the URI list of the files the promise
// produces, only of those inside the per-user drag folder.
class Versprechenausgabe {
public:
    Versprechenausgabe() = delete;
    // Closes the descriptor in every case; a promise that fails writes
    // nothing, so the drop target finds no file.
    static asio::awaitable<void> SchreibeUndSchliesseAsync(
        std::shared_ptr<IVersprechen> versprechen, int deskriptor, std::size_t hoechstens);
    // The URIs of the list that name files inside the drag folder.
    static std::string NurImZiehordner(std::string_view uriListe);
};

// The clipboard, drop and drag-out state of one connection.
class WaylandAblage {
public:
    static constexpr std::size_t kMaxBytes = 4194304;
    static constexpr std::int32_t kAuswahlFrist = 2000;
    static constexpr std::int32_t kAblageFrist = 1000;
    static constexpr const char* kZiehenGehtNicht
        = "Ziehen hinaus geht hier nicht (kein Datengerät oder schon ein Ziehen).";

    explicit WaylandAblage(WaylandVerbindung& verbindung);
    ~WaylandAblage();
    WaylandAblage(const WaylandAblage&) = delete;
    WaylandAblage& operator=(const WaylandAblage&) = delete;

    // --- the data device's events ---
    void AngebotNeu(WlProxy* angebot);
    void AngebotTyp(WlProxy* angebot, const std::string& mime);
    void AngebotAktionen(WlProxy* angebot, std::uint32_t aktionen);
    void Auswahl(WlProxy* angebot);
    void Betreten(std::uint32_t serial, WlProxy* flaeche, double x, double y, WlProxy* angebot);
    void Bewegt(double x, double y);
    void Verlassen();
    void Abgelegt();
    void QuelleSenden(WlProxy* quelle, const std::string& mime, int fd);
    void QuelleAbgebrochen(WlProxy* quelle);
    void QuelleFertig(WlProxy* quelle);
    void QuelleAktion(WlProxy* quelle, std::uint32_t aktion);

    // --- the clipboard and drag facets of the windows ---
    std::optional<std::string> LeseText();
    std::optional<std::string> LeseFormat(const std::string& format);
    bool SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate);
    bool KannZiehen() const;
    // InvalidOperationException kZiehenGehtNicht.
    asio::awaitable<DragDropEffects> ZieheHinaus(
        WaylandFenster& fenster, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt);

    void FensterWeg(const WaylandFenster* fenster) noexcept;
    // A release the pointer still hears: no drag grab holds it, so the
    // compositor ignored our drag, which ends with none.
    void HaupttasteLos();
    // Ends the drag and waits for the send writers.
    void Dispose();

    Eingabeserien& Serien() noexcept { return m_serien; }
    const WaylandAngebote& Angebote() const noexcept { return m_angebote; }
    bool BesitztAuswahl() const noexcept { return m_eigenquelle != nullptr; }
    bool Zieht() const noexcept { return m_ziehquelle != nullptr; }
    WlProxy* Ziehquelle() const noexcept { return m_ziehquelle; }
    Sendedienst& Senden() noexcept { return m_senden; }

private:
    std::optional<Bytefolge> Lies(WlProxy* angebot, std::string_view mime, std::int32_t frist);
    std::shared_ptr<DataObject> LiesAblage(WlProxy* angebot, const std::optional<std::string>& bester);
    void Melde(bool mitDaten);
    void BeendeAngebot();
    void ZerstoereAngebot(WlProxy* angebot);
    void BeendeZiehen(DragDropEffects effekt);
    void Antworte(int fd, std::optional<Bytefolge> bytes);
    WlProxy* NeueQuelle(const std::vector<std::string_view>& typen);

    WaylandVerbindung& m_verbindung;
    WaylandAngebote m_angebote;
    Eingabeserien m_serien;
    Sendedienst m_senden;

    WlProxy* m_eigenquelle = nullptr;
    LinuxAblage m_ablage;

    // The drop.
    WlProxy* m_ziehangebot = nullptr;
    std::uint32_t m_ziehSerial = 0;
    WaylandFenster* m_ziehfenster = nullptr;
    std::shared_ptr<DataObject> m_ziehdaten;
    std::optional<std::string> m_ziehtyp;
    double m_x = 0, m_y = 0;

    // The drag out.
    WlProxy* m_ziehquelle = nullptr;
    std::shared_ptr<DataObject> m_hinausDaten;
    std::optional<AsyncErgebnis<DragDropEffects>> m_lauf;
    DragDropEffects m_hinausErlaubt = DragDropEffects::None;
    std::optional<std::uint32_t> m_hinausAktion;
    WaylandFenster* m_hinausFenster = nullptr;
    bool m_entsorgt = false;
};

}
