// What the script host asks of the modules above it (IMGUI, audio, cameras, animation, physics,
// legacy networking, web requests): each is a table of function pointers that the module
// installs at start-up; an empty table means the module is not built in, and the host then
// does what it does without it. Main thread.
#pragma once

#include <cstdint>

class Camera;
class MonoBehaviour;
class Object;
struct BehaviourListNode;
struct ScriptMethod;
struct ScriptObject;
struct RuntimeTypeInfo;

// Immediate-mode GUI: the behaviour lists and classes. Running one OnGUI is the GUI module's
// first operation (IMGUIModule::RunBehaviourGUI).
struct IMGUIModuleInterface
{
    void (*addToOnGUIList)(BehaviourListNode& node) = nullptr;
    void* (*getGUIStyleClass)() = nullptr;
    // The display mask from the class's GUI-target attribute for "OnGUI" (1 when none).
    int32_t (*displayMaskForClass)(void* scriptClass) = nullptr;
};
const IMGUIModuleInterface* GetIMGUIServices(); // null when not installed
void SetIMGUIServices(const IMGUIModuleInterface* module);

// Audio: the custom filter of a behaviour with OnAudioFilterRead.
struct AudioModuleInterface
{
    void* (*dspOfFilter)(void* filter) = nullptr;
    void* (*createFilter)(MonoBehaviour& behaviour) = nullptr;
    void (*releaseFilter)(void* filter) = nullptr;
    void* (*dspOfExistingFilter)(void* filter) = nullptr;
    void (*setBypass)(void* dsp, bool bypass) = nullptr;
};
const AudioModuleInterface* GetAudioServices();
void SetAudioServices(const AudioModuleInterface* module);

// Cameras: the OnRenderObject list and image filters of a camera.
typedef void (*ImageEffectCallback)(MonoBehaviour& behaviour, Object* source, Object* destination);
struct ImageFilterRecord
{
    MonoBehaviour* behaviour;
    ImageEffectCallback callback;
    bool transformsToLDR;
    bool opaque;
};
struct CameraModuleInterface
{
    void (*addToRenderObjectList)(BehaviourListNode& node) = nullptr;
    void (*addImageFilter)(Camera& camera, const ImageFilterRecord& filter) = nullptr;
    void (*removeImageFilter)(Camera& camera, MonoBehaviour* behaviour, ImageEffectCallback callback) = nullptr;
};
const CameraModuleInterface* GetCameraServices();
void SetCameraServices(const CameraModuleInterface* module);

// Physics: the script objects of collision records passed as message arguments.
struct PhysicsModuleInterface
{
    ScriptObject* (*collisionToScriptObject)(void* collision) = nullptr;
};
const PhysicsModuleInterface* GetPhysicsServices();
void SetPhysicsServices(const PhysicsModuleInterface* module);
const PhysicsModuleInterface* GetPhysics2DServices();
void SetPhysics2DServices(const PhysicsModuleInterface* module);

// Web requests: a coroutine waiting for a request; polls once a frame, then continues.
typedef int32_t (*CoroutineContinueFunction)(Object* behaviour, void* coroutine);
typedef void (*CoroutineCleanupFunction)(void* coroutine);
struct WebRequestModuleInterface
{
    void (*waitForRequestThenContinue)(void* request, CoroutineContinueFunction continueFunction, MonoBehaviour& behaviour,
                                       void* coroutine, CoroutineCleanupFunction cleanup) = nullptr;
    // The delayed-call callback of the wait (cancelled with the coroutines of a behaviour).
    int32_t (*waitCallback)(Object* object, void* userData) = nullptr;
    void* (*nativeRequestOfWWW)(ScriptObject* www) = nullptr;
};
const WebRequestModuleInterface* GetWebRequestServices();
void SetWebRequestServices(const WebRequestModuleInterface* module);

// Animation: registers the binding of the enabled flag for a type under a custom binding kind.
struct AnimationModuleInterface
{
    void (*registerCustomBinding)(const RuntimeTypeInfo* type, int32_t kind, void* binding) = nullptr;
};
const AnimationModuleInterface* GetAnimationServices();
void SetAnimationServices(const AnimationModuleInterface* module);
