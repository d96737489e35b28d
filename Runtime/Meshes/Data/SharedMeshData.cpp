/*
 * Serializes submesh records and constructs the shared mesh record, either empty or as a copy of
 * another. Reading and writing go through the one Transfer template, so its order of calls is the
 * stored field order, and only the name-checked reader takes the extra step for version 1 data.
 */
#include "Runtime/Meshes/Data/SharedMeshData.h"

#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <type_traits>

// The triangulated range is not transferred: it describes the device's index buffer, so a loaded
// submesh keeps whatever those two fields held.
template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Version 1 told strips apart by a flag after the bounds; without it, triangles.
        if (transfer.StoredVersionAtMost(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            // Any nonzero flag gives topology 1, a strip. This overwrites the topology transferred
            // above, so it must come after it.
            topology = isTriStrip != 0 ? 1 : 0;
        }
    }
}

template void SubMesh::Transfer(transfer::SafeRead&);
template void SubMesh::Transfer(transfer::StreamedReadBase<false>&);
template void SubMesh::Transfer(transfer::StreamedReadBase<true>&);
template void SubMesh::Transfer(transfer::StreamedWrite&);
template void SubMesh::Transfer(transfer::TypeTree&);
template void SubMesh::Transfer(transfer::RemapPPtr&);

SharedMeshData::SharedMeshData(MemLabelIdentifier label)
    : ThreadSharedObject(label), m_VertexData(label), m_IndexBuffer(kMemVertexData), m_SubMeshes(label), m_BindPose(label), m_Skin(label),
      m_TwoBoneInfluences(label), m_OneBoneIndices(label)
{
}

// The base is built from the label alone, so the copy does not take over the source's references.
SharedMeshData::SharedMeshData(const SharedMeshData& source, MemLabelIdentifier label)
    : ThreadSharedObject(label), m_VertexData(source.m_VertexData, source.m_VertexData.GetChannelMask(), label),
      m_IndexBuffer(source.m_IndexBuffer), m_SubMeshes(source.m_SubMeshes), m_BindPose(source.m_BindPose), m_Skin(source.m_Skin),
      m_TwoBoneInfluences(source.m_TwoBoneInfluences), m_OneBoneIndices(source.m_OneBoneIndices)
{
}

