// A mesh changed, or destroyed, while a render node of the frame still holds its records (a
// script editing it between a camera's opaque and transparent draws): the node draws the
// buffers it took, with their contents then, the mesh's new data lands in buffers of its own,
// and the node's buffers go when the node does, with nothing left behind.
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);

namespace mesheditedwhiledrawn_tests
{
using meshtest::DrawReadingDevice;

const Vector3f kEditedMeshPositionsBefore[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
const Vector3f kEditedMeshPositionsAfter[3] = { { 5, 5, 5 }, { 6, 5, 5 }, { 5, 6, 5 } };
const uint16_t kEditedMeshIndicesBefore[3] = { 0, 1, 2 };
const uint16_t kEditedMeshIndicesAfter[3] = { 2, 1, 0 };

std::vector<Vector3f> EditedMeshPositions(const Vector3f* p)
{
    return std::vector<Vector3f>(p, p + 3);
}

class MeshEditedWhileDrawnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Object = CreateGameObject("mesh", "Transform", nullptr);
        m_Mesh = Object::Produce<Mesh>();
        m_MeshID = m_Mesh->GetInstanceID();
        m_Mesh->SetVertices(kEditedMeshPositionsBefore, 3);
        ASSERT_TRUE(m_Mesh->SetIndices(kEditedMeshIndicesBefore, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
        m_Renderer = static_cast<MeshRenderer*>(AddComponent(*m_Object, MeshRenderer::GetTypeStatic()));
        static_cast<MeshFilter*>(AddComponent(*m_Object, MeshFilter::GetTypeStatic()))->SetSharedMesh(m_Mesh);
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectHighLevel(m_Object, true);
        m_Object = nullptr;
        DestroyMesh();
    }
    void DestroyMesh()
    {
        if (Object* object = Object::IDToPointer(m_MeshID))
            DestroyObjectHighLevel(object, true);
        m_Mesh = nullptr;
    }
    // The renderer's node as a camera queues it (the fill uploads the mesh's pending changes).
    std::unique_ptr<RenderNodeQueue> Queue()
    {
        auto queue = std::make_unique<RenderNodeQueue>(kMemDefault);
        BaseRenderer* list[] = { m_Renderer };
        queue->AddVisibleRenderers(list, nullptr, 1);
        return queue;
    }
    // Draws the queue's node (its first submesh, positions only) on the device.
    void Draw(const RenderNodeQueue& queue)
    {
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        BatchRunContext context;
        context.device = &device;
        context.nodes = queue.GetNodes();
        DrawMeshNode(context, 0, 1u << kShaderChannelVertex, 0);
    }

    DrawReadingDevice device; // first: it outlives the mesh's buffers
    GameObject* m_Object = nullptr;
    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
    MeshRenderer* m_Renderer = nullptr;
};
} // namespace mesheditedwhiledrawn_tests

using namespace mesheditedwhiledrawn_tests;

// A frame's node, queued before the change and drawn after it, reads the buffers it took with
// their old contents; a node queued after the change (the next camera, the next frame) draws the
// new data from buffers of the mesh's own; once the old node goes, so do the buffers only it
// still drew from, while one the mesh still shares with it stays; destroying the mesh then
// leaves no buffer on the device.
TEST_F(MeshEditedWhileDrawnTest, AHeldNodeDrawsWhatItTookAndItsBuffersGoWithIt)
{
    enum Change
    {
        kVertices,
        kIndices,
        kDestroy
    };
    struct Case
    {
        const char* name;
        bool dynamic;
        Change change;
    };
    static const Case cases[] = {
        { "static mesh, vertices set", false, kVertices },
        { "dynamic mesh, vertices set (buffers updated in place otherwise)", true, kVertices },
        { "static mesh, indices set (the vertex buffer stays shared)", false, kIndices },
        { "dynamic mesh, indices set", true, kIndices },
        { "static mesh destroyed", false, kDestroy },
        { "dynamic mesh destroyed", true, kDestroy },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        device.reads.clear();
        SetUp();
        if (c.dynamic)
            m_Mesh->MarkDynamic();

        std::unique_ptr<RenderNodeQueue> frame = Queue();
        ASSERT_EQ(device.live.size(), 2u) << "one vertex and one index buffer";
        const SharedMeshRenderingData* held = GetRenderNodeMeshRecord(frame->GetNode(0))->renderingData;
        const GfxBuffer* oldVertices = held->vertexStreams[0].buffer;
        const GfxBuffer* oldIndices = held->indexBuffer;

        // The script's change, and a camera that queues the mesh again before the held node draws.
        std::unique_ptr<RenderNodeQueue> later;
        switch (c.change)
        {
        case kVertices: m_Mesh->SetVertices(kEditedMeshPositionsAfter, 3); break;
        case kIndices: ASSERT_TRUE(m_Mesh->SetIndices(kEditedMeshIndicesAfter, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit)); break;
        case kDestroy: DestroyMesh(); break;
        }
        if (c.change != kDestroy)
            later = Queue();

        Draw(*frame);
        ASSERT_EQ(device.reads.size(), 1u);
        const DrawReadingDevice::Read& drawn = device.reads[0];
        EXPECT_EQ(drawn.vertexBuffer, oldVertices);
        EXPECT_EQ(drawn.indexBuffer, oldIndices);
        ASSERT_TRUE(drawn.vertexBufferLive) << "the node's vertex buffer was deleted under it";
        ASSERT_TRUE(drawn.indexBufferLive) << "the node's index buffer was deleted under it";
        EXPECT_TRUE(meshtest::SamePositions(drawn.positions, EditedMeshPositions(kEditedMeshPositionsBefore)));
        EXPECT_EQ(drawn.indices, std::vector<uint16_t>(kEditedMeshIndicesBefore, kEditedMeshIndicesBefore + 3));

        if (later != nullptr)
        {
            Draw(*later);
            ASSERT_EQ(device.reads.size(), 2u);
            const DrawReadingDevice::Read& now = device.reads[1];
            ASSERT_TRUE(now.vertexBufferLive && now.indexBufferLive);
            const Vector3f* positionsNow = c.change == kVertices ? kEditedMeshPositionsAfter : kEditedMeshPositionsBefore;
            const uint16_t* indicesNow = c.change == kIndices ? kEditedMeshIndicesAfter : kEditedMeshIndicesBefore;
            EXPECT_TRUE(meshtest::SamePositions(now.positions, EditedMeshPositions(positionsNow)));
            EXPECT_EQ(now.indices, std::vector<uint16_t>(indicesNow, indicesNow + 3));
            // What changed went to a buffer of the mesh's own; what did not is still shared.
            EXPECT_EQ(now.vertexBuffer == oldVertices, c.change != kVertices);
            EXPECT_EQ(now.indexBuffer == oldIndices, c.change != kIndices);
        }

        frame.reset(); // the frame ends: its node lets go
        if (later != nullptr)
        {
            EXPECT_EQ(device.live.size(), 2u) << "the replaced buffer went with the node, the shared one stayed";
            EXPECT_EQ(device.Find(oldVertices) != nullptr, c.change != kVertices);
            EXPECT_EQ(device.Find(oldIndices) != nullptr, c.change != kIndices);
            Draw(*later); // the buffer the node gave up is still the mesh's to draw
            ASSERT_EQ(device.reads.size(), 3u);
            EXPECT_TRUE(device.reads[2].vertexBufferLive && device.reads[2].indexBufferLive);
            later.reset();
            DestroyMesh();
        }
        EXPECT_TRUE(device.live.empty()) << device.live.size() << " buffers left on the device";
        EXPECT_EQ(device.created, device.deleted);
    }
}

// Two frames in flight, each holding the mesh as it was when queued, and a third queued after a
// second change: each draws its own positions while the index buffer, never changed, is shared by
// all three; each frame's vertex buffer goes with that frame, in whichever order they end.
TEST_F(MeshEditedWhileDrawnTest, FramesHeldAcrossTwoChangesEachKeepTheirOwnBuffers)
{
    const Vector3f kPositionsLast[3] = { { 9, 9, 9 }, { 8, 9, 9 }, { 9, 8, 9 } };
    for (const bool olderEndsFirst : { true, false })
    {
        SCOPED_TRACE(olderEndsFirst ? "the older frame ends first" : "the newer frame ends first");
        TearDown();
        device.reads.clear();
        SetUp();
        std::unique_ptr<RenderNodeQueue> frames[3];
        frames[0] = Queue();
        m_Mesh->SetVertices(kEditedMeshPositionsAfter, 3);
        frames[1] = Queue();
        m_Mesh->SetVertices(kPositionsLast, 3);
        frames[2] = Queue();
        ASSERT_EQ(device.live.size(), 4u) << "three vertex buffers and one index buffer";

        const Vector3f* expected[3] = { kEditedMeshPositionsBefore, kEditedMeshPositionsAfter, kPositionsLast };
        for (int f = 0; f < 3; ++f)
        {
            SCOPED_TRACE(f);
            Draw(*frames[f]);
            ASSERT_EQ(device.reads.size(), size_t(f + 1));
            const DrawReadingDevice::Read& r = device.reads.back();
            ASSERT_TRUE(r.vertexBufferLive && r.indexBufferLive);
            EXPECT_TRUE(meshtest::SamePositions(r.positions, EditedMeshPositions(expected[f])));
            EXPECT_EQ(r.indexBuffer, device.reads[0].indexBuffer);
        }
        const GfxBuffer* indices = device.reads[0].indexBuffer;
        frames[olderEndsFirst ? 0 : 1].reset();
        EXPECT_EQ(device.live.size(), 3u);
        frames[olderEndsFirst ? 1 : 0].reset();
        EXPECT_EQ(device.live.size(), 2u) << "the mesh's own vertex buffer and the index buffer";
        EXPECT_NE(device.Find(indices), nullptr);
        frames[2].reset();
        DestroyMesh();
        EXPECT_TRUE(device.live.empty()) << device.live.size() << " buffers left on the device";
    }
}

// With no node holding the mesh, a change goes to the buffers it has: a static mesh's replaced
// buffer is deleted at once, a dynamic mesh's is written in place.
TEST_F(MeshEditedWhileDrawnTest, WithNoHolderTheChangeGoesToTheMeshsOwnBuffers)
{
    for (const bool dynamic : { false, true })
    {
        SCOPED_TRACE(dynamic ? "dynamic" : "static");
        TearDown();
        device.reads.clear();
        SetUp();
        if (dynamic)
            m_Mesh->MarkDynamic();
        Queue(); // queued, drawn and released: nothing holds the records any more
        const DrawReadingDevice::Buffer* uploaded = device.Find(m_Mesh->GetRenderingData().vertexStreams[0].buffer);
        ASSERT_NE(uploaded, nullptr);
        const int oldVertices = uploaded->serial;
        const GfxBuffer* oldIndices = m_Mesh->GetRenderingData().indexBuffer;
        const int created = device.created, updated = device.updated;

        m_Mesh->SetVertices(kEditedMeshPositionsAfter, 3);
        std::unique_ptr<RenderNodeQueue> next = Queue();
        Draw(*next);
        ASSERT_EQ(device.reads.size(), 1u);
        const DrawReadingDevice::Read& drawn = device.reads[0];
        ASSERT_TRUE(drawn.vertexBufferLive);
        EXPECT_TRUE(meshtest::SamePositions(drawn.positions, EditedMeshPositions(kEditedMeshPositionsAfter)));
        EXPECT_EQ(drawn.indexBuffer, oldIndices);
        EXPECT_EQ(drawn.vertexSerial == oldVertices, dynamic);
        EXPECT_EQ(device.created - created, dynamic ? 0 : 1);
        EXPECT_EQ(device.updated - updated, dynamic ? 1 : 0);
        EXPECT_EQ(device.live.size(), 2u);
        next.reset();
        DestroyMesh();
        EXPECT_TRUE(device.live.empty());
    }
}

namespace mesheditedwhiledrawn_tests
{
// The render loops' device with a record of the buffers alive on it, writing updates into them,
// that reads at each draw the positions its first stream holds (none for a buffer it deleted).
class FrameReadingDevice : public renderlooptest::RenderLoopDevice
{
public:
    struct Read
    {
        int serial = 0; // 0: the stream's buffer is not on the device
        std::vector<Vector3f> positions;
    };
    std::map<const GfxBuffer*, int> live; // with the serial each was made under
    std::vector<Read> reads;

    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* data, uint32_t flags) override
    {
        GfxBuffer* b = renderlooptest::RenderLoopDevice::CreateBuffer(desc, data, flags);
        live[b] = ++m_Serial;
        return b;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        renderlooptest::RenderLoopDevice::UpdateBuffer(buffer, data, flags);
        auto& bytes = static_cast<gfxtest::MemoryBuffer*>(buffer)->bytes;
        if (data != nullptr)
            std::memcpy(bytes.data(), data, bytes.size());
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        live.erase(buffer);
        renderlooptest::RenderLoopDevice::DeleteBuffer(buffer);
    }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        renderlooptest::RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        Read r;
        const auto found = streamCount > 0 ? live.find(streams[0].buffer) : live.end();
        if (found != live.end())
        {
            r.serial = found->second;
            const auto& bytes = static_cast<const gfxtest::MemoryBuffer*>(streams[0].buffer)->bytes;
            r.positions.resize(bytes.size() / sizeof(Vector3f));
            std::memcpy(r.positions.data(), bytes.data(), r.positions.size() * sizeof(Vector3f));
        }
        reads.push_back(r);
    }

private:
    int m_Serial = 0;
};

// A script's camera callback between the opaque and the transparent objects: new positions for
// the mesh, uploaded at once.
void SetNewPositionsAndUpload(Camera&, void* userData)
{
    Mesh& mesh = *static_cast<Mesh*>(userData);
    const Vector3f moved[3] = { { -0.5f, -0.5f, 0.5f }, { 0.5f, -0.5f, 0.5f }, { 0.0f, 0.25f, 0.5f } };
    mesh.SetVertices(moved, 3);
    mesh.UploadMeshData(false);
}
} // namespace mesheditedwhiledrawn_tests

// Through a whole frame: an opaque and a transparent renderer share a mesh that a camera callback
// between their draws changes and uploads. The transparent renderer's node, made before the opaque
// draws, draws the positions the frame started with from buffers still on the device; the next
// frame draws the new ones; the buffers the frame gave up are gone and none are left over.
TEST(MeshEditedWhileDrawnFrame, ACameraCallbackBetweenTheOpaqueAndTransparentDrawsChangesOnlyTheNextFrame)
{
    for (const bool dynamic : { false, true })
    {
        SCOPED_TRACE(dynamic ? "dynamic mesh" : "static mesh");
        FrameReadingDevice device;
        renderlooptest::Scene scene;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        Material* opaque = scene.shaders.MakeMaterial(shader);
        Material* transparent = scene.shaders.MakeMaterial(shader);
        transparent->SetCustomRenderQueue(3000);
        Mesh* mesh = scene.MakeMesh(1);
        if (dynamic)
            mesh->MarkDynamic();
        dynamic_array<Vector3f> before(kMemTempAlloc);
        mesh->GetVertices(before);
        scene.MakeRenderer(mesh, { opaque });
        scene.MakeRenderer(mesh, { transparent }, Vector3f(0, 0, -1));
        scene.Render(); // uploads the mesh
        const size_t buffersBetweenFrames = device.live.size();

        device.reads.clear();
        scene.camera->AddCameraCallback(&mesheditedwhiledrawn_tests::SetNewPositionsAndUpload, mesh, 0);
        scene.Render();
        scene.camera->RemoveCameraCallback(&mesheditedwhiledrawn_tests::SetNewPositionsAndUpload, mesh, 0);
        dynamic_array<Vector3f> after(kMemTempAlloc);
        mesh->GetVertices(after);

        ASSERT_EQ(device.reads.size(), 2u) << "the opaque draw, then the transparent one";
        const std::vector<Vector3f> started(before.begin(), before.end()), changed(after.begin(), after.end());
        for (size_t d = 0; d < 2; ++d)
        {
            SCOPED_TRACE(d == 0 ? "opaque" : "transparent");
            ASSERT_NE(device.reads[d].serial, 0) << "drawn from a buffer no longer on the device";
            EXPECT_TRUE(meshtest::SamePositions(device.reads[d].positions, started));
        }
        EXPECT_EQ(device.reads[1].serial, device.reads[0].serial) << "the frame's nodes share the buffer they took";
        EXPECT_EQ(device.live.size(), buffersBetweenFrames) << "the replaced buffer went with the frame";
        const int drawnThisFrame = device.reads[0].serial;
        EXPECT_TRUE(std::none_of(device.live.begin(), device.live.end(), [&](const auto& b) { return b.second == drawnThisFrame; }));

        device.reads.clear();
        scene.Render();
        ASSERT_EQ(device.reads.size(), 2u);
        for (const FrameReadingDevice::Read& r : device.reads)
        {
            ASSERT_NE(r.serial, 0);
            EXPECT_TRUE(meshtest::SamePositions(r.positions, changed));
        }
    }
}
