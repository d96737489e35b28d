// OrvexEngine.iOS.Device: the device generation of the shell's device table.
#include "Runtime/Bindings/IOSNotificationBindings.h"

#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"

namespace device_bindings
{
int32_t get_generation()
{
    return GetDeviceGeneration();
}
} // namespace device_bindings

void RegisterDeviceBindings()
{
    using namespace device_bindings;
    RegisterIOSScriptClasses();
    static const BindingEntry entries[] = {
        BINDING(IOS_NAMESPACE ".Device::get_generation", get_generation),
    };
    RegisterBindingTable(entries);
}
