#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"

void RegisterNavigationClasses()
{
    RegisterObjectClass<NavMeshProjectSettings>("NavMeshProjectSettings", NavMeshProjectSettings::kClassID);
    RegisterObjectClass<NavMeshData>("NavMeshData", NavMeshData::kClassID);
    ObjectClassOptions settings;
    settings.initializeClass = &NavMeshSettings::InitializeClass;
    settings.cleanupClass = &NavMeshSettings::CleanupClass;
    RegisterObjectClass<NavMeshSettings>("NavMeshSettings", NavMeshSettings::kClassID, settings);
    ObjectClassOptions obstacle;
    obstacle.initializeClass = &NavMeshObstacle::InitializeClass;
    RegisterObjectClass<NavMeshObstacle>("NavMeshObstacle", NavMeshObstacle::kClassID, obstacle);
}
