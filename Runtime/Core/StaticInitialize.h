// Static initialisation registry: static registration objects enter (initialise, cleanup,
// order) triples into a fixed table while the program image is set up; the engine runs the
// initialisers in order at start-up and the cleanups in reverse at shutdown.
// Main thread only (before other engine threads exist, and after they stopped); not locked.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <atomic>
#include <cstdint>

typedef void (*StaticInitCleanupFunction)(void* userData);

class StaticInitRegistry
{
public:
    static constexpr int32_t kMaxEntries = 400;

    struct Entry
    {
        int32_t order = 0;
        void* userData = nullptr;
        StaticInitCleanupFunction initialize = nullptr;
        StaticInitCleanupFunction cleanup = nullptr;
        bool ran = false;
    };

    // constexpr so the process-wide table is ready before any static constructor runs,
    // whatever the order of the program's translation units.
    constexpr StaticInitRegistry() : m_Entries(), m_Count(0) {}

    // A full table stops the process with exit status -1: a lost initialiser or cleanup
    // would fail much later and far from the cause.
    void Register(void* userData, StaticInitCleanupFunction initialize, StaticInitCleanupFunction cleanup, int32_t order);
    void ExecuteInitializers();
    void ExecuteCleanups();

    int32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(int32_t index) const { return m_Entries[index]; }

private:
    Entry m_Entries[kMaxEntries];
    int32_t m_Count;
};

StaticInitRegistry& GetStaticInitRegistry();

void RegisterStaticInitCleanup(void* userData, StaticInitCleanupFunction initialize, StaticInitCleanupFunction cleanup, int32_t order);
void ExecuteStaticInitializers();
void ExecuteStaticCleanups();

class StaticInitCleanupRegistration
{
public:
    StaticInitCleanupRegistration(StaticInitCleanupFunction initialize, StaticInitCleanupFunction cleanup, int32_t order, void* userData = nullptr)
    {
        RegisterStaticInitCleanup(userData, initialize, cleanup, order);
    }
};

// How a StaticLazyGlobal gets its object.
enum StaticLazyGlobalMode
{
    kStaticLazyGlobalImmediate = 0,    // allocated when the holder is constructed
    kStaticLazyGlobalDeferred = 1,     // allocated by the static initialisation pass
    kStaticLazyGlobalOnFirstAccess = 2 // allocated by the first Get
};

// A named process-wide object allocated through the registry; its cleanup destroys it,
// frees it under the holder's label and clears the pointer. The names only describe the
// object for diagnostics.
class StaticLazyGlobalBase
{
public:
    static constexpr int kNameLength = 32;

    const char* GetName() const { return m_Name; }
    const char* GetAreaName() const { return m_AreaName; }
    MemLabelIdentifier GetLabel() const { return m_Label; }
    uint32_t GetAlignment() const { return m_Alignment; }
    bool IsCreated() const { return m_Object.load(std::memory_order_acquire) != nullptr; }

protected:
    typedef void* (*ConstructFunction)(void* memory);
    typedef void (*DestructFunction)(void* object);

    StaticLazyGlobalBase(MemLabelIdentifier label, uint32_t alignment, uint32_t size, const char* name, const char* areaName,
                         StaticLazyGlobalMode mode, int32_t order, ConstructFunction construct, DestructFunction destruct,
                         StaticInitRegistry& registry);

    void* GetOrCreate();
    void Create();

    static void StaticInitialize(void* self);
    static void StaticCleanup(void* self);

    // Published with release order: a first access may come from several threads at once
    // (render jobs), and only one of them creates the object.
    std::atomic<void*> m_Object;
    MemLabelIdentifier m_Label;
    uint32_t m_Alignment;
    char m_Name[kNameLength];
    char m_AreaName[kNameLength];
    uint32_t m_Size;
    ConstructFunction m_Construct;
    DestructFunction m_Destruct;
};

template<class T>
class StaticLazyGlobal : public StaticLazyGlobalBase
{
public:
    StaticLazyGlobal(MemLabelIdentifier label, uint32_t alignment, const char* name, const char* areaName,
                     StaticLazyGlobalMode mode, int32_t order = 0, StaticInitRegistry& registry = GetStaticInitRegistry())
        : StaticLazyGlobalBase(label, alignment, sizeof(T), name, areaName, mode, order, &Construct, &Destruct, registry)
    {
    }

    // Creates the object when it does not exist yet (in every mode, so a use before the
    // initialisation pass still finds an object).
    T& Get() { return *static_cast<T*>(GetOrCreate()); }
    T* operator->() { return &Get(); }
    T& operator*() { return Get(); }

private:
    static void* Construct(void* memory) { return new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
};
