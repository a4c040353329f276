#pragma once
// Taps, double taps, swipes and pan, pinch and rotate manipulations, found
// by one tracker per window root that watches the raw pointer events there.
// Gesten attaches the tracker to the root and routes the pointer events to
// it through class handlers that see handled events too, so controls that
// handle presses do not hide them.
//
// The tracker holds its target, its fingers' elements and the last tap's
// element strongly; a target that left the window ends the manipulation.

#include "ui/core/ZerantProperty.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TexteingabeZustand.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Zerant::UI {

class EingabeVerwaltung;
class Fensterwurzel;
class UIElement;

class Gesten {
public:
    static constexpr Typ kTyp{"Gesten", nullptr};

    // The bits of UIElement.ManipulationMode.
    enum Modus : std::uint16_t {
        TranslateX = 1,
        TranslateY = 2,
        Rotate = 4,
        Scale = 8,
        TranslateInertia = 16,
        RotateInertia = 32,
        ScaleInertia = 64,
        Maus = 128,
    };

    class Verfolgung;

    Gesten() = delete;

    static const ZerantProperty<std::shared_ptr<Verfolgung>>& GestenverfolgungProperty();
    // Registers the class handlers; the window root calls it before its first instance.
    static void Registriere();

    // The root's tracker, created and attached when missing.
    static Verfolgung& Hole(Fensterwurzel& wurzel);
    static void FangVerloren(UIElement& element, const PointerEventArgs& e);
    // Whether the window's tracker holds that contact for the element.
    static bool Manipuliert(const UIElement* element, std::uint32_t zeiger);
    // A root point in the element's coordinates; (NaN, NaN) when its transform
    // cannot be inverted. ArgumentNullException "element".
    static Graphics::Point InElement(const Visual* element, double x, double y);
};

class Gesten::Verfolgung : public ITaktTeilnehmer, public std::enable_shared_from_this<Gesten::Verfolgung> {
public:
    static constexpr std::int32_t kFinger = 16;
    static constexpr double kSchwelle = 8;
    static constexpr std::int64_t kDoppelMs = 500;
    static constexpr std::int64_t kHalteMs = 500;
    static constexpr std::int64_t kRuheMs = 100;
    static constexpr std::int32_t kMaxLeerlauf = 16;

    explicit Verfolgung(Fensterwurzel& wurzel);
    ~Verfolgung() override;
    Verfolgung(const Verfolgung&) = delete;
    Verfolgung& operator=(const Verfolgung&) = delete;

    void Gedrueckt(PointerEventArgs& e);
    void Bewegt(PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    void Abgeschlossen(PointerEventArgs& e);
    void FangVerloren(UIElement& element, std::uint32_t zeiger);
    bool HaeltFinger(const UIElement* element, std::uint32_t zeiger) const noexcept;
    bool Takt(std::int64_t jetzt) override;

    UIElement* Ziel() const noexcept { return m_ziel.get(); }
    bool Gestartet() const noexcept { return m_gestartet; }
    bool Traegheit() const noexcept { return m_traegheit; }
    Manipulationswert Kumuliert() const noexcept { return m_kumuliert; }

private:
    struct Finger {
        std::shared_ptr<UIElement> Element;
        std::int64_t Unten = 0;
        std::int64_t Zuletzt = 0;
        double Weiteste = 0;
        std::uint32_t Id = 0;
        bool Aktiv = false;
        UI::ZeigerArt Art = UI::ZeigerArt::Maus;
        bool Verbraucht = false;
        Graphics::Point Start{};
        Graphics::Point Letzte{};
        Graphics::Point V{};
    };
    struct Lagewert {
        Graphics::Point Mitte{};
        double Abstand = 0;
        double Winkel = 0;
    };

    std::shared_ptr<UIElement> Halte(UIElement* element) const;
    Finger* Finde(std::uint32_t id) noexcept;
    Finger* Platz(std::uint32_t id) noexcept;
    bool Gueltig() const;
    Lagewert Lage() const;
    void Bezug(bool referenz);
    bool Anspruch(const Lagewert& l) const;
    bool Starte(PointerEventArgs& e);
    void Schritt(std::int64_t zeit, bool traegheit, const Lagewert& l);
    void NimmFinger(std::uint32_t id);
    void Abschluss(bool traegheit);
    void Vergiss();
    ManipulationVelocities Maskiert(const ManipulationVelocities& v) const noexcept;
    void Tippen(const Finger& finger, std::int64_t zeit);
    template <typename A>
    void Fuelle(A& a) const;

    Fensterwurzel* m_wurzel;
    std::array<Finger, kFinger> m_finger{};
    std::unique_ptr<TappedEventArgs> m_tapArgs;
    std::unique_ptr<GewischtEventArgs> m_wischArgs;
    std::unique_ptr<ManipulationDeltaEventArgs> m_deltaArgs;

    std::shared_ptr<UIElement> m_letzterTap;
    std::int64_t m_letzteTapZeit = 0;
    Graphics::Point m_letzteTapLage{};

    std::shared_ptr<UIElement> m_ziel;
    EingabeVerwaltung* m_verwaltung = nullptr;
    Lagewert m_referenz{};
    Lagewert m_aktuell{};
    Manipulationswert m_kumuliert{};
    ManipulationVelocities m_v{};
    double m_verzoegerung = 4;
    std::int64_t m_letzterSchritt = 0;
    std::int32_t m_anzahl = 0;
    std::uint32_t m_erster = 0;
    std::uint32_t m_zweiter = 0;
    std::int32_t m_leerlauf = 0;
    std::uint16_t m_modus = 0;
    UI::ZeigerArt m_art = UI::ZeigerArt::Maus;
    bool m_gestartet = false;
    bool m_traegheit = false;
    bool m_tickt = false;
    std::int64_t m_letzterTakt = 0;
};

}
