// The benchmarks' OpenGL ES 3 device, headless on Mesa: a surfaceless EGL context made current
// on the calling thread and the main device created over it with start-up's console lines
// silenced. Null (with the reason printed) where EGL or the device cannot be had.
#pragma once

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdio>
#include <string>

inline GfxDeviceGLES* CreateHeadlessGLES3Device()
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
    {
        std::printf("no working EGL: %s\n", reason.c_str());
        return nullptr;
    }
    EAGLContext* context = EAGLCreateContext(kEAGLRenderingAPIOpenGLES3);
    if (context == nullptr || !EAGLSetCurrentContext(context))
        return nullptr;
    GetGfxDeviceSetupServices().selectedRenderingAPI = [] { return 3; };
    SetConsoleHook([](int32_t, const char*, va_list) { return false; });
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateMainGfxDevice(0));
    SetConsoleHook(nullptr);
    return device;
}
