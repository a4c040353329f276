#pragma once
// A list of doubles that shapes use as their dash pattern. Any thread may
// change it; each change is signalled, on the changing thread, to the
// elements observing it. One lock guards the values and the observers, and
// is held while they are told, so an observer that has left is never called.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace Zerant::UI {

class DoubleCollection {
public:
    static constexpr std::int32_t kBeobachtergrenze = 1024;

    // Told on the changing thread, with the list's lock held: it must
    // neither block nor touch the list.
    class Beobachter {
    public:
        virtual void ListeGeaendert() noexcept = 0;

    protected:
        ~Beobachter() = default;
    };

    DoubleCollection() = default;
    DoubleCollection(std::initializer_list<double> werte);
    DoubleCollection(const DoubleCollection&) = delete;
    DoubleCollection& operator=(const DoubleCollection&) = delete;

    std::int32_t Count() const;
    // ArgumentOutOfRangeException ("index") outside 0..Count-1.
    double Get(std::int32_t index) const;
    void Set(std::int32_t index, double wert);
    void Add(double wert);
    void Clear();
    void Ersetze(std::vector<double> werte);
    // The values as one contiguous array, copied into ziel.
    void Kopiere(std::vector<double>& ziel) const;

    // False when kBeobachtergrenze elements observe it already. Adding one
    // twice keeps one entry.
    bool Beobachte(Beobachter& beobachter);
    void Vergiss(Beobachter& beobachter);
    std::int32_t Beobachtende() const;

private:
    void PruefeIndex(std::int32_t index) const;
    void Melde();

    mutable std::mutex m_sperre;
    std::vector<double> m_werte;
    std::vector<Beobachter*> m_beobachter;
};

}
