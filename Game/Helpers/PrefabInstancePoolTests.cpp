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
// Two preloads of 2 and 1 should give one list of three, and four takes should show the rotation
// wrapping to its start.
TEST(PrefabInstancePool, ThreeCopiesGoOutInTurnAndTwoPreloadsShareOneList)
{
    gametest::GameScope scope;
    auto* pool = scope.AddScript<Game::PrefabInstancePool>(gametest::GameClass("PrefabInstancePool"));
    // Holds only if Awake has already run, as that is what registers the pool; the static calls
    // below depend on it.
    ASSERT_EQ(Game::PrefabInstancePool::Instance(), pool);
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Spark");
    Game::PrefabInstancePool::Preload(prefab.Get(), 2);
    Game::PrefabInstancePool::Preload(prefab.Get(), 1);
    // The list order is noted before any take, so the pointers handed out can be compared by
    // position.
    std::vector<OrvexEngine::GameObject*> copies;
    for (const auto& copy : pool->pools[prefab->GetInstanceID()])
        copies.push_back(copy.Get());
    ASSERT_EQ(copies.size(), 3u);
    std::vector<OrvexEngine::GameObject*> taken;
    // Only the fourth take (i == 3) asks for activation. It wraps to index 0, so copies[0] ends up
    // active while copies[1], taken without activation, stays inactive.
    for (int i = 0; i < 4; ++i)
        taken.push_back(Game::PrefabInstancePool::Take(prefab.Get(), i == 3));
    EXPECT_EQ(taken, (std::vector<OrvexEngine::GameObject*>{ copies[0], copies[1], copies[2], copies[0] }));
    EXPECT_TRUE(copies[0]->get_activeSelf()) << "the fourth take activated it";
    EXPECT_FALSE(copies[1]->get_activeSelf());
    Game::PrefabInstancePool::Unload(prefab.Get());
    // Unload has to remove the prefab's entry itself, not just empty its list.
    EXPECT_TRUE(pool->pools.empty());
}

// Both Take and Unload meet an unknown prefab here; each must log one line with its own prefix and
// return without raising.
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

// The prefab starts with the opposite values, flags clear and DestroyWhenDone set, so the expected
// ones on the copy can come only from the pool's preparation.
TEST(PrefabInstancePool, EachCopyHasItsFlagsSetAndItsFadesKeepTheCopy)
{
    gametest::GameScope scope;
    scope.AddScript<Game::PrefabInstancePool>(gametest::GameClass("PrefabInstancePool"));
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Flash");
    ScriptRef<OrvexEngine::GameObject> child = scope.MakeObject("Glow");
    // The child has to be attached before the preload, as instantiating copies the hierarchy as it
    // stands then.
    child->get_transform()->SetParent(prefab->get_transform().Get(), false);
    child->SetActive(false); // inactive parts are prepared too
    prefab->SetActive(false); // the fades never wake (they would want a light)
    prefab->AddComponent<Game::ResettableFlag>();
    child->AddComponent<Game::ResettableFlag>();
    prefab->AddComponent<Game::LightFade>()->DestroyWhenDone = true;
    child->AddComponent<Game::LightFade>()->DestroyWhenDone = true;
    Game::PrefabInstancePool::Preload(prefab.Get(), 1);
    // Taken without activation, so the copy's fades stay asleep as well.
    OrvexEngine::GameObject* copy = Game::PrefabInstancePool::Take(prefab.Get(), false);
    ASSERT_NE(copy, nullptr);
    // The copy and its child are both inactive, so the search must include inactive objects to
    // find the two of each component, one on the root and one on the child.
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
    // Preparation must write to the copy's components only; a changed prefab would pass its new
    // values on to later copies.
    EXPECT_FALSE(prefab->GetComponent<Game::ResettableFlag>()->Flag) << "the prefab itself is left alone";
    EXPECT_TRUE(prefab->GetComponent<Game::LightFade>()->DestroyWhenDone);
    Game::PrefabInstancePool::Unload(prefab.Get());
}
// The scene sets the pool's prefabs, their counts and the hide switch by name, as the loader
// writes a serialized field; the start then preloads from them.
TEST(PrefabInstancePool, TheSceneSetsThePrefabsTheirCountsAndTheHideSwitchByName)
{
    gametest::GameScope scope;
    auto* pool = scope.AddScript<Game::PrefabInstancePool>(gametest::GameClass("PrefabInstancePool"));
    ScriptClass* klass = gametest::GameClass("PrefabInstancePool");
    ScriptField* prefabsField = ScriptClassGetField(klass, "Prefabs");
    ScriptField* countsField = ScriptClassGetField(klass, "PreloadCounts");
    ScriptField* hideField = ScriptClassGetField(klass, "HideInstances");
    // The offsets of these fields are used for raw writes below, so a missing field has to stop
    // the test here.
    ASSERT_NE(prefabsField, nullptr);
    ASSERT_NE(countsField, nullptr);
    ASSERT_NE(hideField, nullptr);
    ScriptRef<OrvexEngine::GameObject> spark = scope.MakeObject("Spark");
    ScriptRef<OrvexEngine::GameObject> smoke = scope.MakeObject("Smoke");
    ScriptRef<ScriptArray> prefabs = ScriptArrayNew(OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>(), 2);
    // The slot holds a bare pointer. Detach lets the temporary give up its reference without
    // releasing it, so the reference passes to the array.
    prefabs->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(spark.Get()).Detach();
    prefabs->At<ScriptObject*>(1) = ScriptRef<ScriptObject>(smoke.Get()).Detach();
    ScriptRef<ScriptArray> counts = ScriptArrayNew(ScriptGetCorlibClasses().int32, 2);
    counts->At<int32_t>(0) = 2;
    counts->At<int32_t>(1) = 3;
    // Writing through the registered offsets, not the members, is what checks the registration: a
    // wrong offset would leave the pool's own settings unset. The array reference is written
    // straight over the prefabs member, so this also relies on SceneArray being laid out like one.
    char* base = reinterpret_cast<char*>(pool);
    *reinterpret_cast<ScriptRef<ScriptArray>*>(base + prefabsField->offset) = prefabs;
    *reinterpret_cast<ScriptRef<ScriptArray>*>(base + countsField->offset) = counts;
    *reinterpret_cast<bool*>(base + hideField->offset) = true;
    // Called by hand once the fields are written, because Start reads them only while it runs.
    // Counts 2 and 3 should then give lists of those sizes.
    pool->Start();
    EXPECT_TRUE(Game::PrefabInstancePool::IsReady());
    ASSERT_EQ(pool->pools[spark->GetInstanceID()].size(), 2u);
    ASSERT_EQ(pool->pools[smoke->GetInstanceID()].size(), 3u);
    // The hide switch is read for each copy as it is made, so every copy in the list should carry
    // the flag and still be inactive.
    for (const auto& copy : pool->pools[smoke->GetInstanceID()])
    {
        EXPECT_EQ(copy->get_hideFlags(), 1) << "hidden from the hierarchy view";
        EXPECT_FALSE(copy->get_activeSelf());
    }
    Game::PrefabInstancePool::Unload(spark.Get());
    Game::PrefabInstancePool::Unload(smoke.Get());
}
} // namespace prefabinstancepooltests
