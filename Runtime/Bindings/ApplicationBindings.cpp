// OrvexEngine.Application: the player's folders, as new managed strings (UTF-8 paths).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Assets/DataFolders.h"

namespace application_bindings
{
ScriptString* get_dataPath() { return ReturnString(GetDataFolder()); }
ScriptString* get_streamingAssetsPath() { return ReturnString(GetStreamingAssetsFolder()); }
// Empty when the platform gives no such folder or it cannot be created.
ScriptString* get_persistentDataPath() { return ReturnString(GetPersistentDataFolder()); }
} // namespace application_bindings

void RegisterApplicationBindings()
{
    using namespace application_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Application::get_dataPath", get_dataPath),
        BINDING("OrvexEngine.Application::get_streamingAssetsPath", get_streamingAssetsPath),
        BINDING("OrvexEngine.Application::get_persistentDataPath", get_persistentDataPath),
    };
    RegisterBindingTable(entries);
}
