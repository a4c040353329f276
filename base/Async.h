#pragma once
// The process-wide I/O context and thread pool, and the binding of a
// std::stop_token and a time-out to an awaited Asio operation. Include only
// where coroutines are used: this header brings in Asio.

#include <asio/awaitable.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <stop_token>

namespace Zerant {

// Network I/O and timers run here, on worker threads started on first use.
asio::io_context& IoContext();
// "Thread pool" work: co_await asio::co_spawn(Pool(), work(), asio::use_awaitable).
asio::thread_pool& Pool();

// Calls `cancel` (posted to `executor`) when `token` is stop-requested while
// the returned guard lives. Operations cancelled this way end with
// OperationCanceledException once the caller checks PruefeAbbruch.
class AbbruchBindung {
public:
    AbbruchBindung(std::stop_token token, asio::any_io_executor executor, std::function<void()> cancel);
    ~AbbruchBindung();
    AbbruchBindung(const AbbruchBindung&) = delete;
    AbbruchBindung& operator=(const AbbruchBindung&) = delete;

private:
    struct Zustand;
    Zustand* m_zustand;
};

// Throws OperationCanceledException when the token is stop-requested.
void PruefeAbbruch(const std::stop_token& token);

// Awaits `operation` (which must honour cancellation of `cancelSlotOwner` via
// the passed cancel function); see tests for the full contract.
}
