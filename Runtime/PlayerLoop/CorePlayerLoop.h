// The core's own player-loop slot functions and the services they need from the
// subsystems above this library (graphics device, quality settings, cameras and the render
// manager, the screen manager, materials, the shell's render step and platform queue, the
// script host). Those subsystems install their functions with SetPlayerLoopServices; an
// empty service is skipped. Main thread only.
#pragma once

#include <cstdint>

struct PlayerLoopServices
{
    // Graphics device.
    bool (*isFrameValid)() = nullptr; // may a frame begin / be presented (no service: yes)
    bool (*isDeviceStateValid)() = nullptr; // gates the render-side slots (no service: valid)
    void (*resetFrameStats)() = nullptr;
    void (*setAsyncUploadSettings)(int32_t timeSlice, int32_t bufferSize, int32_t reserved) = nullptr;
    void (*presentFrame)() = nullptr; // the previous frame, presented at once
    // The end of the frame: the device's frame ended when still open, then a present when mode
    // is 1 (the device defers its frame end) or when one was requested (mode 0).
    void (*endFrameAndPresent)(int32_t mode) = nullptr;
    void (*captureScreenshot)() = nullptr; // takes a requested screenshot when the device supports it here
    // Quality settings: the current level's "asyncUploadTimeSlice" and "asyncUploadBufferSize".
    void (*getAsyncUploadSettings)(int32_t* timeSlice, int32_t* bufferSize) = nullptr;
    // Camera manager.
    bool (*anyCameraRequestsTextureBit4)() = nullptr;
    void (*prepareCamerasForFrame)() = nullptr;
    void (*batchModeRender)() = nullptr;
    void (*countFrameStatistic)() = nullptr;
    // Render manager.
    void (*updateRenderNodeStates)() = nullptr;
    void (*ageTempRenderTextures)(int32_t frameLimit) = nullptr;
    void (*renderManagerUpdate)() = nullptr;
    void (*renderManagerEndFrame)() = nullptr;
    void (*renderTargetsFrameUpdate)() = nullptr;
    // Screen manager.
    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    void (*setCursorInsideScreen)(bool inside) = nullptr;
    bool (*applyPendingScreenSize)() = nullptr; // true when it applied one
    // Shaders and materials.
    void (*materialsEndFrame)() = nullptr;
    void (*proceduralMaterialUpdate)() = nullptr;
    // Application shell, serialization, script host, job system.
    void (*renderFrame)() = nullptr;
    void (*platformQueueUpdate)() = nullptr;
    void (*platformPendingEvents)() = nullptr;
    void (*preloadManagerUpdate)() = nullptr;
    void (*executeMainThreadJobs)() = nullptr;
    void (*scriptFrameHook)() = nullptr;
    void (*deliverNativeSendMessages)() = nullptr;
    void (*releaseQueuedScriptHandle)() = nullptr;
};

void SetPlayerLoopServices(const PlayerLoopServices& services);
const PlayerLoopServices& GetPlayerLoopServices();

// Whether this frame renders and the graphics device reports a valid state: the gate of the
// render-side slots, also for the subsystems above that own one of them.
bool IsRenderingOnValidDevice();

// Stores the core entries of the process-wide table (slots 0, 1, 7, 12, 13, 15 to 21, 24,
// 27, 29, 34, 37, 44, 49, 51, 56, 58, 63, 64, 68, 69, 71, 75, 79 to 81, 84, 89 to 95, 97 to
// 101, 104 to 107); once, before the first frame. They are never emptied.
void RegisterCorePlayerLoopCallbacks();

// The engine classes of this library, for the object model's class registration
// (AddClassRegistrationFunction at start-up).
void RegisterPlayerLoopClasses();
