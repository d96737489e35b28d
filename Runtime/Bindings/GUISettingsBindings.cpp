// OrvexEngine.GUISettings: the platform's cursor flash speed, used when a skin asks the platform.
#include "Runtime/Bindings/EngineBindings.h"

namespace guisettings_bindings
{
float Internal_GetCursorFlashSpeed() { return 2.0f; }
} // namespace guisettings_bindings

void RegisterGUISettingsBindings()
{
    using namespace guisettings_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed", Internal_GetCursorFlashSpeed),
    };
    RegisterBindingTable(entries);
}
