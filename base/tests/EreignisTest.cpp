#include "base/Ereignis.h"

#include <gtest/gtest.h>
#include <string>

namespace Zerant {
namespace {

TEST(Ereignis, changes_during_a_raise_take_effect_from_the_next_raise)
{
    Ereignis<int> ereignis;
    std::string log;
    EreignisToken second = 0;
    EreignisToken added = 0;
    ereignis.Add([&](int v) {
        log += "a" + std::to_string(v);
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

TEST(Ereignis, handler_may_remove_itself_while_running)
{
    Ereignis<> ereignis;
    int calls = 0;
    EreignisToken self = 0;
    self = ereignis.Add([&] {
        ++calls;
        EXPECT_TRUE(ereignis.Remove(self));
    });
    ereignis.Raise();
    ereignis.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ereignis.Remove(self));
}

}
}
