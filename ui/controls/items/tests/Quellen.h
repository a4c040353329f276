/*
 * Supplies item values and sources whose behaviour a test can steer: one that announces changes on
 * demand and can fail partway through a walk, one that repeats a single item without storing
 * copies, and a list that throws on every call. The walkers refer back to their source instead of
 * copying it, so a source has to outlive every walk begun on it.
 */
#pragma once
// Test-only: item sources of each kind the item model tells apart.

#include "base/Exception.h"
#include "ui/core/Aenderungsmeldung.h"
#include "ui/core/Elementquellen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

inline Objekt Text(const std::string& s)
{
    return Objekt::Von(s);
}

inline std::vector<Objekt> Texte(std::initializer_list<const char*> texte)
{
    std::vector<Objekt> v;
    for (const char* t : texte)
        v.push_back(Text(t));
    return v;
}

// Records compare their item lists by identity; tests compare contents.
inline bool Gleich(const Sammlungsaenderung& a, const Sammlungsaenderung& b)
{
    // A null list reads as empty here, so the contents alone could not tell the two apart. The
    // separate null checks below do that: a record with no list and one with an empty list are not
    // equal.
    const auto liste = [](const Sammlungsaenderung::Liste& l) { return l ? *l : std::vector<Objekt>{}; };
    return a.Art == b.Art && a.NeuerIndex == b.NeuerIndex && a.AlterIndex == b.AlterIndex
        && (a.NeueElemente != nullptr) == (b.NeueElemente != nullptr)
        && (a.AlteElemente != nullptr) == (b.AlteElemente != nullptr) && liste(a.NeueElemente) == liste(b.NeueElemente)
        && liste(a.AlteElemente) == liste(b.AlteElemente);
}

// A plain enumerable over its own list that announces what it is told to;
// it counts the walks that are still open.
class Aufzaehlung : public IAufzaehlbar, public INotifyCollectionChanged {
public:
    explicit Aufzaehlung(std::vector<Objekt> elemente = {})
        : Elemente(std::move(elemente))
    {
    }
    std::unique_ptr<IAufzaehler> Aufzaehlen() const override { return std::make_unique<Walk>(*this); }
    GeteiltesEreignis<const Sammlungsaenderung&>& CollectionChanged() override { return m_geaendert; }
    // Passes the record on without touching Elemente, so a test changes the list itself and may
    // also announce something that does not match it.
    void Melde(const Sammlungsaenderung& e) { m_geaendert.Raise(e); }

    std::vector<Objekt> Elemente;
    // The walk throws after this many items; -1 never.
    std::int32_t WirftNach = -1;
    // Mutable because a walk sees its source as const but still has to count itself in and out.
    mutable std::int32_t Offen = 0;

private:
    class Walk final : public IAufzaehler {
    public:
        explicit Walk(const Aufzaehlung& q)
            : m_q(q)
        {
            ++m_q.Offen;
        }
        ~Walk() override { --m_q.Offen; }
        bool MoveNext() override
        {
            // With WirftNach at 2, two items are handed out and the third call throws. This check
            // comes before the end check, so a value equal to the size throws where the walk would
            // have ended; a larger one has no effect.
            if (m_q.WirftNach >= 0 && m_i + 1 >= m_q.WirftNach)
                throw InvalidOperationException("Quelle kaputt");
            if (static_cast<std::size_t>(m_i + 1) >= m_q.Elemente.size())
                return false;
            // Moves on only when there is an item, so calls after the end keep returning false.
            ++m_i;
            return true;
        }
        // Valid only after MoveNext has returned true; before that m_i is -1 and the index is out
        // of range.
        const Objekt& Current() const override { return m_q.Elemente[static_cast<std::size_t>(m_i)]; }

    private:
        const Aufzaehlung& m_q;
        std::int32_t m_i = -1;
    };

    GeteiltesEreignis<const Sammlungsaenderung&> m_geaendert;
};

// The same item n times, without holding n items.
class Wiederholung final : public IAufzaehlbar {
public:
    Wiederholung(Objekt element, std::int64_t n)
        : m_element(std::move(element))
        , m_n(n)
    {
    }
    std::unique_ptr<IAufzaehler> Aufzaehlen() const override { return std::make_unique<Walk>(*this); }

private:
    class Walk final : public IAufzaehler {
    public:
        explicit Walk(const Wiederholung& q)
            : m_q(q)
        {
        }
        // Starts at -1, so n calls return true and the next one false; with n at 0 the first call
        // already ends the walk.
        bool MoveNext() override { return ++m_i < m_q.m_n; }
        const Objekt& Current() const override { return m_q.m_element; }

    private:
        const Wiederholung& m_q;
        std::int64_t m_i = -1;
    };
    Objekt m_element;
    std::int64_t m_n;
};

// An indexed list whose every answer throws.
class KaputteListe final : public IListe {
public:
    std::int32_t Count() const override { throw InvalidOperationException("Count kaputt"); }
    Objekt Element(std::int32_t) const override { throw InvalidOperationException("Element kaputt"); }
    std::int32_t IndexOf(const Objekt&) const override { throw InvalidOperationException("IndexOf kaputt"); }
};

}
