/*
 * Maps a hash and a data kind to a relative file name, and turns the file found there into an
 * in-memory object or writes one back. The public file readers all go through the ReadGIFile
 * template: it builds the name, opens the file, hands a stream to a small lambda that parses the
 * content, closes the file and reports. The two engine-owned records have their own parsers, which
 * build an empty object first and destroy it again if any read fails. WriteGIFile is the
 * counterpart, with the content supplied by a callback. No state is kept between calls.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/GI/Enlighten/GIDataBlocks.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace gidatafiles_detail
{
// Indexed directly by GIFileKind, so the order must follow the enum. A kind added there without a
// string here would leave a null pointer at the end of the table.
const char* const kKindLetters[kGIFileKindCount] = { "iws", "vis", "rsc", "rgb", "ecm", "caw", "rpc", "pos" };

// The kinds listed here get a platform suffix in their name; for the others the platform value has
// no effect, which is why their readers pass a plain -1.
bool IsPlatformSpecific(GIFileKind kind) { return kind == kGIFileInputWorkspace || kind == kGIFileRadSystemCore || kind == kGIFileRadProbeSetCore; }

// Whether the stream still holds `bytes` after its position (a stream that does not know its
// length is trusted; its reads fail short instead).
bool StreamHolds(Geo::IGeoInputStream& stream, uint64_t bytes)
{
    uint64_t length = 0;
    if (!stream.GetLength(length))
        return true;
    // The position is compared with the length first, so the subtraction cannot wrap below zero.
    // With length 40 and position 4, a request for 36 bytes passes and one for 37 fails; adding
    // position and bytes instead could overflow for a huge request.
    const uint64_t position = stream.GetPosition();
    return position <= length && bytes <= length - position;
}

// The common shape of every reader: open, read the content through a stream, report.
template<class T, class ReadContent>
bool ReadGIFile(T*& result, const core::string& base, const Hash128& hash, GIFileKind kind, int32_t platform, bool quiet, ReadContent readContent)
{
    const core::string relative = MakeGIFileName(hash, kind, platform);
    FileAccessor accessor;
    // Returning here, before result is assigned, is what leaves the caller's pointer untouched
    // when the file does not open.
    if (!OpenGIFile(accessor, base, relative, quiet))
        return false;
    OrvexGeoStream stream(accessor);
    T* object = nullptr;
    {
        // Quiet covers the kit's own messages about the content too.
        std::unique_ptr<Geo::ScopedLogSilence> silence(quiet ? new Geo::ScopedLogSilence() : nullptr);
        // The silence object lives only for this inner block, so the messages below are governed
        // by the quiet flag alone.
        object = readContent(stream);
    }
    accessor.Close();
    // Assigned on failure too: a null pointer tells the caller that the file opened but its
    // content was refused.
    result = object;
    if (object != nullptr)
        return true;
    if (!quiet)
        ErrorString(FormatString("Failed reading from: '%s'.\n", relative.c_str()).c_str());
    return false;
}
} // namespace gidatafiles_detail

using namespace gidatafiles_detail;

// Makes the record and, for a positive texel count, a separate block for the identifiers. The
// identifiers are not filled in here; the caller has to write them.
TexelIdGrid* CreateTexelIdGrid(int32_t width, int32_t height)
{
    TexelIdGrid* grid = static_cast<TexelIdGrid*>(AllocateMemory(sizeof(TexelIdGrid), 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (grid == nullptr)
        return nullptr;
    grid->m_Width = width;
    grid->m_Height = height;
    grid->m_Data = nullptr;
    // Widened before multiplying: 65536 x 65536 is 2^32, which does not fit in 32 bits. A count of
    // zero or less leaves m_Data null.
    const int64_t texels = static_cast<int64_t>(width) * height;
    if (texels > 0)
    {
        grid->m_Data = static_cast<uint32_t*>(AllocateMemory(static_cast<size_t>(texels) * 4u, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (grid->m_Data == nullptr)
        {
            // The record is already allocated at this point and would leak if only null were
            // returned.
            FreeMemory(grid, kMemGI);
            return nullptr;
        }
    }
    return grid;
}

// Accepts null and grids without data, so ReadTexelIdGrid can use it to drop a grid at any stage
// of a failed read.
void DestroyTexelIdGrid(TexelIdGrid* grid)
{
    if (grid == nullptr)
        return;
    if (grid->m_Data != nullptr)
        FreeMemory(grid->m_Data, kMemGI);
    FreeMemory(grid, kMemGI);
}

// The record is constructed in place in raw memory, so plain delete must not be used on it;
// DestroyProbeSetPositions runs the destructor and returns the block to the same allocator.
ProbeSetPositions* CreateProbeSetPositions()
{
    void* block = Geo::AlignedMalloc(sizeof(ProbeSetPositions), 16, "ProbeSetPositions");
    return block != nullptr ? new (block) ProbeSetPositions() : nullptr;
}

void DestroyProbeSetPositions(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    // The array's storage goes first, then the record.
    positions->~ProbeSetPositions();
    Geo::AlignedFree(positions, "ProbeSetPositions ptr");
}

const char* GetGIPlatformName(int32_t platform)
{
    switch (platform)
    {
        case -1:
        case 5:
            return "neo";
        case 0:
            return "ref";
        case 1:
            return "sse";
        default:
            return "nil";
    }
}

core::string GetGIFileExtension(GIFileKind kind, int32_t platform)
{
    // The kind is used as an index without a check, so it must be below kGIFileKindCount.
    core::string extension(kKindLetters[kind]);
    if (IsPlatformSpecific(kind))
    {
        extension += '.';
        extension += GetGIPlatformName(platform);
    }
    return extension;
}

core::string MakeGIFileName(const Hash128& hash, const core::string& extension)
{
    // 32 digits and a terminator. Each snprintf call writes two digits and a terminator, which the
    // next round overwrites; the last terminator lands in text[32].
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + i * 2, 3, "%02hhx", hash.GetByte(i));
    // The first two digits are the folder and are repeated in the file name: a hash starting with
    // byte 0x3a gives "3a/3a...".
    core::string name(text, size_t(2), kMemString);
    name += '/';
    name.append(text, 32);
    name += '.';
    name += extension;
    return name;
}

core::string MakeGIFileName(const Hash128& hash, GIFileKind kind, int32_t platform) { return MakeGIFileName(hash, GetGIFileExtension(kind, platform)); }

TexelIdGrid* ReadTexelIdGrid(Geo::IGeoInputStream& stream)
{
    // Starting from an empty grid gives every later failure the same exit: one call that destroys
    // whatever exists so far.
    TexelIdGrid* grid = CreateTexelIdGrid(0, 0);
    if (grid == nullptr)
        return nullptr;
    int32_t size[2] = { 0, 0 };
    bool sound = stream.Read(&size[0], 4, 1) == 1 && stream.Read(&size[1], 4, 1) == 1;
    const int64_t texels = static_cast<int64_t>(size[0]) * size[1];
    grid->m_Width = size[0];
    grid->m_Height = size[1];
    // A product of zero or less is accepted and gives a grid without data: sides 0 and 5, or -1
    // and 5, succeed without reading any texels.
    if (sound && texels > 0)
    {
        // Two negative sides make a positive count of a grid no one can index; a count beyond
        // the file's bytes is no grid either.
        sound = size[0] > 0 && size[1] > 0 && StreamHolds(stream, static_cast<uint64_t>(texels) * 4u);
        if (sound)
        {
            // Allocated only after the size check, so when the stream knows its length a damaged
            // header cannot request more memory than the file has bytes for.
            grid->m_Data = static_cast<uint32_t*>(AllocateMemory(static_cast<size_t>(texels) * 4u, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            sound = grid->m_Data != nullptr && stream.Read(grid->m_Data, 4, static_cast<uint64_t>(texels)) == static_cast<uint64_t>(texels);
        }
    }
    if (sound)
        return grid;
    DestroyTexelIdGrid(grid);
    return nullptr;
}

ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoInputStream& stream)
{
    ProbeSetPositions* positions = CreateProbeSetPositions();
    if (positions == nullptr)
        return nullptr;
    uint32_t count = 0;
    // The multiplication is done in 64 bits: a count of 0xFFFFFFFF needs almost 64 GiB, which
    // would wrap in 32 bits and could slip past the check.
    bool sound = stream.Read(&count, 4, 1) == 1 && StreamHolds(stream, static_cast<uint64_t>(count) * sizeof(ProbePositionRecord));
    if (sound && count != 0)
    {
        dynamic_array<ProbePositionRecord, 16>& array = positions->m_Positions;
        if (array.capacity() < count)
            array.reserve(count);
        // The new records hold no defined values until the read below fills them; a short read
        // destroys the whole object, so they never reach the caller.
        array.resize_uninitialized(count);
        sound = stream.Read(array.data(), sizeof(ProbePositionRecord), count) == count;
    }
    if (sound)
        return positions;
    DestroyProbeSetPositions(positions);
    return nullptr;
}

// Mirrors ReadTexelIdGrid: two 32-bit sides, then 4 bytes per texel. A filled 4 x 2 grid takes 8 +
// 32 = 40 bytes.
bool WriteTexelIdGrid(Geo::IGeoStream& stream, const TexelIdGrid& grid)
{
    const int32_t size[2] = { grid.m_Width, grid.m_Height };
    const int64_t texels = static_cast<int64_t>(grid.m_Width) * grid.m_Height;
    return stream.Write(size, 4, 2) == 2 && (texels <= 0 || grid.m_Data == nullptr || stream.Write(grid.m_Data, 4, static_cast<uint64_t>(texels)) == static_cast<uint64_t>(texels));
}

// Mirrors ReadProbeSetPositions: a 32-bit count, then 16 bytes per probe, so two probes take 36
// bytes and an empty set only 4.
bool WriteProbeSetPositions(Geo::IGeoStream& stream, const ProbeSetPositions& positions)
{
    const uint32_t count = static_cast<uint32_t>(positions.m_Positions.size());
    return stream.Write(&count, 4, 1) == 1 && (count == 0 || stream.Write(positions.m_Positions.data(), sizeof(ProbePositionRecord), count) == count);
}

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet)
{
    return ReadGIFile(result, base, hash, kGIFileInputWorkspace, platform, quiet, [](Geo::IGeoInputStream& s) { return ReadInputWorkspace(s, ~0u); });
}

bool ReadVisibilityDataFile(void*& result, const core::string& base, const Hash128& hash, int32_t /*platform*/, bool quiet)
{
    return ReadGIFile(result, base, hash, kGIFileVisibility, -1, quiet, [](Geo::IGeoInputStream& s) { return ReadVisibilityData(s); });
}

bool ReadRadSystemCoreFile(Enlighten::RadSystemCore*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet)
{
    // The mask selects which optional blocks are loaded; with 0x4 the second one is kept and the
    // first is skipped, leaving its data null.
    return ReadGIFile(result, base, hash, kGIFileRadSystemCore, platform, quiet, [](Geo::IGeoInputStream& s) { return ReadRadSystemCore(s, 0x4); });
}

bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& result, const core::string& base, const Hash128& hash, int32_t /*platform*/, bool quiet)
{
    // The return type is spelled out because the lambda returns both a texture pointer and
    // nullptr, from which the compiler cannot deduce one type.
    return ReadGIFile(result, base, hash, kGIFileRGBXTexture, -1, quiet, [](Geo::IGeoInputStream& s) -> Geo::GeoRGBXTexture* {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture == nullptr)
            return nullptr;
        if (texture->Load(s, 0xFFFFFFFFu))
            return texture;
        // A texture that failed to load is still held by this lambda, so it is released here
        // before null is reported.
        texture->Release();
        return nullptr;
    });
}

bool ReadTexelIdGridFile(TexelIdGrid*& result, const core::string& base, const Hash128& hash, int32_t /*platform*/, bool quiet)
{
    return ReadGIFile(result, base, hash, kGIFileTexelIds, -1, quiet, [](Geo::IGeoInputStream& s) { return ReadTexelIdGrid(s); });
}

bool ReadClusterAlbedoWorkspaceFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& result, const core::string& base, const Hash128& hash,
                                    int32_t /*platform*/, bool quiet)
{
    return ReadGIFile(result, base, hash, kGIFileMaterialData, -1, quiet, [](Geo::IGeoInputStream& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool ReadRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet)
{
    return ReadGIFile(result, base, hash, kGIFileRadProbeSetCore, platform, quiet, [](Geo::IGeoInputStream& s) { return ReadRadProbeSetCore(s, ~0u); });
}

bool ReadProbeSetPositionsFile(ProbeSetPositions*& result, const core::string& base, const Hash128& hash, int32_t /*platform*/, bool quiet)
{
    return ReadGIFile(result, base, hash, kGIFileProbePositions, -1, quiet, [](Geo::IGeoInputStream& s) { return ReadProbeSetPositions(s); });
}

bool WriteGIFile(const core::string& base, const core::string& relative, GIFileWriter writer, const void* object)
{
    const core::string path = JoinPath(std::string_view(base.c_str(), base.size()), std::string_view(relative.c_str(), relative.size()));
    // The relative name normally starts with a two-digit folder, so the folder is derived from the
    // joined path rather than from base.
    const core::string folder = GetPathDirectory(std::string_view(path.c_str(), path.size()));
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
        return false;
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFileWrite))
        return false;
    OrvexGeoStream stream(accessor);
    // Small writes are collected in the stream, so Flush must come before the file is closed, and
    // a failure there counts as a failed write.
    const bool written = writer(stream, object) && stream.Flush() && stream.IsOk();
    // Close stands first in the expression so that it runs even when writing failed.
    return accessor.Close() && written;
}
