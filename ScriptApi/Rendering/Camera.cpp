/*
 * Connects script-side cameras, displays, culling groups and render pipelines with the engine in
 * both directions. Properties and conversions go down through internal calls named by signature,
 * while static entry points let the engine run script callbacks and pipelines. The current
 * pipeline asset, the current pipeline and the display list are static state shared between calls.
 * RegisterCameraClasses must run first, since it fills the delegate classes and interface methods
 * used by the rest and sets up the initial display list.
 */
#include "ScriptApi/Rendering/Camera.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Mono/ScriptingBridge.h"

namespace OrvexEngine
{
namespace camera_detail
{
// Null until RegisterCameraClasses runs; the Create functions below hand these classes to
// ScriptDelegateCreate.
ScriptClass* s_CameraCallback = nullptr;
ScriptClass* s_DisplaysUpdated = nullptr;
ScriptClass* s_StateChanged = nullptr;

// The pipeline interfaces' operations.
ScriptMethod* s_AssetDestroyCreatedInstances = nullptr;
// These are the interface declarations. CallVirtualMethod uses them to reach the implementation in
// whichever script class the asset or pipeline has.
ScriptMethod* s_AssetCreatePipeline = nullptr;
ScriptMethod* s_PipelineDisposed = nullptr;
ScriptMethod* s_PipelineRender = nullptr;

// Makes currentPipeline ready for the given asset and returns false only when there is no asset.
// With asset A and its live pipeline P current, another call with A keeps P. A call with B has A
// destroy its pipelines, forgets both, stores B and asks it for a new pipeline.
bool PrepareRenderPipeline(ScriptObject* asset)
{
    using Experimental::Rendering::RenderPipelineManager;
    // Assets are compared by identity. Passing null while an asset is set counts as a change too:
    // the old one is cleaned up and the function ends with false.
    if (asset != RenderPipelineManager::currentPipelineAsset.ref.Get())
    {
        // Clean-up must come before the new asset is stored, because CleanupRenderPipeline works
        // on whatever currentPipelineAsset holds at that moment.
        if (RenderPipelineManager::currentPipelineAsset.ref)
            RenderPipelineManager::CleanupRenderPipeline();
        RenderPipelineManager::currentPipelineAsset.ref = ScriptRef<ScriptObject>(asset);
    }
    // A local reference keeps the asset alive while its script code runs, even if that code
    // changes the static.
    ScriptRef<ScriptObject> stored = RenderPipelineManager::currentPipelineAsset.ref;
    if (!stored)
        return false;
    // A pipeline that is not disposed is reused. A disposed one, or none at all, leads on to
    // CreatePipeline, so an asset can replace its pipeline by disposing the old one.
    if (ScriptRef<ScriptObject> pipeline = RenderPipelineManager::currentPipeline.ref)
        if (!CallVirtualMethod<bool>(pipeline.Get(), s_PipelineDisposed))
            return true;
    // A null result is stored as well and still counts as prepared; the error then surfaces in
    // DoRenderLoop_Internal.
    RenderPipelineManager::currentPipeline.ref = CallVirtualMethod<ScriptRef<ScriptObject>>(stored.Get(), s_AssetCreatePipeline);
    return true;
}

// Returns the method if the class already declares one with this name and parameter count, so
// registering twice adds no duplicate. The body is null because the method is abstract and the
// implementing class supplies the code.
ScriptMethod* AddInterfaceMethod(ScriptClass* klass, const char* name, std::vector<ScriptType> params, ScriptType result)
{
    if (ScriptMethod* existing = FindOwnMethod(klass, name, int(params.size())))
        return existing;
    return ScriptAddMethod(klass, name, std::move(params), result, kScriptMethodVirtual | kScriptMethodAbstract, nullptr);
}

void FireCallbacks(ScriptStatic<ScriptDelegate>& list, Camera* camera)
{
    // The copy keeps the chain alive while it runs, since a callback may replace the static list.
    // Changes made during the run take effect the next time the list is fired.
    ScriptRef<ScriptDelegate> callbacks = list.ref;
    if (callbacks)
        static_cast<Camera::CameraCallback*>(callbacks.Get())->Invoke(camera);
}

using GetFloat = float(ScriptObject*);
using SetFloat = void(ScriptObject*, float);
using Convert = void(ScriptObject*, const Vector3*, Vector3*);

// Runs when the script object is collected. It reports through FinalizerFailure rather than
// Dispose, and does nothing when the group has no native handle.
void FinalizeCullingGroup(ScriptObject* object)
{
    auto* group = static_cast<CullingGroup*>(object);
    if (group->m_NativeHandle == nullptr)
        return;
    RunFinalizerCleanup([&] { group->FinalizerFailure(); });
}
} // namespace camera_detail

using namespace camera_detail;

// ---- Camera -----------------------------------------------------------------------------------------

float Camera::get_fieldOfView() { return ORVEX_ICALL("OrvexEngine.Camera::get_fieldOfView()", GetFloat)(this); }
// In these accessors the string names the engine function and the template type gives its C++
// shape; the two must be changed together, since a mismatch would pass arguments wrongly. No value
// is cached here, so each read asks the engine.
void Camera::set_fieldOfView(float value) { ORVEX_ICALL("OrvexEngine.Camera::set_fieldOfView(System.Single)", SetFloat)(this, value); }
float Camera::get_nearClipPlane() { return ORVEX_ICALL("OrvexEngine.Camera::get_nearClipPlane()", GetFloat)(this); }
void Camera::set_nearClipPlane(float value) { ORVEX_ICALL("OrvexEngine.Camera::set_nearClipPlane(System.Single)", SetFloat)(this, value); }
float Camera::get_farClipPlane() { return ORVEX_ICALL("OrvexEngine.Camera::get_farClipPlane()", GetFloat)(this); }
void Camera::set_farClipPlane(float value) { ORVEX_ICALL("OrvexEngine.Camera::set_farClipPlane(System.Single)", SetFloat)(this, value); }
float Camera::get_orthographicSize() { return ORVEX_ICALL("OrvexEngine.Camera::get_orthographicSize()", GetFloat)(this); }
void Camera::set_orthographicSize(float value) { ORVEX_ICALL("OrvexEngine.Camera::set_orthographicSize(System.Single)", SetFloat)(this, value); }
// The engine's boolean crosses the call as a 32-bit integer, hence the comparison with 0.
bool Camera::get_orthographic() { return ORVEX_ICALL("OrvexEngine.Camera::get_orthographic()", int32_t(ScriptObject*))(this) != 0; }
float Camera::get_depth() { return ORVEX_ICALL("OrvexEngine.Camera::get_depth()", GetFloat)(this); }
float Camera::get_aspect() { return ORVEX_ICALL("OrvexEngine.Camera::get_aspect()", GetFloat)(this); }
void Camera::set_aspect(float value) { ORVEX_ICALL("OrvexEngine.Camera::set_aspect(System.Single)", SetFloat)(this, value); }
int32_t Camera::get_cullingMask() { return ORVEX_ICALL("OrvexEngine.Camera::get_cullingMask()", int32_t(ScriptObject*))(this); }
int32_t Camera::get_eventMask() { return ORVEX_ICALL("OrvexEngine.Camera::get_eventMask()", int32_t(ScriptObject*))(this); }

// Structures such as Color and Rect travel by address: the engine writes into or reads from a
// local value, as the & in the signature shows.
Color Camera::get_backgroundColor() { return GetByReference<"OrvexEngine.Camera::INTERNAL_get_backgroundColor(OrvexEngine.Color&)", Color>(this); }

void Camera::set_backgroundColor(Color value) { SetByReference<"OrvexEngine.Camera::INTERNAL_set_backgroundColor(OrvexEngine.Color&)">(this, value); }

Rect Camera::get_rect() { return GetByReference<"OrvexEngine.Camera::INTERNAL_get_rect(OrvexEngine.Rect&)", Rect>(this); }

void Camera::set_rect(Rect value) { SetByReference<"OrvexEngine.Camera::INTERNAL_set_rect(OrvexEngine.Rect&)">(this, value); }

Rect Camera::get_pixelRect() { return GetByReference<"OrvexEngine.Camera::INTERNAL_get_pixelRect(OrvexEngine.Rect&)", Rect>(this); }

void Camera::set_pixelRect(Rect value) { SetByReference<"OrvexEngine.Camera::INTERNAL_set_pixelRect(OrvexEngine.Rect&)">(this, value); }

ScriptRef<RenderTexture> Camera::get_targetTexture()
{
    // The call returns a raw object pointer, and AdoptResult turns it into a typed reference.
    return AdoptResult<RenderTexture>(ORVEX_ICALL("OrvexEngine.Camera::get_targetTexture()", ScriptObject*(ScriptObject*))(this));
}

int32_t Camera::get_pixelWidth() { return ORVEX_ICALL("OrvexEngine.Camera::get_pixelWidth()", int32_t(ScriptObject*))(this); }
int32_t Camera::get_pixelHeight() { return ORVEX_ICALL("OrvexEngine.Camera::get_pixelHeight()", int32_t(ScriptObject*))(this); }
int32_t Camera::get_clearFlags() { return ORVEX_ICALL("OrvexEngine.Camera::get_clearFlags()", int32_t(ScriptObject*))(this); }
int32_t Camera::get_targetDisplay() { return ORVEX_ICALL("OrvexEngine.Camera::get_targetDisplay()", int32_t(ScriptObject*))(this); }

// The conversions to and from screen space share one shape: the engine function is static on the
// script side, so the camera is an explicit first argument, followed by the input's address and
// the address that receives the result.
Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Vector3&)", Convert)(
        this, &position, &result);
    return result;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Vector3&)", Convert)(
        this, &position, &result);
    return result;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Vector3&)", Convert)(
        this, &position, &result);
    return result;
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    Ray result;
    // The output is a Ray rather than a Vector3, so the Convert type does not fit and the function
    // type is spelled out.
    ORVEX_ICALL("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Ray&)",
                void(ScriptObject*, const Vector3*, Ray*))(this, &position, &result);
    return result;
}

ScriptRef<Camera> Camera::get_main()
{
    // A static property: no camera is passed.
    return AdoptResult<Camera>(ORVEX_ICALL("OrvexEngine.Camera::get_main()", ScriptObject*())());
}

int32_t Camera::get_allCamerasCount() { return ORVEX_ICALL("OrvexEngine.Camera::get_allCamerasCount()", int32_t())(); }

int32_t Camera::GetAllCameras(ScriptArray* cameras)
{
    // The caller allocates the array. It goes to the engine as it is, and the engine's integer
    // result is returned unchanged.
    return ORVEX_ICALL("OrvexEngine.Camera::GetAllCameras(OrvexEngine.Camera[])", int32_t(ScriptArray*))(cameras);
}

ScriptRef<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    // Only the ray goes by address; distance and mask are plain values. The parameter is a local
    // copy, so its address is valid for the length of the call.
    return AdoptResult<GameObject>(ORVEX_ICALL("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)",
                                               ScriptObject*(ScriptObject*, const Ray*, float, int32_t))(this, &ray, distance, layerMask));
}

ScriptRef<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return AdoptResult<GameObject>(ORVEX_ICALL("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)",
                                               ScriptObject*(ScriptObject*, const Ray*, float, int32_t))(this, &ray, distance, layerMask));
}

void Experimental::Rendering::RenderPipelineManager::CleanupRenderPipeline()
{
    // The asset destroys its pipelines first (they are still current while it does); both are
    // forgotten after, even when that clean-up raises, so the next render starts afresh.
    struct Forget
    {
        // A destructor does the forgetting so that it happens on both ways out, the normal return
        // and a raise from the asset's script code.
        ~Forget()
        {
            currentPipelineAsset.ref = nullptr;
            currentPipeline.ref = nullptr;
        }
    } forget;
    // This reference is held separately from the static, so the asset survives its own clean-up
    // even if the script resets the static meanwhile.
    ScriptRef<ScriptObject> asset = currentPipelineAsset.ref;
    if (asset)
        CallVirtualMethod(asset.Get(), s_AssetDestroyCreatedInstances);
}

// Entry point for rendering a set of cameras with an asset. False means there was no asset and
// nothing was rendered here; true means the pipeline's Render returned.
bool Experimental::Rendering::RenderPipelineManager::DoRenderLoop_Internal(ScriptObject* pipelineAsset, ScriptArray* cameras, void* renderContext)
{
    if (!PrepareRenderPipeline(pipelineAsset))
        return false;
    // The local reference keeps the pipeline alive through Render, where a script may call
    // CleanupRenderPipeline and clear the static.
    ScriptRef<ScriptObject> pipeline = currentPipeline.ref;
    // An asset that made no pipeline raises NullReferenceException here.
    CallVirtualMethod(pipeline.Get(), s_PipelineRender, ScriptableRenderContext(renderContext), cameras);
    return true;
}

// The engine reaches these three by name. They differ only in the static list they run, and an
// empty list does nothing.
void Camera::FireOnPreCull(Camera* camera) { FireCallbacks(onPreCull, camera); }
void Camera::FireOnPreRender(Camera* camera) { FireCallbacks(onPreRender, camera); }
void Camera::FireOnPostRender(Camera* camera) { FireCallbacks(onPostRender, camera); }

ScriptClass* Camera::CameraCallback::GetScriptClass() { return s_CameraCallback; }

ScriptRef<Camera::CameraCallback> Camera::CameraCallback::Create(ScriptObject* target, ScriptMethod* method)
{
    // The delegate is created with the registered CameraCallback class, which makes the downcast
    // below valid.
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(s_CameraCallback, target, method);
    return ScriptRef<CameraCallback>(static_cast<CameraCallback*>(d.Get()));
}

void Camera::CameraCallback::Invoke(Camera* camera)
{
    // The camera is an object, so its pointer goes into the array directly.
    void* args[] = { camera };
    ScriptDelegateInvoke(this, args);
}

// ---- Display ----------------------------------------------------------------------------------------

ScriptRef<Display> Display::New(void* nativeDisplay)
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<Display>());
    ScriptRef<Display> display(static_cast<Display*>(object.Get()));
    // Only the pointer is stored. Display is registered without a finalizer, so dropping the
    // script object releases nothing in the engine.
    display->m_NativeDisplay = nativeDisplay;
    return display;
}

// The engine reports both dimensions in one call and each getter keeps one: for a 1920 by 1080
// rendering area this returns 1920 and get_renderingHeight returns 1080. The locals start at 0,
// which is the result if the engine writes nothing.
int32_t Display::get_renderingWidth()
{
    int32_t width = 0, height = 0;
    ORVEX_ICALL("OrvexEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", void(void*, int32_t*, int32_t*))(
        m_NativeDisplay, &width, &height);
    return width;
}

int32_t Display::get_renderingHeight()
{
    int32_t width = 0, height = 0;
    ORVEX_ICALL("OrvexEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", void(void*, int32_t*, int32_t*))(
        m_NativeDisplay, &width, &height);
    return height;
}

// Same pattern as the rendering size, but through GetSystemExtImpl, so the two sizes are separate
// answers and may differ.
int32_t Display::get_systemWidth()
{
    int32_t width = 0, height = 0;
    ORVEX_ICALL("OrvexEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", void(void*, int32_t*, int32_t*))(
        m_NativeDisplay, &width, &height);
    return width;
}

int32_t Display::get_systemHeight()
{
    int32_t width = 0, height = 0;
    ORVEX_ICALL("OrvexEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", void(void*, int32_t*, int32_t*))(
        m_NativeDisplay, &width, &height);
    return height;
}

// Packs three integers into a vector: x and y are the position the engine reports, and z is the
// index it returns. The input is cut toward zero first, so (100.9, 50.2) is sent as 100 and 50. An
// answer of 20, 50 with index 1 gives (20, 50, 1).
Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t x = 0, y = 0;
    const int32_t index =
        ORVEX_ICALL("OrvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
                    int32_t(int32_t, int32_t, int32_t*, int32_t*))(int32_t(inputMouseCoordinates.x), int32_t(inputMouseCoordinates.y), &x, &y);
    return Vector3(float(x), float(y), float(index));
}

// Sets up a list with one placeholder that has no native display, so displays and mainDisplay can
// be used before the engine delivers the real list.
void Display::InitializeDisplays()
{
    ScriptRef<Display> placeholder = New(nullptr);
    ScriptRef<ScriptArray> list = ScriptArrayNew(ScriptClassOf<Display>(), 1);
    // The array element needs a reference of its own. Detaching a copy supplies it, and the
    // original reference moves to mainDisplay below, so both refer to the same object.
    list->At<ScriptObject*>(0) = ScriptRef<Display>(placeholder).Detach();
    displays.ref = std::move(list);
    mainDisplay.ref = std::move(placeholder);
    // Drops existing subscribers, which is one reason registration calls this only when no list
    // exists yet.
    displaysUpdated.ref = nullptr;
}

// Builds a new Display for each native pointer in the array. Display objects that scripts kept
// from the previous list are not updated, and subscribers are not told here; that is left to
// FireDisplaysUpdated.
void Display::RecreateDisplayList(ScriptArray* nativeDisplay)
{
    if (nativeDisplay == nullptr)
        ScriptRaiseNullReference();
    const size_t count = ScriptArrayLength(nativeDisplay);
    ScriptRef<ScriptArray> list = ScriptArrayNew(ScriptClassOf<Display>(), count);
    // Each new object's reference is detached into the array, which owns it from then on.
    for (size_t i = 0; i < count; ++i)
        list->At<ScriptObject*>(i) = New(nativeDisplay->At<void*>(i)).Detach();
    // The static is replaced only once the new list is complete, so an error while building it
    // leaves the old list in place.
    displays.ref = std::move(list);
    // The main display is the first entry and shares its object with the list. An empty array
    // gives an empty list and a null mainDisplay.
    mainDisplay.ref = ScriptRef<Display>(count != 0 ? static_cast<Display*>(displays.ref->At<ScriptObject*>(0)) : nullptr);
}

ScriptClass* Display::GetDisplaysUpdatedDelegateClass() { return camera_detail::s_DisplaysUpdated; }

void Display::FireDisplaysUpdated()
{
    ScriptRef<ScriptDelegate> callbacks = displaysUpdated.ref;
    // The delegate type has no parameters, hence the null argument array.
    if (callbacks)
        ScriptDelegateInvoke(callbacks.Get(), nullptr);
}

// ---- CullingGroup -----------------------------------------------------------------------------------

void CullingGroup::Dispose() { ORVEX_ICALL("OrvexEngine.CullingGroup::Dispose()", void(ScriptObject*))(this); }
void CullingGroup::FinalizerFailure() { ORVEX_ICALL("OrvexEngine.CullingGroup::FinalizerFailure()", void(ScriptObject*))(this); }

ScriptClass* CullingGroup::StateChanged::GetScriptClass() { return s_StateChanged; }

ScriptRef<CullingGroup::StateChanged> CullingGroup::StateChanged::Create(ScriptObject* target, ScriptMethod* method)
{
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(s_StateChanged, target, method);
    return ScriptRef<StateChanged>(static_cast<StateChanged*>(d.Get()));
}

void CullingGroup::StateChanged::Invoke(CullingGroupEvent sphere)
{
    // An event is a value type, so its address is passed where the camera callback passes an
    // object pointer. The by-value parameter means the handler gets a copy and not the engine's
    // buffer.
    void* args[] = { &sphere };
    ScriptDelegateInvoke(this, args);
}

// Hands a batch of events to the group's handler one at a time, in buffer order. The pointer must
// lead to at least count consecutive CullingGroupEvent values, because it is read as a plain
// array.
void CullingGroup::SendEvents(CullingGroup* cullingGroup, void* eventsPtr, int32_t count)
{
    if (cullingGroup == nullptr)
        ScriptRaiseNullReference();
    // Without a handler at the start, or with a count of zero or less, the batch is dropped
    // quietly and the pointer is never read.
    if (!cullingGroup->m_OnStateChanged || count <= 0)
        return;
    const auto* events = static_cast<const CullingGroupEvent*>(eventsPtr);
    for (int32_t i = 0; i < count; ++i)
    {
        // The handler is read again for every event: one may remove it.
        ScriptRef<ScriptDelegate> handler = cullingGroup->m_OnStateChanged;
        // Unlike the check before the loop, a handler that vanishes during the batch is an error.
        // With three events and a handler that removes itself on the first, the second round
        // raises NullReferenceException; removing it on the last event ends quietly.
        if (!handler)
            ScriptRaiseNullReference();
        static_cast<StateChanged*>(handler.Get())->Invoke(events[i]);
    }
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterCameraClasses(ScriptImage* image)
{
    // The order below follows the types: a class is registered before any delegate, field or
    // method signature that mentions it.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    ScriptClass* camera = RegisterScriptClassOf<Camera>(image, "OrvexEngine", "Camera", ScriptClassOf<Behaviour>());
    s_CameraCallback = ScriptRegisterDelegateType(image, "OrvexEngine", "CameraCallback", { ScriptTypeOf(camera) }, voidType, camera);
    ScriptClassSlot<Camera::CameraCallback>::klass = s_CameraCallback;
    EnsureScriptMethod<&Camera::FireOnPreCull>(camera, "FireOnPreCull", 1);
    EnsureScriptMethod<&Camera::FireOnPreRender>(camera, "FireOnPreRender", 1);
    EnsureScriptMethod<&Camera::FireOnPostRender>(camera, "FireOnPostRender", 1);

    using Experimental::Rendering::RenderPipelineManager;
    const char* renderingNamespace = "OrvexEngine.Experimental.Rendering";
    const ScriptType intPtr{ kScriptTypeI, c.intPtr };
    // A value type with a single pointer at offset 0, so it can be built straight from the
    // engine's context pointer in DoRenderLoop_Internal.
    ScriptClass* context = RegisterScriptValueTypeOf<Experimental::Rendering::ScriptableRenderContext>(image, renderingNamespace, "ScriptableRenderContext");
    EnsureScriptValueField(context, "m_ScriptableRenderLoopPtr", intPtr, kScriptFieldPrivate, 0);
    // The asset and the pipeline are interfaces without a C++ struct behind them; script classes
    // implement them, and native code sees them only as ScriptObject.
    ScriptClass* asset = ScriptRegisterClass(image, renderingNamespace, "RenderPipelineAsset", nullptr, 16);
    asset->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    ScriptClass* pipeline = ScriptRegisterClass(image, renderingNamespace, "RenderPipeline", nullptr, 16);
    pipeline->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    s_AssetDestroyCreatedInstances = AddInterfaceMethod(asset, "DestroyCreatedInstances", {}, voidType);
    s_AssetCreatePipeline = AddInterfaceMethod(asset, "CreatePipeline", {}, ScriptTypeOf(pipeline));
    s_PipelineDisposed = AddInterfaceMethod(pipeline, "get_disposed", {}, ScriptTypeOf(c.boolean));
    // The parameter types must match what DoRenderLoop_Internal passes: the context by value, then
    // an array of cameras.
    s_PipelineRender = AddInterfaceMethod(pipeline, "Render", { ScriptTypeOf(context), ScriptTypeOf(ScriptArrayClassOf(camera)) }, voidType);
    ScriptClass* pipelines = RegisterScriptClassOf<RenderPipelineManager>(image, renderingNamespace, "RenderPipelineManager", nullptr);
    // Registered by hand because the C++ signature says only ScriptObject*, ScriptArray* and
    // void*, while the script signature needs the asset interface, Camera[] and IntPtr. The lookup
    // first keeps a repeated registration from adding the method twice.
    if (FindOwnMethod(pipelines, "DoRenderLoop_Internal", 3) == nullptr)
        ScriptAddMethod(pipelines, "DoRenderLoop_Internal", { ScriptTypeOf(asset), ScriptTypeOf(ScriptArrayClassOf(camera)), intPtr }, ScriptTypeOf(c.boolean),
                        kScriptMethodStatic, [](void*, void** args) {
                            // Objects and arrays arrive as the pointers themselves, but the IntPtr
                            // is a value type and arrives by address, so it is dereferenced once
                            // more.
                            const bool rendered = RenderPipelineManager::DoRenderLoop_Internal(static_cast<ScriptObject*>(args[0]), static_cast<ScriptArray*>(args[1]),
                                                                                               *static_cast<void**>(args[2]));
                            // The result goes back as an object, so the bool is boxed; its address
                            // is needed only during this call.
                            return ScriptValueBox(ScriptGetCorlibClasses().boolean, &rendered);
                        });
    EnsureScriptMethod<&RenderPipelineManager::get_currentPipeline>(pipelines, "get_currentPipeline", 0);
    EnsureScriptMethod<&RenderPipelineManager::CleanupRenderPipeline>(pipelines, "CleanupRenderPipeline", 0);

    ScriptClass* display = RegisterScriptClassOf<Display>(image, "OrvexEngine", "Display", nullptr);
    // The script field is called nativeDisplay while the C++ member is m_NativeDisplay; offset 16
    // is what ties the two together.
    EnsureScriptField(display, "nativeDisplay", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    s_DisplaysUpdated = ScriptRegisterDelegateType(image, "OrvexEngine", "DisplaysUpdatedDelegate", {}, voidType, display);
    if (FindOwnMethod(display, "RecreateDisplayList", 1) == nullptr)
        ScriptAddMethod(display, "RecreateDisplayList", { ScriptTypeOf(ScriptArrayClassOf(c.intPtr)) }, voidType, kScriptMethodStatic,
                        [](void*, void** args) {
                            Display::RecreateDisplayList(static_cast<ScriptArray*>(args[0]));
                            return ScriptRef<ScriptObject>();
                        });
    EnsureScriptMethod<&Display::FireDisplaysUpdated>(display, "FireDisplaysUpdated", 0);
    // A repeated registration finds the list already there and leaves it alone, which preserves
    // the engine's displays and the subscribers.
    if (!Display::displays.ref)
        Display::InitializeDisplays();

    ScriptClass* group = RegisterScriptClassOf<CullingGroup>(image, "OrvexEngine", "CullingGroup", nullptr);
    // The handle takes the 8 bytes from offset 16, so the handler field registered below starts at
    // 24. Both offsets must follow the C++ layout of CullingGroup.
    EnsureScriptField(group, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    ScriptClass* event = RegisterScriptValueTypeOf<CullingGroupEvent>(image, "OrvexEngine", "CullingGroupEvent");
    s_StateChanged = ScriptRegisterDelegateType(image, "OrvexEngine", "StateChanged", { ScriptTypeOf(event) }, voidType, group);
    EnsureScriptField(group, "m_OnStateChanged", ScriptTypeOf(s_StateChanged), kScriptFieldPrivate, 24);
    // Without this link a group that is merely dropped by scripts would never reach
    // FinalizerFailure.
    group->finalizer = &FinalizeCullingGroup;
    if (FindOwnMethod(group, "SendEvents", 3) == nullptr)
        ScriptAddMethod(group, "SendEvents", { ScriptTypeOf(group), ScriptType{ kScriptTypeI, c.intPtr }, ScriptTypeOf(c.int32) }, voidType,
                        kScriptMethodStatic, [](void*, void** args) {
                            // The group is an object pointer, while the event buffer's address and
                            // the count are value types and are read through their argument slots.
                            CullingGroup::SendEvents(static_cast<CullingGroup*>(args[0]), *static_cast<void**>(args[1]),
                                                     *static_cast<int32_t*>(args[2]));
                            return ScriptRef<ScriptObject>();
                        });
}
} // namespace OrvexEngine
