// The application and scene calls from the script side: how a load request's mode becomes the
// engine's additive flag, and how scenes compare, over stand-in scene natives that record what
// they were asked.
#include "ScriptApi/Core/Application.h"

#include "Runtime/SceneManager/SceneManager.h"
#include "ScriptApi/Core/DelegateChain.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace applicationtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

std::vector<std::string>& Loads()
{
    static std::vector<std::string> loads;
    return loads;
}

ScriptObject* LoadSceneAsync(ScriptString* name, int32_t buildIndex, int32_t additive, int32_t mustCompleteNextFrame)
{
    Loads().push_back(Utf8(name) + " " + std::to_string(buildIndex) + (additive ? " additive" : " single") +
                      (mustCompleteNextFrame ? " next-frame" : " async"));
    return nullptr;
}

// Script code watching the scene manager's events, as a game's loader does.
struct SceneWatcher : api::MonoBehaviour
{
};

std::vector<std::string>& SceneEventsHeard()
{
    static std::vector<std::string> heard;
    return heard;
}

void OnSceneUnloaded(api::Scene scene) { SceneEventsHeard().push_back("unloaded " + std::to_string(scene.m_SceneHandle)); }
void OnActiveChanged(api::Scene previous, api::Scene next)
{
    SceneEventsHeard().push_back("active " + std::to_string(previous.m_SceneHandle) + " -> " + std::to_string(next.m_SceneHandle));
}

int s_ScenesLoadedHeard = 0;
void OnSceneLoaded(api::Scene, api::LoadSceneMode) { ++s_ScenesLoadedHeard; }

ScriptClass* SceneWatcherClass()
{
    static ScriptClass* klass = [] {
        ScriptClass* k = api::RegisterScriptClassOf<SceneWatcher>(ScriptRegisterImage("Assembly-CSharp.dll"), "", "SceneWatcher",
                                                                 api::ScriptClassOf<api::MonoBehaviour>());
        api::AddScriptMethod<&OnSceneLoaded>(k, "OnSceneLoaded");
        api::AddScriptMethod<&OnSceneUnloaded>(k, "OnSceneUnloaded");
        api::AddScriptMethod<&OnActiveChanged>(k, "OnActiveChanged");
        return k;
    }();
    return klass;
}

ScriptMethod* SceneWatcherMethod(const char* name)
{
    for (ScriptMethod* m : SceneWatcherClass()->methods)
        if (m->name == name)
            return m;
    return nullptr;
}
// A combining step that, the first time it runs, stops between reading the chain and swapping
// in its result until another thread's change has landed (or a generous limit has passed), as a
// thread descheduled at that moment would.
struct MidChangePause
{
    std::mutex lock;
    std::condition_variable changed;
    bool paused = false;
    bool otherLanded = false;
    bool sawOtherLand = false;
    int calls = 0;

    static MidChangePause* s_Current; // the running test's

    static ScriptRef<ScriptDelegate> Combine(ScriptDelegate* chain, ScriptDelegate* callback)
    {
        MidChangePause& p = *s_Current;
        ScriptRef<ScriptDelegate> combined = ScriptDelegateCombine(chain, callback);
        std::unique_lock<std::mutex> hold(p.lock);
        if (p.calls++ == 0)
        {
            p.paused = true;
            p.changed.notify_all();
            p.sawOtherLand = p.changed.wait_for(hold, std::chrono::seconds(20), [&] { return p.otherLanded; });
        }
        return combined;
    }

    // Whether the paused change reached its combine within a generous limit; either way the
    // caller goes on and resumes it, so that its thread can be joined however the test ends.
    bool WaitUntilPaused()
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(20), [&] { return paused; });
    }
    void Resume()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            otherLanded = true;
        }
        changed.notify_all();
    }
};
MidChangePause* MidChangePause::s_Current = nullptr;

// Whether the object a weak handle names is still alive.
bool StillAlive(uint32_t weak) { return bool(ScriptHandleGetTarget(weak)); }
} // namespace applicationtests

using namespace applicationtests;

TEST(ScriptApiSceneManager, OnlyKeepExistingLoadsBesideTheScenesThere)
{
    ApiScope scope;
    FakeNative("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &LoadSceneAsync);
    struct Case
    {
        const char* name;
        int32_t buildIndex; // -1: by name
        int32_t mode;
        const char* request;
    };
    const Case cases[] = {
        { "Lobby", -1, -1, "Lobby -1 single next-frame" }, // the one-argument form
        { "Lobby", -1, 0, "Lobby -1 single next-frame" },
        { "Lobby", -1, 1, "Lobby -1 additive next-frame" },
        { "Lobby", -1, 5, "Lobby -1 single next-frame" },
        { nullptr, 3, 1, "<null> 3 additive next-frame" },
        { nullptr, 3, 5, "<null> 3 single next-frame" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        Loads().clear();
        ScriptRef<ScriptString> name = c.name ? Text(c.name) : ScriptRef<ScriptString>();
        if (c.buildIndex < 0 && c.mode < 0)
            api::SceneManager::LoadScene(name.Get());
        else if (c.buildIndex < 0)
            api::SceneManager::LoadScene(name.Get(), api::LoadSceneMode(c.mode));
        else
            api::SceneManager::LoadScene(c.buildIndex, api::LoadSceneMode(c.mode));
        EXPECT_EQ(Loads(), std::vector<std::string>{ c.request });
    }
}

TEST(ScriptApiScene, OnlyABoxedSceneWithTheSameHandleIsEqual)
{
    ApiScope scope;
    const api::Scene table{ 7 };
    const api::Scene same{ 7 };
    const api::Scene other{ 8 };
    const int32_t seven = 7;
    EXPECT_TRUE(table.Equals(ScriptValueBox(api::ScriptClassOf<api::Scene>(), &same).Get()));
    EXPECT_FALSE(table.Equals(ScriptValueBox(api::ScriptClassOf<api::Scene>(), &other).Get()));
    EXPECT_FALSE(table.Equals(ScriptValueBox(ScriptGetCorlibClasses().int32, &seven).Get())) << "an integer with the handle's value";
    EXPECT_FALSE(table.Equals(nullptr));
    EXPECT_EQ(7, table.GetHashCode());
}

TEST(ScriptApiSceneManager, TheEnginesSceneChangesReachTheScriptEvents)
{
    ApiScope scope;
    CleanupRuntimeSceneManager();
    ScriptRef<api::SceneManager::SceneUnloadedCallback> unloaded =
        api::SceneManager::SceneUnloadedCallback::Create(nullptr, SceneWatcherMethod("OnSceneUnloaded"));
    ScriptRef<api::SceneManager::ActiveSceneChangedCallback> activeChanged =
        api::SceneManager::ActiveSceneChangedCallback::Create(nullptr, SceneWatcherMethod("OnActiveChanged"));
    api::SceneManager::add_sceneUnloaded(unloaded.Get());
    api::SceneManager::add_activeSceneChanged(activeChanged.Get());
    SceneEventsHeard().clear();

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* first = scenes.CreateAndActivateEmptyScene();
    OrvexScene* second = scenes.CreateScene();
    const int32_t firstHandle = first->GetHandle();
    const int32_t secondHandle = second->GetHandle();
    scenes.SetActiveScene(second);
    scenes.UnloadScene(first);

    api::SceneManager::remove_sceneUnloaded(unloaded.Get());
    api::SceneManager::remove_activeSceneChanged(activeChanged.Get());
    CleanupRuntimeSceneManager();
    const std::string a = std::to_string(firstHandle);
    const std::string b = std::to_string(secondHandle);
    EXPECT_EQ(SceneEventsHeard(), (std::vector<std::string>{ "active 0 -> " + a, "active " + a + " -> " + b, "unloaded " + a }));
}

// Adding to and removing from sceneLoaded is safe from any thread: each change applies whole, so
// threads that subscribe and unsubscribe at once lose none of the others' callbacks.
TEST(ScriptApiSceneManager, SceneLoadedChangesFromManyThreadsAtOnceLoseNone)
{
    ApiScope scope;
    using Callback = api::SceneManager::SceneLoadedCallback;
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    constexpr int kRemovedEach = 15;
    std::vector<std::vector<ScriptRef<Callback>>> callbacks(kThreads);
    for (std::vector<ScriptRef<Callback>>& own : callbacks)
        for (int i = 0; i < kEach; ++i)
            own.push_back(Callback::Create(nullptr, SceneWatcherMethod("OnSceneLoaded")));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&callbacks, t] {
            for (const ScriptRef<Callback>& callback : callbacks[size_t(t)])
                api::SceneManager::add_sceneLoaded(callback.Get());
            for (int i = 0; i < kRemovedEach; ++i)
                api::SceneManager::remove_sceneLoaded(callbacks[size_t(t)][size_t(i)].Get());
        });
    for (std::thread& thread : threads)
        thread.join();
    s_ScenesLoadedHeard = 0;
    api::SceneManager::Internal_SceneLoaded(api::Scene{}, api::LoadSceneMode::Single);
    EXPECT_EQ(kThreads * (kEach - kRemovedEach), s_ScenesLoadedHeard);
    for (std::vector<ScriptRef<Callback>>& own : callbacks)
        for (int i = kRemovedEach; i < kEach; ++i)
            api::SceneManager::remove_sceneLoaded(own[size_t(i)].Get());
    s_ScenesLoadedHeard = 0;
    api::SceneManager::Internal_SceneLoaded(api::Scene{}, api::LoadSceneMode::Single);
    EXPECT_EQ(0, s_ScenesLoadedHeard) << "every callback left";
}

// A change made while another thread is between reading the chain and swapping in its own lands
// at once; the paused change then builds again from the chain with it, so both callbacks run.
TEST(ScriptApiSceneManager, SceneLoadedChangeLandsWhileAnotherThreadIsMidChange)
{
    ApiScope scope;
    using Callback = api::SceneManager::SceneLoadedCallback;
    ScriptRef<Callback> paused = Callback::Create(nullptr, SceneWatcherMethod("OnSceneLoaded"));
    ScriptRef<Callback> landing = Callback::Create(nullptr, SceneWatcherMethod("OnSceneLoaded"));
    api::DelegateChain chain;
    MidChangePause pause;
    MidChangePause::s_Current = &pause;
    std::thread pausedThread([&] { chain.Change(paused.Get(), &MidChangePause::Combine); });
    EXPECT_TRUE(pause.WaitUntilPaused()) << "the other thread's change never reached its combine";
    chain.Add(landing.Get());
    pause.Resume();
    pausedThread.join();
    MidChangePause::s_Current = nullptr;

    EXPECT_TRUE(pause.sawOtherLand) << "the add waited for the other thread's change";
    ScriptRef<ScriptDelegate> result = chain.Read();
    ASSERT_TRUE(result);
    ASSERT_EQ(2u, ScriptDelegateInvocationCount(result.Get()));
    EXPECT_EQ(landing.Get(), ScriptDelegateInvocationAt(result.Get(), 0)) << "the change that landed first runs first";
    EXPECT_EQ(paused.Get(), ScriptDelegateInvocationAt(result.Get(), 1));
    s_ScenesLoadedHeard = 0;
    static_cast<Callback*>(result.Get())->Invoke(api::Scene{}, api::LoadSceneMode::Single);
    EXPECT_EQ(2, s_ScenesLoadedHeard);
}

// A chain replaced while another operation is between loading the chain and leaving is kept for
// that operation, and released as soon as the last operation leaves: a removed callback does not
// outlive the operations that could still see it.
TEST(ScriptApiSceneManager, AChainReplacedWhileAnOperationRunsLivesUntilTheLastOneLeaves)
{
    ApiScope scope;
    using Callback = api::SceneManager::SceneLoadedCallback;
    ScriptRef<Callback> paused = Callback::Create(nullptr, SceneWatcherMethod("OnSceneLoaded"));
    ScriptRef<Callback> removed = Callback::Create(nullptr, SceneWatcherMethod("OnSceneLoaded"));
    const uint32_t removedWeak = ScriptHandleNewWeak(removed.Get());
    api::DelegateChain chain;
    MidChangePause pause;
    MidChangePause::s_Current = &pause;
    std::thread pausedThread([&] { chain.Change(paused.Get(), &MidChangePause::Combine); });
    EXPECT_TRUE(pause.WaitUntilPaused()) << "the other thread's change never reached its combine";
    chain.Add(removed.Get());
    chain.Remove(removed.Get());
    removed.Reset();
    EXPECT_TRUE(StillAlive(removedWeak)) << "released while an operation that started before its removal runs";
    pause.Resume();
    pausedThread.join();
    MidChangePause::s_Current = nullptr;
    EXPECT_FALSE(StillAlive(removedWeak)) << "kept after the last operation left";
    ScriptRef<ScriptDelegate> result = chain.Read();
    ASSERT_TRUE(result);
    EXPECT_EQ(1u, ScriptDelegateInvocationCount(result.Get())) << "the paused change landed";
    ScriptHandleFree(removedWeak);
}
