#pragma once
// The Wayland backend's connection to the compositor and the host loop's
// source for it: it binds the globals it knows with capped versions, makes
// the windows and turns pointer and touch events into input records for the
// window under the pointer or the touch point.

#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/core/ISchleifenQuelle.h"
#include "ui/hosts/Tastenwiederholung.h"
#include "ui/hosts/linux/wayland/Wayland.h"
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"
#include "ui/hosts/linux/wayland/WaylandTexteingabe.h"
#include "ui/hosts/linux/wayland/XkbTastatur.h"

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/hosts/HostVertraege.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/framework/input/Cursor.h"


namespace Zerant::UI::Linux {

class WaylandAblage;
class WaylandFenster;
class WaylandPuffer;

// The seats and outputs the registry can take away again.
class WaylandGlobale {
public:
    static constexpr std::size_t kMax = 256;
    struct Eintrag {
        std::string Schnittstelle;
        WlProxy* Proxy = nullptr;
    };
    bool Merke(std::uint32_t name, const std::string& schnittstelle, WlProxy* proxy);
    bool Entferne(std::uint32_t name, std::string& schnittstelle, WlProxy*& proxy);

private:
    std::map<std::uint32_t, Eintrag> m_eintraege;
};

class WaylandVerbindung final : public ISchleifenQuelle,
                                public IWaylandVerbindungsZiel,
                                public std::enable_shared_from_this<WaylandVerbindung> {
public:
    static constexpr std::size_t kMaxAusgaben = 32;
    static constexpr std::size_t kMaxBeruehrungen = 32;
    static constexpr std::int32_t kMaxVorbereitungen = 1000;
    static constexpr const char* kAppId = "org.zerant.ui";

    // None without a compositor or without wl_compositor, wl_shm and
    // xdg_wm_base; the host then chooses another backend. A failure while
    // building propagates after what was built is gone.
    static std::shared_ptr<WaylandVerbindung> Verbinde();

    WaylandVerbindung(const WaylandVerbindung&) = delete;
    WaylandVerbindung& operator=(const WaylandVerbindung&) = delete;
    ~WaylandVerbindung() override;

    std::shared_ptr<WaylandFenster> ErzeugeFenster(const FensterOptionen& optionen);
    void Entferne(WaylandFenster* fenster) noexcept;
    // Whether the compositor offers server-side decorations; the backend
    // choice prefers X11 without them.
    bool HatDekorationen() const noexcept { return m_dekoration != nullptr; }
    // The open windows; the host's loop runs while there is one.
    std::size_t Fensterzahl() const noexcept { return m_fenster.size(); }
    void Dispose();

    // --- ISchleifenQuelle ---
    int Deskriptor() const override;
    std::int32_t Vorbereiten(std::int64_t jetzt) override;
    void Bereit(bool lesbar, std::int64_t jetzt) override;

    // --- the listener tables' handlers ---
    void Global(std::uint32_t name, const std::string& schnittstelle, std::uint32_t version) override;
    void GlobalEntfernt(std::uint32_t name) override;
    void AusgabeSkalierung(WlProxy* ausgabe, std::int32_t skala) override;
    void SitzFaehigkeiten(WlProxy* sitz, std::uint32_t faehigkeiten) override;
    void ZeigerBetreten(std::uint32_t serial, WlProxy* flaeche, double x, double y) override;
    void ZeigerVerlassen(std::uint32_t serial, WlProxy* flaeche) override;
    void ZeigerBewegt(double x, double y) override;
    void ZeigerTaste(std::uint32_t serial, std::uint32_t taste, std::uint32_t zustand) override;
    void ZeigerAchse(std::uint32_t achse, double wert, bool value120) override;
    void ZeigerRahmen() override;
    void Beruehrung(int art, WlProxy* flaeche, std::int32_t id, double x, double y) override;
    void BeruehrungAbbruch() override;

    // --- the data device's events, handed to the clipboard ---
    void AngebotNeu(WlProxy* angebot) override;
    void AblageBetreten(std::uint32_t serial, WlProxy* flaeche, double x, double y, WlProxy* angebot) override;
    void AblageVerlassen() override;
    void AblageBewegt(double x, double y) override;
    void AblageAbgelegt() override;
    void Auswahl(WlProxy* angebot) override;
    void AngebotTyp(WlProxy* angebot, const std::string& mime) override;
    void AngebotAktionen(WlProxy* angebot, std::uint32_t aktionen) override;
    void QuelleSenden(WlProxy* quelle, const std::string& mime, int fd) override;
    void QuelleAbgebrochen(WlProxy* quelle) override;
    void QuelleFertig(WlProxy* quelle) override;
    void QuelleAktion(WlProxy* quelle, std::uint32_t aktion) override;

    // --- keyboard and text input (WaylandTastatur.cpp) ---
    void TastaturPlan(std::uint32_t format, int fd, std::uint32_t groesse) override;
    void TastaturBetreten(std::uint32_t serial, WlProxy* flaeche, std::span<const std::uint32_t> tasten) override;
    void TastaturVerlassen(std::uint32_t serial, WlProxy* flaeche) override;
    void TastaturTaste(std::uint32_t serial, std::uint32_t taste, std::uint32_t zustand) override;
    void TastaturModifikatoren(std::uint32_t serial, std::uint32_t gedrueckt, std::uint32_t gehalten,
        std::uint32_t gesperrt, std::uint32_t gruppe) override;
    void TastaturWiederholung(std::int32_t rate, std::int32_t verzoegerung) override;
    void TextBetreten(WlProxy* flaeche) override;
    void TextVerlassen(WlProxy* flaeche) override;
    void TextVorschau(const std::optional<std::string>& text, std::int32_t anfang, std::int32_t ende) override;
    void TextFestschreiben(const std::optional<std::string>& text) override;
    void TextFertig(std::uint32_t serial) override;
    // A window's text-input state, kept and applied; from SetzeTexteingabe.
    void SetzeTexteingabe(const WaylandFenster* fenster, const TexteingabeZustand& zustand);
    void WendeTexteingabeAn();
    // The serial of the seat's last key, button or keyboard enter, the only
    // one a compositor takes for a selection; 0 before any.
    std::uint32_t LetzteEingabeSerie() const noexcept;
    const WaylandFenster* Tastaturfenster() const noexcept { return m_tastaturfenster; }
    const XkbTastatur& Xkb() const noexcept { return m_xkb; }
    const Tastenwiederholung& Wiederholung() const noexcept { return m_wiederholung; }
    bool TexteingabeAn() const noexcept { return m_texteingabeAn; }

    // For the windows.
    const WaylandKern& Kern() const noexcept { return *m_kern; }
    const WaylandProtokoll& Protokoll() const noexcept { return *m_protokoll; }
    WlProxy* Compositor() const noexcept { return m_compositor; }
    WlProxy* Shm() const noexcept { return m_shm; }
    WlProxy* WmBase() const noexcept { return m_wm; }
    WlProxy* Dekoration() const noexcept { return m_dekoration; }
    WlProxy* Viewporter() const noexcept { return m_viewporter; }
    WlProxy* Fraktional() const noexcept { return m_fraktional; }
    // The integer scale of an output; 1 for one we do not know.
    std::int32_t Skala(WlProxy* ausgabe) const;
    // Shows the cursor when the pointer is over fenster.
    void ZeigeZeiger(const WaylandFenster* fenster, const std::shared_ptr<const Cursor>& cursor);
    std::int64_t Jetzt() const;

    // For the clipboard and drag and drop.
    WaylandAblage& Ablage() const noexcept { return *m_ablage; }
    WlProxy* DatenGeraeteVerwaltung() const noexcept { return m_datenGeraeteVerwaltung; }
    WlProxy* DatenGeraet() const noexcept { return m_datenGeraet; }
    void* Griff() const noexcept { return m_griff; }
    WaylandFenster* FensterBei(WlProxy* flaeche) const { return FensterVon(flaeche); }
    ModifierKeys Modifikatoren() const noexcept { return m_modifikatoren; }
    ZeigerTasten Tasten() const noexcept { return m_tasten; }
    // After a drag the compositor sends no release: the window hears one.
    void LasseHaupttasteLos(WaylandFenster* fenster);

    // What a test reads.
    std::uint32_t GebundeneVersion(const std::string& schnittstelle) const;
    std::size_t Ausgaben() const noexcept { return m_ausgabeskalen.size(); }
    bool HatSitz() const noexcept { return m_sitz != nullptr; }
    const WaylandFenster* Zeigerfenster() const noexcept { return m_zeigerfenster; }
    WlDisplay* Display() const noexcept { return m_display; }

private:
    explicit WaylandVerbindung(WlDisplay* display);
    void Nachbereiten();
    void AlleFensterZu();
    // A copy, for loops whose handlers may close windows.
    std::vector<std::shared_ptr<WaylandFenster>> Alle() const;
    WaylandFenster* FensterVon(WlProxy* flaeche) const;
    WlProxy* Binde(std::uint32_t name, const WlInterface* schnittstelle, std::uint32_t version);
    void SendeZeiger(EingabeArt art, ZeigerTasten geaendert);
    void SendeRad(double dx, double dy);
    void ZeigeDesign(CursorArt art);
    void SendeTaste(std::uint32_t code, bool gedrueckt, bool wiederholung);
    void Wiederhole(std::int64_t jetzt);

    WlDisplay* m_display;
    std::unique_ptr<WaylandKern> m_kern;
    const WaylandProtokoll* m_protokoll = nullptr;
    void* m_griff = nullptr;
    WlProxy* m_registry = nullptr;
    WlProxy* m_compositor = nullptr;
    WlProxy* m_shm = nullptr;
    WlProxy* m_wm = nullptr;
    WlProxy* m_viewporter = nullptr;
    WlProxy* m_datenGeraeteVerwaltung = nullptr;
    WlProxy* m_texteingabeVerwaltung = nullptr;
    WlProxy* m_dekoration = nullptr;
    WlProxy* m_fraktional = nullptr;
    WlProxy* m_sitz = nullptr;
    std::uint32_t m_sitzVersion = 0;
    WlProxy* m_zeiger = nullptr;
    WlProxy* m_tastatur = nullptr;
    WlProxy* m_touch = nullptr;
    WlProxy* m_datenGeraet = nullptr;
    WlProxy* m_texteingabe = nullptr;
    WlCursorTheme* m_cursorDesign = nullptr;
    WlProxy* m_cursorFlaeche = nullptr;
    std::map<std::string, std::uint32_t> m_versionen;
    std::unique_ptr<WaylandAblage> m_ablage;

    WaylandGlobale m_globale;
    std::map<WlProxy*, std::int32_t> m_ausgabeskalen;
    std::map<WlProxy*, std::shared_ptr<WaylandFenster>> m_fenster;
    std::map<std::int32_t, WaylandFenster*> m_beruehrungen;
    std::vector<std::shared_ptr<WaylandFenster>> m_faellig;
    std::map<const Cursor*, std::unique_ptr<WaylandPuffer>> m_zeigerpuffer;
    const WaylandPuffer* m_gezeigterPuffer = nullptr;

    WaylandFenster* m_zeigerfenster = nullptr;
    std::uint32_t m_betretenSerial = 0;
    ZeigerTasten m_tasten = ZeigerTasten::Keine;
    ModifierKeys m_modifikatoren = ModifierKeys::None;
    double m_x = 0;
    double m_y = 0;
    double m_achseX = 0, m_achseY = 0, m_stufenX = 0, m_stufenY = 0;
    bool m_stufenImRahmen = false;
    bool m_lesenVorbereitet = false;
    bool m_entsorgt = false;

    // Keyboard and text input.
    XkbTastatur m_xkb;
    Tastenwiederholung m_wiederholung;
    WaylandFenster* m_tastaturfenster = nullptr;
    WaylandFenster* m_textfenster = nullptr;
    const WaylandFenster* m_zustandsfenster = nullptr;
    TexteingabeZustand m_textzustand{};
    TextEingabeV3 m_textstand;
    bool m_texteingabeAn = false;
};

}
