#pragma once
// An event: handlers are added for a token and removed by it (functions cannot
// be compared). A raise runs the handlers in the order they were added over a
// snapshot taken when it begins, so changes during a raise count from the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Zerant {

using EreignisToken = std::uint64_t;

template <typename... Args>
class Ereignis {
public:
    using Handler = std::function<void(Args...)>;

    EreignisToken Add(Handler handler)
    {
        const EreignisToken token = ++m_lastToken;
        m_entries.push_back({token, std::make_shared<Handler>(std::move(handler))});
        return token;
    }

    // Returns whether a handler was registered for the token.
    bool Remove(EreignisToken token)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->token == token) {
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }

    void Raise(Args... args) const
    {
        if (m_entries.empty())
            return;
        // Holding the handlers themselves keeps a handler alive while it runs
        // even when it removes itself.
        std::vector<std::shared_ptr<Handler>> snapshot;
        snapshot.reserve(m_entries.size());
        for (const auto& entry : m_entries)
            snapshot.push_back(entry.handler);
        for (const auto& handler : snapshot)
            (*handler)(args...);
    }

    bool Empty() const noexcept { return m_entries.empty(); }
    std::size_t Count() const noexcept { return m_entries.size(); }
    void Clear() noexcept { m_entries.clear(); }

private:
    struct Entry {
        EreignisToken token;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> m_entries;
    EreignisToken m_lastToken = 0;
};

}
