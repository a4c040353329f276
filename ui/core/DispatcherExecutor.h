#pragma once
// The dispatcher as an Asio executor: everything executed on it is queued as
// a continuation at priority Normal and runs on the dispatcher's thread, never
// inline in the call that completed it. An asio::awaitable spawned on it
// therefore runs on the user-interface thread and resumes there after every
// awaited operation. When the dispatcher has ended, work handed to it is
// destroyed without running, so suspended coroutine frames are freed.
//
// Brings in Asio: include only where coroutines are spawned.

#include "ui/core/Dispatcher.h"

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>

#include <memory>
#include <utility>

namespace Zerant::UI {

class DispatcherExecutor {
public:
    explicit DispatcherExecutor(Dispatcher& dispatcher)
        : m_dispatcher(dispatcher.shared_from_this())
    {
    }

    template <typename F>
    void execute(F&& f) const
    {
        m_dispatcher->PostKontext(Aufgabe(std::forward<F>(f)));
    }

    asio::execution_context& query(asio::execution::context_t) const noexcept { return Kontext(); }
    static constexpr asio::execution::blocking_t::never_t query(asio::execution::blocking_t) noexcept { return {}; }
    DispatcherExecutor require(asio::execution::blocking_t::never_t) const noexcept { return *this; }

    Dispatcher& DerDispatcher() const noexcept { return *m_dispatcher; }

    friend bool operator==(const DispatcherExecutor& a, const DispatcherExecutor& b) noexcept
    {
        return a.m_dispatcher == b.m_dispatcher;
    }
    friend bool operator!=(const DispatcherExecutor& a, const DispatcherExecutor& b) noexcept { return !(a == b); }

private:
    // The execution context Asio asks executors for; dispatchers keep no
    // Asio services of their own, so one serves them all.
    static asio::execution_context& Kontext() noexcept;

    std::shared_ptr<Dispatcher> m_dispatcher;
};

}
