#pragma once
// A one-shot asynchronous signal: WarteAsync completes once Setze was called,
// before or after the wait began. Setze may come from any thread; waiters
// resume on their own executors, never inside Setze. Destroy the signal only
// when nobody waits on it any more.
//
// AsyncErgebnis<T> carries the end of one operation over such a signal: a
// value or a failure, set once, awaited by any number of waiters.
//
//   AsyncErgebnis<DragDropEffects> m_ende;
//   asio::awaitable<DragDropEffects> Abschluss() const { return m_ende.WarteAsync(); }
//   m_ende.Setze(DragDropEffects::Copy); // the waiters resume later, on their executors

// The standard headers come first: Asio decides on aligned allocation by
// what the standard library has declared, and TUs must agree on it.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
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

// A copyable handle: its copies share one result, and a waiter keeps that
// alive, so the operation's owner may go while someone still waits. The
// first Setze or SetzeFehler counts; it may come from any thread. Waiters
// resume on their own executors, never inside the call that set the result,
// with a copy of the value (a value that cannot be copied goes to the first
// waiter only) or the failure rethrown.
template <typename T = void>
class AsyncErgebnis {
public:
    AsyncErgebnis()
        : m_zustand(std::make_shared<Zustand>())
    {
    }

    // Whether this call set the result; later ones change nothing.
    template <typename U = T>
        requires(!std::is_void_v<T> && std::is_constructible_v<T, U &&>)
    bool Setze(U&& wert)
    {
        return Vollende([&](Zustand& z) { z.wert.emplace(std::forward<U>(wert)); });
    }
    bool Setze()
        requires std::is_void_v<T>
    {
        return Vollende([](Zustand&) {});
    }
    bool SetzeFehler(std::exception_ptr fehler)
    {
        return Vollende([&](Zustand& z) { z.fehler = std::move(fehler); });
    }
    // Whether a result was set.
    bool Fertig() const
    {
        std::scoped_lock sperre(m_zustand->mutex);
        return m_zustand->fertig;
    }

    asio::awaitable<T> WarteAsync() const { return Warte(m_zustand); }

private:
    struct Leer {
    };
    struct Zustand {
        std::mutex mutex;
        bool fertig = false;
        std::optional<std::conditional_t<std::is_void_v<T>, Leer, T>> wert;
        std::exception_ptr fehler;
        AsyncSignal signal;
    };

    template <typename Schreibe>
    bool Vollende(Schreibe&& schreibe)
    {
        {
            std::scoped_lock sperre(m_zustand->mutex);
            if (m_zustand->fertig)
                return false;
            schreibe(*m_zustand);
            m_zustand->fertig = true;
        }
        m_zustand->signal.Setze();
        return true;
    }

    static asio::awaitable<T> Warte(std::shared_ptr<Zustand> zustand)
    {
        co_await zustand->signal.WarteAsync();
        if (zustand->fehler)
            std::rethrow_exception(zustand->fehler);
        if constexpr (std::is_void_v<T>)
            co_return;
        else if constexpr (std::is_copy_constructible_v<T>)
            co_return *zustand->wert;
        else
            co_return std::move(*zustand->wert);
    }

    std::shared_ptr<Zustand> m_zustand;
};

}
