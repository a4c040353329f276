#pragma once
// A map that iterates in insertion order, for dictionaries whose order shows
// in output (JSON members, attributes, groups written to a file). Lookup is by
// a hash index beside the ordered entries; removal keeps the order of the rest.

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zerant {

template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class InsertionOrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // Inserts or replaces; a replaced key keeps its position.
    V& Set(const K& key, V value)
    {
        if (auto it = m_index.find(key); it != m_index.end()) {
            m_entries[it->second].second = std::move(value);
            return m_entries[it->second].second;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }

    V& operator[](const K& key)
    {
        if (auto it = m_index.find(key); it != m_index.end())
            return m_entries[it->second].second;
        return Set(key, V{});
    }

    V* Find(const K& key)
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    const V* Find(const K& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    bool Contains(const K& key) const { return m_index.find(key) != m_index.end(); }

    bool Remove(const K& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return false;
        const std::size_t at = it->second;
        m_index.erase(it);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, position] : m_index) {
            if (position > at)
                --position;
        }
        return true;
    }

    // Room for n entries without growing.
    void Reserve(std::size_t n)
    {
        m_entries.reserve(n);
        m_index.reserve(n);
    }

    void Clear() noexcept
    {
        m_entries.clear();
        m_index.clear();
    }

    std::size_t Size() const noexcept { return m_entries.size(); }
    bool Empty() const noexcept { return m_entries.empty(); }
    iterator begin() noexcept { return m_entries.begin(); }
    iterator end() noexcept { return m_entries.end(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }

private:
    std::vector<value_type> m_entries;
    std::unordered_map<K, std::size_t, Hash, Eq> m_index;
};

}
