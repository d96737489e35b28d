// Test helpers of the display surfaces: selecting a rendering API the way launch does, with a
// context or Metal device the test owns.
#pragma once

#include "Classes/OrvexAppController+Rendering.h"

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

inline void ResetSelection()
{
    ResetAppControllerForTests();
    ResetDisplayRenderingForTests();
    Current() = Selection();
}
} // namespace displaytest
