// The event system half of the canvas UI library: everything a game or another UI class needs
// to include, and the one registration of its script classes. Main thread.
#pragma once

#include "UI/EventSystem/BaseInput.h"
#include "UI/EventSystem/BaseInputModule.h"
#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/EventSystem/PhysicsRaycaster.h"
#include "UI/EventSystem/PointerInputModule.h"
#include "UI/EventSystem/ReflectionMethodsCache.h"
#include "UI/EventSystem/RaycastResult.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/TouchInputModule.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace OrvexEngine::EventSystems
{
// Registers the event system's script classes in "OrvexEngine.UI.dll", after the script API's
// own classes (it derives from their behaviours). Running it again changes nothing.
void RegisterUIEventSystemClasses();
} // namespace OrvexEngine::EventSystems
