#include "base/Async.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/error.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/system_error.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Zerant {

namespace {

constexpr int kIoThreads = 2;

// The work guard keeps the workers running while nothing is pending. At the
// end of the process they are stopped and joined before the context goes, so
// no handler runs during static destruction.
class IoDienst {
public:
    IoDienst()
        : m_arbeit(asio::make_work_guard(m_kontext))
    {
        for (int i = 0; i < kIoThreads; ++i)
            m_threads.emplace_back([this] { m_kontext.run(); });
    }

    ~IoDienst()
    {
        m_arbeit.reset();
        m_kontext.stop();
        for (auto& thread : m_threads)
            thread.join();
    }

    IoDienst(const IoDienst&) = delete;
    IoDienst& operator=(const IoDienst&) = delete;

    asio::io_context& Kontext() { return m_kontext; }

private:
    asio::io_context m_kontext { kIoThreads };
    asio::executor_work_guard<asio::io_context::executor_type> m_arbeit;
    std::vector<std::thread> m_threads;
};

}

asio::io_context& IoContext()
{
    static IoDienst dienst;
    return dienst.Kontext();
}

asio::thread_pool& Pool()
{
    // The pool's destructor stops and joins its threads at the end of the process.
    static asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

namespace detail {

// What the timer's handler touches: it runs on an I/O thread and may still be
// running while the Frist goes away.
struct FristQuelle {
    std::stop_source quelle;
    std::atomic<bool> abgelaufen = false;
};

struct Frist::Zustand {
    struct Weitergabe {
        std::stop_source quelle;
        void operator()() const noexcept { quelle.request_stop(); }
    };

    explicit Zustand(std::stop_token aufrufer)
        : weitergabe(std::move(aufrufer), Weitergabe { geteilt->quelle })
    {
    }

    std::shared_ptr<FristQuelle> geteilt = std::make_shared<FristQuelle>();
    asio::steady_timer timer { IoContext() };
    std::stop_callback<Weitergabe> weitergabe;
};

Frist::Frist(std::stop_token aufrufer, std::chrono::steady_clock::duration dauer)
    : m_zustand(std::make_unique<Zustand>(std::move(aufrufer)))
{
    m_zustand->timer.expires_after(dauer);
    m_zustand->timer.async_wait([geteilt = m_zustand->geteilt](const asio::error_code& fehler) {
        if (fehler)
            return;
        geteilt->abgelaufen = true;
        geteilt->quelle.request_stop();
    });
}

Frist::~Frist()
{
    m_zustand->timer.cancel();
}

std::stop_token Frist::Token() const
{
    return m_zustand->geteilt->quelle.get_token();
}

bool Frist::Abgelaufen() const
{
    return m_zustand->geteilt->abgelaufen;
}

void LaufeSynchron(asio::awaitable<void> aufgabe)
{
    asio::io_context kontext;
    std::exception_ptr fehler;
    asio::co_spawn(kontext, std::move(aufgabe), [&fehler](std::exception_ptr e) { fehler = std::move(e); });
    kontext.run();
    if (fehler)
        std::rethrow_exception(fehler);
}

asio::awaitable<void> ImIoKontext(asio::awaitable<void> aufgabe)
{
    co_await asio::co_spawn(IoContext(), std::move(aufgabe), asio::use_awaitable);
}

void StarteImIoKontext(asio::awaitable<void> aufgabe)
{
    // The task catches its own failures.
    asio::co_spawn(IoContext(), std::move(aufgabe), asio::detached);
}

// Sits in the awaiting coroutine's cancellation slot. Weak, because the
// coroutine owns the slot and the Steuerung owns the coroutine's handler.
struct AbbruchSteuerung::Weiterleiter {
    explicit Weiterleiter(std::weak_ptr<AbbruchSteuerung> s)
        : steuerung(std::move(s))
    {
    }

    std::weak_ptr<AbbruchSteuerung> steuerung;

    void operator()(asio::cancellation_type art) const
    {
        if (auto s = steuerung.lock())
            asio::post(s->m_strand, [s, art] { s->Abbrechen(art); });
    }
};

void AbbruchSteuerung::Wecker::operator()() const noexcept
{
    // Runs on the thread that requested the stop: only hand over to the strand.
    if (auto s = steuerung->weak_from_this().lock())
        asio::post(s->m_strand, [s] { s->Abbrechen(asio::cancellation_type::terminal); });
}

AbbruchSteuerung::AbbruchSteuerung(asio::any_io_executor ausfuehrer, std::stop_token token)
    : m_ausfuehrer(std::move(ausfuehrer))
    , m_strand(asio::make_strand(m_ausfuehrer))
    , m_token(std::move(token))
{
}

AbbruchSteuerung::~AbbruchSteuerung() = default;

void AbbruchSteuerung::Starte(Aufgabe start, Aufgabe fortsetzung, asio::cancellation_slot aussen)
{
    m_fortsetzung = std::move(fortsetzung);
    if (aussen.is_connected())
        aussen.emplace<Weiterleiter>(weak_from_this());
    asio::dispatch(m_strand, [self = shared_from_this(), start = std::move(start)]() mutable {
        start();
        // Registered only now, so a stop that came early is delivered after the start.
        if (!self->m_fertig)
            self->m_wecker.emplace(self->m_token, Wecker { self.get() });
    });
}

void AbbruchSteuerung::Abbrechen(asio::cancellation_type art)
{
    if (!m_fertig)
        m_signal.emit(art);
}

void AbbruchSteuerung::OperationFertig()
{
    m_fertig = true;
    m_wecker.reset();
    asio::dispatch(m_ausfuehrer, [fortsetzung = std::move(m_fortsetzung)]() mutable { fortsetzung(); });
}

void WirfFehler(const asio::error_code& fehler, const std::stop_token& token)
{
    if (fehler == asio::error::operation_aborted && token.stop_requested())
        WirfAbbruch();
    throw asio::system_error(fehler);
}

void WirfAbbruch()
{
    throw OperationCanceledException();
}

}

}
