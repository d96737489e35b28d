/*
 * Forwards each AndroidJNI call to an engine internal call chosen by its full signature string,
 * and keeps one script delegate that the navigation hook runs. RegisterEngineHookClasses fills the
 * class pointers that NewArguments and GetScriptClass hand out, so it has to run before either is
 * used. The pre-update path is short: script code stores a delegate through the setter, and the
 * navigation code finds Internal_CallOnNavMeshPreUpdate by name and runs whatever is stored at
 * that moment.
 */
#include "ScriptApi/Platform/EngineHooks.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
namespace enginehooks_detail
{
// Null until RegisterEngineHookClasses runs; NewArguments passes it as the element class of each
// argument array.
ScriptClass* s_JValue = nullptr;
ScriptClass* s_PreUpdateCallback = nullptr;
// Holds a reference, so a callback stays alive while it is set even if the script keeps no other
// reference to it.
ScriptStatic<ScriptDelegate> s_PreUpdate;
} // namespace enginehooks_detail

using namespace enginehooks_detail;

// ---- AndroidJNI ------------------------------------------------------------------------------------
void* AndroidJNI::FindClass(ScriptString* name)
{
    void* result = nullptr;
    ORVEX_ICALL("OrvexEngine.AndroidJNI::INTERNAL_CALL_FindClass(System.String,System.IntPtr&)", void(ScriptString*, void**))(name, &result);
    return result;
}

void* AndroidJNI::NewGlobalRef(void* obj)
{
    void* result = nullptr;
    // The INTERNAL_CALL_ forms take each IntPtr by address, the input as well as the result, hence
    // &obj here. DeleteLocalRef and the Call...Method natives take their pointers by value, so the
    // two cast styles can't be swapped.
    ORVEX_ICALL("OrvexEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef(System.IntPtr,System.IntPtr&)", void(void* const*, void**))(&obj, &result);
    return result;
}

void AndroidJNI::DeleteLocalRef(void* obj) { ORVEX_ICALL("OrvexEngine.AndroidJNI::DeleteLocalRef(System.IntPtr)", void(void*))(obj); }

void* AndroidJNI::NewObject(void* clazz, void* methodID, ScriptArray* args)
{
    void* result = nullptr;
    ORVEX_ICALL("OrvexEngine.AndroidJNI::INTERNAL_CALL_NewObject(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[],System.IntPtr&)",
                void(void* const*, void* const*, ScriptArray*, void**))(&clazz, &methodID, args, &result);
    return result;
}

void* AndroidJNI::GetMethodID(void* clazz, ScriptString* name, ScriptString* sig)
{
    void* result = nullptr;
    ORVEX_ICALL("OrvexEngine.AndroidJNI::INTERNAL_CALL_GetMethodID(System.IntPtr,System.String,System.String,System.IntPtr&)",
                void(void* const*, ScriptString*, ScriptString*, void**))(&clazz, name, sig, &result);
    return result;
}

void* AndroidJNI::NewStringUTF(ScriptString* bytes)
{
    void* result = nullptr;
    ORVEX_ICALL("OrvexEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF(System.String,System.IntPtr&)", void(ScriptString*, void**))(bytes, &result);
    return result;
}

ScriptRef<ScriptString> AndroidJNI::CallStringMethod(void* obj, void* methodID, ScriptArray* args)
{
    ScriptString* text = ORVEX_ICALL("OrvexEngine.AndroidJNI::CallStringMethod(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[])",
                                     ScriptString*(void*, void*, ScriptArray*))(obj, methodID, args);
    // The returned string is taken over with Adopt, whereas set_preUpdateCallback wraps a pointer
    // it only borrows with the plain constructor.
    return ScriptRef<ScriptString>::Adopt(text);
}

int32_t AndroidJNI::CallIntMethod(void* obj, void* methodID, ScriptArray* args)
{
    return ORVEX_ICALL("OrvexEngine.AndroidJNI::CallIntMethod(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[])", int32_t(void*, void*, ScriptArray*))(
        obj, methodID, args);
}

bool AndroidJNI::CallBooleanMethod(void* obj, void* methodID, ScriptArray* args)
{
    // The native's boolean is received as an int32_t and compared with zero, so any non-zero
    // answer counts as true.
    return ORVEX_ICALL("OrvexEngine.AndroidJNI::CallBooleanMethod(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[])", int32_t(void*, void*, ScriptArray*))(
               obj, methodID, args) != 0;
}

float AndroidJNI::CallFloatMethod(void* obj, void* methodID, ScriptArray* args)
{
    return ORVEX_ICALL("OrvexEngine.AndroidJNI::CallFloatMethod(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[])", float(void*, void*, ScriptArray*))(
        obj, methodID, args);
}

int64_t AndroidJNI::CallLongMethod(void* obj, void* methodID, ScriptArray* args)
{
    return ORVEX_ICALL("OrvexEngine.AndroidJNI::CallLongMethod(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[])", int64_t(void*, void*, ScriptArray*))(
        obj, methodID, args);
}

void AndroidJNI::CallVoidMethod(void* obj, void* methodID, ScriptArray* args)
{
    ORVEX_ICALL("OrvexEngine.AndroidJNI::CallVoidMethod(System.IntPtr,System.IntPtr,OrvexEngine.jvalue[])", void(void*, void*, ScriptArray*))(obj, methodID,
                                                                                                                                          args);
}

ScriptRef<ScriptArray> AndroidJNI::NewArguments(size_t count) { return ScriptArrayNew(s_JValue, count); }

// ---- NavMesh -------------------------------------------------------------------------------------------
ScriptClass* NavMesh::NavMeshPreUpdateCallback::GetScriptClass() { return s_PreUpdateCallback; }

// The cast is unchecked; it holds because the setter below accepts nothing but this delegate type.
// Answers null when no callback is set.
NavMesh::NavMeshPreUpdateCallback* NavMesh::get_preUpdateCallback() { return static_cast<NavMeshPreUpdateCallback*>(s_PreUpdate.ref.Get()); }
// Passing null clears the hook, and the next pre-update call then does nothing.
void NavMesh::set_preUpdateCallback(NavMeshPreUpdateCallback* callback) { s_PreUpdate.ref = ScriptRef<ScriptDelegate>(callback); }

void NavMesh::Internal_CallOnNavMeshPreUpdate()
{
    // The local reference keeps the delegate alive through Invoke, even when the callback itself
    // replaces or clears s_PreUpdate.
    if (ScriptRef<ScriptDelegate> callback = s_PreUpdate.ref)
        static_cast<NavMeshPreUpdateCallback*>(callback.Get())->Invoke();
}

void RegisterEngineHookClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The pointer type is spelled out with kScriptTypeI, while the other types come from
    // ScriptTypeOf.
    const ScriptType voidType = ScriptTypeOf(c.voidClass), intPtr{ kScriptTypeI, c.intPtr };

    // The Java bridge: the argument record the calls take arrays of.
    s_JValue = RegisterScriptValueTypeOf<jvalue>(image, "OrvexEngine", "jvalue");
    // Each member is registered at offset 0, mirroring the jvalue union: writing one member
    // overwrites the others, and an argument has to be read back as the type it was written as.
    EnsureScriptValueField(s_JValue, "z", ScriptTypeOf(c.boolean), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "b", ScriptTypeOf(c.sbyte), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "c", ScriptTypeOf(c.charClass), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "s", ScriptTypeOf(c.int16), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "i", ScriptTypeOf(c.int32), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "j", ScriptTypeOf(c.int64), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "f", ScriptTypeOf(c.single), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "d", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, 0);
    EnsureScriptValueField(s_JValue, "l", intPtr, kScriptFieldPublic, 0);
    RegisterStaticScriptClassOf<AndroidJNI>(image, "OrvexEngine", "AndroidJNI");

    ScriptClass* navMesh = RegisterStaticScriptClassOf<NavMesh>(image, "OrvexEngine.AI", "NavMesh");
    // navMesh is passed in to the delegate's registration, so NavMesh has to be registered first.
    s_PreUpdateCallback = ScriptRegisterDelegateType(image, "OrvexEngine.AI", "NavMeshPreUpdateCallback", {}, voidType, navMesh);
    // The C++ type's class slot gets the same class that GetScriptClass returns, so both ways of
    // looking it up agree.
    ScriptClassSlot<NavMesh::NavMeshPreUpdateCallback>::klass = s_PreUpdateCallback;
    // This name and the parameter count of 0 are what a lookup by name has to match; renaming the
    // string would cut the navigation code off from the hook.
    EnsureScriptMethod<&NavMesh::Internal_CallOnNavMeshPreUpdate>(navMesh, "Internal_CallOnNavMeshPreUpdate", 0);

}
} // namespace OrvexEngine
