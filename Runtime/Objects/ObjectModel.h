// The object model: objects with instance IDs and the type registry, game objects and
// components, game managers, the tag manager, messages, and the rules for creating, adding,
// cloning and destroying. Stands on the core library; the serialization library and the
// script host plug in through PersistentManagerInterface and ScriptObjectInterface.
// Main thread, except where a header says otherwise.
#pragma once

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/RectTransform.h"

// The object model's share of engine start-up, in order: every class registered
// (RegisterAllClasses), the types numbered, the message registry set up, the manager
// table's types filled, the classes' initialise callbacks run, message handlers resolved.
// Runs once; later calls do nothing until CleanupObjectModel. The classes are registered at the
// first start only: a start after a clean-up takes up the same registry and redoes the rest.
void InitializeObjectModel();
// The three steps of InitializeObjectModel, for a start-up that runs work between them: the
// classes registered and numbered; the message handler bound to them and the manager table's
// types filled; the classes' initialise callbacks and the message handlers' resolution. Each
// runs the steps before it first when they have not run.
void InitializeObjectModelTypes();
void InitializeObjectModelMessages();
void InitializeObjectModelClasses();
bool IsObjectModelInitialized();
// Whether any start of this process registered the classes (true from then on).
bool HasObjectModelRegisteredClasses();
// Shutdown: the message tables (every handler is forgotten; the message identifiers keep their
// numbers until the next start numbers them), then the classes' clean-up callbacks.
void CleanupObjectModel();
