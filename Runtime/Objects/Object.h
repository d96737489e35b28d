// Object: the base of every engine object (game objects, components, assets, managers).
// Gives each object its instance ID, a flag word (memory label, hide flags, persistent bit,
// runtime type index), per-object event callbacks and the cached script object. Every live
// object with an ID is in the process-wide InstanceIDMap, guarded by the object-map lock
// (recursive, held across destructors). PPtr<T> is a reference by instance ID.
// Creation, activation and destruction run on the main thread; the map lock serves others.
#pragma once

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Objects/ScriptObjectInterface.h"

#include <cstdint>
#include <new>
#include <type_traits>

class Object;

// The per-class transfer back ends of the serialization library; declared here so that the
// six transfer operations of every object class have their parameter types.
namespace transfer
{
class StreamedWrite;
class StreamedRead;
class StreamedReadSwapped;
class RemapPPtr;
class TypeTree;
class SafeRead;
} // namespace transfer

class NonCopyable
{
public:
    NonCopyable() = default;
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// The script side's HideFlags values that mean something to the engine.
enum HideFlags : uint32_t
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSaveInEditor = 4,
    kNotEditable = 8,
    kDontSaveInBuild = 16,
    kDontUnloadUnusedAsset = 32,
    kDontAllowDestruction = 64,
    kHideAndDontSave = 61,
};

// Event kinds raised on objects; 2 is raised by the object model itself.
enum ObjectEventKind : int32_t
{
    kObjectEventDestroy = 2,
};

typedef void (*ObjectEventCallback)(void* userData, Object* object, int32_t eventKind);

struct ObjectEvent
{
    void* userData;
    ObjectEvent* next;
    ObjectEventCallback callback;
    int32_t refCount; // changed atomically
};

// AwakeAfterLoad modes the object model passes.
enum AwakeFromLoadMode : int32_t
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadThreaded = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
};

typedef DenseHashMap<int32_t, Object*> InstanceIDMap;

// Declares the type record of an object class; every object class says this once.
#define ORVEX_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                  \
public:                                                                                    \
    typedef BaseName Super;                                                                \
    static RuntimeTypeInfo s_Type;                                                         \
    static const RuntimeTypeInfo* GetTypeStatic() { return &s_Type; }                      \
    const RuntimeTypeInfo* GetRuntimeType() const override { return &s_Type; }

// Defines the record declared by ORVEX_DECLARE_OBJECT_CLASS (in one .cpp).
#define ORVEX_DEFINE_OBJECT_CLASS(ClassName) RuntimeTypeInfo ClassName::s_Type;

class Object : public NonCopyable
{
public:
    static constexpr uint32_t kMemLabelMask = 0x7FF;
    static constexpr int kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu << kHideFlagsShift;
    static constexpr uint32_t kCleanedUpBit = 1u << 11;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexMask = 0x7FFu << kTypeIndexShift;

    explicit Object(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    virtual ~Object();

    // Virtual operations, in slot order after the destructors.
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeAfterLoad(int32_t /*awakeMode*/) {}
    virtual void AwakeOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetFromContext() {}
    virtual const RuntimeTypeInfo* GetRuntimeType() const { return &s_Type; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* /*name*/) {}
    virtual bool QueryClassTrait() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual size_t GetExtraMemorySize() const { return 0; }
    virtual void SetCachedScriptObject(void* scriptObject);
    virtual bool HasVariableTypeTree() const { return false; }
    // The per-class field lists of the serialization library; Object has no fields.
    virtual void TransferStreamedWrite(transfer::StreamedWrite& /*transfer*/) {}
    virtual void TransferStreamedRead(transfer::StreamedRead& /*transfer*/) {}
    virtual void TransferRemapPPtr(transfer::RemapPPtr& /*transfer*/) {}
    virtual void TransferTypeTree(transfer::TypeTree& /*transfer*/) {}
    virtual void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& /*transfer*/) {}
    virtual void TransferSafeRead(transfer::SafeRead& /*transfer*/) {}
    // Kept for the slot order; does nothing, and no engine class overrides it.
    virtual void ReservedHook() {}

    static RuntimeTypeInfo s_Type;
    static const RuntimeTypeInfo* GetTypeStatic() { return &s_Type; }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    MemLabelIdentifier GetMemoryLabel() const { return static_cast<MemLabelIdentifier>(m_Flags & kMemLabelMask); }
    uint32_t GetHideFlags() const { return (m_Flags & kHideFlagsMask) >> kHideFlagsShift; }
    bool TestHideFlag(uint32_t flag) const { return (GetHideFlags() & flag) == flag; }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    // True once PrepareForDelete ran the object's clean-up. A destructor that repeats its
    // clean-up for objects freed without one (a failed load) skips the repeat then: it may run on
    // the deletion thread, where only the object's own memory may be touched.
    bool HasRunCleanupBeforeDestroy() const { return (m_Flags & kCleanedUpBit) != 0; }
    void SetPersistent(bool persistent) { m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit); }
    uint32_t GetRuntimeTypeIndex() const { return m_Flags >> kTypeIndexShift; }
    void SetRuntimeTypeIndex(uint32_t index) { m_Flags = (m_Flags & ~kTypeIndexMask) | ((index & 0x7FFu) << kTypeIndexShift); }
    uint32_t GetFlagWord() const { return m_Flags; }
    const char* GetTypeName() const;
    const ManagedObjectHandle& GetCachedScriptObjectHandle() const { return m_CachedScriptObject; }
    ObjectEvent* GetEventList() const { return m_EventIndex; }

    // Is this object a T or derived from T (one compare on the flag word).
    bool IsDerivedFrom(const RuntimeTypeInfo* type) const { return IsDerivedFromIndex(GetRuntimeTypeIndex(), type); }
    template<class T>
    bool Is() const { return IsDerivedFrom(T::GetTypeStatic()); }

    // Creation of an object of a registered type (null for abstract or unknown types).
    static Object* CreateOfType(const RuntimeTypeInfo* type, int32_t instanceID, MemLabelIdentifier label, ObjectCreationMode mode);
    // The same; the name later code uses.
    static Object* Produce(const RuntimeTypeInfo* type, int32_t instanceID = 0, MemLabelIdentifier label = kMemBaseObject,
                           ObjectCreationMode mode = kCreateObjectDefault)
    {
        return CreateOfType(type, instanceID, label, mode);
    }
    template<class T>
    static T* Produce(int32_t instanceID = 0, MemLabelIdentifier label = kMemBaseObject, ObjectCreationMode mode = kCreateObjectDefault)
    {
        return static_cast<T*>(CreateOfType(T::GetTypeStatic(), instanceID, label, mode));
    }

    static void AssignNewInstanceID(Object* object);
    static void AssignNewInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);         // caller holds the lock
    static void RegisterInstanceIDLocked(Object* object);   // takes the lock
    static void RegisterInstanceIDWithType(Object* object); // stores the type index first; caller holds the lock

    static void PrepareForDelete(Object* object); // caller holds the lock
    static void DestroyAndFree(Object* object);
    static void DestroyByInstanceID(int32_t instanceID);
    static void DeleteRegistered(Object* object);
    static void DeleteRegisteredNoLock(Object* object);
    static void DeleteUnregistered(Object* object);

    static Object* IDToPointer(int32_t instanceID); // map lookup only, no lock
    static void FindObjectsOfType(const RuntimeTypeInfo* type, dynamic_array<Object*>& output, bool sort = false);
    static void FindInstanceIDsOfType(const RuntimeTypeInfo* type, dynamic_array<int32_t>& output, bool sort = false);

    static void AddEvent(Object* object, ObjectEventCallback callback, void* userData);
    static void RemoveEvent(Object* object, ObjectEventCallback callback, void* userData);
    static bool HasEvent(const Object* object, ObjectEventCallback callback, const void* userData);
    static void InvokeEvent(Object* object, int32_t eventKind);

protected:
    // Sets the hide-flag bits directly (overriders that pass flags on call it).
    void StoreHideFlags(uint32_t flags) { m_Flags = (m_Flags & ~kHideFlagsMask) | ((flags & 0x7Fu) << kHideFlagsShift); }

private:
    int32_t m_InstanceID;
    uint32_t m_Flags;
    ObjectEvent* m_EventIndex;
    ManagedObjectHandle m_CachedScriptObject;
};

// Byte offset of the instance ID in every object (script code reads the ID there).
int32_t GetOffsetOfInstanceIDInCPlusPlusObject();

// The object-map lock: one recursive mutex for the whole process.
void LockObjectMap();
void UnlockObjectMap();
struct AutoLockObjectMap
{
    AutoLockObjectMap() { LockObjectMap(); }
    ~AutoLockObjectMap() { UnlockObjectMap(); }
    AutoLockObjectMap(const AutoLockObjectMap&) = delete;
    AutoLockObjectMap& operator=(const AutoLockObjectMap&) = delete;
};

InstanceIDMap& GetInstanceIDMap();
int32_t NewInstanceID();
bool IsWorldPlaying();
bool IsObjectAvailable(int32_t instanceID);
void ZeroLiveInstanceIDs(int32_t* instanceIDs, int32_t count);
void InstanceIDToFileIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID);
int32_t FileIdentifierToInstanceID(int32_t fileID, int64_t pathID);

// PPtr dereference without the type: null for 0, the map, then the persistent manager for
// positive IDs.
Object* DereferenceInstanceID(int32_t instanceID);
Object* InstanceIDToObjectThreadSafe(int32_t instanceID, uint32_t flags);
Object* InstanceIDToObjectForRead(int32_t instanceID, bool threaded);

// The process-wide immediate-destruction guard (bit 0 set: forbidden).
uint32_t SetImmediateDestroyForbidden(uint32_t value);
uint32_t IsImmediateDestroyForbidden();

// Creates the registry (with Object's record), the instance-ID map and the event pool;
// runs from the static initialisation registry, and from any first use before it.
void InitializeObjectStatics();
void CleanupObjectStatics();

// The base-object manager: the instance-ID table every object with an ID is entered in. The
// static initialisation makes it with the registry, the engine's start-up without graphics makes
// it when an earlier clean-up freed it, and the engine's clean-up frees it once every object is
// gone (false, and the table kept, while an object is still in it). A first use with no table
// makes it again.
void CreateBaseObjectManager();
bool DestroyBaseObjectManager();
bool BaseObjectManagerExists();

// Type test and cast on an object pointer (null in, null out).
template<class T>
T* dynamic_pptr_cast(Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
template<class T>
const T* dynamic_pptr_cast(const Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<const T*>(object) : nullptr;
}

// A reference to an object of class T by instance ID.
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    static T* Dereference(int32_t instanceID) { return dynamic_pptr_cast<T>(DereferenceInstanceID(instanceID)); }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }
    // Resolves to a live (or loadable) object of the class.
    bool IsValid() const { return Dereference(m_InstanceID) != nullptr; }

    operator T*() const { return Dereference(m_InstanceID); }
    T* operator->() const { return Dereference(m_InstanceID); }
    T& operator*() const { return *Dereference(m_InstanceID); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

private:
    int32_t m_InstanceID;
};

// Factories for the registry: allocate under the label (16-byte aligned) and construct.
template<class T>
Object* ProduceObjectOfClass(MemLabelIdentifier label, ObjectCreationMode mode)
{
    constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
    void* memory = AllocateMemory(sizeof(T), alignment, label, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}
inline Object* ProduceAbstractObject(MemLabelIdentifier, ObjectCreationMode) { return nullptr; }

struct ObjectClassOptions
{
    const char* classNamespace = "";
    bool isAbstract = false;
    bool isSealed = false;
    ClassCallback initializeClass = nullptr;
    ClassCallback postInitializeClass = nullptr;
    ClassCallback cleanupClass = nullptr;
};

// Registers class T (declared with ORVEX_DECLARE_OBJECT_CLASS) with the process-wide
// registry, or with the given one: name, class ID, T::Super as base.
template<class T>
void RegisterObjectClass(const char* name, int32_t classID, const ObjectClassOptions& options = ObjectClassOptions(),
                         TypeRegistry* registry = nullptr)
{
    TypeRegistration registration;
    registration.type.base = T::Super::GetTypeStatic();
    registration.type.className = name;
    registration.type.classNamespace = options.classNamespace;
    registration.type.persistentTypeID = classID;
    registration.type.size = static_cast<int32_t>(sizeof(T));
    registration.type.isAbstract = options.isAbstract;
    registration.type.isSealed = options.isSealed;
    if constexpr (std::is_abstract_v<T>)
        registration.type.factory = &ProduceAbstractObject;
    else
        registration.type.factory = options.isAbstract ? &ProduceAbstractObject : &ProduceObjectOfClass<T>;
    registration.destination = &T::s_Type;
    registration.initializeClass = options.initializeClass;
    registration.postInitializeClass = options.postInitializeClass;
    registration.cleanupClass = options.cleanupClass;
    (registry != nullptr ? *registry : GetTypeRegistry()).AddType(registration);
}

// EditorExtension: the common base of game objects, components and named objects; adds
// nothing at run time.
class EditorExtension : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    explicit EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
};
