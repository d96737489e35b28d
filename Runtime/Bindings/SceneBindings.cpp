// OrvexEngine.SceneManagement.Scene and SceneManager: names and build indices of scene handles,
// the active scene, asynchronous loads wrapped as AsyncOperation objects.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace scene_bindings
{
// A scene that cannot be found gives a null string, not an empty one, so a script can tell it from
// a scene without a name.
ScriptString* GetNameInternal(int32_t handle)
{
    // 0 is the handle for "no scene", the value GetActiveScene writes when there is none; it is
    // answered without a lookup.
    OrvexScene* scene = handle != 0 ? GetRuntimeSceneManager().GetSceneByHandle(handle) : nullptr;
    return scene ? ReturnString(scene->GetName()) : nullptr;
}

int32_t GetBuildIndexInternal(int32_t handle)
{
    // The same lookup as for the name, but the miss is reported as -1, which keeps it apart from
    // build index 0.
    OrvexScene* scene = handle != 0 ? GetRuntimeSceneManager().GetSceneByHandle(handle) : nullptr;
    return scene ? scene->GetBuildIndex() : -1;
}

// The script passes its Scene by reference, and the handle is written straight into it as one int.
void GetActiveScene(int32_t* out)
{
    OrvexScene* scene = GetRuntimeSceneManager().GetActiveScene();
    *out = scene ? scene->GetHandle() : 0;
}

// The new AsyncOperation object keeps the reference the load hands over.
ScriptObject* LoadSceneAsyncNameIndexInternal(ScriptString* name, int32_t buildIndex, int32_t additive, int32_t mustCompleteNextFrame)
{
    // The converted text needs a name of its own: the c_str() pointer below points into it and has
    // to last through the load call.
    const core::string text = ScriptingStringToCore(name);
    // The additive flag becomes a mode number, 1 for additive and 0 otherwise, whatever non-zero
    // value the script sent.
    LoadSceneOperation* operation = LoadSceneAsyncByNameOrIndex(text.c_str(), buildIndex, ArgBool(additive) ? 1 : 0, ArgBool(mustCompleteNextFrame));
    // A load that could not be started gives the script null, and no AsyncOperation object is made
    // for it.
    if (operation == nullptr)
        return nullptr;
    return ReturnAsyncOperation(operation);
}

// The script scene manager's events: the engine's scene changes reach the script lists through
// its three entry points. Nothing is sent while no script host runs.
ScriptMethod* SceneEvent(ScriptMethod* EngineScriptClassTable::*entry)
{
    // The entry comes in as a pointer to member so that the class table is read only once a script
    // host is known to exist.
    if (FindMonoManager() == nullptr)
        return nullptr;
    return GetEngineScriptClassTable().*entry;
}

void SendSceneEvent(ScriptMethod* method, std::initializer_list<int32_t> arguments)
{
    // Null covers both a missing host and a class table without this entry point.
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    for (int32_t argument : arguments)
        call.AddInt(argument);
    // A throwing handler must not break the scene change that fired it: the exception is asked to
    // be logged, caught in the local and then dropped.
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

void SceneLoaded(int32_t handle, int32_t mode)
{
    SendSceneEvent(SceneEvent(&EngineScriptClassTable::SceneManager_Internal_SceneLoaded), { handle, mode });
}
void SceneUnloaded(int32_t handle)
{
    SendSceneEvent(SceneEvent(&EngineScriptClassTable::SceneManager_Internal_SceneUnloaded), { handle });
}
void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    // Arguments are added in list order, so the previous scene has to stay before the new one.
    SendSceneEvent(SceneEvent(&EngineScriptClassTable::SceneManager_Internal_ActiveSceneChanged), { previousHandle, newHandle });
}
} // namespace scene_bindings

void RegisterSceneBindings()
{
    using namespace scene_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.SceneManagement.Scene::GetNameInternal", GetNameInternal),
        BINDING("OrvexEngine.SceneManagement.Scene::GetBuildIndexInternal", GetBuildIndexInternal),
        BINDING("OrvexEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", GetActiveScene),
        BINDING("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", LoadSceneAsyncNameIndexInternal),
    };
    RegisterBindingTable(entries);
    // The scene code calls back through these plain function pointers, so it needs no knowledge of
    // the bindings. Events reach scripts only after this has run.
    SceneScriptCallbacks callbacks;
    callbacks.sceneLoaded = &SceneLoaded;
    callbacks.sceneUnloaded = &SceneUnloaded;
    callbacks.activeSceneChanged = &ActiveSceneChanged;
    SetSceneScriptCallbacks(callbacks);
}
