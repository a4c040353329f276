#pragma once
// A sequence with logarithmic access, insertion and removal at any index: a
// B+ tree whose inner nodes count the elements below each child. Every node
// is one block: a leaf holds its elements side by side, an inner node its
// counts and then its children, so the walk down costs one cache miss per
// level and a change moves at most one leaf's elements. On a long list the
// nodes no longer stay in the cache; a leaf is kept to about a kilobyte, so
// that a change also moves only a few cache lines, where a vector would move
// its whole tail.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zerant {

namespace IndexfolgeDetail {
// About a kilobyte of elements per leaf, at least 16.
template <typename T>
inline constexpr std::size_t kBlatt = std::max<std::size_t>(16, 1024 / sizeof(T));
}

template <typename T, std::size_t kBlatt = IndexfolgeDetail::kBlatt<T>, std::size_t kAeste = 64>
class Indexfolge {
    static_assert(kBlatt >= 8 && kAeste >= 8, "Knoten brauchen Platz zum Teilen");
    // Elements shift inside a leaf; a shift that could fail halfway would
    // leave a hole.
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>,
        "Elemente müssen ohne Ausnahme verschiebbar sein");
    // Every node below the root holds at least a quarter of its room, at
    // least two entries, so no tree of size_t elements is deeper.
    static constexpr std::size_t kTiefe = 64;
    struct Knoten;
    struct Blatt;
    struct Ast;
    struct Loescher {
        void operator()(Knoten* k) const noexcept;
    };
    using Zeiger = std::unique_ptr<Knoten, Loescher>;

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
            if (m_blaetter.empty() || m_blaetter.back()->breite == kBlatt)
                m_blaetter.push_back(Zeiger(new Blatt));
            Blatt& blatt = static_cast<Blatt&>(*m_blaetter.back());
            new (blatt.Werte() + blatt.breite) T(std::move(wert));
            ++blatt.breite;
            ++m_anzahl;
        }
        std::size_t size() const noexcept { return m_anzahl; }

        Indexfolge Fertig() &&
        {
            Indexfolge folge;
            folge.m_anzahl = m_anzahl;
            if (m_blaetter.empty())
                return folge;
            std::vector<Zeiger> ebene = std::move(m_blaetter);
            // Only the last leaf can be short; it shares with the one before.
            if (ebene.size() > 1 && Knapp(*ebene.back())) {
                Ast eltern;
                for (std::size_t i = ebene.size() - 2; i < ebene.size(); ++i)
                    eltern.Haenge(std::move(ebene[i]));
                Ausgleiche(eltern, 0);
                ebene.resize(ebene.size() - 2);
                for (std::size_t i = 0; i < eltern.breite; ++i)
                    ebene.push_back(Zeiger(eltern.kinder[i]));
                eltern.breite = 0;
            }
            while (ebene.size() > 1) {
                // Spread evenly, so that no inner node but the root is short.
                std::vector<Zeiger> oben;
                const std::size_t stuecke = (ebene.size() + kAeste - 1) / kAeste;
                for (std::size_t s = 0, von = 0; s < stuecke; ++s) {
                    const std::size_t bis = ebene.size() * (s + 1) / stuecke;
                    auto ast = std::make_unique<Ast>();
                    for (std::size_t i = von; i < bis; ++i)
                        ast->Haenge(std::move(ebene[i]));
                    oben.push_back(Zeiger(ast.release()));
                    von = bis;
                }
                ebene = std::move(oben);
            }
            folge.m_wurzel = std::move(ebene.front());
            return folge;
        }

    private:
        std::vector<Zeiger> m_blaetter;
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
            m_wurzel.reset(new Blatt);
        if (Voll(*m_wurzel)) {
            auto wurzel = std::make_unique<Ast>();
            wurzel->Haenge(std::move(m_wurzel));
            try {
                Teile(*wurzel, 0);
            } catch (...) {
                m_wurzel.reset(wurzel->kinder[0]);
                wurzel->breite = 0;
                throw;
            }
            m_wurzel.reset(wurzel.release());
        }
        // The counts on the way down grow only once nothing can fail any more.
        std::size_t* weg[kTiefe];
        std::size_t tiefe = 0;
        Knoten* k = m_wurzel.get();
        std::size_t gesamt = m_anzahl;
        while (!k->blatt) {
            Ast& ast = static_cast<Ast&>(*k);
            std::size_t c = Kind(ast, index, gesamt, true);
            Hole(ast.kinder[c]);
            if (Voll(*ast.kinder[c])) {
                Teile(ast, c);
                if (index > ast.anzahlen[c]) {
                    index -= ast.anzahlen[c];
                    ++c;
                }
            }
            gesamt = ast.anzahlen[c];
            weg[tiefe++] = &ast.anzahlen[c];
            k = ast.kinder[c];
        }
        static_cast<Blatt&>(*k).Setze(index, std::move(wert));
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
        while (m_wurzel && !m_wurzel->blatt && m_wurzel->breite == 1) {
            Ast& ast = static_cast<Ast&>(*m_wurzel);
            Zeiger kind(ast.kinder[0]);
            ast.breite = 0;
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
        for (const Knoten* k = m_wurzel.get(); k; k = k->blatt ? nullptr : static_cast<const Ast*>(k)->kinder[0])
            ++h;
        return h;
    }

private:
    struct Knoten {
        explicit Knoten(bool b) noexcept
            : blatt(b)
        {
        }
        const bool blatt;
        // Elements of a leaf, children of an inner node.
        std::size_t breite = 0;
    };

    struct Blatt : Knoten {
        Blatt() noexcept
            : Knoten(true)
        {
        }
        ~Blatt() { std::destroy_n(Werte(), this->breite); }
        Blatt(const Blatt&) = delete;
        Blatt& operator=(const Blatt&) = delete;

        T* Werte() noexcept { return std::launder(reinterpret_cast<T*>(speicher)); }
        const T* Werte() const noexcept { return std::launder(reinterpret_cast<const T*>(speicher)); }

        void Setze(std::size_t i, T&& wert) noexcept
        {
            T* p = Werte();
            const std::size_t n = this->breite;
            if (i == n) {
                new (p + n) T(std::move(wert));
            } else {
                new (p + n) T(std::move(p[n - 1]));
                std::move_backward(p + i, p + n - 1, p + n);
                p[i] = std::move(wert);
            }
            ++this->breite;
        }
        T Nimm(std::size_t i) noexcept
        {
            T* p = Werte();
            T wert = std::move(p[i]);
            std::move(p + i + 1, p + this->breite, p + i);
            std::destroy_at(p + --this->breite);
            return wert;
        }
        // Moves the elements from von on to the end of another leaf.
        void Gib(std::size_t von, Blatt& ziel) noexcept
        {
            T* p = Werte();
            std::uninitialized_move(p + von, p + this->breite, ziel.Werte() + ziel.breite);
            std::destroy(p + von, p + this->breite);
            ziel.breite += this->breite - von;
            this->breite = von;
        }
        // Moves the first n elements to the end of another leaf.
        void GibVorne(std::size_t n, Blatt& ziel) noexcept
        {
            T* p = Werte();
            std::uninitialized_move(p, p + n, ziel.Werte() + ziel.breite);
            ziel.breite += n;
            std::move(p + n, p + this->breite, p);
            std::destroy(p + this->breite - n, p + this->breite);
            this->breite -= n;
        }
        // Moves the last n elements to the front of another leaf.
        void GibHinten(std::size_t n, Blatt& ziel) noexcept
        {
            T* z = ziel.Werte();
            for (std::size_t j = ziel.breite; j-- > 0;) {
                new (z + j + n) T(std::move(z[j]));
                std::destroy_at(z + j);
            }
            T* p = Werte();
            std::uninitialized_move(p + this->breite - n, p + this->breite, z);
            std::destroy(p + this->breite - n, p + this->breite);
            ziel.breite += n;
            this->breite -= n;
        }

        alignas(T) std::byte speicher[kBlatt * sizeof(T)];
    };

    struct Ast : Knoten {
        Ast() noexcept
            : Knoten(false)
        {
        }
        ~Ast()
        {
            for (std::size_t i = 0; i < this->breite; ++i)
                Loescher()(kinder[i]);
        }
        Ast(const Ast&) = delete;
        Ast& operator=(const Ast&) = delete;

        void Haenge(Zeiger kind) noexcept
        {
            anzahlen[this->breite] = Summe(*kind);
            kinder[this->breite++] = kind.release();
        }
        // Makes room at c for n children.
        void Oeffne(std::size_t c, std::size_t n) noexcept
        {
            std::copy_backward(anzahlen + c, anzahlen + this->breite, anzahlen + this->breite + n);
            std::copy_backward(kinder + c, kinder + this->breite, kinder + this->breite + n);
            this->breite += n;
        }
        // Closes the gap of n children at c.
        void Schliesse(std::size_t c, std::size_t n) noexcept
        {
            std::copy(anzahlen + c + n, anzahlen + this->breite, anzahlen + c);
            std::copy(kinder + c + n, kinder + this->breite, kinder + c);
            this->breite -= n;
        }
        // Moves children [von, von + n) to another node at position an.
        void Gib(std::size_t von, std::size_t n, Ast& ziel, std::size_t an) noexcept
        {
            ziel.Oeffne(an, n);
            std::copy(anzahlen + von, anzahlen + von + n, ziel.anzahlen + an);
            std::copy(kinder + von, kinder + von + n, ziel.kinder + an);
            Schliesse(von, n);
        }

        // Counts first: the walk down scans them before it follows one child.
        std::size_t anzahlen[kAeste];
        Knoten* kinder[kAeste];
    };

    // Asks for a whole node at once before a change: its cache lines then
    // arrive together, not one after another as the scan or the shift
    // reaches them. A prefetch reads nothing, also past a smaller node.
    static void Hole(const Knoten* k) noexcept
    {
        constexpr std::size_t kGroesse = std::max(sizeof(Blatt), sizeof(Ast));
        const char* p = reinterpret_cast<const char*>(k);
        for (std::size_t i = 0; i < kGroesse; i += 64)
            __builtin_prefetch(p + i);
    }

    static bool Voll(const Knoten& k) noexcept { return k.breite >= (k.blatt ? kBlatt : kAeste); }
    static bool Knapp(const Knoten& k) noexcept { return k.breite < (k.blatt ? kBlatt : kAeste) / 4; }
    static std::size_t Summe(const Knoten& k) noexcept
    {
        if (k.blatt)
            return k.breite;
        const Ast& ast = static_cast<const Ast&>(k);
        std::size_t s = 0;
        for (std::size_t i = 0; i < ast.breite; ++i)
            s += ast.anzahlen[i];
        return s;
    }

    // The child holding the index, which becomes relative to it; gesamt is
    // what k holds. Inserting, an index at a child's end may stay in that
    // child. The scan starts at the nearer end.
    static std::size_t Kind(const Ast& k, std::size_t& index, std::size_t gesamt, bool amEnde) noexcept
    {
        const std::size_t letztes = k.breite - 1;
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
            const Ast& ast = static_cast<const Ast&>(*k);
            const std::size_t c = Kind(ast, index, gesamt, false);
            gesamt = ast.anzahlen[c];
            k = ast.kinder[c];
        }
        return static_cast<const Blatt&>(*k).Werte()[index];
    }

    // Splits the full child c of k, which has room, into two halves.
    static void Teile(Ast& k, std::size_t c)
    {
        Knoten& links = *k.kinder[c];
        const std::size_t haelfte = links.breite / 2;
        Zeiger rechts;
        if (links.blatt) {
            rechts.reset(new Blatt);
            static_cast<Blatt&>(links).Gib(haelfte, static_cast<Blatt&>(*rechts));
        } else {
            rechts.reset(new Ast);
            static_cast<Ast&>(links).Gib(haelfte, links.breite - haelfte, static_cast<Ast&>(*rechts), 0);
        }
        const std::size_t rechtsAnzahl = Summe(*rechts);
        k.anzahlen[c] -= rechtsAnzahl;
        k.Oeffne(c + 1, 1);
        k.anzahlen[c + 1] = rechtsAnzahl;
        k.kinder[c + 1] = rechts.release();
    }

    static T Nimm(Knoten& k, std::size_t index, std::size_t gesamt)
    {
        if (k.blatt)
            return static_cast<Blatt&>(k).Nimm(index);
        Ast& ast = static_cast<Ast&>(k);
        const std::size_t c = Kind(ast, index, gesamt, false);
        Hole(ast.kinder[c]);
        T wert = Nimm(*ast.kinder[c], index, ast.anzahlen[c]);
        --ast.anzahlen[c];
        if (Knapp(*ast.kinder[c]) && ast.breite > 1)
            Ausgleiche(ast, c + 1 < ast.breite ? c : c - 1);
        return wert;
    }

    // Joins children c and c + 1 of k when they fit in one node, else
    // shares their entries evenly between them.
    static void Ausgleiche(Ast& k, std::size_t c) noexcept
    {
        Knoten& links = *k.kinder[c];
        Knoten& rechts = *k.kinder[c + 1];
        const std::size_t gesamt = links.breite + rechts.breite;
        const std::size_t summe = k.anzahlen[c] + k.anzahlen[c + 1];
        if (gesamt <= (links.blatt ? kBlatt : kAeste)) {
            if (links.blatt)
                static_cast<Blatt&>(rechts).Gib(0, static_cast<Blatt&>(links));
            else
                static_cast<Ast&>(rechts).Gib(0, rechts.breite, static_cast<Ast&>(links), links.breite);
            Loescher()(&rechts);
            k.anzahlen[c] = summe;
            k.Schliesse(c + 1, 1);
            return;
        }
        const std::size_t ziel = gesamt / 2;
        if (links.blatt) {
            auto& l = static_cast<Blatt&>(links);
            auto& r = static_cast<Blatt&>(rechts);
            if (l.breite < ziel)
                r.GibVorne(ziel - l.breite, l);
            else
                l.GibHinten(l.breite - ziel, r);
        } else {
            auto& l = static_cast<Ast&>(links);
            auto& r = static_cast<Ast&>(rechts);
            if (l.breite < ziel)
                r.Gib(0, ziel - l.breite, l, l.breite);
            else
                l.Gib(ziel, l.breite - ziel, r, 0);
        }
        k.anzahlen[c] = Summe(links);
        k.anzahlen[c + 1] = summe - k.anzahlen[c];
    }

    template <typename F>
    static bool Suche(const Knoten& k, F& passt, std::size_t& basis)
    {
        if (k.blatt) {
            const Blatt& blatt = static_cast<const Blatt&>(k);
            for (std::size_t i = 0; i < blatt.breite; ++i) {
                if (passt(blatt.Werte()[i]))
                    return true;
                ++basis;
            }
            return false;
        }
        const Ast& ast = static_cast<const Ast&>(k);
        for (std::size_t i = 0; i < ast.breite; ++i) {
            if (Suche(*ast.kinder[i], passt, basis))
                return true;
        }
        return false;
    }

    Zeiger m_wurzel;
    std::size_t m_anzahl = 0;
};

template <typename T, std::size_t kBlatt, std::size_t kAeste>
void Indexfolge<T, kBlatt, kAeste>::Loescher::operator()(Knoten* k) const noexcept
{
    if (k->blatt)
        delete static_cast<Blatt*>(k);
    else
        delete static_cast<Ast*>(k);
}

}
