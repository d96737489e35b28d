#include "Runtime/Objects/ObjectModel.h"

namespace objectmodel_detail
{
bool s_Initialized = false;
}

void RegisterObjectModelClasses()
{
    RegisterObjectClass<EditorExtension>("EditorExtension", 18, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<GameManager>("GameManager", 9, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<LevelGameManager>("LevelGameManager", 3, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<GlobalGameManager>("GlobalGameManager", 6, ObjectClassOptions{ .isAbstract = true });
}

void InitializeObjectModel()
{
    if (objectmodel_detail::s_Initialized)
        return;
    objectmodel_detail::s_Initialized = true;
    TypeRegistry& registry = GetTypeRegistry();
    RegisterAllClasses();
    registry.InitializeRuntimeTypes();
    FillGameManagerTypes();
    registry.InitializeAllClasses();
}

bool IsObjectModelInitialized() { return objectmodel_detail::s_Initialized; }

void CleanupObjectModel()
{
    if (!objectmodel_detail::s_Initialized)
        return;
    GetTypeRegistry().CleanupAllClasses();
    objectmodel_detail::s_Initialized = false;
}
