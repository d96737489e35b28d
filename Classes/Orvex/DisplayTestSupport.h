// Test helpers of the display surfaces: selecting a rendering API the way launch does, with a
// context or Metal device the test owns.
#pragma once

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"

namespace displaytest
{
struct Selection
{
    int api = 0;
    EAGLContext* context = nullptr;
    mtl::Device* device = nullptr;
};
inline Selection& Current()
{
    static Selection s;
    return s;
}

// Runs the controller's API selection with probes that hand out the given objects (the test
// keeps them: the selection does not own probe results).
inline void SelectRenderingAPI(int api, EAGLContext* context, mtl::Device* device)
{
    ResetAppControllerForTests();
    SetOSVersionFlags("10.0");
    Current() = Selection{ api, context, device };
    ShellEngine& engine = GetShellEngine();
    const ShellEngine savedEngine = engine;
    engine.selectRenderingAPIs = [](int, int* out) {
        out[0] = Current().api;
        return 1;
    };
    engine.setSelectedRenderingAPI = nullptr;
    RenderingAPIProbes& probes = GetRenderingAPIProbes();
    const RenderingAPIProbes savedProbes = probes;
    probes.createContext = [](int) { return Current().context; };
    probes.createMetalDevice = [] { return Current().device; };
    OrvexAppController controller;
    controller.SelectRenderingAPI();
    engine = savedEngine;
    probes = savedProbes;
}

// The main display over the window and view, on a 16 x 8 main screen at scale 1, with the
// selected API's rendering set up (the selection must have run).
inline DisplayConnection* CreateMainDisplayWithRendering(uikit::View* window, uikit::View* view)
{
    uikit::Screen::Main().SetBounds(uikit::Rect{ 0, 0, 16, 8 });
    uikit::Screen::Main().SetScale(1.0);
    DisplayManager::DestroyForTests();
    DisplayManager::Initialize();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    main->CreateWithWindow(window, view);
    InitRenderingForSelectedAPI();
    main->InitRendering();
    return main;
}

// The screen's blit texture, through which the present draws an off-screen target into the
// display, installed as the Player's wiring installs it (the test file registers the camera
// classes). Destroy it while the device that drew through it is still the main device: the
// blit texture goes with the record that device made under its ID (a record of one renderer
// left in the table would be read as the other's by a later test), and the services come back.
class ScopedBlitTexture
{
public:
    ScopedBlitTexture() : m_Saved(GetRenderingSurfaceServices())
    {
        cameratest::EnsureCameraObjectModel();
        GetRenderingSurfaceServices().lowerResBlitTexture = &GetLowerResBlitTextureID;
        GetRenderingSurfaceServices().setBlitTextureSize = &SetLowerResBlitTextureSize;
    }
    ~ScopedBlitTexture()
    {
        DestroyObjectHighLevel(GetOrCreateLowerResBlitTexture(), true);
        GetRenderingSurfaceServices() = m_Saved;
    }
    ScopedBlitTexture(const ScopedBlitTexture&) = delete;
    ScopedBlitTexture& operator=(const ScopedBlitTexture&) = delete;

private:
    RenderingSurfaceServices m_Saved;
};

inline void ResetSelection()
{
    ResetAppControllerForTests();
    ResetDisplayRenderingForTests();
    Current() = Selection();
    uikit::Screen::Main() = uikit::Screen(); // a later test starts on a fresh process's screen size
}
} // namespace displaytest
