/*
 * Runs start-up and shutdown callbacks from a fixed table, and builds lazily created globals on
 * top of it. A holder registers itself as the user data of its entry, which lets the initialiser
 * pass create its object and the cleanup pass destroy and free it. The initialiser pass sorts the
 * table in place and the cleanup pass walks it backwards as it then stands, so entries added after
 * the sort are cleaned up first, whatever their order. The table is not locked; creation through
 * GetOrCreate is.
 */
#include "Runtime/Core/StaticInitialize.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace staticinit_detail
{
// constinit makes the build fail if the registry ever stops being constant-initialised, which
// registrations from static constructors depend on.
constinit StaticInitRegistry s_Registry;

void CopyName(char (&destination)[StaticLazyGlobalBase::kNameLength], const char* source)
{
    // strncpy writes no NUL when the source fills the array, so the last byte is set afterwards: a
    // name of 36 characters keeps its first 31.
    std::strncpy(destination, source != nullptr ? source : "", StaticLazyGlobalBase::kNameLength);
    destination[StaticLazyGlobalBase::kNameLength - 1] = '\0';
}
}

StaticInitRegistry& GetStaticInitRegistry()
{
    return staticinit_detail::s_Registry;
}

void StaticInitRegistry::Register(void* userData, StaticInitCleanupFunction initialize, StaticInitCleanupFunction cleanup, int32_t order)
{
    if (m_Count >= kMaxEntries)
    {
        // Runs before main as a rule: the console is all there is.
        std::fputs("Static initialisation table is full; raise StaticInitRegistry::kMaxEntries.\n", stderr);
        std::exit(-1);
    }
    m_Entries[m_Count++] = Entry{ order, userData, initialize, cleanup, false };
}

void StaticInitRegistry::ExecuteInitializers()
{
    // Insertion sort: allocation-free (this runs while the memory manager may still be
    // starting) and cheap for a table of a few hundred entries. Equal orders keep their
    // registration order.
    for (int32_t i = 1; i < m_Count; ++i)
    {
        // The whole entry moves, its ran flag included, so a later pass can sort again without
        // running an initialiser twice. Orders 5, -1, 5 become -1, 5, 5, with the first 5 still
        // ahead of the second.
        Entry entry = m_Entries[i];
        int32_t j = i - 1;
        while (j >= 0 && m_Entries[j].order > entry.order)
        {
            m_Entries[j + 1] = m_Entries[j];
            --j;
        }
        m_Entries[j + 1] = entry;
    }

    // m_Count is read again after every call: entries appended by an initialiser run in
    // this same walk.
    for (int32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize == nullptr || entry.ran)
            continue;
        // Set before the call, so that a pass started from inside the initialiser skips this
        // entry.
        entry.ran = true;
        StaticInitCleanupFunction initialize = entry.initialize;
        void* userData = entry.userData;
        initialize(userData);
    }
}

void StaticInitRegistry::ExecuteCleanups()
{
    // The ran flag is not consulted and no entry is removed: a cleanup also runs when its
    // initialiser never did, and runs again on a second call, so it has to cope with both. Entries
    // that a cleanup registers lie past the starting index and are not visited.
    for (int32_t i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup(m_Entries[i].userData);
    }
}

void RegisterStaticInitCleanup(void* userData, StaticInitCleanupFunction initialize, StaticInitCleanupFunction cleanup, int32_t order)
{
    staticinit_detail::s_Registry.Register(userData, initialize, cleanup, order);
}

void ExecuteStaticInitializers()
{
    staticinit_detail::s_Registry.ExecuteInitializers();
}

void ExecuteStaticCleanups()
{
    staticinit_detail::s_Registry.ExecuteCleanups();
}

StaticLazyGlobalBase::StaticLazyGlobalBase(MemLabelIdentifier label, uint32_t alignment, uint32_t size, const char* name,
                                           const char* areaName, StaticLazyGlobalMode mode, int32_t order,
                                           ConstructFunction construct, DestructFunction destruct, StaticInitRegistry& registry)
    : m_Object(nullptr)
    , m_Label(label)
    , m_Alignment(alignment)
    , m_Size(size)
    , m_Construct(construct)
    , m_Destruct(destruct)
{
    staticinit_detail::CopyName(m_Name, name);
    staticinit_detail::CopyName(m_AreaName, areaName);
    // Created before it is registered: entries that the object's constructor adds to the same
    // registry come earlier in the table, and with equal orders their cleanups run after this one.
    if (mode == kStaticLazyGlobalImmediate)
        Create();
    registry.Register(this, mode == kStaticLazyGlobalDeferred ? &StaticInitialize : nullptr, &StaticCleanup, order);
}

void StaticLazyGlobalBase::Create()
{
    // Alignments below 16 are raised to 16; 64 stays 64.
    void* memory = AllocateMemory(m_Size, m_Alignment < 16 ? 16 : m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    // m_Object stays null until the constructor has returned, so a constructor must not reach its
    // own holder: the recursive lock would let it in and creation would start again.
    m_Object.store(m_Construct(memory), std::memory_order_release);
}

void* StaticLazyGlobalBase::GetOrCreate()
{
    // The acquire load pairs with the release store in Create, so a thread that sees the pointer
    // also sees the finished object, without taking the lock.
    void* object = m_Object.load(std::memory_order_acquire);
    if (object != nullptr)
        return object;
    // Recursive: a constructor may reach another global that is not created yet.
    static std::recursive_mutex s_CreateLock;
    std::lock_guard<std::recursive_mutex> lock(s_CreateLock);
    // Checked again, since another thread may have created the object while this one waited.
    // Relaxed is enough here because the lock gives the ordering.
    if (m_Object.load(std::memory_order_relaxed) == nullptr)
        Create();
    return m_Object.load(std::memory_order_relaxed);
}

void StaticLazyGlobalBase::StaticInitialize(void* self)
{
    static_cast<StaticLazyGlobalBase*>(self)->GetOrCreate();
}

void StaticLazyGlobalBase::StaticCleanup(void* self)
{
    StaticLazyGlobalBase* global = static_cast<StaticLazyGlobalBase*>(self);
    // Swapping in null makes a second cleanup return early. A later GetOrCreate would build a new
    // object, which stays until cleanups run again.
    void* object = global->m_Object.exchange(nullptr, std::memory_order_acq_rel);
    if (object == nullptr)
        return;
    global->m_Destruct(object);
    FreeMemory(object, global->m_Label);
}
