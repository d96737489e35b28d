// VRDevice: what the player and the graphics device ask of the VR device layer. The layer
// installs its device with SetVRDevice (Runtime/PlayerLoop/ModuleInterfaces.h); until it does,
// GetVRDevice answers null, which every caller reads as "no VR device". The defaults below are
// the answers of a device that does nothing special. Called on the thread of the caller's
// subsystem (the player on the main thread, the device on the device's thread).
#pragma once

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

struct RenderSurfaceBase;
struct TextureRecordGLES;

class VRDevice
{
public:
    virtual ~VRDevice() = default;

    virtual bool IsPresent() const { return false; }
    // Whether the device refuses a change of the player state to state.
    virtual bool RefusesPauseChange(int /*state*/) { return false; }
    virtual void OnPauseChanged(bool /*paused*/) {}
    virtual bool TakesOverFirstSceneLoad() { return false; }
    virtual void LoadFirstScene() {}
    virtual bool PresentsFrame() { return false; }
    virtual bool IsInactive() const { return false; }
    virtual float GetRefreshRate() const { return 60.0f; }

    // A surface flagged as VR-owned (kSurfaceCreateVRTexture): the plug-in may make its native
    // texture, writing its GL name into the record; true when it did, and the device then makes
    // no storage of its own and leaves that texture to the plug-in.
    virtual bool CreateSurfaceTexture(RenderSurfaceBase* /*surface*/, TextureRecordGLES* /*record*/) { return false; }
    // True when the plug-in released the surface's texture itself.
    virtual bool ReleaseSurfaceTexture(RenderSurfaceBase* /*surface*/) { return false; }
};
