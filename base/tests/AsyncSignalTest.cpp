/*
 * Checks that setting a signal or a result only makes its waiters ready, and that they continue
 * when their own io_context is polled. Each test spawns coroutines, sets the object, partly from
 * another thread, and polls by hand, so the state between setting and resuming can be observed.
 */
#include "base/AsyncSignal.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Zerant {
namespace {

TEST(AsyncSignal, waiters_before_and_after_setze_complete_on_their_own_executor)
{
    AsyncSignal signal;
    asio::io_context kontext;
    int fertig = 0;
    auto warte = [&]() -> asio::awaitable<void> {
        co_await signal.WarteAsync();
        ++fertig;
    };
    asio::co_spawn(kontext, warte(), asio::detached);
    asio::co_spawn(kontext, warte(), asio::detached);
    // poll, not run: the waiting coroutines keep the context busy.
    kontext.poll();
    EXPECT_EQ(fertig, 0);

    // The join ensures Setze has returned before the count is read, and nobody polls the context
    // meanwhile.
    std::thread([&] { signal.Setze(); }).join();
    EXPECT_EQ(fertig, 0) << "Setze resumes nobody itself";
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(fertig, 2);

    asio::co_spawn(kontext, warte(), asio::detached);
    // With both waiters done the context ran out of work and stopped; without restart, poll would
    // return at once and run nothing.
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(fertig, 3) << "a wait after Setze completes at once";
}

TEST(AsyncErgebnis, the_first_result_reaches_every_waiter_later_on_its_executor)
{
    asio::io_context kontext;
    std::vector<std::string> gesehen;
    // Taken by value, so each coroutine holds a handle of its own.
    auto warte = [&](AsyncErgebnis<std::string> ergebnis) -> asio::awaitable<void> {
        try {
            gesehen.push_back(co_await ergebnis.WarteAsync());
        } catch (const std::runtime_error& e) {
            gesehen.push_back(std::string("Fehler ") + e.what());
        }
    };
    std::optional<AsyncErgebnis<std::string>> wert{std::in_place};
    asio::co_spawn(kontext, warte(*wert), asio::detached);
    kontext.poll();
    std::thread([&] { EXPECT_TRUE(wert->Setze("eins")); }).join();
    // Later attempts report false and leave "eins" in place, for values and errors alike.
    EXPECT_FALSE(wert->Setze("zwei"));
    EXPECT_FALSE(wert->SetzeFehler(std::make_exception_ptr(std::runtime_error("spät"))));
    EXPECT_TRUE(wert->Fertig());
    EXPECT_TRUE(gesehen.empty()) << "Setze resumes nobody itself";
    asio::co_spawn(kontext, warte(*wert), asio::detached);
    // The waiter keeps the result: the handle may go first.
    wert.reset();
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(gesehen, (std::vector<std::string>{"eins", "eins"}));

    AsyncErgebnis<std::string> fehler;
    asio::co_spawn(kontext, warte(fehler), asio::detached);
    // The coroutine spawned above first runs in the next poll, so it finds the error already
    // stored when it starts to wait.
    EXPECT_TRUE(fehler.SetzeFehler(std::make_exception_ptr(std::runtime_error("kaputt"))));
    EXPECT_FALSE(fehler.Setze("zu spät"));
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(gesehen.back(), "Fehler kaputt");

    // A unique_ptr cannot be copied, so this compiles only if storing and awaiting the result do
    // without a copy.
    AsyncErgebnis<std::unique_ptr<int>> einmalig;
    einmalig.Setze(std::make_unique<int>(7));
    int zahl = 0;
    // Named: the coroutines refer to the closures while they run.
    const auto nimm = [&]() -> asio::awaitable<void> { zahl = *co_await einmalig.WarteAsync(); };
    asio::co_spawn(kontext, nimm(), asio::detached);
    AsyncErgebnis<> leer;
    bool leerFertig = false;
    const auto warteLeer = [&]() -> asio::awaitable<void> {
        co_await leer.WarteAsync();
        leerFertig = true;
    };
    asio::co_spawn(kontext, warteLeer(), asio::detached);
    EXPECT_TRUE(leer.Setze());
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(zahl, 7);
    EXPECT_TRUE(leerFertig);
}

}
}
