#include "Runtime/Objects/ObjectModel.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/RectTransform.h"

namespace objectmodel_detail
{
bool s_TypesReady = false;    // classes registered and numbered
bool s_MessagesReady = false; // message handler bound, manager types filled
bool s_Initialized = false; // and the classes' initialise callbacks run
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

void InitializeObjectModelTypes()
{
    if (objectmodel_detail::s_TypesReady)
        return;
    objectmodel_detail::s_TypesReady = true;
    // A start after a clean-up (an engine started again in one process) finds the classes
    // registered and numbered: it numbers the messages, builds the handler tables and runs the
    // classes' initialise callbacks afresh over them.
    if (!objectmodel_detail::s_ClassesRegistered)
    {
        objectmodel_detail::s_ClassesRegistered = true;
        RegisterAllClasses();
        GetTypeRegistry().InitializeRuntimeTypes();
    }
}

void InitializeObjectModelMessages()
{
    if (objectmodel_detail::s_MessagesReady)
        return;
    InitializeObjectModelTypes();
    objectmodel_detail::s_MessagesReady = true;
    GetMessageHandler().Initialize(&GetTypeRegistry(), Object::GetTypeStatic());
    FillGameManagerTypes();
}

void InitializeObjectModelClasses()
{
    if (objectmodel_detail::s_Initialized)
        return;
    InitializeObjectModelMessages();
    objectmodel_detail::s_Initialized = true;
    GetTypeRegistry().InitializeAllClasses();
    // The classes' initialise callbacks put their message handlers in: resolved after them.
    GetMessageHandler().ResolveCallbacks();
}

void InitializeObjectModel() { InitializeObjectModelClasses(); }

bool IsObjectModelInitialized() { return objectmodel_detail::s_Initialized; }
bool HasObjectModelRegisteredClasses() { return objectmodel_detail::s_ClassesRegistered; }

void CleanupObjectModel()
{
    if (!objectmodel_detail::s_TypesReady)
        return;
    // No message is delivered from here on: the handler tables go before the classes' own
    // clean-ups, which may still destroy what their initialise callbacks made.
    if (objectmodel_detail::s_MessagesReady)
        GetMessageHandler().Cleanup();
    if (objectmodel_detail::s_Initialized)
        GetTypeRegistry().CleanupAllClasses();
    objectmodel_detail::s_Initialized = false;
    objectmodel_detail::s_MessagesReady = false;
    objectmodel_detail::s_TypesReady = false;
}
