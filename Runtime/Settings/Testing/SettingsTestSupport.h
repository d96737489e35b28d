// Test helpers for the settings managers. The object-model tests of this test program
// register stand-in classes under some manager names and class IDs, so the real managers
// are recorded in a registry of their own here: that gives them their names, sizes and
// factories without touching the process-wide registry.
#pragma once

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/Settings.h"

#include <cstring>

inline void EnsureSettingsClasses()
{
    EnsureObjectModel();
    static TypeRegistry* s_Registry = nullptr;
    if (s_Registry != nullptr)
        return;
    s_Registry = new TypeRegistry();
    RegisterObjectClass<PlayerSettings>("PlayerSettings", PlayerSettings::kClassID, ObjectClassOptions(), s_Registry);
    RegisterObjectClass<BuildSettings>("BuildSettings", BuildSettings::kClassID, ObjectClassOptions(), s_Registry);
    PlayerSettings::InitializeClass();
}

template<class T>
T* MakeSettingsObject()
{
    EnsureSettingsClasses();
    return static_cast<T*>(Object::Produce(T::GetTypeStatic()));
}

// Writes the object and reads the bytes back into a fresh one, as the manager loader does
// (read, then the consistency check and the awake step).
template<class T>
T* StreamedCopy(T& source, bool awake = true)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    if (!WriteObjectToVector(source, data, 0))
        return nullptr;
    T* copy = MakeSettingsObject<T>();
    ReadObjectFromVector(*copy, data, 0);
    copy->CheckConsistency();
    if (awake)
        copy->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return copy;
}

// ReadObjectSafe, but naming the class by its own record (the objects made here have no
// type index in the process-wide registry, and renames are looked up by class name).
template<class T>
void SafeReadWithTree(T& object, const TypeTree& tree, dynamic_array<uint8_t>& data)
{
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    BlockStreamReader& stream = transfer.SetupRead(tree.Root(), 0, data.size(), 0, object.GetMemoryLabel());
    stream.Init(reader, 0, data.size());
    object.ResetToDefaults();
    if (transfer.BeginTransfer("Base", T::GetTypeStatic()->className, nullptr, true) != 0)
    {
        object.TransferSafeRead(transfer);
        transfer.EndTransfer();
    }
}

// Reads the source's bytes through a type tree in which one field is renamed (older data).
template<class T>
T* SafeCopyWithRenamedField(T& source, const char* field, const char* oldName)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(source, data, 0);
    TypeTree tree;
    GenerateTypeTree(source, tree, 0);
    for (TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), field) == 0)
            tree.SetNodeString(node.m_NameStrOffset, oldName);
    T* copy = MakeSettingsObject<T>();
    SafeReadWithTree(*copy, tree, data);
    copy->CheckConsistency();
    return copy;
}
