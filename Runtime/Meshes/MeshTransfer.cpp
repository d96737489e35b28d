// The serialized form of Mesh (class version 8) through every binary back end: fields in order,
// the compressed form that replaces the index buffer, skin and vertex data when the mesh has a
// compression level, the upgrade of older per-channel data, byte swapping, baked collision
// meshes and the checks a read ends with.
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>

namespace meshtransfer_detail
{
template<class TransferFunction>
bool IsByteSwapped(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        return transfer.ConvertEndianess();
    else
        return std::is_base_of_v<transfer::StreamedReadBase<true>, TransferFunction>;
}

// Fills a channel from a plain array (the first min(vertex count, length) vertices).
void FillChannel(VertexData& v, int channel, uint8_t dimension, uint8_t format, const void* values, size_t length)
{
    if (length == 0)
        return;
    VertexData source;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(length, v.GetVertexCount()));
    source.InitSingleChannel(const_cast<void*>(values), n, channel, format, dimension);
    VertexData::CopyChannels(n, 1u << channel, source, v);
}
} // namespace meshtransfer_detail

using namespace meshtransfer_detail;

template<class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, uint8_t compression)
{
    SharedMeshData& d = *m_SharedMeshData;
    const bool reading = transfer.IsReading();
    const bool duplicating = (transfer.GetFlags() & kSkipOwnerReference) != 0;
    const MeshCompressionSettings* settings = GetMeshCompressionSettings(compression);
    if (compression == 0 || duplicating || (!reading && settings == nullptr))
    {
        transfer.Transfer(d.m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        if (reading && IsByteSwapped(transfer))
            SwapIndexBufferEndianess();
        transfer.Transfer(d.m_Skin, "m_Skin", kHideInEditorMask);
        bool oldChannels = false;
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
            oldChannels = transfer.StoredVersionAtMost(5);
        if (oldChannels)
        {
            // Before version 6 each channel had an array of its own.
            dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
            dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
            dynamic_array<Vector4f> tangents(kMemTempAlloc);
            dynamic_array<Color32> colors(kMemTempAlloc);
            transfer.Transfer(vertices, "m_Vertices");
            transfer.Transfer(uv, "m_UV");
            transfer.Transfer(uv1, "m_UV1");
            transfer.Transfer(tangents, "m_Tangents");
            transfer.Transfer(normals, "m_Normals");
            transfer.Transfer(colors, "m_Colors");
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(vertices.size(), kMaxVertexCount));
            uint32_t channels = 0;
            channels |= n != 0 ? 1u << kShaderChannelVertex : 0u;
            channels |= !normals.empty() ? 1u << kShaderChannelNormal : 0u;
            channels |= !colors.empty() ? 1u << kShaderChannelColor : 0u;
            channels |= !uv.empty() ? 1u << kShaderChannelTexCoord0 : 0u;
            channels |= !uv1.empty() ? 1u << kShaderChannelTexCoord1 : 0u;
            channels |= !tangents.empty() ? 1u << kShaderChannelTangent : 0u;
            if (n != d.GetVertexCount() || channels != d.m_VertexData.GetChannelMask())
                ResizeVertices(n, channels, channels, GetDefaultChannelFormats(), ChooseStreamLayout());
            VertexData& v = m_SharedMeshData->m_VertexData;
            FillChannel(v, kShaderChannelVertex, 3, kChannelFormatFloat, vertices.data(), vertices.size());
            FillChannel(v, kShaderChannelNormal, 3, kChannelFormatFloat, normals.data(), normals.size());
            FillChannel(v, kShaderChannelColor, 4, kChannelFormatUNorm8, colors.data(), colors.size());
            FillChannel(v, kShaderChannelTexCoord0, 2, kChannelFormatFloat, uv.data(), uv.size());
            FillChannel(v, kShaderChannelTexCoord1, 2, kChannelFormatFloat, uv1.data(), uv1.size());
            FillChannel(v, kShaderChannelTangent, 4, kChannelFormatFloat, tangents.data(), tangents.size());
        }
        else
        {
            transfer.Transfer(d.m_VertexData, "m_VertexData", kHideInEditorMask);
            if (reading && IsByteSwapped(transfer))
                d.m_VertexData.SwapEndianess();
        }
        transfer.Align();
        CompressedMesh empty;
        transfer.Transfer(empty, "m_CompressedMesh", kHideInEditorMask);
        return;
    }
    // Compressed: the plain fields travel empty, the compressed form carries the mesh.
    dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
    dynamic_array<BoneInfluence> skin(kMemTempAlloc);
    VertexData vertexData(kMemTempAlloc);
    CompressedMesh compressed;
    if (!reading && settings != nullptr && !std::is_same_v<TransferFunction, transfer::TypeTree>)
        compressed.Compress(*this, *settings);
    transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
    transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(compressed, "m_CompressedMesh", kHideInEditorMask);
    if (reading && compressed.m_WasRead)
        compressed.Decompress(*this);
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    UnshareMeshData();
    SharedMeshData& d = *m_SharedMeshData;
    const bool deviceOrder = (m_MeshFlags & kColorsInDeviceOrder) != 0;
    UnswizzleVertexColors(true);

    transfer.Transfer(d.m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
    transfer.Transfer(m_Shapes, "m_Shapes", kHideInEditorMask);
    transfer.Transfer(d.m_BindPose, "m_BindPose", kHideInEditorMask);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
    // A level beyond the three known ones is written uncompressed, so a read finds the mesh.
    uint8_t compression = m_MeshCompression;
    if (!transfer.IsReading() && GetMeshCompressionSettings(compression) == nullptr)
        compression = 0;
    transfer.Transfer(compression, "m_MeshCompression", kHideInEditorMask);
    if (transfer.IsReading())
        m_MeshCompression = compression;
    transfer.Transfer(m_IsReadable, "m_IsReadable", kHideInEditorMask);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
    transfer.Align();
    TransferGeometry(transfer, compression);
    if (deviceOrder)
        SwizzleVertexColorsIfNeeded(true);

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
    int32_t usage = m_MeshUsageFlags;
    transfer.Transfer(usage, "m_MeshUsageFlags", kHideInEditorMask);
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc), bakedTriangle(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(bakedTriangle, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
    transfer.Align();
    if (!transfer.IsReading())
        return;
    m_MeshUsageFlags = usage;
    // The baked bytes are the physics library's own: it checks them, the mesh never keeps them.
    if (PhysicsModule* physics = GetPhysicsModule())
    {
        ReleaseCollisionMeshes();
        if (!bakedConvex.empty())
            m_CollisionData.meshes[kCollisionConvexMesh] = physics->CreateMeshFromBakedData(true, bakedConvex.data(), bakedConvex.size(), GetName());
        if (!bakedTriangle.empty())
            m_CollisionData.meshes[kCollisionTriangleMesh] =
                physics->CreateMeshFromBakedData(false, bakedTriangle.data(), bakedTriangle.size(), GetName());
    }
    ValidateLoadedRanges();
    m_SharedMeshData->m_TwoBoneInfluences.clear();
    m_SharedMeshData->m_OneBoneIndices.clear();
    m_MaxBoneIndex = -1;
    m_CachedBoneBounds.clear();
    m_MeshFlags |= kVerticesDirty | kIndicesDirty;
}

void Mesh::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void Mesh::TransferRemapPPtr(transfer::RemapPPtr&)
{
    // A mesh holds no object references.
}
void Mesh::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void Mesh::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void Mesh::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void Mesh::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
