// The culling parameters of one cull: the planes, the layer mask, the per-layer cull distances
// with their mode, the LOD parameters, the culling matrix and the position. A camera computes
// them for its cull (Camera::CalculateCullingParameters); a non-camera cull (a light's shadow
// casters) fills them from its own planes. Plain data, any thread.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

// Layer cull modes: 0 none (non-camera culls), 1 planar far planes, 2 spherical distances.
enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct LODParameters
{
    bool isOrthographic = false;
    Vector3f cameraPosition{ 0, 0, 0 };
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    float cameraPixelHeight = 0.0f;
};

struct CameraCullingParameters
{
    LODParameters lodParameters;
    // The frustum's six planes first (0-5); a cull with more planes has room up to
    // kMaxCullingPlanes, and the occlusion kit takes the ones from index 8 on as extra planes.
    // Unset planes are zero and cull nothing.
    static constexpr int32_t kMaxCullingPlanes = 12;
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int32_t cullingPlaneCount = 6;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[32] = {};
    int32_t layerCullMode = kLayerCullNone;
    Matrix4x4f cullingMatrix;
    Vector3f position{ 0, 0, 0 };

    // For non-camera culls (shadow casters of a light): the given planes and mask, no per-layer
    // distances.
    void InitFromPlanes(const Vector3f& origin, const Plane* planes, int32_t planeCount, uint32_t mask);
};

