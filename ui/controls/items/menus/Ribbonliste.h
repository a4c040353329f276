/*
 * Keeps shared pointers to its items in order and calls virtual hooks around each change. The hook
 * before an insert or a set sees the old list, the hooks after a change see the new one, and
 * Geaendert runs last. Add goes through Insert and Remove through RemoveAt, so a derived list
 * shapes its behaviour through the hooks.
 */
#pragma once
// The ribbon's small owned lists: a vector of objects whose four changes
// (insert, set, remove, clear) pass through hooks, so each list can refuse
// an item, adopt or release it and tell its owner afterwards. Null items
// are refused with "item".

#include "base/Exception.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Zerant::UI {

template <typename T>
class Ribbonliste {
public:
    Ribbonliste() = default;
    Ribbonliste(const Ribbonliste&) = delete;
    Ribbonliste& operator=(const Ribbonliste&) = delete;
    virtual ~Ribbonliste() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_liste.size()); }
    // ArgumentOutOfRangeException "index".
    const std::shared_ptr<T>& operator[](std::int32_t index) const
    {
        PruefeIndex(index, Count() - 1);
        return m_liste[static_cast<std::size_t>(index)];
    }
    const std::vector<std::shared_ptr<T>>& Liste() const noexcept { return m_liste; }
    // Compares addresses and finds the first match, so Remove drops one place of an item held
    // twice.
    std::int32_t IndexOf(const T* item) const noexcept
    {
        for (std::size_t i = 0; i < m_liste.size(); ++i)
            if (m_liste[i].get() == item)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    void Add(std::shared_ptr<T> item) { Insert(Count(), std::move(item)); }
    void Insert(std::int32_t index, std::shared_ptr<T> item)
    {
        PruefeIndex(index, Count());
        if (!item)
            throw ArgumentNullException("item");
        VorEinfuegen(*item);
        m_liste.insert(m_liste.begin() + index, item);
        NachEinfuegen(*item);
        Geaendert();
    }
    void Set(std::int32_t index, std::shared_ptr<T> item)
    {
        PruefeIndex(index, Count() - 1);
        if (!item)
            throw ArgumentNullException("item");
        VorSetzen(*m_liste[static_cast<std::size_t>(index)], *item);
        // The local pointer keeps the old item alive for NachEntfernen. Release comes before
        // adoption, so setting an item over itself ends with it adopted.
        const std::shared_ptr<T> alt = std::exchange(m_liste[static_cast<std::size_t>(index)], item);
        NachEntfernen(*alt);
        NachEinfuegen(*item);
        Geaendert();
    }
    void RemoveAt(std::int32_t index)
    {
        PruefeIndex(index, Count() - 1);
        const std::shared_ptr<T> alt = m_liste[static_cast<std::size_t>(index)];
        m_liste.erase(m_liste.begin() + index);
        NachEntfernen(*alt);
        Geaendert();
    }
    bool Remove(const T* item)
    {
        const std::int32_t i = IndexOf(item);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }
    void Clear()
    {
        // The list is already empty when the hooks run, while alt keeps the items alive for them.
        // Geaendert runs even when there was nothing to clear.
        const std::vector<std::shared_ptr<T>> alt = std::exchange(m_liste, {});
        for (const auto& item : alt)
            NachEntfernen(*item);
        Geaendert();
    }

protected:
    // May refuse the item by throwing; nothing has changed then.
    virtual void VorEinfuegen(T&) {}
    virtual void VorSetzen(T& /*alt*/, T& neu) { VorEinfuegen(neu); }
    virtual void NachEinfuegen(T&) {}
    virtual void NachEntfernen(T&) {}
    virtual void Geaendert() {}

private:
    // Insert passes Count() as the highest index, so with three items 3 appends. Access, Set and
    // RemoveAt pass Count() - 1, which is -1 for an empty list and refuses any index.
    static void PruefeIndex(std::int32_t index, std::int32_t hoechster)
    {
        if (index < 0 || index > hoechster)
            throw ArgumentOutOfRangeException("index");
    }

    std::vector<std::shared_ptr<T>> m_liste;
};

}
