#pragma once
// The native listener tables of every interface whose events the Wayland
// backend receives. A listener's user data is a handle number, never a
// pointer: an event that arrives after its object is gone finds nothing and
// is dropped. No failure unwinds through the client library; each is kept
// in Ausnahmefalle and thrown again on the loop.

#include "ui/hosts/linux/Bibliotheken.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Zerant::UI::Linux {

// What a listener's handle can name.
class WaylandZiel {
public:
    virtual ~WaylandZiel() = default;
};

// The events the connection receives; descriptors handed over are closed
// when a handler does not take them.
class IWaylandVerbindungsZiel : public WaylandZiel {
public:
    virtual void Global(std::uint32_t name, const std::string& schnittstelle, std::uint32_t version) = 0;
    virtual void GlobalEntfernt(std::uint32_t name) = 0;
    virtual void AusgabeSkalierung(WlProxy* ausgabe, std::int32_t skala) = 0;
    virtual void SitzFaehigkeiten(WlProxy* sitz, std::uint32_t faehigkeiten) = 0;
    virtual void ZeigerBetreten(std::uint32_t serial, WlProxy* flaeche, double x, double y) = 0;
    virtual void ZeigerVerlassen(std::uint32_t serial, WlProxy* flaeche) = 0;
    virtual void ZeigerBewegt(double x, double y) = 0;
    virtual void ZeigerTaste(std::uint32_t serial, std::uint32_t taste, std::uint32_t zustand) = 0;
    // value120: wert is in 120ths of a notch, else in the compositor's units.
    virtual void ZeigerAchse(std::uint32_t achse, double wert, bool value120) = 0;
    virtual void ZeigerRahmen() = 0;
    // art 0 down, 1 motion, 2 up (without a position).
    virtual void Beruehrung(int art, WlProxy* flaeche, std::int32_t id, double x, double y) = 0;
    virtual void BeruehrungAbbruch() = 0;

    // The keyboard, the data device and text input; nothing by default.
    virtual void TastaturPlan(std::uint32_t format, int fd, std::uint32_t groesse);
    virtual void TastaturBetreten(std::uint32_t, WlProxy*, std::span<const std::uint32_t>) {}
    virtual void TastaturVerlassen(std::uint32_t, WlProxy*) {}
    virtual void TastaturTaste(std::uint32_t, std::uint32_t, std::uint32_t) {}
    virtual void TastaturModifikatoren(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    virtual void TastaturWiederholung(std::int32_t, std::int32_t) {}
    virtual void AngebotNeu(WlProxy*) {}
    virtual void AblageBetreten(std::uint32_t, WlProxy*, double, double, WlProxy*) {}
    virtual void AblageVerlassen() {}
    virtual void AblageBewegt(double, double) {}
    virtual void AblageAbgelegt() {}
    virtual void Auswahl(WlProxy*) {}
    virtual void AngebotTyp(WlProxy*, const std::string&) {}
    virtual void AngebotAktionen(WlProxy*, std::uint32_t) {}
    virtual void QuelleSenden(WlProxy* quelle, const std::string& mime, int fd);
    virtual void QuelleAbgebrochen(WlProxy*) {}
    virtual void QuelleFertig(WlProxy*) {}
    virtual void QuelleAktion(WlProxy*, std::uint32_t) {}
    virtual void TextBetreten(WlProxy*) {}
    virtual void TextVerlassen(WlProxy*) {}
    virtual void TextVorschau(const std::optional<std::string>&, std::int32_t, std::int32_t) {}
    virtual void TextFestschreiben(const std::optional<std::string>&) {}
    virtual void TextFertig(std::uint32_t) {}
};

class IWaylandFensterZiel : public WaylandZiel {
public:
    virtual void Konfiguriert(std::uint32_t serial) = 0;
    virtual void ToplevelKonfiguriert(std::int32_t breite, std::int32_t hoehe, std::span<const std::int32_t> zustaende) = 0;
    virtual void SchliessenVerlangt() = 0;
    virtual void RahmenFertig(WlProxy* rueckruf) = 0;
    virtual void SetzeSkalierung(bool fraktional, double wert) = 0;
    virtual void AusgabeBetreten(WlProxy* ausgabe) = 0;
    virtual void AusgabeVerlassen(WlProxy* ausgabe) = 0;
};

class IWaylandPufferZiel : public WaylandZiel {
public:
    virtual void Freigegeben() = 0;
};

class WaylandRueckrufe {
public:
    static constexpr std::int32_t kNamenslaenge = 256;
    static constexpr std::int32_t kTextlaenge = 16384;
    static constexpr std::int32_t kZeichen = 1048576;
    static constexpr std::size_t kZustaende = 64;

    WaylandRueckrufe() = delete;

    // A handle for a target; 0 is never given. Only the UI thread.
    static void* Griff(WaylandZiel* ziel);
    static void Gib(void* griff) noexcept;
    // The target a callback is meant for, when it is still there and of type T.
    template <typename T>
    static T* Ziel(void* griff) noexcept
    {
        return dynamic_cast<T*>(Suche(griff));
    }

    // The table of an interface by protocol name; none for one we do not hear.
    static void (**Tabelle(std::string_view schnittstelle))(void);
    // Attaches the interface's table with the handle; false without a table.
    static bool Haenge(WlProxy* proxy, std::string_view schnittstelle, void* griff);

    // Event arguments as the tables read them.
    static double Fest(std::int32_t wert) noexcept { return wert / 256.0; }
    static std::optional<std::string> Zeichenkette(const char* text, std::int32_t grenze);
    static std::span<const std::int32_t> Zustaende(const WlArray* feld) noexcept;

private:
    static WaylandZiel* Suche(void* griff) noexcept;
};

}
