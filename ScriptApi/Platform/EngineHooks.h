// Small script-side pieces the engine or the game reach by name: the Java bridge AndroidJNI (its
// natives answer zero values on this platform) and the navigation mesh's pre-update hook, which
// the navigation code calls by name. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/AsyncInvoke.h"

#include <cstdint>

namespace OrvexEngine
{
// One argument of a Java call: every member shares the same eight bytes.
union jvalue
{
    bool z;
    int8_t b;
    char16_t c;
    int16_t s;
    int32_t i;
    int64_t j;
    float f;
    double d;
    void* l;
};
static_assert(sizeof(jvalue) == 8, "each argument reaches native code as eight bytes");

struct AndroidJNI
{
    // The pointer forms hand their result through an out slot set to null first.
    static void* FindClass(ScriptString* name);
    static void* NewGlobalRef(void* obj);
    static void DeleteLocalRef(void* obj);
    // args: an array of jvalue (or null).
    static void* NewObject(void* clazz, void* methodID, ScriptArray* args);
    static void* GetMethodID(void* clazz, ScriptString* name, ScriptString* sig);
    static void* NewStringUTF(ScriptString* bytes);
    static ScriptRef<ScriptString> CallStringMethod(void* obj, void* methodID, ScriptArray* args);
    static int32_t CallIntMethod(void* obj, void* methodID, ScriptArray* args);
    static bool CallBooleanMethod(void* obj, void* methodID, ScriptArray* args);
    static float CallFloatMethod(void* obj, void* methodID, ScriptArray* args);
    static int64_t CallLongMethod(void* obj, void* methodID, ScriptArray* args);
    static void CallVoidMethod(void* obj, void* methodID, ScriptArray* args);

    // A new array of count zeroed jvalue records.
    static ScriptRef<ScriptArray> NewArguments(size_t count);
};

// NavMesh (namespace OrvexEngine.AI).
struct NavMesh
{
    // No arguments, no result.
    struct NavMeshPreUpdateCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke() { ScriptDelegateInvoke(this, nullptr); }
        // The asynchronous invoke (AsyncInvoke.h).
        ScriptRef<AsyncResult> BeginInvoke(AsyncCallback* callback, ScriptObject* object) { return BeginInvokeDelegate(this, {}, callback, object); }
        void EndInvoke(AsyncResult* result) { EndInvokeDelegate(result); }
    };

    static NavMeshPreUpdateCallback* get_preUpdateCallback();
    static void set_preUpdateCallback(NavMeshPreUpdateCallback* callback);
    // The navigation code's call before each update: runs the callback when one is set.
    static void Internal_CallOnNavMeshPreUpdate();
};

void RegisterEngineHookClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
