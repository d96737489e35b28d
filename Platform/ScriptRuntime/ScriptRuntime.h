// The script runtime: metadata (images, classes, fields, methods), reference-counted managed
// objects (strings, arrays, boxes), a handle table with strong and weak handles, managed
// exceptions carried by C++ exceptions, invocation by metadata, and the reachability pass.
// Stands on OrvexCore (memory manager, locks). Metadata is registered at start-up on the main
// thread; objects, handles and invocation may be used from any attached thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Element-type codes of the standard CLI metadata.
enum ScriptTypeCode : int32_t
{
    kScriptTypeEnd = 0x00,
    kScriptTypeVoid = 0x01,
    kScriptTypeBoolean = 0x02,
    kScriptTypeChar = 0x03,
    kScriptTypeI1 = 0x04,
    kScriptTypeU1 = 0x05,
    kScriptTypeI2 = 0x06,
    kScriptTypeU2 = 0x07,
    kScriptTypeI4 = 0x08,
    kScriptTypeU4 = 0x09,
    kScriptTypeI8 = 0x0a,
    kScriptTypeU8 = 0x0b,
    kScriptTypeR4 = 0x0c,
    kScriptTypeR8 = 0x0d,
    kScriptTypeString = 0x0e,
    kScriptTypePtr = 0x0f,
    kScriptTypeByRef = 0x10,
    kScriptTypeValueType = 0x11,
    kScriptTypeClass = 0x12,
    kScriptTypeVar = 0x13,
    kScriptTypeArray = 0x14,
    kScriptTypeGenericInst = 0x15,
    kScriptTypeTypedByRef = 0x16,
    kScriptTypeI = 0x18,
    kScriptTypeU = 0x19,
    kScriptTypeFnPtr = 0x1b,
    kScriptTypeObject = 0x1c,
    kScriptTypeSzArray = 0x1d,
    kScriptTypeMVar = 0x1e,
};

// Field attribute flags of the standard CLI metadata.
enum : uint32_t
{
    kScriptFieldAccessMask = 0x0007,
    kScriptFieldPrivate = 0x0001,
    kScriptFieldFamily = 0x0004,
    kScriptFieldPublic = 0x0006,
    kScriptFieldStatic = 0x0010,
    kScriptFieldInitOnly = 0x0020,
    kScriptFieldLiteral = 0x0040,
    kScriptFieldNotSerialized = 0x0080,
};

// Type attribute flags of the standard CLI metadata.
enum : uint32_t
{
    kScriptTypeAttrPublic = 0x00000001,
    kScriptTypeAttrInterface = 0x00000020,
    kScriptTypeAttrAbstract = 0x00000080,
    kScriptTypeAttrSealed = 0x00000100,
    kScriptTypeAttrSerializable = 0x00002000,
};

// Method attribute flags of the standard CLI metadata.
enum : uint32_t
{
    kScriptMethodStatic = 0x0010,
    kScriptMethodVirtual = 0x0040,
    kScriptMethodAbstract = 0x0400,
    // Not a metadata bit: registers an open generic method definition (ScriptMethodIsGeneric).
    kScriptMethodGenericDefinition = 0x10000,
};

struct ScriptClass;
struct ScriptImage;
struct ScriptAssembly;
struct ScriptDomain;
struct ScriptMethod;
struct ScriptField;
struct ScriptThread;

// Raises System.NullReferenceException (no message): what a member access through a null
// reference does in script code.
[[noreturn]] void ScriptRaiseNullReference();

// ---------------------------------------------------------------------------------------------
// Objects. Every managed object starts with this 16-byte header; its first field is at +16.
// No virtual functions anywhere in the hierarchy: a vtable pointer would move every field.
struct ScriptObject
{
    ScriptClass* m_Class;
    // Low 32 bits: the strong reference count; high 32 bits: flags.
    std::atomic<uint64_t> m_CountAndFlags;

    static constexpr uint64_t kCountMask = 0xffffffffull;
    static constexpr uint64_t kFlagWeakReferenced = 1ull << 32;
    static constexpr uint64_t kFlagImmortal = 1ull << 33;
    static constexpr uint64_t kFlagFinalized = 1ull << 34; // its class's finalizer has run

    ScriptClass* GetClass() const { return m_Class; }
    uint32_t GetRefCount() const { return uint32_t(m_CountAndFlags.load(std::memory_order_relaxed) & kCountMask); }
    void Retain() { m_CountAndFlags.fetch_add(1, std::memory_order_relaxed); }
    // Drops one strong reference; the last one clears the weak handles to the object and frees it.
    void Release();
};
static_assert(sizeof(ScriptObject) == 16, "the object header is 16 bytes");
static_assert(offsetof(ScriptObject, m_Class) == 0 && offsetof(ScriptObject, m_CountAndFlags) == 8,
              "class pointer first, count word second");

// Owning pointer to a managed object: one strong reference, pointer-sized, null when zeroed,
// so a script class may hold it as a field and still be built by the raw factory.
template<class T>
class ScriptRef
{
public:
    ScriptRef() = default;
    ScriptRef(std::nullptr_t) {}
    explicit ScriptRef(T* p) : m_Ptr(p) { if (m_Ptr) m_Ptr->Retain(); }
    ScriptRef(const ScriptRef& o) : m_Ptr(o.m_Ptr) { if (m_Ptr) m_Ptr->Retain(); }
    ScriptRef(ScriptRef&& o) noexcept : m_Ptr(o.m_Ptr) { o.m_Ptr = nullptr; }
    template<class U>
    ScriptRef(const ScriptRef<U>& o) : m_Ptr(o.Get()) { if (m_Ptr) m_Ptr->Retain(); }
    ~ScriptRef() { if (m_Ptr) m_Ptr->Release(); }
    ScriptRef& operator=(ScriptRef o) noexcept { T* t = m_Ptr; m_Ptr = o.m_Ptr; o.m_Ptr = t; return *this; }

    // Takes over a reference the caller already owns.
    static ScriptRef Adopt(T* p) { ScriptRef r; r.m_Ptr = p; return r; }
    T* Detach() { T* p = m_Ptr; m_Ptr = nullptr; return p; }
    void Reset() { *this = ScriptRef(); }

    T* Get() const { return m_Ptr; }
    // A member access through a null reference raises, as in script code.
    T* operator->() const
    {
        if (m_Ptr == nullptr) [[unlikely]]
            ScriptRaiseNullReference();
        return m_Ptr;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return m_Ptr != nullptr; }

private:
    T* m_Ptr = nullptr;
};
static_assert(sizeof(ScriptRef<ScriptObject>) == sizeof(void*), "a reference field is one pointer");

// A reference held by a static: constant-initialised to null and never released, so nothing is
// freed while the process exits (when the memory manager may already be gone).
template<class T>
union ScriptStatic
{
    constexpr ScriptStatic() : ref() {}
    ~ScriptStatic() {}
    ScriptRef<T> ref;
};

// System.String: length at +16, UTF-16 characters from +20.
struct ScriptString : ScriptObject
{
    int32_t m_Length;
    char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + 20); }
    const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + 20); }
};

// One-dimensional array: bounds (unused, null) at +16, length at +24, elements from +32.
struct ScriptArray : ScriptObject
{
    void* m_Bounds;
    uint64_t m_Length;
    static constexpr size_t kElementsOffset = 32;
    char* Elements() { return reinterpret_cast<char*>(this) + kElementsOffset; }
    template<class T>
    T& At(size_t i) { return reinterpret_cast<T*>(Elements())[i]; }
};
static_assert(sizeof(ScriptArray) == ScriptArray::kElementsOffset, "array elements follow the header");

// System.Exception: message at +16, stack text at +24, the inner exception at +32, the error
// code (HResult) at +40.
struct ScriptException : ScriptObject
{
    ScriptRef<ScriptString> m_Message;
    ScriptRef<ScriptString> m_StackTrace;
    ScriptRef<ScriptException> m_InnerException;
    int32_t m_HResult;
    // Offsets the metadata reports (offsetof is not defined for a derived class with fields).
    static constexpr int32_t kMessageOffset = 16;
    static constexpr int32_t kStackTraceOffset = 24;
    static constexpr int32_t kInnerExceptionOffset = 32;
    static constexpr int32_t kHResultOffset = 40;
};

// System.Collections.Generic.List`1: items, size, version, in that order.
struct ScriptList : ScriptObject
{
    ScriptRef<ScriptArray> m_Items;
    int32_t m_Size;
    int32_t m_Version;
    static constexpr int32_t kItemsOffset = 16;
    static constexpr int32_t kSizeOffset = 24;
    static constexpr int32_t kVersionOffset = 28;
};
static_assert(sizeof(ScriptList) == 32, "List`1 is the header, the items array, size and version");

// System.Type: the class it stands for, at +16.
struct ScriptTypeObject : ScriptObject
{
    ScriptClass* m_Type;
};

// The C++ exception that carries a managed exception through native frames.
class ScriptExceptionError
{
public:
    explicit ScriptExceptionError(ScriptRef<ScriptException> e) : m_Exception(std::move(e)) {}
    const ScriptRef<ScriptException>& GetException() const { return m_Exception; }
private:
    ScriptRef<ScriptException> m_Exception;
};

// ---------------------------------------------------------------------------------------------
// Metadata.
struct ScriptType
{
    ScriptTypeCode code = kScriptTypeVoid;
    ScriptClass* klass = nullptr; // the class of the type (for primitives, their system class)
};

// Runs a method: target is the object (or a value's address for a value-type method, null for a
// static one), args one pointer per parameter (a value's address, or the object for references).
// Returns the result (boxed for a value type, null for void). Raises by throwing ScriptExceptionError.
using ScriptInvoker = std::function<ScriptRef<ScriptObject>(void* target, void** args)>;
// A parameterless instance method returning nothing may also have a plain entry, which the
// per-frame calls use without the invoker's wrapping; both run the same body.
using ScriptPlainCall = void (*)(void* target);
// Likewise a parameterless instance method returning a bool (an enumerator's MoveNext): the
// coroutine step reads its result without the box the invoker makes.
using ScriptPlainBoolCall = bool (*)(void* target);

struct ScriptField
{
    std::string name;
    ScriptType type;
    uint32_t flags = 0;
    ScriptClass* parent = nullptr;
    int32_t offset = 0;              // from the object start (value types: from the boxed start)
    void* staticAddress = nullptr;   // static fields: their storage
    std::vector<ScriptClass*> attributes;
    // Attribute instances carrying their arguments (their classes are in attributes too).
    std::vector<ScriptRef<ScriptObject>> attributeObjects;
};

struct ScriptMethod
{
    std::string name;
    std::vector<ScriptType> params;
    ScriptType returnType;
    uint32_t flags = 0;
    ScriptClass* klass = nullptr;
    ScriptInvoker invoker;
    ScriptPlainCall plainCall = nullptr;
    ScriptPlainBoolCall plainBoolCall = nullptr;
    bool isGeneric = false; // an open generic definition: only its instantiations are called
    // An instantiation of a generic method: its definition and type arguments (null and none else).
    ScriptMethod* genericDefinition = nullptr;
    std::vector<ScriptClass*> genericArguments;
    std::vector<ScriptClass*> attributes;
    // Where the method's body is written, for stack traces (none: null and 0).
    const char* sourceFile = nullptr;
    int32_t sourceLine = 0;
};

void* ScriptAllocateObjectMemory(size_t size); // zeroed, under the script heap's label

using ScriptRawFactory = ScriptObject* (*)(ScriptClass* klass);
using ScriptDestroy = void (*)(ScriptObject* object);
// Native clean-up of a managed object (what a script class's finalizer does: release the native
// object its handle field points at). Runs once, before the object's fields are released; a
// class without one inherits its nearest base's.
using ScriptFinalizer = void (*)(ScriptObject* object);

struct ScriptClass
{
    std::string name;
    std::string nameSpace;
    ScriptImage* image = nullptr;
    ScriptClass* parent = nullptr;
    ScriptClass* declaringClass = nullptr;
    std::vector<ScriptClass*> interfaces;
    std::vector<ScriptClass*> nested;
    std::vector<ScriptField*> fields;
    std::vector<ScriptMethod*> methods;
    std::vector<ScriptClass*> attributes;
    // Attribute instances carrying their arguments (their classes are in attributes too).
    std::vector<ScriptRef<ScriptObject>> attributeObjects;
    uint32_t typeFlags = kScriptTypeAttrPublic;
    ScriptTypeCode typeCode = kScriptTypeClass; // the code of a field or parameter of this class
    int32_t instanceSize = sizeof(ScriptObject); // boxed size for value types
    bool isValueType = false;
    bool isEnum = false;
    bool isGenericDefinition = false;
    ScriptClass* genericDefinition = nullptr;
    std::vector<ScriptClass*> genericArguments;
    ScriptClass* elementClass = nullptr; // arrays
    int32_t rank = 0;
    ScriptClass* arrayClass = nullptr;   // the one-dimensional array of this class, made on demand
    ScriptRawFactory factory = nullptr;  // null: zeroed memory of instanceSize with the header set
    ScriptDestroy destroy = nullptr;     // null: releases the registered reference fields
    ScriptFinalizer finalizer = nullptr; // null: the base class's, if any
    ScriptTypeObject* typeObject = nullptr;
};

struct ScriptImage
{
    std::string name;
    ScriptAssembly* assembly = nullptr;
    std::vector<ScriptClass*> classes; // every class, nested ones too
};

struct ScriptAssembly
{
    std::string name;
    ScriptImage* image = nullptr;
};

struct ScriptDomain
{
    std::string name;
};

// ---- Registration -----------------------------------------------------------------------------
// Registers an image and its assembly under a file name ("Assembly-CSharp.dll"); returns the
// existing one when the name is taken.
ScriptImage* ScriptRegisterImage(const char* fileName);
// A class of an image; nested classes name their declaring class. parent null means System.Object.
// A name already registered in the image (same namespace and declaring class) gives that class.
ScriptClass* ScriptRegisterClass(ScriptImage* image, const char* nameSpace, const char* name,
                                 ScriptClass* parent, int32_t instanceSize, ScriptClass* declaringClass = nullptr);
ScriptClass* ScriptRegisterValueType(ScriptImage* image, const char* nameSpace, const char* name,
                                     int32_t valueSize, ScriptClass* declaringClass = nullptr);
// Gives a registered class another base class; the override look-ups remembered before it are
// made again (a class's base decides which override its objects call).
void ScriptClassSetParent(ScriptClass* klass, ScriptClass* parent);
ScriptField* ScriptAddField(ScriptClass* klass, const char* name, ScriptType type, uint32_t flags, int32_t offset);
ScriptField* ScriptAddStaticField(ScriptClass* klass, const char* name, ScriptType type, uint32_t flags, void* address);
ScriptMethod* ScriptAddMethod(ScriptClass* klass, const char* name, std::vector<ScriptType> params,
                              ScriptType returnType, uint32_t flags, ScriptInvoker invoker);
// The type of a field or parameter holding an instance of klass.
ScriptType ScriptTypeOf(ScriptClass* klass);

// Raw factory and destructor for a C++ class derived from ScriptObject: the object is built with
// T's constructor over zeroed memory (so members must be trivially initialisable) and destroyed
// with T's destructor, which releases its ScriptRef members.
template<class T>
void ScriptBindNativeClass(ScriptClass* klass)
{
    static_assert(sizeof(T) >= sizeof(ScriptObject));
    klass->instanceSize = int32_t(sizeof(T));
    klass->factory = [](ScriptClass* k) -> ScriptObject* {
        void* memory = ScriptAllocateObjectMemory(sizeof(T));
        T* object = new (memory) T();
        object->m_Class = k;
        object->m_CountAndFlags.store(1, std::memory_order_relaxed);
        return object;
    };
    klass->destroy = [](ScriptObject* o) { static_cast<T*>(o)->~T(); };
}

// ---- Start and stop ---------------------------------------------------------------------------
using ScriptInternalCall = const void*;
void ScriptAddInternalCall(const char* fullName, ScriptInternalCall function);
// The same, keeping the native's kinds text (ScriptInternalCallKinds.h) under its address, so that
// a call site's own kinds can be held against it; ScriptGetInternalCallKinds gives it back (null
// for a native registered without one).
void ScriptAddInternalCall(const char* fullName, ScriptInternalCall function, const char* kinds);
const char* ScriptGetInternalCallKinds(ScriptInternalCall function);
ScriptInternalCall ScriptLookupInternalCall(const char* fullName);
// Resolution as script code performs it: the name as given ("Ns.Class::Method(System.Int32)"),
// then, when absent and the name has a parameter list, the name before its first "(".
ScriptInternalCall ScriptResolveInternalCall(const char* fullName);
void ScriptSetUnhandledExceptionPolicy(int policy);
void ScriptSetCommandLine(int argc, const char* const* argv);
void ScriptSetDirectories(const char* configDirectory, const char* dataDirectory);
ScriptDomain* ScriptRuntimeStart(const char* rootDomainName);
void ScriptRuntimeShutdown();
bool ScriptRuntimeIsStarted();
// Forces a collection. Acyclic garbage is already gone with its last reference; this frees the
// objects that only reference each other: every reference count not explained by the registered
// reference fields of other objects (handles, statics, the native side's ScriptRefs) is a root,
// and what no root reaches is finalized, its weak handles cleared, and freed. Returns the freed
// slots of the handle table to use. Main thread, while no other thread changes script objects.
void CollectScriptGarbage();
// The objects the collector tracks (every live object whose class has reference fields).
size_t ScriptTrackedObjectCount();

// ---- Domain, assemblies, images ---------------------------------------------------------------
ScriptDomain* ScriptDomainGet();
ScriptAssembly* ScriptDomainAssemblyOpen(ScriptDomain* domain, const char* fileName); // null when missing
ScriptImage* ScriptAssemblyGetImage(ScriptAssembly* assembly);
ScriptImage* ScriptGetCorlib();
ScriptImage* ScriptClassGetImage(ScriptClass* klass);

// ---- Classes -----------------------------------------------------------------------------------
// name may be "Outer/Inner" for a nested class; null when missing.
ScriptClass* ScriptClassFromName(ScriptImage* image, const char* nameSpace, const char* name);
ScriptClass* ScriptClassGetNested(ScriptClass* klass, const char* name);
ScriptField* ScriptClassGetField(ScriptClass* klass, const char* name);      // searches base classes
ScriptMethod* ScriptClassGetMethod(ScriptClass* klass, const char* name, int paramCount); // -1: any
bool ScriptClassIsSubclassOf(const ScriptClass* klass, const ScriptClass* parent, bool checkInterfaces);
bool ScriptClassIsInterface(const ScriptClass* klass);
bool ScriptClassIsAbstract(const ScriptClass* klass);
bool ScriptClassIsInflated(const ScriptClass* klass);
bool ScriptClassHasAttribute(const ScriptClass* klass, const ScriptClass* attribute);
const char* ScriptClassGetAssemblyName(const ScriptClass* klass);
int32_t ScriptClassValueSize(const ScriptClass* klass);   // the unboxed size of a value type
int32_t ScriptClassElementSize(const ScriptClass* klass); // size of one array element of klass
ScriptClass* ScriptArrayClassOf(ScriptClass* elementClass);
// A method that is an open generic definition, and one that is an instantiation of one.
bool ScriptMethodIsGeneric(const ScriptMethod* method);
bool ScriptMethodIsInflated(const ScriptMethod* method);
// The generic method definition instantiated with arguments, made once and cached (not added to
// its class's method list); null when method is not a generic definition.
ScriptMethod* ScriptMethodInflate(ScriptMethod* definition, const std::vector<ScriptClass*>& arguments);
// The generic class definition instantiated with arguments, made once and cached.
ScriptClass* ScriptClassInflate(ScriptClass* definition, const std::vector<ScriptClass*>& arguments);
ScriptTypeObject* ScriptClassGetTypeObject(ScriptClass* klass);
ScriptClass* ScriptTypeObjectGetClass(const ScriptObject* typeObject);
bool ScriptFieldHasAttribute(const ScriptField* field, const ScriptClass* attribute);
// Printable name ("System.Collections.Generic.List`1<System.Int32>", "Outer/Inner", "T[]");
// release it with ScriptFree.
char* ScriptTypeGetName(ScriptType type);
void ScriptFree(void* memory);

// ---- Objects -------------------------------------------------------------------------------------
// Two-phase construction: allocation runs the raw factory only (null when it raises);
// ScriptRuntimeObjectInit runs the registered parameterless ".ctor" and returns its exception.
ScriptRef<ScriptObject> ScriptObjectNew(ScriptClass* klass);
ScriptRef<ScriptException> ScriptRuntimeObjectInit(ScriptObject* object);
ScriptRef<ScriptObject> ScriptValueBox(ScriptClass* valueClass, const void* value);
void* ScriptObjectUnbox(ScriptObject* box); // the value at +16
ScriptMethod* ScriptObjectGetVirtualMethod(ScriptObject* object, ScriptMethod* method);

// ---- Stack frames --------------------------------------------------------------------------------
// The managed frames of a thread: every invocation through the runtime records its method for its
// duration; script code may record a frame of its own with a file and line. Innermost on top.
struct ScriptFrameScope
{
    explicit ScriptFrameScope(ScriptMethod* frameMethod, const char* frameFile = nullptr, int32_t frameLine = 0)
        : method(frameMethod), file(frameFile), line(frameLine), previous(s_Top)
    {
        s_Top = this;
    }
    ~ScriptFrameScope() { s_Top = previous; }
    ScriptFrameScope(const ScriptFrameScope&) = delete;
    ScriptFrameScope& operator=(const ScriptFrameScope&) = delete;

    ScriptMethod* method;
    const char* file;
    int32_t line;
    ScriptFrameScope* previous;
    static inline thread_local ScriptFrameScope* s_Top = nullptr;
};

struct ScriptStackFrame
{
    ScriptMethod* method = nullptr; // null for a frame without a method
    std::string file;               // empty when unknown
    int32_t line = 0;
};
// The calling thread's frames, innermost first, without the innermost skip ones.
std::vector<ScriptStackFrame> ScriptGetStackFrames(int skip);

// ---- Invocation ----------------------------------------------------------------------------------
// Runs the method; a raised managed exception lands in *exception (the result is then null).
// exception may be null when the caller does not want it.
ScriptRef<ScriptObject> ScriptRuntimeInvoke(ScriptMethod* method, void* target, void** args,
                                            ScriptRef<ScriptException>* exception);

// Runs a parameterless method for its effect only (the per-frame calls), exactly as
// ScriptRuntimeInvoke with no arguments and the result dropped; a method with a plain entry is
// called through it directly.
void ScriptRuntimeInvokeFailed(ScriptMethod* method, std::exception_ptr failure, ScriptRef<ScriptException>* exception);
[[gnu::always_inline]] inline void ScriptRuntimeInvokeForEffect(ScriptMethod* method, void* target, ScriptRef<ScriptException>* exception)
{
    if (method == nullptr || method->plainCall == nullptr || target == nullptr)
    {
        ScriptRuntimeInvoke(method, target, nullptr, exception);
        return;
    }
    if (exception)
        exception->Reset();
    ScriptFrameScope frame(method);
    try
    {
        method->plainCall(target);
    }
    catch (...)
    {
        ScriptRuntimeInvokeFailed(method, std::current_exception(), exception);
    }
}

// Runs a parameterless method returning a bool, exactly as ScriptRuntimeInvoke with no arguments
// and the result unboxed (false when it raised or returned nothing); a method with a plain bool
// entry is called through it directly, so no box is made and freed.
[[gnu::always_inline]] inline bool ScriptRuntimeInvokeBool(ScriptMethod* method, void* target, ScriptRef<ScriptException>* exception)
{
    if (method == nullptr || method->plainBoolCall == nullptr || target == nullptr)
    {
        ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(method, target, nullptr, exception);
        return result && *static_cast<const uint8_t*>(ScriptObjectUnbox(result.Get())) != 0;
    }
    if (exception)
        exception->Reset();
    ScriptFrameScope frame(method);
    try
    {
        return method->plainBoolCall(target);
    }
    catch (...)
    {
        ScriptRuntimeInvokeFailed(method, std::current_exception(), exception);
        return false;
    }
}

// The same with the arguments as managed objects, one per parameter: a value-type parameter
// takes the boxed value's contents, a reference parameter the object itself. A count that does
// not match the method's parameters, or a box of the wrong class, raises System.ArgumentException.
ScriptRef<ScriptObject> ScriptRuntimeInvokeConvertArgs(ScriptMethod* method, void* target, ScriptObject** args,
                                                       int argCount, ScriptRef<ScriptException>* exception);

// ---- Strings and arrays --------------------------------------------------------------------------
ScriptRef<ScriptString> ScriptStringNew(const char* utf8);
ScriptRef<ScriptString> ScriptStringNewLen(const char* utf8, size_t byteLength);
ScriptRef<ScriptString> ScriptStringNewUtf16(const char16_t* chars, size_t length);
std::string ScriptStringToUtf8(const ScriptString* string);
ScriptRef<ScriptArray> ScriptArrayNew(ScriptClass* elementClass, size_t length);
size_t ScriptArrayLength(const ScriptArray* array);
void* ScriptArrayElementAddress(ScriptArray* array, size_t elementSize, size_t index);

// ---- Exceptions ----------------------------------------------------------------------------------
ScriptRef<ScriptException> ScriptExceptionFromName(ScriptImage* image, const char* nameSpace,
                                                    const char* name, const char* message);
ScriptRef<ScriptException> ScriptArgumentNullException(const char* parameterName);
[[noreturn]] void ScriptRaise(ScriptRef<ScriptException> exception);

// ---- Handles -------------------------------------------------------------------------------------
// 0 is no handle. A weak handle keeps nothing alive; its target reads null once the object's
// last strong reference is gone.
uint32_t ScriptHandleNew(ScriptObject* object, bool pinned);
uint32_t ScriptHandleNewWeak(ScriptObject* object);
ScriptRef<ScriptObject> ScriptHandleGetTarget(uint32_t handle);
void ScriptHandleFree(uint32_t handle);
size_t ScriptHandleCountInUse();

// ---- Threads -------------------------------------------------------------------------------------
ScriptThread* ScriptThreadCurrent();          // null when the calling thread is not attached
ScriptThread* ScriptThreadAttach(ScriptDomain* domain);
void ScriptThreadDetach(ScriptThread* thread);

// ---- Reachability pass ---------------------------------------------------------------------------
// Reports every object reachable from the roots (handle targets) and the statics whose class
// derives from the filter class (every object when null), once each.
using ScriptReachabilityCallback = void (*)(ScriptObject* object, void* userData);
void ScriptReachabilityBegin(ScriptClass* filter, ScriptReachabilityCallback callback, void* userData);
void ScriptReachabilityFromRoots();
void ScriptReachabilityFromStatics();
// Walks from every object held by a reference that no registered field of a script object
// explains (a handle, a ScriptRef in native code or on a native stack, a coroutine's frame), less
// the holds listed: a holder the caller's own pass judges (an engine object's handle on its
// wrapper) is no reason for its target to live. A listed object is examined even when it is not
// tracked (an object without reference fields is not).
struct ScriptReachabilityHold
{
    ScriptObject* object;
    uint32_t count;
};
void ScriptReachabilityFromHeldObjects(const ScriptReachabilityHold* discounted, size_t count);
// Walks from one object.
void ScriptReachabilityFromObject(ScriptObject* root);
void ScriptReachabilityEnd();

// ---- The core library's classes --------------------------------------------------------------------
struct ScriptCorlibClasses
{
    ScriptClass* object; ScriptClass* valueType; ScriptClass* enumClass; ScriptClass* string; ScriptClass* array;
    ScriptClass* type; ScriptClass* voidClass; ScriptClass* boolean; ScriptClass* charClass;
    ScriptClass* sbyte; ScriptClass* byte; ScriptClass* int16; ScriptClass* uint16; ScriptClass* int32;
    ScriptClass* uint32; ScriptClass* int64; ScriptClass* uint64; ScriptClass* single; ScriptClass* doubleClass;
    ScriptClass* intPtr; ScriptClass* uintPtr; ScriptClass* attribute; ScriptClass* delegate; ScriptClass* multicastDelegate;
    ScriptClass* exception; ScriptClass* systemException; ScriptClass* nullReferenceException;
    ScriptClass* argumentException; ScriptClass* argumentNullException; ScriptClass* invalidOperationException;
    ScriptClass* indexOutOfRangeException; ScriptClass* invalidCastException;
    ScriptClass* ienumerator; ScriptClass* ienumerable; ScriptClass* idisposable;
    ScriptClass* list; ScriptClass* dictionary;
    ScriptClass* missingMethodException; ScriptClass* formatException; ScriptClass* argumentOutOfRangeException;
    ScriptClass* unhandledExceptionEventArgs; ScriptClass* unhandledExceptionEventHandler;
};
const ScriptCorlibClasses& ScriptGetCorlibClasses();

// ---- Exceptions with inner exceptions --------------------------------------------------------------
// A new exception of the class with the message and inner exception (either may be null).
ScriptRef<ScriptException> ScriptExceptionNew(ScriptClass* exceptionClass, const char* message, ScriptException* inner);
// "Namespace.Class" of an exception (its type's full name).
std::string ScriptExceptionTypeName(const ScriptException* exception);

// ---- Delegates -------------------------------------------------------------------------------------
// A delegate object: one target (null for a static method) and method, or, for a combination,
// the single delegates in invocation order. Target and method of a combination are its last
// member's.
struct ScriptDelegate : ScriptObject
{
    ScriptRef<ScriptObject> m_Target;     // +16
    ScriptMethod* m_Method;               // +24
    ScriptRef<ScriptArray> m_Invocations; // +32: null for a single delegate
};
// A delegate type: a sealed class below System.MulticastDelegate whose "Invoke" has the
// signature. The registered Invoke runs the delegate. A name already registered gives that class.
ScriptClass* ScriptRegisterDelegateType(ScriptImage* image, const char* nameSpace, const char* name,
                                        std::vector<ScriptType> params, ScriptType returnType,
                                        ScriptClass* declaringClass = nullptr);
// The instantiation of a generic delegate type definition whose Invoke takes the type arguments
// in order (made once and cached).
ScriptClass* ScriptInflateDelegateType(ScriptClass* definition, const std::vector<ScriptClass*>& arguments);
bool ScriptClassIsDelegate(const ScriptClass* klass);
// The delegate type's Invoke (its signature).
ScriptMethod* ScriptDelegateTypeInvokeMethod(ScriptClass* delegateType);
// A new delegate of the type bound to the target and method. Raises System.ArgumentNullException
// for a missing method, System.ArgumentException for an instance method without a target and for
// a method whose parameters do not fit the type (each delegate parameter must be the method's
// parameter class or derive from it; the result likewise the other way).
ScriptRef<ScriptDelegate> ScriptDelegateCreate(ScriptClass* delegateType, ScriptObject* target, ScriptMethod* method);
// The combination a then b (either may be null; null when both are).
ScriptRef<ScriptDelegate> ScriptDelegateCombine(ScriptDelegate* a, ScriptDelegate* b);
// source without the last occurrence of value's invocation list (null when nothing remains).
ScriptRef<ScriptDelegate> ScriptDelegateRemove(ScriptDelegate* source, ScriptDelegate* value);
// Runs every member in order with the arguments (as ScriptRuntimeInvoke takes them); the first
// exception ends the run and is raised. Returns the last member's result.
ScriptRef<ScriptObject> ScriptDelegateInvoke(ScriptDelegate* delegate, void** args);
size_t ScriptDelegateInvocationCount(const ScriptDelegate* delegate);
// Member i of the invocation list (the delegate itself for a single one).
ScriptDelegate* ScriptDelegateInvocationAt(ScriptDelegate* delegate, size_t index);

// ---- Unhandled exceptions ----------------------------------------------------------------------------
// The domain's unhandled-exception event: handlers of System.UnhandledExceptionEventHandler
// (sender, UnhandledExceptionEventArgs: ExceptionObject at +16, IsTerminating at +24). The first
// handler added also hooks std::terminate: a script exception that nothing caught on any thread
// (out of a thread's function, out of main, through a noexcept function) is reported to the
// handlers before the process ends as it would have.
void ScriptDomainAddUnhandledExceptionHandler(ScriptDelegate* handler);
void ScriptDomainRemoveUnhandledExceptionHandler(ScriptDelegate* handler);
// An exception that left the top level of script code on this thread: runs the event's handlers
// (exceptions they raise are dropped); returns whether any handler ran.
bool ScriptReportUnhandledException(ScriptObject* exception);
// The engine's own watcher of unhandled exceptions (null: none): called on the reporting thread
// with each exception reported, before the event's handlers and whether or not there are any.
// Setting one hooks std::terminate as the first handler does.
void ScriptSetUnhandledExceptionObserver(void (*observer)(ScriptObject* exception));

// ---- Reflection ----------------------------------------------------------------------------------------
// Adds an attribute instance (its arguments in its fields) to the class; its class joins
// klass->attributes.
void ScriptClassAddCustomAttribute(ScriptClass* klass, ScriptObject* attribute);
// The attributes of attributeClass (or derived) on the class, and with inherit on its base classes
// after its own, as a new array of attributeClass. An attribute listed by class alone gets an
// instance without arguments.
ScriptRef<ScriptArray> ScriptClassGetCustomAttributes(ScriptClass* klass, ScriptClass* attributeClass, bool inherit);
// The same for a field: an attribute instance added to it, and the field's own attributes of
// attributeClass (or derived), those listed by class alone as instances without arguments.
void ScriptFieldAddCustomAttribute(ScriptField* field, ScriptObject* attribute);
ScriptRef<ScriptArray> ScriptFieldGetCustomAttributes(ScriptField* field, ScriptClass* attributeClass);
// The runtime's default binder over the class's own instance methods (public and non-public) named
// name with as many parameters as arguments: the method whose parameter classes are exactly the
// argument classes, else the first whose parameters accept them (the class itself, a base class,
// an implemented interface, or System.Object, which takes any value). Null when none.
ScriptMethod* ScriptClassBindInstanceMethod(ScriptClass* klass, const char* name, const std::vector<ScriptClass*>& argumentClasses);
// Boolean, Char, the integer types, IntPtr, UIntPtr, Single and Double.
bool ScriptClassIsPrimitive(const ScriptClass* klass);
// "Namespace.Outer+Inner" (nested classes joined by "+").
std::string ScriptClassGetFullName(const ScriptClass* klass);
// The full name, a comma and blank, the assembly name and ", Version=0.0.0.0, Culture=neutral,
// PublicKeyToken=null".
std::string ScriptClassGetAssemblyQualifiedName(const ScriptClass* klass);
// The class a type name names: "Namespace.Name" or "Namespace.Outer+Inner", optionally followed by
// ", AssemblyName" and further parts. Without an assembly part the core library is searched.
ScriptClass* ScriptClassFromQualifiedName(const char* typeName);

// ---- Text ----------------------------------------------------------------------------------------------
// Object.ToString: a string itself, a boxed number in the default invariant form (format, when
// given, as a standard numeric format such as "F1"), an object through its class's
// parameterless "ToString" when it has one, else its type's full name. Null gives null.
ScriptRef<ScriptString> ScriptObjectToString(ScriptObject* object, const char* format = nullptr);
// Composite formatting (String.Format): "{index[,alignment][:format]}", "{{" and "}}" for braces.
// A malformed format or an index outside the arguments raises System.FormatException.
ScriptRef<ScriptString> ScriptStringFormat(const ScriptString* format, ScriptObject* const* args, size_t count);
