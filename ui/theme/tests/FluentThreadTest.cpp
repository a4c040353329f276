// Eight threads touch the themes and the keys first, at the same moment:
// one object per default theme and per key, whoever wins the race. Run it
// under the tsan preset to see the race itself.

#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

namespace Zerant::UI::Test {
namespace {

struct Gesehen {
    const Theme* hell = nullptr;
    const Theme* dunkel = nullptr;
    const Theme* variante = nullptr;
    std::vector<const void*> schluessel;
};

TEST(FluentThreads, first_touch_from_eight_threads_makes_one_object_each)
{
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<Gesehen> gesehen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&start, &g = gesehen[static_cast<std::size_t>(i)], i] {
            start.arrive_and_wait();
            // Half the threads start with the keys, half with the themes.
            const auto schluessel = [&g] {
#define ZERANT_X(name, hell, dunkel, akzent) g.schluessel.push_back(&Fluent::Farben::name());
                ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, typ) g.schluessel.push_back(&ThemeMasse::name());
                ZERANT_THEME_MASSE(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, typ) g.schluessel.push_back(&ThemeFarben::name());
                ZERANT_THEME_FARBEN(ZERANT_X)
#undef ZERANT_X
            };
            if (i % 2 == 0)
                schluessel();
            g.dunkel = (i % 4 < 2 ? Fluent::Dunkel() : Fluent::Erzeuge(true, std::nullopt, {})).get();
            g.hell = Fluent::Hell().get();
            g.variante = Fluent::Erzeuge(false, Graphics::Color{255, 1, 2, 3}, "Faden").get();
            if (i % 2 == 1)
                schluessel();
            // Reading a frozen theme from any thread is fine.
            Fluent::Farben::Pinsel p;
            EXPECT_TRUE(Fluent::Hell()->Resources()->TryGet(ThemeFarben::Verweis(), p));
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const Gesehen& g : gesehen) {
        EXPECT_EQ(g.hell, Fluent::Hell().get());
        EXPECT_EQ(g.dunkel, Fluent::Dunkel().get());
        EXPECT_EQ(g.variante, gesehen.front().variante);
        EXPECT_EQ(g.schluessel, gesehen.front().schluessel);
    }
}

}
}
