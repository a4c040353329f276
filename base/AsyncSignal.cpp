/*
 * Waiters leave a wake-up callback in a list guarded by a mutex. Setting the signal takes the
 * whole list and calls it; whoever waits later is woken at once.
 */
#include "base/AsyncSignal.h"

#include "base/Async.h"

namespace Zerant {

struct AsyncSignal::Einreihen {
    AsyncSignal* signal;

    template <typename Handler>
    void operator()(Handler handler) const
    {
        auto wecker = detail::PostenderWecker<>(std::move(handler));
        // Flag check and enqueueing share one lock, so a concurrent Setze cannot slip between them
        // and leave this waiter asleep.
        std::unique_lock sperre(signal->m_mutex);
        if (!signal->m_gesetzt) {
            signal->m_wecker.push_back(std::move(wecker));
            return;
        }
        sperre.unlock();
        wecker();
    }
};

void AsyncSignal::Setze()
{
    std::vector<std::function<void()>> wecker;
    {
        std::scoped_lock sperre(m_mutex);
        m_gesetzt = true;
        wecker.swap(m_wecker);
    }
    for (auto& w : wecker)
        w();
}

asio::awaitable<void> AsyncSignal::WarteAsync()
{
    return asio::async_initiate<const asio::use_awaitable_t<>&, void()>(Einreihen { this }, asio::use_awaitable);
}

}
