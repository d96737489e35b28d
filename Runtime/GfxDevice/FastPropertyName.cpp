#include "Runtime/GfxDevice/FastPropertyName.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/ScopedSpinLock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <map>

namespace fastpropertyname_detail
{
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct Registry
{
    std::map<const char*, int32_t, NameLess> map;
    dynamic_array<const char*> names{ kMemShader }; // plain index -> the map's key copy
    int32_t nextIndex = 0;
    ReadWriteSpinLock lock;
};

// Requests made during static construction: the handles of the names the program's statics
// hold. Plain data in a fixed table, so it is usable before any constructor of this file has run
// and needs no allocation. It is kept after the registry starts: a process may clean the registry
// up and start it again (the tests and tools start the engine more than once), and each start
// resolves these handles again, or they would keep indices of the registry that was freed.
struct PendingEntry
{
    int32_t* handle;
    const char* name;
};
constexpr size_t kMaxPending = 4096; // the program names well over 500 this way
PendingEntry s_Pending[kMaxPending];
size_t s_PendingCount = 0;
// Requests past the fixed table (a program that names many before any registry exists, such as a
// fuzz target without the memory manager) wait in the system heap; they are kept like the rest.
std::vector<PendingEntry>* s_PendingOverflow = nullptr;
// How many requests the statics made before the registry first existed: those are resolved at
// every start. Requests made later while no registry exists (between a clean-up and the next
// start) are resolved at that next start only: their handles need not outlive it.
size_t s_StaticPendingCount = 0;
bool s_EverStarted = false;

std::atomic<Registry*> s_Registry{ nullptr };
SpinLockWord s_CreationLock{ 0 };

const char* const kNonInit = "<noninit>";

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 16, kMemShader, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(copy, name, length);
    return copy;
}

void Enqueue(int32_t* handle, const char* name)
{
    if (s_PendingCount == kMaxPending)
    {
        if (s_PendingOverflow == nullptr)
            s_PendingOverflow = new std::vector<PendingEntry>();
        s_PendingOverflow->push_back(PendingEntry{ handle, name });
        return;
    }
    s_Pending[s_PendingCount++] = PendingEntry{ handle, name };
}

// Steps of Init: "<noninit>", the map, the device's built-in tables, then a new plain index.
void Resolve(Registry& r, int32_t& handle, const char* name)
{
    handle = -1;
    if (std::strcmp(name, kNonInit) == 0)
        return;
    {
        ReadSpinLockScope read(r.lock);
        auto it = r.map.find(name);
        if (it != r.map.end())
        {
            handle = it->second;
            return;
        }
    }
    int builtin = 0;
    int32_t tagged = -1;
    if (FindBuiltinVectorParam(name, &builtin))
        tagged = static_cast<int32_t>(FastPropertyName::kBuiltinVectorTag | static_cast<uint32_t>(builtin));
    else if (FindBuiltinMatrixParam(name, &builtin))
        tagged = static_cast<int32_t>(FastPropertyName::kBuiltinMatrixTag | static_cast<uint32_t>(builtin));
    else if (FindBuiltinTextureParam(name, &builtin))
        tagged = static_cast<int32_t>(FastPropertyName::kBuiltinTextureTag | static_cast<uint32_t>(builtin));
    char* copy = CopyName(name);
    WriteSpinLockScope write(r.lock);
    auto inserted = r.map.emplace(copy, tagged != -1 ? tagged : r.nextIndex);
    if (!inserted.second)
    {
        // Another thread registered the name between the lookup and the write lock.
        handle = inserted.first->second;
        FreeMemory(copy, kMemShader);
        return;
    }
    handle = inserted.first->second;
    if (tagged == -1)
    {
        r.nextIndex++;
        r.names.push_back(copy);
    }
}

Registry* GetOrCreateRegistry()
{
    Registry* r = s_Registry.load(std::memory_order_acquire);
    if (r != nullptr || !GetMemoryManager().IsActive())
        return r;
    InitializePropertyNameRegistry();
    return s_Registry.load(std::memory_order_acquire);
}

StaticInitCleanupRegistration s_Registration([](void*) { InitializePropertyNameRegistry(); }, [](void*) { CleanupPropertyNameRegistry(); }, 0);
} // namespace fastpropertyname_detail

void FastPropertyName::Init(const char* name)
{
    using namespace fastpropertyname_detail;
    Registry* r = GetOrCreateRegistry();
    if (r == nullptr)
    {
        Enqueue(&index, name);
        return;
    }
    Resolve(*r, index, name);
}

FastPropertyName FastPropertyName::IndexOf(const char* name)
{
    FastPropertyName handle;
    handle.Init(name);
    return handle;
}

const char* FastPropertyName::GetName() const
{
    using namespace fastpropertyname_detail;
    if (index == -1)
        return kNonInit;
    const uint32_t tag = static_cast<uint32_t>(index) & kTagMask;
    if (tag == kBuiltinVectorTag)
        return GetBuiltinVectorName(BuiltinIndex());
    if (tag == kBuiltinMatrixTag)
        return GetBuiltinMatrixName(BuiltinIndex());
    if (tag == kBuiltinTextureTag)
        return GetBuiltinTextureName(BuiltinIndex());
    Registry* r = s_Registry.load(std::memory_order_acquire);
    if (r == nullptr)
        return kNonInit;
    ReadSpinLockScope read(r->lock);
    return static_cast<size_t>(index) < r->names.size() ? r->names[static_cast<size_t>(index)] : kNonInit;
}

uint32_t ComputePropertyNameHash(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text))) & 0x0FFFFFFFu;
}

FastPropertyName FindPropertyNameByHash(uint32_t hash)
{
    using namespace fastpropertyname_detail;
    Registry* r = s_Registry.load(std::memory_order_acquire);
    FastPropertyName found;
    if (r == nullptr)
        return found;
    ReadSpinLockScope read(r->lock);
    for (const auto& entry : r->map)
        if (ComputePropertyNameHash(entry.first) == hash)
            found.index = entry.second;
    return found;
}

void InitializePropertyNameRegistry()
{
    using namespace fastpropertyname_detail;
    ScopedSpinLock creation(s_CreationLock);
    if (s_Registry.load(std::memory_order_acquire) != nullptr)
        return;
    InitBuiltinParamNames();
    Registry* r = ORVEX_NEW(Registry, kMemShader)();
    int32_t empty = -1;
    Resolve(*r, empty, "");
    s_Registry.store(r, std::memory_order_release);
    // Every handle queued before the registry first existed, in the order of the requests, at
    // every start of the registry; those queued since the last start, at this one only.
    for (size_t i = 0; i < s_PendingCount; ++i)
    {
        *s_Pending[i].handle = -1;
        Resolve(*r, *s_Pending[i].handle, s_Pending[i].name);
    }
    if (s_PendingOverflow != nullptr)
        for (PendingEntry& entry : *s_PendingOverflow)
        {
            *entry.handle = -1;
            Resolve(*r, *entry.handle, entry.name);
        }
    if (!s_EverStarted)
    {
        s_EverStarted = true;
        s_StaticPendingCount = s_PendingCount;
        if (s_PendingOverflow != nullptr)
            s_StaticPendingCount = kMaxPending + s_PendingOverflow->size();
    }
    if (s_StaticPendingCount <= kMaxPending)
    {
        s_PendingCount = s_StaticPendingCount;
        delete s_PendingOverflow;
        s_PendingOverflow = nullptr;
    }
    else
        s_PendingOverflow->resize(s_StaticPendingCount - kMaxPending);
}

void CleanupPropertyNameRegistry()
{
    using namespace fastpropertyname_detail;
    ScopedSpinLock creation(s_CreationLock);
    Registry* r = s_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (r == nullptr)
        return;
    for (const auto& entry : r->map)
        FreeMemory(const_cast<char*>(entry.first), kMemShader);
    ORVEX_DELETE(r, kMemShader);
    CleanupBuiltinParamNames();
}

int32_t GetPropertyNameCount()
{
    using namespace fastpropertyname_detail;
    Registry* r = s_Registry.load(std::memory_order_acquire);
    if (r == nullptr)
        return 0;
    ReadSpinLockScope read(r->lock);
    return static_cast<int32_t>(r->names.size());
}
