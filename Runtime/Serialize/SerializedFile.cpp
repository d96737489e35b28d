/*
 * Reads and writes the binary container that holds many serialized objects behind one header and
 * one metadata block. Opening runs from InitializeRead through the header and the metadata tables
 * to the remapping of old class IDs, and the object lookups and ReadObject work on the tables this
 * fills, so a successful open must come first. Object data stays in the cache reader until
 * ReadObject fetches it by path ID. The tables refer to one another by index: an object to its
 * type, a type to its script, a script to an external file. The writer goes the other way,
 * collecting objects in memory and laying out a version 17 file in one pass.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Serialize/BoundedReader.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cstring>
#include <map>

const char* const kExpectedEngineVersion = ORVEX_VERSION_TEXT;

namespace serializedfile_detail
{
// The largest value of the 32-bit size and offset fields, held in 64 bits so that a longer source
// can still be compared with it.
constexpr uint64_t kMaxFileSize = 4294967295ull;

// The four header words are big-endian whatever byte order the metadata uses, and the shifts give
// the same result on any host.
static uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// "1.5 GB"-style sizes for the too-large message.
static core::string HumanSize(uint64_t bytes)
{
    // Each limit is half of the next unit, so 512 bytes already print as "0.5 KB" and 524288 bytes
    // as "0.5 MB".
    if (bytes < 512)
        return FormatString("%llu B", static_cast<unsigned long long>(bytes));
    if (bytes < 524288)
        return FormatString("%01.1f KB", bytes / 1024.0);
    if (bytes < 536870912)
        return FormatString("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    // The first division is an integer one and drops the remainder: 4294967295 bytes become 4095
    // whole megabytes, which print as "4.00 GB".
    return FormatString("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}

// Appends values to a buffer it does not own. With big set the bytes of a value are reversed,
// which gives big-endian output on a little-endian host.
struct Writer
{
    dynamic_array<uint8_t>& out;
    bool big;
    template<class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (big)
            std::reverse(bytes, bytes + sizeof(T));
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }
    // The terminating zero is written too, since MetadataReader::ReadString finds the end of a
    // string by it.
    void PutString(const char* text)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
        out.insert(out.end(), bytes, bytes + std::strlen(text) + 1);
    }
    // A hash goes out as four 32-bit words, each reversed by itself in a big-endian file. Writing
    // two 64-bit halves would swap the words as well and no longer match ReadHash.
    void PutHash(const Hash128& hash)
    {
        for (int i = 0; i < 4; ++i)
        {
            uint32_t word;
            std::memcpy(&word, reinterpret_cast<const uint8_t*>(hash.u64) + 4 * i, 4);
            Put(word);
        }
    }
    // Pads with zeros to a multiple of four counted from start: with start 0, a buffer of 21 bytes
    // grows to 24.
    void AlignFrom(size_t start)
    {
        while ((out.size() - start) % 4 != 0)
            out.push_back(0);
    }
};
} // namespace serializedfile_detail

// Bounded reads of the metadata block in its byte order.
struct SerializedFile::MetadataReader : BoundedReader
{
    const uint8_t* begin; // of the metadata block, which the alignment is counted from

    // Counterpart of Writer::PutHash: the byte order is corrected per 32-bit word, not across the
    // whole hash.
    Hash128 ReadHash()
    {
        Hash128 hash;
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t word = Read<uint32_t>();
            std::memcpy(reinterpret_cast<uint8_t*>(hash.u64) + 4 * i, &word, 4);
        }
        return hash;
    }
    // Returns the text without its terminator and moves past both. If no terminator is left before
    // the end, ok turns false and the position stays, so callers may read several values and test
    // ok once.
    core::string ReadString()
    {
        if (!ok)
            return core::string();
        // An empty rest (possibly no data at all) holds no terminator either.
        const void* nul = at < end ? std::memchr(at, 0, static_cast<size_t>(end - at)) : nullptr;
        if (nul == nullptr)
        {
            ok = false;
            return core::string();
        }
        core::string text(reinterpret_cast<const char*>(at), static_cast<size_t>(static_cast<const uint8_t*>(nul) - at));
        at = static_cast<const uint8_t*>(nul) + 1;
        return text;
    }
    // Compares with the bytes that are left instead of advancing first, so a huge count cannot
    // push the position past the end. Skipping exactly to the end is allowed.
    void Skip(size_t count)
    {
        if (!ok || static_cast<size_t>(end - at) < count)
            ok = false;
        else
            at += count;
    }
    // Rounds the offset within the block, not the memory address, up to four: offset 21 skips 3
    // bytes and offset 24 skips none.
    void Align()
    {
        const size_t offset = static_cast<size_t>(at - begin);
        Skip(((offset + 3) & ~size_t(3)) - offset);
    }
};

// Class ID -1 marks an unknown class and gives nullptr without asking the registry.
const RuntimeTypeInfo* FindTypeForClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    return GetTypeRegistry().FindTypeByClassID(classID);
}

// The count starts at 1, so the creator holds the first reference and gives it back with Release.
SerializedFile::SerializedFile(MemLabelIdentifier label)
    : m_Label(label), m_BaseOffset(0), m_AvailableSize(0), m_Cache(nullptr), m_OwnsCache(false), m_ResourceImages{},
      m_Options(0), m_Endianness(0), m_HasTypeTrees(true), m_TargetPlatform(0), m_Version(0), m_RefCount(1)
{
}

// A cache handed in by reference is left alone, while the resource images and the type trees are
// deleted here. Two entries of m_Types must therefore not share a tree, which is why
// FindOrCreateSerializedType copies it.
SerializedFile::~SerializedFile()
{
    if (m_OwnsCache)
        ORVEX_DELETE(m_Cache, m_Label);
    for (ResourceFileImage* image : m_ResourceImages)
        ORVEX_DELETE(image, kMemResource);
    for (SerializedType& type : m_Types)
        ORVEX_DELETE(type.tree, kMemTypeTree);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Because of delete this, the object must come from new and must not be touched after the
    // call.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

// Takes ownership of the cacher it creates and of the three images, also when opening fails, so
// the caller must not delete the images. A null array leaves the image slots empty.
int SerializedFile::InitializeRead(const char* path, ResourceFileImage** resourceImages, size_t cacheBlockSize, bool readAhead,
                                   uint32_t options, size_t baseOffset, int64_t explicitSize)
{
    m_Cache = ORVEX_NEW(FileCacherRead, m_Label)(m_Label, path, cacheBlockSize, readAhead);
    m_OwnsCache = true;
    if (resourceImages != nullptr)
        for (int i = 0; i < 3; ++i)
            m_ResourceImages[i] = resourceImages[i];
    return InitializeReadCommon(path, options, baseOffset, explicitSize);
}

// The reader is borrowed and must outlive this object, as ReadObject still fetches data from it
// long after opening.
int SerializedFile::InitializeRead(CacheReaderBase& reader, const char* name, uint32_t options, size_t baseOffset,
                                   int64_t explicitSize)
{
    m_Cache = &reader;
    m_OwnsCache = false;
    return InitializeReadCommon(name, options, baseOffset, explicitSize);
}

int SerializedFile::InitializeReadCommon(const char* path, uint32_t options, size_t baseOffset, int64_t explicitSize)
{
    using namespace serializedfile_detail;
    m_Path = path;
    m_BaseOffset = baseOffset;
    const uint64_t length = m_Cache->GetDataLength();
    // The limit applies to the whole source, even if the explicit size selects a smaller part of
    // it.
    if (length > kMaxFileSize)
    {
        const core::string message = FormatString(
            "Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s (%llu bytes) "
            "cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing "
            "asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
            HumanSize(length).c_str(), static_cast<unsigned long long>(length), path, HumanSize(kMaxFileSize).c_str(),
            static_cast<unsigned long long>(kMaxFileSize));
        ErrorString(message.c_str());
        return kOpenTooLarge;
    }
    // A negative explicit size means the length of the source. Either value is preliminary, since
    // ReadHeader clips it to what follows the base offset.
    m_AvailableSize = explicitSize >= 0 ? static_cast<size_t>(explicitSize) : static_cast<size_t>(length);
    m_Options = options | kFromSerializedFile;
    // A starting value from the options; ReadHeader replaces it with the byte stored in the file.
    m_Endianness = (options & kByteSwapped) ? 1 : 0;
    return ReadHeader();
}

int SerializedFile::ReadHeader()
{
    using namespace serializedfile_detail;
    // The base offset is the caller's; the explicit size may claim more than the source holds.
    const size_t sourceLength = m_Cache->GetDataLength();
    // Has to come before the subtraction below, which would wrap to a huge unsigned size for an
    // offset past the end.
    if (m_BaseOffset > sourceLength)
        return kOpenInvalid;
    m_AvailableSize = std::min(m_AvailableSize, sourceLength - m_BaseOffset);
    // The header is 20 bytes long: four 32-bit words, the byte order flag and three filler bytes.
    if (m_AvailableSize < 20)
        return kOpenInvalid;
    uint8_t header[20];
    ReadFromCacheReader(*m_Cache, header, m_BaseOffset, 20);
    const uint32_t metadataSize = ReadBE32(header);
    const uint32_t fileSize = ReadBE32(header + 4);
    const uint32_t version = ReadBE32(header + 8);
    const uint32_t dataOffset = ReadBE32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version == 0)
        return kOpenInvalid;
    if (version > static_cast<uint32_t>(kSerializedFileNewestVersion))
        return kOpenVersionTooNew;
    m_Version = static_cast<int32_t>(version);

    size_t metadataStart;
    size_t metadataLength;
    uint32_t objectBound;
    // Before version 9 the metadata sits at the end of the file, led by its byte order flag. With
    // fileSize 1000 and metadataSize 200, the flag is at 800 and the metadata fills 801 to 999,
    // which is 199 bytes. Objects must end by 800, and their offsets count from the start of the
    // file.
    if (version < 9)
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileSize > m_AvailableSize)
            return kOpenInvalid;
        const size_t start = fileSize - metadataSize;
        ReadFromCacheReader(*m_Cache, &m_Endianness, m_BaseOffset + start, 1);
        metadataStart = start + 1;
        metadataLength = metadataSize - 1;
        objectBound = static_cast<uint32_t>(start);
        m_DataOffset = 0;
    }
    else
    {
        // From version 9 on the metadata follows the header directly, and object offsets count
        // from dataOffset.
        if (fileSize < dataOffset || fileSize > m_AvailableSize || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kOpenInvalid;
        m_Endianness = header[16];
        metadataStart = 20;
        metadataLength = metadataSize;
        // With fileSize below 20 the subtraction wraps and the first test may pass; the second
        // test rejects that case.
        if (metadataLength > fileSize - 20 || fileSize < 20)
            return kOpenInvalid;
        objectBound = fileSize;
        m_DataOffset = dataOffset;
    }
    // The flag has two valid values, 0 for little-endian and 1 for big-endian.
    if (m_Endianness >= 2)
        return kOpenInvalid;

    // The whole block is fetched at once and parsed from memory. Its length was checked against
    // the available size above, so a corrupt header cannot ask for more than the source holds. The
    // buffer ends with this method, so the tables must keep copies and not pointers into it.
    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(metadataLength);
    ReadFromCacheReader(*m_Cache, metadata.data(), m_BaseOffset + metadataStart, metadataLength);
    MetadataReader in{ { metadata.data(), metadata.data() + metadata.size(), m_Endianness != 0 }, metadata.data() };
    if (!ReadMetadata(in, objectBound))
        return kOpenInvalid;
    // Must follow the complete metadata, because the remapping looks at script types and
    // externals, which are stored after the objects.
    PatchRemappedClassIDs();
    return kOpenSuccess;
}

// Reads the tables in file order, with the format version deciding which fields exist. A single
// wrong branch would shift everything after it. Returns false on corrupt input and may then leave
// the tables partly filled, so the file must not be used after a failure.
bool SerializedFile::ReadMetadata(MetadataReader& in, uint32_t objectBound)
{
    const int32_t v = m_Version;
    if (v >= 7)
        m_EngineVersion = in.ReadString();
    if (v >= 8)
    {
        m_TargetPlatform = in.Read<int32_t>();
        // Tested before the platform, so that a truncated file is not reported as one built for
        // another target.
        if (!in.ok)
            return false;
        if (m_TargetPlatform != kExpectedTargetPlatform)
        {
            const core::string message = FormatString(
                "The file can not be loaded because it was created for another build target that is not compatible with "
                "this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used "
                "by.\nFile's Build target is: %d\n",
                m_TargetPlatform);
            ErrorString(message.c_str());
            return false;
        }
    }
    // Files before version 13 have no flag for this and carry a tree for every type.
    m_HasTypeTrees = v >= 13 ? in.Read<uint8_t>() != 0 : true;

    // Types. Every entry costs at least 4 bytes: a count beyond that is corrupt.
    const uint32_t typeCount = in.Read<uint32_t>();
    if (!in.ok || typeCount > static_cast<size_t>(in.end - in.at) / 4)
        return false;
    m_Types.resize(typeCount);
    // Before version 16 an object names its type by the stored class ID, and this map turns that
    // into an index. If a class ID occurs twice, the later entry wins.
    std::map<int32_t, uint32_t> storedClassToType;
    for (uint32_t i = 0; i < typeCount; ++i)
    {
        SerializedType& type = m_Types[i];
        int32_t classID = in.Read<int32_t>();
        // Older files have no stripped flag at this place, and there all negative class IDs are
        // folded into -1, the unknown class.
        if (v >= 16)
            type.stripped = in.Read<uint8_t>() != 0;
        else if (classID < 0)
            classID = -1;
        type.classID = classID;
        type.type = FindTypeForClassID(classID);
        if (v >= 17)
            type.scriptTypeIndex = in.Read<int16_t>();
        if (v >= 13)
        {
            // This extra hash is present for script behaviours and for classes without a
            // registered type. SerializedFileWriter::Write makes the same test, and the two must
            // stay alike or the entries after it are read from the wrong position.
            if (type.type == nullptr || classID == kScriptBehaviourClassID)
                type.scriptID = in.ReadHash();
            type.oldTypeHash = in.ReadHash();
        }
        if (!in.ok)
            return false;
        if (m_HasTypeTrees)
        {
            // The tree is attached to its type before it is parsed, so the destructor frees it if
            // ReadBlob fails.
            type.tree = ORVEX_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            if (!type.tree->ReadBlob(v, in.swapped, &in.at, in.end))
                return false;
        }
        if (v < 16)
            storedClassToType[classID] = i;
    }
    if (v >= 7 && v <= 13)
        in.Skip(4);

    const uint32_t objectCount = in.Read<uint32_t>();
    // An object entry takes at least 20 bytes in every version, so 12 is a loose bound that still
    // keeps a corrupt count from reserving a huge table.
    if (!in.ok || objectCount > static_cast<size_t>(in.end - in.at) / 12)
        return false;
    m_Objects.reserve(objectCount);
    // Types that an object read so far ends up with (old files fix a type's flags by its first object).
    std::vector<bool> typeHasObject;
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        ObjectInfo info{};
        if (v >= 14)
        {
            // Entries with 64-bit path IDs start at a multiple of four within the metadata, since
            // a stripped byte or a string before them can leave any offset.
            in.Align();
            info.pathID = in.Read<int64_t>();
        }
        else
            info.pathID = in.Read<int32_t>();
        info.start = in.Read<uint32_t>();
        info.size = in.Read<uint32_t>();
        // An index into the type table from version 16 on, and the stored class ID of the type
        // before that.
        const uint32_t typeValue = in.Read<uint32_t>();
        int32_t objectClassID = -1;
        if (v <= 15)
            objectClassID = in.Read<int16_t>();
        if (v <= 10)
            in.Skip(2);
        int16_t scriptIndex = -1;
        if (v >= 11 && v <= 16)
            scriptIndex = in.Read<int16_t>();
        bool stripped = false;
        if (v == 15 || v == 16)
            stripped = in.Read<uint8_t>() != 0;
        if (!in.ok)
            return false;

        if (v >= 16)
        {
            if (typeValue >= m_Types.size())
                return false;
            info.typeIndex = typeValue;
        }
        else
        {
            const auto found = storedClassToType.find(static_cast<int32_t>(typeValue));
            // A class ID that is not in the map falls back to type 0. The range test then still
            // matters, as it catches an empty type table.
            info.typeIndex = found != storedClassToType.end() ? found->second : 0;
            if (info.typeIndex >= m_Types.size())
                return false;
            SerializedType& type = m_Types[info.typeIndex];
            // The stored class is not known here, so the type takes the class of the object
            // itself. Turning compareAllowed off keeps ReadObject from comparing its layout.
            if (type.type == nullptr)
            {
                type.type = FindTypeForClassID(objectClassID);
                type.classID = objectClassID;
                type.compareAllowed = false;
            }
            else if (type.classID != objectClassID)
            {
                // This call may grow m_Types and leave the reference above dangling, so the new
                // entry is reached through its index.
                const int created = FindOrCreateSerializedType(objectClassID, stripped, scriptIndex, static_cast<int>(info.typeIndex));
                m_Types[static_cast<size_t>(created)].compareAllowed = false;
                info.typeIndex = static_cast<uint32_t>(created);
            }
        }
        // The script index found here is passed back through scriptIndex and goes into the type
        // just below, as if the file had stored it.
        if (v <= 10 && m_Types[info.typeIndex].classID == kScriptBehaviourClassID)
        {
            // Old files do not list scripts: the object's own "m_Script" reference names it.
            if (!ExtractScriptReference(m_Types[info.typeIndex], info.start, info.size, objectBound, scriptIndex))
            {
                ErrorString("Script extraction failure");
                return false;
            }
        }
        if (v <= 16)
        {
            // The first object of a type fixes the type's stripped flag and script index.
            SerializedType& type = m_Types[info.typeIndex];
            // Types created during this loop may lie beyond the end of typeHasObject and count as
            // having no object yet. Say type 3 gets its first object with script index 0: a second
            // object with index 1 moves to a new type, and a third with index 1 finds that type
            // again if its class is registered.
            if (info.typeIndex >= typeHasObject.size() || !typeHasObject[info.typeIndex])
            {
                type.stripped = stripped;
                type.scriptTypeIndex = scriptIndex;
            }
            else if (type.stripped != stripped)
            {
                ErrorString(FormatString("Invalid serialized file. File: \"%s\"", m_Path.c_str()).c_str());
                return false;
            }
            else if (type.scriptTypeIndex != scriptIndex)
                info.typeIndex = static_cast<uint32_t>(FindOrCreateSerializedType(type.classID, stripped, scriptIndex, static_cast<int>(info.typeIndex)));
        }
        // Added in 64 bits so that the sum cannot wrap past the bound. The start kept from here on
        // includes the data offset but not the base offset: 16 with a data offset of 4096 is
        // stored as 4112.
        const uint64_t start = uint64_t(info.start) + m_DataOffset;
        if (start > 0xFFFFFFFFull || start + info.size > objectBound)
            return false;
        info.start = static_cast<uint32_t>(start);
        info.classID = m_Types[info.typeIndex].classID;
        // Equality fails as well, so a path ID cannot occur twice.
        if (!m_Objects.empty() && m_Objects.back().pathID >= info.pathID)
            return false; // lookups need ascending path IDs
        m_Objects.push_back(info);
        if (info.typeIndex >= typeHasObject.size())
            typeHasObject.resize(m_Types.size() > info.typeIndex ? m_Types.size() : info.typeIndex + 1, false);
        typeHasObject[info.typeIndex] = true;
    }

    // Without type trees a changed layout cannot be detected, so the engine version has to match
    // exactly. If the version text contains a line feed, the part after it is compared with "2"
    // instead. Files without objects and builtin resource files are exempt.
    if (!m_Objects.empty() && !m_HasTypeTrees && !(m_Options & kBuiltinResourceFile))
    {
        const size_t lineFeed = m_EngineVersion.find('\n');
        const bool accepted = lineFeed != core::string::npos ? m_EngineVersion.substr(lineFeed + 1) == core::string("2")
                                                               : m_EngineVersion == core::string(kExpectedEngineVersion);
        if (!accepted)
        {
            ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: " ORVEX_VERSION_TEXT ". Actual version: %s.",
                                     m_Path.c_str(), m_EngineVersion.c_str()).c_str());
            return false;
        }
    }

    // Earlier files have no such list; for them ExtractScriptReference has filled m_ScriptTypes
    // while the objects were read.
    if (v >= 11)
    {
        const uint32_t count = in.Read<uint32_t>();
        // An entry takes at least 8 bytes, two 32-bit values in the oldest form, which bounds the
        // resize below.
        if (!in.ok || count > static_cast<size_t>(in.end - in.at) / 8)
            return false;
        m_ScriptTypes.resize(count);
        for (LocalSerializedObjectIdentifier& script : m_ScriptTypes)
        {
            script.localSerializedFileIndex = in.Read<int32_t>();
            if (v >= 14)
            {
                in.Align();
                script.localIdentifierInFile = in.Read<int64_t>();
            }
            else
                script.localIdentifierInFile = in.Read<int32_t>();
        }
    }
    const uint32_t externals = in.Read<uint32_t>();
    // Even an external with an empty path takes one byte for its terminator, so the count cannot
    // exceed the bytes left.
    if (!in.ok || externals > static_cast<size_t>(in.end - in.at))
        return false;
    for (uint32_t i = 0; i < externals && in.ok; ++i)
    {
        FileIdentifier external;
        // Read to move past it; the text is not kept.
        if (v >= 6)
            in.ReadString();
        if (v >= 5)
        {
            external.guid = in.ReadHash();
            external.type = in.Read<int32_t>();
        }
        external.path = in.ReadString();
        m_Externals.push_back(external);
    }
    if (v >= 5)
        in.ReadString();
    // The block must be used up exactly. Bytes left over mean that some field was read with the
    // wrong layout, even if no single read failed.
    return in.ok && in.at == in.end;
}

// Finds the script an object refers to and returns its index in m_ScriptTypes, adding an entry if
// there is none yet. It runs while the metadata is being read, so start does not include the data
// offset yet.
bool SerializedFile::ExtractScriptReference(const SerializedType& type, uint32_t start, uint32_t size, uint32_t objectBound,
                                            int16_t& scriptIndex)
{
    if (type.tree == nullptr || type.tree->Nodes().empty())
        return false;
    // The offset of "m_Script" in the object: the sizes of the fields stored before it.
    uint64_t offset = 0;
    // Only direct children of the root are visited, as a child's byte size covers its nested
    // fields. Size -1 means no fixed size, which makes the offset unknowable. Fields of 12 and 1
    // bytes give 13, or 16 if the second one is marked for alignment.
    TypeTreeIterator child = type.tree->Root().FirstChild();
    for (; !child.IsNull(); child = child.NextSibling())
    {
        if (std::strcmp(child.Name(), "m_Script") == 0)
            break;
        const TypeTreeNode& node = child.GetNode();
        if (node.m_ByteSize == -1)
            return false;
        offset += static_cast<uint32_t>(node.m_ByteSize);
        if (node.m_MetaFlag & kAlignAfter)
            offset = (offset + 3) & ~uint64_t(3);
    }
    // The reference must lie inside the object and the object inside the data.
    const uint64_t objectStart = uint64_t(start) + m_DataOffset;
    // The reference takes 8 bytes, a 32-bit file index and a 32-bit path ID. The sums are 64 bits
    // wide, so a corrupt size cannot wrap them.
    if (child.IsNull() || offset + 8 > size || objectStart + size > objectBound)
        return false;
    uint8_t bytes[8];
    ReadFromCacheReader(*m_Cache, bytes, m_BaseOffset + static_cast<size_t>(objectStart + offset), 8);
    uint32_t words[2];
    std::memcpy(words, bytes, 8);
    if (m_Endianness != 0)
    {
        // The words are swapped one by one, since they are two separate values.
        words[0] = __builtin_bswap32(words[0]);
        words[1] = __builtin_bswap32(words[1]);
    }
    const int32_t fileID = static_cast<int32_t>(words[0]);
    // Goes through a signed 32-bit value so that a negative ID keeps its sign: 0xFFFFFFFF becomes
    // -1 and can be compared with the 64-bit IDs in the list.
    const int64_t pathID = static_cast<int32_t>(words[1]);
    for (size_t i = 0; i < m_ScriptTypes.size(); ++i)
    {
        if (m_ScriptTypes[i].localSerializedFileIndex == fileID && m_ScriptTypes[i].localIdentifierInFile == pathID)
        {
            scriptIndex = static_cast<int16_t>(i);
            return true;
        }
    }
    if (m_ScriptTypes.size() >= 0x7FFF)
        return false; // the index is 16 bits wide
    LocalSerializedObjectIdentifier script;
    script.localSerializedFileIndex = fileID;
    script.localIdentifierInFile = pathID;
    m_ScriptTypes.push_back(script);
    scriptIndex = static_cast<int16_t>(m_ScriptTypes.size() - 1);
    return true;
}

// Returns the index of a type with this class, stripped flag and script index, or appends one. If
// a source of another class is given, no entry is reused and a new type is made from that source.
// May grow m_Types, which invalidates references into it but not indices.
int SerializedFile::FindOrCreateSerializedType(int32_t classID, bool stripped, int16_t scriptTypeIndex, int32_t sourceIndex)
{
    const int32_t sourceClass = sourceIndex >= 0 ? m_Types[static_cast<size_t>(sourceIndex)].classID : -1;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& type = m_Types[i];
        // An entry without a registered type counts as -1, whatever class ID it holds, so it
        // matches just a search for the unknown class.
        const int32_t id = type.type != nullptr ? type.classID : -1;
        if (id == classID && type.stripped == stripped && type.scriptTypeIndex == scriptTypeIndex &&
            (sourceIndex < 0 || sourceClass == classID))
            return static_cast<int>(i);
    }
    SerializedType created;
    created.type = FindTypeForClassID(classID);
    created.classID = classID;
    created.stripped = stripped;
    created.scriptTypeIndex = scriptTypeIndex;
    if (sourceIndex >= 0)
    {
        // This reference is valid until the push_back below, so everything needed from the source
        // is copied into created first.
        const SerializedType& source = m_Types[static_cast<size_t>(sourceIndex)];
        if (!(source.oldTypeHash == Hash128()))
        {
            if (source.tree != nullptr)
            {
                created.tree = ORVEX_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
                // A full copy, because the destructor deletes the tree of each type and a shared
                // one would be deleted twice.
                created.tree->CopyFrom(*source.tree);
            }
            created.oldTypeHash = source.oldTypeHash;
        }
    }
    m_Types.push_back(created);
    return static_cast<int>(m_Types.size() - 1);
}

// Gives objects stored under replaced class IDs their present class, so that lookups report the
// new one. An object of class 1012, for example, becomes 319 and moves to a type made from its old
// one, which keeps the description of the stored data.
void SerializedFile::PatchRemappedClassIDs()
{
    for (ObjectInfo& info : m_Objects)
    {
        const int32_t classID = info.classID;
        int32_t replacement = classID;
        switch (classID)
        {
            case 241: replacement = 240; break;
            case 243: replacement = 273; break;
            case 245: replacement = 272; break;
            case 1011: case 1012: replacement = 319; break;
            case 1046: case 1052: case 1053: case 1054: replacement = 1055; break;
            default: break;
        }
        if (classID == kScriptBehaviourClassID)
        {
            const SerializedType& type = m_Types[info.typeIndex];
            if (type.scriptTypeIndex >= 0 && static_cast<size_t>(type.scriptTypeIndex) < m_ScriptTypes.size())
            {
                const LocalSerializedObjectIdentifier& script = m_ScriptTypes[static_cast<size_t>(type.scriptTypeIndex)];
                const int32_t f = script.localSerializedFileIndex;
                // File indices count from 1 here, so 1 is m_Externals[0]; 0 and negative values
                // name no external.
                if (f >= 1 && static_cast<size_t>(f - 1) < m_Externals.size() && script.localIdentifierInFile == 12000)
                {
                    const FileIdentifier& external = m_Externals[static_cast<size_t>(f - 1)];
                    uint32_t words[4];
                    std::memcpy(words, external.guid.u64, 16);
                    // Either the identifier or the path is enough to recognise the default
                    // resources file.
                    if ((words[0] == 0 && words[1] == 0 && words[2] == 14 && words[3] == 0) ||
                        external.path == core::string("library/orvex default resources"))
                        replacement = 218;
                }
            }
        }
        if (replacement != classID)
        {
            const SerializedType& old = m_Types[info.typeIndex];
            // old.stripped is passed by value before the call can grow m_Types; the reference must
            // not be used afterwards.
            info.typeIndex = static_cast<uint32_t>(FindOrCreateSerializedType(replacement, old.stripped, -1, static_cast<int>(info.typeIndex)));
            info.classID = replacement;
        }
    }
}

// A binary search that relies on the strictly ascending path IDs enforced by ReadMetadata. The
// pointer leads into m_Objects and is nullptr for an ID that is not in the file.
const ObjectInfo* SerializedFile::FindObject(int64_t pathID) const
{
    const auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                        [](const ObjectInfo& info, int64_t id) { return info.pathID < id; });
    return found != m_Objects.end() && found->pathID == pathID ? &*found : nullptr;
}

// nullptr has two meanings, no such object or an object of an unregistered class. GetObjectInfo
// tells them apart by its return value.
const RuntimeTypeInfo* SerializedFile::GetTypeIfExists(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info != nullptr ? FindTypeForClassID(info->classID) : nullptr;
}

// Both outputs are optional and stay untouched if the object is not found. An object without a
// listed script gets file index -1 and identifier 0.
bool SerializedFile::GetObjectInfo(int64_t pathID, const RuntimeTypeInfo** type, LocalSerializedObjectIdentifier* script) const
{
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    if (type != nullptr)
        *type = FindTypeForClassID(info->classID);
    if (script != nullptr)
    {
        const int16_t index = m_Types[info->typeIndex].scriptTypeIndex;
        if (index >= 0 && static_cast<size_t>(index) < m_ScriptTypes.size())
            *script = m_ScriptTypes[static_cast<size_t>(index)];
        else
        {
            script->localSerializedFileIndex = -1;
            script->localIdentifierInFile = 0;
        }
    }
    return true;
}

// Appends to out without clearing it, in ascending path ID order. Objects of unknown or abstract
// classes, or without a factory, are left out, as no instance could be made for them.
void SerializedFile::CollectCreatableObjectIDs(dynamic_array<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectInfo& info : m_Objects)
    {
        const RuntimeTypeInfo* type = FindTypeForClassID(info.classID);
        if (type != nullptr && type->factory != nullptr && !type->isAbstract)
            out.push_back(info.pathID);
    }
}

// Logs the mismatch and nothing more; the object keeps what was read. For script behaviours the
// name comes from a hook that may not be installed, and an empty name leads to the wording for an
// unknown script.
void SerializedFile::ReportSizeMismatch(const ObjectInfo& info, size_t read, Object& object) const
{
    const RuntimeTypeInfo* type = FindTypeForClassID(info.classID);
    core::string message;
    if (info.classID == kScriptBehaviourClassID)
    {
        const auto nameOf = GetScriptLoadingHooks().getScriptClassName;
        const core::string scriptName = nameOf != nullptr ? nameOf(&object) : core::string();
        const core::string which = scriptName.empty() ? core::string("script unknown or not yet loaded")
                                                      : FormatString("probably %s?", scriptName.c_str());
        message = FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but "
                               "expected %d bytes)\nDid you #ifdef ORVEX_EDITOR a section of your serialized properties in any "
                               "of your scripts?",
                               which.c_str(), static_cast<int>(read), static_cast<int>(info.size));
    }
    else if (type != nullptr)
        message = FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                               type->className, static_cast<int>(read), static_cast<int>(info.size));
    else
        message = FormatString("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)",
                               static_cast<int>(read), static_cast<int>(info.size));
    ErrorStringObject(message.c_str(), object.GetInstanceID());
}

// Fills an existing object from its stored bytes, choosing between a read guided by the stored
// tree and two direct reads. For an unknown path ID the object and storedTree are left as they
// were and usedSafeRead is false.
void SerializedFile::ReadObject(int64_t pathID, int readMode, bool markPersistent, const TypeTree** storedTree,
                                bool* usedSafeRead, Object& object, uint32_t extraTransferFlags)
{
    if (usedSafeRead != nullptr)
        *usedSafeRead = false;
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return;
    SerializedType& type = m_Types[info->typeIndex];
    // The layout is compared once per type and the result kept: -1 means not compared, 0 the same
    // and 1 different. Later objects of the type rely on the answer found with the first one.
    if (m_HasTypeTrees && type.compareAllowed && type.layoutState == -1)
    {
        if (type.tree == nullptr)
            type.layoutState = 1;
        else
        {
            TypeTree current(kMemTypeTree);
            GenerateTypeTree(object, current, m_Options | kLayoutForComparison);
            type.layoutState = CompareTypeTrees(current, *type.tree) ? 0 : 1;
        }
    }
    uint32_t flags = m_Options | kTransferFileReferences | extraTransferFlags;
    if (m_Endianness != 0)
        flags |= kByteSwapped;
    if (readMode == 1)
        flags |= kSerializedFileReadMode;
    object.SetPersistent(markPersistent);
    // info->start counts from the beginning of this file, which may itself lie at an offset within
    // the source.
    const size_t position = m_BaseOffset + info->start;
    const size_t size = info->size;
    // Any state but 0 leads here if a tree exists, including types that may not be compared.
    // Matching by tree may use fewer bytes than stored, so just reading too many is reported,
    // while the direct reads below require the exact size.
    if (type.tree != nullptr && type.layoutState != 0)
    {
        const size_t end = ReadObjectSafe(object, *type.tree, *m_Cache, position, size, flags);
        if (end - position > size)
            ReportSizeMismatch(*info, end - position, object);
        if (usedSafeRead != nullptr)
            *usedSafeRead = true;
    }
    else if (m_Endianness != 0)
    {
        // The layouts agree or there is no tree, so fields are read in their declared order, here
        // with the bytes of each value swapped.
        StreamedReadSwappedTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetStream().Init(*m_Cache, position, size);
        object.TransferStreamedReadSwapped(transfer);
        const size_t end = transfer.GetStream().End();
        if (end - position != size)
            ReportSizeMismatch(*info, end - position, object);
    }
    else
    {
        StreamedReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetStream().Init(*m_Cache, position, size);
        transfer.GetStream().SetResourceImages(m_ResourceImages);
        object.TransferStreamedRead(transfer);
        const size_t end = transfer.GetStream().End();
        if (end - position != size)
            ReportSizeMismatch(*info, end - position, object);
    }
    // The tree still belongs to this file, so the caller must not delete it or use it after the
    // file is gone. It is null if the file has no tree for the type.
    if (storedTree != nullptr)
        *storedTree = type.tree;
    if (m_Options & kBuiltinResourceFile)
        object.SetHideFlags(0x3F);
}

// --- Writer ---------------------------------------------------------------------------

SerializedFileWriter::~SerializedFileWriter()
{
    // These are the copies made by TypeIndexFor, not trees of the caller.
    for (TypeEntry& entry : m_TypesWritten)
        ORVEX_DELETE(entry.tree, kMemTypeTree);
}

uint32_t SerializedFileWriter::TypeIndexFor(int32_t classID, const TypeTree* tree)
{
    // Script behaviours share one class ID but each script class has its own layout: they
    // share a type only when their trees are the same (else a reader would take one script's
    // tree for another's data).
    for (size_t i = 0; i < m_TypesWritten.size(); ++i)
    {
        if (m_TypesWritten[i].classID != classID)
            continue;
        // For all other classes the tree of the first object added describes the later ones too.
        if (classID != kScriptBehaviourClassID)
            return static_cast<uint32_t>(i);
        const TypeTree* written = m_TypesWritten[i].tree;
        if ((written == nullptr && tree == nullptr) || (written != nullptr && tree != nullptr && CompareTypeTrees(*written, *tree)))
            return static_cast<uint32_t>(i);
    }
    TypeTree* copy = nullptr;
    if (tree != nullptr)
    {
        // Copied because the caller's tree may be short-lived: the one in AddObject is a local
        // variable.
        copy = ORVEX_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        copy->CopyFrom(*tree);
    }
    m_TypesWritten.push_back(TypeEntry{classID, copy});
    return static_cast<uint32_t>(m_TypesWritten.size() - 1);
}

// Tree and data are produced with the same flags, so the tree describes exactly the bytes written.
// Both are temporary, as AddObjectData copies what it keeps.
void SerializedFileWriter::AddObject(int64_t pathID, Object& object)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(object, data, 0);
    AddObjectData(pathID, object.GetRuntimeType()->persistentTypeID, &tree, data.data(), data.size());
}

void SerializedFileWriter::AddObjectData(int64_t pathID, int32_t classID, const TypeTree* tree, const uint8_t* data, size_t size)
{
    Entry entry{pathID, TypeIndexFor(classID, tree), std::vector<uint8_t>(data, data + size)};
    // Keeps the entries sorted by path ID, whatever order they are added in, because ReadMetadata
    // refuses a file whose IDs do not ascend. Path IDs must be unique: a repeated one is kept here
    // but makes the file unreadable.
    const auto at = std::lower_bound(m_Entries.begin(), m_Entries.end(), pathID,
                                     [](const Entry& e, int64_t id) { return e.pathID < id; });
    m_Entries.insert(at, std::move(entry));
}

// Builds the metadata first, because the header needs its size and the data offset depends on it.
// The order of fields must follow the version 17 branches of ReadMetadata.
void SerializedFileWriter::Write(dynamic_array<uint8_t>& out) const
{
    using serializedfile_detail::Writer;
    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    Writer meta{metadata, m_BigEndian};
    meta.PutString(m_EngineVersion.c_str());
    meta.Put<int32_t>(m_Platform);
    meta.Put<uint8_t>(m_TypeTrees ? 1 : 0);
    meta.Put<uint32_t>(static_cast<uint32_t>(m_TypesWritten.size()));
    for (const TypeEntry& type : m_TypesWritten)
    {
        meta.Put<int32_t>(type.classID);
        // The stripped flag, followed by a script index of -1 for no script.
        meta.Put<uint8_t>(0);
        meta.Put<int16_t>(-1);
        if (type.classID == kScriptBehaviourClassID || FindTypeForClassID(type.classID) == nullptr)
            meta.PutHash(Hash128());
        meta.PutHash(Hash128());
        if (m_TypeTrees)
        {
            // A type without a tree still gets an empty one, since the reader expects a tree for
            // every type once the flag is set.
            TypeTree empty(kMemTempAlloc);
            const TypeTree& tree = type.tree != nullptr ? *type.tree : empty;
            if (!m_BigEndian)
                tree.WriteBlob(metadata);
            else
            {
                // Written field by field, so that each number is reversed by itself. The string
                // bytes have no byte order and are copied as they are.
                meta.Put<uint32_t>(static_cast<uint32_t>(tree.Nodes().size()));
                meta.Put<uint32_t>(static_cast<uint32_t>(tree.StringBuffer().size()));
                for (const TypeTreeNode& node : tree.Nodes())
                {
                    meta.Put(node.m_Version);
                    meta.Put(node.m_Level);
                    meta.Put(node.m_IsArray);
                    meta.Put(node.m_TypeStrOffset);
                    meta.Put(node.m_NameStrOffset);
                    meta.Put(node.m_ByteSize);
                    meta.Put(node.m_Index);
                    meta.Put(node.m_MetaFlag);
                }
                const uint8_t* strings = reinterpret_cast<const uint8_t*>(tree.StringBuffer().data());
                metadata.insert(metadata.end(), strings, strings + tree.StringBuffer().size());
            }
        }
    }
    meta.Put<uint32_t>(static_cast<uint32_t>(m_Entries.size()));
    uint32_t start = 0;
    for (const Entry& entry : m_Entries)
    {
        // Matches MetadataReader::Align, which also counts from the beginning of the metadata.
        meta.AlignFrom(0);
        meta.Put<int64_t>(entry.pathID);
        meta.Put<uint32_t>(start);
        meta.Put<uint32_t>(static_cast<uint32_t>(entry.data.size()));
        meta.Put<uint32_t>(entry.typeIndex);
        // Data starts are multiples of 8, counted from the data offset, while the stored size
        // leaves out the padding. Objects of 5 and 12 bytes start at 0 and 8 and take up 24 bytes
        // in all.
        start += static_cast<uint32_t>((entry.data.size() + 7) & ~size_t(7));
    }
    meta.Put<uint32_t>(0); // script types
    meta.Put<uint32_t>(static_cast<uint32_t>(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        meta.PutString("");
        meta.PutHash(external.guid);
        meta.Put<int32_t>(external.type);
        meta.PutString(external.path.c_str());
    }
    meta.PutString(""); // user information

    // Header and metadata are rounded up to a multiple of 16: 100 bytes of metadata put the data
    // at 128.
    const uint32_t dataOffset = static_cast<uint32_t>((20 + metadata.size() + 15) & ~size_t(15));
    const uint32_t fileSize = dataOffset + start;
    out.clear();
    // The header is big-endian even if the metadata is not, as ReadHeader decodes it before it
    // knows the byte order.
    Writer header{out, true};
    header.Put<uint32_t>(static_cast<uint32_t>(metadata.size()));
    header.Put<uint32_t>(fileSize);
    header.Put<uint32_t>(17);
    header.Put<uint32_t>(dataOffset);
    // The byte order flag at offset 16, then three fillers that complete the 20 header bytes.
    out.push_back(m_BigEndian ? 1 : 0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), metadata.begin(), metadata.end());
    // Extends the file to its final size with zeros, which also fills the gaps between objects.
    out.resize_initialized(fileSize, 0);
    uint32_t at = dataOffset;
    for (const Entry& entry : m_Entries)
    {
        // An empty vector may have a null data pointer, which must not be passed to memcpy.
        if (!entry.data.empty())
            std::memcpy(out.data() + at, entry.data.data(), entry.data.size());
        // The same rounding as for the starts stored in the metadata; if the two differed, objects
        // would be read from the wrong place.
        at += static_cast<uint32_t>((entry.data.size() + 7) & ~size_t(7));
    }
}
