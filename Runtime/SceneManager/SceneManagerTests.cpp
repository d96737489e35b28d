#include "Runtime/SceneManager/SceneManager.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::pair<int32_t, int32_t>> s_ActiveChanges;
std::vector<int32_t> s_Unloaded;

class SceneManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        CleanupRuntimeSceneManager();
        s_ActiveChanges.clear();
        s_Unloaded.clear();
        SceneScriptCallbacks callbacks;
        callbacks.activeSceneChanged = [](int32_t previous, int32_t next) { s_ActiveChanges.emplace_back(previous, next); };
        callbacks.sceneUnloaded = [](int32_t handle) { s_Unloaded.push_back(handle); };
        SetSceneScriptCallbacks(callbacks);
    }
    void TearDown() override
    {
        SetSceneScriptCallbacks(SceneScriptCallbacks());
        CleanupRuntimeSceneManager();
    }
    GameObject* MakeRoot(OrvexScene* scene, const char* name)
    {
        // A new game object joins the active scene; this moves it to the one asked for.
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        if (scene != nullptr)
            go->FindTransform()->JoinSceneRoots(scene);
        return go;
    }
};

TEST_F(SceneManagerTest, UnloadingTheLastLoadedSceneIsRefused)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* only = scenes.CreateAndActivateEmptyScene();
    GameObject* root = MakeRoot(only, "root");
    const int32_t rootID = root->GetInstanceID();
    LogCapture log;
    EXPECT_FALSE(scenes.UnloadScene(only));
    EXPECT_TRUE(log.Contains("Unloading the last loaded scene (build index: -1), is not supported."));
    EXPECT_EQ(only, scenes.GetActiveScene());
    EXPECT_EQ(OrvexScene::kLoaded, only->GetLoadingState());
    EXPECT_NE(nullptr, Object::IDToPointer(rootID)) << "nothing was destroyed";
    DestroyObjectHighLevel(root, true);
}

TEST_F(SceneManagerTest, UnloadingTheActiveSceneActivatesAnotherFirst)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* first = scenes.CreateAndActivateEmptyScene();
    OrvexScene* second = scenes.CreateScene();
    const int32_t firstHandle = first->GetHandle();
    GameObject* root = MakeRoot(first, "doomed");
    const int32_t rootID = root->GetInstanceID();
    // The active scene changes before any object is destroyed.
    static bool s_RootAliveWhenSwitched = false;
    static int32_t s_WatchedRoot = 0;
    s_WatchedRoot = rootID;
    SceneScriptCallbacks callbacks;
    callbacks.activeSceneChanged = [](int32_t previous, int32_t next) {
        s_RootAliveWhenSwitched = Object::IDToPointer(s_WatchedRoot) != nullptr;
        s_ActiveChanges.emplace_back(previous, next);
    };
    SetSceneScriptCallbacks(callbacks);
    s_ActiveChanges.clear();

    EXPECT_TRUE(scenes.UnloadScene(first));
    EXPECT_TRUE(s_RootAliveWhenSwitched);
    // The scripts hear the scene going away as the previous active scene.
    const std::vector<std::pair<int32_t, int32_t>> changes = { { firstHandle, second->GetHandle() } };
    EXPECT_EQ(changes, s_ActiveChanges);
    EXPECT_EQ(second, scenes.GetActiveScene());
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(nullptr, scenes.GetSceneByHandle(firstHandle)) << "an unloaded scene's handle no longer resolves";
    dynamic_array<OrvexScene*> loaded(kMemTempAlloc);
    scenes.GetLoadedScenes(loaded);
    ASSERT_EQ(1u, loaded.size());
    EXPECT_EQ(second, loaded[0]);
}

// A scene's release is its third virtual operation, after its two destructors: a pointer to it
// names that slot of the virtual table (the C++ ABI's 1 + the slot's byte offset).
TEST(OrvexScene, ReleaseIsTheThirdVirtualOperation)
{
    void (OrvexScene::*release)() = &OrvexScene::Release;
    struct MemberPointer
    {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    };
    static_assert(sizeof(release) == sizeof(MemberPointer));
    MemberPointer raw;
    std::memcpy(&raw, &release, sizeof(raw));
#if defined(__aarch64__)
    // The ARM form keeps the virtual mark in the adjustment's low bit.
    EXPECT_EQ(2u * sizeof(void*), raw.pointer) << "slot 2 of the virtual table";
    EXPECT_EQ(1, raw.adjustment);
#else
    EXPECT_EQ(1u + 2u * sizeof(void*), raw.pointer) << "slot 2 of the virtual table";
    EXPECT_EQ(0, raw.adjustment);
#endif
}

TEST_F(SceneManagerTest, DontDestroyOnLoadSceneResolvesButIsNeverListed)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* scene = scenes.CreateAndActivateEmptyScene();
    OrvexScene& survivors = scenes.GetDontDestroyOnLoadScene();
    EXPECT_EQ(&survivors, scenes.GetSceneByHandle(survivors.GetHandle()));
    EXPECT_STREQ("DontDestroyOnLoad", survivors.GetName().c_str());
    dynamic_array<OrvexScene*> loaded(kMemTempAlloc);
    scenes.GetLoadedScenes(loaded);
    ASSERT_EQ(1u, loaded.size());
    EXPECT_EQ(scene, loaded[0]);

    GameObject* root = MakeRoot(scene, "keeper");
    GameObject* child = CreateGameObject("child", "Transform", nullptr);
    child->FindTransform()->SetParent(root->FindTransform());
    struct Case
    {
        const char* name;
        Object* object;
        bool moved;
        const char* warning;
    };
    NamedObject* asset = Object::Produce<NamedObject>();
    const Case cases[] = {
        { "neither game object nor component", asset, false, nullptr },
        { "a child", child, false, "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects." },
        { "a component of a root", root->FindTransform(), true, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.moved, scenes.DontDestroyOnLoad(c.object));
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.warning));
        }
    }
    EXPECT_TRUE(survivors.HasRootTransform(*root->FindTransform()));
    EXPECT_FALSE(scene->HasRootTransform(*root->FindTransform()));
    Object::DestroyAndFree(asset);
    DestroyObjectHighLevel(root, true);
    survivors.ClearRoots();
}

TEST_F(SceneManagerTest, MergingMovesEveryRootAndUnloadsTheSource)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* destination = scenes.CreateAndActivateEmptyScene();
    OrvexScene* source = scenes.CreateScene();
    const int32_t sourceHandle = source->GetHandle();
    GameObject* a = MakeRoot(source, "a");
    GameObject* b = MakeRoot(source, "b");
    scenes.MergeScenes(source, destination);
    EXPECT_EQ(nullptr, scenes.GetSceneByHandle(sourceHandle));
    EXPECT_EQ(2u, destination->GetRootCount());
    EXPECT_TRUE(destination->HasRootTransform(*a->FindTransform()));
    EXPECT_EQ(std::vector<int32_t>{ sourceHandle }, s_Unloaded);
    DestroyObjectHighLevel(a, true);
    DestroyObjectHighLevel(b, true);
}

// A root list follows its transforms: a game object made at run time joins the active scene, a
// root put under another scene's object leaves its list, and a child taken out to the top joins
// the scene of the root it left. Unloading a scene destroys exactly its list.
TEST_F(SceneManagerTest, RootListsFollowCreationReparentingAndUnload)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* home = scenes.CreateAndActivateEmptyScene();
    GameObject* keeper = CreateGameObject("keeper", "Transform", nullptr);
    GameObject* child = CreateGameObject("child", "Transform", nullptr);
    child->FindTransform()->SetParent(keeper->FindTransform());
    OrvexScene* table = scenes.CreateScene();
    ASSERT_TRUE(scenes.SetActiveScene(table));
    GameObject* made = CreateGameObject("made", "Transform", nullptr);
    GameObject* mover = CreateGameObject("mover", "Transform", nullptr);
    const int32_t madeID = made->GetInstanceID(), moverID = mover->GetInstanceID();

    EXPECT_TRUE(home->HasRootTransform(*keeper->FindTransform()));
    EXPECT_FALSE(home->HasRootTransform(*child->FindTransform())) << "a child is no root";
    EXPECT_TRUE(table->HasRootTransform(*made->FindTransform())) << "made at run time: the active scene's";
    mover->FindTransform()->SetParent(keeper->FindTransform());
    EXPECT_FALSE(table->HasRootTransform(*mover->FindTransform()));
    child->FindTransform()->SetParent(nullptr);
    EXPECT_TRUE(home->HasRootTransform(*child->FindTransform())) << "the scene of the root it left, not the active one";
    EXPECT_EQ(home, scenes.FindSceneOfRoot(*child->FindTransform()));
    EXPECT_EQ(2u, home->GetRootCount());
    EXPECT_EQ(1u, table->GetRootCount());

    EXPECT_TRUE(scenes.UnloadScene(table));
    EXPECT_EQ(nullptr, Object::IDToPointer(madeID)) << "the unloaded scene's own object goes with it";
    EXPECT_NE(nullptr, Object::IDToPointer(moverID)) << "an object moved into another scene stays";
    DestroyObjectHighLevel(keeper, true);
    DestroyObjectHighLevel(child, true);
    EXPECT_EQ(0u, home->GetRootCount());
}

// Each root sits in its scene's list through the link it carries: walking the links from the
// newest root reaches every root in the scene's order and comes back to the scene's head (a
// link owned by no transform); a root that stops being one is out of the list at once, its
// neighbours linked to each other, and a merge hands the whole chain to the destination.
TEST_F(SceneManagerTest, EachRootSitsInItsScenesListThroughItsOwnLink)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* home = scenes.CreateAndActivateEmptyScene();
    OrvexScene* other = scenes.CreateScene();
    GameObject* a = MakeRoot(home, "a");
    GameObject* b = MakeRoot(home, "b");
    GameObject* c = MakeRoot(home, "c");
    GameObject* d = MakeRoot(other, "d");
    auto chain = [](Transform& newest) {
        std::vector<std::string> out;
        const TransformRootLink* head = newest.GetSceneRootLink().previous;
        if (head == nullptr || head->owner != nullptr)
            return std::vector<std::string>{ "not the newest root" };
        for (const TransformRootLink* link = head->next; link != head; link = link->next)
            out.push_back(link->owner->GetGameObjectPtr()->GetName());
        return out;
    };
    auto listed = [](const OrvexScene& scene) {
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.GetRoots(roots);
        std::vector<std::string> out;
        for (Transform* root : roots)
            out.push_back(root->GetGameObjectPtr()->GetName());
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{ "c", "b", "a" }), chain(*c->FindTransform()));
    EXPECT_EQ(listed(*home), chain(*c->FindTransform()));
    EXPECT_EQ(c->FindTransform(), c->FindTransform()->GetSceneRootLink().owner);

    b->FindTransform()->SetParent(a->FindTransform());
    EXPECT_FALSE(b->FindTransform()->GetSceneRootLink().IsLinked()) << "a child is in no root list";
    EXPECT_EQ((std::vector<std::string>{ "c", "a" }), chain(*c->FindTransform()));

    scenes.MergeScenes(home, other);
    EXPECT_EQ((std::vector<std::string>{ "c", "a", "d" }), chain(*c->FindTransform()));
    EXPECT_EQ(listed(*other), chain(*c->FindTransform()));
    EXPECT_EQ(other, c->FindTransform()->GetSceneInternal());
    DestroyObjectHighLevel(a, true);
    DestroyObjectHighLevel(c, true);
    EXPECT_EQ((std::vector<std::string>{ "d" }), chain(*d->FindTransform()));
    DestroyObjectHighLevel(d, true);
    EXPECT_EQ(0u, other->GetRootCount());
}

// A root whose transform becomes a RectTransform stays a root of its own scene, in its place
// in the list, and goes with that scene.
TEST_F(SceneManagerTest, AReplacedRootTransformKeepsItsSceneAndPlace)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* home = scenes.CreateAndActivateEmptyScene();
    OrvexScene* other = scenes.CreateScene();
    GameObject* first = MakeRoot(home, "first");
    GameObject* panel = MakeRoot(home, "panel");
    GameObject* merged = MakeRoot(home, "merged");
    GameObject* last = MakeRoot(home, "last");
    ASSERT_TRUE(scenes.SetActiveScene(other)); // the replacement must not join the active scene
    auto names = [](const OrvexScene& scene) {
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.GetRoots(roots);
        std::vector<std::string> out;
        for (Transform* root : roots)
            out.push_back(root->GetGameObjectPtr() != nullptr ? root->GetGameObjectPtr()->GetName() : "?");
        return out;
    };
    const std::vector<std::string> before = names(*home);
    ASSERT_EQ(4u, before.size());
    // Added: the RectTransform replaces the plain transform.
    ASSERT_NE(nullptr, AddComponent(*panel, RectTransform::GetTypeStatic()));
    // Loaded with two transforms: the consistency check merges the plain one into the other.
    RectTransform* second = static_cast<RectTransform*>(ProduceComponent(RectTransform::GetTypeStatic(), nullptr));
    ASSERT_NE(nullptr, second);
    merged->GetComponentContainerInternal().push_back(MakeComponentPair(second));
    second->SetGameObjectInternal(merged);
    {
        LogCapture quiet;
        merged->CheckConsistency();
    }
    for (GameObject* go : { panel, merged })
    {
        SCOPED_TRACE(go->GetName());
        Transform* rect = go->FindTransform();
        ASSERT_NE(nullptr, dynamic_pptr_cast<RectTransform>(rect));
        EXPECT_TRUE(home->HasRootTransform(*rect));
        EXPECT_EQ(home, scenes.FindSceneOfRoot(*rect));
    }
    EXPECT_EQ(before, names(*home));
    EXPECT_EQ(0u, other->GetRootCount());
    const int32_t panelID = panel->GetInstanceID(), mergedID = merged->GetInstanceID();
    ASSERT_TRUE(scenes.UnloadScene(home));
    EXPECT_EQ(nullptr, Object::IDToPointer(panelID)) << "the panel went with its scene";
    EXPECT_EQ(nullptr, Object::IDToPointer(mergedID));
    (void)first;
    (void)last;
}

TEST_F(SceneManagerTest, ActivationRules)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* first = scenes.CreateAndActivateEmptyScene();
    OrvexScene* loading = scenes.CreateSceneForLoading("Assets/Next.scene", "", SceneGUID(), 4);
    EXPECT_FALSE(scenes.SetActiveScene(loading)) << "not loaded";
    EXPECT_FALSE(scenes.SetActiveScene(first)) << "already active";
    EXPECT_STREQ("Next", loading->GetName().c_str());
    EXPECT_EQ(4, loading->GetBuildIndex());
    ASSERT_EQ(1u, s_ActiveChanges.size());
    EXPECT_EQ(std::make_pair(0, first->GetHandle()), s_ActiveChanges[0]);
    EXPECT_TRUE(scenes.UnloadScene(loading)) << "a scene in state 0 may be unloaded";
}

// The unused-asset collection keeps every scene's level managers: nothing else refers to them,
// yet the scenes render and light with them (the game manager table holds the active ones).
TEST_F(SceneManagerTest, TheUnusedAssetCollectionKeepsTheScenesLevelManagers)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* active = scenes.CreateAndActivateEmptyScene();
    OrvexScene* other = scenes.CreateScene();
    std::vector<int32_t> managers;
    for (OrvexScene* scene : { active, other })
        for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
            if (scene->GetLevelManagerID(i) != 0)
                managers.push_back(scene->GetLevelManagerID(i));
    ASSERT_FALSE(managers.empty()) << "the level manager classes are registered";
    {
        ConsoleCapture quiet;
        CollectUnusedAssets(false);
    }
    for (int32_t id : managers)
    {
        SCOPED_TRACE(id);
        EXPECT_NE(nullptr, Object::IDToPointer(id));
    }
    scenes.UnloadAllLoadedScenes();
}
} // namespace

// The scene manager lives from the static initialisation pass to the static clean-ups: after
// the clean-ups the next use finds a fresh manager with no scene. In a child: the clean-up pass
// ends the process's engine state.
TEST(SceneManagerDeathTest, TheStaticCleanUpDestroysTheSceneManager)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                LogCapture quiet;
                EnsureObjectModel();
            }
            ExecuteStaticInitializers();
            RuntimeSceneManager* made = &GetRuntimeSceneManager();
            OrvexScene* scene = made->CreateAndActivateEmptyScene();
            const bool active = made->GetActiveScene() == scene;
            ExecuteStaticCleanups();
            dynamic_array<OrvexScene*> loaded(kMemTempAlloc);
            GetRuntimeSceneManager().GetLoadedScenes(loaded);
            const bool fresh = GetRuntimeSceneManager().GetActiveScene() == nullptr && loaded.empty();
            std::fprintf(stderr, "[active %d fresh %d]", int(active), int(fresh));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[active 1 fresh 1\\]");
}
