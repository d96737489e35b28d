// The bridge's one-call forwards to the script runtime, under the names native subsystems use,
// and the class helpers of the script-object serializer (the generic-list items field, the first
// non-generic base, the unsupported-enum message). Main thread, like the runtime's metadata.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <vector>

// ---- Classes -------------------------------------------------------------------------------------
inline ScriptClass* GetScriptingClassDeclaringType(const ScriptClass* klass) { return klass ? klass->declaringClass : nullptr; }
inline int32_t GetScriptingClassInstanceSize(const ScriptClass* klass) { return klass ? klass->instanceSize : 0; }
inline int32_t GetScriptingClassElementSize(const ScriptClass* klass) { return klass ? ScriptClassElementSize(klass) : 0; }
inline int32_t GetScriptingClassArrayElementSize(const ScriptClass* arrayClass)
{
    return arrayClass && arrayClass->elementClass ? ScriptClassElementSize(arrayClass->elementClass) : 0;
}
inline ScriptImage* GetScriptingClassImage(ScriptClass* klass) { return ScriptClassGetImage(klass); }
inline const char* GetScriptingClassAssemblyName(const ScriptClass* klass) { return klass ? ScriptClassGetAssemblyName(klass) : ""; }
inline uint32_t GetScriptingClassFlags(const ScriptClass* klass) { return klass ? klass->typeFlags : 0; }
inline ScriptType GetScriptingClassType(ScriptClass* klass) { return ScriptTypeOf(klass); }
inline ScriptClass* GetScriptingClassFromName(ScriptImage* image, const char* nameSpace, const char* name)
{
    return ScriptClassFromName(image, nameSpace, name);
}
inline ScriptClass* GetScriptingClassFromSystemType(const ScriptObject* type) { return type ? ScriptTypeObjectGetClass(type) : nullptr; }
inline ScriptClass* GetScriptingClassFromType(const ScriptType& type) { return type.klass; }
// The class of a type; for an array type, its element class.
inline ScriptClass* GetScriptingClassOfTypeOrElement(const ScriptType& type)
{
    return type.klass && type.klass->elementClass ? type.klass->elementClass : type.klass;
}
inline ScriptObject* GetScriptingSystemTypeOfClass(ScriptClass* klass) { return klass ? ScriptClassGetTypeObject(klass) : nullptr; }
inline ScriptImage* GetCorlibImage() { return ScriptGetCorlib(); }
// One-dimensional arrays only: the runtime has no other rank.
inline ScriptClass* GetArrayClassOf(ScriptClass* elementClass, int rank) { return rank == 1 ? ScriptArrayClassOf(elementClass) : nullptr; }
inline bool ScriptingClassIsValueType(const ScriptClass* klass) { return klass && klass->isValueType; }
inline bool ScriptingClassIsEnum(const ScriptClass* klass) { return klass && klass->isEnum; }
inline bool ScriptingClassIsInterface(const ScriptClass* klass) { return klass && ScriptClassIsInterface(klass); }
inline bool ScriptingClassIsAbstract(const ScriptClass* klass) { return klass && ScriptClassIsAbstract(klass); }
inline bool ScriptingClassIsInflated(const ScriptClass* klass) { return klass && ScriptClassIsInflated(klass); }
inline bool ScriptingClassHasAttribute(const ScriptClass* klass, const ScriptClass* attribute)
{
    return klass && attribute && ScriptClassHasAttribute(klass, attribute);
}
inline void GetScriptingClassFields(const ScriptClass* klass, std::vector<ScriptField*>& out)
{
    if (klass)
        out.insert(out.end(), klass->fields.begin(), klass->fields.end());
}
inline void GetScriptingClassNestedTypes(const ScriptClass* klass, std::vector<ScriptClass*>& out)
{
    if (klass)
        out.insert(out.end(), klass->nested.begin(), klass->nested.end());
}
inline void GetScriptingClassMethods(const ScriptClass* klass, std::vector<ScriptMethod*>& out)
{
    if (klass)
        out.insert(out.end(), klass->methods.begin(), klass->methods.end());
}

// ---- Fields, types, methods ------------------------------------------------------------------------
inline ScriptField* GetScriptingFieldFromName(ScriptClass* klass, const char* name) { return ScriptClassGetField(klass, name); }
inline const char* GetScriptingFieldName(const ScriptField* field) { return field->name.c_str(); }
inline uint32_t GetScriptingFieldFlags(const ScriptField* field) { return field->flags; }
inline ScriptClass* GetScriptingFieldParent(const ScriptField* field) { return field->parent; }
inline int32_t GetScriptingFieldOffset(const ScriptField* field) { return field->offset; }
inline ScriptType GetScriptingFieldType(const ScriptField* field) { return field->type; }
inline bool ScriptingFieldHasAttribute(const ScriptField* field, const ScriptClass* attribute)
{
    return ScriptFieldHasAttribute(field, attribute);
}
// Allocated text: release it with ScriptFree.
inline char* GetScriptingTypeName(const ScriptType& type) { return ScriptTypeGetName(type); }
inline const char* GetScriptingMethodName(const ScriptMethod* method) { return method->name.c_str(); }
inline int GetScriptingMethodParameterCount(const ScriptMethod* method) { return int(method->params.size()); }
inline ScriptType GetScriptingMethodParameterType(const ScriptMethod* method, int index) { return method->params[size_t(index)]; }
inline ScriptType GetScriptingMethodReturnType(const ScriptMethod* method) { return method->returnType; }
inline ScriptClass* GetScriptingMethodClass(const ScriptMethod* method) { return method->klass; }
inline bool ScriptingMethodIsInstance(const ScriptMethod* method) { return (method->flags & kScriptMethodStatic) == 0; }
bool ScriptingMethodHasAttribute(const ScriptMethod* method, const ScriptClass* attribute);
inline ScriptMethod* GetScriptingVirtualMethod(ScriptObject* object, ScriptMethod* method)
{
    return ScriptObjectGetVirtualMethod(object, method);
}
inline ScriptMethod* MakeScriptingMethodHandle(ScriptMethod* method) { return method; }

// ---- Objects, invocation, threads, collection ---------------------------------------------------------
inline ScriptRef<ScriptObject> ScriptingBox(ScriptClass* valueClass, const void* value) { return ScriptValueBox(valueClass, value); }
inline void* ScriptingUnbox(ScriptObject* box) { return ScriptObjectUnbox(box); }
inline ScriptRef<ScriptException> RunDefaultConstructorRaw(ScriptObject* object) { return ScriptRuntimeObjectInit(object); }
inline ScriptRef<ScriptObject> ScriptInvokeRaw(ScriptMethod* method, void* target, void** args, ScriptRef<ScriptException>* exception)
{
    return ScriptRuntimeInvoke(method, target, args, exception);
}
inline size_t GetScriptingArrayLengthRaw(const ScriptArray* array) { return size_t(array->m_Length); }
inline ScriptDomain* GetScriptDomain() { return ScriptDomainGet(); }
inline ScriptThread* ScriptingThreadCurrent() { return ScriptThreadCurrent(); }
inline ScriptThread* ScriptingThreadAttach(ScriptDomain* domain) { return ScriptThreadAttach(domain); }
inline void ScriptingThreadDetach(ScriptThread* thread) { ScriptThreadDetach(thread); }
inline void LivenessBegin(ScriptClass* filter, ScriptReachabilityCallback callback, void* userData)
{
    ScriptReachabilityBegin(filter, callback, userData);
}
inline void LivenessFromRoot() { ScriptReachabilityFromRoots(); }
inline void LivenessFromStatics() { ScriptReachabilityFromStatics(); }
inline void LivenessFromHeldObjects(const ScriptReachabilityHold* discounted, size_t count)
{
    ScriptReachabilityFromHeldObjects(discounted, count);
}
inline void LivenessFromObject(ScriptObject* root) { ScriptReachabilityFromObject(root); }
inline void LivenessEnd() { ScriptReachabilityEnd(); }

// ---- Class helpers -------------------------------------------------------------------------------------
// The class itself, or its first base that is not a generic definition, or stopClass when that
// comes first.
ScriptClass* FirstNonGenericClass(ScriptClass* klass, ScriptClass* stopClass);
// For a core-library List`1 (or an instantiation of it): its items array field; null otherwise.
ScriptField* GetListItemsField(const ScriptClass* klass);
// "Unsupported enum type '<base>' used for field '<field>' in class '<class>'".
core::string FormatUnsupportedEnumMessage(const ScriptField* field);
