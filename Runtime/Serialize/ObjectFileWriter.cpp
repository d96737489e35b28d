/*
 * Collects objects and the identifiers their references are to be stored under, then serializes
 * them into one file image. While Write gathers the objects' data, a reference table stands in as
 * the installed persistent manager, so that it, and not the real manager, says how a reference is
 * stored. The mappings therefore have to be complete before Write is called, and the added objects
 * have to stay alive until then.
 */
#include "Runtime/Serialize/ObjectFileWriter.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace objectfilewriter_detail
{
// Answers the writer's reference questions from the writer's table while it writes, and
// passes every other question to the manager that was installed.
class ReferenceTable : public PersistentManagerInterface
{
public:
    ReferenceTable(PersistentManagerInterface* next, const std::map<int32_t, std::pair<int32_t, int64_t>>& targets)
        : m_Next(next), m_Targets(targets)
    {
    }
    Object* FindOrLoadObject(int32_t id) override { return m_Next != nullptr ? m_Next->FindOrLoadObject(id) : nullptr; }
    Object* FindObjectThreaded(int32_t id) override { return m_Next != nullptr ? m_Next->FindObjectThreaded(id) : nullptr; }
    Object* FindObjectBeingLoaded(int32_t id) override { return m_Next != nullptr ? m_Next->FindObjectBeingLoaded(id) : nullptr; }
    bool IsObjectLoadable(int32_t id) override { return m_Next != nullptr && m_Next->IsObjectLoadable(id); }
    bool IsInstanceIDInLoadedFile(int32_t id) override { return m_Next != nullptr && m_Next->IsInstanceIDInLoadedFile(id); }
    void ObjectGoingAway(int32_t id, bool destroyed) override
    {
        if (m_Next != nullptr)
            m_Next->ObjectGoingAway(id, destroyed);
    }
    // Not passed on to m_Next even when the ID is unmapped, since that manager would not answer
    // for the file being written here. An unmapped ID becomes (0, 0), the null reference; with 12
    // mapped to {1, 5}, a reference to 12 is stored as file 1, identifier 5.
    void InstanceIDToFileIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        auto it = m_Targets.find(instanceID);
        fileID = it != m_Targets.end() ? it->second.first : 0;
        pathID = it != m_Targets.end() ? it->second.second : 0;
    }
    int32_t FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) override
    {
        return m_Next != nullptr ? m_Next->FileIdentifierToInstanceID(fileID, pathID) : 0;
    }
    int32_t GetPersistentInstanceID(const char* path, int64_t local) override
    {
        return m_Next != nullptr ? m_Next->GetPersistentInstanceID(path, local) : 0;
    }
    void LoadObjects(const int32_t* ids, int32_t count) override
    {
        if (m_Next != nullptr)
            m_Next->LoadObjects(ids, count);
    }
    int32_t LoadFileCompletely(const char* path) override { return m_Next != nullptr ? m_Next->LoadFileCompletely(path) : 1; }
    bool GetPreloadDataAssetInstanceIDs(Object* o, int32_t** ids, int32_t* count) override
    {
        return m_Next != nullptr && m_Next->GetPreloadDataAssetInstanceIDs(o, ids, count);
    }

private:
    PersistentManagerInterface* m_Next;
    const std::map<int32_t, std::pair<int32_t, int64_t>>& m_Targets;
};
} // namespace objectfilewriter_detail

// Keeps a bare pointer and takes no ownership. Adding an object twice lists it twice, while
// references to it use the identifier given last.
void ObjectFileWriter::AddObject(Object& object, int64_t localIdentifier)
{
    m_Objects.emplace_back(&object, localIdentifier);
    m_Targets[object.GetInstanceID()] = Target{ 0, localIdentifier };
}

void ObjectFileWriter::MapExternalObject(int32_t instanceID, int32_t externalIndex, int64_t localIdentifier)
{
    m_Targets[instanceID] = Target{ externalIndex, localIdentifier };
}

void ObjectFileWriter::AddExternal(const char* path)
{
    FileIdentifier external;
    external.path = path;
    m_Writer.AddExternal(external);
}

void ObjectFileWriter::Write(dynamic_array<uint8_t>& out)
{
    std::map<int32_t, std::pair<int32_t, int64_t>> targets;
    for (const auto& t : m_Targets)
        targets[t.first] = std::make_pair(t.second.fileID, t.second.pathID);
    PersistentManagerInterface* previous = GetPersistentManagerInterface();
    // Holds the map by reference, so targets has to outlive the table.
    objectfilewriter_detail::ReferenceTable table(previous, targets);
    SetPersistentManagerInterface(&table);
    for (const auto& entry : m_Objects)
    {
        Object& object = *entry.first;
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(object, tree, 0);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        WriteObjectToVector(object, data, kTransferFileReferences);
        m_Writer.AddObjectData(entry.second, object.GetRuntimeType()->persistentTypeID, &tree, data.data(), data.size());
    }
    // The table lives on this stack frame, so the earlier manager has to be back before the
    // function ends; the objects' data has been handed to m_Writer by now.
    SetPersistentManagerInterface(previous);
    m_Writer.Write(out);
}
