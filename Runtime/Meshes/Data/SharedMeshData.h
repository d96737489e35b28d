// SharedMeshData: a mesh's CPU data as one reference-counted record: its vertices (VertexData),
// its 16-bit indices submesh after submesh, the submesh records, bind poses and per-vertex bone
// influences with the two derived influence forms. Render jobs, skinning and the graphics
// device hold references to a snapshot while the main thread edits a private copy; the record
// is written only by the holder of its single reference.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Meshes/Data/VertexData.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

// One submesh: its range in the index buffer, its topology (0 triangles, 1 strip, 2 quads,
// 3 lines, 4 line strip, 5 points), the vertex range its indices use and its bounds. The
// triangulated range is where a triangle-list copy of a strip or quad submesh lies in the
// device's index buffer.
struct SubMesh
{
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
    AABB localAABB{ Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f) };
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr int kSerializeVersion = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The four weights and bone indices of one vertex (the skinning kernels' record), serialized as
// "BoneInfluence"; the two-bone form is BoneInfluence2 of the same kernels.
typedef BoneInfluence4 BoneInfluence;
template<>
struct SerializeTraits<BoneInfluence4>
{
    static const char* GetTypeString() { return "BoneInfluence"; }
    static int16_t GetVersion() { return 1; }
    static uint32_t GetNodeMetaFlags() { return 0; }
    template<class TransferFunction>
    static void Transfer(BoneInfluence4& b, TransferFunction& transfer)
    {
        transfer.Transfer(b.weight[0], "weight[0]");
        transfer.Transfer(b.weight[1], "weight[1]");
        transfer.Transfer(b.weight[2], "weight[2]");
        transfer.Transfer(b.weight[3], "weight[3]");
        transfer.Transfer(b.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(b.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(b.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(b.boneIndex[3], "boneIndex[3]");
    }
};

class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemLabelIdentifier label);
    // A private copy: every channel of the vertices, the indices, submeshes, bind poses and
    // influences with their derived forms.
    SharedMeshData(const SharedMeshData& source, MemLabelIdentifier label);

    // Drops one reference; the last frees the record under its label.
    void Release() { ThreadSharedObject::Release(GetMemoryLabel()); }
    // Drops count references at once (at least one).
    void Release(int32_t count) { ThreadSharedObject::Release(count, GetMemoryLabel()); }

    const uint16_t* GetIndexData() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    uint16_t* GetIndexData() { return reinterpret_cast<uint16_t*>(m_IndexBuffer.data()); }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    // The submesh clamped into the list (null without submeshes). Every draw of a mesh asks it.
    const SubMesh* GetSubMeshClamped(int index) const
    {
        if (m_SubMeshes.empty())
            return nullptr;
        const int last = static_cast<int>(m_SubMeshes.size()) - 1;
        return &m_SubMeshes[static_cast<size_t>(index < 0 ? 0 : (index > last ? last : index))];
    }

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_TwoBoneInfluences;
    dynamic_array<int32_t> m_OneBoneIndices;
};
