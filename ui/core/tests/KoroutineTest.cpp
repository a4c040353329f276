/*
 * Runs asio coroutines on a DispatcherExecutor and checks when, where and whether they resume. One
 * test has a network thread complete socket reads and compares the order of the resumptions with
 * work posted at other priorities. The other disposes the dispatcher while a frame is queued or
 * suspended. Both drive the dispatcher by hand: posted work waits until the test's own thread
 * calls Abarbeiten.
 */
#include "TestBaum.h"

#include "ui/core/DispatcherExecutor.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <thread>

namespace Zerant::UI::Test {
namespace {

using P = DispatcherPrioritaet;

// A network thread of the test's own.
struct Netz {
    // Members are built in this order: the guard needs io, and the thread comes last because it
    // runs io at once.
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> arbeit = asio::make_work_guard(io);
    std::thread faden{[this] { io.run(); }};
    ~Netz()
    {
        // Without stop(), run() would wait for pending operations; join() must finish before io is
        // destroyed.
        arbeit.reset();
        io.stop();
        faden.join();
    }
};

asio::awaitable<void> Lies(asio::ip::tcp::socket& socket, std::vector<std::string>& ablauf, std::int32_t uiThread)
{
    ablauf.push_back("start");
    char puffer[16];
    for (int runde = 0; runde < 2; ++runde) {
        const std::size_t n = co_await socket.async_read_some(asio::buffer(puffer), asio::use_awaitable);
        // On the UI thread, as a work item of Abarbeiten.
        EXPECT_EQ(AktuelleThreadId(), uiThread);
        EXPECT_EQ(SignalArgs::Verschachtelung(), 1);
        ablauf.push_back(std::string(puffer, n));
    }
}

TEST(Koroutine, resumptions_after_a_socket_read_arrive_at_priority_normal_on_the_ui_thread)
{
    auto d = Dispatcher::Erzeuge();
    Netz netz;
    // Port 0 lets the system pick a free port, which local_endpoint() then reports.
    asio::ip::tcp::acceptor annehmer(netz.io, {asio::ip::make_address("127.0.0.1"), 0});
    asio::ip::tcp::socket leser(netz.io);
    asio::ip::tcp::socket schreiber(netz.io);
    leser.connect(annehmer.local_endpoint());
    annehmer.accept(schreiber);

    std::vector<std::string> ablauf;
    asio::co_spawn(DispatcherExecutor(*d), Lies(leser, ablauf, AktuelleThreadId()), asio::detached);
    EXPECT_TRUE(ablauf.empty()); // the start is queued too
    d->Abarbeiten();
    EXPECT_EQ(ablauf, std::vector<std::string>{"start"});

    for (const std::string text : {"eins", "zwei"}) {
        asio::write(schreiber, asio::buffer(text));
        // The completion arrives from the network thread as a queued item.
        while (d->Anzahl() == 0)
            d->Arbeitssignal().Warte(std::chrono::milliseconds(100));
        // The completion is already queued here, so priority alone puts E before it and L after
        // it: "|", "E", "eins", "L".
        d->Post(P::Eingabe, [&] { ablauf.push_back("E"); });
        d->Post(P::Layout, [&] { ablauf.push_back("L"); });
        ablauf.push_back("|");
        d->Abarbeiten();
    }
    // The end of the coroutine queues asio's completion at Normal, ahead of L.
    while (d->Abarbeiten() > 0) {
    }
    const std::vector<std::string> erwartet = {"start", "|", "E", "eins", "L", "|", "E", "zwei", "L"};
    EXPECT_EQ(ablauf, erwartet);
    d->Dispose();
}

// The frame owns waechter by value, so an expired weak_ptr proves that the frame is gone.
asio::awaitable<void> Wartend(std::shared_ptr<int> waechter, asio::steady_timer* zeit, bool* weiter)
{
    if (zeit)
        co_await zeit->async_wait(asio::use_awaitable);
    *weiter = true;
    (void)waechter;
}

TEST(Koroutine, frames_queued_on_a_disposed_dispatcher_are_destroyed_not_resumed)
{
    // Queued before it ever ran.
    {
        auto d = Dispatcher::Erzeuge();
        auto waechter = std::make_shared<int>(0);
        const std::weak_ptr<int> beobachter = waechter;
        bool weiter = false;
        // The move leaves the frame as the only owner.
        asio::co_spawn(DispatcherExecutor(*d), Wartend(std::move(waechter), nullptr, &weiter), asio::detached);
        EXPECT_FALSE(beobachter.expired());
        d->Dispose();
        EXPECT_TRUE(beobachter.expired());
        EXPECT_FALSE(weiter);
    }
    // Suspended on a timer whose completion arrives after the end.
    {
        auto d = Dispatcher::Erzeuge();
        Netz netz;
        asio::steady_timer zeit(netz.io, std::chrono::milliseconds(20));
        auto waechter = std::make_shared<int>(0);
        const std::weak_ptr<int> beobachter = waechter;
        bool weiter = false;
        asio::co_spawn(DispatcherExecutor(*d), Wartend(std::move(waechter), &zeit, &weiter), asio::detached);
        // Runs the coroutine up to its timer wait, so that Dispose meets a suspended frame and not
        // a queued start.
        d->Abarbeiten();
        d->Dispose();
        // The frame goes only once the timer has fired on the network thread, so this polls, with
        // a limit that turns a leak into a failure and not a hang.
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!beobachter.expired() && std::chrono::steady_clock::now() < ende)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(beobachter.expired());
        EXPECT_FALSE(weiter);
    }
}

}
}
