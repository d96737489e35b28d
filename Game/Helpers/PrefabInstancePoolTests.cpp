// The prefab pool: copies handed out in turn, inactive unless asked, preloading twice adds to
// one list, a prefab never preloaded logs and gives nothing, unloading destroys the copies.
#include "Game/Helpers/PrefabInstancePool.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"

#include <gtest/gtest.h>

namespace prefabinstancepooltests
{
TEST(PrefabInstancePool, ThreeCopiesGoOutInTurnAndTwoPreloadsShareOneList)
{
    gametest::GameScope scope;
    auto* pool = scope.AddScript<Game::PrefabInstancePool>(gametest::GameClass("PrefabInstancePool"));
    ASSERT_EQ(Game::PrefabInstancePool::Instance(), pool);
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Spark");
    Game::PrefabInstancePool::Preload(prefab.Get(), 2);
    Game::PrefabInstancePool::Preload(prefab.Get(), 1);
    std::vector<OrvexEngine::GameObject*> copies;
    for (const auto& copy : pool->pools[prefab->GetInstanceID()])
        copies.push_back(copy.Get());
    ASSERT_EQ(copies.size(), 3u);
    std::vector<OrvexEngine::GameObject*> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(Game::PrefabInstancePool::Take(prefab.Get(), i == 3));
    EXPECT_EQ(taken, (std::vector<OrvexEngine::GameObject*>{ copies[0], copies[1], copies[2], copies[0] }));
    EXPECT_TRUE(copies[0]->get_activeSelf()) << "the fourth take activated it";
    EXPECT_FALSE(copies[1]->get_activeSelf());
    Game::PrefabInstancePool::Unload(prefab.Get());
    EXPECT_TRUE(pool->pools.empty());
}

TEST(PrefabInstancePool, APrefabNeverPreloadedLogsAndGivesNothing)
{
    gametest::GameScope scope;
    scope.AddScript<Game::PrefabInstancePool>(gametest::GameClass("PrefabInstancePool"));
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Smoke");
    LogCapture logs;
    EXPECT_EQ(Game::PrefabInstancePool::Take(prefab.Get(), true), nullptr);
    Game::PrefabInstancePool::Unload(prefab.Get());
    EXPECT_EQ(logs.Count(GameLiterals::PrefabPool::kPoolMissingPrefix), 1u);
    EXPECT_EQ(logs.Count(GameLiterals::PrefabPool::kPoolUnloadMissingPrefix), 1u);
}
} // namespace prefabinstancepooltests
