#include "Runtime/Settings/Settings.h"

#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"

void RegisterSettingsClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterRuntimeInitializeOnLoadManagerClass();
}
