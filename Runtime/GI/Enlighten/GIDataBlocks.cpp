/*
 * Reads and writes the kit's precomputed GI objects as binary streams, and finds and opens the
 * files that hold them. A reader checks the envelope, allocates the object, puts its block
 * descriptors into an empty state and then fills them in file order; on failure it frees the
 * partly read object and returns null. The writers emit the same sequence, so any change in order
 * or field size must be made on both sides. Optional blocks that a load mask leaves out are still
 * stepped over, which keeps the stream aligned for the block after them.
 */
#include "Runtime/GI/Enlighten/GIDataBlocks.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"

#include <cstring>
#include <new>

using Enlighten::ClusterAlbedoWorkspaceMaterialData;
using Enlighten::DataBlock;
using Enlighten::InputWorkspace;
using Enlighten::RadProbeSetCore;
using Enlighten::RadSystemCore;

namespace gidatablocks_detail
{
// The fields are read and written one at a time in this order, 2 + 2 + 4 bytes, directly before
// the block's data.
struct BlockHeader
{
    uint16_t dataType;
    uint16_t platform;
    int32_t length;
};
static_assert(sizeof(BlockHeader) == 8, "a stored block header is 8 bytes");

// A stored length is accepted when it is not negative and the stream (when it knows its
// length) still holds that many bytes.
bool IsLengthAcceptable(Geo::IGeoInputStream& stream, int64_t length)
{
    if (length < 0)
        return false;
    uint64_t total = 0;
    // A stream that cannot tell its length passes here; a block that is too long then shows up as
    // a short read.
    if (!stream.GetLength(total))
        return true;
    const uint64_t position = stream.GetPosition();
    // Compares against the remaining bytes rather than adding to the position, so a huge length
    // cannot wrap. With 100 bytes in total and the position at 90, a length of 10 passes and 11 is
    // refused. Testing the position first keeps the subtraction from going below zero.
    return position <= total && static_cast<uint64_t>(length) <= total - position;
}

bool ReadHeader(Geo::IGeoInputStream& stream, BlockHeader& header)
{
    return stream.Read(&header.dataType, 2, 1) == 1 && stream.Read(&header.platform, 2, 1) == 1 && stream.Read(&header.length, 4, 1) == 1;
}

// The header into the descriptor, then the data; false on a short stream or a refused length.
bool ReadBlockData(DataBlock& block, Geo::IGeoInputStream& stream)
{
    BlockHeader header{};
    if (!ReadHeader(stream, header))
        return false;
    block.m_DataType = header.dataType;
    block.m_Platform = header.platform;
    block.m_Length = header.length;
    // Cleared before anything can fail, because the caller's cleanup passes this descriptor to
    // FreeDataBlock.
    block.m_Data = nullptr;
    if (!IsLengthAcceptable(stream, header.length))
    {
        // A descriptor without data must not claim a length.
        block.m_Length = 0;
        return false;
    }
    // An empty block is valid: type and platform are kept, the data stays null.
    if (header.length < 1)
        return true;
    block.m_Data = Geo::AlignedMalloc(static_cast<size_t>(header.length), 16, "GI data block");
    if (block.m_Data == nullptr)
    {
        block.m_Length = 0;
        return false;
    }
    // On a short read the buffer stays attached to the block, and the reader's cleanup frees it
    // together with the object.
    return stream.Read(block.m_Data, 1, static_cast<uint64_t>(header.length)) == static_cast<uint64_t>(header.length);
}

// Needed on fresh AlignedMalloc memory, whose descriptors hold arbitrary pointers until they are
// set.
void EmptyBlock(DataBlock& block)
{
    block.m_Data = nullptr;
    block.m_Length = 0;
    block.m_DataType = 0;
    block.m_Platform = 0;
}

// Magic and version; false for a wrong magic (logged) or version (silent).
bool ReadEnvelope(Geo::IGeoInputStream& stream, uint32_t version, const char* kind)
{
    // Both start at 0, which equals neither the magic nor any of the versions in use, so a stream
    // that delivers nothing is rejected by the comparisons below.
    uint32_t magic = 0, stored = 0;
    stream.Read(&magic, 4, 1);
    stream.Read(&stored, 4, 1);
    if (magic != kGIDataMagic)
    {
        Geo::GeoPrintf(Geo::kGeoLogError, "%s failed : invalid data format", kind);
        return false;
    }
    return stored == version;
}

// Magic first, then version, the order in which ReadEnvelope takes them.
bool WriteEnvelope(Geo::IGeoStream& stream, uint32_t version)
{
    const uint32_t words[2] = { kGIDataMagic, version };
    return stream.Write(words, 4, 2) == 2;
}

// The counterpart of ReadBlockData. An empty block takes just its 8 header bytes, and a block of
// 16 bytes takes 24.
bool WriteBlock(Geo::IGeoStream& stream, const DataBlock& block)
{
    const BlockHeader header{ block.m_DataType, block.m_Platform, block.m_Length };
    if (stream.Write(&header.dataType, 2, 1) != 1 || stream.Write(&header.platform, 2, 1) != 1 || stream.Write(&header.length, 4, 1) != 1)
        return false;
    return block.m_Length < 1 || stream.Write(block.m_Data, 1, static_cast<uint64_t>(block.m_Length)) == static_cast<uint64_t>(block.m_Length);
}
} // namespace gidatablocks_detail

using namespace gidatablocks_detail;

bool ReadDataBlock(DataBlock& block, Geo::IGeoInputStream& stream, uint32_t loadMask, uint32_t loadBit)
{
    if ((loadMask & loadBit) != 0)
        return ReadBlockData(block, stream);
    // The skipped header goes into a scratch copy and the caller's block is left untouched, so it
    // must have been emptied beforehand.
    BlockHeader scratch{};
    if (!ReadHeader(stream, scratch) || !IsLengthAcceptable(stream, scratch.length))
        return false;
    // The position is already past the header: a block starting at 100 with 16 data bytes has its
    // header end at 108, and the stream moves on to 124. The length check above rules out a
    // negative jump.
    return stream.SetPosition(stream.GetPosition() + static_cast<uint64_t>(scratch.length));
}

InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t loadMask)
{
    if (!ReadEnvelope(stream, kInputWorkspaceVersion, "ReadInputWorkspace"))
        return nullptr;
    InputWorkspace* workspace = static_cast<InputWorkspace*>(Geo::AlignedMalloc(sizeof(InputWorkspace), 16, "InputWorkspace"));
    if (workspace == nullptr)
        return nullptr;
    // The allocation is raw memory. The identifier and every descriptor get a defined value before
    // the first read that can fail, since FreeInputWorkspace walks all the blocks.
    std::memset(workspace->m_Identifier, 0xFF, sizeof(workspace->m_Identifier));
    EmptyBlock(workspace->m_Main);
    for (DataBlock& block : workspace->m_Optional)
        EmptyBlock(block);
    bool sound = stream.Read(workspace->m_Identifier, 1, 16) == 16 && ReadBlockData(workspace->m_Main, stream);
    // The blocks carry no index in the file, so they are matched by order alone. A mask of 0x8
    // loads block 1 and skips blocks 0 and 2. The loop ends at the first failure because the
    // position can no longer be relied on.
    for (int i = 0; i < 3 && sound; ++i)
        sound = ReadDataBlock(workspace->m_Optional[i], stream, loadMask, kInputWorkspaceBlockBits[i]);
    // Both tests count: the reads must have delivered their bytes and the stream itself must
    // report no error.
    if (sound && stream.IsOk())
        return workspace;
    Geo::GeoPrintf(Geo::kGeoLogError, "ReadInputWorkspace failed : corrupt data");
    FreeInputWorkspace(workspace);
    return nullptr;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t loadMask)
{
    if (!ReadEnvelope(stream, kRadSystemCoreVersion, "ReadRadSystemCore"))
        return nullptr;
    RadSystemCore* core = static_cast<RadSystemCore*>(Geo::AlignedMalloc(sizeof(RadSystemCore), 16, "RadSystemCore"));
    if (core == nullptr)
        return nullptr;
    // Has to precede the reads, as FreeRadSystemCore visits every block even if only the header
    // was reached.
    Enlighten::InitialiseRadSystemCore(*core);
    bool sound = stream.Read(core->m_Header, 1, sizeof(core->m_Header)) == sizeof(core->m_Header) && ReadBlockData(core->m_Main, stream);
    // With the bits 0x8, 0x4 and 0x1 in file order, a mask of 0x5 loads blocks 1 and 2 and skips
    // block 0.
    for (int i = 0; i < 3 && sound; ++i)
        sound = ReadDataBlock(core->m_Optional[i], stream, loadMask, kRadSystemCoreBlockBits[i]);
    if (sound && stream.IsOk())
        return core;
    Geo::GeoPrintf(Geo::kGeoLogError, "ReadRadSystemCore failed : corrupt data");
    FreeRadSystemCore(core);
    return nullptr;
}

// Unlike the workspace and the system core, this object has no block that is read regardless of
// the mask: a mask of 0 yields the header alone, 0x1F all five blocks.
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t loadMask)
{
    if (!ReadEnvelope(stream, kRadProbeSetCoreVersion, "ReadRadProbeSetCore"))
        return nullptr;
    RadProbeSetCore* core = static_cast<RadProbeSetCore*>(Geo::AlignedMalloc(sizeof(RadProbeSetCore), alignof(RadProbeSetCore), "RadProbeSetCore"));
    if (core == nullptr)
        return nullptr;
    Enlighten::InitialiseRadProbeSetCore(*core);
    bool sound = stream.Read(core->m_Header, 1, sizeof(core->m_Header)) == sizeof(core->m_Header);
    for (int i = 0; i < 5 && sound; ++i)
        sound = ReadDataBlock(core->m_Blocks[i], stream, loadMask, kRadProbeSetCoreBlockBits[i]);
    if (sound && stream.IsOk())
        return core;
    Geo::GeoPrintf(Geo::kGeoLogError, "ReadRadProbeSetCore failed : corrupt data");
    FreeRadProbeSetCore(core);
    return nullptr;
}

// Takes no load mask, because both blocks are always read.
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    if (!ReadEnvelope(stream, kClusterAlbedoWorkspaceMaterialDataVersion, "ReadClusterAlbedoWorkspaceMaterialData"))
        return nullptr;
    ClusterAlbedoWorkspaceMaterialData* materials =
        static_cast<ClusterAlbedoWorkspaceMaterialData*>(Geo::AlignedMalloc(sizeof(ClusterAlbedoWorkspaceMaterialData), 16, "ClusterAlbedoWorkspaceMaterialData"));
    if (materials == nullptr)
        return nullptr;
    // Gives the raw memory defined contents before the reads, so the cleanup below can free a
    // half-filled object.
    std::memset(materials->m_Identifier, 0xFF, sizeof(materials->m_Identifier));
    for (DataBlock& block : materials->m_Blocks)
        EmptyBlock(block);
    // The stream is checked at the end as for the other kinds: a truncated material table would
    // otherwise reach the kit as valid data.
    const bool sound = stream.Read(materials->m_Identifier, 1, 16) == 16 && ReadBlockData(materials->m_Blocks[0], stream) &&
                       ReadBlockData(materials->m_Blocks[1], stream);
    if (sound && stream.IsOk())
        return materials;
    Geo::GeoPrintf(Geo::kGeoLogError, "ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data");
    FreeClusterAlbedoWorkspaceMaterialData(materials);
    return nullptr;
}

// This data has no magic or version, and failures are not logged. The caller receives only the
// pointer, not the length.
void* ReadVisibilityData(Geo::IGeoInputStream& stream)
{
    int32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || !IsLengthAcceptable(stream, length))
        return nullptr;
    // A length of 0 still allocates 16 bytes, so that null is returned for failure only and never
    // for an empty file.
    void* data = Geo::AlignedMalloc(length > 0 ? static_cast<size_t>(length) : 16u, 16, "VisibilityData");
    if (data == nullptr)
        return nullptr;
    if (length > 0)
        stream.Read(data, 1, static_cast<uint64_t>(length));
    // The result of the read above is not compared, so the stream's own state decides between
    // success and failure.
    if (stream.IsOk())
        return data;
    Geo::AlignedFree(data, "VisibilityData");
    return nullptr;
}

// The descriptors live inside the object, so their data has to be freed before the object. The tag
// given to AlignedFree is the one used for the allocation.
void FreeInputWorkspace(InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return;
    Enlighten::FreeDataBlock(workspace->m_Main);
    for (DataBlock& block : workspace->m_Optional)
        Enlighten::FreeDataBlock(block);
    Geo::AlignedFree(workspace, "InputWorkspace");
}

void FreeRadSystemCore(RadSystemCore* core)
{
    if (core == nullptr)
        return;
    Enlighten::FreeDataBlock(core->m_Main);
    for (DataBlock& block : core->m_Optional)
        Enlighten::FreeDataBlock(block);
    Geo::AlignedFree(core, "RadSystemCore");
}

// All the data of this object sits in the m_Blocks array; there is no separate main block to free.
void FreeRadProbeSetCore(RadProbeSetCore* core)
{
    if (core == nullptr)
        return;
    for (DataBlock& block : core->m_Blocks)
        Enlighten::FreeDataBlock(block);
    Geo::AlignedFree(core, "RadProbeSetCore");
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* materials)
{
    if (materials == nullptr)
        return;
    for (DataBlock& block : materials->m_Blocks)
        Enlighten::FreeDataBlock(block);
    Geo::AlignedFree(materials, "ClusterAlbedoWorkspaceMaterialData");
}

// A plain buffer without descriptors, so one free under its allocation tag is enough.
void FreeVisibilityData(void* visibility) { Geo::AlignedFree(visibility, "VisibilityData"); }

// Null data gives a zero-filled block, which lets callers reserve a block and fill it in place. A
// length below 1 succeeds with no data. The old contents of the descriptor are dropped without
// being freed, so it must not own a buffer.
bool MakeDataBlock(DataBlock& block, const void* data, int32_t length, uint16_t dataType, uint16_t platform)
{
    EmptyBlock(block);
    block.m_DataType = dataType;
    block.m_Platform = platform;
    if (length < 1)
        return true;
    block.m_Data = Geo::AlignedMalloc(static_cast<size_t>(length), 16, "GI data block");
    if (block.m_Data == nullptr)
        return false;
    if (data != nullptr)
        std::memcpy(block.m_Data, data, static_cast<size_t>(length));
    else
        std::memset(block.m_Data, 0, static_cast<size_t>(length));
    // Set only once the data exists, so after a failed allocation the block reads as empty.
    block.m_Length = length;
    return true;
}

// Writes every optional block, empty ones included, because the reader expects three headers after
// the main block. After the first failure nothing more is written.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace)
{
    bool ok = WriteEnvelope(stream, kInputWorkspaceVersion) && stream.Write(workspace.m_Identifier, 1, 16) == 16 && WriteBlock(stream, workspace.m_Main);
    for (const DataBlock& block : workspace.m_Optional)
        ok = ok && WriteBlock(stream, block);
    return ok;
}

// The header is stored whole, byte for byte, followed by the main block and the optional blocks in
// array order.
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core)
{
    bool ok = WriteEnvelope(stream, kRadSystemCoreVersion) && stream.Write(core.m_Header, 1, sizeof(core.m_Header)) == sizeof(core.m_Header) &&
              WriteBlock(stream, core.m_Main);
    for (const DataBlock& block : core.m_Optional)
        ok = ok && WriteBlock(stream, block);
    return ok;
}

// The five blocks follow the header directly, in the order of kRadProbeSetCoreBlockBits.
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core)
{
    bool ok = WriteEnvelope(stream, kRadProbeSetCoreVersion) && stream.Write(core.m_Header, 1, sizeof(core.m_Header)) == sizeof(core.m_Header);
    for (const DataBlock& block : core.m_Blocks)
        ok = ok && WriteBlock(stream, block);
    return ok;
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& materials)
{
    return WriteEnvelope(stream, kClusterAlbedoWorkspaceMaterialDataVersion) && stream.Write(materials.m_Identifier, 1, 16) == 16 &&
           WriteBlock(stream, materials.m_Blocks[0]) && WriteBlock(stream, materials.m_Blocks[1]);
}

// With a length below 1 only the 4-byte length is written and data is not touched, so it may then
// be null.
bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, int32_t length)
{
    return stream.Write(&length, 4, 1) == 1 && (length < 1 || stream.Write(data, 1, static_cast<uint64_t>(length)) == static_cast<uint64_t>(length));
}

core::string MakeGIFilePath(const core::string& base, const core::string& relative)
{
    core::string path = JoinPath(std::string_view(base.c_str(), base.size()), std::string_view(relative.c_str(), relative.size()));
    FileSystem& files = GetFileSystem();
    // The test looks at the base folder alone. If the default handler serves it, the joined path
    // is made absolute; a path under any other handler keeps its form, so that this handler still
    // recognises it.
    if (files.FindHandler(base.c_str()) == files.GetDefaultHandler())
        path = files.ToAbsolute(path.c_str());
    return path;
}

bool OpenGIFile(FileAccessor& accessor, const core::string& base, const core::string& relative, bool quiet)
{
    if (accessor.Open(MakeGIFilePath(base, relative).c_str(), kFileRead))
        return true;
    static const char kArchivePrefix[] = "archive:/";
    // Compares 9 characters: the size minus the terminator, which would otherwise make this a test
    // for the whole string.
    if (std::strncmp(base.c_str(), kArchivePrefix, sizeof(kArchivePrefix) - 1) == 0)
    {
        // Inside an archive the scene's GI folder may have been folded into the "Lightmaps"
        // folder two levels up.
        const core::string once = RemoveLastPathComponent(std::string_view(base.c_str(), base.size()));
        // For a base of "archive:/A/B/C" the two removals leave "archive:/A", and the second
        // attempt looks in "archive:/A/Lightmaps" with the relative path unchanged.
        const core::string twice = RemoveLastPathComponent(std::string_view(once.c_str(), once.size()));
        const core::string fallback = JoinPath(std::string_view(twice.c_str(), twice.size()), "Lightmaps");
        if (accessor.Open(MakeGIFilePath(fallback, relative).c_str(), kFileRead))
            return true;
    }
    accessor.Close();
    // Quiet suppresses only the message; the caller gets false either way. The message names the
    // relative path, not the folders that were tried.
    if (!quiet)
        ErrorString(FormatString("Failed opening GI file: '%s'.\n", relative.c_str()).c_str());
    return false;
}
