// A camera's shadow maps of the current render, by the render loop's light key: a light drawn by
// several passes of one camera render (or several loops of it) makes its map once. The camera
// owns one cache and clears it when its render ends, which gives the maps back to the temporary
// pool. Main thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>
#include <map>

class RenderTexture;

struct CameraShadowMapRecord
{
    // The texture the lit passes sample: the shadow map, or a directional light's screen-space mask.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    Vector4f splitDistances{ 0, 0, 0, 0 }; // the cascades' near distances
    float lastSplitDistance = 0.0f;        // the last cascade's far distance
    Vector4f splitSpheres[4];
    int32_t cascadeCount = 1;
};

class CameraShadowMapCache
{
public:
    CameraShadowMapCache() = default;
    ~CameraShadowMapCache();
    CameraShadowMapCache(const CameraShadowMapCache&) = delete;
    CameraShadowMapCache& operator=(const CameraShadowMapCache&) = delete;

    // Null when the light has no record yet.
    const CameraShadowMapRecord* Find(int32_t lightKey) const;
    // An existing key keeps its record (the map passed in then stays the caller's).
    bool Insert(int32_t lightKey, const CameraShadowMapRecord& record);
    // Every record's map back to the temporary pool, then no records.
    void Clear();
    bool IsEmpty() const { return m_Records.empty(); }

private:
    std::map<int32_t, CameraShadowMapRecord> m_Records;
};
