#pragma once
// An asynchronous lock with one slot. BelegeAsync waits for the slot without
// blocking a thread, first come first served, and gives up when the caller's
// token stops. A waiter resumes on its own executor, never inside the call
// that frees the slot.
//
//   co_await sperre.BelegeAsync(token);
//   AsyncSperre::Belegung belegung(sperre); // frees the slot on every way out

// The standard headers come first: Asio decides on aligned allocation by
// what the standard library has declared, and TUs must agree on it.
#include <memory>
#include <stop_token>
#include <string>

#include <asio/awaitable.hpp>

namespace Zerant {

class AsyncSperre {
    struct Zustand;

public:
    // `besitzer` names the owner in the failure of waiters after Verwirf.
    explicit AsyncSperre(std::string besitzer);
    // Fails the waiters as Verwirf does; waiters and holders may outlive the lock.
    ~AsyncSperre();
    AsyncSperre(const AsyncSperre&) = delete;
    AsyncSperre& operator=(const AsyncSperre&) = delete;

    // Takes the slot once it is free. Fails with OperationCanceledException
    // when `token` stops first (nothing is taken), and with
    // ObjectDisposedException(besitzer) once the lock was verworfen.
    asio::awaitable<void> BelegeAsync(std::stop_token token);
    // Frees the slot; the longest waiter takes it over at once.
    void Gib();
    // Fails every waiter and every later BelegeAsync.
    void Verwirf();

    // Frees a slot taken with BelegeAsync when the scope is left.
    class Belegung {
    public:
        explicit Belegung(AsyncSperre& sperre);
        ~Belegung();
        Belegung(const Belegung&) = delete;
        Belegung& operator=(const Belegung&) = delete;

    private:
        std::shared_ptr<Zustand> m_zustand;
    };

private:
    // Shared with the waiters, so that neither a stop request nor a release
    // reaches a lock that is gone.
    std::shared_ptr<Zustand> m_zustand;
};

}
