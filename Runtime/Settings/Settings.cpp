/*
 * Registers the classes of the settings library with the object model, one call per class.
 */
#include "Runtime/Settings/Settings.h"

#include "Runtime/Settings/ResourceManager.h"
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"

void RegisterSettingsClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterRuntimeInitializeOnLoadManagerClass();
    RegisterResourceManagerClass();
}
