// The particle renderer component: its stored form and older stream masks, the size and normal
// clamps, the particle meshes it accepts, the vertex layouts of stream lists and the stream
// records the geometry jobs copy into vertices.
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderData.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Registers the mesh classes for this test binary, because the Meshes helper below creates its
// meshes through Object::Produce.
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshClasses);

using namespace particletest;

namespace particlerenderer_tests
{
// Copies the renderer's list out of its temp-allocated array into a vector, so that the tests can
// compare it with a braced list. The copy has no end marker: a fresh renderer gives exactly four
// entries.
std::vector<uint8_t> Streams(const ParticleSystemRenderer& r)
{
    dynamic_array<uint8_t> list(kMemTempAlloc);
    r.GetVertexStreams(list);
    return std::vector<uint8_t>(list.begin(), list.end());
}

// Searches only level 1, the component's direct fields, so a nested field of the same name is not
// picked up. The result points into the tree's own node array and is null when no field matches;
// callers check it before they rename through it.
TypeTreeNode* FindRendererField(TypeTree& tree, const char* name)
{
    for (TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
            return &node;
    return nullptr;
}

// Meshes made for a test, destroyed with it.
class Meshes
{
public:
    // Looks each mesh up by instance ID, newest first. A test may already have deleted one, as the
    // shared-mesh check does with its list mesh; the lookup then gives null and the mesh is
    // skipped instead of being destroyed twice.
    ~Meshes()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
    }
    // A mesh of vertexCount vertices along x, one sub-mesh per index list.
    Mesh* Make(uint32_t vertexCount, const std::vector<std::vector<uint16_t>>& subMeshes, int32_t topology = kPrimitiveTriangles)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Made.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        // Vertex i sits at (i, 0, 0), so the vertex count alone decides how far the mesh reaches:
        // 5 vertices end at x = 4 and 40 end at x = 39. The mesh extent check relies on that
        // difference.
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions.push_back(Vector3f(static_cast<float>(i), 0, 0));
        mesh->SetVertices(positions.data(), vertexCount);
        mesh->SetSubMeshCount(static_cast<uint32_t>(subMeshes.size()));
        for (size_t s = 0; s < subMeshes.size(); ++s)
            mesh->SetIndices(subMeshes[s].data(), static_cast<uint32_t>(subMeshes[s].size()), static_cast<uint32_t>(s), topology, Mesh::kIndices16Bit);
        mesh->RecalculateBounds();
        return mesh;
    }

private:
    // Instance IDs rather than pointers, since a pointer would dangle once a test deletes its
    // mesh.
    std::vector<int32_t> m_Made;
};
} // namespace particlerenderer_tests

using namespace particlerenderer_tests;

TEST(ParticleRendererStoredForm, AFreshRendererStoresTheDefaultsAndReadsThemBack)
{
    Systems scope;
    ParticleSystemRenderer* source = scope.Make("source")->GetRenderer();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Streams(*source), (std::vector<uint8_t>{ 0, 1, 3, 4 }));
    ParticleSystemRenderer* target = scope.Make("target")->GetRenderer();
    // The target gets values that differ from the defaults in each setting checked below. Without
    // that, a read that skipped a field would still pass.
    target->m_Settings.lengthScale = 7.0f;
    target->m_Settings.maxParticleSize = 0.1f;
    target->m_Settings.normalDirection = 0.2f;
    const uint8_t other[2] = { 12, 13 };
    target->SetVertexStreams(other, 2);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // Writing and reading take the same flags: the plain read has no type tree to match fields by
    // name, so both sides must agree on which fields are in the bytes.
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
    EXPECT_EQ(Streams(*target), (std::vector<uint8_t>{ 0, 1, 3, 4 }));
    EXPECT_FLOAT_EQ(target->m_Settings.lengthScale, 2.0f);
    EXPECT_FLOAT_EQ(target->m_LengthScale, 2.0f) << "the update's copy follows";
    EXPECT_FLOAT_EQ(target->m_Settings.maxParticleSize, 0.5f);
    EXPECT_FLOAT_EQ(target->m_Settings.normalDirection, 1.0f);

    // The type tree names the fields in stored order after the renderer's.
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    EXPECT_EQ(tree.Nodes()[0].m_Version, 3);
    for (const char* name : { "m_RenderMode", "m_SortMode", "m_MinParticleSize", "m_Pivot", "m_UseCustomVertexStreams", "m_VertexStreams", "m_Mesh3" })
        EXPECT_NE(FindRendererField(tree, name), nullptr) << name;
}

TEST(ParticleRendererStoredForm, OlderStreamMasksBecomeStreamLists)
{
    // The stored mask rides in the place of the alignment, renamed.
    struct Case
    {
        const char* name;
        int16_t version;
        int32_t mask;
        bool storedCustom;
        std::vector<uint8_t> streams;
        bool custom;
    };
    // Each set bit adds its streams in bit order: bits 0, 1 and 3 add the stream of the same
    // number, bit 4 adds 4 and 5, bit 5 adds 5, 8 and 9. So 27 (bits 0, 1, 3, 4) gives 0 1 3 4 5,
    // and 0x30 gives 4 5 5 8 9 with the duplicate kept. Only version 1 derives the custom flag
    // from the mask, turning it on for a mask other than 27.
    const Case cases[] = {
        { "version 1, the default mask", 1, 27, false, { 0, 1, 3, 4, 5 }, false },
        { "version 1, another mask turns custom streams on", 1, 1, false, { 0 }, true },
        { "version 2 keeps the stored flag", 2, 1, false, { 0 }, false },
        { "bits 4 and 5 give stream 5 twice", 2, 0x30, true, { 4, 5, 5, 8, 9 }, true },
        { "version 3 reads no mask", 3, 1, false, { 0, 1, 3, 4 }, false },
    };
    Systems scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemRenderer* source = scope.Make("source")->GetRenderer();
        // The alignment is written as a plain integer, so the mask value passes through it
        // unchanged and the bytes already have the shape of an old record.
        source->m_Settings.renderAlignment = c.mask;
        source->m_Settings.useCustomVertexStreams = c.storedCustom;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // Data and tree are both made with flags 0, so the tree describes exactly these bytes. The
        // read may use other flags because it finds fields through the tree.
        ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
        TypeTree tree;
        GenerateTypeTree(*source, tree, 0);
        TypeTreeNode* alignment = FindRendererField(tree, "m_RenderAlignment");
        ASSERT_NE(alignment, nullptr);
        // Only the tree is edited, not the data: the field's new name and the root node's version
        // make the reader take the same bytes for an older record. For version 3 the renamed field
        // is ignored and the target keeps its default list.
        tree.SetNodeString(alignment->m_NameStrOffset, "m_VertexStreamMask");
        tree.Nodes()[0].m_Version = c.version;
        ParticleSystemRenderer* target = scope.Make("target")->GetRenderer();
        MemoryCacheReader cache(data);
        ReadObjectSafe(*target, tree, cache, 0, data.size(), kSkipOwnerReference);
        EXPECT_EQ(Streams(*target), c.streams);
        EXPECT_EQ(target->m_Settings.useCustomVertexStreams, c.custom);
    }
}

TEST(ParticleRendererStoredForm, ALongStreamListKeepsItsFirst39AndANewModeRebuildsTheLayout)
{
    Systems scope;
    ParticleSystemRenderer* r = scope.Make("long")->GetRenderer();
    std::vector<uint8_t> many;
    // Cycles through 8, 9, 10 and 11, so a list cut at the wrong place or shifted by one entry
    // would not compare equal.
    for (int i = 0; i < 45; ++i)
        many.push_back(static_cast<uint8_t>(8 + i % 4));
    r->SetVertexStreams(many.data(), many.size());
    EXPECT_EQ(Streams(*r), std::vector<uint8_t>(many.begin(), many.begin() + 39));

    // A stored list of 45 identifiers reads as its first 39.
    ParticleSystemRenderer* source = scope.Make("source")->GetRenderer();
    // A mode other than the target's, so that reading it counts as a change of render mode.
    source->m_Settings.renderMode = ParticleRenderMode::Stretch;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    // The list is the last array before the meshes: grow it in place to 45 entries.
    std::vector<uint8_t> bytes(data.begin(), data.end());
    // The default list as stored: a four-byte little-endian count of 4, then one byte per
    // identifier. These eight bytes are searched for because the list's offset depends on the
    // fields stored before it.
    const uint8_t original[8] = { 4, 0, 0, 0, 0, 1, 3, 4 };
    auto at = std::search(bytes.begin(), bytes.end(), original, original + 8);
    ASSERT_NE(at, bytes.end());
    const size_t position = static_cast<size_t>(at - bytes.begin());
    std::vector<uint8_t> grown(bytes.begin(), bytes.begin() + static_cast<long>(position));
    const uint8_t count45[4] = { 45, 0, 0, 0 };
    // The new list is 4 bytes of count, 45 identifiers and 3 bytes of padding, which brings 45 up
    // to 48. The old list's four identifiers needed no padding, so exactly eight old bytes are
    // left out when the tail is appended; a wrong size here would misalign every field after the
    // list.
    grown.insert(grown.end(), count45, count45 + 4);
    grown.insert(grown.end(), many.begin(), many.end());
    grown.insert(grown.end(), 3, 0); // align to 4
    grown.insert(grown.end(), bytes.begin() + static_cast<long>(position + 8), bytes.end());
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(grown.begin(), grown.end());
    ParticleSystemRenderer* target = scope.Make("target")->GetRenderer();
    // Both flags start equal, so the inequality checked at the end has to come from the read.
    target->m_Settings.useCustomVertexStreams = true;
    target->m_Settings.appliedCustomStreams = true;
    ASSERT_TRUE(ReadObjectFromVector(*target, stored, kSkipOwnerReference));
    EXPECT_EQ(Streams(*target), std::vector<uint8_t>(many.begin(), many.begin() + 39));
    // The read changed the render mode: the applied flag no longer matches, so the next frame
    // builds a layout even though the lists did not change.
    EXPECT_EQ(target->m_Settings.renderMode, ParticleRenderMode::Stretch);
    EXPECT_NE(target->m_Settings.appliedCustomStreams, target->m_Settings.useCustomVertexStreams);
}

TEST(ParticleRenderer, ConsistencyClampsSizesAndNormalBending)
{
    struct Case
    {
        float minSize, maxSize, normal;
        float wantMin, wantMax, wantNormal;
    };
    // The minimum is raised to zero first and the maximum is then raised to the minimum: -1 and -2
    // become 0 and 0, while 0.3 and 0.2 become 0.3 and 0.3. Normal bending is held between 0 and
    // 1. The last row is in range and must come back unchanged.
    const Case cases[] = {
        { -1.0f, -2.0f, 1.5f, 0.0f, 0.0f, 1.0f },
        { 0.3f, 0.2f, -0.5f, 0.3f, 0.3f, 0.0f },
        { 0.1f, 0.4f, 0.5f, 0.1f, 0.4f, 0.5f },
    };
    Systems scope;
    ParticleSystemRenderer* r = scope.Make("clamps")->GetRenderer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minSize << " " << c.maxSize);
        r->m_Settings.minParticleSize = c.minSize;
        r->m_Settings.maxParticleSize = c.maxSize;
        r->m_Settings.normalDirection = c.normal;
        r->CheckConsistency();
        EXPECT_FLOAT_EQ(r->m_Settings.minParticleSize, c.wantMin);
        EXPECT_FLOAT_EQ(r->m_Settings.maxParticleSize, c.wantMax);
        EXPECT_FLOAT_EQ(r->m_Settings.normalDirection, c.wantNormal);
    }
}

TEST(ParticleRenderer, AcceptsMeshesOfOneSubMeshAndTurnsStripsIntoLists)
{
    Systems scope;
    Meshes meshes;
    ParticleSystemRenderer* r = scope.Make("meshes")->GetRenderer();
    Mesh* twoSubMeshes = meshes.Make(4, { { 0, 1, 2 }, { 1, 2, 3 } });
    Mesh* strip = meshes.Make(5, { { 0, 1, 2, 3, 3, 4 } }, kPrimitiveTriangleStrip);
    Mesh* list = meshes.Make(40, { { 0, 1, 2 } });
    // An empty slot and a mesh with two sub-meshes are both passed over. Accepted meshes are
    // packed together, so accepted index 0 is slot 2 here; GetStripIndices takes the accepted
    // index, not the slot.
    r->m_Mesh[0] = PPtr<Mesh>();
    r->m_Mesh[1] = twoSubMeshes;
    r->m_Mesh[2] = strip;
    r->m_Mesh[3] = list;
    r->ResolveMeshes();
    ASSERT_EQ(r->GetAcceptedMeshCount(), 2);
    EXPECT_EQ(r->GetAcceptedMesh(0), strip);
    EXPECT_EQ(r->GetAcceptedMesh(1), list);
    // 0 1 2, 2 1 3 (odd position swapped); the triangles with a repeated index are dropped.
    const dynamic_array<uint16_t>& converted = r->GetStripIndices(0);
    // The strip 0 1 2 3 3 4 holds four triangles. The first two survive, while 2 3 3 and 3 3 4
    // repeat an index and have no area.
    EXPECT_EQ(std::vector<uint16_t>(converted.begin(), converted.end()), (std::vector<uint16_t>{ 0, 1, 2, 2, 1, 3 }));
    EXPECT_TRUE(r->GetStripIndices(1).empty()) << "a list mesh draws from its own indices";
    // The extent is that of the larger accepted mesh: the list mesh reaches x = 39, the strip only
    // x = 4.
    EXPECT_FLOAT_EQ(r->m_MeshExtent, Magnitude(list->GetBounds().m_Extent));
    // Resolving again moves the links rather than adding more.
    r->ResolveMeshes();
    EXPECT_EQ(strip->GetObjectUsers().Count(), 1u);

    // A mesh two entries share leaves both when it is deleted.
    r->m_Mesh[2] = list;
    r->ResolveMeshes();
    ASSERT_EQ(r->GetAcceptedMeshCount(), 2);
    DestroyObjectHighLevel(list, true);
    EXPECT_EQ(r->GetAcceptedMeshCount(), 0);
}

TEST(ParticleRendererLayout, StreamListsGiveTheirChannelsAndStrides)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> streams;
        uint16_t stride, extra, uvStreams;
        std::vector<std::pair<int, int>> channels; // (channel, components) of every present channel
        bool logs;
    };
    // The stride adds up the bytes of each stream: the default list is 12 + 12 + 4 + 8 = 36. The
    // extra bytes leave out position, normal, colour and tangent, so only the 8 of the UV remain.
    // Extra streams are packed float by float into four-component channels from 3 on: two UVs fill
    // channel 3 and the frame blend starts channel 4. With five four-float streams the fifth still
    // counts in stride and extra bytes, but the channels stop at 6.
    const Case cases[] = {
        { "the default list", { 0, 1, 3, 4 }, 36, 8, 1, { { 0, 3 }, { 1, 3 }, { 2, 4 }, { 3, 2 } }, false },
        { "position, colour, UV0, UV1, frame blend", { 0, 3, 4, 5, 8 }, 36, 20, 2, { { 0, 3 }, { 2, 4 }, { 3, 4 }, { 4, 1 } }, false },
        { "five four-float streams", { 0, 26, 26, 26, 26, 26 }, 92, 80, 0, { { 0, 3 }, { 3, 4 }, { 4, 4 }, { 5, 4 }, { 6, 4 } }, false },
        { "an unknown identifier is skipped", { 0, 45, 3, 4 }, 24, 8, 1, { { 0, 3 }, { 2, 4 }, { 3, 2 } }, true },
        // The generators write positions: a list without one gets it.
        { "size x then four randoms", { 12, 26 }, 32, 20, 0, { { 0, 3 }, { 3, 4 }, { 4, 1 } }, false },
        { "only unknown identifiers", { 45, 50 }, 12, 0, 0, { { 0, 3 } }, true },
        { "tangent", { 0, 2 }, 28, 0, 0, { { 0, 3 }, { 7, 4 } }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> list = c.streams;
        // The builder takes a full-size list, so the unused tail is filled with the end marker;
        // without it there would be nothing to stop at after a short list.
        list.resize(kParticleStreamListSize, ParticleVertexStream::StreamListEnd);
        LogCapture log;
        ParticleVertexLayout layout;
        BuildParticleVertexLayout(list.data(), layout);
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.extraBytes, c.extra);
        EXPECT_EQ(layout.uvStreamCount, c.uvStreams);
        uint32_t mask = 0;
        for (auto [channel, components] : c.channels)
        {
            mask |= 1u << channel;
            // The component count sits above the low eight bits of a channel's word. The mask is
            // compared as a whole afterwards, which also catches a channel that should not be
            // there.
            EXPECT_EQ(layout.words[channel] >> 8, components) << "channel " << channel;
        }
        EXPECT_EQ(layout.channelMask, mask);
        EXPECT_EQ(log.Contains("Unexpected Particle System vertex stream (45)"), c.logs);
    }
}

TEST(ParticleRendererLayout, TheRendererBuildsItsFormatOnlyWhenItsInputsChange)
{
    Systems scope;
    Meshes meshes;
    ParticleSystemRenderer* r = scope.Make("layout")->GetRenderer();
    r->UpdateVertexLayout();
    EXPECT_EQ(r->m_Settings.vertexStride, 36);
    ASSERT_NE(r->GetVertexFormat(), nullptr);
    EXPECT_EQ(r->GetVertexFormat()->GetChannelMask(), 0x0Fu);
    // The first texture coordinate follows position, normal and colour: 12 + 12 + 4 = 28.
    EXPECT_EQ(r->GetVertexFormat()->GetChannels()[kShaderChannelTexCoord0].offset, 28);
    EXPECT_EQ(r->GetLayoutKey(), 0u) << "the default layout has no key";

    // Custom streams: the key hashes the whole applied list.
    const uint8_t custom[3] = { 0, 3, 12 };
    r->SetVertexStreams(custom, 3);
    r->m_Settings.useCustomVertexStreams = true;
    r->UpdateVertexLayout();
    // Position 12, colour 4 and one float for size x give 20 bytes.
    EXPECT_EQ(r->m_Settings.vertexStride, 20);
    // The hash covers the whole fixed-size array, entries after the end marker included, so two
    // equal lists share a key only if their tails are equal too.
    EXPECT_EQ(r->GetLayoutKey(), XxHash32(r->m_Settings.appliedStreams, kParticleStreamListSize, kXxHash32EngineSeed));

    // Default mesh layout: normals and tangents when the mesh has them, then its UV sets.
    Mesh* mesh = meshes.Make(3, { { 0, 1, 2 } });
    const Vector3f normals[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    const Vector4f tangents[3] = { Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1) };
    const float uvs[6] = {};
    mesh->SetNormals(normals, 3);
    mesh->SetTangents(tangents, 3);
    mesh->SetUVs(0, uvs, 2, 3);
    mesh->SetUVs(1, uvs, 2, 3);
    r->m_Mesh[0] = mesh;
    // The accepted mesh has to be in place before the layout is updated, because the default mesh
    // layout depends on which attributes that mesh has.
    r->ResolveMeshes();
    r->m_Settings.useCustomVertexStreams = false;
    r->m_Settings.renderMode = ParticleRenderMode::Mesh;
    r->UpdateVertexLayout();
    EXPECT_EQ(std::vector<uint8_t>(r->m_Settings.appliedStreams, r->m_Settings.appliedStreams + 5), (std::vector<uint8_t>{ 0, 1, 3, 2, 39 }));
    // Position 12, normal 12, colour 4 and tangent 16 make 44 bytes; the other 24 belong to the
    // entries from 39 on.
    EXPECT_EQ(r->m_Settings.vertexStride, 68);
    EXPECT_EQ(r->m_Settings.uvStreamCount, 2);
}

TEST(ParticleVertexStreams, RecordsHoldEachListedStreamOncePerParticle)
{
    Systems scope;
    ParticleSystem* system = scope.Make("streams");
    ParticleStorage& storage = system->GetStorage();
    AddParticles(storage, 3, Vector3f(1, 2, 3), Vector3f(0, 3, 4), 2.0f, 50.0f);
    for (size_t i = 0; i < 3; ++i)
        storage.size[0][i] = 0.5f + static_cast<float>(i);
    ParticleRenderData render;
    render.CopyFrom(storage, false);
    ParticleStreamSource source;
    source.storage = &storage;
    source.render = &render;
    // Size x, four fixed randoms, speed, normalised age, angular speed 3D, an unknown 45.
    std::vector<uint8_t> list = { 0, 12, 26, 20, 45, 21, 18 };
    list.resize(kParticleStreamListSize, ParticleVertexStream::StreamListEnd);
    // Ten floats, 40 bytes: size x, four randoms, speed, normalised age and three angular speeds.
    // Position is only marked as present and the unknown 45 is skipped, so neither takes room in
    // the record.
    const uint32_t stride = 4 * (1 + 4 + 1 + 1 + 3);
    // The 0xCD fill makes a float that was never written differ from the expected zeros.
    std::vector<uint8_t> records(stride * 4, 0xCD);
    ParticleStreamLocations where;
    LogCapture log;
    WriteParticleStreams(list.data(), records.data(), stride, 0, source, where);
    // One message for the list, not one for each of the three particles.
    EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (45)"), 1u);
    EXPECT_TRUE(where.Has(ParticleVertexStream::Position));
    EXPECT_FALSE(where.Has(ParticleVertexStream::Color));
    // An entry points at the stream's value in the first particle's record; the other particles'
    // values follow at multiples of the stride. Size x is at offset 0 because position takes no
    // bytes.
    ASSERT_EQ(where.entry[ParticleVertexStream::SizeX], records.data());
    ASSERT_EQ(where.entry[ParticleVertexStream::FixedRandom4], records.data() + 4);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const float* r = reinterpret_cast<const float*>(records.data() + i * stride);
        EXPECT_FLOAT_EQ(r[0], 0.5f + static_cast<float>(i));
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(r[1 + c], ParticleRandom01(storage.randomSeed[i], 0x3FB09A55u + static_cast<uint32_t>(c)));
        // The length of the velocity (0, 3, 4) is 5. Age is kept in percent, so 50 becomes a
        // normalised 0.5.
        EXPECT_FLOAT_EQ(r[5], 5.0f);
        EXPECT_FLOAT_EQ(r[6], 0.5f);
        EXPECT_FLOAT_EQ(r[7], 0.0f) << "no angular velocity kept: zeros";
        EXPECT_FLOAT_EQ(r[9], 0.0f);
    }
    // An empty record still marks the fixed streams it lists.
    std::vector<uint8_t> fixedOnly = { 0, 1, 3 };
    fixedOnly.resize(kParticleStreamListSize, ParticleVertexStream::StreamListEnd);
    // None of these three streams writes into the record, which is why a null buffer and a stride
    // of 0 are allowed here.
    WriteParticleStreams(fixedOnly.data(), nullptr, 0, 0, source, where);
    EXPECT_TRUE(where.Has(ParticleVertexStream::Normal));
    EXPECT_TRUE(where.Has(ParticleVertexStream::Color));
    EXPECT_FALSE(where.Has(ParticleVertexStream::Tangent));
}

TEST(ParticleVertexStreams, FramesTurnsCustomDataAndRandomsFollowTheirSources)
{
    Systems scope;
    ParticleSystem* system = scope.Make("stream sources");
    ParticleStorage& storage = system->GetStorage();
    // The optional arrays are switched on before particles are added, so they have entries for the
    // loops below to fill. Custom data set 1 stays off on purpose, to show what a missing source
    // gives.
    storage.Set3DRotation(true);
    storage.SetAngularVelocity(true);
    storage.SetCustomData(0, true);
    AddParticles(storage, 2, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2.0f, 50.0f);
    for (size_t i = 0; i < 2; ++i)
        for (int a = 0; a < 3; ++a)
        {
            storage.rotation[a][i] = 0.1f * float(a + 1);
            storage.angularVelocity[a][i] = float(a + 1);
        }
    for (int c = 0; c < 4; ++c)
        storage.customData[0][c][0] = storage.customData[0][c][1] = float(5 + c);
    // Just far enough past the other particle's 50 to land on another age step: times 100000 this
    // is about 5000002 instead of 5000000.
    storage.age[1] = 50.00002f;
    ParticleRenderData render;
    render.CopyFrom(storage, true);
    // With four frames a sheet position of 0.3 is frame 1.2: the index stream keeps 1.2 and the
    // blend stream its fraction, 0.2.
    render.sheetPositions[0] = render.sheetPositions[1] = 0.3f;
    ParticleStreamSource source;
    source.storage = &storage;
    source.render = &render;
    source.frameCount = 4.0f;

    const uint32_t salt = 0x3FB09A55u;
    // Repeats the writer's own arithmetic: the age is scaled and truncated to an integer, which is
    // then added to the seed with unsigned wrap-around. Another scale or rounding here would give
    // unrelated random values.
    const uint32_t ageStep0 = static_cast<uint32_t>(static_cast<int32_t>(storage.age[0] * 100000.0f));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> list;
        uint32_t flags;
        std::vector<float> particle0;
    };
    using S = ParticleVertexStream;
    // The expected floats also set the record's stride. Flag 1 stands for a 3D generator and
    // passes all three axes through; with 0 the 3D streams hold zero for x and y and keep only z.
    // The scalar rotation and angular speed are the z values, 0.3 and 3.
    const Case cases[] = {
        { "frame blend and index", { S::FrameBlend, S::FrameIndex }, 0, { 0.2f, 1.2f } },
        { "3D turns of a 3D generator", { S::Rotation3D, S::AngularSpeed3D, S::AngularSpeed }, 1, { 0.1f, 0.2f, 0.3f, 1, 2, 3, 3 } },
        { "3D turns of a flat generator", { S::Rotation, S::Rotation3D, S::AngularSpeed3D }, 0, { 0.3f, 0, 0, 0.3f, 0, 0, 3 } },
        { "custom data kept and not kept", { S::CustomA2, S::CustomB4, S::CustomA4 }, 0, { 5, 6, 0, 0, 0, 0, 5, 6, 7, 8 } },
        { "randoms by seed and age",
          { S::FixedRandom1, S::AgeRandom2 },
          0,
          { ParticleRandom01(storage.randomSeed[0], salt), ParticleRandom01(storage.randomSeed[0] + ageStep0, salt),
            ParticleRandom01(storage.randomSeed[0] + ageStep0, salt + 1u) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> list = c.list;
        list.resize(kParticleStreamListSize, ParticleVertexStream::StreamListEnd);
        const uint32_t stride = static_cast<uint32_t>(4 * c.particle0.size());
        std::vector<uint8_t> records(stride * 4, 0xCD);
        ParticleStreamLocations where;
        WriteParticleStreams(list.data(), records.data(), stride, c.flags, source, where);
        const float* r = reinterpret_cast<const float*>(records.data());
        for (size_t k = 0; k < c.particle0.size(); ++k)
            EXPECT_NEAR(r[k], c.particle0[k], 1e-5f) << k;
    }

    // A fixed random stays with the particle; an age random moves on as the age does.
    std::vector<uint8_t> list = { ParticleVertexStream::FixedRandom4, ParticleVertexStream::AgeRandom4 };
    list.resize(kParticleStreamListSize, ParticleVertexStream::StreamListEnd);
    // With equal seeds the two particles differ only in age, so the fixed randoms must match and
    // the age randoms must not.
    storage.randomSeed[1] = storage.randomSeed[0];
    std::vector<uint8_t> records(32 * 4, 0);
    ParticleStreamLocations where;
    WriteParticleStreams(list.data(), records.data(), 32, 0, source, where);
    const float* first = reinterpret_cast<const float*>(records.data());
    const float* second = reinterpret_cast<const float*>(records.data() + 32);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(first[c], second[c]) << c;
        EXPECT_NE(first[4 + c], second[4 + c]) << c;
    }
}

// Particle renderers become nodes on the job threads: each renderer with prepared particles gets
// exactly one node, most of them made by the jobs, and one with nothing prepared gets none.
TEST(ParticleRenderer, RenderNodePreparationJobsFillParticleNodesOnWorkers)
{
    // The job queue is shared by the whole process. Its worker count is remembered so that the
    // queue can be put back for later tests; if none was running, none is left behind.
    const int previousWorkers = HasJobQueue() ? GetJobWorkerCount() : 0;
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueue("Particle renderer test jobs", "Worker Thread", 3);
    Systems scope;
    std::vector<BaseRenderer*> visible;
    std::vector<BaseRenderer*> prepared;
    for (int i = 0; i < 300; ++i)
    {
        ParticleSystemRenderer* renderer = scope.Make("prepared")->GetRenderer();
        renderer->ResizeMaterials(0);
        // Every tenth renderer's last preparation drew nothing.
        renderer->GetNodeDataForWrite().particleCount = i % 10 == 0 ? 0u : 4u;
        visible.push_back(renderer);
        if (i % 10 != 0)
            prepared.push_back(renderer);
    }
    {
        // The inner scope ends the queue's life before the job queue it used is destroyed.
        LogCapture quiet;
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(visible.data(), nullptr, visible.size());
        ASSERT_EQ(queue.GetNodeCount(), prepared.size());
        EXPECT_EQ(queue.GetJobNodeCount(), prepared.size()) << "no particle renderer waited for the main thread";
        std::vector<int> seen(prepared.size(), 0);
        for (size_t n = 0; n < queue.GetNodeCount(); ++n)
        {
            const auto it = std::find(prepared.begin(), prepared.end(), queue.GetNode(n).renderer);
            ASSERT_NE(it, prepared.end());
            ++seen[static_cast<size_t>(it - prepared.begin())];
        }
        // Each prepared renderer must be counted exactly once. The total alone would not show one
        // renderer appearing twice while another is missing.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(prepared.size()));
    }
    DestroyJobQueue();
    if (previousWorkers > 0)
        CreateJobQueue("Particle renderer test jobs", "Worker Thread", previousWorkers);
}

TEST(ParticleRenderer, LocalBoundsKeepTheHierarchyScaleOnlyForSystemsThatTakeIt)
{
    struct Case
    {
        ParticleScalingMode mode;
        float localPerWorld; // the local box's size and offset for each world unit
    };
    // The transform is scaled by 2, so only hierarchy scaling divides by it, giving 0.5. A world
    // box centred at x = 16, with the transform at 10, then has its local centre at 3; in the
    // other modes it is at 6.
    const Case cases[] = {
        { kParticleScalingShape, 1.0f },
        { kParticleScalingHierarchy, 0.5f },
        { kParticleScalingLocal, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ParticleClock clock;
        Systems scope;
        ParticleSystem* system = scope.Make("scaled");
        Transform* transform = system->GetGameObject().FindTransform();
        transform->SetPosition(Vector3f(10, 0, 0));
        transform->SetLocalScale(Vector3f(2, 2, 2));
        system->GetSettings().scalingMode = c.mode;
        // Simulating in world space means the positions 14 and 18 are taken as they are, not moved
        // or scaled by the transform.
        system->GetSettings().moveWithTransform = kParticleSimulationWorld;
        system->Play(true);
        AddParticles(system->GetStorage(), 1, Vector3f(14, 0, 0), Vector3f(0, 0, 0), 10.0f);
        AddParticles(system->GetStorage(), 1, Vector3f(18, 0, 0), Vector3f(0, 0, 0), 10.0f);
        clock.Frame(0.02);
        // The bounds are read only after both halves of the update have run for the new frame.
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();

        ParticleSystemRenderer* renderer = system->GetRenderer();
        const AABB world = renderer->GetWorldBounds();
        const AABB local = renderer->GetLocalBounds();
        // Guards the comparisons below: with an empty box, an extent of zero would match under any
        // scale.
        ASSERT_GT(world.m_Extent.x, 1.0f) << "the frame put both particles into the box";
        EXPECT_NEAR(local.m_Extent.x, world.m_Extent.x * c.localPerWorld, 1e-4f);
        EXPECT_NEAR(local.m_Center.x, (world.m_Center.x - 10.0f) * c.localPerWorld, 1e-4f);
    }
}
