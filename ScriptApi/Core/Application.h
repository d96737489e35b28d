// The running application and content loading as script code sees them: Application's queries
// and requests (its log path is Logging's), the Scene handle and SceneManager with the loading
// overloads and the three scene events the engine raises, Resources loading, and the handles of
// asynchronous engine operations that coroutines wait on. Every query forwards to its internal
// call; the script side keeps the overloads' fixed arguments, the scene handle's equality and the
// callback lists. Main thread; the callback lists may be subscribed from any thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
enum class LogType : int32_t;
struct LogReceivedCallback;

// The code the engine reports for this platform.
inline constexpr int32_t kPlatformCodeThisPlatform = 8;

struct Application
{
    // A callback without arguments or result, run on the system's low-memory warning.
    struct LowMemoryCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke() { ScriptDelegateInvoke(this, nullptr); }
    };

    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    static void set_runInBackground(bool value);
    static ScriptRef<ScriptString> get_dataPath();
    static ScriptRef<ScriptString> get_streamingAssetsPath();
    static ScriptRef<ScriptString> get_persistentDataPath();
    static void OpenURL(ScriptString* url);
    static void set_targetFrameRate(int32_t rate);
    // The name of the active scene.
    static ScriptRef<ScriptString> get_loadedSceneName();

    static void add_lowMemory(LowMemoryCallback* callback);
    static void remove_lowMemory(LowMemoryCallback* callback);
    // The engine's entry point for the system's warning: runs the callbacks when there are any.
    static void CallLowMemory();

    // The log path (Logging.cpp).
    static void add_logMessageReceived(LogReceivedCallback* callback);
    static void remove_logMessageReceived(LogReceivedCallback* callback);
    static void add_logMessageReceivedAnyThread(LogReceivedCallback* callback);
    static void remove_logMessageReceivedAnyThread(LogReceivedCallback* callback);
    [[deprecated("Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.")]]
    static void RegisterLogCallback(LogReceivedCallback* callback);
    // Called by the engine for every forwarded message, on the thread that logged it.
    static void CallLogCallback(ScriptString* logString, ScriptString* stackTrace, LogType type, bool invokedOnMainThread);
    static void SetLogCallbackDefined(bool defined);
};

enum class LoadSceneMode : int32_t
{
    Single = 0,
    KeepExisting = 1,
};

// A loaded scene by the engine's handle (0: none).
struct Scene
{
    int32_t m_SceneHandle;

    int32_t get_handle() const { return m_SceneHandle; }
    // None when no loaded scene has the handle.
    ScriptRef<ScriptString> get_name() const;
    // -1 when no loaded scene has the handle.
    int32_t get_buildIndex() const;
    int32_t GetHashCode() const { return m_SceneHandle; }
    // True only for a boxed Scene (exactly) with the same handle.
    bool Equals(const ScriptObject* other) const;
    bool operator==(const Scene& other) const { return m_SceneHandle == other.m_SceneHandle; }
    bool operator!=(const Scene& other) const { return m_SceneHandle != other.m_SceneHandle; }
};
static_assert(sizeof(Scene) == 4, "the engine writes the handle alone");

struct AsyncOperation;

struct SceneManager
{
    static Scene GetActiveScene();
    // Every load finishes before the next frame's update: the loading queue waits for it.
    static void LoadScene(ScriptString* sceneName) { LoadScene(sceneName, LoadSceneMode::Single); }
    static void LoadScene(ScriptString* sceneName, LoadSceneMode mode);
    static void LoadScene(int32_t sceneBuildIndex) { LoadScene(sceneBuildIndex, LoadSceneMode::Single); }
    static void LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode);
    // The engine's load: the name when it is not empty, else the build index; null (and the
    // engine's own error) for a scene outside the build.
    static ScriptRef<AsyncOperation> LoadSceneAsyncNameIndexInternal(ScriptString* sceneName, int32_t sceneBuildIndex, bool isAdditive,
                                                                     bool mustCompleteNextFrame);

    using SceneLoadedCallback = EventCallback<Scene, LoadSceneMode>;
    using SceneUnloadedCallback = EventCallback<Scene>;
    using ActiveSceneChangedCallback = EventCallback<Scene, Scene>;
    static void add_sceneLoaded(SceneLoadedCallback* callback);
    static void remove_sceneLoaded(SceneLoadedCallback* callback);
    static void add_sceneUnloaded(SceneUnloadedCallback* callback);
    static void remove_sceneUnloaded(SceneUnloadedCallback* callback);
    static void add_activeSceneChanged(ActiveSceneChangedCallback* callback);
    static void remove_activeSceneChanged(ActiveSceneChangedCallback* callback);
    // The engine's entry points after each change; a callback's error reaches the engine and
    // stops the callbacks after it.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};

// An engine operation a coroutine can wait on; the engine's record at +16, given back when the
// object is finalized (the host installs the finalizer).
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr;

    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    // A negative priority is logged by the engine and stored as 0.
    void set_priority(int32_t value);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);
    void InternalDestroy();
};

struct AssetBundleCreateRequest : AsyncOperation
{
    // Blocks until the bundle is loaded.
    ScriptRef<Object> get_assetBundle();
    void DisableCompatibilityChecks();
};

struct AssetBundleRequest : AsyncOperation
{
    // Both wait for loading to finish first.
    ScriptRef<Object> get_asset();
    ScriptRef<ScriptArray> get_allAssets();
};

// A resource request: a load by path and type when its asset is read.
struct ResourceRequest : AsyncOperation
{
    ScriptRef<ScriptString> m_RequestPath;
    ScriptRef<ScriptTypeObject> m_Type;

    ScriptRef<Object> get_asset();
};

void RegisterApplicationClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
