/*
 * Runs the same rules against the single-thread and the shared event, then stresses the shared one
 * from several threads. Handlers are added for a token, called by Raise and removed by that token.
 * A raise works on the handlers present when it began, even if one of them changes the list.
 */
#include "base/Ereignis.h"
#include "base/GeteiltesEreignis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Zerant {
namespace {

// The thread-safe event keeps the single-thread event's rules.
template <typename E>
class BeideEreignisse : public ::testing::Test {
};
using Ereignisarten = ::testing::Types<Ereignis<int>, GeteiltesEreignis<int>>;
TYPED_TEST_SUITE(BeideEreignisse, Ereignisarten);

TYPED_TEST(BeideEreignisse, changes_during_a_raise_take_effect_from_the_next_raise)
{
    TypeParam ereignis;
    std::string log;
    EreignisToken second = 0;
    EreignisToken added = 0;
    ereignis.Add([&](int v) {
        log += "a" + std::to_string(v);
        // In the first raise this removes b and adds c, yet b still runs and c does not. In the
        // second raise b is gone and c runs.
        ereignis.Remove(second);
        if (added == 0)
            added = ereignis.Add([&](int w) { log += "c" + std::to_string(w); });
    });
    second = ereignis.Add([&](int v) { log += "b" + std::to_string(v); });

    ereignis.Raise(1);
    EXPECT_EQ(log, "a1b1");
    log.clear();
    ereignis.Raise(2);
    EXPECT_EQ(log, "a2c2");
}

TYPED_TEST(BeideEreignisse, handler_may_remove_itself_while_running)
{
    TypeParam ereignis;
    int calls = 0;
    EreignisToken self = 0;
    self = ereignis.Add([&](int) {
        ++calls;
        EXPECT_TRUE(ereignis.Remove(self));
    });
    ereignis.Raise(0);
    ereignis.Raise(0);
    EXPECT_EQ(calls, 1);
    // Removing a token a second time reports false.
    EXPECT_FALSE(ereignis.Remove(self));
}

TEST(GeteiltesEreignis, threads_may_add_remove_and_raise_at_once)
{
    // The lasting handler sees 4 threads times 200 raises of 1, hence 800. The short-lived
    // handlers add nothing to the sum, even when another thread's raise reaches them.
    GeteiltesEreignis<int> ereignis;
    std::atomic<int> summe = 0;
    const EreignisToken bleibend = ereignis.Add([&](int v) { summe += v; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const EreignisToken kurz = ereignis.Add([](int) {});
                ereignis.Raise(1);
                EXPECT_TRUE(ereignis.Remove(kurz));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(summe, 800);
    EXPECT_TRUE(ereignis.Remove(bleibend));
    EXPECT_TRUE(ereignis.Empty());
}

}
}
