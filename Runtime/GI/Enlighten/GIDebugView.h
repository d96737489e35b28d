// The GI overlay: one GI texture of one object's system, drawn in a corner after a camera has
// rendered, with the object's bounds and lightmap charts; it can step through the objects of
// the scene's systems at a fixed interval. The state exists from its first access until the
// module stops. Main thread only.
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Geometry/Hash128.h"

#include <cstdint>

struct GIOverlayState
{
    int32_t targetInstanceID = 0;
    int32_t textureType = 3; // irradiance
    Geo::GeoGuid system;
    Hash128 cachedHash;
    int32_t textureID = 0; // the built GI texture
    int32_t filterMode = 0;
    // Cycling runs while the low byte is set and the high byte is clear.
    uint16_t cyclingFlags = 0;
    int32_t currentIndex = 0;
    float cycleInterval = 2.0f;
    double nextCycleTime = 0.0;
};

bool HasGIOverlay();
GIOverlayState& GetGIOverlay();
void DestroyGIOverlay();
// After a camera has rendered, while the world plays.
void DrawGIOverlay(GIOverlayState& state);
// Moves the target by step candidates (renderer records; a terrain once), wrapping around.
void CycleGIOverlay(GIOverlayState& state, int32_t step);
