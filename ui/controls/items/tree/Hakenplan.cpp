/*
 * Plans the check states of one operation without writing any of them. Explicit wishes enter
 * through Ausdruecklich. Weitergeben then carries each definite wish down to the descendants and
 * recomputes the affected ancestors from the deepest upwards. Both ways end in Setze, which keeps
 * the entries, their order, the change counters and a log in step. The log lets NeueAb tell what
 * changed since a given point. WeitergabeNeu drops the derived part, after which Weitergeben has
 * to run again to rebuild it.
 */
#include "ui/controls/items/tree/Hakenplan.h"

#include "ui/controls/items/tree/TreeView.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// Bounds both the stack of a descent and the length of an ancestor chain, so very deep or cyclic
// data cannot run on without end.
constexpr std::size_t kStapel = 1024;

}

// --- CheckRegelArgs ---

void CheckRegelArgs::Setze(const Objekt& knoten, Hakenzustand zustand)
{
    // The map holds the position in the vector, so a repeated request overwrites its entry and
    // keeps its place in the order.
    if (const auto it = m_hakenIndex.find(knoten); it != m_hakenIndex.end()) {
        Hakenwuensche[it->second].second = zustand;
        return;
    }
    m_hakenIndex.emplace(knoten, Hakenwuensche.size());
    Hakenwuensche.emplace_back(knoten, zustand);
}

void CheckRegelArgs::Sperre(const Objekt& knoten, std::optional<std::string> grund)
{
    if (const auto it = m_sperrIndex.find(knoten); it != m_sperrIndex.end()) {
        Sperrwuensche[it->second].second = std::move(grund);
        return;
    }
    m_sperrIndex.emplace(knoten, Sperrwuensche.size());
    Sperrwuensche.emplace_back(knoten, std::move(grund));
}

bool CheckRegelArgs::Entsperrt(const Objekt& knoten) const
{
    // An entry without a reason is an unlock request. If a later handler locks the same node with
    // a reason, the entry is replaced and this turns false again.
    const auto it = m_sperrIndex.find(knoten);
    return it != m_sperrIndex.end() && !Sperrwuensche[it->second].second.has_value();
}

// --- Hakenplan ---

const Hakenplan::Eintrag* Hakenplan::Finde(const Objekt& knoten) const
{
    const auto it = m_eintraege.find(knoten);
    return it == m_eintraege.end() ? nullptr : &it->second;
}

bool Hakenplan::Gesperrt(const Objekt& knoten) const
{
    return m_baum.LiesSperre(knoten).has_value() && !m_args.Entsperrt(knoten);
}

void Hakenplan::Setze(const Objekt& knoten, Hakenzustand alt, Hakenzustand neu, bool ausdruecklich)
{
    const auto it = m_eintraege.find(knoten);
    const bool gefunden = it != m_eintraege.end();
    const bool warAenderung = gefunden && it->second.Alt != it->second.Neu;
    if (!gefunden)
        m_reihenfolge.push_back(knoten);
    // The log takes the planned state before this step and the original state. Setting the same
    // state again is not logged, so NeueAb sees real transitions.
    if (!gefunden || it->second.Neu != neu)
        m_protokoll.push_back({knoten, gefunden ? it->second.Neu : alt, gefunden ? it->second.Alt : alt});
    m_eintraege[knoten] = {ausdruecklich, alt, neu};
    // Counts the step from changed to unchanged and back. A node planned false to true adds 1;
    // setting it back to false afterwards takes that 1 away.
    const std::int32_t delta = (alt != neu ? 1 : 0) - (warAenderung ? 1 : 0);
    m_aenderungszahl += delta;
    if (m_ausloeser.contains(knoten))
        m_ausloeseraenderungen += delta;
}

bool Hakenplan::Ausdruecklich(const Objekt& knoten, Hakenzustand alt, Hakenzustand neu, bool ausloeser)
{
    if (ausloeser)
        m_ausloeser.insert(knoten);
    // The wish is kept apart from the entry, because NachOben may overwrite the state of an
    // explicit ancestor. WeitergabeNeu restores it from here.
    m_wuensche[knoten] = neu;
    const Eintrag* e = Finde(knoten);
    if (e && e->Ausdruecklich && e->Neu == neu)
        return false;
    Setze(knoten, e ? e->Alt : alt, neu, true);
    return true;
}

bool Hakenplan::Abgeleitet(const Objekt& knoten, Hakenzustand alt, Hakenzustand neu, std::int32_t grenze)
{
    // A node already in the plan is updated without asking the limit; only a new derived change is
    // tested. With a limit of 2, the third one returns false.
    if (const Eintrag* e = Finde(knoten)) {
        if (e->Neu != neu)
            Setze(knoten, e->Alt, neu, e->Ausdruecklich);
        return true;
    }
    if (alt == neu)
        return true;
    if (Folgeaenderungen() >= grenze)
        return false;
    Setze(knoten, alt, neu, false);
    return true;
}

bool Hakenplan::Weitergeben(std::int32_t grenze, const Knotenmenge* markiert, const Knotenmenge* auslassen)
{
    // The count is fixed before the loop because Absteigen appends derived nodes to m_reihenfolge.
    // The node is copied for the same reason: the vector may reallocate.
    const std::size_t n = m_reihenfolge.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Objekt knoten = m_reihenfolge[i];
        const Eintrag* e = Finde(knoten);
        // An indeterminate wish has no value to hand down, so it affects the ancestors alone.
        if (!e || !e->Ausdruecklich || !e->Neu)
            continue;
        const bool v = *e->Neu;
        if (Gesperrt(knoten) && !m_ausloeser.contains(knoten))
            continue;
        // Later rounds call this again; a node that has already gone down with the same value is
        // skipped.
        if (const auto it = m_abgestiegen.find(knoten); it != m_abgestiegen.end() && it->second == v)
            continue;
        m_abgestiegen[knoten] = v;
        if (!Absteigen(knoten, v, grenze))
            return false;
    }
    return NachOben(grenze, markiert, auslassen);
}

bool Hakenplan::Absteigen(const Objekt& knoten, bool wert, std::int32_t grenze)
{
    struct Rahmen {
        Objekt knoten;
        std::int32_t naechstes;
        std::int32_t anzahl;
    };
    Knotenmenge& besucht = wert ? m_besuchtWahr : m_besuchtFalsch;
    Knotenmenge& anderes = wert ? m_besuchtFalsch : m_besuchtWahr;
    std::vector<Rahmen> stapel;
    stapel.push_back({knoten, 0, m_baum.Anzahl(knoten)});
    while (!stapel.empty()) {
        Rahmen r = std::move(stapel.back());
        stapel.pop_back();
        if (r.naechstes >= r.anzahl)
            continue;
        // The parent goes back with its index advanced before the child is pushed, so the walk
        // returns to the next sibling once the child's subtree is done.
        stapel.push_back({r.knoten, r.naechstes + 1, r.anzahl});
        const Objekt kind = m_baum.Kind(r.knoten, r.naechstes);
        if (!kind.HatWert())
            continue;
        // An explicit child keeps its own state, and its subtree is covered by its own descent in
        // Weitergeben.
        if (const Eintrag* e = Finde(kind); e && e->Ausdruecklich)
            continue;
        if (Gesperrt(kind)) {
            // The locked child keeps its state and may now differ from its siblings, so NachOben
            // has to recompute this parent.
            m_blockiert.insert(r.knoten);
            continue;
        }
        if (!besucht.insert(kind).second || stapel.size() >= kStapel)
            continue;
        // A wish flipped back within one operation must be able to derive
        // this node again the other way.
        anderes.erase(kind);
        if (!Abgeleitet(kind, m_baum.LiesHaken(kind), wert, grenze))
            return false;
        stapel.push_back({kind, 0, m_baum.Anzahl(kind)});
    }
    return true;
}

void Hakenplan::Sammle(const Objekt& start, bool markiere, Knotenkarte<std::int32_t>& tiefen, Knotenmenge& markierte)
{
    std::vector<Objekt> kette;
    Objekt knoten = start;
    while (knoten.HatWert() && !tiefen.contains(knoten) && kette.size() < kStapel) {
        kette.push_back(knoten);
        knoten = m_baum.ElternVon(knoten);
    }
    if (!kette.empty()) {
        // Depths count on from the known ancestor, or from 0 at a root. If the chain holds C, B, A
        // and A is a root, they get 2, 1 and 0.
        const auto oben = knoten.HatWert() ? tiefen.find(knoten) : tiefen.end();
        std::int32_t tiefe = oben != tiefen.end() ? oben->second + 1 : 0;
        for (auto it = kette.rbegin(); it != kette.rend(); ++it)
            tiefen.emplace(*it, tiefe++);
    }
    if (markiere) {
        // Marks the ancestors up to the first one already marked, as those above it were marked
        // then.
        for (Objekt k = start; k.HatWert() && markierte.insert(k).second; k = m_baum.ElternVon(k)) {
        }
    }
}

bool Hakenplan::NachOben(std::int32_t grenze, const Knotenmenge* markiert, const Knotenmenge* auslassen)
{
    Knotenkarte<std::int32_t> tiefen;
    Knotenmenge markierte;
    const std::vector<Objekt> reihenfolge = m_reihenfolge;
    for (const Objekt& knoten : reihenfolge)
        if (const Eintrag* e = Finde(knoten); e && e->Ausdruecklich)
            Sammle(m_baum.ElternVon(knoten), false, tiefen, markierte);
    for (const Objekt& knoten : std::vector<Objekt>(m_blockiert.begin(), m_blockiert.end()))
        Sammle(knoten, false, tiefen, markierte);
    if (markiert)
        for (const Objekt& knoten : *markiert)
            Sammle(m_baum.ElternVon(knoten), true, tiefen, markierte);

    std::vector<std::pair<Objekt, std::int32_t>> folge(tiefen.begin(), tiefen.end());
    // Deepest first, so that the planned states of children are final when their parent reads
    // them.
    std::stable_sort(folge.begin(), folge.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [knoten, tiefe] : folge) {
        if (auslassen && auslassen->contains(knoten))
            continue;
        const Eintrag* e = Finde(knoten);
        // An explicit ancestor keeps its wish unless a changed node below it has marked it for
        // recomputing.
        if (e && e->Ausdruecklich && !markierte.contains(knoten))
            continue;
        if (Gesperrt(knoten))
            continue;
        const std::int32_t n = m_baum.Anzahl(knoten);
        if (n == 0)
            continue;
        bool wahr = false;
        bool falsch = false;
        for (std::int32_t i = 0; i < n && !(wahr && falsch); ++i) {
            const Objekt kind = m_baum.Kind(knoten, i);
            if (!kind.HatWert())
                continue;
            const Eintrag* k = Finde(kind);
            const Hakenzustand z = k ? k->Neu : m_baum.LiesHaken(kind);
            if (!z) {
                // One indeterminate child settles the result, and setting both flags ends the
                // loop.
                wahr = falsch = true;
            } else if (*z) {
                wahr = true;
            } else {
                falsch = true;
            }
        }
        const Hakenzustand neu = wahr && falsch ? Hakenzustand() : Hakenzustand(wahr);
        e = Finde(knoten);
        if (!Abgeleitet(knoten, e ? e->Alt : m_baum.LiesHaken(knoten), neu, grenze))
            return false;
    }
    return true;
}

void Hakenplan::WeitergabeNeu()
{
    m_abgestiegen.clear();
    m_besuchtWahr.clear();
    m_besuchtFalsch.clear();
    m_blockiert.clear();
    std::vector<Objekt> bleibt;
    const std::vector<Objekt> reihenfolge = std::move(m_reihenfolge);
    m_reihenfolge.clear();
    for (const Objekt& knoten : reihenfolge) {
        const auto it = m_eintraege.find(knoten);
        if (it == m_eintraege.end())
            continue;
        if (it->second.Ausdruecklich) {
            m_reihenfolge.push_back(knoten);
            // The node already has an entry, so Setze does not append it to m_reihenfolge a second
            // time.
            if (const auto w = m_wuensche.find(knoten); w != m_wuensche.end() && w->second != it->second.Neu)
                Setze(knoten, it->second.Alt, w->second, true);
            continue;
        }
        // The drop is logged as a return to the original state, so NeueAb reports it unless the
        // rebuild derives the same state again.
        m_protokoll.push_back({knoten, it->second.Neu, it->second.Alt});
        if (it->second.Alt != it->second.Neu)
            --m_aenderungszahl;
        m_eintraege.erase(it);
    }
}

std::vector<Hakenaenderung> Hakenplan::Aenderungen() const
{
    std::vector<Hakenaenderung> aus;
    aus.reserve(static_cast<std::size_t>(std::max(0, m_aenderungszahl)));
    for (const Objekt& knoten : m_reihenfolge)
        if (const Eintrag* e = Finde(knoten); e && e->Alt != e->Neu)
            aus.push_back({knoten, e->Alt, e->Neu});
    return aus;
}

std::vector<Hakenaenderung> Hakenplan::NeueAb(std::size_t start) const
{
    std::vector<Hakenaenderung> aus;
    Knotenmenge gesehen;
    for (std::size_t i = start; i < m_protokoll.size(); ++i) {
        const Aufzeichnung& a = m_protokoll[i];
        // The first record of a node since start holds its state at that point. A node that went
        // from false to true and back in between is therefore left out.
        if (!gesehen.insert(a.knoten).second)
            continue;
        const Eintrag* e = Finde(a.knoten);
        const Hakenzustand jetzt = e ? e->Neu : a.alt;
        if (jetzt != a.vorher)
            aus.push_back({a.knoten, a.alt, jetzt});
    }
    return aus;
}

}
