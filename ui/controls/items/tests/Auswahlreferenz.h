/*
 * Provides an independent calculation of selection results and a driver that applies each
 * operation to it and to the model. In the reference, selection changes run as batches: the state
 * before is saved, items are marked as taken or let go, and the net change is worked out at the
 * end. Both sides read one shared vector, so after an insertion or removal the driver must shift
 * the indexes of both before anything else uses them. Items are identified by value, so equal
 * entries in the list are selected together.
 */
#pragma once
// Test-only: the selection rules written plainly over a list of (item,
// still selected) entries, with the event lists taken from the batch's
// first take and first let-go of each item. Items are small integers.
// Also drives a model and the reference by one operation byte stream.

#include "ui/controls/items/Auswahlmodell.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI::Test {

class Auswahlreferenz {
public:
    // Keeps a reference, not a copy: later edits of the list are seen at once, and the list must
    // outlive this object.
    explicit Auswahlreferenz(const std::vector<int>& liste)
        : m_liste(liste)
    {
    }

    SelectionMode Modus = SelectionMode::Single;
    // In all three index fields -1 means none.
    std::int32_t Aktuell = -1;
    std::int32_t Anker = -1;
    // The index the last single choice came from. Ranges and selecting everything set it to -1, as
    // no single index stands for them.
    std::int32_t Zuletzt = -1;
    // Result of the latest batch. An operation that runs no batch leaves the old lists standing,
    // so the driver clears them before each step.
    std::vector<int> Neu;
    std::vector<int> Weg;

    // Returns the items in the order they were taken, not in list order. Inside a batch, entries
    // already let go are skipped.
    std::vector<int> Auswahl() const
    {
        std::vector<int> v;
        for (const auto& [x, lebt] : m_eintraege) {
            if (lebt)
                v.push_back(x);
        }
        return v;
    }
    bool Gewaehlt(int x) const
    {
        return std::any_of(m_eintraege.begin(), m_eintraege.end(), [&](const auto& e) { return e.first == x && e.second; });
    }

    void SetModus(SelectionMode m)
    {
        Modus = m;
        if (m != SelectionMode::Single || Auswahl().size() <= 1)
            return;
        // The item selected first survives, so 4, 2, 5 becomes 4. Passing -1 says that no list
        // index was chosen.
        Stapel([&] { Setze(Auswahl().front(), -1); });
    }
    void Klicke(std::int32_t i, bool ctrl, bool shift)
    {
        Stapel([&] {
            // An index outside the list still counts as a batch, one that changes nothing and
            // leaves both event lists empty.
            if (!Gueltig(i))
                return;
            const int x = m_liste[static_cast<std::size_t>(i)];
            // Decided before the click alters Anker. Without an anchor, Shift has no effect and
            // the click falls through to toggling with Control or to plain choice.
            const bool fest = Modus == SelectionMode::Extended && shift && Anker >= 0;
            if (Modus == SelectionMode::Single)
                ctrl && Gewaehlt(x) ? Lass(x) : Setze(x, i);
            else if (Modus == SelectionMode::Multiple)
                Schalte(x, i);
            else if (fest)
                Bereich(Anker, i, ctrl);
            else if (ctrl)
                Schalte(x, i);
            else
                Setze(x, i);
            Aktuell = i;
            // A range leaves the anchor alone, so the next Shift+click spans from the same
            // starting point.
            if (!fest)
                Anker = i;
        });
    }
    void Navigiere(std::int32_t i, bool ctrl, bool shift)
    {
        Stapel([&] {
            const auto n = static_cast<std::int32_t>(m_liste.size());
            // Needed before the clamp, whose behaviour is undefined when the upper bound n - 1 is
            // below 0.
            if (n == 0)
                return;
            // Unlike a click, a move past either end is pulled back: with 12 entries, -1 becomes 0
            // and 12 becomes 11.
            i = std::clamp(i, 0, n - 1);
            Aktuell = i;
            const int x = m_liste[static_cast<std::size_t>(i)];
            if (Modus == SelectionMode::Single) {
                Setze(x, i);
                Anker = i;
            } else if (Modus == SelectionMode::Multiple) {
                // In Multiple mode moving never alters the selection; Shift merely holds the
                // anchor where it is.
                if (!shift)
                    Anker = i;
            } else if (shift && Anker >= 0) {
                Bereich(Anker, i, ctrl);
            } else if (!ctrl) {
                // With Control, and no range to draw, neither this branch nor the one above runs:
                // in Extended mode only Aktuell moves.
                Setze(x, i);
                Anker = i;
            }
        });
    }
    void Leertaste(bool ctrl)
    {
        Stapel([&] {
            const std::int32_t i = Aktuell;
            if (!Gueltig(i))
                return;
            const int x = m_liste[static_cast<std::size_t>(i)];
            // In Single mode Control makes no difference here, whereas a Control+click on the
            // selected item lets it go.
            if (Modus == SelectionMode::Multiple || (Modus == SelectionMode::Extended && ctrl))
                Schalte(x, i);
            else
                Setze(x, i);
            Anker = i;
        });
    }
    void AlleAuswaehlen()
    {
        Stapel([&] {
            if (Modus == SelectionMode::Single || m_liste.empty())
                return;
            // Items already selected keep their place and the rest follow in list order: over 2 0
            // 2 with 0 selected the result is 0, 2. Selected items missing from the list are let
            // go.
            Ersetze(std::nullopt, 0, static_cast<std::int32_t>(m_liste.size()) - 1, false);
            Zuletzt = -1;
        });
    }
    void Waehle(int x, std::int32_t i)
    {
        Stapel([&] { Setze(x, i); });
        // x need not be in the list. For an index outside it, Aktuell and Anker stay, while
        // Zuletzt has already taken i inside Setze.
        if (Gueltig(i))
            Aktuell = Anker = i;
    }
    void Fuege(int x)
    {
        // Waehle opens its own batch and so is called outside Stapel, which must not be nested.
        if (Modus == SelectionMode::Single)
            Waehle(x, -1);
        else
            Stapel([&] { Nimm(x); });
    }
    void Entferne(int x)
    {
        Stapel([&] { Lass(x); });
    }
    void Leere()
    {
        Stapel([&] {
            // Auswahl returns a copy, so marking entries inside the loop does not disturb it.
            for (int x : Auswahl())
                Lass(x);
        });
    }
    // Adjusts the indexes after d entries were inserted at p, or -d entries removed from p on.
    // With p = 3 and d = -1, index 3 becomes 2 and 4 becomes 3. Removing the first entry turns
    // index 0 into -1, and an index of -1 stays as it is because it is below p.
    void Verschiebe(std::int32_t p, std::int32_t d)
    {
        for (std::int32_t* i : {&Aktuell, &Anker, &Zuletzt}) {
            if (*i < p)
                continue;
            *i = d < 0 && *i < p - d ? p - 1 : *i + d;
        }
    }
    // Lets go of selected items no longer in the list: all of them, or only
    // the one given.
    void Bereinige(bool alle, std::optional<int> nur = std::nullopt)
    {
        Stapel([&] {
            const auto n = static_cast<std::int32_t>(m_liste.size());
            // An empty list gives n - 1 = -1, which is exactly the value for none.
            Aktuell = std::min(Aktuell, n - 1);
            Anker = std::min(Anker, n - 1);
            if (Zuletzt >= n || alle)
                Zuletzt = -1;
            for (int x : Auswahl()) {
                // An item counts as gone only when no equal entry is left: removing one 2 from 2 0
                // 2 keeps 2 selected.
                if ((!nur || x == *nur) && std::find(m_liste.begin(), m_liste.end(), x) == m_liste.end())
                    Lass(x);
            }
        });
    }

private:
    // Runs f and derives the net event lists. It is not re-entrant: an inner call would overwrite
    // m_vorher and both records of the outer one.
    template <typename F>
    void Stapel(F&& f)
    {
        m_vorher = Auswahl();
        m_ersteNahme.clear();
        m_erstesLassen.clear();
        f();
        // Entries let go are erased only after f, so an item taken again in the same batch is
        // revived in its old place.
        std::erase_if(m_eintraege, [](const auto& e) { return !e.second; });
        const auto enthalten = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
        Neu.clear();
        Weg.clear();
        // Comparing with the state before the batch drops round trips. Starting from 1, letting go
        // of 1, taking 2 and taking 1 again yields Neu = 2 and an empty Weg.
        for (int x : m_ersteNahme) {
            if (Gewaehlt(x) && !enthalten(m_vorher, x))
                Neu.push_back(x);
        }
        for (int x : m_erstesLassen) {
            if (!Gewaehlt(x) && enthalten(m_vorher, x))
                Weg.push_back(x);
        }
    }
    bool Gueltig(std::int32_t i) const { return i >= 0 && static_cast<std::size_t>(i) < m_liste.size(); }
    void Nimm(int x)
    {
        if (Gewaehlt(x))
            return;
        auto it = std::find_if(m_eintraege.begin(), m_eintraege.end(), [&](const auto& e) { return e.first == x; });
        if (it != m_eintraege.end())
            it->second = true;
        else
            m_eintraege.emplace_back(x, true);
        if (std::find(m_ersteNahme.begin(), m_ersteNahme.end(), x) == m_ersteNahme.end())
            m_ersteNahme.push_back(x);
    }
    void Lass(int x)
    {
        for (auto& e : m_eintraege) {
            if (e.first == x && e.second) {
                e.second = false;
                if (std::find(m_erstesLassen.begin(), m_erstesLassen.end(), x) == m_erstesLassen.end())
                    m_erstesLassen.push_back(x);
            }
        }
    }
    void Setze(int x, std::int32_t i)
    {
        // Set before the early return: over 2 0 2, a click on index 2 after index 0 changes
        // Zuletzt but not the selection.
        Zuletzt = i;
        if (Auswahl() == std::vector<int>{x})
            return;
        // The range 0 to -1 is empty, so x alone is wanted.
        Ersetze(x, 0, -1, false);
    }
    void Schalte(int x, std::int32_t i)
    {
        // Letting go leaves Zuletzt untouched; only taking an item records the index.
        if (Gewaehlt(x)) {
            Lass(x);
            return;
        }
        Nimm(x);
        Zuletzt = i;
    }
    void Bereich(std::int32_t a, std::int32_t b, bool behalte)
    {
        Ersetze(std::nullopt, std::min(a, b), std::max(a, b), behalte);
        Zuletzt = -1;
    }
    // Makes x and the entries von to bis selected, both ends included; the bounds must lie in the
    // list. Unwanted items go first and wanted ones are never let go, so they keep their place and
    // appear in no event. From 4, 2 with the range 2 3, item 4 goes and the result is 2, 3.
    void Ersetze(std::optional<int> x, std::int32_t von, std::int32_t bis, bool behalte)
    {
        if (!behalte) {
            std::vector<int> gewollt;
            if (x)
                gewollt.push_back(*x);
            for (std::int32_t i = von; i <= bis; ++i)
                gewollt.push_back(m_liste[static_cast<std::size_t>(i)]);
            for (int y : Auswahl()) {
                if (std::find(gewollt.begin(), gewollt.end(), y) == gewollt.end())
                    Lass(y);
            }
        }
        if (x)
            Nimm(*x);
        for (std::int32_t i = von; i <= bis; ++i)
            Nimm(m_liste[static_cast<std::size_t>(i)]);
    }

    const std::vector<int>& m_liste;
    // Each item has at most one entry; the flag is false only between being let go and the end of
    // the batch.
    std::vector<std::pair<int, bool>> m_eintraege;
    std::vector<int> m_vorher;
    std::vector<int> m_ersteNahme;
    std::vector<int> m_erstesLassen;
};

// A model and the reference over one list of small integers, driven by
// operation bytes; Schritt reports the first disagreement.
class Auswahlvergleich {
public:
    // The callbacks capture this, so an object of this class must stay where it was built; a
    // copy's model would still read the first object's list.
    Auswahlvergleich()
        : Modell([this] { return static_cast<std::int32_t>(Liste.size()); },
              [this](std::int32_t i) { return Objekt::Von(Liste.at(static_cast<std::size_t>(i))); })
        , Referenz(Liste)
    {
        Modell.Geaendert().Add([this](const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg) {
            m_neu = Zahlen(neu);
            m_weg = Zahlen(weg);
        });
    }

    // Declared ahead of Modell and Referenz because members are built in this order and both refer
    // to it.
    std::vector<int> Liste;
    Auswahlmodell Modell;
    Auswahlreferenz Referenz;

    // Uses up to three bytes; an empty string when both agree afterwards.
    std::string Schritt(std::uint8_t op, std::uint8_t a, std::uint8_t b)
    {
        // An operation without effect raises no event, so leftovers of the previous step would
        // look like one.
        m_neu.clear();
        m_weg.clear();
        Referenz.Neu.clear();
        Referenz.Weg.clear();
        const auto n = static_cast<std::int32_t>(Liste.size());
        // Ranges from -1 to n, so both neighbours just outside the list occur too. With n = 12, a
        // = 0 gives -1 and a = 13 gives 12.
        const std::int32_t index = static_cast<std::int32_t>(a % (n + 2)) - 1;
        const bool ctrl = (b & 1) != 0;
        const bool shift = (b & 2) != 0;
        // The 0x89 bits reach the model but not the reference, so a model that reacted to them
        // would disagree. Bit 0x01 comes along whenever ctrl is set.
        const auto mods = static_cast<ModifierKeys>((ctrl ? 2 : 0) | (shift ? 4 : 0) | (b & 0x89));
        // Clicks own three of the fourteen cases and moves two, so they occur more often than the
        // rest.
        switch (op % 14) {
        case 0:
        case 1:
        case 2:
            Modell.Klicke(index, mods);
            Referenz.Klicke(index, ctrl, shift);
            break;
        case 3:
        case 4:
            Modell.Navigiere(index, mods);
            Referenz.Navigiere(index, ctrl, shift);
            break;
        case 5:
            Modell.Leertaste(mods);
            Referenz.Leertaste(ctrl);
            break;
        case 6:
            Modell.AlleAuswaehlen();
            Referenz.AlleAuswaehlen();
            break;
        case 7: {
            const auto m = static_cast<SelectionMode>(a % 3);
            Modell.SetModus(m);
            Referenz.SetModus(m);
            break;
        }
        case 8:
            Modell.Waehle(Objekt::Von(static_cast<int>(b % 6)), index);
            Referenz.Waehle(b % 6, index);
            break;
        case 9:
            if (a & 1) {
                Modell.Fuege(Objekt::Von(static_cast<int>(b % 6)));
                Referenz.Fuege(b % 6);
            } else {
                Modell.Entferne(Objekt::Von(static_cast<int>(b % 6)));
                Referenz.Entferne(b % 6);
            }
            break;
        case 10:
            Modell.Leere();
            Referenz.Leere();
            break;
        case 11: {
            if (Liste.size() >= 40)
                break;
            // p may equal n, which appends.
            const std::int32_t p = a % (n + 1);
            Liste.insert(Liste.begin() + p, b % 6);
            Modell.Verschiebe(p, 1);
            Referenz.Verschiebe(p, 1);
            break;
        }
        case 12: {
            if (n == 0)
                break;
            const std::int32_t p = a % n;
            const int entfernt = Liste[static_cast<std::size_t>(p)];
            const Auswahlmodell::Liste weg{Objekt::Von(entfernt)};
            Liste.erase(Liste.begin() + p);
            Modell.Verschiebe(p, -1);
            Referenz.Verschiebe(p, -1);
            // The list is changed and the indexes shifted first, because cleaning limits them to
            // the new size. Only the removed item is offered, and it stays selected if Enthalten
            // finds an equal entry. The replacement -1 selects nothing.
            Modell.Bereinige(&weg, [this](const Objekt& o) { return Enthalten(o); }, [] { return -1; });
            Referenz.Bereinige(false, entfernt);
            break;
        }
        case 13:
            // Also clears items that cases 8 and 9 selected although the list never held them.
            Modell.Bereinige([this](const Objekt& o) { return Enthalten(o); }, [] { return -1; });
            Referenz.Bereinige(true);
            break;
        }
        return Vergleiche();
    }

private:
    static std::vector<int> Zahlen(const Auswahlmodell::Liste& l)
    {
        std::vector<int> v;
        for (const Objekt& o : l)
            v.push_back(*o.Als<int>());
        return v;
    }
    bool Enthalten(const Objekt& o) const
    {
        return std::find(Liste.begin(), Liste.end(), *o.Als<int>()) != Liste.end();
    }
    std::string Vergleiche()
    {
        // Runs before each comparison, so anything it changed in the visible state would be
        // reported as a disagreement.
        Modell.Verdichte();
        const std::vector<int> auswahl = Zahlen(Modell.Auswahl());
        if (auswahl != Referenz.Auswahl())
            return "Auswahl";
        if (Modell.AnzahlGewaehlt() != auswahl.size())
            return "Menge";
        // Every item is drawn modulo 6, so these six values cover all that can be selected.
        for (int x = 0; x < 6; ++x) {
            if (Modell.IstGewaehlt(Objekt::Von(x)) != Referenz.Gewaehlt(x))
                return "Menge " + std::to_string(x);
        }
        if (Modell.Aktuell() != Referenz.Aktuell || Modell.Anker() != Referenz.Anker
            || Modell.ZuletztGewaehlt() != Referenz.Zuletzt)
            return "Indexe";
        if (Modell.Modus() != Referenz.Modus)
            return "Modus";
        // The order inside the lists counts as well, since vectors compare element by element.
        if (m_neu != Referenz.Neu || m_weg != Referenz.Weg)
            return "Ereignis";
        return {};
    }

    std::vector<int> m_neu;
    std::vector<int> m_weg;
};

}
