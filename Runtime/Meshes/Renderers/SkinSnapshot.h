// A skinned mesh renderer's pose as one record, taken on the main thread for readers that skin
// a few vertices of the mesh elsewhere (a job placing particles on it): the active blend-shape
// weights with a copy of the mesh's blend shapes, and the bone matrices of the current pose with
// the mesh's per-vertex bone records. The record holds its own reference to the mesh's shared
// data (where the bone records live), so a later edit of the mesh leaves it whole.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/BlendShape.h"

#include <cstdint>

class SharedMeshData;

struct SkinSnapshot
{
    SkinSnapshot();
    ~SkinSnapshot();
    SkinSnapshot(const SkinSnapshot&) = delete;
    SkinSnapshot& operator=(const SkinSnapshot&) = delete;

    // The index of the last blend-shape weight above 1e-4, plus one (0 when none).
    uint32_t activeBlendShapeCount = 0;
    dynamic_array<float> blendShapeWeights;
    BlendShapeData blendShapes;
    // The mesh's bone count; 0 when the pose cannot be skinned (no bones, a bone transform
    // missing, bone records that name bones the mesh does not have or fewer records than vertices).
    uint32_t boneCount = 0;
    // 1: one int32 bone index per vertex; 2: two float weights then two int32 indices; 4: four
    // weights then four indices.
    int32_t bonesPerVertex = 0;
    const void* skin = nullptr;
    dynamic_array<Matrix4x4f> boneMatrices;
    SharedMeshData* meshData = nullptr;
};

// Frees a snapshot of SkinnedMeshRenderer::CreateSkinSnapshot (null is ignored).
void DestroySkinSnapshot(SkinSnapshot* snapshot);
// Adds the snapshot's active blend shapes to four vertices' positions and normals (normals may
// be null).
void ApplySkinSnapshotBlendShapes(const SkinSnapshot& snapshot, const uint32_t vertices[4], Vector3f positions[4], Vector3f* normals);
