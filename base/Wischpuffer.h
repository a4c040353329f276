#pragma once
// A growable array for secrets and typed text: every block is zeroed with
// explicit_bzero before it goes back, and so is every part that falls out of
// use, so nothing it held lingers in released memory (std::basic_string keeps
// short text inline and frees old blocks as they are). Everything from the
// size to the capacity is always zero. Memory comes from a polymorphic memory
// resource, the default one unless another is given.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

// explicit_bzero, which the compiler may not drop as a dead store.
#include <string.h>

namespace Zerant {

inline void Wische(void* p, std::size_t bytes) noexcept
{
    if (p && bytes)
        explicit_bzero(p, bytes);
}

template <class T>
class Wischpuffer {
    static_assert(std::is_trivially_copyable_v<T>, "Wischpuffer holds plain values only");

public:
    explicit Wischpuffer(std::pmr::memory_resource* speicher = std::pmr::get_default_resource()) noexcept
        : m_speicher(speicher)
    {
    }

    Wischpuffer(std::span<const T> inhalt,
                std::pmr::memory_resource* speicher = std::pmr::get_default_resource())
        : m_speicher(speicher)
    {
        Ersetze(0, 0, inhalt);
    }

    Wischpuffer(const Wischpuffer& andere) : Wischpuffer(andere.Ansicht(), andere.m_speicher) {}

    Wischpuffer(Wischpuffer&& andere) noexcept
        : m_speicher(andere.m_speicher), m_daten(std::exchange(andere.m_daten, nullptr)),
          m_groesse(std::exchange(andere.m_groesse, 0)), m_kapazitaet(std::exchange(andere.m_kapazitaet, 0))
    {
    }

    Wischpuffer& operator=(Wischpuffer andere) noexcept
    {
        std::swap(m_speicher, andere.m_speicher);
        std::swap(m_daten, andere.m_daten);
        std::swap(m_groesse, andere.m_groesse);
        std::swap(m_kapazitaet, andere.m_kapazitaet);
        return *this;
    }

    ~Wischpuffer() { GibFrei(); }

    T* Daten() noexcept { return m_daten; }
    const T* Daten() const noexcept { return m_daten; }
    std::size_t Groesse() const noexcept { return m_groesse; }
    std::size_t Kapazitaet() const noexcept { return m_kapazitaet; }
    bool Leer() const noexcept { return m_groesse == 0; }
    std::span<const T> Ansicht() const noexcept { return {m_daten, m_groesse}; }
    T& operator[](std::size_t i) noexcept { return m_daten[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_daten[i]; }

    // Grows to exactly `kapazitaet` elements when it is larger; the used part
    // is copied and the old block wiped.
    void Reserviere(std::size_t kapazitaet)
    {
        if (kapazitaet <= m_kapazitaet)
            return;
        if (kapazitaet > std::size_t(PTRDIFF_MAX) / sizeof(T))
            throw std::bad_array_new_length();
        T* neu = static_cast<T*>(m_speicher->allocate(kapazitaet * sizeof(T), alignof(T)));
        std::memset(static_cast<void*>(neu), 0, kapazitaet * sizeof(T));
        if (m_groesse)
            std::memcpy(static_cast<void*>(neu), m_daten, m_groesse * sizeof(T));
        GibFrei();
        m_daten = neu;
        m_kapazitaet = kapazitaet;
    }

    // Room for `benoetigt` elements: the larger of that and max(16, twice
    // the capacity), so appending runs in amortised constant time.
    void Wachse(std::size_t benoetigt)
    {
        if (benoetigt > m_kapazitaet)
            Reserviere(std::max(benoetigt, std::max<std::size_t>(16, 2 * m_kapazitaet)));
    }

    // Swaps [anfang, ende) for `neu`, moving the tail; what the array no
    // longer uses is zeroed. `neu` must not lie in this array.
    void Ersetze(std::size_t anfang, std::size_t ende, std::span<const T> neu)
    {
        const std::size_t weg = ende - anfang;
        const std::size_t groesse = m_groesse - weg + neu.size();
        Wachse(groesse);
        if (ende < m_groesse && weg != neu.size())
            std::memmove(static_cast<void*>(m_daten + anfang + neu.size()), m_daten + ende,
                         (m_groesse - ende) * sizeof(T));
        if (!neu.empty())
            std::memcpy(static_cast<void*>(m_daten + anfang), neu.data(), neu.size() * sizeof(T));
        if (groesse < m_groesse)
            Wische(m_daten + groesse, (m_groesse - groesse) * sizeof(T));
        m_groesse = groesse;
    }

    void HaengeAn(std::span<const T> neu) { Ersetze(m_groesse, m_groesse, neu); }

    // Grows or cuts the used part; elements it gains are zero, elements it
    // loses are wiped.
    void SetzeGroesse(std::size_t groesse)
    {
        if (groesse < m_groesse)
            Wische(m_daten + groesse, (m_groesse - groesse) * sizeof(T));
        else
            Wachse(groesse);
        m_groesse = groesse;
    }

    // Wipes the whole block, the capacity stays.
    void Leere() noexcept
    {
        Wische(m_daten, m_kapazitaet * sizeof(T));
        m_groesse = 0;
    }

private:
    void GibFrei() noexcept
    {
        if (!m_daten)
            return;
        Wische(m_daten, m_kapazitaet * sizeof(T));
        m_speicher->deallocate(m_daten, m_kapazitaet * sizeof(T), alignof(T));
        m_daten = nullptr;
        m_kapazitaet = 0;
    }

    std::pmr::memory_resource* m_speicher;
    T* m_daten = nullptr;
    std::size_t m_groesse = 0;
    std::size_t m_kapazitaet = 0;
};

}
