// OrvexEngine.SystemInfo: the operating system family (0: none of the desktop families) and
// whether rendering runs on its own thread.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace systeminfo_bindings
{
// The device's threading mode 1 is the threaded device with its render thread.
constexpr int kThreadedGfxDevice = 1;

int32_t get_operatingSystemFamily() { return 0; }
int32_t get_graphicsMultiThreaded() { return ReturnBool(GetGfxThreadingMode() == kThreadedGfxDevice); }
} // namespace systeminfo_bindings

void RegisterSystemInfoBindings()
{
    using namespace systeminfo_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.SystemInfo::get_operatingSystemFamily", get_operatingSystemFamily),
        BINDING("OrvexEngine.SystemInfo::get_graphicsMultiThreaded", get_graphicsMultiThreaded),
    };
    RegisterBindingTable(entries);
}
