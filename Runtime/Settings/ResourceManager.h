// ResourceManager: the global game manager (slot 12, class 147) holding the assets script
// code loads by path: an ordered multimap from the lower-case path to the object, and for
// every such object the objects it depends on, so that a load by path brings them in too,
// script assets before everything else. Filled from the global managers file; main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

// One entry of the path map.
struct ResourcePathEntry
{
    core::string first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies{ kMemResource };

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 147;
    static constexpr int kSerializeVersion = 1;

    // The path map is a sorted array: keys byte-wise ascending, equal keys in insertion
    // order, which is what an ordered multimap gives and binary-searches as well.
    typedef dynamic_array<ResourcePathEntry> Container;
    typedef std::pair<const ResourcePathEntry*, const ResourcePathEntry*> PathRange;

    explicit ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ResourceManager() override;

    bool QueryClassTrait() const override { return true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // The entries whose key equals the path with ASCII A-Z lowered (backslashes are the
    // caller's: the script load turns them into slashes first).
    PathRange GetPathRange(std::string_view path) const;
    // Adds an entry under the lower-cased path, after the entries already under it.
    void AddResource(std::string_view path, PPtr<Object> object);
    // Sets what the object depends on (the list is kept sorted by object).
    void SetDependencies(PPtr<Object> object, const dynamic_array<PPtr<Object>>& dependencies);
    // The dependency entry of the instance ID, or null.
    const ResourceManager_Dependency* FindDependencies(int32_t instanceID) const;
    // Loads the closure of what the object depends on: every script asset of it first,
    // then everything else, depth first in stored order. A cycle is visited once per pass.
    void PreloadDependencies(int32_t instanceID);

    const Container& GetContainer() const { return m_Container; }
    const dynamic_array<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

private:
    void SortContainer();
    void SortDependentAssets();

    Container m_Container;
    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
};

// The manager at slot 12 (it must exist), or null while none is loaded.
ResourceManager& GetResourceManager();
ResourceManager* FindResourceManager();

// The class of an object without loading it: the object in memory, else the class the
// persistent manager records for it. The default asks the serialization library's persistent
// manager when it is the installed one; a program with its own installs its query here.
typedef const RuntimeTypeInfo* (*UnloadedObjectClassQuery)(int32_t instanceID);
void SetUnloadedObjectClassQuery(UnloadedObjectClassQuery query);
const RuntimeTypeInfo* GetClassOfUnloadedObject(int32_t instanceID);

// ASCII A-Z lowered; every other byte kept.
core::string ToLowerResourcePath(std::string_view path);

void RegisterResourceManagerClass();

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    if (transfer.IsReading())
        m_Container.clear();
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        transfer.Transfer(m_Container, "m_Container"); // the remapper visits references only
    else
        transfer.TransferSTLStyleArray(m_Container, "m_Container", "map");
    if (transfer.IsReading())
        SortContainer();
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortDependentAssets();
}
