#pragma once
// The process-wide I/O context and thread pool, the binding of a
// std::stop_token to an awaited Asio operation, and the time-out race.
//
//   std::size_t n = co_await socket.async_read_some(asio::buffer(puffer), MitAbbruch(token));
//   co_await asio::async_write(socket, asio::buffer(daten), MitAbbruch(token));
//   auto zeile = co_await MitZeitlimit(token, 60s, [&](std::stop_token t) { return LiesZeileAsync(t); });
//
// Include only where coroutines are used: this header brings in Asio.

#include "base/AsyncSignal.h"
#include "base/Aufgabe.h"
#include "base/Exception.h"

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/bind_executor.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/error_code.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace asio {
class io_context;
class thread_pool;
}

namespace Zerant {

// Network I/O and timers run here, on worker threads started on first use and
// stopped when the process ends.
asio::io_context& IoContext();
// "Thread pool" work: co_await asio::co_spawn(Pool(), ArbeitAsync(), asio::use_awaitable).
asio::thread_pool& Pool();

// Completion token that binds a stop token to one Asio operation:
// co_await op(..., MitAbbruch(token)). A stop request cancels the operation
// (posted to the awaiting coroutine's executor, never emitted from the
// requesting thread), waits until it has really ended and then fails with
// OperationCanceledException; a result that arrived first is still returned.
// Other failures are thrown as asio::system_error, as with asio::use_awaitable,
// and so is a cancellation of the awaiting coroutine itself, which is
// forwarded to the operation. Works for every completion signature
// void(asio::error_code, T...): the result is void, T or std::tuple<T...>.
class MitAbbruch {
public:
    explicit MitAbbruch(std::stop_token token)
        : m_token(std::move(token))
    {
    }
    const std::stop_token& Token() const noexcept { return m_token; }

private:
    std::stop_token m_token;
};

inline constexpr const char* kZeitlimitMeldung = "Der Vorgang hat das Zeitlimit überschritten.";

namespace detail {

// A stop source linked to the caller's token that also stops on its own
// when the time limit runs out.
class Frist {
public:
    Frist(std::stop_token aufrufer, std::chrono::steady_clock::duration dauer);
    ~Frist();
    Frist(const Frist&) = delete;
    Frist& operator=(const Frist&) = delete;

    std::stop_token Token() const;
    bool Abgelaufen() const;

private:
    struct Zustand;
    std::unique_ptr<Zustand> m_zustand;
};

template <typename T>
struct IstAwaitable : std::false_type {
};
template <typename T>
struct IstAwaitable<asio::awaitable<T>> : std::true_type {
};

}

// Runs `arbeit(linkedToken)` (a coroutine returning asio::awaitable<T>) with a
// token that is stopped by the caller's `token` or when `dauer` has passed.
// Every operation inside that awaits with MitAbbruch(linkedToken) is
// cancelled at the time limit, and the whole call then fails with
// TimeoutException(meldung). A stop of the caller's token stays
// OperationCanceledException; other failures pass through unchanged. The time
// limit covers all operations of `arbeit` together.
template <typename Arbeit>
    requires std::invocable<Arbeit&, std::stop_token>
    && detail::IstAwaitable<std::invoke_result_t<Arbeit&, std::stop_token>>::value
std::invoke_result_t<Arbeit&, std::stop_token> MitZeitlimit(std::stop_token token,
    std::chrono::steady_clock::duration dauer, Arbeit arbeit, std::string meldung = kZeitlimitMeldung)
{
    detail::Frist frist(token, dauer);
    try {
        co_return co_await arbeit(frist.Token());
    } catch (const OperationCanceledException&) {
        if (frist.Abgelaufen() && !token.stop_requested())
            throw TimeoutException(std::move(meldung));
        throw;
    }
}

namespace detail {

// Runs `aufgabe` on an io_context of its own on the calling thread, until it
// and everything it started there has ended.
void LaufeSynchron(asio::awaitable<void> aufgabe);

template <typename T>
asio::awaitable<void> Speichere(asio::awaitable<T> aufgabe, std::optional<T>& ziel)
{
    ziel.emplace(co_await std::move(aufgabe));
}

}

// For tests and synchronous callers: runs a coroutine to its end on the
// calling thread and returns its value or rethrows its failure.
template <typename T>
T LaufeSynchron(asio::awaitable<T> aufgabe)
{
    if constexpr (std::is_void_v<T>) {
        detail::LaufeSynchron(std::move(aufgabe));
    } else {
        std::optional<T> wert;
        detail::LaufeSynchron(detail::Speichere(std::move(aufgabe), wert));
        return std::move(*wert);
    }
}

namespace detail {

asio::awaitable<void> ImIoKontext(asio::awaitable<void> aufgabe);

}

// Runs `aufgabe` on the I/O threads and resumes the caller on its own
// executor with the value or the failure. A chain of socket operations
// awaited there goes on on the thread that completed each one, instead of
// handing over to the caller's thread and back for every step. A
// cancellation of the awaiting coroutine is forwarded to it.
template <typename T>
asio::awaitable<T> ImIoKontext(asio::awaitable<T> aufgabe)
{
    if constexpr (std::is_void_v<T>) {
        co_await detail::ImIoKontext(std::move(aufgabe));
    } else {
        std::optional<T> wert;
        co_await detail::ImIoKontext(detail::Speichere(std::move(aufgabe), wert));
        co_return std::move(*wert);
    }
}

namespace detail {

void StarteImIoKontext(asio::awaitable<void> aufgabe);

}

// Starts `aufgabe` on the I/O threads at once, so the caller's thread can do
// other work meanwhile; Ergebnis() then waits for its value or failure and
// resumes the caller on its own executor. Await Ergebnis() before anything
// the task uses goes away: the object does not wait when it is destroyed.
template <typename T>
class ImHintergrund {
public:
    explicit ImHintergrund(asio::awaitable<T> aufgabe)
    {
        detail::StarteImIoKontext(Fuelle(std::move(aufgabe), m_ergebnis));
    }

    asio::awaitable<T> Ergebnis() { return m_ergebnis.WarteAsync(); }

private:
    static asio::awaitable<void> Fuelle(asio::awaitable<T> aufgabe, AsyncErgebnis<T> ergebnis)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(aufgabe);
                ergebnis.Setze();
            } else {
                ergebnis.Setze(co_await std::move(aufgabe));
            }
        } catch (...) {
            ergebnis.SetzeFehler(std::current_exception());
        }
    }

    AsyncErgebnis<T> m_ergebnis;
};

namespace detail {

// Makes an Asio completion handler callable from any thread: the call posts
// the handler to its own executor, so it never runs inside the waking call.
template <typename... Args, typename Handler>
std::function<void(Args...)> PostenderWecker(Handler handler)
{
    auto h = std::make_shared<Handler>(std::move(handler));
    auto ausfuehrer = asio::get_associated_executor(*h);
    return [h, ausfuehrer](Args... args) { asio::post(ausfuehrer, [h, args...] { std::move(*h)(args...); }); };
}

// One operation under a stop token. Start, stop request, outer cancellation
// and completion all run on a strand over the awaiting coroutine's executor,
// so they never race even when that executor has several threads.
class AbbruchSteuerung : public std::enable_shared_from_this<AbbruchSteuerung> {
public:
    AbbruchSteuerung(asio::any_io_executor ausfuehrer, std::stop_token token);
    ~AbbruchSteuerung();

    // The operation's completion handler is bound to these.
    asio::cancellation_slot Slot() { return m_signal.slot(); }
    const asio::any_io_executor& Strand() const noexcept { return m_strand; }

    // Forwards `aussen` (the awaiting coroutine's cancellation) to the
    // operation, then runs `start` on the strand. `fortsetzung` resumes the
    // coroutine once OperationFertig was called.
    void Starte(Aufgabe start, Aufgabe fortsetzung, asio::cancellation_slot aussen);
    // Called by the operation's completion handler, on the strand.
    void OperationFertig();

private:
    struct Wecker {
        AbbruchSteuerung* steuerung;
        void operator()() const noexcept;
    };
    struct Weiterleiter;

    void Abbrechen(asio::cancellation_type art);

    asio::any_io_executor m_ausfuehrer;
    asio::any_io_executor m_strand;
    std::stop_token m_token;
    asio::cancellation_signal m_signal;
    std::optional<std::stop_callback<Wecker>> m_wecker;
    Aufgabe m_fortsetzung;
    bool m_fertig = false;
};

// Throws OperationCanceledException for an abort while `token` is stopped,
// asio::system_error otherwise.
[[noreturn]] void WirfFehler(const asio::error_code& fehler, const std::stop_token& token);
[[noreturn]] void WirfAbbruch();

template <typename... Ts>
struct Wert {
    using Typ = std::tuple<Ts...>;
};
template <>
struct Wert<> {
    using Typ = void;
};
template <typename T>
struct Wert<T> {
    using Typ = T;
};

template <typename... Ts, typename Initiation, typename... Args>
asio::awaitable<typename Wert<Ts...>::Typ> MitAbbruchAusfuehren(std::stop_token token, Initiation init, Args... args)
{
    if (token.stop_requested())
        WirfAbbruch();
    auto steuerung = std::make_shared<AbbruchSteuerung>(co_await asio::this_coro::executor, token);
    std::optional<std::tuple<asio::error_code, Ts...>> ergebnis;
    std::exception_ptr startFehler;
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
        [&](auto fortsetzung) {
            auto aussen = asio::get_associated_cancellation_slot(fortsetzung);
            auto start = [&] {
                auto fertig = [&ergebnis, s = steuerung](asio::error_code fehler, Ts... werte) {
                    ergebnis.emplace(fehler, std::move(werte)...);
                    s->OperationFertig();
                };
                try {
                    std::move(init)(asio::bind_cancellation_slot(steuerung->Slot(),
                                        asio::bind_executor(steuerung->Strand(), std::move(fertig))),
                        std::move(args)...);
                } catch (...) {
                    // Nothing was started; the failure goes to the awaiting coroutine.
                    startFehler = std::current_exception();
                    steuerung->OperationFertig();
                }
            };
            steuerung->Starte(Aufgabe(std::move(start)), Aufgabe(std::move(fortsetzung)), aussen);
        },
        asio::use_awaitable);

    if (startFehler)
        std::rethrow_exception(startFehler);
    if (std::get<0>(*ergebnis))
        WirfFehler(std::get<0>(*ergebnis), token);
    if constexpr (sizeof...(Ts) == 1)
        co_return std::move(std::get<1>(*ergebnis));
    else if constexpr (sizeof...(Ts) > 1)
        co_return std::apply([](asio::error_code, Ts&... werte) { return std::tuple<Ts...>(std::move(werte)...); },
            *ergebnis);
}

}

}

namespace asio {

template <typename... Ts>
class async_result<Zerant::MitAbbruch, void(asio::error_code, Ts...)> {
public:
    using return_type = asio::awaitable<typename Zerant::detail::Wert<Ts...>::Typ>;

    template <typename Initiation, typename... Args>
    static return_type initiate(Initiation&& init, Zerant::MitAbbruch token, Args&&... args)
    {
        return Zerant::detail::MitAbbruchAusfuehren<Ts...>(token.Token(), std::forward<Initiation>(init),
            std::forward<Args>(args)...);
    }
};

}
