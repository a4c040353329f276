#pragma once
// An event that any thread may raise and change: like Zerant::Ereignis,
// handlers are added for a token, removed by it and run in the order added
// over the list as it was when the raise began.

#include "base/Ereignis.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Zerant {

template <typename... Args>
class GeteiltesEreignis {
public:
    using Handler = std::function<void(Args...)>;

    EreignisToken Add(Handler handler)
    {
        std::scoped_lock sperre(m_sperre);
        auto neu = m_eintraege ? std::make_shared<Liste>(*m_eintraege) : std::make_shared<Liste>();
        const EreignisToken token = ++m_letzterToken;
        neu->push_back({token, std::make_shared<const Handler>(std::move(handler))});
        m_eintraege = std::move(neu);
        return token;
    }

    bool Remove(EreignisToken token)
    {
        std::scoped_lock sperre(m_sperre);
        if (!m_eintraege)
            return false;
        auto neu = std::make_shared<Liste>();
        for (const Eintrag& e : *m_eintraege) {
            if (e.token != token)
                neu->push_back(e);
        }
        if (neu->size() == m_eintraege->size())
            return false;
        m_eintraege = neu->empty() ? nullptr : std::shared_ptr<const Liste>(std::move(neu));
        return true;
    }

    // Returns whether any handler was registered.
    bool Raise(Args... args) const
    {
        std::shared_ptr<const Liste> liste;
        {
            std::scoped_lock sperre(m_sperre);
            liste = m_eintraege;
        }
        if (!liste)
            return false;
        for (const Eintrag& e : *liste)
            (*e.handler)(args...);
        return true;
    }

    bool Empty() const
    {
        std::scoped_lock sperre(m_sperre);
        return m_eintraege == nullptr;
    }

private:
    struct Eintrag {
        EreignisToken token;
        std::shared_ptr<const Handler> handler;
    };
    using Liste = std::vector<Eintrag>;

    mutable std::mutex m_sperre;
    std::shared_ptr<const Liste> m_eintraege;
    EreignisToken m_letzterToken = 0;
};

}
