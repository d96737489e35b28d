// The object pool kit against the script host: the registry by name, spawning and reusing
// instances under a parent, despawning now and after a delay, and the hooks.
#include "Platform/GameKits/Pool/SpawnPool.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

namespace spawnpooltests
{
using namespace gametest;
using ApiTransform = OrvexEngine::Transform;
using OrvexEngine::Vector3;
} // namespace spawnpooltests

using namespace spawnpooltests;

TEST(SpawnPool, RegistryFindsPoolsByNameAndCallsBackOnCreation)
{
    GameScope scope;
    std::vector<std::string> created;
    GameKits::PoolRegistry::OnPoolCreated("chips-a", [&](GameKits::SpawnPool* pool) { created.push_back(pool->Name()); });
    EXPECT_TRUE(created.empty());
    // A waiting callback does not make the name known, so Get still raises.
    const auto raised = bindingstest::Catch([] { GameKits::PoolRegistry::Get("chips-a"); });
    EXPECT_EQ(raised.className, "System.Collections.Generic.KeyNotFoundException");
    ScriptRef<OrvexEngine::GameObject> owner = scope.MakeObject("Pools");
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(owner.Get(), "chips-a");
    // The callback recorded pool->Name(), so this also shows that the name is set before waiting
    // callbacks run.
    EXPECT_EQ(created, std::vector<std::string>{ "chips-a" });
    EXPECT_EQ(GameKits::PoolRegistry::Get("chips-a"), pool);
    GameKits::PoolRegistry::OnPoolCreated("chips-a", [&](GameKits::SpawnPool*) { created.push_back("again"); });
    EXPECT_EQ(created.size(), 2u) << "an existing pool answers at once";
    // Destroys within the call, so the registry can be asked on the next line without running a
    // frame.
    OrvexEngine::Object::DestroyImmediate(pool);
    EXPECT_FALSE(GameKits::PoolRegistry::Contains("chips-a")) << "a destroyed pool leaves the registry";
}

TEST(SpawnPool, SpawnsUnderTheParentAndReusesDespawnedInstances)
{
    GameScope scope;
    ScriptRef<OrvexEngine::GameObject> owner = scope.MakeObject("Pools");
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Chip");
    ScriptRef<OrvexEngine::GameObject> parent = scope.MakeObject("Stack");
    // The parent stands away from the origin so that the check below can tell a world position
    // from a local one: a spawn at local zero would end up at (5, 0, 0).
    parent->get_transform()->set_position(Vector3(5, 0, 0));
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(owner.Get(), "chips-b");
    int hooked = 0;
    // Counts how many instances are made and leaves the making to the engine. The count still
    // being 1 after the second spawn shows that nothing new was created.
    pool->instantiateHooks.push_back([&](ApiTransform* original, Vector3 position, OrvexEngine::Quaternion rotation) {
        ++hooked;
        return OrvexEngine::Object::Instantiate<ApiTransform>(original, position, rotation);
    });
    ScriptRef<ApiTransform> first = pool->Spawn(prefab->get_transform().Get(), parent->get_transform().Get());
    ASSERT_TRUE(first);
    EXPECT_EQ(hooked, 1) << "the pool's own hook makes the instance";
    EXPECT_EQ(first->get_parent().Get(), parent->get_transform().Get());
    EXPECT_EQ(first->get_position(), Vector3()) << "at the origin";
    EXPECT_TRUE(pool->IsSpawned(first.Get()));
    EXPECT_FALSE(pool->IsDespawned(first.Get()));

    pool->Despawn(first.Get());
    EXPECT_TRUE(pool->IsDespawned(first.Get()));
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    EXPECT_EQ(first->get_parent().Get(), parent->get_transform().Get()) << "despawning leaves it in place";
    pool->Despawn(first.Get());
    EXPECT_EQ(pool->DespawnedCount(), 1u) << "a second despawn changes nothing";

    // Another position and no parent: the reused instance has to take on both instead of keeping
    // what it had under the first parent.
    ScriptRef<ApiTransform> again = pool->Spawn(prefab->get_transform().Get(), Vector3(1, 2, 3), OrvexEngine::Quaternion::get_identity(), nullptr);
    EXPECT_EQ(again.Get(), first.Get()) << "the despawned instance comes back";
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(again->get_gameObject()->get_activeSelf());
    EXPECT_EQ(again->get_parent().Get(), owner->get_transform().Get()) << "no parent: under the pool";
    EXPECT_EQ(again->get_position(), Vector3(1, 2, 3));

    // The parent's transform was never spawned by this pool, so despawning it must give one
    // warning and no record.
    LogCapture log;
    pool->Despawn(parent->get_transform().Get());
    EXPECT_EQ(log.Count("is not an instance of this pool"), 1u);
    EXPECT_FALSE(pool->IsDespawned(parent->get_transform().Get()));
}

TEST(SpawnPool, DespawnsAfterADelayOfScaledTime)
{
    GameScope scope;
    ScriptRef<OrvexEngine::GameObject> owner = scope.MakeObject("Pools");
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("Spark");
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(owner.Get(), "sparks");
    int global = 0;
    GameKits::PoolRegistry::GlobalInstantiateHooks().push_back([&](ApiTransform* original, Vector3 position, OrvexEngine::Quaternion rotation) {
        ++global;
        return OrvexEngine::Object::Instantiate<ApiTransform>(original, position, rotation);
    });
    ScriptRef<ApiTransform> spark = pool->Spawn(prefab->get_transform().Get());
    // The hook list is global and outlasts the test, while the hook refers to a local variable, so
    // it is removed right after the one spawn that needs it.
    GameKits::PoolRegistry::GlobalInstantiateHooks().pop_back();
    EXPECT_EQ(global, 1) << "without a pool hook the global hook makes it";
    pool->Despawn(spark.Get(), 0.5f);
    // Ten frames of 0.02 seconds make 0.2, short of the 0.5 second delay; the twenty that follow
    // bring the total to 0.6, past it.
    scope.Frames(10, 0.02);
    EXPECT_TRUE(pool->IsSpawned(spark.Get()));
    scope.Frames(20, 0.02);
    EXPECT_TRUE(pool->IsDespawned(spark.Get()));
}

namespace spawnpooltests
{
// A behaviour that records the pool messages it receives.
struct PoolListener : OrvexEngine::MonoBehaviour
{
    // Static because the pool creates the listening instances, so all of them report to one list.
    // It keeps its content between uses, hence the clear at the start of the test.
    static inline std::vector<std::string> received;
};

// Registers the class on the first call and returns the existing one afterwards. Both messages get
// a method with one object parameter, since the pool is sent along as the argument.
ScriptClass* PoolListenerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PoolListener"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PoolListener>(image, "", "PoolListener", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptType object = ScriptTypeOf(ScriptGetCorlibClasses().object);
    const ScriptType voidType = ScriptTypeOf(ScriptGetCorlibClasses().voidClass);
    for (const char* message : { GameKits::kPoolSpawnedMessage, GameKits::kPoolDespawnedMessage })
    {
        std::string name = message;
        // The name is captured by value because the handler is called long after the loop variable
        // is gone.
        ScriptAddMethod(klass, message, { object }, voidType, 0, [name](void*, void**) {
            PoolListener::received.push_back(name);
            return ScriptRef<ScriptObject>();
        });
    }
    return klass;
}
} // namespace spawnpooltests

TEST(SpawnPool, InstancesHearOfTheirSpawnAndDespawn)
{
    GameScope scope;
    PoolListener::received.clear();
    ScriptRef<OrvexEngine::GameObject> owner = scope.MakeObject("Pools");
    ::GameObject* prefabNative = nullptr;
    // The listener sits on the prefab, so an instance made from it carries one as well.
    scope.Add(PoolListenerClass(), true, &prefabNative);
    ScriptRef<OrvexEngine::GameObject> prefab(static_cast<OrvexEngine::GameObject*>(bindingstest::Managed(prefabNative)));
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(owner.Get(), "listeners");
    ScriptRef<ApiTransform> instance = pool->Spawn(prefab->get_transform().Get());
    pool->Despawn(instance.Get());
    // Takes back the instance just despawned; the third entry shows that a reused instance is told
    // of its spawn just like a new one.
    pool->Spawn(prefab->get_transform().Get());
    EXPECT_EQ(PoolListener::received, (std::vector<std::string>{ "OnSpawned", "OnDespawned", "OnSpawned" }));
}
