/*
 * Forwards script-side requests about the application, scenes, resources and asynchronous
 * operations to the engine's internal calls, converting booleans, handles and returned references
 * on the way. Events travel in the other direction: add and remove functions edit one process-wide
 * delegate chain per event, and the engine enters through CallLowMemory or the Internal_ methods,
 * which read the chain and invoke it when it is not null. RegisterApplicationClasses makes the
 * types, field offsets and entry points known to the script runtime, and has to run before the
 * engine looks those entry points up by name.
 */
#include "ScriptApi/Core/Application.h"

#include "ScriptApi/Core/DelegateChain.h"
#include "ScriptApi/Core/InternalCall.h"

namespace OrvexEngine
{
namespace application_detail
{
// The chain is allocated on first use, which C++ guarantees to happen once even with several
// threads, and is deliberately left undeleted. A callback added or removed while the process shuts
// down therefore still finds a living chain. The three scene events use the same pattern.
DelegateChain& LowMemoryCallbacks()
{
    static DelegateChain* chain = new DelegateChain();
    return *chain;
}
DelegateChain& SceneLoadedCallbacks()
{
    static DelegateChain* chain = new DelegateChain();
    return *chain;
}
DelegateChain& SceneUnloadedCallbacks()
{
    static DelegateChain* chain = new DelegateChain();
    return *chain;
}
DelegateChain& ActiveSceneChangedCallbacks()
{
    static DelegateChain* chain = new DelegateChain();
    return *chain;
}

// Null until RegisterApplicationClasses fills it, so GetScriptClass must not be relied on before
// registration.
ScriptClass* s_LowMemoryCallback = nullptr;

using Bool = int32_t();
using StringResult = ScriptString*();
} // namespace application_detail

using namespace application_detail;

// ---- Application ------------------------------------------------------------------------------------

ScriptClass* Application::LowMemoryCallback::GetScriptClass() { return s_LowMemoryCallback; }

// The macro takes the managed signature as text and the matching C++ function type, and the
// trailing parentheses make the call. The compiler cannot compare the two, so a changed parameter
// or result type has to be edited in both.
void Application::Quit() { ORVEX_ICALL("OrvexEngine.Application::Quit()", void())(); }
// Booleans cross this boundary as int32_t, so results are compared with 0, and arguments elsewhere
// are passed as exactly 1 or 0.
bool Application::get_isPlaying() { return ORVEX_ICALL("OrvexEngine.Application::get_isPlaying()", Bool)() != 0; }
bool Application::get_isEditor() { return ORVEX_ICALL("OrvexEngine.Application::get_isEditor()", Bool)() != 0; }
int32_t Application::get_platform() { return ORVEX_ICALL("OrvexEngine.Application::get_platform()", int32_t())(); }

void Application::set_runInBackground(bool value)
{
    ORVEX_ICALL("OrvexEngine.Application::set_runInBackground(System.Boolean)", void(int32_t))(value ? 1 : 0);
}

ScriptRef<ScriptString> Application::get_dataPath()
{
    // Adopt takes over the reference that comes with the returned string and does not add another,
    // which would leave the string with one reference too many.
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.Application::get_dataPath()", StringResult)());
}

ScriptRef<ScriptString> Application::get_streamingAssetsPath()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.Application::get_streamingAssetsPath()", StringResult)());
}

ScriptRef<ScriptString> Application::get_persistentDataPath()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.Application::get_persistentDataPath()", StringResult)());
}

void Application::OpenURL(ScriptString* url) { ORVEX_ICALL("OrvexEngine.Application::OpenURL(System.String)", void(ScriptString*))(url); }

void Application::set_targetFrameRate(int32_t rate)
{
    // The value goes through unchanged; no range is checked on this side.
    ORVEX_ICALL("OrvexEngine.Application::set_targetFrameRate(System.Int32)", void(int32_t))(rate);
}

// Makes two internal calls, first for the active scene's handle and then for its name. The result
// is null when no loaded scene has that handle.
ScriptRef<ScriptString> Application::get_loadedSceneName() { return SceneManager::GetActiveScene().get_name(); }

void Application::add_lowMemory(LowMemoryCallback* callback) { LowMemoryCallbacks().Add(callback); }
void Application::remove_lowMemory(LowMemoryCallback* callback) { LowMemoryCallbacks().Remove(callback); }

void Application::CallLowMemory()
{
    // The reference lives until the end of the if statement, so the chain survives its own Invoke
    // even when a callback removes itself or another thread edits the list. The cast holds because
    // add_lowMemory accepts no other delegate type.
    if (ScriptRef<ScriptDelegate> chain = LowMemoryCallbacks().Read())
        static_cast<LowMemoryCallback*>(chain.Get())->Invoke();
}

// ---- Scenes -----------------------------------------------------------------------------------------

ScriptRef<ScriptString> Scene::get_name() const
{
    return ScriptRef<ScriptString>::Adopt(
        ORVEX_ICALL("OrvexEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", ScriptString*(int32_t))(m_SceneHandle));
}

int32_t Scene::get_buildIndex() const
{
    return ORVEX_ICALL("OrvexEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)", int32_t(int32_t))(m_SceneHandle);
}

bool Scene::Equals(const ScriptObject* other) const
{
    // Yields null for a null argument and for a boxed value of another type, so the null test must
    // come before the handle is read.
    const Scene* scene = UnboxedExactly<Scene>(other);
    return scene != nullptr && scene->m_SceneHandle == m_SceneHandle;
}

Scene SceneManager::GetActiveScene()
{
    // Starts at 0, the handle for no scene. The engine writes through a pointer to the int32_t
    // member, which is why Scene has to remain a single 4-byte field.
    Scene scene{ 0 };
    ORVEX_ICALL("OrvexEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(OrvexEngine.SceneManagement.Scene&)",
                void(int32_t*))(&scene.m_SceneHandle);
    return scene;
}

// Only KeepExisting loads beside the scenes there: any other value replaces them, as Single does.
void SceneManager::LoadScene(ScriptString* sceneName, LoadSceneMode mode)
{
    // A plain load is the asynchronous one with mustCompleteNextFrame set, and the returned
    // operation is dropped. The name selects the scene, and -1 fills the unused index.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::KeepExisting, true);
}

void SceneManager::LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    // The null name makes the engine go by the build index.
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::KeepExisting, true);
}

ScriptRef<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(ScriptString* sceneName, int32_t sceneBuildIndex, bool isAdditive,
                                                                        bool mustCompleteNextFrame)
{
    ScriptObject* operation =
        ORVEX_ICALL("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,"
                    "System.Boolean)",
                    ScriptObject*(ScriptString*, int32_t, int32_t, int32_t))(sceneName, sceneBuildIndex, isAdditive ? 1 : 0,
                                                                              mustCompleteNextFrame ? 1 : 0);
    return AdoptResult<AsyncOperation>(operation);
}

void SceneManager::add_sceneLoaded(SceneLoadedCallback* callback) { SceneLoadedCallbacks().Add(callback); }
void SceneManager::remove_sceneLoaded(SceneLoadedCallback* callback) { SceneLoadedCallbacks().Remove(callback); }
void SceneManager::add_sceneUnloaded(SceneUnloadedCallback* callback) { SceneUnloadedCallbacks().Add(callback); }
void SceneManager::remove_sceneUnloaded(SceneUnloadedCallback* callback) { SceneUnloadedCallbacks().Remove(callback); }
void SceneManager::add_activeSceneChanged(ActiveSceneChangedCallback* callback) { ActiveSceneChangedCallbacks().Add(callback); }
void SceneManager::remove_activeSceneChanged(ActiveSceneChangedCallback* callback) { ActiveSceneChangedCallbacks().Remove(callback); }

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // The chain is read once before it runs, so a callback subscribed by one of these callbacks
    // first takes part in the next event.
    if (ScriptRef<ScriptDelegate> chain = SceneLoadedCallbacks().Read())
        static_cast<SceneLoadedCallback*>(chain.Get())->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (ScriptRef<ScriptDelegate> chain = SceneUnloadedCallbacks().Read())
        static_cast<SceneUnloadedCallback*>(chain.Get())->Invoke(scene);
}

// Both parameters are of type Scene, so swapping them would still compile; the order, old scene
// first, has to be kept from the engine's call through to the callbacks.
void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (ScriptRef<ScriptDelegate> chain = ActiveSceneChangedCallbacks().Read())
        static_cast<ActiveSceneChangedCallback*>(chain.Get())->Invoke(previousActiveScene, newActiveScene);
}

// ---- Resources --------------------------------------------------------------------------------------

ScriptRef<ScriptString> TextAsset::get_text()
{
    return AdoptResult<ScriptString>(ORVEX_ICALL("OrvexEngine.TextAsset::get_text()", ScriptString*(ScriptObject*))(this));
}

// Asks for the base class Object, so the type does not narrow the search and an asset of any
// engine type can match the path.
ScriptRef<Object> Resources::Load(ScriptString* path) { return Load(path, ScriptClassGetTypeObject(ScriptClassOf<Object>())); }

ScriptRef<Object> Resources::Load(ScriptString* path, ScriptTypeObject* systemTypeInstance)
{
    return AdoptResult<Object>(
        ORVEX_ICALL("OrvexEngine.Resources::Load(System.String,System.Type)", ScriptObject*(ScriptString*, ScriptTypeObject*))(path,
                                                                                                                              systemTypeInstance));
}

// The type comes first and the path second, the reverse of Load, and the signature string follows
// the same order.
ScriptRef<Object> Resources::GetBuiltinResource(ScriptTypeObject* type, ScriptString* path)
{
    return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.Resources::GetBuiltinResource(System.Type,System.String)",
                                           ScriptObject*(ScriptTypeObject*, ScriptString*))(type, path));
}

ScriptRef<AsyncOperation> Resources::UnloadUnusedAssets()
{
    return AdoptResult<AsyncOperation>(ORVEX_ICALL("OrvexEngine.Resources::UnloadUnusedAssets()", ScriptObject*())());
}

// ---- Asynchronous operations ------------------------------------------------------------------------

bool AsyncOperation::get_isDone() { return ORVEX_ICALL("OrvexEngine.AsyncOperation::get_isDone()", int32_t(ScriptObject*))(this) != 0; }
// The operation methods pass the script object itself and not m_Ptr; the engine finds its own
// record through the object, at the offset registered below.
float AsyncOperation::get_progress() { return ORVEX_ICALL("OrvexEngine.AsyncOperation::get_progress()", float(ScriptObject*))(this); }
int32_t AsyncOperation::get_priority() { return ORVEX_ICALL("OrvexEngine.AsyncOperation::get_priority()", int32_t(ScriptObject*))(this); }

void AsyncOperation::set_priority(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.AsyncOperation::set_priority(System.Int32)", void(ScriptObject*, int32_t))(this, value);
}

bool AsyncOperation::get_allowSceneActivation()
{
    return ORVEX_ICALL("OrvexEngine.AsyncOperation::get_allowSceneActivation()", int32_t(ScriptObject*))(this) != 0;
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    ORVEX_ICALL("OrvexEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

void AsyncOperation::InternalDestroy() { ORVEX_ICALL("OrvexEngine.AsyncOperation::InternalDestroy()", void(ScriptObject*))(this); }

ScriptRef<Object> AssetBundleCreateRequest::get_assetBundle()
{
    // The bundle is returned as a plain Object, so a caller who needs more than the base class has
    // to convert it.
    return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.AssetBundleCreateRequest::get_assetBundle()", ScriptObject*(ScriptObject*))(this));
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    ORVEX_ICALL("OrvexEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()", void(ScriptObject*))(this);
}

ScriptRef<Object> AssetBundleRequest::get_asset()
{
    return AdoptResult<Object>(ORVEX_ICALL("OrvexEngine.AssetBundleRequest::get_asset()", ScriptObject*(ScriptObject*))(this));
}

ScriptRef<ScriptArray> AssetBundleRequest::get_allAssets()
{
    // The internal call is declared as returning a general object, so the result is cast to an
    // array before its reference is taken over.
    return ScriptRef<ScriptArray>::Adopt(static_cast<ScriptArray*>(
        ORVEX_ICALL("OrvexEngine.AssetBundleRequest::get_allAssets()", ScriptObject*(ScriptObject*))(this)));
}

// There is no internal call of its own here: each read runs Resources::Load again with the stored
// path and type. The result is not kept, so a caller that needs the asset repeatedly should hold
// on to it.
ScriptRef<Object> ResourceRequest::get_asset() { return Resources::Load(m_RequestPath.Get(), m_Type.Get()); }

// ---- Registration -----------------------------------------------------------------------------------

void RegisterApplicationClasses(ScriptImage* image)
{
    // The core library classes supply the field and result types below, so they must exist before
    // this function runs.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    const ScriptType int32 = ScriptTypeOf(c.int32);

    ScriptClass* application = RegisterStaticScriptClassOf<Application>(image, "OrvexEngine", "Application");
    // The delegate type is nested in Application, so Application has to be registered first. The
    // empty list and voidType describe a callback without parameters or result.
    s_LowMemoryCallback = ScriptRegisterDelegateType(image, "OrvexEngine", "LowMemoryCallback", {}, voidType, application);
    // The class is stored twice because it is reached in two ways: GetScriptClass reads the
    // variable, while templates that know just the C++ type go through the slot.
    ScriptClassSlot<Application::LowMemoryCallback>::klass = s_LowMemoryCallback;
    // The number is the parameter count, which belongs to the lookup. A changed parameter list of
    // an entry point needs a new count here, as with the 2, 1 and 2 of the scene events below.
    EnsureScriptMethod<&Application::CallLowMemory>(application, "CallLowMemory", 0);

    const char* sceneNamespace = "OrvexEngine.SceneManagement";
    ScriptClass* scene = RegisterScriptValueTypeOf<Scene>(image, sceneNamespace, "Scene");
    // The offset is that of the boxed form: the handle is at 0 in a bare Scene, and the 16-byte
    // object header moves it to 16.
    EnsureScriptField(scene, "m_SceneHandle", int32, kScriptFieldPrivate, 16);
    ScriptClass* mode = RegisterScriptValueTypeOf<LoadSceneMode>(image, sceneNamespace, "LoadSceneMode");
    mode->isEnum = true;
    // value__ is the name .NET gives the field that holds an enum's number; together with isEnum
    // it lets the runtime treat the type as an enum over int32.
    EnsureScriptField(mode, "value__", int32, kScriptFieldPublic, 16);
    ScriptClass* manager = RegisterStaticScriptClassOf<SceneManager>(image, sceneNamespace, "SceneManager");
    EnsureScriptMethod<&SceneManager::Internal_SceneLoaded>(manager, "Internal_SceneLoaded", 2);
    EnsureScriptMethod<&SceneManager::Internal_SceneUnloaded>(manager, "Internal_SceneUnloaded", 1);
    EnsureScriptMethod<&SceneManager::Internal_ActiveSceneChanged>(manager, "Internal_ActiveSceneChanged", 2);

    // YieldInstruction must already be registered, since it becomes the parent of AsyncOperation,
    // and that class in turn is the parent of the three request types. The order of these
    // registrations follows the inheritance.
    ScriptClass* yield = ScriptClassOf<YieldInstruction>();
    ScriptClass* operation = RegisterScriptClassOf<AsyncOperation>(image, "OrvexEngine", "AsyncOperation", yield);
    // Registered as a native integer and not as an object reference, because it holds an engine
    // pointer and not a script object.
    EnsureScriptField(operation, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    RegisterScriptClassOf<AssetBundleCreateRequest>(image, "OrvexEngine", "AssetBundleCreateRequest", operation);
    RegisterScriptClassOf<AssetBundleRequest>(image, "OrvexEngine", "AssetBundleRequest", operation);
    ScriptClass* request = RegisterScriptClassOf<ResourceRequest>(image, "OrvexEngine", "ResourceRequest", operation);
    // These offsets continue after the inherited m_Ptr: 16 + 8 = 24 for the path, and 24 + 8 = 32
    // for the type. A new member in AsyncOperation would shift both.
    EnsureScriptField(request, "m_RequestPath", ScriptTypeOf(c.string), kScriptFieldPrivate, 24);
    EnsureScriptField(request, "m_Type", ScriptTypeOf(c.type), kScriptFieldPrivate, 32);
    RegisterStaticScriptClassOf<Resources>(image, "OrvexEngine", "Resources");
    // Object must be registered before this point, because TextAsset takes it as its parent.
    ScriptClass* textAsset = RegisterScriptClassOf<TextAsset>(image, "OrvexEngine", "TextAsset", ScriptClassOf<Object>());
    EnsureScriptMethod<&TextAsset::ToString>(textAsset, "ToString", 0);
}
} // namespace OrvexEngine
