// How a test's stand-in device gives the main device's place back.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace gfxtest
{
// While a stand-in holds the main device's place, what the engine keeps across devices (the
// temporary render texture pool, every render texture's surfaces, the meshes' buffers, the
// shaders' programs, the canvases' batches) may come to hold objects of the stand-in. Giving the
// place back lets go of them as destroying the main device does, while the stand-in still exists
// to release them, so that no later device meets objects it never made. A stand-in that no longer
// holds the place (a render job's own device, which gave it back at once) leaves them to the
// device that has it.
inline void GiveBackMainDevice(GfxDevice* standIn, GfxDevice* previous)
{
    if (standIn != nullptr && GetMainGfxDevice() == standIn)
        g_GfxDeviceDestroyingCallbacks.Invoke();
    SetMainGfxDevice(previous);
}
} // namespace gfxtest
