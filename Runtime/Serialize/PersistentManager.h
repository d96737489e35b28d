// PersistentManager: owns every serialized file the engine has opened and is the only way a
// stored object comes into memory. Keeps the registry of file paths (global file indices),
// the mapping between (file index, local identifier) and instance IDs (the Remapper), and the
// activation queue of objects read on a loading thread that wait for the main thread.
// Stands on the serialized-file reader and the object model, which reaches it through
// PersistentManagerInterface. Main thread and the preload thread; lock order m_Mutex, then
// m_IntegrationMutex, then the object-map lock; m_PathsMutex is innermost.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class AwakeFromLoadQueue;
class Object;
class TypeTree;

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(int32_t file, int64_t local) : serializedFileIndex(file), localIdentifierInFile(local) {}
    bool operator<(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex != o.serializedFileIndex ? serializedFileIndex < o.serializedFileIndex
                                                            : localIdentifierInFile < o.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
};

struct ThreadedAwakeData
{
    int32_t instanceID = 0;
    const TypeTree* oldType = nullptr;
    Object* object = nullptr;
    bool safeLoaded = false;
    bool completedThreadAwake = false;
    bool loadStarted = false;
};

typedef void (*ObjectLoadedCallback)(Object* object, void* userData);

// What the batch loaders update: the caller adds its item count to totalItems beforehand.
struct LoadProgress
{
    float* progress = nullptr;
    float progressScale = 1.0f;
    float totalItems = 0.0f;
    float doneItems = 0.0f;
    dynamic_array<std::pair<ObjectLoadedCallback, void*>> objectLoadedCallbacks{ kMemSerialization };

    void ItemDone();
    void ObjectLoaded(Object* object) const;
};

// Instance IDs of persistent objects: positive even numbers, and one contiguous active range
// for the file being loaded as a scene (IDs computed, not stored).
class Remapper
{
public:
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const;
    int32_t GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier);
    void Remove(int32_t instanceID);
    void Clear();

    std::map<SerializedObjectIdentifier, int32_t> m_SerializedObjectIdentifierToInstanceID;
    std::map<int32_t, SerializedObjectIdentifier> m_InstanceIDToSerializedObjectIdentifier;
    int32_t m_HighestMappedInstanceID = 0;
    int32_t m_ActiveNameSpaceFirst = 0;
    int32_t m_ActiveNameSpaceLast = 0;
    int32_t m_ActiveNameSpaceFile = -1;
};

class PersistentManager : public PersistentManagerInterface
{
public:
    struct StreamEntry
    {
        SerializedFile* stream = nullptr;
        int64_t highestLocalIdentifier = 0;
        dynamic_array<int64_t>* destroyedLocalIdentifiers = nullptr;
        int32_t loadError = 0;
        // The label objects read from this file get (the scene loader sets its own).
        MemLabelIdentifier objectLabel = kMemBaseObject;
    };

    PersistentManager();
    ~PersistentManager() override;

    // Path registry (the caller holds m_Mutex).
    virtual int32_t InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) = 0;
    virtual int32_t InsertPathNameInternal(const char* path, bool create) = 0;
    virtual core::string PathIDToPathNameInternal(int32_t index) const = 0;
    virtual FileIdentifier PathIDToFileIdentifierInternal(int32_t index) const = 0;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Identifiers.
    int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier);
    void LocalSerializedObjectIdentifierToInstanceID(int32_t fileIndex, const LocalSerializedObjectIdentifier& local, int32_t& out);
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, int32_t& out);
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& out);
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out);
    Remapper& GetRemapper() { return m_Remapper; }
    int32_t GetLoadingFileIndex() const { return m_LoadingFileIndex; }

    // Loading.
    Object* LoadObject(int32_t instanceID);
    Object* PreallocateObject(int32_t instanceID);
    void LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress& progress, bool sortByFile);
    int32_t LoadFileCompletelyThreaded(const char* path, int64_t* localIDs, int32_t* instanceIDs, int32_t count,
                                       bool preallocateIDs, LoadProgress& progress);
    int32_t LoadFileCompletely(const char* path) override;
    void LoadRemainingPreallocatedObjects();
    void IntegrateAllThreadedObjects();
    void ExtractAwakeQueue(const int32_t* instanceIDs, int32_t count, AwakeFromLoadQueue& queue);
    void ExportActivationOrder(dynamic_array<int32_t>& idQueue);
    // Entered with m_IntegrationMutex held; always releases it.
    Object* GetFromActivationQueue(int32_t instanceID);
    Object* FindInActivationQueue(int32_t instanceID, bool completedOnly);
    bool TryLockIntegration() { return m_IntegrationMutex.TryLock(); }
    void LockIntegration() { m_IntegrationMutex.Lock(); }
    size_t GetActivationQueueSize();

    // Streams.
    bool LoadExternalStream(const char* name, const char* location, uint32_t options, size_t baseOffset, int64_t explicitSize);
    void UnloadStream(const char* path, bool freeDestroyedList);
    void UnloadNonDirtyStreams();
    bool IsStreamLoaded(const char* path);
    bool HasLoadedStream(const char* path);
    SerializedFile* GetSerializedFile(const char* path);
    // Maps a file name (matched without regard to ASCII case) to where it lies; a relative target
    // lies below the file system's current directory.
    void SetPathRemap(const char* path, const char* target);
    // The target a name is mapped to with SetPathRemap; false for a name that is not mapped. Any
    // thread (the audio kit's file hooks ask from the kit's threads).
    bool GetRemappedPath(const char* path, core::string& target) const;
    core::string GetLoadErrorMessage(const char* path);
    // The label objects read from the file get from now on.
    void SetObjectMemoryLabel(const char* path, MemLabelIdentifier label);

    // Identity.
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode);
    bool ForgetFileMappings(const char* path);
    void GetLoadedInstanceIDsOfFile(const char* path, std::set<int32_t>& out);
    bool ReloadFromDisk(Object& object);

    // Lookups.
    const RuntimeTypeInfo* GetTypeOfInstanceID(int32_t instanceID);
    const RuntimeTypeInfo* GetTypeFromPathAndLocalID(const char* path, int64_t localIdentifier);
    void GetTypesOfInstanceIDs(const dynamic_array<int32_t>& ids, dynamic_array<const RuntimeTypeInfo*>& types);
    void GetTypesAndIdentifiersOfInstanceIDs(const dynamic_array<int32_t>& ids, dynamic_array<const RuntimeTypeInfo*>& types,
                                             dynamic_array<SerializedObjectIdentifier>& identifiers);
    void GetAllFileIDs(const char* path, dynamic_array<int64_t>& out);
    void GetAllFileIDsAndTypes(const char* path, dynamic_array<int64_t>& ids, dynamic_array<const RuntimeTypeInfo*>& types);
    bool IsObjectAvailable(int32_t instanceID);

    // Inspection (tests and tools).
    size_t GetStreamCount() const { return m_Streams.size(); }
    const StreamEntry& GetStreamEntry(int32_t index) const { return m_Streams[index]; }

    // PersistentManagerInterface.
    Object* FindOrLoadObject(int32_t instanceID) override { return LoadObject(instanceID); }
    Object* FindObjectThreaded(int32_t instanceID) override;
    // An object of the load that is read already; asked during a read for one that is not,
    // the reader is read again after the rest of the load (references to objects stored
    // later in the file, or in a file the load reaches, then resolve).
    Object* FindObjectBeingLoaded(int32_t instanceID) override;
    bool IsObjectLoadable(int32_t instanceID) override { return IsObjectAvailable(instanceID); }
    bool IsInstanceIDInLoadedFile(int32_t instanceID) override;
    void ObjectGoingAway(int32_t instanceID, bool destroyed) override { MakeObjectUnpersistent(instanceID, destroyed ? 1 : 0); }
    void InstanceIDToFileIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) override;
    int32_t FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) override;
    int32_t GetPersistentInstanceID(const char* path, int64_t localIdentifier) override
    {
        return GetInstanceIDFromPathAndLocalID(path, localIdentifier);
    }
    void LoadObjects(const int32_t* instanceIDs, int32_t count) override;
    bool GetPreloadDataAssetInstanceIDs(Object* preloadData, int32_t** instanceIDs, int32_t* count) override;

protected:
    // Appended by the path registry for every new index.
    void AddStreamEntryInternal();

private:
    StreamEntry* LoadStreamIfNeeded(int32_t index);
    void BuildNameSpaces(int32_t index);
    void CloseStreamEntry(int32_t index, bool freeDestroyedList);
    SerializedFile* GetStreamContainingObject(const SerializedObjectIdentifier& identifier);
    bool IsDestroyed(const StreamEntry& entry, int64_t localIdentifier) const;
    Object* ProduceObject(SerializedFile& stream, int32_t fileIndex, int64_t localID, int32_t instanceID);
    Object* FindOrProduceQueuedObject(SerializedFile& stream, int32_t fileIndex, int64_t localID, int32_t instanceID,
                                      bool markLoadStarted);
    Object* LoadFromStream(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* stream, bool persistent);
    void LoadRemainingAndIntegrate();
    void DropLoadedIDs(int32_t* ids, int32_t count);
    void ReadObjectsAgain();

    std::vector<StreamEntry> m_Streams;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocalNameSpace;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobalNameSpace;
    Remapper m_Remapper;
    std::map<std::string, std::string> m_PathRemap;
    mutable Mutex m_PathRemapMutex;
    int32_t m_LoadingFileIndex;
    int32_t m_WritingFileIndex;
    std::set<std::string> m_ExternalStreamPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_PathsMutex;
    DenseHashMap<int32_t, ThreadedAwakeData> m_ThreadedObjectActivationQueue;
    // Objects to read again once the load is read (under m_Mutex).
    std::set<int32_t> m_ReadAgain;
};

// Files identified by path names; lookups fold A-Z to lower case, and a path keeps the
// spelling it was first registered with.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager() = default;
    ~PathNamePersistentManager() override = default;

    int32_t InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) override
    {
        return InsertPathNameInternal(identifier.path.c_str(), create);
    }
    int32_t InsertPathNameInternal(const char* path, bool create) override;
    core::string PathIDToPathNameInternal(int32_t index) const override;
    FileIdentifier PathIDToFileIdentifierInternal(int32_t index) const override;

private:
    std::map<std::string, int32_t> m_PathToIndex;
    std::vector<std::string> m_PathNames;
};

PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
// Creates the manager and installs it as the object model's persistent manager.
void InitPersistentManager();
void CleanupPersistentManager();

// Object utilities (no manager lock; main thread).
void CopySerialized(Object& source, Object& destination);
void CollectReferencedInstanceIDs(Object& object, std::set<int32_t>& instanceIDs);
