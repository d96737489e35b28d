#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"

void RegisterNavigationClasses()
{
    RegisterObjectClass<NavMeshProjectSettings>("NavMeshProjectSettings", NavMeshProjectSettings::kClassID);
    RegisterObjectClass<NavMeshData>("NavMeshData", NavMeshData::kClassID);
}
