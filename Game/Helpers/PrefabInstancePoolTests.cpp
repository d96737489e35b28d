// The prefab pool: copies handed out in turn, inactive unless asked, preloading twice adds to
// one list, a prefab never preloaded logs and gives nothing, unloading destroys the copies, and
// each copy's flags and light fades set for waiting in the pool.
#include "Game/Helpers/PrefabInstancePool.h"

#include "Game/Helpers/MotionBehaviours.h"
#include "Game/Literals/HelpersLiterals.h"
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

TEST(PrefabInstancePool, EachCopyHasItsFlagsSetAndItsFadesKeepTheCopy)
{
    gametest::GameScope scope;
    scope.AddScript<Game::PrefabInstancePool>(gametest::GameClass("PrefabInstancePool"));
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Flash");
    ScriptRef<OrvexEngine::GameObject> child = scope.MakeObject("Glow");
    child->get_transform()->SetParent(prefab->get_transform().Get(), false);
    child->SetActive(false); // inactive parts are prepared too
    prefab->SetActive(false); // the fades never wake (they would want a light)
    prefab->AddComponent<Game::ResettableFlag>();
    child->AddComponent<Game::ResettableFlag>();
    prefab->AddComponent<Game::LightFade>()->DestroyWhenDone = true;
    child->AddComponent<Game::LightFade>()->DestroyWhenDone = true;
    Game::PrefabInstancePool::Preload(prefab.Get(), 1);
    OrvexEngine::GameObject* copy = Game::PrefabInstancePool::Take(prefab.Get(), false);
    ASSERT_NE(copy, nullptr);
    ScriptRef<ScriptArray> flags = copy->GetComponentsInChildren<Game::ResettableFlag>(true);
    ScriptRef<ScriptArray> fades = copy->GetComponentsInChildren<Game::LightFade>(true);
    ASSERT_EQ(ScriptArrayLength(flags.Get()), 2u);
    ASSERT_EQ(ScriptArrayLength(fades.Get()), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(static_cast<Game::ResettableFlag*>(flags->At<ScriptObject*>(i))->Flag);
        EXPECT_FALSE(static_cast<Game::LightFade*>(fades->At<ScriptObject*>(i))->DestroyWhenDone);
    }
    EXPECT_FALSE(prefab->GetComponent<Game::ResettableFlag>()->Flag) << "the prefab itself is left alone";
    EXPECT_TRUE(prefab->GetComponent<Game::LightFade>()->DestroyWhenDone);
    Game::PrefabInstancePool::Unload(prefab.Get());
}
} // namespace prefabinstancepooltests
