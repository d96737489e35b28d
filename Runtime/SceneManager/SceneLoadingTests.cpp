/*
 * Exercises scene loading end to end, from finding a scene in the build settings to the state left
 * once it is loaded, held back, replaced or dropped at shutdown. The fixture installs the test
 * hooks and a four-scene build list, writes level files into a temporary folder and undoes its
 * setup in TearDown. A background load goes through LoadScene and needs
 * GetPreloadManager().UpdatePreloading() called repeatedly on the test's thread, while
 * LoadSceneSynchronous waits by itself. Callbacks here are plain functions or captureless lambdas,
 * so what they hear lands in file-level vectors and counters, which must be cleared before a test
 * counts on them. An operation returned to a test carries one reference that the test releases.
 */
#include "Runtime/SceneManager/SceneLoading.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/Testing/SceneTestSupport.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

ORVEX_DEFINE_SCENE_TEST_CLASSES()

namespace
{
// The integer carried by the level-loaded messages, in the order heard. The vector is shared by
// every LevelListener, so one message heard by two listeners adds two entries; tests that compare
// it exactly create a single listener.
std::vector<int32_t> s_LevelLoadedIndices;

// Hears "OnLevelWasLoaded" on its game object.
class LevelListener : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(LevelListener, Component)
public:
    explicit LevelListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // The payload arrives in the untyped data field and is narrowed back to the integer that was
    // sent. The handler is registered for BuiltinTypes::Int, which is what makes this cast
    // meaningful.
    static void OnLevelWasLoaded(void*, int32_t, MessageData& data) { s_LevelLoadedIndices.push_back(static_cast<int32_t>(data.data)); }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kLevelWasLoaded, &OnLevelWasLoaded, &BuiltinTypes::Int);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(LevelListener)
void RegisterSceneLoadingTestClasses()
{
    // The class has to be registered by name because the tests create the component through
    // CreateGameObject with the string "LevelListener". Passing InitializeClass here is what gets
    // the message handler registered along with the class.
    RegisterObjectClass<LevelListener>("LevelListener", 93601, ObjectClassOptions{ .initializeClass = &LevelListener::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterSceneLoadingTestClasses);

// Handle and load mode of the loads announced to the script side, in order. A missing entry means
// that a load was not announced, a second one that it was announced twice.
std::vector<std::pair<int32_t, int32_t>> s_SceneLoaded;

class SceneLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Created first and deleted last, so the steps of SetUp and TearDown in between run while
        // the scope is alive.
        m_Scope = new PersistentTestScope();
        // Starts without scenes left by an earlier test: the shutdown test, for one, expects no
        // active scene although it never clears one itself.
        CleanupRuntimeSceneManager();
        InstallSceneTestHooks();
        // Saved before the next call changes the scene manager's entry. Taken afterwards, the copy
        // would hold the installed entry and TearDown would restore the wrong state.
        m_SavedUnloadHooks = GetUnloadSceneObjectsHooks();
        InstallSceneUnloadHooks();
        // A scene's build index is its position in this list: Start is 0, Lobby 1, Table 2 and
        // Final 3. The expected names such as "level3" follow from these positions, so reordering
        // the list changes the results of the lookup tests.
        SetBuildSettingsScenes({ "Assets/Start.scene", "Assets/Lobby.scene", "Assets/Table.scene", "Assets/Scenes/Final.scene" });
        s_LevelLoadedIndices.clear();
        s_SceneLoaded.clear();
        SceneScriptCallbacks callbacks;
        callbacks.sceneLoaded = [](int32_t handle, int32_t mode) { s_SceneLoaded.emplace_back(handle, mode); };
        SetSceneScriptCallbacks(callbacks);
    }
    void TearDown() override
    {
        // The loading thread stops before scenes, objects and hooks are taken down, so that it is
        // not reading a scene while they go.
        StopPreloadManager();
        CleanupPreloadManager();
        // The kept scene lets go of its roots before the objects are destroyed below, the same
        // order the tests use when they destroy a kept object themselves.
        GetRuntimeSceneManager().GetDontDestroyOnLoadScene().ClearRoots();
        CleanupRuntimeSceneManager();
        DestroySceneTestObjects();
        // Tests point the sink at a vector on their own stack. A test that a failed assertion ends
        // early never resets it, so it is reset here, before a later test could write through a
        // dangling pointer.
        SceneTestAwakeSink() = nullptr;
        SetScriptLoadingHooks(ScriptLoadingHooks());
        SetSceneScriptCallbacks(SceneScriptCallbacks());
        SetBuildSettingsScenes({});
        SetUnloadSceneObjectsHooks(m_SavedUnloadHooks);
        delete m_Scope;
    }
    // Writes a hierarchy of count nodes, shaped by fanout, as a level file and returns its path,
    // which the tests hand to the load functions as the level path. The file's name plays no part
    // in the build settings' "level3" naming.
    std::string WriteLevel(const char* name, int32_t count, int32_t fanout)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // Keeps what the writer logs out of the test's output. The inner scope ends the
            // capture before the file is written, so it does not overlap one that the test opens
            // later.
            LogCapture quiet;
            WriteSceneHierarchy(SceneHierarchyShape{ count, fanout }, bytes);
        }
        return m_Folder.Write(name, bytes);
    }
    // Frames until the operation is done (bounded).
    static void PumpUntilDone(AsyncOperation* operation)
    {
        // Activation happens on the main thread, so the operation finishes only if this loop keeps
        // updating. The bound gives at least 20000 x 200 microseconds, or 4 seconds of sleep, and
        // running out is not reported here: callers check IsDone() themselves.
        for (int frame = 0; frame < 20000 && !operation->IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    PersistentTestScope* m_Scope = nullptr;
    // As a member it outlives TearDown, so the level files still exist while the preload manager
    // is being stopped.
    ScopedTempFolder m_Folder;
    UnloadSceneObjectsHooks m_SavedUnloadHooks;
};

TEST_F(SceneLoadingTest, FindingScenesByBuildIndexAndName)
{
    struct Case
    {
        const char* name;
        int32_t index;
        bool found;
        const char* path;
        const char* level;
        const char* shared;
    };
    // A null name asks by index, and the named cases pass index -1. "FINAL" and "Scenes/final"
    // show that case is ignored and that a bare name or a path without "Assets/" and ".scene" is
    // enough. "Scenes/Lobby" fails because Lobby lies directly under Assets: a partial path must
    // match in full, not just in its last part. Index 4 is one past the last of the four scenes.
    const Case cases[] = {
        { nullptr, 3, true, "Assets/Scenes/Final.scene", "level3", "sharedassets3.assets" },
        { "FINAL", -1, true, "Assets/Scenes/Final.scene", "level3", "sharedassets3.assets" },
        { "Assets/Lobby.scene", -1, true, "Assets/Lobby.scene", "level1", "sharedassets1.assets" },
        { "assets/lobby.scene", -1, true, "Assets/Lobby.scene", "level1", "sharedassets1.assets" },
        { "Scenes/final", -1, true, "Assets/Scenes/Final.scene", "level3", "sharedassets3.assets" },
        { "Scenes/Lobby", -1, false, "", "", "" },
        { "Missing", -1, false, "", "", "" },
        { nullptr, 4, false, "", "", "" },
        { nullptr, -2, false, "", "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : std::to_string(c.index));
        SceneToLoad scene;
        ASSERT_EQ(c.found, FindSceneToLoad(c.name, c.index, scene));
        if (!c.found)
            continue;
        EXPECT_STREQ(c.path, scene.path.c_str());
        EXPECT_STREQ(c.level, scene.levelPath.c_str());
        EXPECT_STREQ(c.shared, scene.sharedAssetsPath.c_str());
    }
}

TEST_F(SceneLoadingTest, RefusedLoadsSayWhy)
{
    struct Case
    {
        const char* name;
        int32_t index;
        const char* message;
    };
    // Which message appears depends on what the caller gave: an empty name with index -1 leaves
    // nothing to search by, a null name reports the index, and a usable name reports the name and
    // mentions asset bundles as well.
    const Case cases[] = {
        { "", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1" },
        { nullptr, 9, "Scene with build index: 9 couldn't be loaded because it has not been added to the build settings." },
        { "Nowhere", -1, "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        // A refusal returns null, so there is no reference to release.
        EXPECT_EQ(nullptr, LoadSceneAsyncByNameOrIndex(c.name, c.index, kSceneLoadSingle, false));
        EXPECT_TRUE(log.Contains(c.message));
    }
    // The refusals happen before anything is queued; an operation left behind here would still be
    // waiting on the preload manager.
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

// A level file that cannot be opened is reported, and the load still ends: the scene becomes
// loaded (with nothing in it) and active, and the script side hears of it.
TEST_F(SceneLoadingTest, BuildIndexLoadReadsItsLevelFileAndAMissingOneStillEndsLoaded)
{
    // Opened before the load is queued, because the missing level file is reported while the
    // operation runs and not by the call that queues it.
    LogCapture log;
    LoadSceneOperation* operation = LoadSceneAsyncByNameOrIndex(nullptr, 3, kSceneLoadSingle, false);
    ASSERT_NE(nullptr, operation);
    EXPECT_STREQ("level3", operation->GetLevelPath().c_str());
    // The scene exists as soon as the operation is queued, already carrying its name, paths and
    // handle in the loading state. The name is the path's last part without its extension, so
    // "Assets/Scenes/Final.scene" gives "Final".
    OrvexScene* scene = operation->GetScene();
    EXPECT_STREQ("sharedassets3.assets", scene->GetSharedAssetsPath().c_str());
    EXPECT_STREQ("Final", scene->GetName().c_str());
    EXPECT_EQ(OrvexScene::kLoading, scene->GetLoadingState());
    const int32_t handle = scene->GetHandle();
    PumpUntilDone(operation);
    ASSERT_TRUE(operation->IsDone());
    EXPECT_TRUE(log.Contains("Cannot load scene 'Assets/Scenes/Final.scene': its level file 'level3' could not be opened.")) << "the failure is reported";
    EXPECT_EQ(OrvexScene::kLoaded, scene->GetLoadingState());
    EXPECT_EQ(scene, GetRuntimeSceneManager().GetSceneByHandle(handle));
    EXPECT_EQ(scene, GetRuntimeSceneManager().GetActiveScene());
    EXPECT_EQ(0u, scene->GetRootCount());
    // Exactly one announcement is expected, with the handle taken before the load ran: the failed
    // read neither skips the notification nor replaces the scene by another.
    const std::vector<std::pair<int32_t, int32_t>> loaded = { { handle, kSceneLoadSingle } };
    EXPECT_EQ(loaded, s_SceneLoaded);
    // Given up after the last use of scene, since the operation is one of the holders of the
    // scene.
    operation->Release();
}

int s_ScenesUnloadedCalls = 0;
void CountScenesUnloaded() { ++s_ScenesUnloadedCalls; }

// A single-mode load unloads through the one unload step: the old scene's objects go, what the
// "DontDestroyOnLoad" scene reaches (its roots' child game objects and their components too)
// stays and loses the unload's temporary mark, an object marked before keeps its mark, the
// modules' scenes-unloaded list runs once and the unload's time is printed.
TEST_F(SceneLoadingTest, ASingleModeLoadUnloadsTheOldScenesThroughTheUnloadStep)
{
    const std::string first = WriteLevel("old", 3, 2);
    const std::string second = WriteLevel("new", 2, 1);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* a = LoadSceneSynchronous("Assets/Old.scene", first.c_str(), "", SceneGUID(), 1, kSceneLoadSingle);
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(1u, a->GetRootCount());
    dynamic_array<Transform*> roots(kMemTempAlloc);
    a->GetRoots(roots);
    // Instance IDs are kept instead of pointers because the next load destroys some of these
    // objects: an ID can still be looked up afterwards, while a pointer to a destroyed object must
    // not be touched.
    const int32_t oldRootID = roots[0]->GetGameObjectPtr()->GetInstanceID();
    const int32_t oldHandle = a->GetHandle();

    GameObject* keeper = CreateGameObject("keeper", "Transform", "LevelListener", nullptr);
    GameObject* child = CreateGameObject("keeper child", "Transform", "LevelListener", nullptr);
    child->FindTransform()->SetParent(keeper->FindTransform());
    // Only the parent is passed. The child and its listener must survive because they are reached
    // through it, which is what the checks on childID and childListenerID establish.
    ASSERT_TRUE(scenes.DontDestroyOnLoad(keeper));
    const int32_t childID = child->GetInstanceID();
    // Components are numbered in the order given to CreateGameObject: 0 is the Transform, 1 the
    // LevelListener.
    const int32_t childListenerID = child->GetComponentAtIndex(1).GetInstanceID();
    GameObject* marked = CreateGameObject("marked", "Transform", nullptr);
    // This object is not handed to DontDestroyOnLoad, so it survives by its own flag. It also
    // shows that the unload removes just the marks it set itself: clearing the flag on every
    // survivor would fail the last check on markedID.
    marked->SetHideFlags(kDontSaveInEditor);
    const int32_t keeperID = keeper->GetInstanceID();
    const int32_t keeperTransformID = keeper->FindTransform()->GetInstanceID();
    const int32_t markedID = marked->GetInstanceID();

    s_ScenesUnloadedCalls = 0;
    // Registered after the first scene has loaded, so the count covers the second load's unload
    // alone and must come to 1.
    GetGlobalCallbacks().didUnloadScenes.Register(&CountScenesUnloaded);
    OrvexScene* b = nullptr;
    {
        ConsoleCapture console;
        b = LoadSceneSynchronous("Assets/New.scene", second.c_str(), "", SceneGUID(), 2, kSceneLoadSingle);
        // Read while the capture is still open, and before the callback is unregistered, since the
        // time is printed during the load itself.
        EXPECT_NE(std::string::npos, console.Text().find("UnloadTime: ")) << console.Text();
    }
    GetGlobalCallbacks().didUnloadScenes.Unregister(&CountScenesUnloaded);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(1, s_ScenesUnloadedCalls);
    EXPECT_EQ(nullptr, Object::IDToPointer(oldRootID));
    EXPECT_EQ(nullptr, scenes.GetSceneByHandle(oldHandle));
    EXPECT_EQ(b, scenes.GetActiveScene());
    ASSERT_NE(nullptr, Object::IDToPointer(keeperID));
    // Zero is the right value because keeper was created without flags; anything left would be the
    // unload's temporary mark.
    EXPECT_EQ(0u, Object::IDToPointer(keeperID)->GetHideFlags()) << "the temporary mark comes off";
    ASSERT_NE(nullptr, Object::IDToPointer(keeperTransformID));
    EXPECT_EQ(0u, Object::IDToPointer(keeperTransformID)->GetHideFlags());
    GameObject* keptChild = dynamic_pptr_cast<GameObject>(Object::IDToPointer(childID));
    ASSERT_NE(nullptr, keptChild) << "a kept root keeps its children";
    EXPECT_NE(nullptr, Object::IDToPointer(childListenerID));
    // Survival alone would not be enough: the link between the two transforms must also come
    // through the unload intact.
    EXPECT_EQ(Object::IDToPointer(keeperTransformID), keptChild->FindTransform()->GetParent());
    EXPECT_EQ(0u, keptChild->GetHideFlags());
    ASSERT_NE(nullptr, Object::IDToPointer(markedID));
    EXPECT_EQ(uint32_t(kDontSaveInEditor), Object::IDToPointer(markedID)->GetHideFlags()) << "a mark set before stays";

    scenes.GetDontDestroyOnLoadScene().ClearRoots();
    DestroyObjectHighLevel(Object::IDToPointer(keeperID), true);
    DestroyObjectHighLevel(Object::IDToPointer(markedID), true);
}

// What the after-load methods found when they ran: the active scene's handle and state, and
// how many loaded notifications the script side had had by then.
static std::vector<std::tuple<int32_t, int32_t, size_t>> s_AfterLoadSaw;

// The player's first scene runs the after-load methods once it is loaded and active, whether it
// was loaded at once or in the background; other loads do not run them.
TEST_F(SceneLoadingTest, TheFirstSceneRunsTheAfterLoadMethodsOnceItIsActive)
{
    // One level file serves the four cases, so they differ only in mode, route and identity.
    const std::string level = WriteLevel("first", 3, 1);
    SceneLoadingHooks saved = GetSceneLoadingHooks();
    // Starts from the hooks in place and replaces one field, so that entries installed by others,
    // such as those of the test setup, stay in force during the loads.
    SceneLoadingHooks hooks = saved;
    hooks.runAfterSceneLoadMethods = [] {
        OrvexScene* active = GetRuntimeSceneManager().GetActiveScene();
        // Records what was true at the moment of the call. The last value is the number of
        // announcements so far: 1 means the script side heard first, 0 would mean that the methods
        // ran too early. Handle 0 with state -1 stands for no active scene.
        s_AfterLoadSaw.emplace_back(active != nullptr ? active->GetHandle() : 0, active != nullptr ? active->GetLoadingState() : -1,
                                    s_SceneLoaded.size());
    };
    SetSceneLoadingHooks(hooks);
    struct Case
    {
        const char* name;
        int32_t mode;
        bool inBackground;
        bool runs;
    };
    const Case cases[] = {
        { "first scene, at once", kSceneLoadFirstScene, false, true },
        { "first scene, in the background", kSceneLoadFirstScene, true, true },
        { "single mode", kSceneLoadSingle, true, false },
        { "additive", kSceneLoadAdditive, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_AfterLoadSaw.clear();
        // Cleared for each case, so that the count the hook records starts from zero and 1 always
        // means this case's own announcement.
        s_SceneLoaded.clear();
        OrvexScene* scene = nullptr;
        SceneGUID guid; // the scene carries the identity it was loaded under
        // Gives each case its own identity. The two first-scene cases share mode 2 and so the same
        // data[0], 0x5CE4E002; data[3] tells them apart. A scene keeping the previous case's
        // identity would therefore be noticed.
        guid.data[0] = 0x5CE4E000u + uint32_t(c.mode);
        guid.data[3] = c.inBackground ? 0xB6u : 0x51u;
        if (c.inBackground)
        {
            LoadSceneOperation* operation = LoadScene("Assets/First.scene", level.c_str(), "", guid, 0, c.mode, false, &scene);
            ASSERT_NE(nullptr, operation);
            PumpUntilDone(operation);
            ASSERT_TRUE(operation->IsDone());
            operation->Release();
        }
        else
            scene = LoadSceneSynchronous("Assets/First.scene", level.c_str(), "", guid, 0, c.mode);
        ASSERT_NE(nullptr, scene);
        EXPECT_TRUE(scene->GetGUID() == guid);
        using Saw = std::vector<std::tuple<int32_t, int32_t, size_t>>;
        // After the script side heard of the load: its notification is the first of this case.
        const Saw expected = c.runs ? Saw{ { scene->GetHandle(), OrvexScene::kLoaded, size_t(1) } } : Saw{};
        EXPECT_EQ(expected, s_AfterLoadSaw);
    }
    SetSceneLoadingHooks(saved);
}

namespace
{
// Holds the loading thread at its wake, before it takes the next operation, until released:
// an operation queued meanwhile stays queued however quickly the thread would have read it.
std::atomic<bool> s_HoldLoadingThread{ false };
void HoldLoadingThreadAtWake()
{
    // The acquire load pairs with the release stores that let the thread go. While the flag is set
    // the thread yields in a loop and never gets past its wake to the queue.
    while (s_HoldLoadingThread.load(std::memory_order_acquire))
        std::this_thread::yield();
}
} // namespace

// At shutdown the loading scenes go first: each is unloaded and dropped, while its operation
// keeps the references its creator and the load queue hold, which those release themselves.
// Stopping the queue then finishes the operation without bringing its scene back: nothing of
// it is awakened, made active or announced.
TEST_F(SceneLoadingTest, UnloadingTheLoadingScenesAtShutdownLeavesTheirOperationsToTheirHolders)
{
    const std::string level = WriteLevel("late", 2, 1);
    // Covers the two places where shutdown can find an operation: not yet read by the loading
    // thread, and read but waiting for activation. The results must be the same for both.
    for (bool performed : { false, true })
    {
        SCOPED_TRACE(performed ? "read, waiting for its activation" : "still queued");
        std::vector<SceneTestAwake> awakened;
        SceneTestAwakeSink() = &awakened;
        s_SceneLoaded.clear();
        // A failed assertion ends the case early: the thread is let go and the hold taken off.
        struct Hold
        {
            // Remembers whether the hold was set up, so that the destructor does nothing in the
            // case that lets the thread run.
            bool on;
            explicit Hold(bool hold) : on(hold)
            {
                if (!on)
                    return;
                // Set before the callback is registered: a thread that wakes right after the
                // registration already finds the flag up and cannot slip through to the queue.
                s_HoldLoadingThread.store(true, std::memory_order_release);
                GetGlobalCallbacks().preloadThreadWake.Register(&HoldLoadingThreadAtWake);
            }
            ~Hold()
            {
                if (!on)
                    return;
                // The flag drops first so that the thread can leave its loop, then the manager
                // stops, and only then is the callback removed, when the thread no longer calls
                // it. If the test ran to its end, the first two steps were already done and are
                // merely repeated.
                s_HoldLoadingThread.store(false, std::memory_order_release);
                StopPreloadManager();
                GetGlobalCallbacks().preloadThreadWake.Unregister(&HoldLoadingThreadAtWake);
            }
        } hold(!performed);
        OrvexScene* scene = nullptr;
        LoadSceneOperation* operation = LoadScene("Assets/Late.scene", level.c_str(), "", SceneGUID(), 0, kSceneLoadSingle, false, &scene);
        ASSERT_NE(nullptr, operation);
        const int32_t handle = scene->GetHandle();
        // Early enough although the operation is already queued: activation happens inside
        // UpdatePreloading on this thread, which has not been called since.
        operation->SetAllowSceneActivation(false);
        // The loop condition contains performed, so the queued case skips the loop altogether. The
        // other case stops at kPerformed, where the held activation keeps it.
        for (int frame = 0; performed && frame < 20000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Compares two booleans, so it checks both cases: the state must be kPerformed when the
        // thread was let run and must not be when it was held.
        ASSERT_EQ(performed, operation->GetState() == PreloadManagerOperation::kPerformed);
        ASSERT_EQ(2, operation->GetRefCount()) << "the creator's and the queue's";
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        scenes.UnloadAllLoadingScenes();
        EXPECT_EQ(nullptr, scenes.GetSceneByHandle(handle));
        // The manager no longer knows the scene, yet the pointer stays valid through the
        // operation's reference. That is why the operation is released at the very end of the
        // case.
        EXPECT_EQ(OrvexScene::kUnloaded, scene->GetLoadingState()) << "the operation still holds the scene";
        ASSERT_EQ(2, operation->GetRefCount());
        // Released as the queue stops: whether the thread then reads the operation or sees the
        // stop first, the queue's stop must leave the same.
        s_HoldLoadingThread.store(false, std::memory_order_release);
        StopPreloadManager();
        ASSERT_EQ(1, operation->GetRefCount()) << "the queue released its own";
        EXPECT_EQ(OrvexScene::kUnloaded, scene->GetLoadingState());
        EXPECT_EQ(nullptr, scenes.GetActiveScene());
        EXPECT_TRUE(awakened.empty());
        EXPECT_TRUE(s_SceneLoaded.empty());
        operation->Release();
        // The vector belongs to this pass of the loop, so the sink must not keep pointing to it
        // when the pass ends.
        SceneTestAwakeSink() = nullptr;
    }
}

TEST_F(SceneLoadingTest, OnLevelWasLoadedFollowsSingleModeLoadsOnly)
{
    const std::string first = WriteLevel("first", 3, 2);
    const std::string second = WriteLevel("second", 2, 1);
    GameObject* listener = CreateGameObject("listener", "Transform", "LevelListener", nullptr);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_TRUE(scenes.DontDestroyOnLoad(listener));
    const int32_t listenerID = listener->GetInstanceID();
    ASSERT_TRUE(listener->IsActive());
    ASSERT_EQ(2u, listener->GetComponentCount());
    {
        // Sends a message by hand to prove that the listener works. Without it, the later checks
        // that no message came would also pass with a listener that hears nothing.
        MessageData probe(&BuiltinTypes::Int, 77);
        listener->SendMessage(Messages::kLevelWasLoaded, probe);
        ASSERT_EQ(std::vector<int32_t>{ 77 }, s_LevelLoadedIndices) << "the listener hears the message";
        s_LevelLoadedIndices.clear();
    }

    // The build index given here, 2, is the value the message must carry; a different index for
    // each load shows which one sent it.
    OrvexScene* a = LoadSceneSynchronous("Assets/A.scene", first.c_str(), "", SceneGUID(), 2, kSceneLoadSingle);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(std::vector<int32_t>{ 2 }, s_LevelLoadedIndices);
    EXPECT_EQ(a, scenes.GetActiveScene());
    EXPECT_EQ(1u, a->GetRootCount()) << "the level's root transform joined the scene";
    EXPECT_NE(nullptr, Object::IDToPointer(listenerID)) << "kept across the single-mode load";

    OrvexScene* b = LoadSceneSynchronous("Assets/B.scene", second.c_str(), "", SceneGUID(), 1, kSceneLoadAdditive);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(std::vector<int32_t>{ 2 }, s_LevelLoadedIndices) << "no message after an additive load";
    EXPECT_EQ(a, scenes.GetActiveScene()) << "an additive load keeps the active scene";
    const int32_t additiveHandle = b->GetHandle();

    // This mode replaces the loaded scenes like a single-mode load but sends no level-loaded
    // message, so the list still holds just the 2 from the first load.
    OrvexScene* c = LoadSceneSynchronous("Assets/C.scene", second.c_str(), "", SceneGUID(), 0, kSceneLoadFirstScene);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(std::vector<int32_t>{ 2 }, s_LevelLoadedIndices) << "no message after the first scene's load";
    EXPECT_EQ(c, scenes.GetActiveScene());
    ASSERT_EQ(3u, s_SceneLoaded.size());
    // The loads were single, additive, first scene, so entry 1 is the additive one, with mode 1.
    // The handle was saved beforehand because the third load drops that scene.
    EXPECT_EQ(std::make_pair(additiveHandle, 1), s_SceneLoaded[1]);
    EXPECT_EQ(nullptr, scenes.GetSceneByHandle(additiveHandle)) << "the first scene's load replaced the others";
    EXPECT_NE(nullptr, Object::IDToPointer(listenerID));
    scenes.GetDontDestroyOnLoadScene().ClearRoots();
    // The pointer from the start of the test may still be used: the listener was kept through both
    // loads that replaced the scenes.
    DestroyObjectHighLevel(listener, true);
}

namespace sceneloadingtests_integration
{
// How many level-loaded messages had been heard when each integration ended.
std::vector<size_t> s_MessagesAtIntegrationEnd;
// Stores the number of messages heard so far rather than a plain count of calls, which is what
// makes the order of the two events visible.
void RecordIntegrationEnd() { s_MessagesAtIntegrationEnd.push_back(s_LevelLoadedIndices.size()); }
} // namespace sceneloadingtests_integration

// Every load's integration ends with the integrated-scene callbacks, before the scene's objects
// hear that the level was loaded.
TEST_F(SceneLoadingTest, EndingASceneIntegrationIsAnnouncedBeforeTheLevelLoadedMessage)
{
    using namespace sceneloadingtests_integration;
    const std::string level = WriteLevel("level", 2, 1);
    GameObject* listener = CreateGameObject("listener", "Transform", "LevelListener", nullptr);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_TRUE(scenes.DontDestroyOnLoad(listener));
    s_MessagesAtIntegrationEnd.clear();
    GetGlobalCallbacks().didIntegrateScene.Register(&RecordIntegrationEnd);
    EXPECT_NE(nullptr, LoadSceneSynchronous("Assets/A.scene", level.c_str(), "", SceneGUID(), 1, kSceneLoadSingle));
    EXPECT_NE(nullptr, LoadSceneSynchronous("Assets/B.scene", level.c_str(), "", SceneGUID(), 2, kSceneLoadAdditive));
    GetGlobalCallbacks().didIntegrateScene.Unregister(&RecordIntegrationEnd);
    // When A's integration ends nothing has been heard, so 0 is stored; A's message follows and
    // makes the count 1. B is additive and sends none, but its integration end is still announced
    // and stores 1. Had the message come first, the result would be 1, 1.
    EXPECT_EQ((std::vector<size_t>{ 0, 1 }), s_MessagesAtIntegrationEnd);
    EXPECT_EQ(std::vector<int32_t>{ 1 }, s_LevelLoadedIndices);
    scenes.GetDontDestroyOnLoadScene().ClearRoots();
    DestroyObjectHighLevel(listener, true);
}

TEST_F(SceneLoadingTest, AMessageLoggedOnceIsLoggedAgainAfterEverySceneLoad)
{
    const std::string level = WriteLevel("once", 2, 1);
    const int32_t modes[] = { kSceneLoadSingle, kSceneLoadAdditive, kSceneLoadFirstScene };
    LogOnceScope once;
    LogCapture capture;
    for (int32_t mode : modes)
    {
        SCOPED_TRACE(mode);
        LogMessageOnce(core::string("said once per scene"), kLogModeScriptingWarning, 0);
        LogMessageOnce(core::string("said once per scene"), kLogModeScriptingWarning, 0);
        // Counted after the repeated calls, as only the difference across the load matters. In the
        // first pass the two calls give 1 line and the call after the load a second. In the next
        // pass the message is already known from that last call, so the count starts at 2 and ends
        // at 3.
        const size_t before = capture.Count("said once per scene");
        ASSERT_NE(nullptr, LoadSceneSynchronous("Assets/Once.scene", level.c_str(), "", SceneGUID(), 1, mode));
        LogMessageOnce(core::string("said once per scene"), kLogModeScriptingWarning, 0);
        EXPECT_EQ(before + 1, capture.Count("said once per scene")) << "the load forgot what was logged before it";
    }
}

TEST_F(SceneLoadingTest, SceneWaitsWhileActivationIsNotAllowed)
{
    const std::string level = WriteLevel("held", 4, 2);
    std::vector<SceneTestAwake> awakened;
    SceneTestAwakeSink() = &awakened;
    OrvexScene* scene = nullptr;
    // Build index -1 loads a level that is not in the build settings: the paths are given
    // directly, so no lookup takes place.
    LoadSceneOperation* operation = LoadScene("Assets/Held.scene", level.c_str(), "", SceneGUID(), -1, kSceneLoadAdditive, false, &scene);
    operation->SetAllowSceneActivation(false);
    for (int frame = 0; frame < 20000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(PreloadManagerOperation::kPerformed, operation->GetState());
    // The level has been read by now, so these updates would activate the scene at once if the
    // flag were ignored. Stopping at kPerformed alone would not show that it stays there.
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    // Progress stops at 0.9 while activation is held, so a caller waiting for 1.0 must allow
    // activation first.
    EXPECT_LE(operation->GetProgress(), 0.9f);
    EXPECT_EQ(OrvexScene::kLoading, scene->GetLoadingState());
    EXPECT_TRUE(awakened.empty()) << "the scene's objects are not awake";
    operation->SetAllowSceneActivation(true);
    PumpUntilDone(operation);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(OrvexScene::kLoaded, scene->GetLoadingState());
    // One awake for each of the 4 nodes, as each carries a single plain component that reports to
    // the sink.
    EXPECT_EQ(4u, awakened.size());
    operation->Release();
}

// What a loaded hierarchy looks like, by node index: parent index, child indices, local and
// world position, and the awake order of the nodes' components.
struct LoadedHierarchy
{
    // Keyed by the node's number from its name and not by instance ID, so that the results of two
    // separate loads can be compared directly. A root has parent -1.
    std::map<int32_t, int32_t> parent;
    std::map<int32_t, std::vector<int32_t>> children;
    std::map<int32_t, Vector3f> position;
    std::map<int32_t, Vector3f> world;
    std::vector<std::string> awakeOrder;
};

int32_t NodeIndexOf(const Transform* transform)
{
    // Skips the four letters of "Node" and reads the rest as a number, so "Node12" gives 12. A
    // null transform or one without a game object gives -1, the same value that marks a missing
    // parent.
    const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr ? std::atoi(go->GetName() + 4) : -1;
}

LoadedHierarchy Describe(const std::vector<SceneTestAwake>& awakened)
{
    LoadedHierarchy h;
    dynamic_array<Object*> transforms(kMemTempAlloc);
    // Looks through all Transform objects in existence and not just those of one scene, so nodes
    // of an earlier load must be destroyed before the next one is described.
    Object::FindObjectsOfType(Transform::GetTypeStatic(), transforms);
    for (Object* o : transforms)
    {
        Transform* t = static_cast<Transform*>(o);
        const GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr || std::string(go->GetName()).rfind("Node", 0) != 0)
            continue;
        const int32_t index = NodeIndexOf(t);
        h.parent[index] = t->GetParent() != nullptr ? NodeIndexOf(t->GetParent()) : -1;
        // Children are appended in sibling order, so comparing the lists also compares the order
        // of siblings and not just who belongs to whom.
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            h.children[index].push_back(NodeIndexOf(&t->GetChild(i)));
        h.position[index] = t->GetLocalPosition();
        h.world[index] = t->GetPosition();
    }
    for (const SceneTestAwake& awake : awakened)
        h.awakeOrder.push_back(awake.name);
    return h;
}

// A scene of 1,000 game objects with transforms (and one plain component each) in a
// hierarchy, written with the engine's writer and loaded both ways: the same objects, tree,
// placements and awake order, every component waking after its game object and transform.
TEST_F(SceneLoadingTest, ThousandNodeSceneLoadsTheSameSynchronouslyAndOnThePreloadThread)
{
    const SceneHierarchyShape shape{ 1000, 4 };
    const std::string level = WriteLevel("thousand", shape.count, shape.fanout);

    struct Run
    {
        const char* name;
        bool threaded;
    };
    const Run runs[] = { { "synchronous", false }, { "preload thread", true } };
    std::vector<LoadedHierarchy> results;
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.name);
        std::vector<SceneTestAwake> awakened;
        SceneTestAwakeSink() = &awakened;
        OrvexScene* scene = nullptr;
        if (run.threaded)
        {
            LoadSceneOperation* operation = LoadScene("Assets/Thousand.scene", level.c_str(), "", SceneGUID(), -1, kSceneLoadSingle, false, &scene);
            // Holds the scene across the wait and the release of the operation. After the matching
            // Release the scene manager keeps the loaded scene, which the checks below rely on.
            scene->Retain();
            PumpUntilDone(operation);
            ASSERT_TRUE(operation->IsDone());
            operation->Release();
            scene->Release();
        }
        else
            scene = LoadSceneSynchronous("Assets/Thousand.scene", level.c_str(), "", SceneGUID(), -1, kSceneLoadSingle);
        ASSERT_NE(nullptr, scene);
        EXPECT_EQ(OrvexScene::kLoaded, scene->GetLoadingState());
        EXPECT_EQ(1u, scene->GetRootCount());
        SceneTestAwakeSink() = nullptr;
        results.push_back(Describe(awakened));
        const LoadedHierarchy& h = results.back();
        ASSERT_EQ(static_cast<size_t>(shape.count), h.parent.size());
        for (int32_t i = 0; i < shape.count; ++i)
        {
            ASSERT_EQ(shape.Parent(i), h.parent.at(i)) << "node " << i;
            EXPECT_EQ(SceneHierarchyShape::Position(i), h.position.at(i)) << "node " << i;
            Vector3f world(0, 0, 0);
            // Walks from the node to the root, where Parent gives a negative index, adding the
            // local positions on the way. Such a plain sum matches the world position because the
            // nodes are merely shifted against their parents; rotated or scaled nodes would need
            // the full transform chain.
            for (int32_t n = i; n >= 0; n = shape.Parent(n))
                world = world + SceneHierarchyShape::Position(n);
            EXPECT_EQ(world, h.world.at(i)) << "node " << i << ": the storage holds the whole tree";
        }
        ASSERT_EQ(static_cast<size_t>(shape.count), awakened.size());
        for (int32_t i = 0; i < shape.count; ++i)
        {
            // The index serves both as position in the awake list and as node number, so the nodes
            // must wake exactly in the order 0, 1, 2 and so on, on both routes.
            EXPECT_EQ("Node" + std::to_string(i), awakened[i].name) << "components wake in file order";
            EXPECT_TRUE(awakened[i].transformHasStorage) << "node " << i << ": the transforms woke first";
            EXPECT_TRUE(awakened[i].transformLinked) << "node " << i;
        }
        // Both runs use the same node names. Nodes left from the first would be found again by
        // Describe, which would append their children to the same lists and double them.
        DestroySceneTestObjects();
    }
    ASSERT_EQ(2u, results.size());
    // Parents and positions were already compared with the shape in each run. The child lists were
    // not, so comparing them here is what checks the sibling order.
    EXPECT_EQ(results[0].children, results[1].children);
    EXPECT_EQ(results[0].awakeOrder, results[1].awakeOrder);
}
} // namespace
