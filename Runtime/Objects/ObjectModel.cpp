#include "Runtime/Objects/ObjectModel.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/RectTransform.h"

namespace objectmodel_detail
{
bool s_Initialized = false;
// The registry keeps its classes for the life of the process, across a clean-up.
bool s_ClassesRegistered = false;
}

void RegisterObjectModelClasses()
{
    RegisterObjectClass<EditorExtension>("EditorExtension", 18, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<GameManager>("GameManager", 9, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<LevelGameManager>("LevelGameManager", 3, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<GlobalGameManager>("GlobalGameManager", 6, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<GameObject>("GameObject", 1,
                                    ObjectClassOptions{ .initializeClass = &GameObject::InitializeClass, .cleanupClass = &GameObject::CleanupClass });
    RegisterObjectClass<Component>("Component", 2, ObjectClassOptions{ .classNamespace = "Orvex" });
    RegisterObjectClass<NamedObject>("NamedObject", 130, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<Transform>("Transform", 4,
                                   ObjectClassOptions{ .initializeClass = &Transform::InitializeClass, .cleanupClass = &Transform::CleanupClass });
    RegisterObjectClass<RectTransform>("RectTransform", 224,
                                       ObjectClassOptions{
                                                           .initializeClass = &RectTransform::InitializeClass,
                                                           .cleanupClass = &RectTransform::CleanupClass });
    RegisterObjectClass<TagManager>("TagManager", 78, ObjectClassOptions{ .isSealed = true });
}

void InitializeObjectModel()
{
    if (objectmodel_detail::s_Initialized)
        return;
    objectmodel_detail::s_Initialized = true;
    TypeRegistry& registry = GetTypeRegistry();
    // A start after a clean-up (an engine started again in one process) finds the classes
    // registered and numbered: it numbers the messages, builds the handler tables and runs the
    // classes' initialise callbacks afresh over them.
    if (!objectmodel_detail::s_ClassesRegistered)
    {
        objectmodel_detail::s_ClassesRegistered = true;
        RegisterAllClasses();
        registry.InitializeRuntimeTypes();
    }
    GetMessageHandler().Initialize(&registry, Object::GetTypeStatic());
    FillGameManagerTypes();
    registry.InitializeAllClasses();
    GetMessageHandler().ResolveCallbacks();
}

bool IsObjectModelInitialized() { return objectmodel_detail::s_Initialized; }
bool HasObjectModelRegisteredClasses() { return objectmodel_detail::s_ClassesRegistered; }

void CleanupObjectModel()
{
    if (!objectmodel_detail::s_Initialized)
        return;
    GetTypeRegistry().CleanupAllClasses();
    GetMessageHandler().Cleanup();
    objectmodel_detail::s_Initialized = false;
}
