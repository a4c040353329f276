#pragma once
// The input manager of one window: it turns the host's input records into
// routed events. It owns the window's pointer slots with their hover and
// capture elements, the keyboard focus with Tab and arrow navigation, the
// text-input state published to the host, the frame-tick participants and
// the cursor to show. A handler's failure never stops a dispatch: the first
// one is kept and thrown again when the dispatch has finished.
//
// The elements it keeps (hover, captor, focus owner) are held strongly and
// let go when their subtree leaves the window; the manager and its root stay
// alive through a whole dispatch even when a handler closes the window.

#include "base/GeteiltesEreignis.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/core/ZerantProperty.h"
#include "ui/framework/input/TexteingabeZustand.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class UIElement;
class Visual;
class ZiehVorgang;

class EingabeVerwaltung : public std::enable_shared_from_this<EingabeVerwaltung> {
public:
    static constexpr std::int32_t kSlots = 16;
    static constexpr std::int32_t kBesuchsgrenze = 100000;

    struct TabStopp {
        UIElement* Element = nullptr;
        std::int32_t TabIndex = 0;
        std::int32_t Reihenfolge = 0;

        bool operator==(const TabStopp&) const = default;
        // Smaller TabIndex first, then the walk's order.
        static bool Vor(const TabStopp& a, const TabStopp& b) noexcept;
        std::string ToString() const;
    };

    // The first handler failure of one dispatch.
    struct Fehler {
        std::exception_ptr Ausnahme;
        // The exception is the one the thread already reported.
        bool Gemeldet = false;

        void Merke(const std::exception_ptr& ausnahme) noexcept;
        // Throws the kept failure, if any, marking it reported for outer scopes.
        void WirfWennNoetig();
    };

    // Made with std::make_shared: a dispatch holds the manager. Throws
    // ArgumentNullException "wurzel"; ArgumentException "wurzel" for a root
    // with a parent; InvalidOperationException when it has a manager.
    explicit EingabeVerwaltung(std::shared_ptr<UIElement> wurzel);
    ~EingabeVerwaltung();
    EingabeVerwaltung(const EingabeVerwaltung&) = delete;
    EingabeVerwaltung& operator=(const EingabeVerwaltung&) = delete;

    UIElement& Wurzel() const noexcept { return *m_wurzel; }
    // The manager of the window the element is in. ArgumentNullException "element".
    static EingabeVerwaltung* Von(const Visual* element);

    bool Verarbeite(const EingabeEreignis& ereignis);

    // --- Pointers ---

    UIElement* ZeigerUeber(std::uint32_t zeiger) const noexcept;
    UIElement* Fang(std::uint32_t zeiger) const noexcept;
    bool Fange(UIElement* element, std::uint32_t zeiger);
    void GibFrei(UIElement* element, std::uint32_t zeiger);
    void SetzeZurueck();
    void TeilbaumVerliertEingabe(Visual& teilbaum, Visual* ersatz);
    std::int32_t BelegteSlots() const noexcept;
    bool IstSichtbarImBaum(const Visual* element) const noexcept;
    // The deepest enabled element at a root point, or none.
    UIElement* Treffe(double x, double y, UI::ZeigerArt art);
    // While a hit test runs, the pointer kind of its record (controls may
    // widen their zone for touch); Maus otherwise.
    static UI::ZeigerArt TrefferZeigerArt() noexcept;

    // --- Focus and keyboard navigation ---

    UIElement* FocusedElement() const noexcept { return m_fokus.get(); }
    bool FokusDurchTastatur() const noexcept { return m_fokusDurchTastatur; }
    bool Fokussiere(UIElement* element);
    bool KannFokus(const UIElement* element) const noexcept;
    UIElement* FokusZiel(Visual* element) const noexcept;
    bool BewegeFokus(bool rueckwaerts, bool umlauf);
    bool BewegeFokusRichtung(bool vorwaerts);
    void GibFokusAb(UIElement* element, Visual* start);
    // The tab order of the window as Tab walks it (for tests and tools).
    std::vector<TabStopp> Tabfolge();

    // --- Text input, ticks and cursor ---

    void MeldeTexteingabe(UIElement* quelle, bool imeErlaubt, Tastaturart tastatur, Eingabeaktion aktion,
        bool mehrzeilig, bool kennwort, double caretX, double caretY, double caretBreite, double caretHoehe);
    void SetzeTexteingabe(const TexteingabeZustand& zustand);
    const TexteingabeZustand& Texteingabe() const noexcept { return m_texteingabe; }
    void MeldeAnimation(const std::shared_ptr<ITaktTeilnehmer>& teilnehmer);
    bool EntferneTaktTeilnehmer(const ITaktTeilnehmer* teilnehmer);
    std::int32_t Taktteilnehmer() const noexcept { return static_cast<std::int32_t>(m_teilnehmer.size()); }
    bool Takt(std::int64_t jetzt);
    void AktualisiereCursor();
    const std::shared_ptr<const UI::Cursor>& Cursor() const noexcept { return m_cursor; }

    // No kind of system view exists; both keep the list empty.
    void FuehreSystemansichtenNach() {}
    void TrenneSystemansichten() {}

    GeteiltesEreignis<const TexteingabeZustand&>& TexteingabeGeaendert() noexcept { return m_texteingabeGeaendert; }
    GeteiltesEreignis<>& TaktAngefordert() noexcept { return m_taktAngefordert; }
    GeteiltesEreignis<const std::shared_ptr<const UI::Cursor>&>& CursorGeaendert() noexcept { return m_cursorGeaendert; }

    // --- Host services, set on the root's owner thread ---

    const std::shared_ptr<IHostAblage>& Ablage() const noexcept { return m_ablage; }
    void SetAblage(std::shared_ptr<IHostAblage> dienst);
    const std::shared_ptr<IHostZiehen>& Ziehen() const noexcept { return m_ziehen; }
    void SetZiehen(std::shared_ptr<IHostZiehen> dienst);
    const std::shared_ptr<IDateiauswahl>& Dateiauswahl() const noexcept { return m_dateiauswahl; }
    void SetDateiauswahl(std::shared_ptr<IDateiauswahl> dienst);
    const std::shared_ptr<IMenueleiste>& Menueleiste() const noexcept { return m_menueleiste; }
    void SetMenueleiste(std::shared_ptr<IMenueleiste> dienst);
    const std::shared_ptr<IHostWindow>& HostFenster() const noexcept { return m_hostFenster; }
    void SetHostFenster(std::shared_ptr<IHostWindow> fenster);
    const std::shared_ptr<IHostWindow>& ZiehFenster() const noexcept { return m_ziehFenster; }
    void SetZiehFenster(std::shared_ptr<IHostWindow> fenster);

    // --- Drag and drop ---

    // Starts a drag of the first pointer holding a button; none when a drag
    // of this window runs or no button is held.
    std::shared_ptr<ZiehVorgang> BeginneZiehen(std::shared_ptr<UIElement> quelle, std::shared_ptr<DataObject> daten,
        DragDropEffects erlaubt, std::shared_ptr<UIElement> abbild = nullptr);
    // The running drag started in this window, or none.
    ZiehVorgang* InnenZiehen() const noexcept { return m_innenZiehen.get(); }
    // The running drag from another program, or none.
    ZiehVorgang* AussenZiehen() const noexcept { return m_aussenZiehen.get(); }
    // The effect of the last drop from outside (the X11 host answers with it).
    DragDropEffects LetzteAblage() const noexcept { return m_letzteAblage; }

private:
    friend class ZiehVorgang;

    struct Slot {
        std::shared_ptr<UIElement> ueber;
        std::shared_ptr<UIElement> fang;
        std::uint32_t id = 0;
        bool belegt = false;
        EingabeEreignis letzter;
    };

    // Dispatch by kind.
    bool VerarbeiteZeiger(const EingabeEreignis& e);
    bool VerarbeiteTaste(const EingabeEreignis& e);
    bool VerarbeiteText(const EingabeEreignis& e);
    bool VerarbeiteKomposition(const EingabeEreignis& e);
    bool VerarbeiteZurueck();
    // The outside drags of the clipboard and drag-and-drop layer.
    bool VerarbeiteAblage(const EingabeEreignis& e);
    void VergissZiehen(const ZiehVorgang& vorgang) noexcept;
    bool VerarbeiteZiehen(const EingabeEreignis& e, Slot& slot);

    // Slots.
    Slot* Finde(std::uint32_t id) noexcept;
    const Slot* Finde(std::uint32_t id) const noexcept;
    Slot* Belege(const EingabeEreignis& e) noexcept;
    static bool IstVeraltet(const Slot& slot, const EingabeEreignis& e) noexcept;
    void Raeume(Slot& slot);
    void GibSlotFrei(Slot& slot);
    UIElement* Hover(const Slot& slot, UIElement* treffer) const noexcept;
    void WechsleUeber(Slot& slot, UIElement* neu);
    void Verlasse(Slot& slot, UIElement* von, const Visual* bis, bool einschliesslich);
    bool LiegtUnter(const Visual* element, const Visual* vorfahr) const noexcept;

    // Raising, each step under the error rule.
    PointerEventArgs& HoleArgs();
    void RaiseAusSlot(const Slot& slot, UIElement& ziel, const RoutedEvent& ereignis);
    template <typename Args>
    void RaisePaar(UIElement& ziel, Args& args, const RoutedEvent& vorschau, const RoutedEvent& blase);
    template <typename F>
    void Schritt(F&& f);
    template <typename F>
    bool Vorgang(F&& f);

    // Focus.
    bool WechsleFokus(UIElement* angefragt);
    template <typename F>
    void Gehe(Visual& start, F&& nimm);
    void SammleTabStopps();
    void SammleFokussierbare(UIElement& behaelter, std::vector<UIElement*>& ziel);
    UIElement& TextZiel() const noexcept;
    bool TextEreignis(std::int32_t zeichen, ModifierKeys modifikatoren, std::int64_t zeit);
    void PruefeThread() const;
    template <typename T>
    void SetzeDienst(std::shared_ptr<T>& slot, std::shared_ptr<T> dienst)
    {
        PruefeThread();
        slot = std::move(dienst);
    }

    std::shared_ptr<UIElement> m_wurzel;
    std::array<Slot, kSlots> m_slots{};
    std::vector<std::unique_ptr<PointerEventArgs>> m_zeigerArgs;
    std::int32_t m_argsTiefe = 0;
    std::vector<std::vector<std::shared_ptr<UIElement>>> m_ketten;
    std::int32_t m_kettenTiefe = 0;
    std::unique_ptr<PointerWheelEventArgs> m_radArgs;
    std::unique_ptr<KeyEventArgs> m_tastenArgs;
    std::unique_ptr<TextInputEventArgs> m_textArgs;
    std::unique_ptr<TextCompositionEventArgs> m_kompositionArgs;
    std::unique_ptr<RoutedEventArgs> m_fokusArgs;
    Fehler* m_fehler = nullptr;

    std::shared_ptr<UIElement> m_fokus;
    std::uint64_t m_fokusZaehler = 0;
    bool m_fokusDurchTastatur = false;
    std::vector<TabStopp> m_tabStopps;
    std::vector<Visual*> m_stapel;
    std::vector<UIElement*> m_kandidaten;

    TexteingabeZustand m_texteingabe{};
    std::vector<std::shared_ptr<ITaktTeilnehmer>> m_teilnehmer;
    // While Takt runs: how many participants from the front still wait for
    // this frame's tick (a removal among them shortens it).
    std::size_t m_taktRest = 0;
    std::shared_ptr<const UI::Cursor> m_cursor;

    std::shared_ptr<IHostAblage> m_ablage;
    std::shared_ptr<IHostZiehen> m_ziehen;
    std::shared_ptr<IDateiauswahl> m_dateiauswahl;
    std::shared_ptr<IMenueleiste> m_menueleiste;
    std::shared_ptr<IHostWindow> m_hostFenster;
    std::shared_ptr<IHostWindow> m_ziehFenster;
    std::shared_ptr<ZiehVorgang> m_innenZiehen;
    std::shared_ptr<ZiehVorgang> m_aussenZiehen;
    DragDropEffects m_letzteAblage = DragDropEffects::None;

    GeteiltesEreignis<const TexteingabeZustand&> m_texteingabeGeaendert;
    GeteiltesEreignis<> m_taktAngefordert;
    GeteiltesEreignis<const std::shared_ptr<const UI::Cursor>&> m_cursorGeaendert;
};

// The focus scopes: an element remembers the element last focused inside it.
class FocusManager {
public:
    static constexpr Typ kTyp{"FocusManager", nullptr};
    FocusManager() = delete;

    static const ZerantProperty<bool>& IsFocusScopeProperty();
    static const ZerantProperty<std::shared_ptr<UIElement>>& FocusedElementProperty();

    // ArgumentNullException "element".
    static void SetIsFocusScope(UIElement* element, bool wert);
    static UIElement* GetFocusScope(UIElement* element);
    static UIElement* GetFocusedElement(const UIElement* element);
    static void Merke(UIElement* element);
    // ArgumentNullException "bereich".
    static bool FokusZurueck(UIElement* bereich);
    static void Vergiss(Visual& entfernt, Visual* start);
};

enum class KeyboardNavigationMode : std::uint8_t {
    Continue = 0, Once = 1, Cycle = 2, None = 3, Contained = 4, Local = 5
};

class KeyboardNavigation {
public:
    static constexpr Typ kTyp{"KeyboardNavigation", nullptr};
    KeyboardNavigation() = delete;

    static const ZerantProperty<KeyboardNavigationMode>& DirectionalNavigationProperty();
    static KeyboardNavigationMode GetDirectionalNavigation(const UIElement& element);
    static void SetDirectionalNavigation(UIElement& element, KeyboardNavigationMode modus);
};

class Schreibrichtung {
public:
    Schreibrichtung() = delete;
    // Left and Right swapped for a right-to-left element. ArgumentNullException "element".
    static Key Waagrecht(const UIElement* element, Key taste);
};

}
