#pragma once
// One published snapshot of a window's accessibility tree: a flat map from
// node id (the peer's id) to an immutable node, with one root. It holds
// values and ids only, never anything of the live tree, so any thread may
// read it while the window goes on changing.

#include "ui/accessibility/AutomationDaten.h"
#include "ui/graphics/Rect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI::Hosts::Barriere {

// Pattern bits of BarriereKnoten::Muster, one per pattern id.
enum class BarriereMuster : std::uint16_t {
    Keines = 0, Ausloesen = 1, Umschalten = 2, Klappen = 4, Auswahl = 8, Auswahleintrag = 0x10, Wert = 0x20,
    Bereich = 0x40, Text = 0x80, Bildlauf = 0x100, Gitter = 0x200, Gittereintrag = 0x400, InSicht = 0x800,
    Tabelle = 0x1000, Tabelleneintrag = 0x2000, Verschieben = 0x4000,
};

struct BarriereBereich {
    double Wert = 0;
    double Minimum = 0;
    double Maximum = 0;
    double KleinerSchritt = 0;
    double GrosserSchritt = 0;
    bool NurLesen = false;

    bool operator==(const BarriereBereich&) const = default;
    std::string ToString() const;
};

struct BarriereBildlauf {
    double Waagrecht = 0;
    double Senkrecht = 0;
    double SichtWaagrecht = 0;
    double SichtSenkrecht = 0;
    bool RolltWaagrecht = false;
    bool RolltSenkrecht = false;

    bool operator==(const BarriereBildlauf&) const = default;
    std::string ToString() const;
};

struct BarriereText {
    std::int32_t Laenge = 0;
    std::int32_t AuswahlAnfang = 0;
    std::int32_t AuswahlLaenge = 0;
    std::int32_t Caret = 0;
    Graphics::Rect CaretRechteck{};

    // NaN equals NaN.
    bool operator==(const BarriereText& b) const noexcept;
    std::string ToString() const;
};

// Whether two rectangles are equal, NaN matching NaN.
bool GleichesRechteck(const Graphics::Rect& a, const Graphics::Rect& b) noexcept;

struct BarriereKnoten {
    std::int32_t Id = 0;
    std::int32_t Eltern = 0;
    std::vector<std::int32_t> Kinder;
    AutomationRolle Rolle = AutomationRolle::Keine;
    bool Meldungsdialog = false;
    std::string Name;
    std::string Hilfetext;
    std::string Wert;
    bool WertNurLesen = false;
    AutomationZustand Zustand = AutomationZustand::Keiner;
    std::uint16_t Muster = 0;
    bool Kennwort = false;
    AutomationLiveSetting Live = AutomationLiveSetting::Off;
    AutomationOrientation Ausrichtung = AutomationOrientation::None;
    ToggleState Umschaltzustand = ToggleState::Off;
    ExpandCollapseState Klappzustand = ExpandCollapseState::LeafNode;
    bool Mehrfachauswahl = false;
    bool AuswahlPflicht = false;
    std::vector<std::int32_t> Auswahl;
    std::int32_t Auswahlbehaelter = 0;
    std::int32_t Ebene = 0;
    std::int32_t Position = 0;
    std::int32_t Satzgroesse = 0;
    std::int32_t Zeile = -1;
    std::int32_t Spalte = -1;
    std::int32_t Gitter = 0;
    std::int32_t Zeilen = 0;
    std::int32_t Spalten = 0;
    Graphics::Rect Rechteck{};
    BarriereBereich Bereich;
    BarriereBildlauf Bildlauf;
    BarriereText Text;

    bool HatMuster(BarriereMuster m) const noexcept { return (Muster & static_cast<std::uint16_t>(m)) != 0; }
    bool HatZustand(AutomationZustand z) const noexcept
    {
        return (static_cast<std::uint16_t>(Zustand) & static_cast<std::uint16_t>(z)) != 0;
    }
    // A separator's orientation, from its rectangle when it gives none:
    // 0 none, 1 horizontal, 2 vertical.
    AutomationOrientation TeilerAusrichtung() const noexcept;
};

// A map from node id to value that iterates in insertion order. Node ids are
// peer ids, handed out in sequence, so a window's ids mostly form a run: the
// index is one open-addressed array of positions keyed by the id itself,
// where a node-based hash map would cost an allocation per entry and a
// scattered read per look-up. Leere keeps the entries' storage for the next
// fill, so that a map refilled every frame allocates nothing.
template <typename V>
class Idkarte {
public:
    using value_type = std::pair<std::int32_t, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    Idkarte() = default;
    Idkarte(const Idkarte&) = default;
    Idkarte& operator=(const Idkarte&) = default;
    // The moved-from map is empty, not a count without entries.
    Idkarte(Idkarte&& b) noexcept
        : m_eintraege(std::move(b.m_eintraege))
        , m_anzahl(std::exchange(b.m_anzahl, 0))
        , m_index(std::move(b.m_index))
    {
        b.m_index.clear();
    }
    Idkarte& operator=(Idkarte&& b) noexcept
    {
        m_eintraege = std::move(b.m_eintraege);
        m_anzahl = std::exchange(b.m_anzahl, 0);
        m_index = std::move(b.m_index);
        b.m_eintraege.clear();
        b.m_index.clear();
        return *this;
    }

    // Inserts or replaces; a replaced id keeps its position.
    V& Set(std::int32_t id, V wert)
    {
        V& platz = Platz(id);
        platz = std::move(wert);
        return platz;
    }
    // The value of the id; a new id gets a slot at the end, which after
    // Leere may still hold an old value for the caller to overwrite.
    V& Platz(std::int32_t id)
    {
        if (V* da = Find(id))
            return *da;
        if ((m_anzahl + 1) * 2 > m_index.size())
            Wachse(std::max<std::size_t>(m_index.size() * 2, 32));
        m_index[Stelle(id, m_index)] = static_cast<std::uint32_t>(m_anzahl + 1);
        if (m_anzahl == m_eintraege.size())
            m_eintraege.emplace_back(id, V{});
        else
            m_eintraege[m_anzahl].first = id;
        return m_eintraege[m_anzahl++].second;
    }
    V& operator[](std::int32_t id)
    {
        if (V* da = Find(id))
            return *da;
        return Set(id, V{});
    }
    V* Find(std::int32_t id) noexcept
    {
        return const_cast<V*>(static_cast<const Idkarte&>(*this).Find(id));
    }
    const V* Find(std::int32_t id) const noexcept
    {
        if (m_index.empty())
            return nullptr;
        const std::uint32_t p = m_index[Stelle(id, m_index)];
        return p != 0 ? &m_eintraege[p - 1].second : nullptr;
    }
    bool Contains(std::int32_t id) const noexcept { return Find(id) != nullptr; }
    // Keeps the order of the rest; rebuilds the index, so it is for rare use.
    bool Remove(std::int32_t id)
    {
        if (m_index.empty())
            return false;
        const std::uint32_t p = m_index[Stelle(id, m_index)];
        if (p == 0)
            return false;
        m_eintraege.erase(m_eintraege.begin() + static_cast<std::ptrdiff_t>(p - 1));
        --m_anzahl;
        Wachse(m_index.size());
        return true;
    }
    // Room for n entries without growing.
    void Reserve(std::size_t n)
    {
        m_eintraege.reserve(n);
        std::size_t groesse = 32;
        while (groesse < n * 2)
            groesse *= 2;
        if (groesse > m_index.size())
            Wachse(groesse);
    }
    void Clear() noexcept
    {
        m_eintraege.clear();
        Leere();
    }
    // Empty, with the entries kept as slots for Platz to hand out again.
    void Leere() noexcept
    {
        m_anzahl = 0;
        std::fill(m_index.begin(), m_index.end(), 0u);
    }
    std::size_t Size() const noexcept { return m_anzahl; }
    bool Empty() const noexcept { return m_anzahl == 0; }
    iterator begin() noexcept { return m_eintraege.begin(); }
    iterator end() noexcept { return m_eintraege.begin() + static_cast<std::ptrdiff_t>(m_anzahl); }
    const_iterator begin() const noexcept { return m_eintraege.begin(); }
    const_iterator end() const noexcept { return m_eintraege.begin() + static_cast<std::ptrdiff_t>(m_anzahl); }
    // The entry at a position in insertion order; none past the end.
    const value_type* An(std::size_t n) const noexcept { return n < m_anzahl ? &m_eintraege[n] : nullptr; }

private:
    // The slot holding the id, else the empty slot where it would go; the
    // index is at most half full, so an empty slot always comes.
    std::size_t Stelle(std::int32_t id, const std::vector<std::uint32_t>& index) const noexcept
    {
        const std::size_t maske = index.size() - 1;
        std::size_t i = static_cast<std::uint32_t>(id) & maske;
        while (index[i] != 0 && m_eintraege[index[i] - 1].first != id)
            i = (i + 1) & maske;
        return i;
    }
    // A power of two at least twice the entries.
    void Wachse(std::size_t groesse)
    {
        m_index.assign(groesse, 0u);
        for (std::size_t n = 0; n < m_anzahl; ++n)
            m_index[Stelle(m_eintraege[n].first, m_index)] = static_cast<std::uint32_t>(n + 1);
    }

    // The first m_anzahl are the map; the rest are slots kept by Leere.
    std::vector<value_type> m_eintraege;
    std::size_t m_anzahl = 0;
    // Position + 1 in m_eintraege; 0 is an empty slot.
    std::vector<std::uint32_t> m_index;
};

using Knotenkarte = Idkarte<BarriereKnoten>;

class Barrierebaum;

class BarriereStand {
public:
    // The root must be in the map.
    BarriereStand(Knotenkarte knoten, std::int32_t wurzel, std::int64_t nummer, std::int32_t fokus, bool gekuerzt);
    BarriereStand(const BarriereStand&) = delete;
    BarriereStand& operator=(const BarriereStand&) = delete;

    const Knotenkarte& Knoten() const noexcept { return m_knoten; }
    const BarriereKnoten& Wurzel() const noexcept { return *m_wurzel; }
    std::int64_t Nummer() const noexcept { return m_nummer; }
    std::int32_t Fokus() const noexcept { return m_fokus; }
    bool Gekuerzt() const noexcept { return m_gekuerzt; }
    const BarriereKnoten* Finde(std::int32_t id) const noexcept { return m_knoten.Find(id); }

private:
    // Takes the node map back for the next build once the last reader is gone.
    friend class Barrierebaum;

    Knotenkarte m_knoten;
    const BarriereKnoten* m_wurzel;
    std::int64_t m_nummer;
    std::int32_t m_fokus;
    bool m_gekuerzt;
};

// The table look-ups of the bridge over one snapshot; each
// ArgumentNullException for a missing snapshot or node.
class BarriereTabelle {
public:
    BarriereTabelle() = delete;

    static const BarriereKnoten* TabelleVon(const BarriereStand* stand, const BarriereKnoten* knoten);
    static const BarriereKnoten* Kopf(const BarriereStand* stand, const BarriereKnoten* zelle);
    static const BarriereKnoten* KopfDerSpalte(const BarriereStand* stand, const BarriereKnoten* tabelle,
        std::int32_t spalte);
    static const BarriereKnoten* Zeile(const BarriereStand* stand, const BarriereKnoten* tabelle, std::int32_t zeile);
    static const BarriereKnoten* Zelle(const BarriereStand* stand, const BarriereKnoten* tabelle, std::int32_t zeile,
        std::int32_t spalte);
};

// A UTF-8 text cut to at most grenze UTF-16 units, the last of them "…",
// never inside a surrogate pair.
std::string Begrenze(std::string_view text, std::int32_t grenze);

}
