// Services around game objects shared by many subsystems: creating a game object with a
// name and components, the text an object shows for itself, hierarchy paths for messages,
// and component queries over a game object, its children or its ancestors. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"

class Component;
class GameObject;
class Object;
class Transform;

// The component class names end with null.
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstComponent, ...);
GameObject* CreateGameObjectFromCode(const char* nameOrNull);

// "name (OrvexEngine.Type)", or "null". The script host names script behaviours.
core::string ObjectToString(const Object* object);
typedef core::string (*ScriptClassNameFunction)(const Object* object);
void SetScriptBehaviourClassNameFunction(ScriptClassNameFunction function);

core::string GetHierarchyPath(const Object* object);
core::string GetHierarchyPathMessage(const Object* object);

void CollectComponentsInChildren(const GameObject& gameObject, bool includeInactive, const RuntimeTypeInfo* type,
                                 dynamic_array<Component*>& output);
void CollectAllComponentsInChildren(const GameObject& gameObject, const RuntimeTypeInfo* type, dynamic_array<Component*>& output);
Component* FindComponentInSelfOrParents(const GameObject& gameObject, const RuntimeTypeInfo* type);
Transform* GetTransformOf(Object* object);
// The first game object tagged "MainCamera" in the active tagged list whose Camera
// component exists and is enabled.
GameObject* FindMainCamera();
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
// The first active game object at a hierarchy path ("/Root/Child" restricts to roots).
GameObject* FindGameObject(const char* path);
