/*
 * Checks that iteration follows the order of first insertion, through replacing, removing and
 * adding, and that reserved room keeps entries at their addresses.
 */
#include "base/InsertionOrderedMap.h"

#include <gtest/gtest.h>
#include <string>

namespace Zerant {
namespace {

TEST(InsertionOrderedMap, keeps_insertion_order_through_replace_and_remove)
{
    InsertionOrderedMap<std::string, int> map;
    map.Set("z", 1);
    map.Set("a", 2);
    map.Set("m", 3);
    // Setting a present key replaces the value and keeps its place, so z stays first.
    map.Set("z", 10);
    EXPECT_TRUE(map.Remove("a"));
    // A missing key is appended by the index operator.
    map["b"] = 4;
    std::string order;
    for (const auto& [k, v] : map)
        order += k + std::to_string(v) + " ";
    EXPECT_EQ(order, "z10 m3 b4 ");
    ASSERT_NE(map.Find("m"), nullptr);
    EXPECT_EQ(*map.Find("m"), 3);
    EXPECT_EQ(map.Find("a"), nullptr);
}

}
}

namespace Zerant {
namespace {

TEST(InsertionOrderedMap, reserved_room_keeps_entries_in_place_and_in_order)
{
    InsertionOrderedMap<int, int> map;
    map.Reserve(100);
    map.Set(7, 1);
    // This pointer holds as long as the 1 + 99 entries fit the reserved 100.
    const int* erster = map.Find(7);
    for (int i = 0; i < 99; ++i)
        map.Set(1000 - i, i);
    EXPECT_EQ(map.Find(7), erster) << "no entry moves while the reserved room lasts";
    EXPECT_EQ(map.Size(), 100u);
    EXPECT_EQ(map.begin()->first, 7);
    // The keys fall from 1000 to 1000 - 98 = 902, so sorting by key would show.
    EXPECT_EQ((map.end() - 1)->first, 902);
}

}
}
