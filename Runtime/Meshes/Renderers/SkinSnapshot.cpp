/*
 * Captures a skinned renderer's pose for later reading away from the renderer. CreateSkinSnapshot
 * takes a reference on the mesh's shared data, copies the blend shapes and weights if one is
 * active, then copies the bone matrices out of a temporary skin job. The caller owns the result
 * and ends it with DestroySkinSnapshot, whose delete runs the destructor that drops the mesh
 * reference.
 */
#include "Runtime/Meshes/Renderers/SkinSnapshot.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/Skinning.h"
#include "Runtime/Meshes/SkinJob.h"

namespace skinsnapshot_detail
{
constexpr float kMinActiveWeight = 1e-4f;
}

SkinSnapshot::SkinSnapshot() : blendShapeWeights(kMemGeometry), blendShapes(kMemGeometry), boneMatrices(kMemGeometry) {}

SkinSnapshot::~SkinSnapshot()
{
    if (meshData != nullptr)
        meshData->Release();
}

void DestroySkinSnapshot(SkinSnapshot* snapshot)
{
    // The heap label must match the one CreateSkinSnapshot allocates with.
    if (snapshot != nullptr)
        ORVEX_DELETE(snapshot, kMemGeometry);
}

void ApplySkinSnapshotBlendShapes(const SkinSnapshot& snapshot, const uint32_t vertices[4], Vector3f positions[4], Vector3f* normals)
{
    // With a count of 0 the shape and weight arrays were never filled, and the vertices stay as
    // they are.
    if (snapshot.activeBlendShapeCount != 0)
        ApplyBlendShapesToVertices(snapshot.blendShapes, snapshot.blendShapeWeights.data(), snapshot.activeBlendShapeCount, vertices, positions, normals);
}

SkinSnapshot* SkinnedMeshRenderer::CreateSkinSnapshot(const Matrix4x4f& worldToLocal)
{
    using namespace skinsnapshot_detail;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return nullptr;
    SkinSnapshot* snapshot = ORVEX_NEW(SkinSnapshot, kMemGeometry)();
    snapshot->meshData = mesh->AcquireSharedMeshData();

    const uint32_t channels = static_cast<uint32_t>(mesh->GetBlendShapeData().channels.size());
    // Keeps the last index that passes, not the number that pass: weights 0, 50, 0, 30, 0 give 4,
    // so the zeros in between are kept and a weight's index remains its channel index.
    for (uint32_t i = 0; i < channels; ++i)
        if (GetBlendShapeWeight(i) > kMinActiveWeight)
            snapshot->activeBlendShapeCount = i + 1;
    if (snapshot->activeBlendShapeCount != 0)
    {
        // A copy: the mesh's own blend shapes may be edited while the snapshot is read.
        const BlendShapeData& shapes = mesh->GetBlendShapeData();
        snapshot->blendShapes.vertices.assign(shapes.vertices.begin(), shapes.vertices.end());
        snapshot->blendShapes.shapes.assign(shapes.shapes.begin(), shapes.shapes.end());
        snapshot->blendShapes.channels.assign(shapes.channels.begin(), shapes.channels.end());
        snapshot->blendShapes.fullWeights.assign(shapes.fullWeights.begin(), shapes.fullWeights.end());
        snapshot->blendShapeWeights.resize_uninitialized(snapshot->activeBlendShapeCount);
        for (uint32_t i = 0; i < snapshot->activeBlendShapeCount; ++i)
            snapshot->blendShapeWeights[i] = GetBlendShapeWeight(i);
    }

    // The bones come from the bake preparation; a pose it cannot place is read unskinned.
    SkinJob* job = PrepareSkinForBake(worldToLocal);
    // The snapshot is still valid here: boneCount stays 0 and the blend shapes are already in
    // place.
    if (job == nullptr)
        return snapshot;
    if (job->boneCount > 0)
    {
        // Copied because the job is released below. The bone records are only pointed to, and stay
        // alive through the reference in meshData.
        snapshot->boneMatrices.assign(job->skinMatrices, job->skinMatrices + job->boneCount);
        snapshot->boneCount = job->boneCount;
        snapshot->bonesPerVertex = job->bonesPerVertex;
        snapshot->skin = job->boneInfluences;
    }
    ReleaseSkinJob(job);
    return snapshot;
}
