// Cameras, displays and culling groups as script code sees them: camera properties, coordinate
// conversions, the list of cameras and the raycasts of the mouse-event sender through internal
// calls; the three camera callbacks, the display list and the culling-group events that the
// engine calls by name. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine
{
struct RenderTexture;

struct Camera : Behaviour
{
    // Camera.CameraCallback: a callback of the camera.
    struct CameraCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        static ScriptRef<CameraCallback> Create(ScriptObject* target, ScriptMethod* method);
        void Invoke(Camera* camera);
    };

    // Assignable callback chains of CameraCallback, empty at start.
    static inline ScriptStatic<ScriptDelegate> onPreCull;
    static inline ScriptStatic<ScriptDelegate> onPreRender;
    static inline ScriptStatic<ScriptDelegate> onPostRender;

    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    float get_depth();
    float get_aspect();
    void set_aspect(float value);
    int32_t get_cullingMask();
    int32_t get_eventMask();
    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    void set_pixelRect(Rect value);
    ScriptRef<RenderTexture> get_targetTexture();
    int32_t get_pixelWidth();
    int32_t get_pixelHeight();
    int32_t get_clearFlags();
    int32_t get_targetDisplay();
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    static ScriptRef<Camera> get_main();
    static int32_t get_allCamerasCount();
    static int32_t GetAllCameras(ScriptArray* cameras);
    ScriptRef<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    ScriptRef<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    // The engine's calls, right after the matching messages to the camera's own behaviours.
    static void FireOnPreCull(Camera* camera);
    static void FireOnPreRender(Camera* camera);
    static void FireOnPostRender(Camera* camera);
};

namespace Experimental::Rendering
{
// The render loop handed to a pipeline for one render.
struct ScriptableRenderContext
{
    void* m_Ptr; // the engine's render loop

    explicit ScriptableRenderContext(void* ptr) : m_Ptr(ptr) {}
};
static_assert(sizeof(ScriptableRenderContext) == sizeof(void*), "one pointer");

// The engine hands its cameras to a scriptable render pipeline here. RenderPipelineAsset is an
// interface of the game's pipeline assets (DestroyCreatedInstances: destroy the pipelines it made;
// CreatePipeline), RenderPipeline one of their pipelines (get_disposed; Render with a context and
// the camera array).
struct RenderPipelineManager : ScriptObject
{
    static inline ScriptStatic<ScriptObject> currentPipelineAsset; // the asset of the last hand-off
    static inline ScriptStatic<ScriptObject> currentPipeline;      // a RenderPipeline, or null

    static ScriptObject* get_currentPipeline() { return currentPipeline.ref.Get(); }
    // Prepares the pipeline for the asset (another asset cleans up the stored one first; a
    // missing or disposed pipeline is created again), then renders the cameras through it. False,
    // rendering nothing, when no asset is given.
    static bool DoRenderLoop_Internal(ScriptObject* pipelineAsset, ScriptArray* cameras, void* renderContext);
    // Asks the stored asset, if any, to destroy its pipelines, and forgets asset and pipeline.
    static void CleanupRenderPipeline();
};
} // namespace Experimental::Rendering

struct Display : ScriptObject
{
    void* m_NativeDisplay; // 0 for the placeholder display

    static inline ScriptStatic<ScriptArray> displays; // of Display
    static inline ScriptStatic<Display> mainDisplay;
    static inline ScriptStatic<ScriptDelegate> displaysUpdated; // DisplaysUpdatedDelegate

    static ScriptRef<Display> New(void* nativeDisplay = nullptr);
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    // (x, y) relative to the display under the position, the display's index in z.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    // The engine's calls: a new display per native handle (at least one), then the update event.
    static void RecreateDisplayList(ScriptArray* nativeDisplay);
    static void FireDisplaysUpdated();
    // The class of displaysUpdated's callbacks.
    static ScriptClass* GetDisplaysUpdatedDelegateClass();
    // The static constructor: one placeholder display.
    static void InitializeDisplays();
};

// The culling group's 8-byte event record, passed through unchanged.
struct CullingGroupEvent
{
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    uint8_t m_Padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the native side steps over records of 8 bytes");

struct CullingGroup : ScriptObject
{
    void* m_NativeHandle;
    ScriptRef<ScriptDelegate> m_OnStateChanged; // StateChanged(CullingGroupEvent)

    struct StateChanged : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        static ScriptRef<StateChanged> Create(ScriptObject* target, ScriptMethod* method);
        void Invoke(CullingGroupEvent sphere);
    };

    void Dispose();
    void FinalizerFailure();
    // The engine's call: each event record in turn to the handler, read again before each.
    static void SendEvents(CullingGroup* cullingGroup, void* eventsPtr, int32_t count);
};

void RegisterCameraClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
