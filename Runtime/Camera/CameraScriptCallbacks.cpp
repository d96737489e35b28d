/*
 * Looks up the engine class table's method for the event and invokes it with the camera's script
 * wrapper as its argument, returning early if the table, the method or the wrapper is not there.
 */
#include "Runtime/Camera/CameraScriptCallbacks.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

void InvokeCameraScriptCallback(Camera& camera, CameraScriptCallback callback)
{
    if (!HasEngineScriptClassTable())
        return;
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    // A value other than the first two takes the post-render method.
    ScriptMethod* method = callback == kCameraScriptPreCull     ? table.Camera_FireOnPreCull
                           : callback == kCameraScriptPreRender ? table.Camera_FireOnPreRender
                                                                : table.Camera_FireOnPostRender;
    if (method == nullptr)
        return;
    ScriptObject* wrapper = GetOrCreateScriptingWrapper(&camera);
    if (wrapper == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddObject(wrapper);
    call.SetInstanceID(camera.GetInstanceID());
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}
