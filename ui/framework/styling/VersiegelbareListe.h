/*
 * Keeps shared pointers in order and refuses every change once a flag is set. Each changing method
 * tests the flag first, while reading is possible in both phases. Null is rejected on the way in,
 * so readers may dereference entries unchecked.
 */
#pragma once
// The lists of styles and triggers: open until their style is sealed, then
// read-only for good.

#include "base/Exception.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

template <typename T>
class VersiegelbareListe {
public:
    using Zeiger = std::shared_ptr<T>;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_liste.size()); }
    // A negative index turns into a huge unsigned one, so at() throws std::out_of_range for it as
    // well.
    const Zeiger& operator[](std::int32_t index) const { return m_liste.at(static_cast<std::size_t>(index)); }
    auto begin() const noexcept { return m_liste.begin(); }
    auto end() const noexcept { return m_liste.end(); }

    void Add(Zeiger item) { Insert(Count(), std::move(item)); }
    void Insert(std::int32_t index, Zeiger item)
    {
        PruefeOffen(item);
        // Insert accepts the position after the last entry, the others do not: with 3 entries,
        // Insert takes 0 to 3, Set and RemoveAt 0 to 2.
        PruefeIndex(index, Count());
        m_liste.insert(m_liste.begin() + index, std::move(item));
    }
    void Set(std::int32_t index, Zeiger item)
    {
        PruefeOffen(item);
        PruefeIndex(index, Count() - 1);
        m_liste[static_cast<std::size_t>(index)] = std::move(item);
    }
    void RemoveAt(std::int32_t index)
    {
        PruefeOffen();
        PruefeIndex(index, Count() - 1);
        m_liste.erase(m_liste.begin() + index);
    }
    void Clear()
    {
        PruefeOffen();
        m_liste.clear();
    }

    bool IstVersiegelt() const noexcept { return m_versiegelt.load(std::memory_order_acquire); }
    // There is no way back. A thread that sees the flag set also sees the entries written before
    // it.
    void Versiegle() noexcept { m_versiegelt.store(true, std::memory_order_release); }

private:
    void PruefeOffen() const
    {
        if (IstVersiegelt())
            throw InvalidOperationException("Ein angewendeter Style ist versiegelt und kann nicht mehr geändert werden.");
    }
    void PruefeOffen(const Zeiger& item) const
    {
        PruefeOffen();
        if (!item)
            throw ArgumentNullException("item");
    }
    static void PruefeIndex(std::int32_t index, std::int32_t grenze)
    {
        if (index < 0 || index > grenze)
            throw ArgumentOutOfRangeException("index", "Der Index liegt außerhalb der Liste.");
    }

    std::vector<Zeiger> m_liste;
    std::atomic<bool> m_versiegelt{false};
};

}
