#pragma once
// A one-shot asynchronous signal: WarteAsync completes once Setze was called,
// before or after the wait began. Setze may come from any thread; waiters
// resume on their own executors, never inside Setze. Destroy the signal only
// when nobody waits on it any more.

// The standard headers come first: Asio decides on aligned allocation by
// what the standard library has declared, and TUs must agree on it.
#include <functional>
#include <mutex>
#include <vector>

#include <asio/awaitable.hpp>

namespace Zerant {

class AsyncSignal {
public:
    void Setze();
    asio::awaitable<void> WarteAsync();

private:
    struct Einreihen;

    std::mutex m_mutex;
    bool m_gesetzt = false;
    std::vector<std::function<void()>> m_wecker;
};

}
