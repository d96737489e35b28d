#include "Runtime/Meshes/Renderers/SkinSnapshot.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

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
    if (snapshot != nullptr)
        ORVEX_DELETE(snapshot, kMemGeometry);
}

void ApplySkinSnapshotBlendShapes(const SkinSnapshot& snapshot, const uint32_t vertices[4], Vector3f positions[4], Vector3f* normals)
{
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

    const dynamic_array<Matrix4x4f>& bindPoses = mesh->GetBindPoses();
    const uint32_t bones = static_cast<uint32_t>(bindPoses.size());
    if (bones == 0)
        return snapshot;
    const int32_t perVertex = GetBonesPerVertex();
    const void* skin = mesh->GetBoneWeights(perVertex);
    snapshot->boneMatrices.resize_uninitialized(bones);
    // A pose that cannot be skinned safely is read unskinned: each bone index must name a bone
    // and every vertex must have its record.
    const bool usable = skin != nullptr && mesh->GetMeshData().m_Skin.size() >= mesh->GetVertexCount() && mesh->VerifyBoneIndices(static_cast<int32_t>(bones)) &&
                        CalculateSkinMatrices(worldToLocal, bindPoses.data(), snapshot->boneMatrices.data(), bones);
    if (!usable)
    {
        snapshot->boneMatrices.clear();
        return snapshot;
    }
    snapshot->boneCount = bones;
    snapshot->bonesPerVertex = perVertex;
    snapshot->skin = skin;
    return snapshot;
}
