/*
 * Turns references stored in serialized files into instance IDs and live objects, and back again
 * for a file being written. A path gets a file index, the remapper gives a file index plus local
 * identifier an instance ID, and a file is opened when something in it is first needed. Loading
 * has two halves: under m_Mutex objects are produced, read and put in the activation queue;
 * integration then takes them out, registers and awakens them. m_IntegrationMutex guards the
 * queue, and where both locks are held m_Mutex is taken first.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>

namespace persistentmanager_detail
{
PersistentManager* s_Manager = nullptr;

// The object whose stored fields this thread is reading now (0: none), and whether that is
// its second read. A reference asked for during a first read that names an object of the
// load not read yet marks the reader to be read again once every object is read.
thread_local int32_t t_ReadingInstanceID = 0;
thread_local bool t_ReadingAgain = false;

// Saves the earlier reading state and puts it back on scope exit, so a nested read returns to the
// outer reader's ID instead of to 0.
class ScopedReading
{
public:
    ScopedReading(int32_t instanceID, bool again) : m_ID(t_ReadingInstanceID), m_Again(t_ReadingAgain)
    {
        t_ReadingInstanceID = instanceID;
        t_ReadingAgain = again;
    }
    ~ScopedReading()
    {
        t_ReadingInstanceID = m_ID;
        t_ReadingAgain = m_Again;
    }

private:
    int32_t m_ID;
    bool m_Again;
};

constexpr size_t kCacheBlockSize = 7168;

const char* const kRecursiveSerialization =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may "
    "not load objects either. See stacktrace.)";

// Changes ASCII letters only; null gives the same key as an empty string. The path registry and
// the remap table share this key.
std::string FoldCase(const char* path)
{
    std::string key(path != nullptr ? path : "");
    for (char& c : key)
        c = ToLowerASCII(c);
    return key;
}

bool IsRegularFile(const char* location)
{
    FileSystemEntry entry(location);
    return entry.Exists() && !entry.IsDir();
}

bool EqualsIgnoreCaseASCII(const char* a, const char* b) { return FoldCase(a) == FoldCase(b); }

// Binary search, so it relies on the object list being sorted by ascending pathID. Looking for 5
// in {2, 4, 7} stops at 7, hence the equality test before an entry counts as found.
const ObjectInfo* FindObjectInfo(const SerializedFile& file, int64_t pathID)
{
    const std::vector<ObjectInfo>& objects = file.GetObjects();
    auto it = std::lower_bound(objects.begin(), objects.end(), pathID, [](const ObjectInfo& o, int64_t id) { return o.pathID < id; });
    return it != objects.end() && it->pathID == pathID ? &*it : nullptr;
}

// Looked up once, on first use from whichever thread (the registry is complete by then).
const RuntimeTypeInfo* MonoBehaviourType()
{
    static const RuntimeTypeInfo* const type = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    return type;
}
// Tells whether an object's script side comes into being during its own read. An installed hook
// decides alone; without one, types derived from MonoBehaviour qualify.
bool ScriptObjectMadeByRead(const RuntimeTypeInfo* type)
{
    if (type == nullptr)
        return false;
    if (auto madeByRead = GetScriptLoadingHooks().scriptObjectMadeByRead)
        return madeByRead(type);
    return MonoBehaviourType() != nullptr && type->IsDerivedFrom(MonoBehaviourType());
}
const RuntimeTypeInfo* MonoScriptType()
{
    static const RuntimeTypeInfo* const type = GetTypeRegistry().FindTypeByName("MonoScript");
    return type;
}

// Follows strong references only; each object is visited once. Work is kept on a list
// instead of the call stack so that long reference chains cannot exhaust it.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& ids) : m_IDs(ids) {}
    // Returns the ID unchanged, so the walk observes references without altering them. IDs that
    // cannot be dereferenced are left out of the set.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        if ((metaFlags & kStrongReference) == 0)
            return instanceID;
        Object* object = DereferenceInstanceID(instanceID);
        if (object == nullptr)
            return instanceID;
        // The set doubles as the visited mark, which ends cycles such as A to B to A. IDs the
        // caller put there beforehand are therefore not followed either.
        if (m_IDs.insert(instanceID).second)
            m_Pending.push_back(object);
        return instanceID;
    }
    void Drain()
    {
        while (!m_Pending.empty())
        {
            // Popped before its transfer, because the transfer calls back into GenerateInstanceID,
            // which may push onto the same vector.
            Object* object = m_Pending.back();
            m_Pending.pop_back();
            ReferenceRemapTransfer transfer(0, false);
            transfer.SetGenerateIDFunctor(this);
            object->TransferRemapPPtr(transfer);
        }
    }

private:
    std::set<int32_t>& m_IDs;
    std::vector<Object*> m_Pending;
};
} // namespace persistentmanager_detail

using namespace persistentmanager_detail;

// ---------------------------------------------------------------------------------------
// LoadProgress and Remapper

void LoadProgress::ItemDone()
{
    // Clamped, so more items than announced cannot push the fraction past progressScale. With
    // totalItems 4 and progressScale 0.5, the third item gives 3 * 0.5 / 4 = 0.375; with no items
    // announced the result is 1, which avoids dividing by zero.
    doneItems = std::min(doneItems + 1.0f, totalItems);
    if (progress != nullptr)
        *progress = totalItems == 0.0f ? 1.0f : doneItems * progressScale / totalItems;
}

void LoadProgress::ObjectLoaded(Object* object) const
{
    for (const auto& callback : objectLoadedCallbacks)
        callback.first(object, callback.second);
}

// While a name space is active, IDs in its range are computed, not looked up: with first = 102, ID
// 108 gives identifier (108 - 102) / 2 = 3. An ID found neither way writes (-1, 0), so out is set
// even when the result is false.
bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const
{
    if (m_ActiveNameSpaceFile != -1 && instanceID >= m_ActiveNameSpaceFirst && instanceID <= m_ActiveNameSpaceLast)
    {
        out = SerializedObjectIdentifier(m_ActiveNameSpaceFile, (instanceID - m_ActiveNameSpaceFirst) / 2);
        return true;
    }
    auto it = m_InstanceIDToSerializedObjectIdentifier.find(instanceID);
    if (it == m_InstanceIDToSerializedObjectIdentifier.end())
    {
        out = SerializedObjectIdentifier(-1, 0);
        return false;
    }
    out = it->second;
    return true;
}

// Gives an identifier the same instance ID until its mapping is removed. File index -1 means no
// file and gives 0, the null ID. Inside the active name space the ID is calculated and nothing is
// added to the maps.
int32_t Remapper::GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (m_ActiveNameSpaceFile != -1 && identifier.serializedFileIndex == m_ActiveNameSpaceFile)
        return m_ActiveNameSpaceFirst + static_cast<int32_t>(2 * identifier.localIdentifierInFile);
    auto it = m_SerializedObjectIdentifierToInstanceID.find(identifier);
    if (it != m_SerializedObjectIdentifierToInstanceID.end())
        return it->second;
    // New IDs go up in steps of two, 100 being followed by 102. Both maps are filled together
    // because Remove and ForgetFileMappings use an entry of one to find its counterpart in the
    // other.
    m_HighestMappedInstanceID += 2;
    m_SerializedObjectIdentifierToInstanceID.emplace(identifier, m_HighestMappedInstanceID);
    m_InstanceIDToSerializedObjectIdentifier.emplace(m_HighestMappedInstanceID, identifier);
    return m_HighestMappedInstanceID;
}

void Remapper::Remove(int32_t instanceID)
{
    auto it = m_InstanceIDToSerializedObjectIdentifier.find(instanceID);
    if (it == m_InstanceIDToSerializedObjectIdentifier.end())
        return;
    m_SerializedObjectIdentifierToInstanceID.erase(it->second);
    m_InstanceIDToSerializedObjectIdentifier.erase(it);
}

// Leaves m_HighestMappedInstanceID alone, so IDs handed out before are not given to other objects
// afterwards.
void Remapper::Clear()
{
    m_SerializedObjectIdentifierToInstanceID.clear();
    m_InstanceIDToSerializedObjectIdentifier.clear();
}

// ---------------------------------------------------------------------------------------
// Construction

PersistentManager::PersistentManager() : m_LoadingFileIndex(-1), m_WritingFileIndex(-1), m_ThreadedObjectActivationQueue(32)
{
    // The queue reserves these two keys for itself, so neither may be queued as an instance ID.
    // FindObjectThreaded keeps negative IDs away from the queue.
    m_ThreadedObjectActivationQueue.set_empty_key(-1);
    m_ThreadedObjectActivationQueue.set_deleted_key(-2);
    s_Manager = this;
    SetPersistentManagerInterface(this);
    RegisterBuiltinConverters();
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
            CloseStreamEntry(static_cast<int32_t>(i), true);
        m_Remapper.Clear();
        ClearConverters();
    }
    if (s_Manager == this)
        s_Manager = nullptr;
    if (GetPersistentManagerInterface() == this)
        SetPersistentManagerInterface(nullptr);
}

// The three vectors run in parallel, indexed by file index. Growing can move the entries, so a
// StreamEntry pointer or reference must not be kept across a call that may register a path.
void PersistentManager::AddStreamEntryInternal()
{
    m_Streams.emplace_back();
    m_GlobalToLocalNameSpace.emplace_back();
    m_LocalToGlobalNameSpace.emplace_back();
}

// Closes the file but keeps its slot, so the file index and the mapped instance IDs stay valid and
// the file can be opened again. Without freeDestroyedList the destroyed list stays too and goes on
// hiding its objects after a reopen.
void PersistentManager::CloseStreamEntry(int32_t index, bool freeDestroyedList)
{
    StreamEntry& entry = m_Streams[index];
    if (freeDestroyedList && entry.destroyedLocalIdentifiers != nullptr)
    {
        ORVEX_DELETE(entry.destroyedLocalIdentifiers, kMemSerialization);
        entry.destroyedLocalIdentifiers = nullptr;
    }
    if (entry.stream != nullptr)
    {
        entry.stream->Release();
        entry.stream = nullptr;
    }
    m_GlobalToLocalNameSpace[index].clear();
    m_LocalToGlobalNameSpace[index].clear();
}

// ---------------------------------------------------------------------------------------
// Path registry of the path-name manager

int32_t PathNamePersistentManager::InsertPathNameInternal(const char* path, bool create)
{
    std::string key = FoldCase(path);
    auto it = m_PathToIndex.find(key);
    if (it != m_PathToIndex.end())
        return it->second;
    if (!create)
        return -1;
    // The index is the position in m_PathNames and in the stream vectors, which all grow by one
    // here to stay aligned. The first spelling of the path is the one used for opening the file;
    // later ones find it through the folded key.
    const int32_t index = static_cast<int32_t>(m_PathNames.size());
    m_PathToIndex.emplace(std::move(key), index);
    m_PathNames.emplace_back(path != nullptr ? path : "");
    AddStreamEntryInternal();
    return index;
}

core::string PathNamePersistentManager::PathIDToPathNameInternal(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_PathNames.size())
        return core::string();
    return core::string(m_PathNames[index].c_str());
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifierInternal(int32_t index) const
{
    FileIdentifier identifier;
    identifier.path = core::string(PathIDToPathNameInternal(index).c_str(), kMemString);
    identifier.type = 0;
    return identifier;
}

// ---------------------------------------------------------------------------------------
// Opening files

PersistentManager::StreamEntry* PersistentManager::LoadStreamIfNeeded(int32_t index)
{
    // Null means a bad index and nothing else. When the file is missing or cannot be opened, the
    // entry is returned with a null stream, so callers have to test both.
    if (index < 0 || static_cast<size_t>(index) >= m_Streams.size())
        return nullptr;
    if (m_Streams[index].stream != nullptr)
        return &m_Streams[index];
    const core::string name = PathIDToPathNameInternal(index);
    if (name.empty())
        return &m_Streams[index];
    core::string location;
    // A relative target lies below the current directory, as an unmapped name does.
    if (!GetRemappedPath(name.c_str(), location))
        location = GetFileSystem().ToAbsolute(name.c_str());
    else if (!location.empty() && location[0] != '/')
        location = GetFileSystem().ToAbsolute(location.c_str());
    // A missing file is not remembered as such, so the next call looks again and opens it if it
    // has appeared since.
    if (!IsRegularFile(location.c_str()))
        return &m_Streams[index];

    uint32_t options = 0;
    if (EqualsIgnoreCaseASCII(name.c_str(), "library/orvex default resources") ||
        EqualsIgnoreCaseASCII(name.c_str(), "library/orvex editor resources"))
        options = kBuiltinResourceFile;

    SerializedFile* file = new SerializedFile(kMemSerialization);
    // Side files with the object data of large assets: the first two are read whole; the
    // streamed one is opened by whoever streams from it.
    ResourceFileImage* images[3] = { nullptr, nullptr, nullptr };
    static const char* const kExtensions[2] = { "resG", "res" };
    for (int slot = 0; slot < 2; ++slot)
    {
        // Side file names are the full location plus an extension: for /data/level0 these are
        // /data/level0.resG and /data/level0.res. A missing one leaves its slot null.
        core::string candidate = location;
        candidate += ".";
        candidate += kExtensions[slot];
        if (IsRegularFile(candidate.c_str()))
            images[slot] = new ResourceFileImage(candidate.c_str());
    }
    const int result = file->InitializeRead(location.c_str(), images, kCacheBlockSize, false, options, 0, -1);
    m_Streams[index].loadError = result;
    if (result != SerializedFile::kOpenSuccess)
    {
        file->Release();
        return &m_Streams[index];
    }
    // Stored before BuildNameSpaces, which gets the file from m_Streams[index]. The entry is
    // indexed again afterwards because registering externals may have moved it.
    m_Streams[index].stream = file;
    BuildNameSpaces(index);
    return &m_Streams[index];
}

// Builds the two-way table between the file numbers used inside this file and the manager's file
// indices. External k gets local number k + 1, as 0 stands for the file itself: with externals {A,
// B}, a stored reference to file 2 means B.
void PersistentManager::BuildNameSpaces(int32_t index)
{
    SerializedFile* file = m_Streams[index].stream;
    m_Streams[index].highestLocalIdentifier = std::max(m_Streams[index].highestLocalIdentifier, file->GetHighestID());
    // Registering an external may grow the vectors: index them afresh each time.
    const std::deque<FileIdentifier>& externals = file->GetExternals();
    for (size_t k = 0; k < externals.size(); ++k)
    {
        const int32_t global = InsertFileIdentifierInternal(externals[k], true);
        if (global < 0)
            continue;
        m_GlobalToLocalNameSpace[index][global] = static_cast<int32_t>(k + 1);
        m_LocalToGlobalNameSpace[index][static_cast<int32_t>(k + 1)] = global;
    }
    // Last, so that a file listing itself among its externals still knows itself as 0.
    m_GlobalToLocalNameSpace[index][index] = 0;
    // For a file whose first external is itself, local numbers 0 and 1 both lead to index when
    // reading, while writing uses 0.
    m_LocalToGlobalNameSpace[index][0] = index;
}

bool PersistentManager::IsDestroyed(const StreamEntry& entry, int64_t localIdentifier) const
{
    if (entry.destroyedLocalIdentifiers == nullptr)
        return false;
    const dynamic_array<int64_t>& list = *entry.destroyedLocalIdentifiers;
    return std::find(list.begin(), list.end(), localIdentifier) != list.end();
}

// Opens the file when needed. Null covers a bad file index, a file that cannot be opened, an
// identifier the file does not hold and an object marked destroyed; callers cannot tell these
// apart.
SerializedFile* PersistentManager::GetStreamContainingObject(const SerializedObjectIdentifier& identifier)
{
    StreamEntry* entry = LoadStreamIfNeeded(identifier.serializedFileIndex);
    if (entry == nullptr || entry->stream == nullptr)
        return nullptr;
    if (!entry->stream->IsAvailable(identifier.localIdentifierInFile) || IsDestroyed(*entry, identifier.localIdentifierInFile))
        return nullptr;
    return entry->stream;
}

// ---------------------------------------------------------------------------------------
// Identifiers

int32_t PersistentManager::GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, true);
    if (index < 0)
        return 0;
    // The file is neither opened nor checked for the object, so an ID can be given out for
    // something that later fails to load.
    return m_Remapper.GetOrGenerateInstanceID(SerializedObjectIdentifier(index, localIdentifier));
}

// Translates a reference as stored in file fileIndex. Other local numbers than 0 go through its
// external table: with 2 mapped to global 7, (2, 40) becomes the instance ID of (7, 40).
// Identifier 0 is the null reference, and a file number missing from the table also gives 0.
void PersistentManager::LocalSerializedObjectIdentifierToInstanceID(int32_t fileIndex, const LocalSerializedObjectIdentifier& local,
                                                                    int32_t& out)
{
    out = 0;
    if (local.localIdentifierInFile == 0)
        return;
    if (local.localSerializedFileIndex != 0)
    {
        if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_LocalToGlobalNameSpace.size())
            return;
        const std::map<int32_t, int32_t>& names = m_LocalToGlobalNameSpace[fileIndex];
        auto it = names.find(local.localSerializedFileIndex);
        if (it == names.end())
            return;
        fileIndex = it->second;
    }
    out = m_Remapper.GetOrGenerateInstanceID(SerializedObjectIdentifier(fileIndex, local.localIdentifierInFile));
}

// For use during a read, when m_LoadingFileIndex says whose external table applies. Outside a read
// it is -1 and the result is 0.
void PersistentManager::LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local, int32_t& out)
{
    LocalSerializedObjectIdentifierToInstanceID(m_LoadingFileIndex, local, out);
}

// The reverse translation, for the file being written. The result stays the null reference when
// the ID is 0 or has no mapping, or when no file is being written.
void PersistentManager::InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& out)
{
    out = LocalSerializedObjectIdentifier();
    if (instanceID == 0)
        return;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    // No file is being written: there is no table to add the reference to.
    const int32_t w = m_WritingFileIndex;
    if (w < 0 || static_cast<size_t>(w) >= m_Streams.size() || m_Streams[w].stream == nullptr)
        return;
    std::map<int32_t, int32_t>& names = m_GlobalToLocalNameSpace[w];
    auto it = names.find(identifier.serializedFileIndex);
    int32_t localFile;
    if (it != names.end())
        localFile = it->second;
    else
    {
        // A file referred to for the first time is appended to the externals and its local number
        // is the new count: after two existing externals it becomes 3, in line with
        // BuildNameSpaces. Both tables take the entry, so the next reference to that file reuses
        // the number.
        m_Streams[w].stream->AddExternal(PathIDToFileIdentifierInternal(identifier.serializedFileIndex));
        localFile = static_cast<int32_t>(m_Streams[w].stream->GetExternals().size());
        names[identifier.serializedFileIndex] = localFile;
        m_LocalToGlobalNameSpace[w][localFile] = identifier.serializedFileIndex;
    }
    out.localSerializedFileIndex = localFile;
    out.localIdentifierInFile = identifier.localIdentifierInFile;
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, out);
}

void PersistentManager::InstanceIDToFileIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    LocalSerializedObjectIdentifier local;
    InstanceIDToLocalSerializedObjectIdentifier(instanceID, local);
    fileID = local.localSerializedFileIndex;
    pathID = local.localIdentifierInFile;
}

int32_t PersistentManager::FileIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = fileID;
    local.localIdentifierInFile = pathID;
    int32_t out = 0;
    LocalSerializedObjectIdentifierToInstanceID(local, out);
    return out;
}

// ---------------------------------------------------------------------------------------
// Producing and reading objects

Object* PersistentManager::ProduceObject(SerializedFile& stream, int32_t fileIndex, int64_t localID, int32_t instanceID)
{
    // Creates the object without reading its fields. The caller holds m_IntegrationMutex, since
    // the activation queue is searched below, and puts the result in that queue.
    const ObjectInfo* info = FindObjectInfo(stream, localID);
    if (info == nullptr)
        return nullptr;
    const RuntimeTypeInfo* type = nullptr;
    LocalSerializedObjectIdentifier script;
    stream.GetObjectInfo(localID, &type, &script);
    const MemLabelIdentifier label = m_Streams[fileIndex].objectLabel;
    Object* object = type != nullptr ? Object::Produce(type, instanceID, label, kCreateObjectFromNonMainThread) : nullptr;
    if (object == nullptr)
    {
        if (type != nullptr || info->classID >= 0)
            ErrorString(FormatString("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
                                     "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                                     info->classID)
                            .c_str());
        else
            ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    const RuntimeTypeInfo* behaviourType = MonoBehaviourType();
    if (script.localIdentifierInFile != 0 && behaviourType != nullptr && object->IsDerivedFrom(behaviourType))
    {
        int32_t scriptID = 0;
        LocalSerializedObjectIdentifierToInstanceID(fileIndex, script, scriptID);
        Object* scriptObject = nullptr;
        // The script may belong to the same load and not be registered yet, so the queue is
        // searched before the map of live objects.
        auto queued = m_ThreadedObjectActivationQueue.find(scriptID);
        if (queued != m_ThreadedObjectActivationQueue.end())
            scriptObject = queued->second.object;
        else
        {
            AutoLockObjectMap lock;
            scriptObject = Object::IDToPointer(scriptID);
        }
        const RuntimeTypeInfo* scriptType = MonoScriptType();
        if (scriptObject != nullptr && (scriptType == nullptr || !scriptObject->IsDerivedFrom(scriptType)))
            scriptObject = nullptr;
        // The behaviour knows its class before its fields are read.
        if (auto setScript = GetScriptLoadingHooks().setBehaviourScript)
            setScript(object, scriptID, scriptObject);
    }
    return object;
}

// Keeps one object per instance ID in the queue: a second request gets the object already there.
// Passing markLoadStarted as false does not take back an earlier mark; entries left unmarked are
// what LoadRemainingPreallocatedObjects looks for.
Object* PersistentManager::FindOrProduceQueuedObject(SerializedFile& stream, int32_t fileIndex, int64_t localID, int32_t instanceID,
                                                      bool markLoadStarted)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    auto it = m_ThreadedObjectActivationQueue.find(instanceID);
    if (it != m_ThreadedObjectActivationQueue.end())
    {
        if (markLoadStarted)
            it->second.loadStarted = true;
        return it->second.object;
    }
    Object* object = ProduceObject(stream, fileIndex, localID, instanceID);
    if (object == nullptr)
        return nullptr;
    ThreadedAwakeData data;
    data.instanceID = instanceID;
    data.object = object;
    data.loadStarted = markLoadStarted;
    m_ThreadedObjectActivationQueue.insert(instanceID, data);
    return object;
}

// Produces and reads one object and leaves it in the queue for integration. Callers hold m_Mutex,
// since m_LoadingFileIndex has room for one read at a time. A null stream makes it find the file
// from the identifier.
Object* PersistentManager::LoadFromStream(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* stream,
                                          bool persistent)
{
    if (stream == nullptr)
        stream = GetStreamContainingObject(identifier);
    if (stream == nullptr)
        return nullptr;
    // Marked as started before the read, so that a reference cycle leading back here finds the
    // object in the queue and does not have it read again.
    Object* object = FindOrProduceQueuedObject(*stream, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID, true);
    if (object == nullptr)
        return nullptr;

    // References in the fields are resolved against this file during ReadObject. The value also
    // tells LoadObject that a read is in progress, so it has to return to -1 before anything else
    // can be loaded through it.
    m_LoadingFileIndex = identifier.serializedFileIndex;
    const TypeTree* storedTree = nullptr;
    bool safeLoaded = false;
    {
        ScopedReading reading(instanceID, false);
        stream->ReadObject(identifier.localIdentifierInFile, 1, persistent, &storedTree, &safeLoaded, *object);
    }
    m_LoadingFileIndex = -1;

    // Held from the loading-thread awake until completedThreadAwake is set, so that LoadObject on
    // another thread cannot take the object out halfway.
    Mutex::AutoLock lock(m_IntegrationMutex);
    object->AwakeOnLoadingThread();
    // Looked up again: reads that preallocate referenced objects may have grown the queue.
    auto it = m_ThreadedObjectActivationQueue.find(instanceID);
    if (it != m_ThreadedObjectActivationQueue.end())
    {
        it->second.oldType = storedTree;
        it->second.safeLoaded = safeLoaded;
        it->second.completedThreadAwake = true;
    }
    return object;
}

// Takes a finished object out of the queue without waiting for m_Mutex, or adopts one whose read
// has started, or reads it now. The last two also read and awaken what is still queued, which
// brings in the objects it refers to.
Object* PersistentManager::LoadObject(int32_t instanceID)
{
    m_IntegrationMutex.Lock();
    auto queued = m_ThreadedObjectActivationQueue.find(instanceID);
    // GetFromActivationQueue releases m_IntegrationMutex itself, which is why this path returns
    // without unlocking.
    if (queued != m_ThreadedObjectActivationQueue.end() && queued->second.completedThreadAwake)
        return GetFromActivationQueue(instanceID);
    m_IntegrationMutex.Unlock();

    Mutex::AutoLock lock(m_Mutex);
    // Reads run under m_Mutex, which this thread now holds, so an index other than -1 comes from a
    // read further up the same call stack, for instance from a constructor that loads an object.
    if (m_LoadingFileIndex != -1)
    {
        ErrorString(kRecursiveSerialization);
        return nullptr;
    }
    Object* result = nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto it = m_ThreadedObjectActivationQueue.find(instanceID);
        if (it != m_ThreadedObjectActivationQueue.end() && it->second.loadStarted)
            result = it->second.object;
    }
    if (result == nullptr)
    {
        SerializedObjectIdentifier identifier;
        if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
            return nullptr;
        result = LoadFromStream(instanceID, identifier, nullptr, true);
    }
    if (result != nullptr)
        LoadRemainingAndIntegrate();
    return result;
}

// Both callers already hold m_Mutex, so locking m_IntegrationMutex first here keeps the usual
// order. The loop is needed because awakening an object can queue further ones; it ends when a
// round leaves the queue empty.
void PersistentManager::LoadRemainingAndIntegrate()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    while (!m_ThreadedObjectActivationQueue.empty())
    {
        LoadRemainingPreallocatedObjects();
        IntegrateAllThreadedObjects();
    }
}

// Returns an object whose fields may not be read yet, which is enough for a reference to point at.
// A live object wins over a queued one, and a queued one over producing another. A new one is
// queued unread, for LoadRemainingPreallocatedObjects to read.
Object* PersistentManager::PreallocateObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    Mutex::AutoLock integration(m_IntegrationMutex);
    {
        AutoLockObjectMap mapLock;
        if (Object* live = Object::IDToPointer(instanceID))
            return live;
    }
    auto it = m_ThreadedObjectActivationQueue.find(instanceID);
    if (it != m_ThreadedObjectActivationQueue.end())
        return it->second.object;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* stream = GetStreamContainingObject(identifier);
    if (stream == nullptr)
        return nullptr;
    return FindOrProduceQueuedObject(*stream, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID, false);
}

// Negative IDs are looked up among the live objects and nothing is loaded for them; positive ones
// may be produced from a file.
Object* PersistentManager::FindObjectThreaded(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (instanceID < 0)
    {
        AutoLockObjectMap mapLock;
        return Object::IDToPointer(instanceID);
    }
    return PreallocateObject(instanceID);
}

// Returns a queued object only once its own read is finished, and null for one that is live but no
// longer queued. The rest of the method does not change the result; it may note that the current
// reader needs a second read.
Object* PersistentManager::FindObjectBeingLoaded(int32_t instanceID)
{
    using namespace persistentmanager_detail;
    Object* object = FindInActivationQueue(instanceID, true);
    // Asked during a first read (this thread holds m_Mutex then) for a script behaviour that
    // is not read yet: its script object is made by its own read, so the reader's references
    // are read again once the whole load is read. Other objects are usable once made.
    if (object == nullptr && instanceID > 0 && t_ReadingInstanceID != 0 && !t_ReadingAgain)
    {
        {
            AutoLockObjectMap mapLock;
            if (Object::IDToPointer(instanceID) != nullptr)
                return nullptr;
        }
        const RuntimeTypeInfo* type = nullptr;
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            auto it = m_ThreadedObjectActivationQueue.find(instanceID);
            if (it != m_ThreadedObjectActivationQueue.end() && it->second.object != nullptr)
                type = it->second.object->GetRuntimeType();
        }
        SerializedObjectIdentifier identifier;
        if (type == nullptr && m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
            if (SerializedFile* stream = GetStreamContainingObject(identifier))
                stream->GetObjectInfo(identifier.localIdentifierInFile, &type, nullptr);
        if (ScriptObjectMadeByRead(type))
            m_ReadAgain.insert(t_ReadingInstanceID);
    }
    return object;
}

// Second round for the readers noted by FindObjectBeingLoaded. If A names behaviour B and B was
// read after A, reading A again now finds B. Readers no longer in the queue are skipped. Sorting
// groups the reads by file.
void PersistentManager::ReadObjectsAgain()
{
    using namespace persistentmanager_detail;
    std::vector<std::pair<SerializedObjectIdentifier, int32_t>> items;
    for (int32_t id : m_ReadAgain)
    {
        SerializedObjectIdentifier identifier;
        if (m_Remapper.InstanceIDToSerializedObjectIdentifier(id, identifier))
            items.emplace_back(identifier, id);
    }
    m_ReadAgain.clear();
    std::sort(items.begin(), items.end());
    for (const auto& item : items)
    {
        Object* object = nullptr;
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            auto it = m_ThreadedObjectActivationQueue.find(item.second);
            if (it != m_ThreadedObjectActivationQueue.end() && it->second.completedThreadAwake)
                object = it->second.object;
        }
        SerializedFile* stream = object != nullptr ? GetStreamContainingObject(item.first) : nullptr;
        if (stream == nullptr)
            continue;
        m_LoadingFileIndex = item.first.serializedFileIndex;
        {
            // The object's serialization callbacks ran with its first read; the second read
            // is only there to resolve references, so they do not run again.
            ScopedReading reading(item.second, true);
            stream->ReadObject(item.first.localIdentifierInFile, 1, object->IsPersistent(), nullptr, nullptr, *object,
                               kSkipSerializationCallbacks);
        }
        m_LoadingFileIndex = -1;
    }
}

Object* PersistentManager::FindInActivationQueue(int32_t instanceID, bool completedOnly)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto it = m_ThreadedObjectActivationQueue.find(instanceID);
    if (it == m_ThreadedObjectActivationQueue.end() || (completedOnly && !it->second.completedThreadAwake))
        return nullptr;
    return it->second.object;
}

size_t PersistentManager::GetActivationQueueSize()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_ThreadedObjectActivationQueue.size();
}

// Zeroes entries in place instead of removing them, so positions still match the caller's parallel
// arrays, and 0 then means nothing to load. Queued objects count as loaded even if still unread:
// {4, 6, 8} with 6 queued becomes {4, 0, 8}.
void PersistentManager::DropLoadedIDs(int32_t* ids, int32_t count)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (int32_t i = 0; i < count; ++i)
            if (ids[i] != 0 && m_ThreadedObjectActivationQueue.contains(ids[i]))
                ids[i] = 0;
    }
    AutoLockObjectMap mapLock;
    ZeroLiveInstanceIDs(ids, count);
}

// Reads the objects and what they refer to but leaves them in the queue; LoadObjects shows the
// integration that has to follow. IDs that are loaded, queued or unmapped are skipped, yet still
// count as progress items.
void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress& progress, bool sortByFile)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + count);
    DropLoadedIDs(ids.data(), count);

    struct Pair
    {
        SerializedObjectIdentifier identifier;
        int32_t instanceID;
    };
    std::vector<Pair> pairs(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        pairs[i].instanceID = ids[i];
        if (ids[i] != 0 && !m_Remapper.InstanceIDToSerializedObjectIdentifier(ids[i], pairs[i].identifier))
            pairs[i].instanceID = 0;
    }
    if (sortByFile)
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.identifier < b.identifier; });

    for (const Pair& pair : pairs)
    {
        progress.ItemDone();
        if (pair.instanceID == 0)
            continue;
        if (Object* object = LoadFromStream(pair.instanceID, pair.identifier, nullptr, true))
            progress.ObjectLoaded(object);
    }
    LoadRemainingPreallocatedObjects();
}

// Repeats until no queued object is left unread, since reading one can queue others. If the queue
// holds B unread and B refers to C, the first pass reads B and queues C, the second reads C and
// the third finds nothing.
void PersistentManager::LoadRemainingPreallocatedObjects()
{
    Mutex::AutoLock lock(m_Mutex);
    for (;;)
    {
        // The IDs are copied out first, since LoadFromStream can insert into the queue and that
        // must not happen during the iteration.
        dynamic_array<int32_t> pending(kMemTempAlloc);
        pending.reserve(100);
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            for (auto& entry : m_ThreadedObjectActivationQueue)
                if (!entry.second.loadStarted)
                    pending.push_back(entry.first);
        }
        if (pending.empty())
        {
            // Every object of the load is read: the readers that met a reference to one not
            // read yet read their fields again (a second read marks nothing, so this ends).
            if (m_ReadAgain.empty())
                return;
            ReadObjectsAgain();
            continue;
        }
        std::vector<std::pair<SerializedObjectIdentifier, int32_t>> resolved;
        resolved.reserve(pending.size());
        for (int32_t id : pending)
        {
            SerializedObjectIdentifier identifier;
            m_Remapper.InstanceIDToSerializedObjectIdentifier(id, identifier);
            resolved.emplace_back(identifier, id);
        }
        std::sort(resolved.begin(), resolved.end());
        for (const auto& item : resolved)
        {
            if (LoadFromStream(item.second, item.first, nullptr, true) != nullptr)
                continue;
            // The object can no longer be read (file closed, identity forgotten): count it as
            // started so that the next pass does not pick it up again forever.
            Mutex::AutoLock integration(m_IntegrationMutex);
            auto it = m_ThreadedObjectActivationQueue.find(item.second);
            if (it != m_ThreadedObjectActivationQueue.end())
                it->second.loadStarted = true;
        }
    }
}

// Loads the listed local identifiers or, with count -1, the whole file; then both arrays passed in
// are ignored and totalItems grows by the number found. Returns 1 when the file cannot be opened
// and otherwise 0, even if single objects fail to load.
int32_t PersistentManager::LoadFileCompletelyThreaded(const char* path, int64_t* localIDs, int32_t* instanceIDs, int32_t count,
                                                      bool preallocateIDs, LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, true);
    if (index < 0)
        return 1;
    StreamEntry* entry = LoadStreamIfNeeded(index);
    if (entry == nullptr || entry->stream == nullptr)
        return 1;
    SerializedFile* stream = entry->stream;

    dynamic_array<int64_t> ownLocalIDs(kMemTempAlloc);
    dynamic_array<int32_t> ownInstanceIDs(kMemTempAlloc);
    if (count == -1)
    {
        GetAllFileIDs(path, ownLocalIDs);
        localIDs = ownLocalIDs.data();
        count = static_cast<int32_t>(ownLocalIDs.size());
        progress.totalItems += static_cast<float>(count);
        instanceIDs = nullptr;
    }
    if (instanceIDs == nullptr)
    {
        ownInstanceIDs.resize_initialized(static_cast<size_t>(count), 0);
        instanceIDs = ownInstanceIDs.data();
    }

    // Reserves a block of fresh IDs, sized by the highest local identifier. If the highest mapped
    // ID is 100 and the local identifiers are {1, 3}, first is 102, last is 108 and the objects
    // get 104 and 108. Raising m_HighestMappedInstanceID to 108 keeps later mappings out of the
    // block.
    if (preallocateIDs)
    {
        int64_t highest = 0;
        for (int32_t i = 0; i < count; ++i)
            highest = std::max(highest, localIDs[i]);
        const int32_t first = m_Remapper.m_HighestMappedInstanceID + 2;
        const int32_t last = first + static_cast<int32_t>(2 * highest);
        m_Remapper.m_HighestMappedInstanceID = last;
        m_Remapper.m_ActiveNameSpaceFirst = first;
        m_Remapper.m_ActiveNameSpaceLast = last;
        m_Remapper.m_ActiveNameSpaceFile = index;
        for (int32_t i = 0; i < count; ++i)
            instanceIDs[i] = first + static_cast<int32_t>(2 * localIDs[i]);
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            instanceIDs[i] = m_Remapper.GetOrGenerateInstanceID(SerializedObjectIdentifier(index, localIDs[i]));
        // The preallocated block needs no such check, since its IDs have just been reserved. An
        // array passed in by the caller gets the zeroes too.
        DropLoadedIDs(instanceIDs, count);
    }

    for (int32_t i = 0; i < count; ++i)
    {
        progress.ItemDone();
        if (instanceIDs[i] == 0)
            continue;
        if (Object* object = LoadFromStream(instanceIDs[i], SerializedObjectIdentifier(index, localIDs[i]), stream, !preallocateIDs))
            progress.ObjectLoaded(object);
    }
    // Has to run before the name space is closed below: IDs of the block are in neither remapper
    // map, so objects still unread could not be traced to their place in the file afterwards.
    LoadRemainingPreallocatedObjects();

    if (preallocateIDs)
    {
        // The IDs stay used up, as m_HighestMappedInstanceID is not lowered; what ends is their
        // translation to and from this file.
        m_Remapper.m_ActiveNameSpaceFirst = 0;
        m_Remapper.m_ActiveNameSpaceLast = 0;
        m_Remapper.m_ActiveNameSpaceFile = -1;
    }
    return 0;
}

int32_t PersistentManager::LoadFileCompletely(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadProgress progress;
    const int32_t result = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
    IntegrateAllThreadedObjects();
    return result;
}

void PersistentManager::LoadObjects(const int32_t* instanceIDs, int32_t count)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadProgress progress;
    progress.totalItems = static_cast<float>(count);
    LoadObjectsThreaded(instanceIDs, count, progress, true);
    IntegrateAllThreadedObjects();
}

// ---------------------------------------------------------------------------------------
// Integration

void PersistentManager::IntegrateAllThreadedObjects()
{
    // The objects move to a local queue before they are awakened, so whatever an awake callback
    // loads goes into an emptied activation queue. The whole batch is registered first, so that
    // objects awakened early can find the others by instance ID.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (auto& entry : m_ThreadedObjectActivationQueue)
            if (entry.second.object != nullptr)
                queue.Add(entry.second.object);
        m_ThreadedObjectActivationQueue.clear();
    }
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
}

// Moves the listed objects to the caller's queue and leaves registration and awakening to the
// caller. IDs not queued are skipped, which also covers one listed twice.
void PersistentManager::ExtractAwakeQueue(const int32_t* instanceIDs, int32_t count, AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (int32_t i = 0; i < count; ++i)
    {
        auto it = m_ThreadedObjectActivationQueue.find(instanceIDs[i]);
        if (it == m_ThreadedObjectActivationQueue.end())
            continue;
        if (it->second.object != nullptr)
            queue.Add(it->second.object);
        m_ThreadedObjectActivationQueue.erase(it);
    }
}

// Leaves the activation queue as it is; the local queue serves just to work out the order.
void PersistentManager::ExportActivationOrder(dynamic_array<int32_t>& idQueue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (auto& entry : m_ThreadedObjectActivationQueue)
        if (entry.second.object != nullptr)
            queue.Add(entry.second.object);
    queue.ExportInstanceIDsInAwakeOrder(idQueue);
}

// Has to be entered with m_IntegrationMutex locked, and unlocks it on both ways out. Null means
// there is no finished object under that ID.
Object* PersistentManager::GetFromActivationQueue(int32_t instanceID)
{
    auto it = m_ThreadedObjectActivationQueue.find(instanceID);
    if (it == m_ThreadedObjectActivationQueue.end() || !it->second.completedThreadAwake || it->second.object == nullptr)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = it->second.object;
    // Removal and registration happen under one lock, so no other holder of it finds the object
    // missing from both places. The awake runs after this function's unlock, as it may load more
    // objects.
    m_ThreadedObjectActivationQueue.erase(it);
    {
        AutoLockObjectMap mapLock;
        Object::RegisterInstanceIDWithType(object);
    }
    m_IntegrationMutex.Unlock();
    ScopedScriptContextClear context;
    object->AwakeAfterLoad(kDidLoadThreaded);
    return object;
}

// ---------------------------------------------------------------------------------------
// Streams

bool PersistentManager::LoadExternalStream(const char* name, const char* location, uint32_t options, size_t baseOffset,
                                           int64_t explicitSize)
{
    // Opens a file at an explicit location and offset under a name the caller chooses; later loads
    // by that name use the open stream. Unlike LoadStreamIfNeeded, it applies no remap and looks
    // for no side files.
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(name, true);
    if (index < 0)
        return false;
    if (m_Streams[index].stream != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsRegularFile(location))
        return false;
    SerializedFile* file = new SerializedFile(kMemSerialization);
    const int result = file->InitializeRead(location, nullptr, kCacheBlockSize, false, options, baseOffset, explicitSize);
    m_Streams[index].loadError = result;
    if (result != SerializedFile::kOpenSuccess)
    {
        file->Release();
        return false;
    }
    m_Streams[index].stream = file;
    // UnloadNonDirtyStreams goes by this mark: the name alone may not lead back to the location
    // and offset used here.
    file->MarkAsExternalStream();
    BuildNameSpaces(index);
    Mutex::AutoLock paths(m_PathsMutex);
    m_ExternalStreamPaths.insert(name);
    return true;
}

// Instance IDs of the file keep their mapping, so a later request can open it again under the same
// IDs; ForgetFileMappings is what drops them. An unknown or closed path is ignored.
void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, false);
    if (index < 0 || m_Streams[index].stream == nullptr)
        return;
    CloseStreamEntry(index, freeDestroyedList);
    Mutex::AutoLock paths(m_PathsMutex);
    m_ExternalStreamPaths.erase(path);
}

// Closes files that can be opened again on demand. One with destroyed objects stays open, because
// closing it here would also free that list and the objects would seem to exist again.
void PersistentManager::UnloadNonDirtyStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int open = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamEntry& entry = m_Streams[i];
        if (entry.stream == nullptr)
            continue;
        // The mark sits on the file itself: the name an external stream was opened under may
        // differ in letter case from the spelling its path was first registered with.
        if (entry.stream->IsExternalStream() || (entry.destroyedLocalIdentifiers != nullptr && !entry.destroyedLocalIdentifiers->empty()))
        {
            ++open;
            continue;
        }
        CloseStreamEntry(static_cast<int32_t>(i), true);
        ++closed;
    }
    PrintToConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, open);
}

// Knows just the streams opened through LoadExternalStream, and takes only m_PathsMutex, so it
// does not wait for a load in progress. HasLoadedStream covers ordinary files too but needs
// m_Mutex.
bool PersistentManager::IsStreamLoaded(const char* path)
{
    Mutex::AutoLock paths(m_PathsMutex);
    return m_ExternalStreamPaths.count(path) != 0;
}

bool PersistentManager::HasLoadedStream(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, false);
    return index >= 0 && m_Streams[index].stream != nullptr;
}

SerializedFile* PersistentManager::GetSerializedFile(const char* path)
{
    const int32_t index = InsertPathNameInternal(path, true);
    StreamEntry* entry = LoadStreamIfNeeded(index);
    return entry != nullptr ? entry->stream : nullptr;
}

// A null or empty target removes the entry. The remap is consulted when a file is opened, so a
// stream already open keeps its location until it is closed.
void PersistentManager::SetPathRemap(const char* path, const char* target)
{
    // Names are matched without regard to ASCII case, as the path registry matches them: the
    // built-in files are registered lower-cased and referred to in either case.
    Mutex::AutoLock lock(m_PathRemapMutex);
    if (target == nullptr || target[0] == '\0')
        m_PathRemap.erase(FoldCase(path));
    else
        m_PathRemap[FoldCase(path)] = target;
}

bool PersistentManager::GetRemappedPath(const char* path, core::string& target) const
{
    Mutex::AutoLock lock(m_PathRemapMutex);
    auto found = m_PathRemap.find(FoldCase(path));
    if (found == m_PathRemap.end())
        return false;
    target = found->second.c_str();
    return true;
}

// Tries to open the file first, so an existing file is judged by its present state. An empty
// string means no message applies, as after a successful open.
core::string PersistentManager::GetLoadErrorMessage(const char* path)
{
    const int32_t index = InsertPathNameInternal(path, true);
    LoadStreamIfNeeded(index);
    const int32_t error = index >= 0 ? m_Streams[index].loadError : -1;
    if (index < 0 || error == SerializedFile::kOpenInvalid)
        return FormatString("Unknown error occurred while loading '%s'.", path);
    if (error == SerializedFile::kOpenVersionTooNew)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this version of Orvex "
                            "supports.",
                            path);
    if (error == SerializedFile::kOpenTooLarge)
        return FormatString("Failed to load '%s' because the file is too large to be loaded (4 GiB or more).", path);
    return core::string(kMemString);
}

void PersistentManager::SetObjectMemoryLabel(const char* path, MemLabelIdentifier label)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, true);
    if (index >= 0)
        m_Streams[index].objectLabel = label;
}

// ---------------------------------------------------------------------------------------
// Identity

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int32_t mode)
{
    // Cuts the tie between an object and its file. Mode 1 also lists the identifier as destroyed,
    // which hides it from later loads although the file still holds it; in other modes it can be
    // mapped again, under a new ID. A live object that is not persistent is left as it is.
    Object* live;
    {
        AutoLockObjectMap mapLock;
        live = Object::IDToPointer(instanceID);
    }
    if (live != nullptr && !live->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    const bool known = m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    if (mode == 1 && known)
    {
        StreamEntry* entry = LoadStreamIfNeeded(identifier.serializedFileIndex);
        if (entry != nullptr && entry->stream != nullptr)
        {
            if (entry->destroyedLocalIdentifiers == nullptr)
                entry->destroyedLocalIdentifiers = ORVEX_NEW(dynamic_array<int64_t>, kMemSerialization)(kMemSerialization);
            if (!IsDestroyed(*entry, identifier.localIdentifierInFile))
                entry->destroyedLocalIdentifiers->push_back(identifier.localIdentifierInFile);
        }
    }
    m_Remapper.Remove(instanceID);
    if (live != nullptr)
        live->SetPersistent(false);
}

// True means the path is registered, even if it had no mappings. Live objects keep their IDs but
// can no longer be traced to the file, and asking for the same identifier later gives a new ID.
bool PersistentManager::ForgetFileMappings(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, false);
    if (index < 0)
        return false;
    auto& forward = m_Remapper.m_SerializedObjectIdentifierToInstanceID;
    // The forward map is ordered by file index first, so one file's entries are contiguous: for
    // index 3 the range runs from (3, INT64_MIN) up to but excluding (4, INT64_MIN), negative
    // identifiers included.
    auto first = forward.lower_bound(SerializedObjectIdentifier(index, INT64_MIN));
    auto last = forward.lower_bound(SerializedObjectIdentifier(index + 1, INT64_MIN));
    // The reverse map goes first because its keys are read from the range erased next.
    for (auto it = first; it != last; ++it)
        m_Remapper.m_InstanceIDToSerializedObjectIdentifier.erase(it->second);
    forward.erase(first, last);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsOfFile(const char* path, std::set<int32_t>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, false);
    if (index < 0)
        return;
    auto& forward = m_Remapper.m_SerializedObjectIdentifierToInstanceID;
    auto first = forward.lower_bound(SerializedObjectIdentifier(index, INT64_MIN));
    auto last = forward.lower_bound(SerializedObjectIdentifier(index + 1, INT64_MIN));
    // Held over the whole walk, as the loop looks up live objects by ID. Objects that are queued
    // but not yet registered are not reported.
    AutoLockObjectMap mapLock;
    for (auto it = first; it != last; ++it)
        if (Object::IDToPointer(it->second) != nullptr)
            out.insert(it->second);
}

// Reads the stored fields over the existing object, so its address and instance ID stay the same.
// It bypasses the activation queue and is awakened here; objects its fields brought in are loaded
// and integrated after it.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(object.GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* stream = GetStreamContainingObject(identifier);
    if (stream == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    m_LoadingFileIndex = identifier.serializedFileIndex;
    stream->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, object);
    object.AwakeOnLoadingThread();
    m_LoadingFileIndex = -1;
    {
        ScopedScriptContextClear context;
        object.AwakeAfterLoad(kDidLoadThreaded);
    }
    LoadRemainingAndIntegrate();
    return true;
}

// ---------------------------------------------------------------------------------------
// Lookups

const RuntimeTypeInfo* PersistentManager::GetTypeOfInstanceID(int32_t instanceID)
{
    // Answers from the file's own records, opening it if needed, without loading the object. Null
    // covers an unmapped ID and a file that cannot be opened.
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier) || identifier.serializedFileIndex == -1)
        return nullptr;
    StreamEntry* entry = LoadStreamIfNeeded(identifier.serializedFileIndex);
    if (entry == nullptr || entry->stream == nullptr)
        return nullptr;
    return entry->stream->GetTypeIfExists(identifier.localIdentifierInFile);
}

const RuntimeTypeInfo* PersistentManager::GetTypeFromPathAndLocalID(const char* path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    StreamEntry* entry = LoadStreamIfNeeded(InsertPathNameInternal(path, true));
    if (entry == nullptr || entry->stream == nullptr)
        return nullptr;
    return entry->stream->GetTypeIfExists(localIdentifier);
}

// Appends one entry per ID, null included, so the results stay in step with ids.
// GetTypeOfInstanceID locks m_Mutex again, so the mutex has to allow repeated locking by one
// thread.
void PersistentManager::GetTypesOfInstanceIDs(const dynamic_array<int32_t>& ids, dynamic_array<const RuntimeTypeInfo*>& types)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int32_t id : ids)
        types.push_back(GetTypeOfInstanceID(id));
}

void PersistentManager::GetTypesAndIdentifiersOfInstanceIDs(const dynamic_array<int32_t>& ids, dynamic_array<const RuntimeTypeInfo*>& types,
                                                             dynamic_array<SerializedObjectIdentifier>& identifiers)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int32_t id : ids)
    {
        SerializedObjectIdentifier identifier;
        // The return value is not needed: for an unmapped ID the remapper writes (-1, 0), and that
        // is what goes into identifiers.
        m_Remapper.InstanceIDToSerializedObjectIdentifier(id, identifier);
        types.push_back(GetTypeOfInstanceID(id));
        identifiers.push_back(identifier);
    }
}

// Appends to out and leaves earlier contents alone; nothing is added if the file cannot be opened.
void PersistentManager::GetAllFileIDs(const char* path, dynamic_array<int64_t>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    StreamEntry* entry = LoadStreamIfNeeded(InsertPathNameInternal(path, true));
    if (entry == nullptr || entry->stream == nullptr)
        return;
    const size_t start = out.size();
    entry->stream->CollectCreatableObjectIDs(out);
    if (entry->destroyedLocalIdentifiers == nullptr || entry->destroyedLocalIdentifiers->empty())
        return;
    // Compacts in place: with start = 1, out = {9, 1, 2, 3} and 2 destroyed, 1 and 3 end up at
    // positions 1 and 2, kept is 3 and out becomes {9, 1, 3}.
    size_t kept = start;
    for (size_t i = start; i < out.size(); ++i)
        if (!IsDestroyed(*entry, out[i]))
            out[kept++] = out[i];
    out.resize_uninitialized(kept);
}

void PersistentManager::GetAllFileIDsAndTypes(const char* path, dynamic_array<int64_t>& ids, dynamic_array<const RuntimeTypeInfo*>& types)
{
    Mutex::AutoLock lock(m_Mutex);
    dynamic_array<int64_t> selected(kMemTempAlloc);
    GetAllFileIDs(path, selected);
    StreamEntry* entry = LoadStreamIfNeeded(InsertPathNameInternal(path, true));
    if (entry == nullptr || entry->stream == nullptr)
        return;
    for (int64_t id : selected)
    {
        ids.push_back(id);
        types.push_back(entry->stream->GetTypeIfExists(id));
    }
}

// May open the file but does not load the object. An abstract or unknown type is refused because
// no object can be made from it.
bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    SerializedFile* stream = GetStreamContainingObject(identifier);
    if (stream == nullptr)
        return false;
    const RuntimeTypeInfo* type = stream->GetTypeIfExists(identifier.localIdentifierInFile);
    return type != nullptr && !type->isAbstract;
}

// Unlike IsObjectAvailable this never opens a file: an ID whose file is not open yet is
// not in a loaded file, whatever the file on disk holds.
bool PersistentManager::IsInstanceIDInLoadedFile(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    const int32_t index = identifier.serializedFileIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_Streams.size() || m_Streams[index].stream == nullptr)
        return false;
    const StreamEntry& entry = m_Streams[index];
    return entry.stream->IsAvailable(identifier.localIdentifierInFile) && !IsDestroyed(entry, identifier.localIdentifierInFile);
}

// Hands out a pointer into m_Assets, not a copy: it is good only as long as the preload data lives
// and its list is not resized. Another type of object gives false and leaves the outputs
// untouched.
bool PersistentManager::GetPreloadDataAssetInstanceIDs(Object* preloadData, int32_t** instanceIDs, int32_t* count)
{
    PreloadData* data = dynamic_pptr_cast<PreloadData>(preloadData);
    if (data == nullptr)
        return false;
    static_assert(sizeof(PPtr<Object>) == sizeof(int32_t), "a reference is its instance ID");
    *instanceIDs = reinterpret_cast<int32_t*>(data->m_Assets.data());
    *count = static_cast<int32_t>(data->m_Assets.size());
    return true;
}

// ---------------------------------------------------------------------------------------
// The process-wide manager

PersistentManager& GetPersistentManager() { return *s_Manager; }
PersistentManager* GetPersistentManagerPtr() { return s_Manager; }

// The new object is not assigned here because the constructor stores itself in s_Manager. A call
// while a manager exists does nothing.
void InitPersistentManager()
{
    if (s_Manager == nullptr)
        ORVEX_NEW(PathNamePersistentManager, kMemManager)();
}

void CleanupPersistentManager()
{
    if (s_Manager != nullptr)
        ORVEX_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
}

// ---------------------------------------------------------------------------------------
// Object utilities

void CopySerialized(Object& source, Object& destination)
{
    // Copies field values by writing source to a buffer and reading that into destination, which
    // stays the same object with its own instance ID.
    if (source.GetRuntimeType() != destination.GetRuntimeType())
    {
        ErrorStringObject("Source and Destination Types do not match", source.GetInstanceID());
        return;
    }
    // Two behaviours can share a runtime type and still have different script fields, so their
    // type trees are compared as well; otherwise bytes of one layout would be read as another.
    const RuntimeTypeInfo* behaviour = MonoBehaviourType();
    if (behaviour != nullptr && source.IsDerivedFrom(behaviour))
    {
        TypeTree a(kMemTypeTree);
        TypeTree b(kMemTypeTree);
        GenerateTypeTree(source, a, kSkipOwnerReference);
        GenerateTypeTree(destination, b, kSkipOwnerReference);
        if (!CompareTypeTrees(a, b))
        {
            ErrorStringObject("Source and Destination Types do not match", source.GetInstanceID());
            return;
        }
    }
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Write and read have to use the same flags, or the reader would expect other fields than the
    // buffer holds.
    WriteObjectToVector(source, buffer, kSkipOwnerReference);
    ReadObjectFromVector(destination, buffer, kSkipOwnerReference);
    destination.CheckConsistency();
    destination.AwakeAfterLoad(kDefaultAwakeFromLoad);
}

// The object itself is the first ID collected, passed as a strong reference because the functor
// ignores other kinds. If the set already holds that ID, nothing is walked.
void CollectReferencedInstanceIDs(Object& object, std::set<int32_t>& instanceIDs)
{
    IDCollectorFunctor collector(instanceIDs);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongReference);
    collector.Drain();
}
