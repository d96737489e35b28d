// The bridge between native engine code and script code: managed objects of engine objects
// and back, handles that keep managed objects alive from native code, string conversion,
// prepared calls of managed methods (ScriptMethodCall), the raise functions and the logging of
// managed exceptions. Stands on the script runtime and the object model. Main thread, except
// BindScriptingWrapper (under the object-map lock) and thread attachment.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/ScriptObjectInterface.h"

#include <cstdint>
#include <vector>

class Object;

// Every managed class derived from OrvexEngine.Object: the native object's address in the
// first field (null once the native object is gone).
struct ScriptingEngineObject : ScriptObject
{
    Object* m_CachedPtr;
};
static_assert(sizeof(ScriptingEngineObject) == 24, "the native pointer is the first field, at +16");

// Installs the handle functions of the object model (acquire, release, resolve, clear the
// native pointer). Idempotent; run once at start-up before objects get managed objects.
void InstallScriptingObjectInterface();

// ---- Handles ------------------------------------------------------------------------------------
// While native code is inside a call of script code on this thread, released handles are
// queued and freed when the outermost call returns: a script that destroys its own engine
// object keeps its managed object (and the running method's "this") alive to the end of the call.
struct ScriptCallScope
{
    ScriptCallScope() { ++s_Depth; }
    ~ScriptCallScope()
    {
        if (--s_Depth == 0 && s_HasPending)
            FlushPendingHandleReleases();
    }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

    static void FlushPendingHandleReleases();
    // Constant-initialised in the header, so every use is a plain thread-local access without
    // an initialisation check.
    static inline thread_local int s_Depth = 0;
    static inline thread_local bool s_HasPending = false;
};

namespace ManagedHandle
{
enum Kind : int32_t { kNone = 0, kWeak = 1, kStrong = 2 };
// Records the kind; null gives the empty handle; kind 1 takes a weak runtime handle, any
// other kind a strong pinned one that keeps the object.
void Acquire(ManagedObjectHandle& handle, ScriptObject* object, int32_t kind);
inline void AcquireStrong(ManagedObjectHandle& handle, ScriptObject* object) { Acquire(handle, object, kStrong); }
void Release(ManagedObjectHandle& handle);
// The target (strong: the kept pointer, no runtime call; weak: read through the runtime).
ScriptObject* ResolveWeak(const ManagedObjectHandle& handle);
inline ScriptObject* Resolve(const ManagedObjectHandle& handle)
{
    if (handle.kind == kStrong)
        return static_cast<ScriptObject*>(handle.object);
    return handle.handle == -1 ? nullptr : ResolveWeak(handle);
}
} // namespace ManagedHandle
ScriptRef<ScriptObject> ResolveManagedHandle(uint32_t handle);

// ---- Wrappers of engine objects --------------------------------------------------------------------
ScriptObject* GetCachedScriptingObject(const Object* object);
ScriptObject* GetOrCreateScriptingWrapper(Object* object);
ScriptObject* NewScriptingWrapperForObject(ScriptClass* klass, Object* object);
ScriptObject* BindScriptingWrapper(ScriptObject* managed, Object* object);
Object* GetNativeObjectOfWrapper(const ScriptObject* managed);
void SetNativeObjectOfWrapper(ScriptObject* managed, Object* object);
int32_t GetInstanceIDOfWrapper(const ScriptObject* managed);
// The managed object of a native structure that is not an engine object and begins with its
// ManagedObjectHandle: the live target, else a new object of klass under a strong handle, whose
// first field is set to the holder's address. Null when allocation fails.
ScriptObject* GetOrCreateManagedCounterpart(ManagedObjectHandle* holder, ScriptClass* klass);
// The native object, or RaiseNullExceptionObject.
Object* RequireNativeObject(const ScriptObject* managed);
template<class T>
T* RequireNativeObjectOf(const ScriptObject* managed)
{
    return static_cast<T*>(RequireNativeObject(managed));
}

// ---- Strings -------------------------------------------------------------------------------------
// UTF-16 to UTF-8 with the engine's lenient converter (null or rejected text: empty). Up to
// kScriptStringStackUnits units convert without the heap; longer text uses temporary memory.
enum { kScriptStringStackUnits = 499 };
core::string ScriptingStringToCore(const ScriptString* string);
core::string ScriptingStringToCoreDirect(const ScriptString* string);
ScriptRef<ScriptString> NewScriptingString(const char* utf8);
ScriptRef<ScriptString> NewScriptingStringWithLength(const char* utf8, int byteLength);

// ---- Objects and classes ---------------------------------------------------------------------------
ScriptRef<ScriptObject> NewScriptingObject(ScriptClass* klass); // no constructor; null when it raises
ScriptRef<ScriptObject> NewInitializedScriptingObject(ScriptClass* klass, ScriptRef<ScriptException>* exception);
// Binds the new object to the native one before its constructor runs.
ScriptRef<ScriptObject> NewBoundInitializedScriptingObject(ScriptClass* klass, Object* object, ScriptRef<ScriptException>* exception);
ScriptRef<ScriptObject> NewScriptingObjectLogged(ScriptClass* klass);
void RunDefaultConstructor(ScriptObject* object);
inline ScriptClass* GetScriptingObjectClass(const ScriptObject* object) { return object ? object->m_Class : nullptr; }
inline const char* GetScriptingClassName(const ScriptClass* klass) { return klass ? klass->name.c_str() : ""; }
inline const char* GetScriptingClassNamespace(const ScriptClass* klass) { return klass ? klass->nameSpace.c_str() : ""; }
inline ScriptClass* GetScriptingClassParent(const ScriptClass* klass) { return klass ? klass->parent : nullptr; }
inline bool ScriptingClassIsSubclassOf(const ScriptClass* klass, const ScriptClass* parent)
{
    return ScriptClassIsSubclassOf(klass, parent, true);
}
inline bool ScriptingClassHasParent(const ScriptClass* klass, const ScriptClass* parent)
{
    return ScriptClassIsSubclassOf(klass, parent, false);
}
inline bool ScriptingClassIsGeneric(const ScriptClass* klass) { return klass && klass->isGenericDefinition; }
// The type kind of a parameter (ECMA-335 element type code).
inline int32_t GetScriptingTypeKind(const ScriptType& type) { return type.code; }
bool ScriptMethodReturnsEnumerator(const ScriptMethod* method);

// ---- Method lookup ---------------------------------------------------------------------------------
enum ScriptMethodSearchFlags : int32_t
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchParameterless = 4,
    kSearchThisClassOnly = 8,
};
ScriptMethod* FindScriptingMethodInClass(ScriptClass* klass, const char* name, int parameterCount, int32_t flags);
ScriptMethod* FindScriptingMethodByName(ScriptClass* klass, const char* name, int32_t flags);
ScriptMethod* FindScriptingMethodUpTo(const char* name, ScriptClass* klass, ScriptClass* stopClass);

// ---- Prepared calls ---------------------------------------------------------------------------------
class ScriptMethodCall
{
public:
    enum { kMaxArguments = 12 };
    enum ArgumentKind : int32_t
    {
        kBool = 0, kInt = 1, kFloat = 2, kString = 4, kObject = 5, kStructPointer = 6, kArray = 7,
        kEnum = 8, kInt64 = 9, kRawPointer = 10, kOutReference = 12,
    };

    // The per-call set-up is inline: a call made every frame (a coroutine's step, a message)
    // then keeps its argument count in a register instead of a round trip through memory.
    explicit ScriptMethodCall(ScriptMethod* method) { Init(method, nullptr, nullptr); } // a static method
    ScriptMethodCall(ScriptMethod* method, ScriptObject* target) { Init(method, target, nullptr); }
    ScriptMethodCall(ScriptMethod* method, void* targetValue) { Init(method, nullptr, targetValue); } // a method of a value type
    ScriptMethodCall(ScriptObject* target, const char* methodName);        // looked up on the target's class
    ScriptMethodCall(ScriptClass* klass, const char* methodName);          // a static method of the class
    ScriptMethodCall(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
    ~ScriptMethodCall()
    {
        for (int32_t i = 0; i < m_OwnedStringCount; ++i)
            m_OwnedStrings[i]->Release();
    }
    ScriptMethodCall(const ScriptMethodCall&) = delete;
    ScriptMethodCall& operator=(const ScriptMethodCall&) = delete;

    void AddBool(bool value) { AddValue(kBool, uint64_t(value ? 1 : 0)); }
    void AddInt(int32_t value) { AddValue(kInt, uint64_t(uint32_t(value))); }
    void AddFloat(float value);
    void AddEnum(int32_t value) { AddValue(kEnum, uint64_t(uint32_t(value))); }
    void AddInt64(int64_t value) { AddValue(kInt64, uint64_t(value)); }
    void AddRawPointer(void* value) { AddValue(kRawPointer, uint64_t(reinterpret_cast<uintptr_t>(value))); }
    void AddString(const char* utf8);
    void AddManagedString(ScriptString* string) { AddPointer(kString, string); }
    void AddObject(ScriptObject* object) { AddPointer(kObject, object); }
    void AddStructPointer(void* value) { AddPointer(kStructPointer, value); }
    void AddArray(ScriptArray* array) { AddPointer(kArray, array); }
    void AddOutReference(ScriptObject** slot) { AddPointer(kOutReference, slot); }

    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    void SetLogException(bool log) { m_LogException = log; }
    ScriptMethod* GetMethod() const { return m_Method; }
    int32_t GetArgumentCount() const { return m_Count; }
    void TrimArgumentsToParameterCount();
    void CopyArguments(const ScriptMethodCall& other);

    // Runs the call; an exception lands in *exception (and is logged against the instance ID
    // when the flag is set); the result is then null.
    ScriptRef<ScriptObject> Invoke(ScriptRef<ScriptException>* exception = nullptr, bool convert = false);
    // Calls nothing (null) unless the argument count equals the method's parameter count.
    ScriptRef<ScriptObject> InvokeChecked(ScriptRef<ScriptException>* exception = nullptr);
    bool InvokeBool(ScriptRef<ScriptException>* exception = nullptr);
    int32_t InvokeInt(ScriptRef<ScriptException>* exception = nullptr);
    core::string InvokeString(ScriptRef<ScriptException>* exception = nullptr);

private:
    void Init(ScriptMethod* method, ScriptObject* target, void* targetValue)
    {
        m_Count = 0;
        m_Method = method;
        m_Target = target;
        m_TargetValue = targetValue;
        m_InstanceID = 0;
        m_LogException = true;
        m_OwnedStringCount = 0;
    }
    void AddValue(int32_t kind, uint64_t bits)
    {
        m_Values[m_Count] = bits;
        m_Args[m_Count] = &m_Values[m_Count];
        m_Kinds[m_Count] = kind;
        ++m_Count;
    }
    void AddPointer(int32_t kind, void* pointer)
    {
        m_Values[m_Count] = 0;
        m_Args[m_Count] = pointer;
        m_Kinds[m_Count] = kind;
        ++m_Count;
    }

    uint64_t m_Values[kMaxArguments];
    void* m_Args[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
    ScriptMethod* m_Method;
    ScriptObject* m_Target;
    void* m_TargetValue;
    int32_t m_InstanceID;
    bool m_LogException;
    ScriptString* m_OwnedStrings[kMaxArguments]; // made by AddString, released with the call
    int32_t m_OwnedStringCount;
};

// ---- Raising managed exceptions (none returns) -----------------------------------------------------
[[noreturn]] void RaiseScriptingExceptionByName(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOrvexException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseNullExceptionObject();
template<class T>
T* CheckNullReference(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}
// The message buffer of the raise functions; longer text is cut.
enum { kScriptExceptionMessageBufferSize = 5120 };

// ---- Exceptions in the log -------------------------------------------------------------------------
struct ScriptExceptionInfo
{
    core::string message;
    core::string stackTrace;    // processed
    core::string rawStackTrace;
    core::string file;
};
void ExtractScriptExceptionInfo(ScriptException* exception, ScriptExceptionInfo& info);
// The script side's clean-up of a raw stack trace (StackTraceUtility.PostprocessStacktrace, after
// its project folder is set once); out is left as it is when the clean-up is missing or throws.
void PostprocessScriptStackTrace(const core::string& raw, core::string& out);
void LogScriptException(ScriptException* exception, int32_t instanceID, const char* prefix = nullptr);

// ---- Threads ----------------------------------------------------------------------------------------
// Native callbacks on other threads (audio, the platform game service) call this before touching managed
// objects: a thread other than the main one that is not attached yet is attached to the domain
// and stays attached (there is no matching detach).
void AttachCurrentThreadToScriptRuntime(ScriptDomain* domain);
// One pointer per thread that script-facing code may use as its context; the persistent manager
// clears it around after-load calls and restores it afterwards.
void* GetScriptContextSlot();
void SetScriptContextSlot(void* value);
bool IsThreadAttachedToScriptRuntime();
