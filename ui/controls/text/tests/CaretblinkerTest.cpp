#include "ui/controls/text/Caretblinker.h"

#include <gtest/gtest.h>

#include <memory>

namespace Zerant::UI {
namespace {

TEST(Caretblinker, blinks_in_phases_for_five_seconds_then_holds_on)
{
    auto blinker = std::make_shared<Caretblinker>([](std::int64_t) { return false; });
    struct Fall {
        std::int64_t Jetzt;
        bool An;
        bool Blinkt;
    };
    // The first tick starts the count at 1000.
    const Fall faelle[] = {
        {1000, true, true},
        {1529, true, true},
        {1530, false, true},
        {2060, true, true},
        {5999, false, true},
        {6000, true, false},
        // A clock that steps back shows the caret as at the start.
        {400, true, true},
    };
    for (const Fall& f : faelle) {
        const Caretblinker::Phase p = blinker->PhaseBei(f.Jetzt, 530);
        EXPECT_EQ(p.An, f.An) << f.Jetzt;
        EXPECT_EQ(p.Blinkt, f.Blinkt) << f.Jetzt;
    }
    // A phase length of 0 holds the caret on and wants no ticks.
    const Caretblinker::Phase fest = blinker->PhaseBei(1530, 0);
    EXPECT_TRUE(fest.An);
    EXPECT_FALSE(fest.Blinkt);
}

}
}
