// The generation cache: generated outputs of materials with a cached loading behaviour (4, 5)
// kept in the asset cache, one folder per content hash (m_Hash), one "%u.cache" file per output
// (a 20-byte header and one LZ4 block) and the folder's info file listing them. Read at the
// start of a generation pass and written at its end, on the generation thread. A file whose
// header does not describe exactly its own bytes, or whose block does not decode to exactly the
// size its description gives, is invalid: it is deleted and its output generated again; nothing
// is allocated for it before that is checked.
#pragma once

#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"

#include <cstdint>
#include <map>
#include <set>

class SubstanceSystem;

constexpr uint32_t kSubstanceCacheMagic = 0xF0000D01u;
constexpr size_t kSubstanceCacheHeaderSize = 20;

struct SubstanceCacheHeader
{
    uint32_t magic;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelsOrder; // the kit's further description byte, stored as received
    uint8_t mipCount;      // 0: the full chain
    uint8_t reserved;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};
static_assert(sizeof(SubstanceCacheHeader) == kSubstanceCacheHeaderSize, "cache file header layout");

// The 16 bytes of the hash as unsigned decimals, concatenated in byte order.
core::string GetSubstanceCacheFolderName(const Hash128& hash);
// The job's folder in the current asset cache, created when missing; empty without a cache.
core::string GetCacheFolder(const ProceduralMaterialData& job);
// The bytes of every level a header's description asks for, 0 when it describes nothing that
// can be generated (unknown format, zero side, more levels than the chain has).
uint64_t SubstanceCacheDescribedSize(const SubstanceCacheHeader& header);
// A header that can stand for a file of fileLength bytes.
bool IsValidSubstanceCacheHeader(const SubstanceCacheHeader& header, uint64_t fileLength);
// Decodes a whole cache file held in memory into a result whose pixels come from the kit's
// allocation hook; false (and nothing allocated) for an invalid file.
bool DecodeSubstanceCacheFile(const uint8_t* bytes, size_t size, SubstanceTextureResult& result);

// Fills `results` (by texture ID) with what the cache holds for the job and its graph UIDs into
// cacheRead; true when every output was read.
bool ReadCachedOutputs(ProceduralMaterialData& job, std::set<uint32_t>& cacheRead, std::map<int32_t, SubstanceTextureResult>& results);
bool ReadCachedOutput(const core::string& folder, const SubstanceTextureOutput& output, bool checkOnly, SubstanceTextureResult* result);
void WriteCachedOutputs(ProceduralMaterialData& job, const std::set<uint32_t>& cacheRead, const std::map<int32_t, SubstanceTextureResult>& results);
bool WriteCachedOutput(const core::string& folder, const SubstanceTextureOutput& output, const SubstanceTextureResult& result, core::string& path);
core::string GetCacheFilePath(const core::string& folder, const SubstanceTextureOutput& output);
