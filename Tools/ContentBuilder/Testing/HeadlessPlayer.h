// A player run in-process for the integration tests and the benchmark: builds the content into
// a temporary bundle, stands in for the shell (a surfaceless OpenGL ES 3 context with a system
// framebuffer of 64 x 64 as the display), starts the engine through its C interface in the
// shell's order (reporting the display's size as the shell's view does), runs frames and reads
// the frame back just before each present. One run per process: the engine's start-up happens
// once.
#pragma once

#include "Runtime/Bindings/EngineBindings.h"
#include "ScriptApi/ScriptApi.h"
#include "Content/Scripts/ContentScripts.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/GLESContextHooks.h"
#include "Runtime/Platform/iOS/PlayerEngineServices.h"
#include "Runtime/Platform/iOS/RenderingSurfaces.h"
#include "Runtime/Platform/iOS/ScreenInterface.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace headlessplayer
{
constexpr int kDisplaySize = 64;

struct Display
{
    EAGLContext* context = nullptr;
    EAGLSystemFramebuffer framebuffer{};
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    uint8_t lastFrame[kDisplaySize * kDisplaySize * 4] = {}; // RGBA rows from the bottom
    const uint8_t* Pixel(int x, int y) const { return lastFrame + (static_cast<size_t>(y) * kDisplaySize + x) * 4; }
    int presents = 0;
};
inline Display& GetDisplay()
{
    static Display display;
    return display;
}

inline int SelectedAPI() { return 3; }

inline void Present(const GfxDeviceStats&)
{
    ++GetDisplay().presents;
    EAGLPresentRenderbuffer(EAGLGetCurrentContext(), &GetDisplay().framebuffer);
}

// What the frame shows, read from the display's framebuffer just before it is presented
// (the device may clear the back buffer while presenting).
inline void ReadBackBeforePresent(int32_t beforePresent)
{
    if (beforePresent != 1 || !IsGfxDeviceCreated())
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(*GetMainGfxDevice());
    GLInterfaceGLES& gl = device.GetGL();
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, GetDisplay().framebuffer.framebuffer);
    gl.gl.glReadPixels(0, 0, kDisplaySize, kDisplaySize, GL_RGBA, GL_UNSIGNED_BYTE, GetDisplay().lastFrame);
    device.InvalidateState();
}

// The shell's device creation: a current context, the device, and the display's framebuffer
// made the back buffer.
inline bool CreateDevice()
{
    Display& d = GetDisplay();
    d.context = EAGLCreateContext(kEAGLRenderingAPIOpenGLES3);
    if (d.context == nullptr || !EAGLSetCurrentContext(d.context))
        return false;
    GetGfxDeviceSetupServices().selectedRenderingAPI = &SelectedAPI;
    InstallGLESContextHooks();
    GetGLESShellDisplay().present = &Present;
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateMainGfxDevice(0));
    if (device == nullptr || !EAGLCreateSystemFramebuffer(kDisplaySize, kDisplaySize, true, &d.framebuffer))
        return false;
    RenderSurfaceDesc desc;
    desc.width = kDisplaySize;
    desc.height = kDisplaySize;
    d.color = EngineCreateRenderSurfaceGLES(nullptr, true, 0, d.framebuffer.colorRenderbuffer, 3, desc);
    d.depth = EngineCreateRenderSurfaceGLES(nullptr, false, 0, d.framebuffer.depthRenderbuffer, 36, desc);
    device->GetFramebufferCache().SetupDefault(GLNameInContext{ d.framebuffer.framebuffer, EAGLGetCurrentContext() }, d.color, d.depth);
    device->SetBackBufferSurfaces(d.color, d.depth);
    EngineSetBackBuffer(d.color, d.depth);
    return true;
}

inline void DestroyDevice()
{
    Display& d = GetDisplay();
    if (!IsGfxDeviceCreated())
        return;
    EngineDestroyRenderSurface(d.color);
    EngineDestroyRenderSurface(d.depth);
    EAGLDestroySystemFramebuffer(&d.framebuffer);
    DestroyMainGfxDevice();
}

// A bundle folder with "Data" built from the project's content description.
class Bundle
{
public:
    Bundle()
    {
        char name[] = "/tmp/orvex-player-XXXXXX";
        m_Path = mkdtemp(name) != nullptr ? name : "";
    }
    ~Bundle()
    {
        if (!m_Path.empty())
            DeletePathRecursive(core::string(m_Path.c_str()));
    }
    const std::string& Path() const { return m_Path; }
    std::string Data() const { return m_Path + "/Data"; }

    bool Build(std::string* error)
    {
        core::string text;
        if (!ReadStringFromFile(&text, core::string(ORVEX_CONTENT_DESCRIPTION)))
        {
            *error = "cannot read the content description";
            return false;
        }
        ContentDescription description;
        return ParseContentDescription(std::string(text.c_str(), text.size()), description, error) &&
               BuildPlayerData(description, Data(), error);
    }

private:
    std::string m_Path;
};

// The shell's quit, which the engine calls once a quit request ended its run.
inline int& QuitCalls()
{
    static int calls = 0;
    return calls;
}
inline void Quit() { ++QuitCalls(); }

// The shell's launch up to the first frame: runtime, application, rendering API, graphics,
// first scene, focus.
inline void Launch(const std::string& bundle)
{
    static const char* const argv[] = { "Player", "-force-gfx-direct" };
    InstallPlayerEngineServices();
    AddScriptClassRegistration(&RegisterScriptApiClasses);
    AddScriptClassRegistration(&RegisterEngineBindings);
    AddScriptClassRegistration(&RegisterContentScriptClasses);
    EngineShellServices shell;
    shell.createMainGfxDevice = &CreateDevice;
    shell.destroyMainGfxDevice = &DestroyDevice;
    shell.quitApplication = &Quit;
    SetEngineShellServices(shell);
    PlayerServices player = GetPlayerServices();
    player.presentHook = &ReadBackBeforePresent;
    SetPlayerServices(player);

    EngineInitRuntime(2, argv);
    EngineInitApplication(bundle.c_str());
    int apis[3] = {};
    const int count = EngineSelectRenderingAPIs(3, apis);
    EngineSetSelectedRenderingAPI(count > 0 ? apis[0] : 3);
    EngineInitGraphics(true);
    // The shell reports its view's size, which cameras size their viewports by.
    EngineUpdateScreenSize(kDisplaySize, kDisplaySize, 1);
    EngineLoadApplication();
    EngineSetApplicationFocus(true);
}

inline void Frame()
{
    EngineProcessInput();
    EnginePlayerLoop();
}
} // namespace headlessplayer
