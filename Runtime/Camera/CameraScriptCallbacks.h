// The script-side camera callbacks (Camera.onPreCull, onPreRender, onPostRender): camera
// rendering calls them with the camera right after the matching messages to the camera's own
// behaviours. Main thread.
#pragma once

#include <cstdint>

class Camera;

enum CameraScriptCallback : int32_t
{
    kCameraScriptPreCull = 0,
    kCameraScriptPreRender = 1,
    kCameraScriptPostRender = 2,
};

// Calls the script side's callback chain with the camera's script object; nothing when no
// script runtime is up. A script exception is logged, never passed on.
void InvokeCameraScriptCallback(Camera& camera, CameraScriptCallback callback);
