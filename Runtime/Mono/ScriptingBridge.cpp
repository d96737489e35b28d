/*
 * Connects native engine objects with their script-side counterparts and carries calls, strings
 * and exceptions between the two. A native object caches a handle to its wrapper while the wrapper
 * points back through m_CachedPtr, and BindScriptingWrapper sets both under the object map lock.
 * Calls are built in ScriptMethodCall, and Invoke opens a ScriptCallScope, during which released
 * handles are queued per thread instead of freed. An exception thrown by a call is turned into
 * text by the engine's script helpers when the class table has them, then sent to the log.
 */
#include "Runtime/Mono/ScriptingBridge.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace scriptingbridge_detail
{
void AcquireForObjectModel(ManagedObjectHandle& handle, void* scriptObject)
{
    ManagedHandle::AcquireStrong(handle, static_cast<ScriptObject*>(scriptObject));
}
void ReleaseForObjectModel(ManagedObjectHandle& handle)
{
    ManagedHandle::Release(handle);
}
void* ResolveForObjectModel(const ManagedObjectHandle& handle)
{
    return ManagedHandle::Resolve(handle);
}
// Once cleared, the wrapper may live on, but GetNativeObjectOfWrapper gives null for it and
// RequireNativeObject raises.
void ClearNativePointer(void* scriptObject)
{
    if (scriptObject != nullptr)
        static_cast<ScriptingEngineObject*>(scriptObject)->m_CachedPtr = nullptr;
}

// The message is formatted into a fixed stack buffer: vsnprintf cuts longer text and still
// terminates it. A null format gives an empty message, which is why the first byte is zeroed
// beforehand.
[[noreturn]] void RaiseFromImage(ScriptImage* image, const char* nameSpace, const char* className, const char* format,
                                 va_list arguments)
{
    char buffer[kScriptExceptionMessageBufferSize];
    buffer[0] = '\0';
    if (format != nullptr)
        std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    ScriptRaise(ScriptExceptionFromName(image, nameSpace, className, buffer));
}

// Prefers the image the manager holds at index 0; without a manager, or before that image is
// there, the engine assembly is opened by name in the current domain.
ScriptImage* EngineImage()
{
    if (MonoManager* manager = FindMonoManager())
        if (ScriptImage* image = manager->GetAssemblyImage(0))
            return image;
    ScriptAssembly* assembly = ScriptDomainAssemblyOpen(ScriptDomainGet(), kEngineAssemblyName);
    return ScriptAssemblyGetImage(assembly);
}
} // namespace scriptingbridge_detail

void InstallScriptingObjectInterface()
{
    // The object model knows script objects only as void pointers and reaches the handle code
    // through these four functions.
    ScriptObjectInterface functions;
    functions.acquire = &scriptingbridge_detail::AcquireForObjectModel;
    functions.release = &scriptingbridge_detail::ReleaseForObjectModel;
    functions.resolve = &scriptingbridge_detail::ResolveForObjectModel;
    functions.clearNativePointer = &scriptingbridge_detail::ClearNativePointer;
    SetScriptObjectInterface(functions);
}

// ---- Handles --------------------------------------------------------------------------------------

void ManagedHandle::Acquire(ManagedObjectHandle& handle, ScriptObject* object, int32_t kind)
{
    handle.kind = kind;
    if (object == nullptr)
    {
        // -1 marks a handle with no object: Release frees nothing for it and ResolveWeak answers
        // null. The requested kind is recorded all the same.
        handle.handle = -1;
        handle.object = nullptr;
        return;
    }
    // A weak handle keeps no direct pointer, since its target can go while the handle still
    // exists; ResolveWeak has to ask the runtime. A strong handle keeps its object alive, so the
    // pointer stored beside it stays usable until Release.
    if (kind == kWeak)
    {
        handle.handle = int64_t(ScriptHandleNewWeak(object));
        handle.object = nullptr;
    }
    else
    {
        handle.handle = int64_t(ScriptHandleNew(object, true));
        handle.object = object;
    }
}


namespace scriptingbridge_detail
{
// Handles released by this thread inside a script call. The vector is made on the first such
// release and kept for reuse; a flush only empties it.
thread_local std::vector<uint32_t>* t_PendingHandles = nullptr;
}

void ScriptCallScope::FlushPendingHandleReleases()
{
    std::vector<uint32_t>* pending = scriptingbridge_detail::t_PendingHandles;
    // Cleared before the handles are freed, so that a release queued by a destructor during the
    // loop below can set it again and is not forgotten.
    s_HasPending = false;
    if (pending == nullptr)
        return;
    // Freeing may run destructors that queue more; take the list first.
    std::vector<uint32_t> handles;
    // The swap also keeps the loop's iterators valid: new entries go into the emptied thread list,
    // not into the vector being walked.
    handles.swap(*pending);
    for (uint32_t h : handles)
        ScriptHandleFree(h);
}

void ManagedHandle::Release(ManagedObjectHandle& handle)
{
    // Both -1, stored by Acquire for a null object, and 0 count as no handle.
    if (handle.handle != -1 && handle.handle != 0)
    {
        // Freeing can run destructors, so while a call scope is open the number is only queued,
        // and FlushPendingHandleReleases frees it later.
        if (ScriptCallScope::s_Depth > 0)
        {
            auto*& pending = scriptingbridge_detail::t_PendingHandles;
            if (pending == nullptr)
                pending = new std::vector<uint32_t>();
            pending->push_back(uint32_t(handle.handle));
            ScriptCallScope::s_HasPending = true;
        }
        else
            ScriptHandleFree(uint32_t(handle.handle));
    }
    // The holder is reset at once, even when the free itself is still queued, so it can take a new
    // object straight away.
    handle = ManagedObjectHandle();
}

// Out of line: taken into a caller such as GetOrCreateScriptingWrapper, its held reference
// would give that caller's common path (a cached strong wrapper) a stack frame of its own.
[[gnu::noinline]] ScriptObject* ManagedHandle::ResolveWeak(const ManagedObjectHandle& handle)
{
    if (handle.handle == -1)
        return nullptr;
    // A weak target is only read; the caller may not keep it past its next script call.
    ScriptRef<ScriptObject> target = ScriptHandleGetTarget(uint32_t(handle.handle));
    return target.Get();
}

// Unlike ResolveWeak, this hands out a counted reference, so the target stays alive for as long as
// the caller holds the result.
ScriptRef<ScriptObject> ResolveManagedHandle(uint32_t handle)
{
    return ScriptHandleGetTarget(handle);
}

// ---- Wrappers ---------------------------------------------------------------------------------------

ScriptObject* GetCachedScriptingObject(const Object* object)
{
    return object ? ManagedHandle::Resolve(object->GetCachedScriptObjectHandle()) : nullptr;
}

ScriptObject* GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // This look at the cache takes no lock here; if two threads both find nothing,
    // BindScriptingWrapper settles which wrapper stays.
    if (ScriptObject* cached = GetCachedScriptingObject(object))
        return cached;
    const RuntimeTypeInfo* monoBehaviour = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    if (monoBehaviour != nullptr && object->GetRuntimeType() == monoBehaviour)
        return nullptr; // a script's managed object is made by its behaviour
    // Walks from the object's own type towards its bases and takes the first one with a script
    // class, so a native type without a class of its own gets the nearest base's. The walk stops
    // before Object itself, so a type with no match below it yields null, not a plain Object
    // wrapper.
    for (const RuntimeTypeInfo* type = object->GetRuntimeType(); type != nullptr && type != Object::GetTypeStatic(); type = type->base)
        if (ScriptClass* klass = ScriptingClassForNativeType(type))
            return NewScriptingWrapperForObject(klass, object);
    return nullptr;
}

// Returns the live managed object of a native structure, or makes one. The new object stores the
// address of the holder, not a copy, so the holder must stay at that address for as long as the
// managed object uses it. No constructor is run here.
ScriptObject* GetOrCreateManagedCounterpart(ManagedObjectHandle* holder, ScriptClass* klass)
{
    if (holder == nullptr)
        return nullptr;
    if (ScriptObject* live = ManagedHandle::Resolve(*holder))
        return live;
    // The handle can outlast its target, as a weak one does; it has to be given back before
    // AcquireStrong overwrites its number, or it would leak.
    ManagedHandle::Release(*holder);
    ScriptRef<ScriptObject> managed = NewScriptingObject(klass);
    if (!managed)
        return nullptr;
    // The strong handle must be taken before the local reference ends, as the function returns a
    // bare pointer that only the holder then keeps alive.
    ManagedHandle::AcquireStrong(*holder, managed.Get());
    // The managed object finds its native structure through its first field.
    *reinterpret_cast<ManagedObjectHandle**>(reinterpret_cast<char*>(managed.Get()) + sizeof(ScriptObject)) = holder;
    return managed.Get();
}

// Allocates and binds without running a constructor. If another thread bound a wrapper first, the
// object made here is dropped and the earlier one is returned.
ScriptObject* NewScriptingWrapperForObject(ScriptClass* klass, Object* object)
{
    ScriptRef<ScriptObject> managed = NewScriptingObject(klass);
    if (!managed)
        return nullptr;
    return BindScriptingWrapper(managed.Get(), object);
}

ScriptObject* BindScriptingWrapper(ScriptObject* managed, Object* object)
{
    if (managed == nullptr || object == nullptr)
        return nullptr;
    AutoLockObjectMap lock;
    // The cache is read again under the lock because another thread may have bound a wrapper since
    // the caller looked. The first one stays, and the managed argument is left unbound, so callers
    // must go on with the returned pointer.
    if (ScriptObject* existing = GetCachedScriptingObject(object))
        return existing;
    // The back pointer is written before the wrapper goes into the cache, so the wrapper is
    // complete by the time it is cached.
    SetNativeObjectOfWrapper(managed, object);
    object->SetCachedScriptObject(managed);
    return managed;
}

Object* GetNativeObjectOfWrapper(const ScriptObject* managed)
{
    return managed ? static_cast<const ScriptingEngineObject*>(managed)->m_CachedPtr : nullptr;
}

void SetNativeObjectOfWrapper(ScriptObject* managed, Object* object)
{
    if (managed != nullptr)
        static_cast<ScriptingEngineObject*>(managed)->m_CachedPtr = object;
}

// The result 0 covers both a null wrapper and one whose native object is gone.
int32_t GetInstanceIDOfWrapper(const ScriptObject* managed)
{
    Object* object = GetNativeObjectOfWrapper(managed);
    return object ? object->GetInstanceID() : 0;
}

// A null wrapper and a wrapper with a cleared m_CachedPtr raise the same NullReferenceException,
// so code after this call can use the result without a test.
Object* RequireNativeObject(const ScriptObject* managed)
{
    Object* object = GetNativeObjectOfWrapper(managed);
    if (object == nullptr)
        RaiseNullExceptionObject();
    return object;
}

// ---- Strings ------------------------------------------------------------------------------------------

core::string ScriptingStringToCore(const ScriptString* string)
{
    if (string == nullptr || string->m_Length <= 0)
        return core::string();
    // Four bytes per UTF-16 unit always suffice; short texts (most names and keys) convert in a
    // stack buffer, longer ones in temporary memory.
    const size_t units = size_t(string->m_Length);
    // UTF-8 takes at most three bytes for one unit, and four for a surrogate pair of two units, so
    // ten units reserve 40 bytes and fill no more than 30.
    char stackBuffer[4 * kScriptStringStackUnits];
    char* buffer = stackBuffer;
    if (units > kScriptStringStackUnits)
        buffer = static_cast<char*>(AllocateMemory(4 * units, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    size_t bytes = 0;
    const bool converted = Unicode::ConvertUTF16ToUTF8(reinterpret_cast<const uint16_t*>(string->Chars()), units, buffer, bytes);
    // Text that fails to convert comes back empty, so callers can't tell it from an empty string.
    // The result is built before the temporary buffer is freed.
    core::string result = converted ? core::string(buffer, bytes) : core::string();
    if (buffer != stackBuffer)
        FreeMemory(buffer, kMemTempAlloc);
    return result;
}

core::string ScriptingStringToCoreDirect(const ScriptString* string)
{
    return ScriptingStringToCore(string);
}

// Null text becomes an empty script string, not a null reference.
ScriptRef<ScriptString> NewScriptingString(const char* utf8)
{
    return ScriptStringNew(utf8 ? utf8 : "");
}

// The length counts UTF-8 bytes, not characters: "é" needs a length of 2. Zero and negative
// lengths give an empty string.
ScriptRef<ScriptString> NewScriptingStringWithLength(const char* utf8, int byteLength)
{
    if (utf8 == nullptr || byteLength <= 0)
        return ScriptStringNew("");
    return ScriptStringNewLen(utf8, size_t(byteLength));
}

// ---- Objects --------------------------------------------------------------------------------------------

ScriptRef<ScriptObject> NewScriptingObject(ScriptClass* klass)
{
    return klass ? ScriptObjectNew(klass) : nullptr;
}

ScriptRef<ScriptObject> NewInitializedScriptingObject(ScriptClass* klass, ScriptRef<ScriptException>* exception)
{
    ScriptRef<ScriptObject> object = NewScriptingObject(klass);
    if (object)
    {
        // The object is returned even when its constructor threw; callers that care must pass an
        // exception slot, because without one the exception is dropped unlogged.
        ScriptRef<ScriptException> thrown = ScriptRuntimeObjectInit(object.Get());
        if (exception)
            *exception = std::move(thrown);
    }
    return object;
}

ScriptRef<ScriptObject> NewBoundInitializedScriptingObject(ScriptClass* klass, Object* object, ScriptRef<ScriptException>* exception)
{
    ScriptRef<ScriptObject> managed = NewScriptingObject(klass);
    if (!managed)
        return nullptr;
    // Binding comes before the constructor runs, so that constructor code can already reach the
    // native object.
    BindScriptingWrapper(managed.Get(), object);
    ScriptRef<ScriptException> thrown = ScriptRuntimeObjectInit(managed.Get());
    if (exception)
        *exception = std::move(thrown);
    return managed;
}

ScriptRef<ScriptObject> NewScriptingObjectLogged(ScriptClass* klass)
{
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> object = NewInitializedScriptingObject(klass, &exception);
    // Instance ID 0 is passed because no native object is tied to the new instance here.
    if (exception)
        LogScriptException(exception.Get(), 0);
    return object;
}

void RunDefaultConstructor(ScriptObject* object)
{
    if (object == nullptr)
        return;
    if (ScriptRef<ScriptException> exception = ScriptRuntimeObjectInit(object))
        LogScriptException(exception.Get(), 0);
}

// Compares the declared return class exactly: a method declared to return a class that implements
// the interface does not count.
bool ScriptMethodReturnsEnumerator(const ScriptMethod* method)
{
    return method != nullptr && method->returnType.klass != nullptr &&
           method->returnType.klass == ScriptGetCorlibClasses().ienumerator;
}

// ---- Method lookup -------------------------------------------------------------------------------------

ScriptMethod* FindScriptingMethodInClass(ScriptClass* klass, const char* name, int parameterCount, int32_t flags)
{
    if (name == nullptr)
        return nullptr;
    // Derived classes are searched before their parents, so an override or a hiding method is
    // found before the base one. Within a class the first match in list order wins, which decides
    // between overloads when neither the count nor the flags tell them apart.
    for (ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        for (ScriptMethod* m : k->methods)
        {
            if (m->isGeneric || std::strcmp(m->name.c_str(), name) != 0)
                continue;
            const bool isStatic = (m->flags & kScriptMethodStatic) != 0;
            if ((flags & kSearchInstanceOnly) && isStatic)
                continue;
            if ((flags & kSearchStaticOnly) && !isStatic)
                continue;
            if ((flags & kSearchParameterless) && !m->params.empty())
                continue;
            // A negative count accepts any number of parameters; 0 accepts only a method without
            // them.
            if (parameterCount >= 0 && int(m->params.size()) != parameterCount)
                continue;
            return m;
        }
        if (flags & kSearchThisClassOnly)
            break;
    }
    return nullptr;
}

ScriptMethod* FindScriptingMethodByName(ScriptClass* klass, const char* name, int32_t flags)
{
    return klass ? FindScriptingMethodInClass(klass, name, -1, flags) : nullptr;
}

// Searches class by class and leaves stopClass itself out: with C deriving from B and B from A, a
// stopClass of A looks at C, then B. A null stopClass, or one not among the parents, lets the
// search run to the root.
ScriptMethod* FindScriptingMethodUpTo(const char* name, ScriptClass* klass, ScriptClass* stopClass)
{
    for (ScriptClass* k = klass; k != nullptr && k != stopClass; k = k->parent)
        if (ScriptMethod* m = FindScriptingMethodInClass(k, name, -1, kSearchThisClassOnly))
            return m;
    return nullptr;
}

// ---- ScriptMethodCall ------------------------------------------------------------------------------------

ScriptMethodCall::ScriptMethodCall(ScriptObject* target, const char* methodName)
{
    // A null target or an unknown name leaves the call without a method. InvokeChecked tests for
    // that, while Invoke passes m_Method on as it is, so use Invoke only when the method is known
    // to exist.
    Init(target ? FindScriptingMethodInClass(target->m_Class, methodName, -1, 0) : nullptr, target, nullptr);
}

ScriptMethodCall::ScriptMethodCall(ScriptClass* klass, const char* methodName)
{
    Init(FindScriptingMethodInClass(klass, methodName, -1, 0), nullptr, nullptr);
}

ScriptMethodCall::ScriptMethodCall(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    Init(FindScriptingMethod(assembly, nameSpace, className, methodName), nullptr, nullptr);
}

void ScriptMethodCall::AddFloat(float value)
{
    // The float's bit pattern is copied, not converted: 1.0f is stored as 0x3F800000, with the
    // remaining four bytes zero.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(value));
    AddValue(kFloat, bits);
}

void ScriptMethodCall::AddString(const char* utf8)
{
    // The call owns the strings it made until it goes.
    ScriptString* string = NewScriptingString(utf8).Detach();
    m_OwnedStrings[m_OwnedStringCount++] = string;
    AddPointer(kString, string);
}

// Drops surplus arguments from the end, so a handler may declare fewer than it is offered: with
// two added and one parameter, only the first is passed. Too few arguments are not made up, and
// InvokeChecked still refuses them.
void ScriptMethodCall::TrimArgumentsToParameterCount()
{
    if (m_Method != nullptr && m_Count > int32_t(m_Method->params.size()))
        m_Count = int32_t(m_Method->params.size());
}

// Copies the arguments but not the ownership of strings made by AddString, so the other call must
// outlive the use of this one when it holds such strings.
void ScriptMethodCall::CopyArguments(const ScriptMethodCall& other)
{
    m_Count = other.m_Count;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        m_Values[i] = other.m_Values[i];
        m_Kinds[i] = other.m_Kinds[i];
        // The listed kinds carry a pointer that can be shared. For the rest the argument points at
        // the call's own value storage, so it must be aimed at this call's copy; taking the
        // other's pointer would tie this call to the other's lifetime.
        switch (m_Kinds[i])
        {
        case kString: case kObject: case kStructPointer: case kArray: case kOutReference:
            m_Args[i] = other.m_Args[i];
            break;
        default:
            m_Args[i] = &m_Values[i];
            break;
        }
    }
}

ScriptRef<ScriptObject> ScriptMethodCall::Invoke(ScriptRef<ScriptException>* exception, bool convert)
{
    // While this scope is open, ManagedHandle::Release queues handles instead of freeing them.
    ScriptCallScope scope;
    ScriptRef<ScriptException> thrown;
    // An object target takes precedence over a raw value target; with neither set the target is
    // null, as for a static method.
    void* target = m_Target != nullptr ? static_cast<void*>(m_Target) : m_TargetValue;
    // The converting path reads the arguments as script object pointers and needs their count; the
    // plain path passes the slots as they are and relies on them matching the method's parameters.
    ScriptRef<ScriptObject> result =
        convert ? ScriptRuntimeInvokeConvertArgs(m_Method, target, reinterpret_cast<ScriptObject**>(m_Args), m_Count, &thrown)
                : ScriptRuntimeInvoke(m_Method, target, m_Args, &thrown);
    if (thrown)
    {
        // Logging comes first because the move below empties the local reference.
        if (m_LogException)
            LogScriptException(thrown.Get(), m_InstanceID);
        if (exception)
            *exception = std::move(thrown);
        return nullptr;
    }
    // Clears what an earlier call may have left in the caller's slot, so a set slot means that
    // this call threw.
    if (exception)
        exception->Reset();
    return result;
}

// Null can mean a missing method, a wrong argument count, a thrown exception or simply no return
// value; the exception slot singles out only the throw.
ScriptRef<ScriptObject> ScriptMethodCall::InvokeChecked(ScriptRef<ScriptException>* exception)
{
    if (exception)
        exception->Reset();
    if (m_Method == nullptr || m_Count != int32_t(m_Method->params.size()))
        return nullptr;
    return Invoke(exception);
}

// The result is read as a single byte, so the method must return a bool. A thrown exception or a
// null result reads as false.
bool ScriptMethodCall::InvokeBool(ScriptRef<ScriptException>* exception)
{
    ScriptRef<ScriptObject> result = Invoke(exception);
    return result ? *static_cast<uint8_t*>(ScriptObjectUnbox(result.Get())) != 0 : false;
}

// The boxed result must hold a 32-bit integer; a failed call gives 0, which only the exception
// slot tells apart from a real 0.
int32_t ScriptMethodCall::InvokeInt(ScriptRef<ScriptException>* exception)
{
    ScriptRef<ScriptObject> result = Invoke(exception);
    return result ? *static_cast<int32_t*>(ScriptObjectUnbox(result.Get())) : 0;
}

// The cast is unchecked, so the method must return a string. A null result or an exception gives
// empty text.
core::string ScriptMethodCall::InvokeString(ScriptRef<ScriptException>* exception)
{
    ScriptRef<ScriptObject> result = Invoke(exception);
    return ScriptingStringToCore(static_cast<ScriptString*>(result.Get()));
}

// ---- Raise ------------------------------------------------------------------------------------------------

void RaiseScriptingExceptionByName(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    scriptingbridge_detail::RaiseFromImage(ScriptGetCorlib(), nameSpace, className, format, arguments);
}

// Each use defines one variadic function that formats its message by printf rules and raises the
// named System class from the core library.
#define ORVEX_DEFINE_SYSTEM_RAISE(Function, ClassName)                                              \
    void Function(const char* format, ...)                                                          \
    {                                                                                               \
        va_list arguments;                                                                          \
        va_start(arguments, format);                                                                \
        scriptingbridge_detail::RaiseFromImage(ScriptGetCorlib(), "System", ClassName, format, arguments); \
    }
ORVEX_DEFINE_SYSTEM_RAISE(RaiseNullReferenceException, "NullReferenceException")
ORVEX_DEFINE_SYSTEM_RAISE(RaiseArgumentException, "ArgumentException")
ORVEX_DEFINE_SYSTEM_RAISE(RaiseIndexOutOfRangeException, "IndexOutOfRangeException")
ORVEX_DEFINE_SYSTEM_RAISE(RaiseInvalidOperationException, "InvalidOperationException")
#undef ORVEX_DEFINE_SYSTEM_RAISE

void RaiseOrvexException(const char* format, ...)
{
    // OrvexException belongs to the engine's script assembly, so it is looked up in that image and
    // not in the core library.
    va_list arguments;
    va_start(arguments, format);
    scriptingbridge_detail::RaiseFromImage(scriptingbridge_detail::EngineImage(), "OrvexEngine", "OrvexException", format, arguments);
}

void RaiseArgumentNullException(const char* parameterName)
{
    ScriptRaise(ScriptArgumentNullException(parameterName));
}

void RaiseNullExceptionObject()
{
    ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "NullReferenceException", ""));
}

// ---- Exceptions in the log -------------------------------------------------------------------------------

namespace scriptingbridge_detail
{
bool s_ProjectFolderSet = false;
} // namespace scriptingbridge_detail

// Leaves out untouched when the class table or the helper is absent or the helper throws, so
// callers put a usable trace in it beforehand.
void PostprocessScriptStackTrace(const core::string& raw, core::string& out)
{
    if (!HasEngineScriptClassTable())
        return;
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    if (!scriptingbridge_detail::s_ProjectFolderSet && table.StackTraceUtility_SetProjectFolder != nullptr)
    {
        // Set before the call, so a helper that throws is not tried again and a nested pass
        // through here does not repeat it.
        scriptingbridge_detail::s_ProjectFolderSet = true;
        ScriptMethodCall call(table.StackTraceUtility_SetProjectFolder);
        call.AddString("FEKQIXAJINBJTTYELXXVX");
        call.SetLogException(false);
        call.Invoke();
    }
    if (table.StackTraceUtility_PostprocessStacktrace == nullptr)
        return;
    ScriptMethodCall call(table.StackTraceUtility_PostprocessStacktrace);
    call.AddString(raw.c_str());
    call.AddBool(true);
    // Logging a failure of the helper would lead through LogScriptException back to this function,
    // so it is reported with a plain console line instead.
    call.SetLogException(false);
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = call.Invoke(&exception);
    if (exception)
    {
        PrintToConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToCore(static_cast<ScriptString*>(result.Get()));
}

void ExtractScriptExceptionInfo(ScriptException* exception, ScriptExceptionInfo& info)
{
    info = ScriptExceptionInfo();
    if (exception == nullptr)
        return;
    ScriptMethod* extract = HasEngineScriptClassTable() ? GetEngineScriptClassTable().StackTraceUtility_ExtractStringFromExceptionInternal : nullptr;
    // Reached when the class table is not there yet or has no such helper. The trace is then used
    // unprocessed for both fields.
    if (extract == nullptr)
    {
        // Without the engine's helper the exception's own class, message and stack text serve.
        info.message = FormatString("%s: %s", exception->m_Class->name.c_str(), ScriptingStringToCore(exception->m_Message.Get()).c_str());
        info.rawStackTrace = ScriptingStringToCore(exception->m_StackTrace.Get());
        info.stackTrace = info.rawStackTrace;
        info.file = "currently not available on krenal";
        return;
    }
    // Both start null, so adopting them below is harmless if the helper throws before filling
    // them.
    ScriptObject* message = nullptr;
    ScriptObject* stack = nullptr;
    ScriptMethodCall call(extract);
    call.AddObject(exception);
    call.AddOutReference(&message);
    call.AddOutReference(&stack);
    call.SetLogException(false);
    ScriptRef<ScriptException> second;
    call.Invoke(&second);
    // The out-parameters hand over one reference each.
    ScriptRef<ScriptString> ownedMessage = ScriptRef<ScriptString>::Adopt(static_cast<ScriptString*>(message));
    // Both references are adopted before the failure check, so they are released on that path too.
    ScriptRef<ScriptString> ownedStack = ScriptRef<ScriptString>::Adopt(static_cast<ScriptString*>(stack));
    if (second)
    {
        ErrorString(FormatString("Couldn't extract exception string from exception (another exception of class '%s' was "
                                 "thrown while processing the stack trace)",
                                 second->m_Class->name.c_str())
                        .c_str());
        // The info stays blank here, so LogScriptException still logs an entry, but with no
        // message beyond its prefix.
        return;
    }
    info.message = ScriptingStringToCore(ownedMessage.Get());
    info.rawStackTrace = ScriptingStringToCore(ownedStack.Get());
    // Preset with the raw trace, which remains if postprocessing can't deliver one.
    info.stackTrace = info.rawStackTrace;
    PostprocessScriptStackTrace(info.rawStackTrace, info.stackTrace);
    info.file = "currently not available on krenal";
}

void LogScriptException(ScriptException* exception, int32_t instanceID, const char* prefix)
{
    ScriptExceptionInfo info;
    ExtractScriptExceptionInfo(exception, info);
    // Joined without a separator, so the prefix must bring its own: "Load: " and "X" give "Load:
    // X".
    if (prefix != nullptr)
        info.message = core::string(prefix) + info.message;
    LogEntry entry = {};
    // The entry only borrows these texts, so info must not change after this point. The console
    // gets the raw trace, the other field the postprocessed one.
    entry.message = info.message.c_str();
    entry.stackTrace = info.stackTrace.c_str();
    entry.consoleStackTrace = info.rawStackTrace.c_str();
    entry.file = info.file.c_str();
    entry.line = -1;
    entry.mode = 0x20100;
    entry.instanceID = instanceID;
    // A log callback's failure comes while its message is still being dispatched; it is logged
    // once that dispatch ends.
    DispatchLogEntryAfterCurrent(entry);
}

// ---- Threads -----------------------------------------------------------------------------------------------

namespace scriptingbridge_detail
{
// One value per thread, null until set. It is stored and returned as is, and nothing here frees
// it.
thread_local void* t_ScriptContextSlot = nullptr;
}

void* GetScriptContextSlot()
{
    return scriptingbridge_detail::t_ScriptContextSlot;
}

void SetScriptContextSlot(void* value)
{
    scriptingbridge_detail::t_ScriptContextSlot = value;
}

void AttachCurrentThreadToScriptRuntime(ScriptDomain* domain)
{
    // The main thread is attached by the runtime's start and detached by its shutdown; a callback
    // arriving there must not attach it again. Other threads stay attached once attached: the
    // runtime keeps nothing of a thread beyond its end, so no detach is needed when it exits.
    if (CurrentThreadIsMainThread())
        return;
    // A thread that is already attached is left alone, so callbacks can call this each time; a
    // null domain attaches nothing.
    if (ScriptThreadCurrent() == nullptr && domain != nullptr)
        ScriptThreadAttach(domain);
}

// Asks the runtime itself, so it also holds for threads attached by other means than the function
// above.
bool IsThreadAttachedToScriptRuntime()
{
    return ScriptThreadCurrent() != nullptr;
}
