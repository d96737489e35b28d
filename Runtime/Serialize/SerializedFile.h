// SerializedFile: one opened serialized file (format versions 2 to 17, either byte order):
// validates the header, parses the metadata into type, object, script-type and external
// tables, and reads single objects into created objects with the streamed reader, the
// swapped reader, or the name-checked reader when a stored layout differs. Every size,
// count and offset of the header and metadata is checked against the data before use.
// SerializedFileWriter writes the version-17 layout (content tools and tests).
// A file is read by one loading thread at a time; the reference count is atomic.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Serialize/TypeTree.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

class Object;
class CacheReaderBase;
class ResourceFileImage;
struct RuntimeTypeInfo;

constexpr int32_t kSerializedFileNewestVersion = 17;
constexpr int32_t kExpectedTargetPlatform = 9;
constexpr int32_t kScriptBehaviourClassID = 114;
extern const char* const kExpectedEngineVersion; // "5.6.6f2"

struct SerializedType
{
    const RuntimeTypeInfo* type = nullptr;
    int32_t classID = -1;
    Hash128 scriptID;
    Hash128 oldTypeHash;
    bool stripped = false;
    bool compareAllowed = true;
    int16_t scriptTypeIndex = -1;
    TypeTree* tree = nullptr;
    int32_t layoutState = -1; // -1 unknown, 0 same as the class's current layout, 1 different
};

struct ObjectInfo
{
    int64_t pathID;
    uint32_t start;
    uint32_t size;
    uint32_t typeIndex;
    int32_t classID;
};

struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

struct FileIdentifier
{
    core::string path;
    int32_t type = 0;
    Hash128 guid;
};

const RuntimeTypeInfo* FindTypeForClassID(int32_t classID);

class SerializedFile
{
public:
    enum { kOpenSuccess = 0, kOpenInvalid = -1, kOpenVersionTooNew = 1, kOpenTooLarge = 2 };

    explicit SerializedFile(MemLabelIdentifier label = kMemSerialization);

    // resourceImages: three images (or null) the file takes over.
    int InitializeRead(const char* path, ResourceFileImage** resourceImages, size_t cacheBlockSize, bool readAhead,
                       uint32_t options, size_t baseOffset = 0, int64_t explicitSize = -1);
    // Opens over a reader the caller keeps alive (memory data, tests).
    int InitializeRead(CacheReaderBase& reader, const char* name, uint32_t options, size_t baseOffset = 0, int64_t explicitSize = -1);

    // extraTransferFlags join the file's own transfer flags for this read.
    void ReadObject(int64_t pathID, int readMode, bool markPersistent, const TypeTree** storedTree, bool* usedSafeRead,
                    Object& object, uint32_t extraTransferFlags = 0);

    bool IsAvailable(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    const RuntimeTypeInfo* GetTypeIfExists(int64_t pathID) const;
    bool GetObjectInfo(int64_t pathID, const RuntimeTypeInfo** type, LocalSerializedObjectIdentifier* script) const;
    void CollectCreatableObjectIDs(dynamic_array<int64_t>& out) const;
    int64_t GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    void AddExternal(const FileIdentifier& external) { m_Externals.push_back(external); }
    // The file was opened under a registered name from another location (an asset bundle's
    // file): closing unused files keeps it.
    void MarkAsExternalStream() { m_ExternalStream = 1; }
    bool IsExternalStream() const { return m_ExternalStream != 0; }
    void Release();
    void Retain() { m_RefCount.fetch_add(1); }

    int32_t GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_Endianness != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::vector<ObjectInfo>& GetObjects() const { return m_Objects; }
    const std::vector<SerializedType>& GetTypes() const { return m_Types; }
    const std::vector<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    const std::deque<FileIdentifier>& GetExternals() const { return m_Externals; }

    int FindOrCreateSerializedType(int32_t classID, bool stripped, int16_t scriptTypeIndex, int32_t sourceIndex);

private:
    ~SerializedFile();
    struct MetadataReader;
    int InitializeReadCommon(const char* path, uint32_t options, size_t baseOffset, int64_t explicitSize);
    int ReadHeader();
    bool ReadMetadata(MetadataReader& in, uint32_t objectBound);
    void PatchRemappedClassIDs();
    // Finds the script reference of a script behaviour object of an old file in its data and
    // answers its index in the script types list (appending it when new).
    bool ExtractScriptReference(const SerializedType& type, uint32_t start, uint32_t size, uint32_t objectBound, int16_t& scriptIndex);
    const ObjectInfo* FindObject(int64_t pathID) const;
    void ReportSizeMismatch(const ObjectInfo& info, size_t read, Object& object) const;

    MemLabelIdentifier m_Label;
    core::string m_Path;
    size_t m_BaseOffset;
    size_t m_AvailableSize;
    CacheReaderBase* m_Cache;
    bool m_OwnsCache;
    ResourceFileImage* m_ResourceImages[3];
    uint32_t m_Options;
    uint32_t m_DataOffset = 0;
    uint8_t m_ExternalStream = 0;
    uint8_t m_Endianness;
    bool m_HasTypeTrees;
    int32_t m_TargetPlatform;
    int32_t m_Version;
    core::string m_EngineVersion;
    std::vector<SerializedType> m_Types;
    std::vector<ObjectInfo> m_Objects;
    std::vector<LocalSerializedObjectIdentifier> m_ScriptTypes;
    std::deque<FileIdentifier> m_Externals;
    std::atomic<int32_t> m_RefCount;
};

// Writes a version-17 file: one type entry per class, objects in ascending path ID order.
class SerializedFileWriter
{
public:
    // Big-endian files carry big-endian metadata; object data is taken as given.
    explicit SerializedFileWriter(bool withTypeTrees = true, bool bigEndian = false)
        : m_TypeTrees(withTypeTrees), m_BigEndian(bigEndian) {}
    ~SerializedFileWriter();

    // Streams the object (instance IDs as they are) and records its class's tree.
    void AddObject(int64_t pathID, Object& object);
    // Object data given as bytes, with the class's tree when the file carries trees.
    void AddObjectData(int64_t pathID, int32_t classID, const TypeTree* tree, const uint8_t* data, size_t size);
    void SetEngineVersion(const char* version) { m_EngineVersion = version; }
    void SetTargetPlatform(int32_t platform) { m_Platform = platform; }
    void AddExternal(const FileIdentifier& external) { m_Externals.push_back(external); }
    void Write(dynamic_array<uint8_t>& out) const;

private:
    struct Entry
    {
        int64_t pathID;
        uint32_t typeIndex;
        std::vector<uint8_t> data;
    };
    struct TypeEntry
    {
        int32_t classID;
        TypeTree* tree;
    };
    uint32_t TypeIndexFor(int32_t classID, const TypeTree* tree);

    bool m_TypeTrees;
    bool m_BigEndian;
    int32_t m_Platform = kExpectedTargetPlatform;
    core::string m_EngineVersion = core::string(ORVEX_VERSION_TEXT);
    std::vector<Entry> m_Entries;
    std::vector<TypeEntry> m_TypesWritten;
    std::vector<FileIdentifier> m_Externals;
};
