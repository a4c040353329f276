#pragma once
// A sequence with logarithmic access, insertion and removal at any index: a
// B+ tree whose inner nodes count the elements below each child. Leaves hold
// up to kBlatt elements side by side, so a change moves at most one leaf's
// elements and the walk down touches a few cache lines per level, where a
// vector would move its whole tail.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace Zerant {

template <typename T, std::size_t kBlatt = 128, std::size_t kAeste = 64>
class Indexfolge {
    static_assert(kBlatt >= 8 && kAeste >= 8, "Knoten brauchen Platz zum Teilen");
    // Every node below the root holds at least a quarter of its room, at
    // least two entries, so no tree of size_t elements is deeper.
    static constexpr std::size_t kTiefe = 64;
    struct Knoten;

public:
    Indexfolge() = default;
    // Packs the elements into leaves in one pass.
    explicit Indexfolge(std::vector<T> werte)
    {
        Aufbau aufbau;
        for (T& wert : werte)
            aufbau.push_back(std::move(wert));
        *this = std::move(aufbau).Fertig();
    }
    Indexfolge(Indexfolge&&) noexcept = default;
    Indexfolge& operator=(Indexfolge&&) noexcept = default;
    Indexfolge(const Indexfolge&) = delete;
    Indexfolge& operator=(const Indexfolge&) = delete;

    // Appends to full leaves and builds the inner nodes at the end: a long
    // sequence read in one go takes no more room than its elements need.
    class Aufbau {
    public:
        void push_back(T wert)
        {
            if (m_blaetter.empty() || m_blaetter.back()->werte.size() == kBlatt)
                m_blaetter.push_back(NeuesBlatt());
            m_blaetter.back()->werte.push_back(std::move(wert));
            ++m_anzahl;
        }
        std::size_t size() const noexcept { return m_anzahl; }

        Indexfolge Fertig() &&
        {
            Indexfolge folge;
            folge.m_anzahl = m_anzahl;
            if (m_blaetter.empty())
                return folge;
            std::vector<std::unique_ptr<Knoten>> ebene = std::move(m_blaetter);
            // Only the last leaf can be short; it shares with the one before.
            if (ebene.size() > 1 && Knapp(*ebene.back())) {
                auto eltern = NeuerAst();
                for (std::size_t i = ebene.size() - 2; i < ebene.size(); ++i) {
                    eltern->anzahlen.push_back(ebene[i]->werte.size());
                    eltern->kinder.push_back(std::move(ebene[i]));
                }
                Ausgleiche(*eltern, 0);
                ebene.resize(ebene.size() - 2);
                for (auto& kind : eltern->kinder)
                    ebene.push_back(std::move(kind));
            }
            while (ebene.size() > 1) {
                // Spread evenly, so that no inner node but the root is short.
                std::vector<std::unique_ptr<Knoten>> oben;
                const std::size_t stuecke = (ebene.size() + kAeste - 1) / kAeste;
                for (std::size_t s = 0, von = 0; s < stuecke; ++s) {
                    const std::size_t bis = ebene.size() * (s + 1) / stuecke;
                    std::unique_ptr<Knoten> ast = NeuerAst();
                    for (std::size_t i = von; i < bis; ++i) {
                        ast->anzahlen.push_back(Summe(*ebene[i]));
                        ast->kinder.push_back(std::move(ebene[i]));
                    }
                    oben.push_back(std::move(ast));
                    von = bis;
                }
                ebene = std::move(oben);
            }
            folge.m_wurzel = std::move(ebene.front());
            return folge;
        }

    private:
        std::vector<std::unique_ptr<Knoten>> m_blaetter;
        std::size_t m_anzahl = 0;
    };

    std::size_t size() const noexcept { return m_anzahl; }
    bool empty() const noexcept { return m_anzahl == 0; }

    // Index below size().
    const T& operator[](std::size_t index) const { return Finde(index); }
    T& operator[](std::size_t index) { return const_cast<T&>(Finde(index)); }

    // Index at most size().
    void insert(std::size_t index, T wert)
    {
        assert(index <= m_anzahl);
        if (!m_wurzel)
            m_wurzel = NeuesBlatt();
        if (Voll(*m_wurzel)) {
            std::unique_ptr<Knoten> wurzel = NeuerAst();
            wurzel->anzahlen.push_back(m_anzahl);
            wurzel->kinder.push_back(std::move(m_wurzel));
            Teile(*wurzel, 0);
            m_wurzel = std::move(wurzel);
        }
        // The counts on the way down grow only once nothing can fail any more.
        std::array<std::size_t*, kTiefe> weg{};
        std::size_t tiefe = 0;
        Knoten* k = m_wurzel.get();
        std::size_t gesamt = m_anzahl;
        while (!k->blatt) {
            std::size_t c = Kind(*k, index, gesamt, true);
            if (Voll(*k->kinder[c])) {
                Teile(*k, c);
                if (index > k->anzahlen[c]) {
                    index -= k->anzahlen[c];
                    ++c;
                }
            }
            gesamt = k->anzahlen[c];
            weg[tiefe++] = &k->anzahlen[c];
            k = k->kinder[c].get();
        }
        k->werte.insert(k->werte.begin() + static_cast<std::ptrdiff_t>(index), std::move(wert));
        for (std::size_t i = 0; i < tiefe; ++i)
            ++*weg[i];
        ++m_anzahl;
    }
    void push_back(T wert) { insert(m_anzahl, std::move(wert)); }

    // Removes the element at an index below size() and hands it back.
    T Nimm(std::size_t index)
    {
        assert(index < m_anzahl);
        T wert = Nimm(*m_wurzel, index, m_anzahl);
        --m_anzahl;
        if (m_anzahl == 0)
            m_wurzel.reset();
        while (m_wurzel && !m_wurzel->blatt && m_wurzel->kinder.size() == 1) {
            std::unique_ptr<Knoten> kind = std::move(m_wurzel->kinder.front());
            m_wurzel = std::move(kind);
        }
        return wert;
    }
    void erase(std::size_t index) { Nimm(index); }

    void clear() noexcept
    {
        m_wurzel.reset();
        m_anzahl = 0;
    }

    // The first index whose element passes, size() for none; in order.
    template <typename F>
    std::size_t FindeErstes(F&& passt) const
    {
        std::size_t basis = 0;
        if (m_wurzel && Suche(*m_wurzel, passt, basis))
            return basis;
        return m_anzahl;
    }
    // Calls f for every element in order.
    template <typename F>
    void FuerJedes(F&& f) const
    {
        FindeErstes([&](const T& wert) {
            f(wert);
            return false;
        });
    }

    // Tree height, 0 when empty: for tests.
    std::size_t Hoehe() const noexcept
    {
        std::size_t h = 0;
        for (const Knoten* k = m_wurzel.get(); k; k = k->blatt ? nullptr : k->kinder.front().get())
            ++h;
        return h;
    }

private:
    struct Knoten {
        explicit Knoten(bool b)
            : blatt(b)
        {
        }
        bool blatt;
        // Leaf: the elements.
        std::vector<T> werte;
        // Inner node: the children and how many elements each holds.
        std::vector<std::unique_ptr<Knoten>> kinder;
        std::vector<std::size_t> anzahlen;
    };

    static std::unique_ptr<Knoten> NeuesBlatt()
    {
        auto k = std::make_unique<Knoten>(true);
        k->werte.reserve(kBlatt);
        return k;
    }
    static std::unique_ptr<Knoten> NeuerAst()
    {
        auto k = std::make_unique<Knoten>(false);
        k->kinder.reserve(kAeste);
        k->anzahlen.reserve(kAeste);
        return k;
    }
    static std::size_t Breite(const Knoten& k) noexcept { return k.blatt ? k.werte.size() : k.kinder.size(); }
    static bool Voll(const Knoten& k) noexcept { return Breite(k) >= (k.blatt ? kBlatt : kAeste); }
    static bool Knapp(const Knoten& k) noexcept { return Breite(k) < (k.blatt ? kBlatt : kAeste) / 4; }
    static std::size_t Summe(const Knoten& k) noexcept
    {
        if (k.blatt)
            return k.werte.size();
        std::size_t s = 0;
        for (std::size_t a : k.anzahlen)
            s += a;
        return s;
    }

    // The child holding the index, which becomes relative to it; gesamt is
    // what k holds. Inserting, an index at a child's end may stay in that
    // child. The scan starts at the nearer end.
    static std::size_t Kind(const Knoten& k, std::size_t& index, std::size_t gesamt, bool amEnde) noexcept
    {
        const std::size_t letztes = k.kinder.size() - 1;
        if (index * 2 > gesamt) {
            std::size_t c = letztes;
            std::size_t start = gesamt - k.anzahlen[c];
            while (c > 0 && (amEnde ? index <= start : index < start)) {
                --c;
                start -= k.anzahlen[c];
            }
            index -= start;
            return c;
        }
        std::size_t c = 0;
        while (c < letztes && (amEnde ? index > k.anzahlen[c] : index >= k.anzahlen[c])) {
            index -= k.anzahlen[c];
            ++c;
        }
        return c;
    }

    const T& Finde(std::size_t index) const
    {
        assert(index < m_anzahl);
        const Knoten* k = m_wurzel.get();
        std::size_t gesamt = m_anzahl;
        while (!k->blatt) {
            const std::size_t c = Kind(*k, index, gesamt, false);
            gesamt = k->anzahlen[c];
            k = k->kinder[c].get();
        }
        return k->werte[index];
    }

    // Splits the full child c of k into two halves.
    static void Teile(Knoten& k, std::size_t c)
    {
        Knoten& links = *k.kinder[c];
        std::unique_ptr<Knoten> rechts = links.blatt ? NeuesBlatt() : NeuerAst();
        const std::size_t haelfte = Breite(links) / 2;
        if (links.blatt) {
            std::move(links.werte.begin() + static_cast<std::ptrdiff_t>(haelfte), links.werte.end(),
                std::back_inserter(rechts->werte));
            links.werte.resize(haelfte);
        } else {
            Verschiebe(links, haelfte, links.kinder.size(), *rechts);
        }
        const std::size_t rechtsAnzahl = Summe(*rechts);
        k.anzahlen[c] -= rechtsAnzahl;
        k.kinder.insert(k.kinder.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(rechts));
        k.anzahlen.insert(k.anzahlen.begin() + static_cast<std::ptrdiff_t>(c) + 1, rechtsAnzahl);
    }

    // Appends the children [von, bis) of an inner node to another and drops
    // them from the first.
    static void Verschiebe(Knoten& quelle, std::size_t von, std::size_t bis, Knoten& ziel)
    {
        const auto a = static_cast<std::ptrdiff_t>(von);
        const auto b = static_cast<std::ptrdiff_t>(bis);
        std::move(quelle.kinder.begin() + a, quelle.kinder.begin() + b, std::back_inserter(ziel.kinder));
        ziel.anzahlen.insert(ziel.anzahlen.end(), quelle.anzahlen.begin() + a, quelle.anzahlen.begin() + b);
        quelle.kinder.erase(quelle.kinder.begin() + a, quelle.kinder.begin() + b);
        quelle.anzahlen.erase(quelle.anzahlen.begin() + a, quelle.anzahlen.begin() + b);
    }

    static T Nimm(Knoten& k, std::size_t index, std::size_t gesamt)
    {
        if (k.blatt) {
            const auto it = k.werte.begin() + static_cast<std::ptrdiff_t>(index);
            T wert = std::move(*it);
            k.werte.erase(it);
            return wert;
        }
        const std::size_t c = Kind(k, index, gesamt, false);
        T wert = Nimm(*k.kinder[c], index, k.anzahlen[c]);
        --k.anzahlen[c];
        if (Knapp(*k.kinder[c]) && k.kinder.size() > 1)
            Ausgleiche(k, c + 1 < k.kinder.size() ? c : c - 1);
        return wert;
    }

    // Joins children c and c + 1 of k when they fit in one node, else
    // shares their entries evenly between them.
    static void Ausgleiche(Knoten& k, std::size_t c)
    {
        Knoten& links = *k.kinder[c];
        Knoten& rechts = *k.kinder[c + 1];
        const std::size_t gesamt = Breite(links) + Breite(rechts);
        if (gesamt <= (links.blatt ? kBlatt : kAeste)) {
            if (links.blatt)
                std::move(rechts.werte.begin(), rechts.werte.end(), std::back_inserter(links.werte));
            else
                Verschiebe(rechts, 0, rechts.kinder.size(), links);
            k.anzahlen[c] += k.anzahlen[c + 1];
            k.kinder.erase(k.kinder.begin() + static_cast<std::ptrdiff_t>(c) + 1);
            k.anzahlen.erase(k.anzahlen.begin() + static_cast<std::ptrdiff_t>(c) + 1);
            return;
        }
        const std::size_t ziel = gesamt / 2;
        if (links.blatt) {
            if (links.werte.size() < ziel) {
                const auto n = static_cast<std::ptrdiff_t>(ziel - links.werte.size());
                std::move(rechts.werte.begin(), rechts.werte.begin() + n, std::back_inserter(links.werte));
                rechts.werte.erase(rechts.werte.begin(), rechts.werte.begin() + n);
            } else {
                const auto n = static_cast<std::ptrdiff_t>(links.werte.size() - ziel);
                rechts.werte.insert(rechts.werte.begin(), std::make_move_iterator(links.werte.end() - n),
                    std::make_move_iterator(links.werte.end()));
                links.werte.erase(links.werte.end() - n, links.werte.end());
            }
        } else if (links.kinder.size() < ziel) {
            Verschiebe(rechts, 0, ziel - links.kinder.size(), links);
        } else {
            const auto n = static_cast<std::ptrdiff_t>(links.kinder.size() - ziel);
            rechts.kinder.insert(rechts.kinder.begin(), std::make_move_iterator(links.kinder.end() - n),
                std::make_move_iterator(links.kinder.end()));
            rechts.anzahlen.insert(rechts.anzahlen.begin(), links.anzahlen.end() - n, links.anzahlen.end());
            links.kinder.erase(links.kinder.end() - n, links.kinder.end());
            links.anzahlen.erase(links.anzahlen.end() - n, links.anzahlen.end());
        }
        const std::size_t summe = k.anzahlen[c] + k.anzahlen[c + 1];
        k.anzahlen[c] = Summe(links);
        k.anzahlen[c + 1] = summe - k.anzahlen[c];
    }

    template <typename F>
    static bool Suche(const Knoten& k, F& passt, std::size_t& basis)
    {
        if (k.blatt) {
            for (const T& wert : k.werte) {
                if (passt(wert))
                    return true;
                ++basis;
            }
            return false;
        }
        for (const auto& kind : k.kinder) {
            if (Suche(*kind, passt, basis))
                return true;
        }
        return false;
    }

    std::unique_ptr<Knoten> m_wurzel;
    std::size_t m_anzahl = 0;
};

}
