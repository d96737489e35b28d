/*
 * Keeps generated texture results on disk as LZ4 files, one per output, in a folder named from the
 * job's hash. ReadCachedOutputs loads what it can and records it in cacheRead; WriteCachedOutputs
 * later takes the same set and stores just the results that did not come from disk. Both keep the
 * folder's entry list in step with its files and delete the folder when the list ends up empty. A
 * file is a fixed header followed by one compressed block, and the header is checked against the
 * file length before the block is read or decompressed.
 */
#include "Runtime/ProceduralMaterials/SubstanceCache.h"

#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/LZ4Compressor.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace substancecache_detail
{
Cache* CurrentCache()
{
    return GetCachingManager().GetCurrentCache();
}

bool IsCachedBehavior(int32_t behavior)
{
    return behavior == AtLoadCached || behavior == OnDemandCached;
}

int64_t Now()
{
    return int64_t(std::time(nullptr));
}

void RemovePath(std::vector<core::string>& list, const core::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

// Full chain of a side pair: one level per halving of the larger side, plus one.
uint32_t FullChain(uint32_t width, uint32_t height)
{
    uint32_t larger = std::max(width, height), levels = 1;
    // A 256 x 64 texture gives 9 levels: 256 is halved 8 times to reach 1, and the starting level
    // counts too. Odd sizes round down, so 300 also gives 9.
    while (larger > 1)
    {
        larger >>= 1;
        ++levels;
    }
    return levels;
}
} // namespace substancecache_detail

using namespace substancecache_detail;

core::string GetSubstanceCacheFolderName(const Hash128& hash)
{
    core::string name;
    for (int i = 0; i < 16; ++i)
        name += FormatString("%u", unsigned(hash.GetByte(i)));
    return name;
}

core::string GetCacheFolder(const ProceduralMaterialData& job)
{
    Cache* cache = CurrentCache();
    // An empty name means there is nowhere to cache; ReadCachedOutputs and WriteCachedOutputs both
    // stop on it.
    if (cache == nullptr || GetCachingRootPath().empty())
        return core::string();
    return GetCacheFolderPath(*cache, GetSubstanceCacheFolderName(job.m_Hash), true);
}

core::string GetCacheFilePath(const core::string& folder, const SubstanceTextureOutput& output)
{
    return JoinPath(folder.view(), FormatString("%u.cache", output.GraphUID()).view());
}

// Returns the byte size the header's format, sides and mip count call for, or 0 when the
// description is not acceptable. A mipCount of 0 stands for the full chain, so a 256 x 64 header
// passes with 0 to 9 levels and is refused with 10.
uint64_t SubstanceCacheDescribedSize(const SubstanceCacheHeader& header)
{
    const uint32_t format = header.pixelFormat;
    if (header.width == 0 || header.height == 0 || (format != 0 && format != 1 && format != 7 && format != 11 && format != 17))
        return 0;
    const uint32_t full = FullChain(header.width, header.height);
    if (header.mipCount > full)
        return 0;
    return SubstanceResultSize(format, header.width, header.height, header.mipCount != 0 ? header.mipCount : full);
}

bool IsValidSubstanceCacheHeader(const SubstanceCacheHeader& header, uint64_t fileLength)
{
    // The sum is made in 64 bits so that a huge compressedSize cannot wrap round to match the file
    // length. A file cut short or with extra bytes at the end fails here.
    if (header.magic != kSubstanceCacheMagic || header.compressedSize == 0 || uint64_t(header.compressedSize) + kSubstanceCacheHeaderSize != fileLength)
        return false;
    // The pixels must be exactly what the description gives, and a block of c bytes can only
    // hold so much: both are known before anything is allocated.
    const uint64_t described = SubstanceCacheDescribedSize(header);
    if (described == 0 || described != header.uncompressedSize || header.uncompressedSize > kMaxCodecBufferSize)
        return false;
    return uint64_t(header.compressedSize) <= uint64_t(Lz4Compressor().GetMaxCompressedSize(header.uncompressedSize));
}

namespace substancecache_detail
{
// Decompresses c bytes into a block of exactly u bytes from the kit's allocation hook.
bool DecompressInto(const uint8_t* compressed, const SubstanceCacheHeader& header, SubstanceTextureResult& result)
{
    // The pixels must come from OnMalloc because their owner gives them back through OnFree, as
    // ReadCachedOutputs does when it replaces a result.
    uint8_t* pixels = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(header.uncompressedSize, 16));
    if (pixels == nullptr)
        return false;
    uint32_t sourceSize = header.compressedSize, decoded = header.uncompressedSize;
    Lz4Decompressor decompressor;
    // A block that decodes without error but to fewer bytes than the header states is refused too.
    // The result is filled in only after this test, so a failure leaves the caller's struct
    // untouched.
    if (!decompressor.Decompress(compressed, sourceSize, pixels, decoded) || decoded != header.uncompressedSize)
    {
        SubstanceSystem::OnFree(pixels);
        return false;
    }
    result.pixels = pixels;
    result.width = header.width;
    result.height = header.height;
    result.pixelFormat = header.pixelFormat;
    result.channelsOrder = header.channelsOrder;
    result.mipCount = header.mipCount;
    result.reserved = 0;
    return true;
}
} // namespace substancecache_detail

bool DecodeSubstanceCacheFile(const uint8_t* bytes, size_t size, SubstanceTextureResult& result)
{
    if (bytes == nullptr || size < kSubstanceCacheHeaderSize)
        return false;
    SubstanceCacheHeader header;
    // Copying the header out avoids relying on the alignment of the caller's buffer.
    std::memcpy(&header, bytes, sizeof(header));
    if (!IsValidSubstanceCacheHeader(header, size))
        return false;
    return DecompressInto(bytes + kSubstanceCacheHeaderSize, header, result);
}

bool ReadCachedOutput(const core::string& folder, const SubstanceTextureOutput& output, bool checkOnly, SubstanceTextureResult* result)
{
    File file;
    if (!file.Open(GetCacheFilePath(folder, output), kFileRead))
        return false;
    SubstanceCacheHeader header{};
    const bool valid = file.ReadAt(0, &header, sizeof(header)) == sizeof(header) && IsValidSubstanceCacheHeader(header, file.GetLength());
    // With checkOnly the answer rests on the header and file length alone; the block is not
    // decompressed, so a later full read can still fail.
    bool read = valid && checkOnly;
    if (valid && !checkOnly && result != nullptr)
    {
        uint8_t* compressed = static_cast<uint8_t*>(AllocateMemory(header.compressedSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        if (compressed != nullptr && file.ReadAt(kSubstanceCacheHeaderSize, compressed, header.compressedSize) == header.compressedSize)
            read = DecompressInto(compressed, header, *result);
        FreeMemory(compressed, kMemTempAlloc);
    }
    file.Close();
    return read;
}

// True means that each output with a texture was read. On false, results and cacheRead may still
// hold the outputs that did load, and only the others are left to generate.
bool ReadCachedOutputs(ProceduralMaterialData& job, std::set<uint32_t>& cacheRead, std::map<int32_t, SubstanceTextureResult>& results)
{
    if (!IsCachedBehavior(job.m_LoadingBehavior) || job.HasFlag(FlagCacheStale))
        return false;
    const core::string folder = GetCacheFolder(job);
    std::vector<core::string> list;
    if (folder.empty() || !ReadCacheEntryInfo(folder, nullptr, &list) || list.empty())
        return false;
    bool everything = true;
    for (const SubstanceTextureOutput& output : job.outputs)
    {
        if (output.textureID == 0)
            continue;
        SubstanceTextureResult result{};
        if (ReadCachedOutput(folder, output, false, &result))
        {
            cacheRead.insert(output.GraphUID());
            SubstanceTextureResult& slot = results[output.textureID];
            // The slot may hold an earlier result for this texture, whose pixels would leak if
            // simply overwritten. A new slot starts zeroed.
            SubstanceSystem::OnFree(slot.pixels);
            slot = result;
            continue;
        }
        const core::string path = GetCacheFilePath(folder, output);
        // A file that cannot be used is removed along with its list entry; if it stayed,
        // WriteCachedOutput could find it and take the output as already stored.
        DeleteIfExists(path, false);
        RemovePath(list, path);
        everything = false;
    }
    if (list.empty())
    {
        DeletePathRecursive(folder);
        return false;
    }
    const int64_t now = Now();
    WriteCacheEntryInfo(folder, list, now);
    if (Cache* cache = CurrentCache())
        TouchCacheEntry(*cache, folder, now);
    return everything;
}

// Sets path before anything can fail, since the caller needs it to list the file on true and to
// delete it on false. Failures after the open can leave an empty or partial file behind for that
// cleanup.
bool WriteCachedOutput(const core::string& folder, const SubstanceTextureOutput& output, const SubstanceTextureResult& result, core::string& path)
{
    path = GetCacheFilePath(folder, output);
    if (IsFileCreated(path) && (output.uploadState == kUploadBaked || output.uploadState == kUploadGenerated))
        return true;
    const uint32_t mips = result.mipCount != 0 ? result.mipCount : FullChain(result.width, result.height);
    const uint64_t size = SubstanceResultSize(result.pixelFormat, result.width, result.height, mips);
    // The size limit is the one the header check applies, so a result too large to be read back is
    // not written.
    if (size == 0 || size > kMaxCodecBufferSize || result.pixels == nullptr)
    {
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    const uint32_t uncompressed = uint32_t(size);
    File file;
    if (!file.Open(path, kFileWrite))
        return false;
    Lz4Compressor compressor;
    const uint32_t bound = compressor.GetMaxCompressedSize(uncompressed);
    // Room for the header is kept in front of the compressed bytes, so that both go out in a
    // single write.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(size_t(bound) + kSubstanceCacheHeaderSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    if (block == nullptr)
    {
        ErrorString(FormatString("Could not allocate %d bytes for cache data compression", int(bound)).c_str());
        file.Close();
        return false;
    }
    // Goes in as the capacity of the block and is used afterwards as the compressed size.
    uint32_t compressed = bound;
    if (!compressor.Compress(result.pixels, uncompressed, block + kSubstanceCacheHeaderSize, compressed, kDefaultCompressionLevel))
    {
        ErrorString("LZ4 compression failure during cache data compression");
        FreeMemory(block, kMemTempAlloc);
        file.Close();
        return false;
    }
    Cache* cache = CurrentCache();
    if (cache == nullptr || !MakeRoomInCache(*cache, uint64_t(compressed) + kSubstanceCacheHeaderSize))
    {
        FreeMemory(block, kMemTempAlloc);
        file.Close();
        return false;
    }
    // mipCount is stored as given, even when 0, because SubstanceCacheDescribedSize expands 0 to
    // the full chain in the same way on reading.
    const SubstanceCacheHeader header{ kSubstanceCacheMagic, result.width,    result.height, result.pixelFormat, result.channelsOrder,
                                       result.mipCount,      0,               compressed,    uncompressed };
    std::memcpy(block, &header, sizeof(header));
    const bool written = compressed != 0 && file.Write(block, uint64_t(compressed) + kSubstanceCacheHeaderSize);
    if (!written)
        ErrorString("Error while writing compressed cache data");
    FreeMemory(block, kMemTempAlloc);
    file.Close();
    ExcludeSubstanceFileFromBackup(path.c_str());
    return written;
}

void WriteCachedOutputs(ProceduralMaterialData& job, const std::set<uint32_t>& cacheRead, const std::map<int32_t, SubstanceTextureResult>& results)
{
    if (!IsCachedBehavior(job.m_LoadingBehavior) || job.HasFlag(FlagCacheWritten) || job.HasFlag(FlagCacheStale))
        return;
    const core::string folder = GetCacheFolder(job);
    if (folder.empty())
        return;
    std::vector<core::string> list;
    // Starting from the stored list keeps the files of earlier runs, including those just read, in
    // the entry when it is rewritten.
    ReadCacheEntryInfo(folder, nullptr, &list);
    for (const auto& entry : results)
    {
        const SubstanceTextureOutput* output = nullptr;
        for (const SubstanceTextureOutput& candidate : job.outputs)
            if (candidate.textureID == entry.first)
            {
                output = &candidate;
                break;
            }
        // Results are keyed by texture ID but cacheRead by graph UID, hence the search for the
        // output first. Results with no matching output are skipped.
        if (output == nullptr || cacheRead.count(output->GraphUID()) != 0)
            continue;
        core::string path;
        if (WriteCachedOutput(folder, *output, entry.second, path))
        {
            if (std::find(list.begin(), list.end(), path) == list.end())
                list.push_back(path);
        }
        else
        {
            DeleteIfExists(path, false);
            RemovePath(list, path);
        }
    }
    if (list.empty())
    {
        DeletePathRecursive(folder);
        return;
    }
    if (Cache* cache = CurrentCache())
        for (const core::string& file : list)
            AddCacheFileSize(*cache, file, GetFileLength(file));
    WriteCacheEntryInfo(folder, list, Now());
    // Set only once the entry is recorded; the early returns leave it clear, so a later call for
    // this job can try again.
    job.m_Flags |= FlagCacheWritten;
}
