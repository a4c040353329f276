#include "base/AsyncSignal.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <thread>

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

    std::thread([&] { signal.Setze(); }).join();
    EXPECT_EQ(fertig, 0) << "Setze resumes nobody itself";
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(fertig, 2);

    asio::co_spawn(kontext, warte(), asio::detached);
    kontext.restart();
    kontext.poll();
    EXPECT_EQ(fertig, 3) << "a wait after Setze completes at once";
}

}
}
