// The script host: joins the engine to the script code running on the script runtime. It
// starts the runtime, loads the script assemblies (the script manager), keeps one method cache
// per script class, runs script behaviours (life-cycle calls, per-frame updates, engine
// messages, invokes and coroutines) and registers the internal calls. Stands on the script
// runtime, the object model, the player loop and serialization. Main thread.
#pragma once

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"

// The host's engine classes (TextAsset, MonoScript, MonoBehaviour, MonoManager), for the object
// model's class registration (AddClassRegistrationFunction before it starts).
void RegisterMonoTypes();
