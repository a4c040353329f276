#include "base/Async.h"

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/system_error.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace Zerant {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

// A connected loopback pair on the process-wide I/O context.
struct Verbindung {
    tcp::socket client { IoContext() };
    tcp::socket server { IoContext() };

    Verbindung()
    {
        tcp::acceptor acceptor(IoContext(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client.connect(acceptor.local_endpoint());
        server = acceptor.accept();
    }

    void Sende(const std::string& text) { asio::write(server, asio::buffer(text)); }
};

asio::awaitable<std::string> LiesEtwas(tcp::socket& socket, std::stop_token token)
{
    std::array<char, 64> puffer {};
    std::size_t n = co_await socket.async_read_some(asio::buffer(puffer), MitAbbruch(token));
    co_return std::string(puffer.data(), n);
}

// Requests a stop from a thread of its own after a delay.
class SpaeterStopp {
public:
    SpaeterStopp(std::stop_source quelle, std::chrono::milliseconds nach)
        : m_thread([quelle, nach]() mutable {
            std::this_thread::sleep_for(nach);
            quelle.request_stop();
        })
    {
    }

private:
    std::jthread m_thread;
};

TEST(Async, stop_from_another_thread_cancels_a_waiting_read_and_leaves_the_socket_usable)
{
    Verbindung v;
    std::stop_source quelle;
    SpaeterStopp stopp(quelle, 50ms);

    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(LaufeSynchron(LiesEtwas(v.client, quelle.get_token())), OperationCanceledException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // The cancelled read is gone: the next byte goes to the next read.
    v.Sende("x");
    EXPECT_EQ(LaufeSynchron(LiesEtwas(v.client, {})), "x");
    // A token stopped before the start fails at once and does not touch the socket.
    EXPECT_THROW(LaufeSynchron(LiesEtwas(v.client, quelle.get_token())), OperationCanceledException);
    v.Sende("y");
    EXPECT_EQ(LaufeSynchron(LiesEtwas(v.client, {})), "y");
    v.client.close();
}

TEST(Async, a_finished_operation_keeps_its_result_and_ignores_a_later_stop)
{
    Verbindung v;
    std::stop_source quelle;
    v.Sende("abc");
    auto lauf = [&]() -> asio::awaitable<std::string> {
        std::string gelesen = co_await LiesEtwas(v.client, quelle.get_token());
        quelle.request_stop();
        // Nothing of the finished read may react to the stop any more.
        asio::steady_timer timer(co_await asio::this_coro::executor, 20ms);
        co_await timer.async_wait(asio::use_awaitable);
        co_return gelesen;
    };
    EXPECT_EQ(LaufeSynchron(lauf()), "abc");
    v.Sende("d");
    EXPECT_EQ(LaufeSynchron(LiesEtwas(v.client, {})), "d");
}

TEST(Async, operation_errors_pass_through_as_system_error)
{
    Verbindung v;
    v.server.close();
    try {
        LaufeSynchron(LiesEtwas(v.client, std::stop_source().get_token()));
        FAIL() << "read after the peer closed succeeded";
    } catch (const asio::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::eof);
    }

    // An operation that fails to start reaches the coroutine, not the event loop.
    auto startetNicht = []() -> asio::awaitable<bool> {
        try {
            co_await asio::async_initiate<const MitAbbruch&, void(asio::error_code)>(
                [](auto&&) { throw std::runtime_error("kein Start"); }, MitAbbruch({}));
        } catch (const std::runtime_error&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(LaufeSynchron(startetNicht()));
}

enum class Lage { DatenDa, KeineDaten, AufruferStoppt, GegenstelleZu };

TEST(Async, time_limit_tells_time_out_from_cancellation_and_errors)
{
    struct Fall {
        Lage lage;
        std::string meldung;
        std::string erwartet; // "daten", "zeitlimit", "abbruch", "eof"
    };
    const Fall faelle[] = {
        { Lage::DatenDa, kZeitlimitMeldung, "daten" },
        { Lage::KeineDaten, kZeitlimitMeldung, "zeitlimit" },
        { Lage::KeineDaten, "server.example:993 antwortet nicht.", "zeitlimit" },
        { Lage::AufruferStoppt, kZeitlimitMeldung, "abbruch" },
        { Lage::GegenstelleZu, kZeitlimitMeldung, "eof" },
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.erwartet + " / " + fall.meldung);
        Verbindung v;
        std::stop_source quelle;
        std::optional<SpaeterStopp> stopp;
        auto dauer = 100ms;
        switch (fall.lage) {
        case Lage::DatenDa:
            v.Sende("daten");
            break;
        case Lage::KeineDaten:
            break;
        case Lage::AufruferStoppt:
            dauer = 10s;
            stopp.emplace(quelle, 50ms);
            break;
        case Lage::GegenstelleZu:
            dauer = 10s;
            v.server.close();
            break;
        }

        std::string ergebnis;
        try {
            ergebnis = LaufeSynchron(MitZeitlimit(
                quelle.get_token(), dauer, [&](std::stop_token t) { return LiesEtwas(v.client, t); }, fall.meldung));
        } catch (const TimeoutException& e) {
            ergebnis = "zeitlimit";
            EXPECT_EQ(e.what(), fall.meldung);
        } catch (const OperationCanceledException&) {
            ergebnis = "abbruch";
        } catch (const asio::system_error& e) {
            ergebnis = e.code() == asio::error::eof ? "eof" : e.what();
        }
        EXPECT_EQ(ergebnis, fall.erwartet);

        if (fall.lage != Lage::GegenstelleZu) {
            // The losing read really stopped: the next byte reaches the next read.
            v.Sende("z");
            EXPECT_EQ(LaufeSynchron(LiesEtwas(v.client, {})), "z");
        }
    }
}

TEST(Async, time_limit_covers_several_operations_and_ends_with_the_work)
{
    Verbindung v;
    std::stop_token innen;
    std::atomic<bool> ersterGelesen { false };
    auto zweiTeile = [&](std::stop_token t) -> asio::awaitable<std::string> {
        innen = t;
        std::string text = co_await LiesEtwas(v.client, t);
        ersterGelesen = true;
        co_return text + co_await LiesEtwas(v.client, t);
    };

    // Both parts within the limit: done, and the limit's timer is gone with it.
    // The second part is sent only after the first was read: on a busy machine
    // both could otherwise arrive in one read and the second read would wait.
    v.Sende("a");
    std::jthread spaeter([&] {
        for (int i = 0; i < 5000 && !ersterGelesen; ++i)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(30ms);
        v.Sende("b");
    });
    EXPECT_EQ(LaufeSynchron(MitZeitlimit({}, 300ms, zweiTeile)), "ab");
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(innen.stop_requested());
    spaeter.join();

    // The second part never comes: the limit ends the whole exchange.
    v.Sende("a");
    EXPECT_THROW(LaufeSynchron(MitZeitlimit({}, 100ms, zweiTeile)), TimeoutException);
}

TEST(Async, cancellation_of_the_awaiting_coroutine_reaches_the_operation)
{
    using namespace asio::experimental::awaitable_operators;
    Verbindung v;
    auto rennen = [&]() -> asio::awaitable<bool> {
        asio::steady_timer timer(co_await asio::this_coro::executor, 50ms);
        auto sieger = co_await (LiesEtwas(v.client, {}) || timer.async_wait(asio::use_awaitable));
        co_return sieger.index() == 1;
    };
    EXPECT_TRUE(LaufeSynchron(rennen()));
    v.Sende("q");
    EXPECT_EQ(LaufeSynchron(LiesEtwas(v.client, {})), "q");
}

TEST(Async, pool_work_resumes_the_awaiting_coroutine_on_its_own_executor)
{
    auto arbeit = []() -> asio::awaitable<std::thread::id> { co_return std::this_thread::get_id(); };
    auto lauf = [&]() -> asio::awaitable<std::pair<std::thread::id, std::thread::id>> {
        std::thread::id imPool = co_await asio::co_spawn(Pool(), arbeit(), asio::use_awaitable);
        co_return std::pair(imPool, std::this_thread::get_id());
    };
    auto [imPool, danach] = LaufeSynchron(lauf());
    EXPECT_NE(imPool, std::this_thread::get_id());
    EXPECT_EQ(danach, std::this_thread::get_id());
}

// Stops racing with arriving data on a coroutine of the multi-threaded pool:
// every round either reads the byte or is cancelled, and a cancelled round
// leaves the byte for the next read.
TEST(Async, stops_racing_with_data_on_a_multithreaded_executor_lose_nothing)
{
    Verbindung v;
    auto runde = [&](int i) -> asio::awaitable<std::string> {
        std::stop_source quelle;
        std::jthread stopp([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(i * 37 % 400));
            quelle.request_stop();
        });
        std::jthread sender([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(i * 53 % 400));
            v.Sende("b");
        });
        std::string text;
        try {
            text = co_await LiesEtwas(v.client, quelle.get_token());
        } catch (const OperationCanceledException&) {
        }
        stopp.join();
        sender.join();
        if (text.empty())
            text = co_await LiesEtwas(v.client, {});
        co_return text;
    };
    auto alle = [&]() -> asio::awaitable<int> {
        int gelesen = 0;
        for (int i = 0; i < 40; ++i)
            gelesen += static_cast<int>((co_await asio::co_spawn(Pool(), runde(i), asio::use_awaitable)).size());
        co_return gelesen;
    };
    EXPECT_EQ(LaufeSynchron(alle()), 40);
}

}
}
