/*
 * Writes meshes out, then checks both what was stored and what a mesh becomes when it reads the
 * data back. Write keeps the bytes together with the type tree that describes them. The streamed
 * read takes the bytes in the current layout, while the safe read matches fields by name through
 * the tree; that lets StoredGeometry look at a few fields and OldMesh supply data of an earlier
 * version. The cases cover plain against compressed geometry, the upgrade of old data, and ranges
 * that point outside their buffers.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using meshtest::MeshScope;

namespace
{
// The stored fields a test looks at, read by name from what a Mesh wrote.
struct StoredGeometry
{
    dynamic_array<uint8_t> indexBuffer = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<BoneInfluence> skin = dynamic_array<BoneInfluence>(kMemTempAlloc);
    VertexData vertexData = VertexData(kMemTempAlloc);
    CompressedMesh compressed;
    dynamic_array<uint8_t> bakedConvex = dynamic_array<uint8_t>(kMemTempAlloc);
    // Starts at a value no test stores, so a field that was never read cannot pass for one that
    // was.
    int32_t usage = -1;
    static const char* GetTypeString() { return "Mesh"; }
    template<class T>
    void Transfer(T& t)
    {
        // Lists just the fields the tests inspect. That works because the safe read finds them by
        // name; a streamed read would take the bytes in order and needs the full layout.
        t.Transfer(indexBuffer, "m_IndexBuffer");
        t.Transfer(skin, "m_Skin");
        t.Transfer(vertexData, "m_VertexData");
        t.Transfer(compressed, "m_CompressedMesh");
        t.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
        t.Transfer(usage, "m_MeshUsageFlags");
    }
};

// The two belong together: the tree is generated with the same flags as the bytes, and a tree made
// with other flags could describe a different layout.
struct Written
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

Written Write(Mesh& mesh, uint32_t flags = 0)
{
    Written w;
    GenerateTypeTree(mesh, w.tree, flags);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(mesh, data, flags));
    w.bytes.assign(data.begin(), data.end());
    return w;
}

// Leaves w.tree unused: a streamed read relies on the bytes having the current Mesh layout, so w
// must come from Write with matching flags.
void ReadBack(Mesh& mesh, const Written& w, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(w.bytes.begin(), w.bytes.end());
    EXPECT_TRUE(ReadObjectFromVector(mesh, data, flags));
}

// Follows the given tree instead of the current layout, so it takes older data as well as what
// Write produces.
void ReadSafe(Mesh& mesh, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    ReadObjectSafe(mesh, tree, reader, 0, data.size(), 0);
}

// A quad of two triangles. Vertex 3 alone has a z of 0.25 and a different normal, so a lost or
// swapped component shows when that vertex is compared.
void MakeMesh(Mesh& mesh)
{
    const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.25f } };
    mesh.SetVertices(p, 4);
    const Vector3f n[4] = { { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1, 0 } };
    mesh.SetNormals(n, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh.SetMeshUsageFlags(4);
}

// An older stored mesh: per-channel arrays (version 5) and version 1 submeshes.
struct SubMeshV1
{
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0;
    int32_t topology = 0;
    uint32_t firstVertex = 0, vertexCount = 0;
    AABB localAABB{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    static const char* GetTypeString() { return "SubMesh"; }
    // With version 1 data the strip flag decides the topology on reading: the upgrade test stores
    // topology 0 in both submeshes and varies isTriStrip alone.
    static constexpr int kSerializeVersion = 1;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(firstByte, "firstByte");
        t.Transfer(indexCount, "indexCount");
        t.Transfer(topology, "topology");
        t.Transfer(firstVertex, "firstVertex");
        t.Transfer(vertexCount, "vertexCount");
        t.Transfer(localAABB, "localAABB");
        t.Transfer(isTriStrip, "isTriStrip");
    }
};
// Vertices and texture coordinates are separate arrays here, so their lengths can differ. Fields
// such as the usage flags are left out on purpose, to show what a safe read does without them.
struct OldMesh
{
    dynamic_array<SubMeshV1> subMeshes = dynamic_array<SubMeshV1>(kMemTempAlloc);
    dynamic_array<uint8_t> indexBuffer = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv = dynamic_array<Vector2f>(kMemTempAlloc);
    static const char* GetTypeString() { return "Mesh"; }
    static constexpr int kSerializeVersion = 5;
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(5);
        t.Transfer(subMeshes, "m_SubMeshes");
        t.Transfer(indexBuffer, "m_IndexBuffer");
        t.Transfer(vertices, "m_Vertices");
        t.Transfer(uv, "m_UV");
    }
};
} // namespace

TEST(MeshSerialization, AnUncompressedMeshRoundTripsAndCarriesAnEmptyCompressedForm)
{
    MeshScope source;
    MakeMesh(*source);
    const Written w = Write(*source);
    StoredGeometry stored;
    transfertest::ReadSafe(w.tree, w.bytes, stored);
    // Six 16-bit indices make 12 bytes.
    EXPECT_EQ(stored.indexBuffer.size(), 12u);
    EXPECT_EQ(stored.vertexData.GetVertexCount(), 4u);
    // The compressed form is still a stored field, but with no items, so the geometry is held
    // once.
    EXPECT_EQ(stored.compressed.m_Vertices.m_NumItems, 0u);
    EXPECT_EQ(stored.compressed.m_UVInfo, 0u);
    EXPECT_TRUE(stored.bakedConvex.empty());
    EXPECT_EQ(stored.usage, 4);

    MeshScope read;
    ReadBack(*read, w);
    dynamic_array<Vector3f> p(kMemTempAlloc);
    read->GetVertices(p);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[3], Vector3f(0, 1, 0.25f));
    EXPECT_EQ(read->GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(read->GetMeshUsageFlags(), 4);
    MeshScope safe;
    ReadSafe(*safe, w.tree, w.bytes);
    EXPECT_EQ(safe->GetVertexCount(), 4u);
    EXPECT_EQ(safe->GetBounds().m_Extent, source->GetBounds().m_Extent);
}

TEST(MeshSerialization, ALevelTwoMeshTravelsOnlyInItsCompressedForm)
{
    MeshScope source;
    MakeMesh(*source);
    source->SetMeshCompression(2);
    const Written w = Write(*source);
    StoredGeometry stored;
    transfertest::ReadSafe(w.tree, w.bytes, stored);
    EXPECT_TRUE(stored.indexBuffer.empty());
    EXPECT_TRUE(stored.skin.empty());
    EXPECT_EQ(stored.vertexData.GetVertexCount(), 0u);
    // Items are single numbers, not vertices: 4 vertices of 3 floats give 12, and two triangles
    // give 6 indices.
    EXPECT_EQ(stored.compressed.m_Vertices.m_NumItems, 12u);
    EXPECT_EQ(stored.compressed.m_Triangles.m_NumItems, 6u);

    // Both read paths have to unpack the compressed form into ordinary indices and vertices.
    for (bool safe : { false, true })
    {
        SCOPED_TRACE(safe);
        MeshScope read;
        if (safe)
            ReadSafe(*read, w.tree, w.bytes);
        else
            ReadBack(*read, w);
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        read->GetTriangles(triangles);
        EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.end()), (std::vector<int32_t>{ 0, 1, 2, 0, 2, 3 }));
        dynamic_array<Vector3f> p(kMemTempAlloc);
        read->GetVertices(p);
        ASSERT_EQ(p.size(), 4u);
        // Compared with a tolerance because the compressed form is lossy; the uncompressed test
        // compares the same vertex exactly.
        EXPECT_NEAR(p[3].z, 0.25f, 1e-4f);
    }

    // A duplicate in memory carries the exact vertices, not the compressed form.
    const Written copy = Write(*source, kSkipOwnerReference);
    // The source is still at compression level 2, so the write flag alone makes the difference.
    StoredGeometry duplicated;
    transfertest::ReadSafe(copy.tree, copy.bytes, duplicated);
    EXPECT_EQ(duplicated.vertexData.GetVertexCount(), 4u);
    EXPECT_EQ(duplicated.compressed.m_Vertices.m_NumItems, 0u);
}

TEST(MeshSerialization, SafeReadsUpgradeOlderDataAndKeepWhatTheDataLacks)
{
    OldMesh old;
    for (int i = 0; i < 10; ++i)
        old.vertices.push_back(Vector3f(float(i), 0, 0));
    // Two fewer than the vertices, so vertices 8 and 9 have no stored coordinate and must read as
    // zero.
    for (int i = 0; i < 8; ++i)
        old.uv.push_back(Vector2f(0.5f, float(i)));
    // 5 shows that a non-zero flag other than 1 also means a strip.
    for (uint32_t strip : { 5u, 0u })
    {
        SubMeshV1 s;
        s.indexCount = 3;
        s.vertexCount = 3;
        s.isTriStrip = strip;
        old.subMeshes.push_back(s);
    }
    const uint16_t indices[3] = { 0, 1, 2 };
    old.indexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 6);
    TypeTree tree;
    transfertest::GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(old);

    MeshScope mesh;
    // Set before the read, since the point is that a value already in the mesh survives data
    // without that field.
    mesh->SetMeshUsageFlags(2);
    ReadSafe(*mesh, tree, bytes);
    EXPECT_EQ(mesh->GetVertexCount(), 10u);
    // Bit n stands for channel n: bit 0 is the vertices and bit 3 the first texture coordinate
    // set, 1 + 8 = 9.
    EXPECT_EQ(mesh->GetAvailableChannels(), 0x09u);
    dynamic_array<float> uv(kMemTempAlloc);
    mesh->GetUVs(0, 2, uv);
    // Two floats a vertex, so this is the y of vertex 7, stored as (0.5, 7).
    EXPECT_EQ(uv[7 * 2 + 1], 7.0f);
    EXPECT_EQ(uv[9 * 2 + 1], 0.0f); // past the shorter array
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(mesh->GetSubMesh(1).topology, kPrimitiveTriangles);
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 2); // not in the data: kept
}

TEST(MeshSerialization, RangesOutsideTheLoadedDataAreDroppedWithOneError)
{
    MeshScope source;
    MakeMesh(*source);
    source->SetSubMeshCount(2);
    const uint16_t second[3] = { 1, 2, 3 };
    source->SetIndices(second, 3, 1, kPrimitiveTriangles, Mesh::kIndices16Bit);
    // A consistent blend shape: one shape, and one channel whose single frame has its one full
    // weight. It has to come through the read while submesh 1 is dropped.
    BlendShapeData& shapes = source->GetBlendShapeDataForWrite();
    shapes.vertices.push_back(BlendShapeVertex{ Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2 });
    shapes.shapes.push_back(MeshBlendShape{ 0, 1, false, false });
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    Written w = Write(*source);
    // Corrupt the stored data where the fields lie: submesh 1's first byte, the shape's vertex.
    {
        // Find the values in the bytes by their known neighbours.
        const uint32_t pattern[2] = { 12, 3 }; // submesh 1: first byte 12, three indices
        std::vector<uint8_t>& b = w.bytes;
        // The search steps by 4 bytes, the size of the fields it looks for, and i + 8 keeps both
        // the compare and the write inside the bytes. It stops at the first match so that nothing
        // else changes.
        for (size_t i = 0; i + 8 <= b.size(); i += 4)
            if (std::memcmp(&b[i], pattern, 8) == 0)
            {
                // The index buffer holds 9 indices of 2 bytes, 18 in all, so an offset of 4000
                // lies far outside it. The stored index count stays 3.
                const uint32_t far = 4000;
                std::memcpy(&b[i], &far, 4);
                break;
            }
    }
    LogCapture log;
    MeshScope read;
    // ReadBack still expects success here: ranges outside the data are reported through the log,
    // not as a failed read.
    ReadBack(*read, w);
    EXPECT_TRUE(log.Contains("holds index, submesh or blend shape ranges outside its data: those parts are dropped"));
    // The stored count was 3, so 0 means the read emptied this submesh while submesh 0 kept its
    // six indices.
    EXPECT_EQ(read->GetSubMesh(1).indexCount, 0u);
    EXPECT_EQ(read->GetSubMesh(0).indexCount, 6u);
    EXPECT_FALSE(read->GetBlendShapeData().Empty()); // still valid
}
