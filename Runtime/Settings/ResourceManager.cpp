/*
 * Keeps two sorted arrays, the path map by key bytes and the dependency list by object ID, and
 * answers lookups by binary search. Insertions find their place with the same comparisons, so the
 * order holds without sorting again; the sort functions restore it after a load.
 * PreloadDependencies follows the dependency list twice, asking GetClassOfUnloadedObject in the
 * first walk which objects are scripts. Pointers handed out by lookups point into the arrays and
 * are good until the next insertion.
 */
#include "Runtime/Settings/ResourceManager.h"

#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

ORVEX_DEFINE_OBJECT_CLASS(ResourceManager)

namespace resourcemanager_detail
{
// Class ID of script assets: the first preload pass loads only these.
constexpr int32_t kMonoScriptClassID = 115;

// Byte-wise, a shorter key before a longer one with the same prefix.
bool KeyLess(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    // memcmp is skipped for an empty prefix, since an empty view may hold a null pointer. Bytes
    // compare as unsigned, so "ab" comes before "abc" and UTF-8 bytes from 0x80 up come after
    // ASCII.
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
}

const RuntimeTypeInfo* QueryPersistentManager(int32_t instanceID)
{
    if (PersistentManager* manager = dynamic_cast<PersistentManager*>(GetPersistentManagerInterface()))
        return manager->GetTypeOfInstanceID(instanceID);
    return nullptr;
}

// Never null: the setter replaces null with the default, so the query is called unchecked.
UnloadedObjectClassQuery s_ClassQuery = &QueryPersistentManager;
} // namespace resourcemanager_detail

ResourceManager::ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Container(kMemResource), m_DependentAssets(kMemResource)
{
}

ResourceManager::~ResourceManager()
{
    m_Container.clear_dealloc();
    m_DependentAssets.clear_dealloc();
}

core::string ToLowerResourcePath(std::string_view path)
{
    core::string lowered(path.data(), path.size());
    for (size_t i = 0; i < lowered.size(); ++i)
        if (lowered[i] >= 'A' && lowered[i] <= 'Z')
            lowered[i] = char(lowered[i] - 'A' + 'a');
    return lowered;
}

// Keys are ordered as stored and not lowered here, so a loaded key has to be lower-case already
// for GetPathRange to find it.
void ResourceManager::SortContainer()
{
    // Stable: entries under one key keep their stored order.
    std::stable_sort(m_Container.begin(), m_Container.end(), [](const ResourcePathEntry& a, const ResourcePathEntry& b) {
        return resourcemanager_detail::KeyLess(a.first.view(), b.first.view());
    });
}

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
                         return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                     });
}

ResourceManager::PathRange ResourceManager::GetPathRange(std::string_view path) const
{
    using resourcemanager_detail::KeyLess;
    const core::string key = ToLowerResourcePath(path);
    const ResourcePathEntry* begin = m_Container.begin();
    const ResourcePathEntry* end = m_Container.end();
    const ResourcePathEntry* first = std::lower_bound(begin, end, key, [](const ResourcePathEntry& entry, const core::string& wanted) {
        return KeyLess(entry.first.view(), wanted.view());
    });
    // With keys a, b, b, c the path "B" gives the two middle entries. A path without entries gives
    // an empty range at the place where it would be inserted.
    const ResourcePathEntry* last = std::upper_bound(first, end, key, [](const core::string& wanted, const ResourcePathEntry& entry) {
        return KeyLess(wanted.view(), entry.first.view());
    });
    return PathRange(first, last);
}

void ResourceManager::AddResource(std::string_view path, PPtr<Object> object)
{
    ResourcePathEntry entry;
    entry.first = ToLowerResourcePath(path);
    entry.second = object;
    const ResourcePathEntry* at = GetPathRange(entry.first.view()).second;
    m_Container.insert(m_Container.begin() + (at - m_Container.begin()), entry);
}

void ResourceManager::SetDependencies(PPtr<Object> object, const dynamic_array<PPtr<Object>>& dependencies)
{
    ResourceManager_Dependency* found = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), object.GetInstanceID(),
        [](const ResourceManager_Dependency& entry, int32_t id) { return entry.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object != object)
    {
        ResourceManager_Dependency entry;
        entry.m_Object = object;
        // The insertion may move the array, so found is taken from its result and not kept from
        // the search.
        found = m_DependentAssets.insert(found, entry);
    }
    found->m_Dependencies.assign(dependencies.begin(), dependencies.end());
}

const ResourceManager_Dependency* ResourceManager::FindDependencies(int32_t instanceID) const
{
    const ResourceManager_Dependency* found = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& entry, int32_t id) { return entry.m_Object.GetInstanceID() < id; });
    // The search stops at the first ID not below the wanted one: with entries 10 and 30, asking
    // for 20 lands on 30, hence the second test.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return found;
}

// The start object itself is not dereferenced unless a cycle leads back to it: with A needing B
// and B needing A, B is handled and then A. The frames hold pointers into m_DependentAssets, so
// that list must not change while the walk runs.
void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    // Depth first with an explicit stack: a long dependency chain must not exhaust the
    // thread's stack. The order is that of the recursive walk: each dependency is handled,
    // then its own dependencies, before the next one.
    struct Frame
    {
        const ResourceManager_Dependency* entry;
        size_t next;
    };
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool scriptsOnly = pass == 0;
        // Fresh for each pass: IDs left over from the script pass would stop the second one at the
        // start object.
        std::unordered_set<int32_t> visited;
        dynamic_array<Frame> stack(kMemTempAlloc);
        auto visit = [&](int32_t id) {
            if (visited.count(id) != 0)
                return;
            const ResourceManager_Dependency* entry = FindDependencies(id);
            if (entry == nullptr)
                return; // not added: an ID without an entry is looked up again when met again
            visited.insert(id);
            stack.push_back(Frame{ entry, 0 });
        };
        visit(instanceID);
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next == frame.entry->m_Dependencies.size())
            {
                stack.pop_back();
                continue;
            }
            const int32_t dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
            if (scriptsOnly)
            {
                // Asked without loading the object. An unknown class is left to the second pass,
                // and the walk still goes on through non-script objects, since scripts may lie
                // behind them.
                const RuntimeTypeInfo* type = GetClassOfUnloadedObject(dependency);
                if (type != nullptr && type->persistentTypeID == resourcemanager_detail::kMonoScriptClassID)
                    DereferenceInstanceID(dependency);
            }
            else
            {
                DereferenceInstanceID(dependency); // one that cannot be loaded is skipped
            }
            visit(dependency); // may grow the stack: frame is not used after this
        }
    }
}

ResourceManager& GetResourceManager()
{
    return *static_cast<ResourceManager*>(GetGameManager(kResourceManagerSlot));
}

ResourceManager* FindResourceManager()
{
    return dynamic_pptr_cast<ResourceManager>(FindGameManager(kResourceManagerSlot));
}

void SetUnloadedObjectClassQuery(UnloadedObjectClassQuery query)
{
    resourcemanager_detail::s_ClassQuery = query != nullptr ? query : &resourcemanager_detail::QueryPersistentManager;
}

const RuntimeTypeInfo* GetClassOfUnloadedObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    {
        // The lock covers both the lookup and the use of the pointer. The block ends before the
        // query below, which therefore runs without this lock.
        AutoLockObjectMap lock;
        if (Object* object = Object::IDToPointer(instanceID))
            return object->GetRuntimeType();
    }
    return resourcemanager_detail::s_ClassQuery(instanceID);
}

void RegisterResourceManagerClass()
{
    RegisterObjectClass<ResourceManager>("ResourceManager", ResourceManager::kClassID, ObjectClassOptions{ .isSealed = true });
}
