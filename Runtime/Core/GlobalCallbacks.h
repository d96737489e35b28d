// GlobalCallbacks: the process-wide set of 55 callback lists for engine events (scene loads,
// device creation, quitting, log messages, culling ...). Modules register in their initialise
// callback and unregister in their cleanup. Valid from static initialisation to process end,
// never destroyed. Main thread only, except preloadThreadWake (loading thread) and
// logMessageReceived (any thread that logs: its entries must be callable from any thread).
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/Logging.h"

#include <cstdint>

// Types of the invokers' arguments; they are defined by the subsystems that invoke the lists.
typedef int32_t SceneHandle;
class AwakeFromLoadQueue;
class GenericSlowGarbageCollector;
struct ScriptCacheRecord;
class Camera;
class SceneCullingOutput;
struct SceneNodeLists;
struct CulledRendererLists;
struct LightCullingData;
class ActiveLights;
class BaseRenderer;
class Matrix4x4f;

enum { kRendererTypeCallbackCount = 10 };

struct GlobalCallbacks
{
    CallbackList<> didLoadScene;                                                   // 0
    CallbackList<> spareModuleHook1;                                               // 1
    CallbackList<SceneHandle> willUnloadScene;                                     // 2
    CallbackList<> didUnloadScenes;                                                // 3
    CallbackList<> preloadThreadWake;                                              // 4
    CallbackList<SceneHandle, AwakeFromLoadQueue&, int32_t> beforeLoadedObjectsAwake; // 5: scene, loaded objects, load mode
    CallbackList<SceneHandle, AwakeFromLoadQueue&, int32_t> afterLoadedObjectsAwake;  // 6
    CallbackList<GenericSlowGarbageCollector&> didUnloadUnusedAssets;              // 7: registrants mark extra roots
    CallbackList<const ScriptCacheRecord&> scriptCacheCreated;                     // 8
    CallbackList<> didIntegrateScene;                                              // 9
    CallbackList<> spareHook10;                                                    // 10
    CallbackList<> didInitializeEngineNoGraphics;                                  // 11
    CallbackList<> didCreateGfxDevice;                                             // 12
    CallbackList<> didInitializeEngineGraphics;                                    // 13
    CallbackList<> didInitializePlayerGraphics;                                    // 14
    CallbackList<> graphicsCapsReady;                                              // 15
    CallbackList<> beforeCleanupEngine;                                            // 16
    CallbackList<> cleanupAfterObjectsDestroyed;                                   // 17
    CallbackList<> spareHook18;                                                    // 18
    CallbackList<> spareHook19;                                                    // 19
    CallbackList<> spareHook20;                                                    // 20
    CallbackList<> didLoadScriptAssemblies;                                        // 21
    CallbackList<> spareHook22;                                                    // 22
    CallbackList<> spareHook23;                                                    // 23
    CallbackList<> audioConfigurationChanged;                                      // 24
    CallbackList<int32_t, uint64_t, uint64_t> sessionStateChanged;                 // 25: state, session id, elapsed time
    CallbackList<bool> pauseStateChanged;                                          // 26
    CallbackList<> spareHook27;                                                    // 27
    CallbackList<> lowMemory;                                                      // 28
    CallbackList<> willQuit;                                                       // 29
    CallbackList<> spareHook30;                                                    // 30
    CallbackList<> spareHook31;                                                    // 31
    CallbackList<> spareHook32;                                                    // 32
    CallbackList<> spareHook33;                                                    // 33
    // 34: play mode ends; never in the Player, so nothing here invokes it.
    CallbackList<> spareHook34;
    CallbackList<> willLoadFirstScene;                                             // 35
    CallbackList<Camera&> cameraWillRender;                                        // 36
    CallbackList<Camera&> cameraWillCull;                                          // 37
    // 38: after a camera's scene cull, before its visible objects hear of it: the visible node
    // indices per renderer list, and the lists (nodes and bounds) they index; then the visible
    // renderers of the lists outside the scene's nodes (the scene's and the camera's
    // intermediate renderers, the terrains' renderers for the camera).
    CallbackList<const SceneCullingOutput&, const SceneNodeLists&, const CulledRendererLists&> cullingResultsReady;
    // 39-48, indexed by renderer type: renderers, renderer count, camera (null: none),
    // world-to-camera matrix (identity without a camera).
    CallbackList<BaseRenderer* const*, uint32_t, Camera*, const Matrix4x4f&> rendererTypeCallbacks[kRendererTypeCallbackCount];
    // 49: message, stack trace, log type, logged on the main thread.
    CallbackList<const core::string&, const core::string&, LogType, bool> logMessageReceived;
    CallbackList<SceneHandle, SceneHandle> activeSceneChanged;                     // 50: old, new
    CallbackList<SceneHandle, SceneHandle> scenesMerged;                           // 51: source, destination
    // 52: twice per camera's light culling: the camera (null when culling without one), the
    // culling job data, the extra light records to append to, the count of the pass's light
    // type to raise, the pass value (0 spot lights, then 2 point lights). The particle lights
    // register here.
    CallbackList<Camera*, LightCullingData&, ActiveLights&, int32_t*, int32_t> cameraRenderPass;
    CallbackList<> lightProbesChanged;                                             // 53
    CallbackList<int32_t> gfxDeviceEvent;                                          // 54: device event kind
};

GlobalCallbacks& GetGlobalCallbacks();
