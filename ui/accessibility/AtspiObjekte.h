#pragma once
// The AT-SPI2 object model of the bridge: the registered windows, the object
// paths of the application root and of the snapshot nodes, the argument
// check of every call, the root's answers and the interfaces of a node, all
// answered from the published snapshots. UI thread only.

#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/accessibility/BarriereEreignis.h"
#include "ui/accessibility/BarriereStand.h"
#include "ui/graphics/Point.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {

class Barrierebaum;

using Skalierungsquelle = std::function<double()>;
// The window's top-left corner on the screen in device pixels.
using Ursprungsquelle = std::function<std::pair<std::int32_t, std::int32_t>()>;

// Where the model's replies and errors go: the accessibility connection,
// or a test's record.
class IAtspiAntwort {
public:
    virtual ~IAtspiAntwort() = default;
    virtual void Antworte(const Global::DBus::DBusNachricht& aufruf, std::string_view signatur,
        const Global::DBus::DBusSchreiber* rumpf)
        = 0;
    virtual void Fehler(const Global::DBus::DBusNachricht& aufruf, std::string_view name, std::string_view text) = 0;
};

class AtspiObjekte {
public:
    static constexpr std::size_t kMaxFenster = 64;
    static constexpr std::int32_t kMaxTrefferschritte = 256;
    static constexpr std::string_view kWurzelpfad = "/org/a11y/atspi/accessible/root";
    static constexpr std::string_view kKnotenpfad = "/org/a11y/atspi/accessible/";
    static constexpr std::string_view kNullpfad = "/org/a11y/atspi/null";
    static constexpr std::string_view kAnwendungsname = "Zerant.UI";

    AtspiObjekte();
    AtspiObjekte(const AtspiObjekte&) = delete;
    AtspiObjekte& operator=(const AtspiObjekte&) = delete;

    // False for the 65th and later window; the first of them is reported.
    bool Fuege(std::shared_ptr<Barrierebaum> baum, Skalierungsquelle skala, Ursprungsquelle ursprung);
    void Entferne(const Barrierebaum* baum);
    std::vector<std::shared_ptr<Barrierebaum>> Baeume() const;

    // False when the path names no object.
    bool Beantworte(const Global::DBus::DBusNachricht& aufruf, IAtspiAntwort& antwort);

    const std::string& EigenerName() const noexcept { return m_eigenerName; }
    void SetEigenerName(std::string name) { m_eigenerName = std::move(name); }
    void SetElternreferenz(std::string bus, std::string pfad);
    std::int32_t AnwendungsId() const noexcept { return m_anwendungsId; }

    // The snapshot the clients were last told about for a window: the one
    // they saw when its tree was activated or with the last batch.
    std::shared_ptr<const BarriereStand> Gesehen(const Barrierebaum* baum) const;
    void Merke(const Barrierebaum* baum, std::shared_ptr<const BarriereStand> stand);

    static std::string Pfad(std::int32_t id);
    // -1 the root, 0 no object.
    static std::int32_t Kennung(std::string_view pfad) noexcept;
    // The argument signature a member expects, or none.
    static std::optional<std::string_view> Erwartet(std::string_view schnittstelle, std::string_view mitglied) noexcept;
    // R: nearest, ties to even, clamped to 32 bits; NaN gives 0.
    static std::int32_t Runde(double wert) noexcept;

private:
    struct Fenster {
        std::shared_ptr<Barrierebaum> Baum;
        Skalierungsquelle Skala;
        Ursprungsquelle Ursprung;
        std::shared_ptr<const BarriereStand> Gesehen;
    };
    struct Fund {
        const BarriereKnoten* Knoten = nullptr;
        std::shared_ptr<const BarriereStand> Stand;
        Fenster* Eintrag = nullptr;
    };
    struct Aufruf;

    // Activates inactive trees on the way.
    std::optional<Fund> Finde(std::int32_t id);
    std::vector<std::int32_t> Fensterwurzeln();
    std::shared_ptr<const BarriereStand> StandVon(Fenster& f);

    bool Verteile(Aufruf& a, std::int32_t id);
    void Anwendung(Aufruf& a);
    bool Wurzeleigenschaft(std::string_view schnittstelle, std::string_view name);
    void Knoten(Aufruf& a, const Fund& f);
    bool Eigenschaft(const Fund& f, std::string_view schnittstelle, std::string_view name);
    void Eigenschaften(Aufruf& a, const Fund& f);
    bool Zugreifbar(Aufruf& a, const Fund& f);
    bool Komponente(Aufruf& a, const Fund& f);
    bool Text(Aufruf& a, const Fund& f);
    bool Aktion(Aufruf& a, const Fund& f);
    bool Auswahl(Aufruf& a, const Fund& f);
    bool Tabelle(Aufruf& a, const Fund& f);
    bool Tabellenzelle(Aufruf& a, const Fund& f);

    std::array<std::int32_t, 4> Ausdehnung(const Fund& f, const Graphics::Rect& r, std::uint32_t typ) const;
    Graphics::Point Einheiten(const Fund& f, std::int32_t x, std::int32_t y, std::uint32_t typ) const;
    const BarriereKnoten* Treffer(const Fund& f, Graphics::Point p) const;
    Graphics::Rect Elternrechteck(const Fund& f) const;
    bool Tue(const Fund& f, std::int32_t id, BarriereAktion aktion, std::optional<std::string_view> text = std::nullopt,
        double erste = 0, double zweite = 0);
    // The unit around a UTF-16 index, laid-out lines asked of the tree.
    std::pair<std::int32_t, std::int32_t> Einheit(
        const Fund& f, std::u16string_view text, std::int32_t i, std::int32_t granularitaet);

    void Referenz(std::int32_t id);
    void Nullreferenz();
    void Texte(const std::vector<std::string_view>& texte);
    void Woerter(const std::vector<std::pair<std::string, std::string>>& woerter);
    void Zustand(std::uint64_t zustand);
    void Wort(std::string_view utf8);
    void Wort16(std::u16string_view text);

    std::vector<Fenster> m_fenster;
    bool m_grenzeGemeldet = false;
    bool m_fehlerGemeldet = false;
    Global::DBus::DBusSchreiber m_w{ 256 };
    std::string m_eigenerName;
    std::int32_t m_anwendungsId = 0;
    std::string m_elternBus;
    std::string m_elternPfad{ kNullpfad };
};

}
