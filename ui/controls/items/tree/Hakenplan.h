#pragma once
// The check states one check operation of a tree view is going to write,
// built and bounded before anything is written: explicit wishes (toggled
// nodes and rule requests) and the states the standard rule derives from
// them (down to every descendant, then each affected ancestor from its
// children). Check states are optional bools: absent is indeterminate.

#include "base/Exception.h"
#include "ui/core/Objekt.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zerant::UI {

class TreeView;

using Hakenzustand = std::optional<bool>;

struct Hakenaenderung {
    Objekt Knoten;
    Hakenzustand Alt;
    Hakenzustand Neu;
    bool operator==(const Hakenaenderung&) const = default;
};

// A failure that stands for several: the one that started a rollback,
// then each failure of the rollback itself.
class Sammelfehler : public Exception {
public:
    Sammelfehler(std::string message, std::vector<std::exception_ptr> fehler)
        : Exception(std::move(message))
        , m_fehler(std::move(fehler))
    {
    }
    const std::vector<std::exception_ptr>& Fehler() const noexcept { return m_fehler; }

private:
    std::vector<std::exception_ptr> m_fehler;
};

// A list of changes computed once, on first access.
class Hakensicht {
public:
    Hakensicht() = default;
    explicit Hakensicht(std::function<std::vector<Hakenaenderung>()> rechne)
        : m_rechne(std::move(rechne))
    {
    }
    const std::vector<Hakenaenderung>& Liste() const
    {
        if (!m_liste)
            m_liste = m_rechne ? m_rechne() : std::vector<Hakenaenderung>{};
        return *m_liste;
    }

private:
    std::function<std::vector<Hakenaenderung>()> m_rechne;
    mutable std::optional<std::vector<Hakenaenderung>> m_liste;
};

using Knotenmenge = std::unordered_set<Objekt, ObjektIdentitaet, ObjektIdentitaet>;
template <typename W>
using Knotenkarte = std::unordered_map<Objekt, W, ObjektIdentitaet, ObjektIdentitaet>;

// The arguments of both rule events of one operation; the same object for
// all its cycles, so requests accumulate.
class CheckRegelArgs final : public RoutedEventArgs {
public:
    explicit CheckRegelArgs(const RoutedEvent* ereignis)
        : RoutedEventArgs(ereignis)
    {
    }

    // A consequential change; a second request for a node replaces the
    // first in place.
    void Setze(const Objekt& knoten, Hakenzustand zustand);
    // Locks with a reason, or unlocks with none.
    void Sperre(const Objekt& knoten, std::optional<std::string> grund);
    // Whether the handlers unlock the node in this operation.
    bool Entsperrt(const Objekt& knoten) const;

    bool Abgeschlossen = false;
    bool Abbrechen = false;
    std::vector<std::pair<Objekt, Hakenzustand>> Hakenwuensche;
    std::vector<std::pair<Objekt, std::optional<std::string>>> Sperrwuensche;
    Hakensicht Plan;
    Hakensicht Neue;
    Knotenmenge Neuberechnen;
    Objekt Knoten;
    std::int32_t Runde = 0;
    Hakenzustand AlterZustand;
    Hakenzustand NeuerZustand;

private:
    Knotenkarte<std::size_t> m_hakenIndex;
    Knotenkarte<std::size_t> m_sperrIndex;
};

class CheckStatesChangedArgs final : public RoutedEventArgs {
public:
    CheckStatesChangedArgs(const RoutedEvent* ereignis, std::vector<Hakenaenderung> aenderungen,
        std::vector<Objekt> sperrwechsel)
        : RoutedEventArgs(ereignis)
        , Aenderungen(std::move(aenderungen))
        , Sperrwechsel(std::move(sperrwechsel))
    {
    }
    std::vector<Hakenaenderung> Aenderungen;
    std::vector<Objekt> Sperrwechsel;
};

class Hakenplan {
public:
    struct Eintrag {
        bool Ausdruecklich = false;
        Hakenzustand Alt;
        Hakenzustand Neu;
    };

    Hakenplan(TreeView& baum, const CheckRegelArgs& args) noexcept
        : m_baum(baum)
        , m_args(args)
    {
    }

    // Whether the plan changed.
    bool Ausdruecklich(const Objekt& knoten, Hakenzustand alt, Hakenzustand neu, bool ausloeser);
    // False when one more consequential change would pass the limit.
    bool Abgeleitet(const Objekt& knoten, Hakenzustand alt, Hakenzustand neu, std::int32_t grenze);
    bool Weitergeben(std::int32_t grenze, const Knotenmenge* markiert, const Knotenmenge* auslassen);
    // Drops every derived state; the next Weitergeben rebuilds them.
    void WeitergabeNeu();
    std::vector<Hakenaenderung> Aenderungen() const;
    std::vector<Hakenaenderung> NeueAb(std::size_t start) const;

    const Eintrag* Finde(const Objekt& knoten) const;
    std::int32_t Aenderungszahl() const noexcept { return m_aenderungszahl; }
    std::int32_t Ausloeseraenderungen() const noexcept { return m_ausloeseraenderungen; }
    std::int32_t Folgeaenderungen() const noexcept
    {
        return std::max(0, m_aenderungszahl - m_ausloeseraenderungen);
    }
    std::size_t ProtokollLaenge() const noexcept { return m_protokoll.size(); }

private:
    struct Aufzeichnung {
        Objekt knoten;
        Hakenzustand vorher;
        Hakenzustand alt;
    };

    void Setze(const Objekt& knoten, Hakenzustand alt, Hakenzustand neu, bool ausdruecklich);
    bool Absteigen(const Objekt& knoten, bool wert, std::int32_t grenze);
    bool NachOben(std::int32_t grenze, const Knotenmenge* markiert, const Knotenmenge* auslassen);
    void Sammle(const Objekt& start, bool markiere, Knotenkarte<std::int32_t>& tiefen, Knotenmenge& markierte);
    bool Gesperrt(const Objekt& knoten) const;

    TreeView& m_baum;
    const CheckRegelArgs& m_args;
    Knotenkarte<Eintrag> m_eintraege;
    std::vector<Objekt> m_reihenfolge;
    std::vector<Aufzeichnung> m_protokoll;
    Knotenkarte<Hakenzustand> m_wuensche;
    Knotenkarte<bool> m_abgestiegen;
    Knotenmenge m_besuchtWahr;
    Knotenmenge m_besuchtFalsch;
    Knotenmenge m_blockiert;
    Knotenmenge m_ausloeser;
    std::int32_t m_aenderungszahl = 0;
    std::int32_t m_ausloeseraenderungen = 0;
};

}
