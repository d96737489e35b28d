// What the script host asks of the modules above it (audio, cameras, animation, physics,
// legacy networking, web requests): each is a table of function pointers that the module
// installs at start-up; an empty table means the module is not built in, and the host then
// does what it does without it. The immediate-mode GUI is reached through its module object
// (IIMGUI, Runtime/PlayerLoop/ModuleInterfaces.h). Main thread.
#pragma once

#include <cstdint>

class Component;
class MonoBehaviour;
class Object;
struct BehaviourListNode;
struct ScriptMethod;
struct ScriptObject;
struct RuntimeTypeInfo;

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

// Cameras: the OnRenderObject list and the image effects of a camera.
// One image effect of a camera: the cameras keep two lists of these (opaque stage and final) and
// run them through their image-effect chain; the host registers each behaviour's
// "OnRenderImage" as one. The component is also the callback's user data; source and
// destination are the chain's render textures, null for the back buffer.
struct ImageFilter
{
    typedef void (*Callback)(Object* userData, Object* source, Object* destination);

    Object* component = nullptr;
    Callback callback = nullptr;
    bool transformsToLDR = false; // HDR input becomes LDR output
    bool afterOpaque = false;     // a member of the opaque-stage list

    // Entries are the same effect when component and callback are.
    bool SameEffect(const ImageFilter& other) const { return component == other.component && callback == other.callback; }
};
struct CameraModuleInterface
{
    void (*addToRenderObjectList)(BehaviourListNode& node) = nullptr;
    // The camera component of the behaviour's game object.
    void (*addImageFilter)(Component& camera, const ImageFilter& filter) = nullptr;
    void (*removeImageFilter)(Component& camera, const ImageFilter& filter) = nullptr;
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

