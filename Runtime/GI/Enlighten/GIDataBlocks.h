// The precomputed realtime GI data blocks as files: the envelope of the kit's data objects
// (a magic, a format version, the object's identifier or header copied byte for byte, then its
// data blocks), reading one object from a kit stream, writing one (the content tools), and
// opening a GI data file by its folder and relative path, with the fall-back folder inside
// archives.
//
// Every length stored in a file is checked before memory is sized by it: a negative length or
// one that promises more bytes than the stream has left is corrupt data, reported through the
// same message as a short stream. The objects and their blocks come from the kit's allocator
// and belong to the caller, who frees them with the Free functions below.
//
// No state; any thread (each call on its own stream).
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>

class FileAccessor;

enum : uint32_t
{
    kGIDataMagic = 0xAD105174u,
    kInputWorkspaceVersion = 16,
    kRadSystemCoreVersion = 37,
    kRadProbeSetCoreVersion = 40,
    kClusterAlbedoWorkspaceMaterialDataVersion = 12,
};

// Load bits of the optional blocks, in file order.
constexpr uint32_t kInputWorkspaceBlockBits[3] = { 0x2, 0x8, 0x10 };
constexpr uint32_t kRadSystemCoreBlockBits[3] = { 0x8, 0x4, 0x1 };
constexpr uint32_t kRadProbeSetCoreBlockBits[5] = { 0x1, 0x8, 0x2, 0x4, 0x10 };

// The main block is always read; of the optional blocks those whose bit is in the mask.
// Null on a wrong magic (logged as invalid data format), a wrong version (silently) or corrupt
// data (logged).
Enlighten::InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t loadMask);
Enlighten::RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t loadMask);
Enlighten::RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t loadMask);
Enlighten::ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream);
// A 32-bit length, then that many bytes; null when the stream fails or the length is refused.
void* ReadVisibilityData(Geo::IGeoInputStream& stream);

// One optional block: read (bit in mask) or skipped (its header read, its data jumped over).
// False when the stream failed or the block's length is refused.
bool ReadDataBlock(Enlighten::DataBlock& block, Geo::IGeoInputStream& stream, uint32_t loadMask, uint32_t loadBit);

// Each frees the object's blocks, then the object; null does nothing.
void FreeInputWorkspace(Enlighten::InputWorkspace* workspace);
void FreeRadSystemCore(Enlighten::RadSystemCore* core);
void FreeRadProbeSetCore(Enlighten::RadProbeSetCore* core);
void FreeClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData* materials);
void FreeVisibilityData(void* visibility);

// A block of the given bytes (copied; 16-byte aligned), for the tools and tests that make data.
bool MakeDataBlock(Enlighten::DataBlock& block, const void* data, int32_t length, uint16_t dataType, uint16_t platform);

// The writers: the same envelope the readers accept, every block written.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const Enlighten::InputWorkspace& workspace);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const Enlighten::RadSystemCore& core);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const Enlighten::RadProbeSetCore& core);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const Enlighten::ClusterAlbedoWorkspaceMaterialData& materials);
bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, int32_t length);

// base + '/' + relative; made absolute unless a mounted file system serves the base folder.
core::string MakeGIFilePath(const core::string& base, const core::string& relative);
// Opens the accessor for reading on the file; inside an archive ("archive:/..." base folders)
// a missing file is looked up again in the "Lightmaps" folder two levels up. Unless quiet, a
// failure logs "Failed opening GI file: '<relative>'.".
bool OpenGIFile(FileAccessor& accessor, const core::string& base, const core::string& relative, bool quiet);
