// OrvexEngine.GL: a native plugin's render event, run on the main graphics device.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace gl_bindings
{
typedef void (*PluginEventCallback)(int);

// The callback is a native function's address handed over by the script; without a device
// (or without a callback) there is nothing to run it on.
void IssuePluginEventInternal(void* callback, int32_t eventID)
{
    if (GfxDevice* device = GetMainGfxDevice())
        device->IssuePluginEvent(reinterpret_cast<PluginEventCallback>(callback), eventID);
}
} // namespace gl_bindings

void RegisterGLBindings()
{
    using namespace gl_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GL::IssuePluginEventInternal", IssuePluginEventInternal),
    };
    RegisterBindingTable(entries);
}
