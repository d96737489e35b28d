// Records that hold an object reference never cross to native code field by field: the engine
// takes them by address, in the C++ layout both sides share, or as the object itself. Their
// marshalling stubs exist for a caller that tries all the same, and refuse in both directions
// with the runtime's System.Runtime.InteropServices.MarshalDirectiveException naming the first
// field that cannot cross. A record names that field in a static kMarshalRefusal.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <string>

namespace OrvexEngine
{
struct MarshalRefusal
{
    const char* field;
    const char* type;
    bool referenceField = true; // false: an array field, refused without the reference clause
};

// "Cannot marshal field '<field>' of type '<type>': Reference type field marshaling is not
// supported." (an array field: "Cannot marshal field '<field>' of type '<type>'.")
inline std::string MarshalRefusalText(const MarshalRefusal& refusal)
{
    std::string text = std::string("Cannot marshal field '") + refusal.field + "' of type '" + refusal.type + "'";
    return text + (refusal.referenceField ? ": Reference type field marshaling is not supported." : ".");
}

[[noreturn]] inline void RaiseMarshalRefusal(const MarshalRefusal& refusal)
{
    static const char kNamespace[] = "System.Runtime.InteropServices";
    ScriptClass* directive = ScriptClassFromName(ScriptGetCorlib(), kNamespace, "MarshalDirectiveException");
    if (directive == nullptr)
        directive = ScriptRegisterClass(ScriptGetCorlib(), kNamespace, "MarshalDirectiveException", ScriptGetCorlibClasses().systemException,
                                        int32_t(sizeof(ScriptException)));
    ScriptRaise(ScriptExceptionNew(directive, MarshalRefusalText(refusal).c_str(), nullptr));
}

// The stubs: the record to its native form and back.
template<class T>
[[noreturn]] void MarshalRecordToNative(const T&, void* /*native*/)
{
    RaiseMarshalRefusal(T::kMarshalRefusal);
}
template<class T>
[[noreturn]] void MarshalRecordFromNative(const void* /*native*/, T&)
{
    RaiseMarshalRefusal(T::kMarshalRefusal);
}
// The clean-up of a native form: nothing was made, so nothing is freed or touched.
template<class T>
void MarshalRecordCleanup(void* /*native*/)
{
}
} // namespace OrvexEngine
