// The room tables' dictionary: iteration in first-insertion order, replacement in place.
#include "Game/Network/InsertionOrderedMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace insertionorderedmaptests
{
using Map = Game::InsertionOrderedMap<std::string, int>;

std::vector<std::string> Keys(const Map& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

TEST(InsertionOrderedMap, KeepsTheFirstInsertionOrderAndReplacesValuesInPlace)
{
    Map map;
    map["b"] = 1;
    map["a"] = 2;
    map.Set("c", 3);
    map.Set("b", 4); // replaced where it stands
    EXPECT_EQ(Keys(map), (std::vector<std::string>{ "b", "a", "c" }));
    EXPECT_EQ(map.find("b")->second, 4);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.find("x") == map.end());
    EXPECT_FALSE(map.contains("x"));
    map.clear();
    EXPECT_TRUE(map.empty());
    map["z"] = 1;
    EXPECT_EQ(Keys(map), std::vector<std::string>{ "z" });
}
} // namespace insertionorderedmaptests
