#include "Runtime/Meshes/Mesh.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using meshtest::MeshDeviceScope;
using meshtest::MeshScope;

ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshClasses);

namespace
{
std::vector<Vector3f> Grid(uint32_t n)
{
    std::vector<Vector3f> p;
    for (uint32_t i = 0; i < n; ++i)
        p.push_back(Vector3f(float(i % 7), float(i / 7), 0.0f));
    return p;
}

// A unit quad in the z = 0 plane: four vertices, two triangles.
void MakeQuad(Mesh& mesh)
{
    const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
    mesh.SetVertices(p, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
}

std::vector<int32_t> ToVector(const dynamic_array<int32_t>& a)
{
    return std::vector<int32_t>(a.begin(), a.end());
}
} // namespace

TEST(Mesh, ItsMemorySizeCountsTheVerticesAndIndicesItHolds)
{
    MeshScope mesh;
    EXPECT_EQ(0u, mesh->GetExtraMemorySize());
    MakeQuad(*mesh);
    const size_t quad = mesh->GetExtraMemorySize();
    EXPECT_GE(quad, 4 * sizeof(Vector3f) + 6 * sizeof(uint16_t));
    const std::vector<Vector3f> more = Grid(40);
    mesh->SetVertices(more.data(), 40);
    EXPECT_GE(mesh->GetExtraMemorySize(), quad + 36 * sizeof(Vector3f));
}

TEST(Mesh, VertexCountsAboveTheSixteenBitLimitAreRefusedAndTheOldVerticesKept)
{
    MeshScope mesh;
    const std::vector<Vector3f> most = Grid(65535);
    mesh->SetVertices(most.data(), 65535);
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
    LogCapture log;
    const std::vector<Vector3f> tooMany = Grid(65536);
    mesh->SetVertices(tooMany.data(), 65536);
    EXPECT_TRUE(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
}

TEST(Mesh, ShrinkingBelowAnIndexInUseIsRefusedUntilTheTrianglesAreCleared)
{
    MeshScope mesh;
    MakeQuad(*mesh);
    const Vector3f three[3] = { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 } };
    {
        LogCapture log;
        mesh->SetVertices(three, 3);
        EXPECT_TRUE(log.Contains("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."));
        EXPECT_EQ(mesh->GetVertexCount(), 4u);
    }
    mesh->SetIndices(nullptr, 0, 0, kPrimitiveTriangles, 0);
    mesh->SetVertices(three, 3);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    // A new count recomputes the bounds; the same count keeps them.
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Extent.x, 1.0f);
    const Vector3f moved[3] = { { 0, 0, 0 }, { 8, 0, 0 }, { 0, 8, 0 } };
    mesh->SetVertices(moved, 3);
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Extent.x, 1.0f);
}

TEST(Mesh, IndexSettersCheckWhatTheyAreGiven)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        uint32_t subMesh;
        int32_t topology;
        const char* message;
    };
    const Case cases[] = {
        { "not a multiple of three", { 0, 1, 2, 3, 0 }, 0, kPrimitiveTriangles,
          "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3." },
        { "a submesh past the end", { 0, 1, 2 }, 1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds." },
        { "an index past the vertices", { 0, 1, 4 }, 0, kPrimitiveTriangles,
          "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshScope mesh;
        MakeQuad(*mesh);
        LogCapture log;
        EXPECT_FALSE(mesh->SetIndices(c.indices.data(), static_cast<uint32_t>(c.indices.size()), c.subMesh, c.topology, Mesh::kIndices16Bit));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    }
    MeshScope mesh;
    MakeQuad(*mesh);
    LogCapture log;
    EXPECT_FALSE(mesh->SetIndices(nullptr, 3, 0, kPrimitiveTriangles, 0));
    EXPECT_TRUE(log.Contains("failed setting triangles. triangles is NULL"));
}

TEST(Mesh, TrianglesComeFromEveryTopologyWithTheirWinding)
{
    struct Case
    {
        const char* name;
        int32_t topology;
        std::vector<uint16_t> indices;
        std::vector<int32_t> triangles;
    };
    const Case cases[] = {
        { "five quad indices: one quad", kPrimitiveQuads, { 0, 1, 2, 3, 0 }, { 0, 1, 2, 0, 2, 3 } },
        { "a strip with joints", kPrimitiveTriangleStrip, { 0, 1, 2, 2, 3, 4 }, { 0, 1, 2, 3, 2, 4 } },
        { "triangles", kPrimitiveTriangles, { 2, 1, 0 }, { 2, 1, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshScope mesh;
        const std::vector<Vector3f> p = Grid(5);
        mesh->SetVertices(p.data(), 5);
        ASSERT_TRUE(mesh->SetIndices(c.indices.data(), static_cast<uint32_t>(c.indices.size()), 0, c.topology, Mesh::kIndices16Bit));
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles);
        EXPECT_EQ(ToVector(triangles), c.triangles);
    }
    MeshScope lines;
    const std::vector<Vector3f> p = Grid(2);
    lines->SetVertices(p.data(), 2);
    const uint16_t line[2] = { 0, 1 };
    lines->SetIndices(line, 2, 0, kPrimitiveLines, Mesh::kIndices16Bit);
    LogCapture log;
    dynamic_array<int32_t> none(kMemTempAlloc);
    lines->GetTriangles(none, 0);
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh topology is lines or points."));
    EXPECT_TRUE(none.empty());
}

TEST(Mesh, SubmeshesStayContiguousWhenOneGrows)
{
    MeshScope mesh;
    const std::vector<Vector3f> p = Grid(6);
    mesh->SetVertices(p.data(), 6);
    mesh->SetSubMeshCount(2);
    const uint16_t first[3] = { 0, 1, 2 }, second[3] = { 3, 4, 5 };
    mesh->SetIndices(first, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->SetIndices(second, 3, 1, kPrimitiveTriangles, Mesh::kIndices16Bit);
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    const uint16_t grown[6] = { 0, 1, 2, 2, 1, 0 };
    mesh->SetIndices(grown, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    mesh->GetIndices(indices, 1);
    EXPECT_EQ(ToVector(indices), (std::vector<int32_t>{ 3, 4, 5 }));
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 3u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 3u);
    // Growing the list adds empty submeshes at the end of the index buffer.
    mesh->SetSubMeshCount(4);
    EXPECT_EQ(mesh->GetSubMesh(3).firstByte, 18u);
    EXPECT_EQ(mesh->GetSubMesh(3).indexCount, 0u);
    EXPECT_EQ(mesh->GetPrimitiveCount(), 3u);
}

TEST(Mesh, ChannelSettersCheckTheirCountsAndConvertColours)
{
    MeshScope mesh;
    MakeQuad(*mesh);
    {
        LogCapture log;
        const Vector3f normals[3] = {};
        mesh->SetNormals(normals, 3);
        EXPECT_TRUE(log.Contains("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
        EXPECT_EQ(mesh->GetAvailableChannels() & 0x02u, 0u);
    }
    const Color32 bytes[4] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 }, { 255, 0, 128, 7 } };
    mesh->SetColors32(bytes, 4);
    dynamic_array<Color32> back(kMemTempAlloc);
    mesh->GetColors32(back);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(std::memcmp(back.data(), bytes, sizeof(bytes)), 0);
    const ColorRGBA floats[4] = { { 1.2f, -0.1f, 0.5f, 1 }, { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 0.2f, 0.4f, 0.6f, 0.8f } };
    mesh->SetColors(floats, 4);
    EXPECT_EQ(mesh->GetMeshData().m_VertexData.GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    mesh->GetColors32(back);
    EXPECT_EQ(back[0].r, 255);
    EXPECT_EQ(back[0].g, 0);
    EXPECT_EQ(back[0].b, 128);
    const float uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    mesh->SetUVs(1, uv, 2, 4);
    mesh->SetUVs(4, uv, 2, 4); // no such set: nothing, no message
    dynamic_array<float> read(kMemTempAlloc);
    mesh->GetUVs(1, 2, read);
    EXPECT_EQ(std::vector<float>(read.begin(), read.end()), std::vector<float>(uv, uv + 8));
}

TEST(Mesh, NormalsAreRecalculatedFromTheFaces)
{
    MeshScope mesh;
    MakeQuad(*mesh);
    mesh->RecalculateNormals();
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    mesh->GetNormals(normals);
    ASSERT_EQ(normals.size(), 4u);
    for (const Vector3f& n : normals)
        EXPECT_EQ(n, Vector3f(0, 0, 1));
}

// The same whether the mesh's data is its own or still held elsewhere (a renderer's snapshot),
// which a clear leaves as it was.
TEST(Mesh, ClearKeepsTheLayoutOnlyWhenAskedAndAlwaysTheBindPoses)
{
    for (bool shared : { false, true })
        for (bool keep : { true, false })
        {
            SCOPED_TRACE(testing::Message() << "shared " << shared << ", keep " << keep);
            MeshScope mesh;
            MakeQuad(*mesh);
            mesh->RecalculateNormals();
            mesh->GetBindPosesForWrite().push_back(Matrix4x4f::identity);
            SharedMeshData* snapshot = shared ? mesh->AcquireSharedMeshData() : nullptr;
            VertexChannelFormatPair before[kShaderChannelCount];
            mesh->GetMeshData().m_VertexData.GetChannelFormats(before);
            mesh->Clear(keep);
            EXPECT_EQ(mesh->GetVertexCount(), 0u);
            EXPECT_EQ(mesh->GetAvailableChannels(), keep ? 0x03u : 0u);
            EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
            EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
            EXPECT_EQ(mesh->GetBindPoses().size(), 1u);
            if (keep)
            {
                VertexChannelFormatPair after[kShaderChannelCount];
                mesh->GetMeshData().m_VertexData.GetChannelFormats(after);
                for (int c = 0; c < 2; ++c)
                {
                    EXPECT_EQ(before[c].format, after[c].format) << c;
                    EXPECT_EQ(before[c].dimension, after[c].dimension) << c;
                }
            }
            // Refilled after the clear, as a graphic refills its mesh.
            MakeQuad(*mesh);
            EXPECT_EQ(mesh->GetVertexCount(), 4u);
            if (snapshot != nullptr)
            {
                EXPECT_EQ(snapshot->GetVertexCount(), 4u);
                EXPECT_EQ(snapshot->GetIndexCount(), 6u);
                EXPECT_NE(&mesh->GetMeshData(), snapshot);
                snapshot->Release();
            }
        }
}

TEST(Mesh, ASnapshotHeldElsewhereIsNotChangedByAnEdit)
{
    MeshScope mesh;
    MakeQuad(*mesh);
    SharedMeshData* snapshot = mesh->AcquireSharedMeshData();
    const Vector3f far[4] = { { 9, 9, 9 }, { 9, 9, 9 }, { 9, 9, 9 }, { 9, 9, 9 } };
    mesh->SetVertices(far, 4);
    const float* kept = reinterpret_cast<const float*>(snapshot->m_VertexData.GetChannelPointer(kShaderChannelVertex, 1, nullptr));
    EXPECT_EQ(kept[0], 1.0f);
    EXPECT_NE(&mesh->GetMeshData(), snapshot);
    EXPECT_EQ(snapshot->GetRefCount(), 1);
    snapshot->Release();
}

TEST(Mesh, ARefilledMeshReusesOnlyRecordsNoOtherHolderHolds)
{
    // As a canvas renderer holds the contents a graphic filled while the graphic refills the
    // mesh: every fill is a new snapshot; the holders' snapshots never change, and a record is
    // refilled only once its holder has let go of it.
    MeshScope mesh;
    const auto fill = [&](float x, uint32_t count) {
        mesh->Clear(true);
        std::vector<Vector3f> p(count, Vector3f(x, x, x));
        mesh->SetVertices(p.data(), count);
    };
    const auto firstX = [](const SharedMeshData* d) {
        return reinterpret_cast<const float*>(d->m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, nullptr))[0];
    };
    fill(1.0f, 8);
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    std::set<const SharedMeshData*> records{ held };
    float heldX = 1.0f;
    for (int frame = 2; frame < 8; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // Alternating sizes: a record refilled with more vertices than it held before.
        fill(float(frame), frame % 2 == 0 ? 4 : 8);
        EXPECT_NE(&mesh->GetMeshData(), held);
        EXPECT_EQ(firstX(held), heldX) << "the holder's snapshot changed";
        EXPECT_EQ(held->GetVertexCount(), frame % 2 == 0 ? 8u : 4u);
        EXPECT_EQ(firstX(&mesh->GetMeshData()), float(frame));
        records.insert(&mesh->GetMeshData());
        // The holder moves to the new contents and lets go of the old.
        SharedMeshData* next = mesh->AcquireSharedMeshData();
        held->Release();
        held = next;
        heldX = float(frame);
        // Writing the held contents through the mesh copies them first.
        if (frame == 5)
        {
            const std::vector<Vector3f> moved(8, Vector3f(50.0f, 0.0f, 0.0f));
            mesh->SetVertices(moved.data(), 8);
            EXPECT_EQ(firstX(held), 5.0f);
            EXPECT_NE(&mesh->GetMeshData(), held);
            SharedMeshData* copy = mesh->AcquireSharedMeshData();
            held->Release();
            held = copy;
            heldX = 50.0f;
            records.insert(held);
        }
    }
    // Two records serve a single holder (plus the copy made for the write).
    EXPECT_LE(records.size(), 3u);
    held->Release();
}

TEST(Mesh, CopyTransformedMovesPositionsAndTurnsNormals)
{
    MeshScope source;
    MakeQuad(*source);
    source->RecalculateNormals();
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = 5.0f;
    m.Get(0, 0) = 2.0f;
    MeshScope copy;
    copy->CopyTransformed(*source, m);
    dynamic_array<Vector3f> p(kMemTempAlloc), n(kMemTempAlloc);
    copy->GetVertices(p);
    copy->GetNormals(n);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[1], Vector3f(7, 0, 0));
    EXPECT_EQ(n[1], Vector3f(0, 0, 1));
    EXPECT_EQ(copy->GetSubMesh(0).indexCount, 6u);
}

TEST(Mesh, AbnormalBoundsClearTheMeshAtUploadAndNameIt)
{
    MeshDeviceScope device;
    MeshScope mesh;
    mesh->SetName("Broken");
    const Vector3f p[3] = { { 0, 0, 0 }, { NAN, 0, 0 }, { 1, 1, 0 } };
    mesh->SetVertices(p, 3);
    const uint16_t tri[3] = { 0, 1, 2 };
    mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->SetBounds(AABB(Vector3f(NAN, 0, 0), Vector3f(1, 1, 1)));
    LogCapture log;
    mesh->UploadMeshData(false);
    EXPECT_TRUE(log.Contains("Mesh 'Broken': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
                             "exporting.\nMesh bounds min=("));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(device.device.created, 0);
}

TEST(Mesh, UploadsAreLazyAndDynamicBuffersAreUpdatedInPlace)
{
    for (bool dynamic : { true, false })
    {
        SCOPED_TRACE(dynamic);
        MeshDeviceScope scope;
        meshtest::BufferDevice& device = scope.device;
        MeshScope mesh;
        if (dynamic)
            mesh->MarkDynamic();
        MakeQuad(*mesh);
        EXPECT_EQ(device.created, 0); // nothing until it is drawn or uploaded
        MeshBuffers buffers;
        ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01));
        ASSERT_EQ(buffers.streamCount, 1);
        const meshtest::BufferDevice::Buffer* bytes = device.Find(buffers.streams[0].buffer);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes->m_Desc.updateMode, dynamic ? kGfxBufferModeDynamic : kGfxBufferModeImmutable);
        EXPECT_EQ(bytes->bytes.size(), 48u);
        const int firstSerial = bytes->serial;
        ASSERT_NE(buffers.indexBuffer, nullptr);
        EXPECT_EQ(device.Find(buffers.indexBuffer)->bytes.size(), 12u);
        EXPECT_NE(buffers.vertexDeclaration, nullptr);
        // The device held the data until it released it in order.
        EXPECT_EQ(device.released.size(), 1u);
        const Vector3f moved[4] = { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
        mesh->SetVertices(moved, 4);
        ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01));
        EXPECT_EQ(device.Find(buffers.streams[0].buffer)->serial == firstSerial, dynamic);
        EXPECT_EQ(device.updated, dynamic ? 1 : 0);
    }
}

TEST(Mesh, StripsAndQuadsGetATriangleListCopyAfterTheIndices)
{
    MeshDeviceScope scope;
    MeshScope mesh;
    const std::vector<Vector3f> p = Grid(5);
    mesh->SetVertices(p.data(), 5);
    const uint16_t strip[6] = { 0, 1, 2, 2, 3, 4 };
    mesh->SetIndices(strip, 6, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01));
    const SubMesh& s = mesh->GetSubMesh(0);
    EXPECT_EQ(s.triangulatedFirstByte, 12u);
    EXPECT_EQ(s.triangulatedIndexCount, 6u);
    const std::vector<uint8_t>& index = scope.device.Find(buffers.indexBuffer)->bytes;
    ASSERT_EQ(index.size(), 24u);
    const uint16_t* list = reinterpret_cast<const uint16_t*>(index.data() + 12);
    EXPECT_EQ(std::vector<uint16_t>(list, list + 6), (std::vector<uint16_t>{ 0, 1, 2, 3, 2, 4 }));
    const DrawRange r = mesh->GetSubMeshDrawRange(0, true);
    EXPECT_EQ(r.topology, kPrimitiveTriangles);
    EXPECT_EQ(r.firstIndexByte, 12);
}

TEST(Mesh, AnUnreadableMeshGivesUpItsCPUCopyAfterUploadUnlessItKeepsIt)
{
    struct Case
    {
        const char* name;
        bool keepIndices, bones;
        bool vertexBytes, indexBytes;
    };
    const Case cases[] = {
        { "plain", false, false, false, false },
        { "keeps its indices", true, false, false, true },
        { "skinned", false, true, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshDeviceScope scope;
        MeshScope mesh;
        MakeQuad(*mesh);
        mesh->SetKeepIndices(c.keepIndices);
        if (c.bones)
        {
            const BoneInfluence weights[4] = {};
            mesh->SetBoneWeights(weights, 4);
        }
        mesh->UploadMeshData(true);
        EXPECT_FALSE(mesh->GetIsReadable());
        EXPECT_EQ(mesh->GetMeshData().m_VertexData.GetDataPtr() != nullptr, c.vertexBytes);
        EXPECT_EQ(!mesh->GetMeshData().m_IndexBuffer.empty(), c.indexBytes);
        EXPECT_EQ(mesh->GetVertexCount(), 4u); // still drawable
        MeshBuffers buffers;
        EXPECT_TRUE(mesh->GetMeshBuffers(buffers, 0x01));
    }
}

TEST(Mesh, MissingChannelsAreFedFromDefaultStreamsAndAFifthStreamIsRefused)
{
    MeshDeviceScope scope;
    const uint32_t saved = GetGraphicsCapabilities().defaultChannelMask;
    GetGraphicsCapabilities().defaultChannelMask = 0x04;
    MeshScope mesh;
    MakeQuad(*mesh);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x05)); // colour requested, none in the mesh
    EXPECT_EQ(buffers.streamCount, 2);
    ASSERT_FALSE(scope.device.declarationKeys.empty());
    EXPECT_EQ(scope.device.declarationKeys.back().channels[2], (ChannelInfo{ 1, 0, kChannelFormatUNorm8, 4 }));
    // Streams appended after four are refused rather than written past the record.
    MeshBuffers full;
    full.streamCount = 4;
    LogCapture log;
    EXPECT_FALSE(mesh->GetMeshBuffers(full, 0x01, nullptr, true));
    EXPECT_TRUE(log.Contains("A draw needs more than four vertex streams: it is skipped"));
    GetGraphicsCapabilities().defaultChannelMask = saved;
}

TEST(Mesh, BoneWeightsComeInFourTwoAndOneBoneForms)
{
    MeshScope mesh;
    MakeQuad(*mesh);
    BoneInfluence b[4] = {};
    b[0].weight[0] = 0.5f;
    b[0].weight[1] = 0.3f;
    b[0].weight[2] = 0.2f;
    b[0].boneIndex[0] = 2;
    b[0].boneIndex[1] = 1;
    b[0].boneIndex[2] = 1;
    mesh->SetBoneWeights(b, 4);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.625f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.375f);
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetBoneWeights(1))[0], 2);
    EXPECT_EQ(mesh->GetBoneWeights(3), nullptr);
    EXPECT_FALSE(mesh->VerifyBoneIndices(2));
    EXPECT_TRUE(mesh->VerifyBoneIndices(3));
    // Bounds per bone: only bones with weight, through their bind poses.
    mesh->GetBindPosesForWrite().resize_initialized(3, Matrix4x4f::identity);
    const dynamic_array<MinMaxAABB>& bones = mesh->GetCachedBoneBounds();
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones[2].m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(bones[0].m_Min.x, INFINITY);
    mesh->GetBindPosesForWrite().resize_initialized(2);
    LogCapture log;
    EXPECT_TRUE(mesh->GetCachedBoneBounds().empty());
    EXPECT_TRUE(log.Contains("Bone influences index is not within the number of bones."));
}

TEST(Mesh, BlendShapeChannelsMoveVerticesByTheirWeightedFrames)
{
    BlendShapeData data;
    // One channel of two frames (full weights 50 and 100) moving vertex 1 by x 2 and x 4.
    data.vertices.push_back(BlendShapeVertex{ Vector3f(2, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1 });
    data.vertices.push_back(BlendShapeVertex{ Vector3f(4, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1 });
    data.shapes.push_back(MeshBlendShape{ 0, 1, false, false });
    data.shapes.push_back(MeshBlendShape{ 1, 1, false, false });
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 2;
    data.channels.push_back(channel);
    data.fullWeights.push_back(50.0f);
    data.fullWeights.push_back(100.0f);
    ASSERT_TRUE(data.RangesAreValid(2));
    struct Case
    {
        float weight;
        float x;
    };
    // 25: half of the first frame; 75: halfway between both; 150: past the last frame, which is
    // applied fully and nothing beyond it is looked at.
    const Case cases[] = { { 25.0f, 1.0f }, { 75.0f, 3.0f }, { 150.0f, 4.0f }, { 0.00001f, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        const float source[6] = { 0, 0, 0, 0, 0, 0 };
        float out[6] = {};
        SkinJob job;
        job.source = reinterpret_cast<const uint8_t*>(source);
        job.sourceStride = 12;
        job.vertexCount = 2;
        job.blendShapeWeights = &c.weight;
        job.blendShapeCount = 1;
        job.blendShapeData = &data;
        ApplyBlendShapes(job, reinterpret_cast<uint8_t*>(out));
        EXPECT_FLOAT_EQ(out[3], c.x);
        EXPECT_FLOAT_EQ(out[0], 0.0f);
        const uint32_t vertices[4] = { 0, 1, 1, 0 };
        Vector3f positions[4] = {};
        ApplyBlendShapesToVertices(data, &c.weight, 1, vertices, positions, nullptr);
        EXPECT_FLOAT_EQ(positions[1].x, c.x);
    }
    data.vertices[1].index = 7; // past the vertices
    EXPECT_FALSE(data.RangesAreValid(2));
}

TEST(TriangleStrip, StripsExpandToListsSkippingJointsByAbsolutePosition)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> strip;
        std::vector<uint32_t> list;
    };
    const Case cases[] = {
        { "four indices", { 0, 1, 2, 3 }, { 0, 1, 2, 2, 1, 3 } },
        { "two pieces", { 0, 1, 2, 2, 3, 3, 4, 5 }, { 0, 1, 2, 4, 3, 5 } },
        { "too short", { 0, 1 }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint32_t> out(kMemTempAlloc);
        out.push_back(99); // kept: the triangles are appended
        Destripify32(c.strip.data(), static_cast<uint32_t>(c.strip.size()), out);
        std::vector<uint32_t> expected = { 99 };
        expected.insert(expected.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), expected);
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), static_cast<uint32_t>(c.strip.size())), c.list.size() / 3);
    }
    const uint32_t quad[6] = { 0, 1, 2, 2, 1, 3 };
    dynamic_array<uint32_t> strip(kMemTempAlloc);
    ASSERT_TRUE(Stripify(quad, 6, strip));
    dynamic_array<uint16_t> narrow(kMemTempAlloc);
    for (uint32_t i : strip)
        narrow.push_back(static_cast<uint16_t>(i));
    EXPECT_EQ(CountTrianglesInStrip(narrow.data(), static_cast<uint32_t>(narrow.size())), 2u);
    EXPECT_FALSE(Stripify(quad, 0, strip));
    EXPECT_TRUE(strip.empty());
}
