// The platform functions the OpenGL ES device calls for its context, validity checks,
// back-buffer blit program and present, and that the shell calls back to learn the context.
// They stand on the shell's display (installed through GLESShellDisplay) and the EAGL stand-in.
// Called on the thread that owns the device at the time.
#pragma once

#include "Platform/EAGL/EAGL.h"

class BlitProgramGLES;
class GfxDeviceGLES;
class GfxDeviceStats;

// The executing device when it is an OpenGL ES one (ES 2, ES 3 or desktop core), else null.
GfxDeviceGLES* GetExecutingGfxDeviceGLES();

// What the shell offers the GL glue: its EAGL context, the main display's rendering set-up and
// GLES surface context (two accessors), the present callback and the camera refresh.
struct GLESShellDisplay
{
    EAGLContext* (*sharedContext)() = nullptr;
    void (*initDisplayRendering)() = nullptr;
    EAGLContext* (*surfaceContext)() = nullptr;
    EAGLContext* (*surfaceContextFallback)() = nullptr;
    void (*present)(const GfxDeviceStats& stats) = nullptr; // the delegate's "callbackPresent:"
    void (*refreshCameras)() = nullptr;
    bool (*linearColorSpace)() = nullptr;
};
GLESShellDisplay& GetGLESShellDisplay();

// Installs these functions as the device's context hooks.
void InstallGLESContextHooks();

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
