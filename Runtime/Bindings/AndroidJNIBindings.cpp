// OrvexEngine.AndroidJNI: the Java bridge has nothing to reach on this platform; every call
// answers its zero value and changes nothing.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"

namespace androidjni_bindings
{
// The five INTERNAL_CALL_ functions answer through their last parameter, which is written
// unconditionally, so it must point to valid storage. The reference arguments arrive as pointers
// to the reference, unlike the plain values taken from DeleteLocalRef on.
void INTERNAL_CALL_FindClass(ScriptString*, void** out) { *out = nullptr; }
void INTERNAL_CALL_NewGlobalRef(void* const*, void** out) { *out = nullptr; }
void INTERNAL_CALL_NewObject(void* const*, void* const*, ScriptArray*, void** out) { *out = nullptr; }
void INTERNAL_CALL_GetMethodID(void* const*, ScriptString*, ScriptString*, void** out) { *out = nullptr; }
void INTERNAL_CALL_NewStringUTF(ScriptString*, void** out) { *out = nullptr; }
// Has nothing to release, since the creating calls above hand out only null references.
void DeleteLocalRef(void*) {}
void CallVoidMethod(void*, void*, ScriptArray*) {}
// Answers a null string, not an empty one.
ScriptString* CallStringMethod(void*, void*, ScriptArray*) { return nullptr; }
int32_t CallIntMethod(void*, void*, ScriptArray*) { return 0; }
int64_t CallLongMethod(void*, void*, ScriptArray*) { return 0; }
// The boolean travels as an int32_t, where 0 means false.
int32_t CallBooleanMethod(void*, void*, ScriptArray*) { return 0; }
float CallFloatMethod(void*, void*, ScriptArray*) { return 0.0f; }
} // namespace androidjni_bindings

// Pairs each script-side name with its function above; a new function also needs a row here to be
// registered with the others.
void RegisterAndroidJNIBindings()
{
    using namespace androidjni_bindings;
    // Being static, the table stays valid after this function returns.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AndroidJNI::INTERNAL_CALL_FindClass", INTERNAL_CALL_FindClass),
        BINDING("OrvexEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef", INTERNAL_CALL_NewGlobalRef),
        BINDING("OrvexEngine.AndroidJNI::INTERNAL_CALL_NewObject", INTERNAL_CALL_NewObject),
        BINDING("OrvexEngine.AndroidJNI::INTERNAL_CALL_GetMethodID", INTERNAL_CALL_GetMethodID),
        BINDING("OrvexEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF", INTERNAL_CALL_NewStringUTF),
        BINDING("OrvexEngine.AndroidJNI::DeleteLocalRef", DeleteLocalRef),
        BINDING("OrvexEngine.AndroidJNI::CallVoidMethod", CallVoidMethod),
        BINDING("OrvexEngine.AndroidJNI::CallStringMethod", CallStringMethod),
        BINDING("OrvexEngine.AndroidJNI::CallIntMethod", CallIntMethod),
        BINDING("OrvexEngine.AndroidJNI::CallLongMethod", CallLongMethod),
        BINDING("OrvexEngine.AndroidJNI::CallBooleanMethod", CallBooleanMethod),
        BINDING("OrvexEngine.AndroidJNI::CallFloatMethod", CallFloatMethod),
    };
    // No count is passed, so adding a row needs no other edit here.
    RegisterBindingTable(entries);
}
