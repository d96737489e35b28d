// Test helpers for the OpenGL ES device: one surfaceless EGL context per API for the whole test
// program, and a scope that makes the context current, selects the API and creates the main
// device (its start-up console lines kept off the console). GPU tests skip with the reason when
// this machine has no working EGL.
#pragma once

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace gfxtest
{
inline int& SelectedAPI()
{
    static int api = 3;
    return api;
}
inline int SelectedAPIHook() { return SelectedAPI(); }

inline EAGLContext* ContextFor(int api)
{
    static std::map<int, EAGLContext*> contexts;
    auto it = contexts.find(api);
    if (it != contexts.end())
        return it->second;
    EAGLContext* c = EAGLCreateContext(api == 2 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3);
    contexts[api] = c;
    return c;
}

// Makes the context of the API current and creates the main device; destroys it at the end,
// and gives the process back the capabilities it had (the device writes its own, an ES 2
// device's without volume targets, which later tests in the process would otherwise see).
class DeviceScope
{
public:
    explicit DeviceScope(int api) : m_SavedCaps(GetGraphicsCapabilities())
    {
        SelectedAPI() = api;
        GetGfxDeviceSetupServices().selectedRenderingAPI = &SelectedAPIHook;
        EAGLContext* context = ContextFor(api);
        if (context == nullptr || !EAGLSetCurrentContext(context))
            return;
        ConsoleCapture console;
        m_Device = static_cast<GfxDeviceGLES*>(CreateMainGfxDevice(0));
        m_StartupText = console.Text();
    }
    ~DeviceScope()
    {
        if (m_Device != nullptr)
            DestroyMainGfxDevice();
        GetGfxDeviceSetupServices().selectedRenderingAPI = nullptr;
        GetGraphicsCapabilities() = m_SavedCaps;
    }
    GfxDeviceGLES* Device() const { return m_Device; }
    const std::string& StartupText() const { return m_StartupText; }

private:
    GraphicsCaps m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
    std::string m_StartupText;
};

inline bool AcquireES3Context() { return EAGLSetCurrentContext(ContextFor(3)); }

// The OpenGL ES 3 device behind a threaded client (CreateGfxDevice with the flags: with a render
// thread, which makes the context current for itself, or passing every call through), made the
// main device; destroyed at the end with the context current again on the calling thread.
class ClientScope
{
public:
    explicit ClientScope(uint32_t flags) : m_SavedCaps(GetGraphicsCapabilities())
    {
        SelectedAPI() = 3;
        GetGfxDeviceSetupServices().selectedRenderingAPI = &SelectedAPIHook;
        if (!EAGLSetCurrentContext(ContextFor(3)))
            return;
        GetGLESShellHooks().acquireContext = &AcquireES3Context;
        m_OwnsMap = GetTextureIdMapTable() == nullptr;
        if (m_OwnsMap)
            CreateTextureIdMap();
        ConsoleCapture console;
        m_Client = CreateGfxDevice(kRendererOpenGLES3x, flags);
        SetMainGfxDevice(m_Client);
    }
    ~ClientScope()
    {
        gfxtest::GiveBackMainDevice(m_Client, nullptr);
        delete m_Client;
        SetGfxThreadingMode(0);
        GetGLESShellHooks().acquireContext = nullptr;
        if (m_OwnsMap)
            DestroyTextureIdMap();
        GetGfxDeviceSetupServices().selectedRenderingAPI = nullptr;
        GetGraphicsCapabilities() = m_SavedCaps;
        EAGLSetCurrentContext(ContextFor(3));
    }
    ClientScope(const ClientScope&) = delete;
    ClientScope& operator=(const ClientScope&) = delete;
    GfxDevice* Device() const { return m_Client; }

private:
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_Client = nullptr;
    bool m_OwnsMap = false;
};
} // namespace gfxtest

#define GFX_REQUIRE_EGL()                                                      \
    do                                                                         \
    {                                                                          \
        std::string eglReason;                                                 \
        if (!EAGLIsAvailable(&eglReason))                                      \
            GTEST_SKIP() << "no working EGL on this machine: " << eglReason;   \
    } while (0)
