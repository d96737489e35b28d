#include "Runtime/Settings/Settings.h"

void RegisterSettingsClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
}
