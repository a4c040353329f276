/*
 * Holds a selection twice, as the set m_gewaehlt for lookups and as m_liste in the order of
 * selecting, and changes both in batches that hold as a whole or are undone. Clicks, keys and
 * calls from code run their body through Aktion, which opens a Stapel; the bodies work down to
 * Nimm and Lass, which change the sets and write the journal. Lass leaves the list entry in place
 * and notes the item in m_ausstehend; Verdichte drops such entries when the batch ends. Aktion
 * then raises m_geaendert with the net difference, or Zuruecknehmen walks the journal backwards.
 */
#include "ui/controls/items/Auswahlmodell.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/input/EingabeEreignis.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace Zerant::UI {

namespace {

// Runs one step of a rollback; a failure is reported and the walk goes on.
template <typename F>
void Einzeln(F&& schritt) noexcept
{
    try {
        schritt();
    } catch (...) {
        try {
            Anwendung::MeldeAusnahme(std::current_exception());
        } catch (...) {
            // A throwing report handler cannot stop the rollback.
        }
    }
}

}

// State of one open batch: the net lists for the event and the journal for the rollback. Whether
// m_stapel is set is also how Aktion recognises a nested call.
struct Auswahlmodell::Stapel {
    // One journal entry records how far its step got, so that a rollback undoes
    // exactly what happened, also when an item's hash or == threw halfway.
    struct Eintrag {
        Objekt element;
        // True for a step of Nimm, false for one of Lass; it picks the branch in Zuruecknehmen.
        bool genommen;
        // Take: it revived a pending entry instead of appending.
        bool belebt = false;
        // How far the step got: in or out of the selected set, out of or into
        // the pending set, appended to the list.
        bool mengeGeaendert = false;
        bool ausstehendGeaendert = false;
        bool angehaengt = false;
    };

    Liste neu;
    // Decides what counts; the list beside it only gives the order and may hold stale or repeated
    // entries until Schliesse.
    Menge neuMenge;
    Liste weg;
    Menge wegMenge;
    std::vector<Eintrag> journal;

    // A take and a let-go of one item in one batch cancel.
    static void Vermerke(const Objekt& element, Liste& liste, Menge& menge, Menge& gegen)
    {
        // Taking X and then letting it go finds X in neuMenge, erases it there and adds nothing to
        // weg. The entry left behind in neu is dropped by Schliesse.
        if (gegen.erase(element) > 0)
            return;
        if (menge.insert(element).second)
            liste.push_back(element);
    }
    // Entries still in the set, each once, in list order.
    static void Schliesse(Liste& liste, const Menge& menge)
    {
        // Each insert into the set also appended to the list, so the sizes agree only when
        // Vermerke erased nothing. After take, let go and take of X the list is [X, X] and the set
        // {X}: 2 against 1, and the loop keeps one.
        if (liste.size() == menge.size())
            return;
        Liste rest;
        Menge gesehen;
        for (const Objekt& e : liste) {
            if (menge.contains(e) && gesehen.insert(e).second)
                rest.push_back(e);
        }
        liste = std::move(rest);
    }
};

Auswahlmodell::Auswahlmodell(Anzahlfunktion anzahl, Elementfunktion element)
    : m_anzahl(std::move(anzahl))
    , m_element(std::move(element))
    , m_besitzer(AktuelleThreadId())
{
    if (!m_anzahl)
        throw ArgumentNullException("anzahl");
    if (!m_element)
        throw ArgumentNullException("element");
}

Auswahlmodell::~Auswahlmodell() = default;

void Auswahlmodell::Pruefe() const
{
    if (AktuelleThreadId() != m_besitzer)
        throw InvalidOperationException("Das Auswahlmodell gehört dem Thread, der es angelegt hat.");
}

bool Auswahlmodell::Gueltig(std::int32_t index) const
{
    return index >= 0 && index < m_anzahl();
}

// Runs the body as one batch, or as part of the batch already open. A nested call neither restores
// indexes nor raises the event; its exception travels on to the outermost call, which does the
// rollback.
template <typename F>
void Auswahlmodell::Aktion(F&& aktion)
{
    Pruefe();
    if (m_stapel) {
        aktion();
        return;
    }
    m_stapel = std::make_unique<Stapel>();
    // The journal does not cover the indexes; these copies bring them back after a failure.
    const std::int32_t aktuell = m_aktuell;
    const std::int32_t anker = m_anker;
    const std::int32_t zuletzt = m_zuletzt;
    try {
        aktion();
        Stapel::Schliesse(m_stapel->neu, m_stapel->neuMenge);
        Stapel::Schliesse(m_stapel->weg, m_stapel->wegMenge);
        // Last: it changes the list only once it cannot fail any more.
        Verdichte();
    } catch (...) {
        Zuruecknehmen();
        m_aktuell = aktuell;
        m_anker = anker;
        m_zuletzt = zuletzt;
        m_stapel.reset();
        // True from MeldeAusnahme ends the matter and the caller returns normally; false passes
        // the exception on. The rollback is finished in both cases.
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        return;
    }
    // Moved out before the event, so that a handler that changes the selection opens a batch of
    // its own instead of joining this finished one. The local pointer keeps both lists alive while
    // handlers read them.
    const std::unique_ptr<Stapel> stapel = std::move(m_stapel);
    if (!stapel->neu.empty() || !stapel->weg.empty())
        m_geaendert.Raise(stapel->neu, stapel->weg);
}

// Undoes the steps newest first. That order makes pop_back hit the right entry: when a take is
// undone, whatever was appended after it has already gone.
void Auswahlmodell::Zuruecknehmen() noexcept
{
    std::vector<Stapel::Eintrag>& journal = m_stapel->journal;
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        Stapel::Eintrag& e = *it;
        Einzeln([&] {
            if (!e.genommen) {
                if (e.mengeGeaendert)
                    m_gewaehlt.insert(e.element);
                if (e.ausstehendGeaendert)
                    m_ausstehend.erase(e.element);
                return;
            }
            if (e.angehaengt)
                m_liste.pop_back();
            if (e.ausstehendGeaendert)
                m_ausstehend.insert(e.element);
            if (e.mengeGeaendert)
                m_gewaehlt.erase(e.element);
        });
    }
    // An item that could not be put back into m_gewaehlt is still in m_ausstehend; its list entry
    // goes here, so that list and set agree.
    Einzeln([&] { Verdichte(); });
}

// Needs an open batch, since it writes to m_stapel. An item already selected keeps its place and
// stays out of the event; one let go earlier in the batch still has its list entry and is revived
// there.
void Auswahlmodell::Nimm(const Objekt& element)
{
    if (m_gewaehlt.contains(element))
        return;
    const bool belebt = m_ausstehend.contains(element);
    std::vector<Stapel::Eintrag>& journal = m_stapel->journal;
    // Journalled before the first change, with each flag set right after its change, so the entry
    // is exact wherever an exception strikes. It is reached by index because a growing vector
    // would invalidate a reference.
    journal.push_back(Stapel::Eintrag{element, true, belebt, false, false, false});
    const std::size_t i = journal.size() - 1;
    m_gewaehlt.insert(element);
    journal[i].mengeGeaendert = true;
    if (belebt) {
        m_ausstehend.erase(element);
        journal[i].ausstehendGeaendert = true;
    } else {
        m_liste.push_back(element);
        journal[i].angehaengt = true;
    }
    Stapel::Vermerke(element, m_stapel->neu, m_stapel->neuMenge, m_stapel->wegMenge);
}

// Counterpart of Nimm. Until Verdichte runs, the item is in m_ausstehend and m_liste but not in
// m_gewaehlt, so code that reads the list inside a batch has to ask m_gewaehlt as well.
void Auswahlmodell::Lass(const Objekt& element)
{
    if (!m_gewaehlt.contains(element))
        return;
    std::vector<Stapel::Eintrag>& journal = m_stapel->journal;
    journal.push_back(Stapel::Eintrag{element, false, false, false, false, false});
    const std::size_t i = journal.size() - 1;
    m_gewaehlt.erase(element);
    journal[i].mengeGeaendert = true;
    m_ausstehend.insert(element);
    journal[i].ausstehendGeaendert = true;
    Stapel::Vermerke(element, m_stapel->weg, m_stapel->wegMenge, m_stapel->neuMenge);
}

void Auswahlmodell::Setze(const Objekt& element, std::int32_t index)
{
    // Written before the early return, so that choosing the same item under another index still
    // updates it.
    m_zuletzt = index;
    if (m_gewaehlt.size() == 1 && m_gewaehlt.contains(element))
        return;
    // The range 0 to -1 is empty, so only the element is wanted.
    Ersetze(&element, 0, -1, false);
}

// Only taking an item moves m_zuletzt; letting one go leaves it as it was.
void Auswahlmodell::Schalte(const Objekt& element, std::int32_t index)
{
    if (m_gewaehlt.contains(element)) {
        Lass(element);
        return;
    }
    Nimm(element);
    m_zuletzt = index;
}

// Takes both ends in either order and includes them. A range has no single last item, hence the
// -1.
void Auswahlmodell::Bereich(std::int32_t a, std::int32_t b, bool behalte)
{
    Ersetze(nullptr, std::min(a, b), std::max(a, b), behalte);
    m_zuletzt = -1;
}

// Touches only what differs. With A, B, C selected and a range over B, C, D, Lass removes A, B and
// C keep their places, Nimm appends D, and the event carries D as new and A as gone.
void Auswahlmodell::Ersetze(const Objekt* element, std::int32_t von, std::int32_t bis, bool behalte)
{
    if (!behalte) {
        Menge gewollt;
        if (element)
            gewollt.insert(*element);
        for (std::int32_t i = von; i <= bis && i >= von; ++i)
            gewollt.insert(m_element(i));
        // Lass leaves the list as it is, so it can be walked directly.
        for (std::size_t k = 0; k < m_liste.size(); ++k) {
            const Objekt e = m_liste[k];
            if (m_gewaehlt.contains(e) && !gewollt.contains(e))
                Lass(e);
        }
    }
    if (element)
        Nimm(*element);
    for (std::int32_t i = von; i <= bis && i >= von; ++i)
        Nimm(m_element(i));
}

// Builds the filtered copy first; only the swap and the clear follow, and neither can throw.
void Auswahlmodell::Verdichte()
{
    if (m_ausstehend.empty())
        return;
    Liste rest;
    rest.reserve(m_liste.size());
    for (const Objekt& e : m_liste) {
        if (!m_ausstehend.contains(e))
            rest.push_back(e);
    }
    m_liste.swap(rest);
    m_ausstehend.clear();
}

void Auswahlmodell::SetModus(SelectionMode modus)
{
    if (static_cast<std::uint8_t>(modus) > 2)
        throw ArgumentOutOfRangeException("value");
    Pruefe();
    m_modus = modus;
    // Only a switch to Single with two or more selected items needs a batch; the item selected
    // first stays.
    if (modus != SelectionMode::Single || m_gewaehlt.size() <= 1)
        return;
    Aktion([&] {
        Verdichte();
        const Objekt erstes = m_liste.front();
        Setze(erstes, -1);
    });
}

void Auswahlmodell::Klicke(std::int32_t index, ModifierKeys modifikatoren)
{
    const bool ctrl = Hat(modifikatoren, ModifierKeys::Control);
    const bool shift = Hat(modifikatoren, ModifierKeys::Shift);
    Aktion([&] {
        if (!Gueltig(index))
            return;
        const Objekt element = m_element(index);
        // Settles both the range and whether the anchor moves. With the anchor at 3, Shift and a
        // click on 7 select 3 to 7; Shift and a click on 1 then select 1 to 3, because the anchor
        // stayed.
        const bool ankerStehtFest = m_modus == SelectionMode::Extended && shift && m_anker >= 0;
        switch (m_modus) {
        case SelectionMode::Single:
            if (ctrl && m_gewaehlt.contains(element))
                Lass(element);
            else
                Setze(element, index);
            break;
        case SelectionMode::Multiple:
            Schalte(element, index);
            break;
        case SelectionMode::Extended:
            if (ankerStehtFest)
                Bereich(m_anker, index, ctrl);
            else if (ctrl)
                Schalte(element, index);
            else
                Setze(element, index);
            break;
        }
        m_aktuell = index;
        if (!ankerStehtFest)
            m_anker = index;
    });
}

void Auswahlmodell::Navigiere(std::int32_t index, ModifierKeys modifikatoren)
{
    const bool ctrl = Hat(modifikatoren, ModifierKeys::Control);
    const bool shift = Hat(modifikatoren, ModifierKeys::Shift);
    Aktion([&] {
        const std::int32_t n = m_anzahl();
        if (n <= 0)
            return;
        // Clamped where a click would be ignored: with 5 items, 9 becomes 4. The test above is
        // needed because clamp requires a lower bound no greater than the upper.
        const std::int32_t i = std::clamp(index, 0, n - 1);
        m_aktuell = i;
        switch (m_modus) {
        case SelectionMode::Single:
            Setze(m_element(i), i);
            m_anker = i;
            break;
        case SelectionMode::Multiple:
            if (!shift)
                m_anker = i;
            break;
        // Control alone moves just m_aktuell, so that Leertaste can then toggle a distant item
        // without losing the rest.
        case SelectionMode::Extended:
            if (shift && m_anker >= 0) {
                Bereich(m_anker, i, ctrl);
            } else if (!ctrl) {
                Setze(m_element(i), i);
                m_anker = i;
            }
            break;
        }
    });
}

void Auswahlmodell::Leertaste(ModifierKeys modifikatoren)
{
    const bool ctrl = Hat(modifikatoren, ModifierKeys::Control);
    Aktion([&] {
        const std::int32_t i = m_aktuell;
        if (!Gueltig(i))
            return;
        const Objekt element = m_element(i);
        if (m_modus == SelectionMode::Multiple || (m_modus == SelectionMode::Extended && ctrl))
            Schalte(element, i);
        else
            Setze(element, i);
        m_anker = i;
    });
}

void Auswahlmodell::AlleAuswaehlen()
{
    Aktion([&] {
        const std::int32_t n = m_anzahl();
        if (m_modus == SelectionMode::Single || n <= 0)
            return;
        // Replacing instead of adding also lets go of selected items that the list no longer
        // contains.
        Ersetze(nullptr, 0, n - 1, false);
        m_zuletzt = -1;
    });
}

void Auswahlmodell::SetzeAktuell(std::int32_t index)
{
    Pruefe();
    m_aktuell = Gueltig(index) ? index : -1;
}

void Auswahlmodell::SetzeAnker(std::int32_t index)
{
    Pruefe();
    m_anker = Gueltig(index) ? index : -1;
}

void Auswahlmodell::Waehle(const Objekt& element, std::int32_t index)
{
    Aktion([&] { Setze(element, index); });
    // An index outside the list, such as the -1 that Fuege passes, leaves focus and anchor where
    // they are.
    if (Gueltig(index)) {
        m_aktuell = index;
        m_anker = index;
    }
}

void Auswahlmodell::Fuege(const Objekt& element)
{
    if (m_modus == SelectionMode::Single) {
        Waehle(element, -1);
        return;
    }
    Aktion([&] { Nimm(element); });
}

void Auswahlmodell::Entferne(const Objekt& element)
{
    Aktion([&] { Lass(element); });
}

void Auswahlmodell::Leere()
{
    Aktion([&] {
        for (std::size_t k = 0; k < m_liste.size(); ++k) {
            const Objekt e = m_liste[k];
            Lass(e);
        }
    });
}

// With position 2 and delta -3 the items 2 to 4 are gone: index 4 falls back to 1, just before the
// gap, and 6 becomes 3. An index of -1 lies before any position from 0 on and stays. The 64-bit
// sums cannot overflow before the clamp.
void Auswahlmodell::Verschiebe(std::int32_t position, std::int32_t delta)
{
    Pruefe();
    const auto schiebe = [&](std::int32_t& index) {
        if (index < position)
            return;
        const std::int64_t p = position;
        const std::int64_t d = delta;
        std::int64_t neu;
        if (d < 0 && index < p - d)
            neu = p - 1;
        else
            neu = index + d;
        index = static_cast<std::int32_t>(std::clamp<std::int64_t>(neu, -1, std::numeric_limits<std::int32_t>::max()));
    };
    schiebe(m_aktuell);
    schiebe(m_anker);
    schiebe(m_zuletzt);
}

// Moving 2 to 5 turns 2 into 5 and 3, 4, 5 into 2, 3, 4; moving 5 to 2 turns 5 into 2 and 2, 3, 4
// into 3, 4, 5.
void Auswahlmodell::VerschiebeEines(std::int32_t von, std::int32_t nach)
{
    Pruefe();
    const auto schiebe = [&](std::int32_t& index) {
        if (index < 0)
            return;
        if (index == von)
            index = nach;
        else if (von < nach && index > von && index <= nach)
            --index;
        else if (nach < von && index >= nach && index < von)
            ++index;
    };
    schiebe(m_aktuell);
    schiebe(m_anker);
    schiebe(m_zuletzt);
}

// For an empty list n - 1 is -1, which means none. m_zuletzt is dropped, not pulled back, since
// the item now at the end is not the one it named.
void Auswahlmodell::Begrenze()
{
    const std::int32_t n = m_anzahl();
    if (m_aktuell >= n)
        m_aktuell = n - 1;
    if (m_anker >= n)
        m_anker = n - 1;
    if (m_zuletzt >= n)
        m_zuletzt = -1;
}

// Has to run after the Lass calls of its batch, as it looks at what is left. It also steps in when
// nothing was selected before.
void Auswahlmodell::WaehleErsatz(const Ersatzfunktion& ersatz)
{
    if (!m_gewaehlt.empty() || !ersatz)
        return;
    const std::int32_t index = ersatz();
    if (Gueltig(index))
        Setze(m_element(index), index);
}

void Auswahlmodell::Bereinige(const Praedikat& nochDa, const Ersatzfunktion& ersatz)
{
    if (!nochDa)
        throw ArgumentNullException("nochDa");
    Aktion([&] {
        Begrenze();
        // Cleared before WaehleErsatz, whose Setze may give it a new value.
        m_zuletzt = -1;
        for (std::size_t k = 0; k < m_liste.size(); ++k) {
            const Objekt e = m_liste[k];
            if (m_gewaehlt.contains(e) && !nochDa(e))
                Lass(e);
        }
        WaehleErsatz(ersatz);
    });
}

// A null list leaves just the index limits and the replacement.
void Auswahlmodell::Bereinige(const Liste* geaenderte, const Praedikat& nochDa, const Ersatzfunktion& ersatz)
{
    if (!nochDa)
        throw ArgumentNullException("nochDa");
    Aktion([&] {
        Begrenze();
        if (geaenderte) {
            for (const Objekt& e : *geaenderte) {
                if (m_gewaehlt.contains(e) && !nochDa(e))
                    Lass(e);
            }
        }
        WaehleErsatz(ersatz);
    });
}

}
