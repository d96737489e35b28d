// The managed classes of the engine assembly ("OrvexEngine.dll") that the script host itself
// relies on: the engine object classes with their native pointer, the coroutine handle and the
// yield instructions, the asynchronous operation, the engine's exception; and a plain class or
// method for every other required row of the engine script class table that the script-side
// engine API (which brings the coroutine set-up, stack traces, attribute queries and the
// engine's callbacks) does not own. Registration is find-or-create: a class the API registered
// first is kept. Main thread, before the assemblies load.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

void RegisterEngineScriptClasses();
ScriptImage* GetEngineScriptImage();

// Yield instructions for script coroutines.
ScriptRef<ScriptObject> NewWaitForSeconds(float seconds);
ScriptRef<ScriptObject> NewWaitForFixedUpdate();
ScriptRef<ScriptObject> NewWaitForEndOfFrame();

// Script-class registration helpers: a parameterless instance method that calls a member of the
// C++ class, and one that returns a coroutine (IEnumerator).
template<class T, void (T::*Method)()>
ScriptMethod* ScriptAddVoidMethod(ScriptClass* klass, const char* name)
{
    ScriptMethod* method =
        ScriptAddMethod(klass, name, {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
            (static_cast<T*>(target)->*Method)();
            return ScriptRef<ScriptObject>();
        });
    method->plainCall = [](void* target) { (static_cast<T*>(target)->*Method)(); };
    return method;
}

template<class T, ScriptCoroutine (T::*Method)()>
ScriptMethod* ScriptAddCoroutineMethod(ScriptClass* klass, const char* name)
{
    return ScriptAddMethod(klass, name, {}, ScriptTypeOf(ScriptGetCorlibClasses().ienumerator), 0, [](void* target, void**) {
        ScriptRef<ScriptEnumerator> enumerator = (static_cast<T*>(target)->*Method)().ToEnumerator();
        return ScriptRef<ScriptObject>(enumerator.Get());
    });
}
