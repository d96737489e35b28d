// Making realtime GI data without the offline precompute: the kit objects of one system or
// probe set from a small description (its identifier, sizes, input points, materials and
// charts), and the scene's GI data files written from them in the layout the runtime reads.
// The content builder bakes its GI test scene with these; tests and the fuzz corpus use them
// for well-formed files. No state; any thread.
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstdint>

struct GISystemBakeInput
{
    GISystemBakeInput() : points(kMemTempAlloc), materialIds(kMemTempAlloc), texelMaterials(kMemTempAlloc), chartIds(kMemTempAlloc), rgbx(kMemTempAlloc) {}

    Hash128 systemHash;  // names the files
    Geo::GeoGuid guid;   // the system's identity in the kit (the scene mapping's input hash)
    int32_t outputWidth = 0, outputHeight = 0;
    int32_t albedoWidth = 0, albedoHeight = 0;
    dynamic_array<Enlighten::InputPoint> points;
    dynamic_array<Hash128> materialIds;        // the material identifiers of the system
    dynamic_array<uint32_t> texelMaterials;    // albedo texels: index into materialIds (0xFFFFFFFF none); empty: all material 0
    dynamic_array<uint32_t> chartIds;          // (2 x albedo width) x (2 x albedo height), the dilation mask; empty: one chart
    dynamic_array<uint32_t> rgbx;              // output texels of the RGBX image; empty: zero
    int32_t visibilityBytes = 64;
};

struct GISystemObjects
{
    Enlighten::InputWorkspace* workspace = nullptr;
    void* visibility = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
    Geo::GeoRGBXTexture* rgbx = nullptr;
    TexelIdGrid* texelIds = nullptr;
};

// False (everything made so far released) when an allocation fails or the sizes are wrong.
bool BuildGISystemObjects(const GISystemBakeInput& input, GISystemObjects& out);
void ReleaseGISystemObjects(GISystemObjects& objects);

// The system's six files (iws, vis, rsc, rgb, ecm, caw) under the folder, the platform-specific
// ones for platform -1.
bool WriteGISystemFiles(const core::string& folder, const GISystemBakeInput& input);

struct GIProbeSetBakeInput
{
    GIProbeSetBakeInput() : positions(kMemTempAlloc) {}
    Hash128 probeSetHash;
    Geo::GeoGuid guid;
    dynamic_array<ProbePositionRecord> positions;
};

Enlighten::RadProbeSetCore* BuildRadProbeSetCore(const Geo::GeoGuid& guid, int32_t probeCount);
// rpc and pos.
bool WriteGIProbeSetFiles(const core::string& folder, const GIProbeSetBakeInput& input);
