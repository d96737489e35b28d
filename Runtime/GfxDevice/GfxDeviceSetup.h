// Device creation and threading mode: the graphics options read from the command line, the
// choice between a direct device and a client (with or without a render thread), the
// creation and destruction of the main device, and the process-wide device pointers. Called
// on the main thread at start-up and shutdown; the pointer getters are safe on any thread
// once the device exists.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

class GfxDevice;

enum GfxThreadingOption : int32_t
{
    kGfxThreadingOptionDirect = 0,
    kGfxThreadingOptionMultiThreaded = 1,
    kGfxThreadingOptionSingleThreaded = 2,
    kGfxThreadingOptionAuto = 3,
};

enum GfxDeviceCreationFlags : uint32_t
{
    kGfxCreateThreaded = 0x01,
    kGfxCreatePassThrough = 0x02,
    kGfxCreateDirect = 0x04,
    kGfxCreateClientOnly = 0x08,
    kGfxCreateNoRenderThread = 0x10,
    kGfxCreateSecondary = 0x20,
};

// Seams to the subsystems device creation talks to, installed by their owners at start-up;
// every hook may be null (nothing happens, or the default noted).
struct GfxDeviceSetupServices
{
    int (*selectedRenderingAPI)() = nullptr; // the shell's API code (2, 3, 4); null: 0
    int (*processorCount)() = nullptr;       // null: 1
    void (*finishGraphicsCapabilities)() = nullptr;
    int (*systemMemoryMB)() = nullptr; // the shell's physical memory size; null: 0, unknown
    void (*setBackBufferActive)() = nullptr;     // RenderTexture::SetActive with no texture
    void (*notifyGfxInited)() = nullptr;         // the application delegate's callbackGfxInited
    void (*releaseShaderGfxResources)() = nullptr;
    void (*setGraphicsJobs)(bool enabled) = nullptr;
    void (*setGraphicsJobsMode)(int mode) = nullptr;
    uint32_t (*advanceDynamicVBOFrame)() = nullptr;
    // Replaces the threaded client's creation (tests); null: the client of GfxDeviceClient.h.
    GfxDevice* (*createClientDevice)(RendererKind kind, uint32_t flags) = nullptr;
    // The Metal back end; null: no Metal device.
    GfxDevice* (*createMetalDevice)() = nullptr;
};
GfxDeviceSetupServices& GetGfxDeviceSetupServices();

void ReadGfxThreadingOptions();
const std::vector<core::string>& GetRecognisedGfxOptions();
int GetGfxThreadingOption();
void SetGfxThreadingOption(int mode);

GfxDevice* CreateMainGfxDevice(uint32_t flags);
GfxDevice* CreateGfxDevice(RendererKind kind, uint32_t flags);
GfxDevice* CreateRealGfxDevice(RendererKind kind, bool forceRef = false);
void DestroyMainGfxDevice();
// Installs a device as the main one without the creation sequence (tests and tools that own
// their device); null clears it.
void SetMainGfxDevice(GfxDevice* device);

// On a thread that runs a render job with a device of its own (SetRenderJobThreadDevice), that
// device: what the job applies and draws goes to it; elsewhere the main device.
GfxDevice* GetMainGfxDevice();
bool IsGfxDeviceCreated();
// A device that runs render jobs on worker threads names each job's device for the thread while
// the job runs (null afterwards).
void SetRenderJobThreadDevice(GfxDevice* device);
GfxDevice* GetExecutingGfxDevice();
bool IsExecutingGfxDeviceThread();
void RegisterExecutingDevice(GfxDevice* device);
void SetExecutingThread();
void DestroyExecutingDevice();

void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();

// The renderer kind for a shell API code (2 → 8, 3 → 11, 4 → 16, anything else → 4), and
// whether a kind can run behind the threaded client.
RendererKind RendererKindForAPI(int api);
bool RendererSupportsClient(int kind);
// The per-frame hook device creation installs in slot 66 of the player loop: the dynamic buffers'
// next frame, for a device whose frame does not end in the render step.
void GfxDeviceFrameUpdate();
// The render step's end of the frame's geometry on the main device: the geometry jobs' fences
// submitted, and, for a device whose frame ends there, the dynamic buffers' next frame (after
// the asynchronous jobs when the device locks for graphics jobs).
void GfxDeviceFinishFrameGeometry();
