// The type registry: one RuntimeTypeInfo record per engine class (and per non-object value
// type named by messages), found by persistent class ID or by name, numbered at start-up so
// that every class and its descendants occupy one contiguous index range: "is a T" is one
// subtraction and one unsigned compare. Filled and frozen on the main thread at start-up;
// lookups afterwards take no lock; placeholder records are made from any thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ReadWriteLock.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

class Object;

// How an object is made: 0 registers it under the object-map lock, 2 registers it without
// the lock (the caller holds it or runs alone), any other value is a loading thread (an
// object given an ID is not registered).
enum ObjectCreationMode : int32_t
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,
    kCreateObjectDefaultNoLock = 2,
};

typedef Object* (*ObjectFactory)(MemLabelIdentifier label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;
constexpr int32_t kMaxRuntimeTypes = 1024;

struct RuntimeTypeInfo
{
    const RuntimeTypeInfo* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* className = "";
    const char* classNamespace = "";
    int32_t persistentTypeID = -1;
    int32_t size = 0;
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    uint32_t descendantCount = 0;
    bool isAbstract = false;
    bool isSealed = false;       // the first further class flag, set by some registrations
    bool isRuntimeFlagged = false; // the second, set through TypeRegistry::SetRuntimeClassFlag
    bool isExcluded = false;     // takes part in neither numbering nor the name lookup
    void* reserved[2] = { nullptr, nullptr };

    // Derived from (or equal to) other: one unsigned subtraction and compare.
    bool IsDerivedFrom(const RuntimeTypeInfo* other) const
    {
        return other != nullptr && runtimeTypeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
    bool HasValidRuntimeTypeIndex() const { return runtimeTypeIndex != kRuntimeTypeIndexUnassigned; }
    const char* GetName() const { return className; }
};

inline bool IsDerivedFromIndex(uint32_t index, const RuntimeTypeInfo* type)
{
    return type != nullptr && index - type->runtimeTypeIndex < type->descendantCount;
}

struct TypeRegistration
{
    RuntimeTypeInfo type;
    RuntimeTypeInfo* destination = nullptr; // the class's own static record
    ClassCallback initializeClass = nullptr;
    ClassCallback postInitializeClass = nullptr;
    ClassCallback cleanupClass = nullptr;
};

// The runtime type count and room for the record pointers by runtime type index.
struct RuntimeTypeArray
{
    uint32_t count = 0;
    const RuntimeTypeInfo* types[kMaxRuntimeTypes] = {};
};
RuntimeTypeArray& GetRuntimeTypes();

class TypeRegistry
{
public:
    // The process-wide registry uses the process-wide runtime type array; a standalone
    // registry (tests, tools) numbers into its own.
    explicit TypeRegistry(RuntimeTypeArray* runtimeTypes = nullptr);
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    void AddType(const TypeRegistration& registration);
    void InitializeRuntimeTypes();

    RuntimeTypeInfo* FindTypeByClassID(int32_t classID) const;
    RuntimeTypeInfo* FindTypeByName(const char* name, bool ignoreCase = false) const;
    // A placeholder record for a class ID no class of this build registers; never null,
    // the same record for every call with one ID. Any thread.
    const RuntimeTypeInfo* GetUnregisteredType(int32_t classID);
    // Appends type and all its descendants in index order; onlyConcrete skips abstract ones.
    void FindAllDerivedClasses(const RuntimeTypeInfo* type, dynamic_array<const RuntimeTypeInfo*>& output, bool onlyConcrete) const;

    void InitializeAllClasses() const;
    void PostInitializeAllClasses() const;
    void CleanupAllClasses() const;
    void SetRuntimeClassFlag(int32_t classID);

    int32_t GetHighestClassID() const { return m_HighestClassID; }
    // The error of every registration that reused a class ID already taken, in order. Each
    // is logged as it happens; the list lets a caller that started up under a log capture
    // still see them.
    const std::vector<core::string>& GetClassIDConflicts() const { return m_ClassIDConflicts; }
    uint32_t GetRuntimeTypeCount() const { return m_RuntimeTypes->count; }
    const RuntimeTypeInfo* GetRuntimeTypeByIndex(uint32_t index) const
    {
        return index < m_RuntimeTypes->count ? m_RuntimeTypes->types[index] : nullptr;
    }
    const RuntimeTypeArray& GetRuntimeTypeArray() const { return *m_RuntimeTypes; }

    struct ClassCallbacks
    {
        ClassCallback initializeClass = nullptr;
        ClassCallback postInitializeClass = nullptr;
        ClassCallback cleanupClass = nullptr;
    };

    // Name keys: equal when the same pointer, or both non-null and equal as C strings.
    struct NameHash
    {
        size_t operator()(const char* name) const;
    };
    struct NameEqual
    {
        bool operator()(const char* a, const char* b) const { return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0); }
    };

private:
    int32_t m_HighestClassID = 0;
    std::vector<core::string> m_ClassIDConflicts;
    RuntimeTypeArray* m_RuntimeTypes;
    RuntimeTypeArray* m_OwnedRuntimeTypes = nullptr;
    std::map<int32_t, ClassCallbacks> m_ClassCallbacks;
    DenseHashMap<const char*, RuntimeTypeInfo*, NameHash, NameEqual> m_NameMap;
    DenseHashMap<int32_t, RuntimeTypeInfo*> m_ClassIDMap;
    ReadWriteLock m_PlaceholderLock;
    DenseHashMap<int32_t, RuntimeTypeInfo*> m_PlaceholderMap;
};

// The process-wide registry: created (with Object's record) by the object system's static
// initialisation entry, or by the first use.
TypeRegistry& GetTypeRegistry();

// FNV-1a over the bytes of a name.
uint32_t HashTypeName(const char* name);

// The built-in non-object types that messages name as parameter types.
void RegisterBuiltinTypes(TypeRegistry& registry);
// Every engine class: the built-in types, this library's classes, then each registration
// function handed in by the libraries above (in the order they were added). Once.
void RegisterAllClasses();
// Libraries above the object model hand in the functions that register their classes; they
// run inside RegisterAllClasses, in the order added, each once however often it is handed in
// (a registration function may hand in those its classes stand on instead of calling them).
typedef void (*ClassRegistrationFunction)();
void AddClassRegistrationFunction(ClassRegistrationFunction function);

// Records of the built-in non-object types (valid after RegisterBuiltinTypes).
namespace BuiltinTypes
{
extern RuntimeTypeInfo Int, Bool, Float, Void, Polygon2D, Vector3f, AudioMixerLiveUpdateBool, AudioMixerLiveUpdateFloat,
    Collision, Collision2D, MonoObject, RootMotionData;
}
