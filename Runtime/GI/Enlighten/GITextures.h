// The runtime textures of realtime GI: BuildSystemTexture makes every one of them (the atlas
// textures the solver writes, and the views of one system's charting, albedo, emission, input
// points or output), and the GI debug overlay's pieces: filling a view from one system's data,
// its change key, and drawing it in a corner of the screen with the object's bounds and its
// lightmap UV charts. Main thread only.
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class EnlightenRuntimeManager;
class Object;
class Texture2D;

enum GITextureType : int32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectionality = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
};

// "Orvex GI (<w>x<h>)" and the type's suffix, pixels zero, uploaded; the caller owns it. Null
// when the texture cannot be made (a side above 16384, say).
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t type);

// The overlay's view of one system, rebuilt when ComputeGIDebugTextureHash changes.
Hash128 ComputeGIDebugTextureHash(const EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type);
bool GetGIDebugTextureSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type, int32_t& width, int32_t& height);
bool ReadGIDebugTexels(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type, uint32_t* destination, int32_t count);
Texture2D* GetGIDebugTexture(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t type);

// The overlay's size in pixels for a texture of w x h on a screen (scale > 0 fits it into the
// screen's share, keeping the aspect).
void ComputeGIOverlaySize(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale, int32_t& width,
                          int32_t& height);
// lightmapKind 0 baked, 1 realtime; object: the renderer or terrain whose charts are drawn.
void DrawGIDebugTexture(Texture2D& texture, int32_t lightmapKind, Object* object, int32_t type, float scale);
void DrawGIDebugBounds(const Vector3f& centre, const Vector3f& extents);
