// The platform functions the OpenGL ES device calls for its context, validity checks,
// back-buffer blit program and present, and that the shell calls back to learn the context.
// They stand on the shell's display (installed through GLESShellDisplay) and the EAGL stand-in.
// Called on the thread that owns the device at the time.
#pragma once

#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdint>

class BlitProgramGLES;
class GfxDeviceGLES;

// The executing device when it is an OpenGL ES one (ES 2, ES 3 or desktop core), else null.
GfxDeviceGLES* GetExecutingGfxDeviceGLES();

// What a present hands the application delegate: the device's counters of the frame, then the
// player's frame-timing record (the eight words GetPlayerFrameTiming fills).
struct GLESFrameStatistics
{
    GfxDeviceStats::Counters counters;
    uint32_t timing[8];
};

// What the shell offers the GL glue: its EAGL context, the main display's rendering set-up and
// GLES surface context (two accessors), the player's frame timing and the present callback.
struct GLESShellDisplay
{
    EAGLContext* (*sharedContext)() = nullptr;
    void (*initDisplayRendering)() = nullptr;
    EAGLContext* (*surfaceContext)() = nullptr;
    EAGLContext* (*surfaceContextFallback)() = nullptr;
    void (*frameTiming)(uint32_t words[8]) = nullptr;                   // the player's frame-timing record
    void (*present)(const GLESFrameStatistics& stats) = nullptr; // the delegate's "callbackPresent:"
    bool (*linearColorSpace)() = nullptr;
};
GLESShellDisplay& GetGLESShellDisplay();

// Installs these functions as the device's context hooks.
void InstallGLESContextHooks();

// Also lets every on-screen camera with an implicit aspect take the new surface's size.
bool GLESInitContext();
bool GLESIsValidState();
bool GLESCheckContextLost(bool* lost);
bool GLESAcquireContext();
void GLESReleaseContext();
void GLESDestroyBlitProgram();
void GLESPresentFrame(const GfxDeviceStats& stats);
EAGLContext* GLESGetCurrentContext();
EAGLContext* GLESGetSharedContext();
BlitProgramGLES* GLESGetBackBufferBlitProgram();
