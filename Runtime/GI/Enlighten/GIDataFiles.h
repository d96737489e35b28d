// The realtime GI data files of a scene: one file per system or probe-set hash and data kind,
// named "<first two hex digits>/<32 hex digits>.<kind>[.<platform>]" under the scene's GI
// folder. One reader per kind turns a file into the object the runtime keeps for the hash: a
// kit data object, a kit RGBX texture, or one of the two engine-owned records below (the texel
// identifier grid that masks the albedo dilation, and the probe positions handed to the kit).
//
// Reader results: false when the file did not open (out-pointer untouched) or its content did
// not read (out-pointer null); true with the object otherwise. A content failure logs
// "Failed reading from: '<relative path>'." unless quiet; quiet only silences the message.
//
// Also the writers of the same files, for the content tools. No state; any thread.
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"

#include <cstdint>

// One 32-bit identifier per texel of a system's albedo render, row after row: the dilation of
// the meta pass only mixes texels of equal identifiers (the charts).
struct TexelIdGrid
{
    uint32_t* m_Data;
    int32_t m_Width;
    int32_t m_Height;
};
// Null when the record cannot be allocated; data only when width x height > 0.
TexelIdGrid* CreateTexelIdGrid(int32_t width, int32_t height);
void DestroyTexelIdGrid(TexelIdGrid* grid);

// A probe set's probe positions, 16 bytes a probe, kept unchanged for the kit.
struct ProbePositionRecord
{
    float m_Values[4];
};
static_assert(sizeof(ProbePositionRecord) == 16, "a probe position record is 16 bytes");
struct ProbeSetPositions
{
    ProbeSetPositions() : m_Positions(kMemDynamicArray) {}
    dynamic_array<ProbePositionRecord, 16> m_Positions;
};
// Through the kit's allocator.
ProbeSetPositions* CreateProbeSetPositions();
void DestroyProbeSetPositions(ProbeSetPositions* positions);

enum GIFileKind : int32_t
{
    kGIFileInputWorkspace,
    kGIFileVisibility,
    kGIFileRadSystemCore,
    kGIFileRGBXTexture,
    kGIFileTexelIds,
    kGIFileMaterialData,
    kGIFileRadProbeSetCore,
    kGIFileProbePositions,
    kGIFileKindCount
};

// "neo" for -1 and 5, "ref" 0, "sse" 1, "nil" otherwise.
const char* GetGIPlatformName(int32_t platform);
// "iws", "vis", "rsc", "rgb", "ecm", "caw", "rpc", "pos"; the platform-specific kinds (iws, rsc,
// rpc) with ".<platform name>" appended.
core::string GetGIFileExtension(GIFileKind kind, int32_t platform);
// "<xx>/<32 hex digits>.<extension>", the digits two per byte in storage order.
core::string MakeGIFileName(const Hash128& hash, const core::string& extension);
core::string MakeGIFileName(const Hash128& hash, GIFileKind kind, int32_t platform);

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);
bool ReadVisibilityDataFile(void*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);
bool ReadRadSystemCoreFile(Enlighten::RadSystemCore*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);
bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);
bool ReadTexelIdGridFile(TexelIdGrid*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);
bool ReadClusterAlbedoWorkspaceFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& result, const core::string& base, const Hash128& hash,
                                    int32_t platform, bool quiet);
bool ReadRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);
bool ReadProbeSetPositionsFile(ProbeSetPositions*& result, const core::string& base, const Hash128& hash, int32_t platform, bool quiet);

// The content of the two engine-owned kinds, on a stream (the readers above open the file).
TexelIdGrid* ReadTexelIdGrid(Geo::IGeoInputStream& stream);
ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoInputStream& stream);
bool WriteTexelIdGrid(Geo::IGeoStream& stream, const TexelIdGrid& grid);
bool WriteProbeSetPositions(Geo::IGeoStream& stream, const ProbeSetPositions& positions);

// Writes one GI data file at <base>/<relative>, creating its folders; the writer fills the
// stream. False when the file cannot be made or written.
typedef bool (*GIFileWriter)(Geo::IGeoStream& stream, const void* object);
bool WriteGIFile(const core::string& base, const core::string& relative, GIFileWriter writer, const void* object);
