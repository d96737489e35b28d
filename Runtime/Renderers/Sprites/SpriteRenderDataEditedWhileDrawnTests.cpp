// A sprite's render data changed, or its owner destroyed, while a frame's sprite node still holds
// its records: the node draws the buffers it took, with their contents then, the render data's
// new geometry lands in buffers of its own, and the node's buffers go when the node does, with
// nothing left on the device.
#include "Runtime/Renderers/Sprites/SpriteRenderData.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteDrawing.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterSpriteClasses);

namespace spriteeditedwhiledrawn_tests
{
constexpr uint32_t kDrawnChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

using meshtest::DrawReadingDevice;
using meshtest::SamePositions;

// The positions the render data's mesh holds now.
std::vector<Vector3f> MeshPositions(const SpriteRenderData& data)
{
    const VertexData& v = data.GetMesh().m_VertexData;
    uint32_t stride = 0;
    const uint8_t* pos = v.GetChannelPointer(kShaderChannelVertex, 0, &stride);
    std::vector<Vector3f> out(v.GetVertexCount());
    for (size_t i = 0; pos != nullptr && i < out.size(); ++i)
        std::memcpy(&out[i], pos + i * stride, sizeof(Vector3f));
    return out;
}

class SpriteEditedWhileDrawnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        m_Texture = Object::Produce<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(128, 128, 4, 0));
        m_Sprite = Object::Produce<Sprite>();
        m_SpriteID = m_Sprite->GetInstanceID();
        m_Sprite->Initialize(m_Texture, Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(25, 25, 25, 25), false, 100, -1.0f, nullptr);
        m_Object = CreateGameObject("sprite", "Transform", nullptr);
        m_Renderer = static_cast<SpriteRenderer*>(AddComponent(*m_Object, SpriteRenderer::GetTypeStatic()));
        m_Renderer->SetSprite(m_Sprite);
        // An instanced pass: the sprite nodes draw from their records' GPU buffers.
        ProgramParamLayout vertex;
        const int cb = vertex.AddConstantBuffer("InstancingBuffer", 4096, 0, true);
        vertex.AddMatrixParam("orvex_ObjectToWorldArray", 0, 8, kShaderParamFloat, 4, 4, cb, 0, nullptr);
        const ProgramParamLayout* programs[kShaderTypeCount] = { nullptr, &vertex, nullptr, nullptr, nullptr, nullptr };
        m_Layout.Build(programs);
        ASSERT_FALSE(m_Layout.IsEmpty());
    }
    void TearDown() override
    {
        DestroyRenderer();
        DestroySprite();
        if (m_Texture != nullptr)
            DestroyObjectHighLevel(m_Texture, true);
        m_Texture = nullptr;
    }
    void DestroyRenderer()
    {
        if (m_Object != nullptr)
            DestroyObjectHighLevel(m_Object, true);
        m_Object = nullptr;
        m_Renderer = nullptr;
    }
    void DestroySprite()
    {
        if (Object* object = Object::IDToPointer(m_SpriteID))
            DestroyObjectHighLevel(object, true);
        m_Sprite = nullptr;
    }
    // The renderer's node as a camera queues it (the preparation uploads the render data's
    // pending changes first).
    std::unique_ptr<RenderNodeQueue> Queue()
    {
        auto queue = std::make_unique<RenderNodeQueue>(kMemDefault);
        BaseRenderer* list[] = { m_Renderer };
        queue->AddVisibleRenderers(list, nullptr, 1);
        return queue;
    }
    // Draws the queue's node instanced, from the buffers its record holds.
    void Draw(const RenderNodeQueue& queue)
    {
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        BatchPair pair{ 0, 0 };
        BatchRunContext context;
        context.device = &device;
        context.nodes = queue.GetNodes();
        BatchRun run;
        run.pairs = &pair;
        run.count = 1;
        run.instancingContext = &m_Layout;
        DrawSpriteRenderNodeBatch(context, run, kDrawnChannels);
    }

    DrawReadingDevice device; // first: it outlives every buffer
    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
    int32_t m_SpriteID = 0;
    GameObject* m_Object = nullptr;
    SpriteRenderer* m_Renderer = nullptr;
    InstancingLayout m_Layout;
};
} // namespace spriteeditedwhiledrawn_tests

using namespace spriteeditedwhiledrawn_tests;

// A frame's node, queued before the change and drawn after it, reads the buffers it took with
// their old positions; a node queued after the change draws the new geometry from other buffers;
// when the old node goes, the buffers only it still held go with it, and once everything is
// gone no buffer is left on the device.
TEST_F(SpriteEditedWhileDrawnTest, AHeldNodeDrawsWhatItTookAndItsBuffersGoWithIt)
{
    enum Change
    {
        kSpriteRegenerated,
        kSlicedResized,
        kSpriteDestroyed,
        kSlicedRendererDestroyed,
    };
    struct Case
    {
        const char* name;
        bool sliced;
        Change change;
    };
    static const Case cases[] = {
        { "a simple sprite's geometry regenerated, uploaded at the next queue", false, kSpriteRegenerated },
        { "a sliced renderer resized (its own render data gives up its buffers)", true, kSlicedResized },
        { "the sprite destroyed", false, kSpriteDestroyed },
        { "a sliced renderer destroyed with its own render data", true, kSlicedRendererDestroyed },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.reads.clear();
        const size_t liveBefore = device.live.size();
        if (c.sliced)
        {
            m_Renderer->SetDrawMode(kSpriteDrawSliced);
            m_Renderer->SetSize(Vector2f(2, 2));
        }

        std::unique_ptr<RenderNodeQueue> frame = Queue();
        ASSERT_EQ(frame->GetNodeCount(), 1u);
        const auto* record = static_cast<const SpriteRenderNodeRecord*>(frame->GetNode(0).customData);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->gpu, nullptr);
        const GfxBuffer* oldVertices = record->gpu->vertexStreams[0].buffer;
        ASSERT_NE(oldVertices, nullptr);
        ASSERT_NE(record->gpu->indexBuffer, nullptr);
        const std::vector<Vector3f> before = MeshPositions(*m_Renderer->GetDrawnRenderData());
        const size_t liveWithFrame = device.live.size();
        ASSERT_EQ(liveWithFrame, liveBefore + 2) << "one vertex and one index buffer";

        // The change, and a camera that queues the renderer again before the held node draws.
        std::unique_ptr<RenderNodeQueue> later;
        switch (c.change)
        {
        case kSpriteRegenerated:
            m_Sprite->Initialize(m_Texture, Rectf(0, 0, 50, 80), Vector2f(0, 0), 0, 0, Vector4f(0, 0, 0, 0), false, 100, -1.0f, nullptr);
            break;
        case kSlicedResized: m_Renderer->SetSize(Vector2f(3, 1)); break;
        case kSpriteDestroyed: DestroySprite(); break;
        case kSlicedRendererDestroyed: DestroyRenderer(); break;
        }
        const bool stillDrawn = c.change == kSpriteRegenerated || c.change == kSlicedResized;
        std::vector<Vector3f> after;
        if (stillDrawn)
        {
            later = Queue();
            after = MeshPositions(*m_Renderer->GetDrawnRenderData());
            ASSERT_FALSE(SamePositions(after, before)) << "the change moves the vertices";
        }

        Draw(*frame);
        ASSERT_EQ(device.reads.size(), 1u);
        const DrawReadingDevice::Read& drawn = device.reads[0];
        EXPECT_EQ(drawn.vertexBuffer, oldVertices);
        ASSERT_TRUE(drawn.vertexBufferLive) << "the node's vertex buffer was deleted under it";
        EXPECT_TRUE(drawn.indexBufferLive) << "the node's index buffer was deleted under it";
        EXPECT_TRUE(SamePositions(drawn.positions, before));

        if (later != nullptr)
        {
            Draw(*later);
            ASSERT_EQ(device.reads.size(), 2u);
            const DrawReadingDevice::Read& now = device.reads[1];
            ASSERT_TRUE(now.vertexBufferLive && now.indexBufferLive);
            EXPECT_NE(now.vertexBuffer, oldVertices);
            EXPECT_TRUE(SamePositions(now.positions, after));
        }

        frame.reset(); // the frame ends: its node lets go
        if (later != nullptr)
        {
            EXPECT_EQ(device.live.size(), liveWithFrame) << "the old buffers went with the node, the new ones stay";
            EXPECT_EQ(device.Find(oldVertices), nullptr);
            later.reset();
        }
        else
            EXPECT_EQ(device.live.size(), liveBefore) << "the buffers went with the last node";
        TearDown();
        EXPECT_EQ(device.live.size(), liveBefore) << device.live.size() - liveBefore << " buffers left on the device";
        EXPECT_EQ(device.created - device.deleted, static_cast<int>(liveBefore));
        SetUp(); // the next case's sprite and renderer
    }
}

// With no node holding the render data, a change goes to the buffers it has: the old ones are
// deleted at once and the record stays the same one.
TEST_F(SpriteEditedWhileDrawnTest, WithNoHolderTheOldBuffersAreDeletedAtOnce)
{
    Queue(); // queued and released: nothing holds the records any more
    const SpriteRenderData& data = *m_Renderer->GetDrawnRenderData();
    const SharedMeshRenderingData* gpu = data.GetGPUData();
    const size_t live = device.live.size();
    const int deleted = device.deleted;
    m_Sprite->Initialize(m_Texture, Rectf(0, 0, 50, 80), Vector2f(0, 0), 0, 0, Vector4f(0, 0, 0, 0), false, 100, -1.0f, nullptr);
    std::unique_ptr<RenderNodeQueue> next = Queue();
    EXPECT_EQ(data.GetGPUData(), gpu);
    EXPECT_EQ(device.deleted - deleted, 2);
    EXPECT_EQ(device.live.size(), live);
    Draw(*next);
    ASSERT_EQ(device.reads.size(), 1u);
    ASSERT_TRUE(device.reads[0].vertexBufferLive);
    EXPECT_TRUE(SamePositions(device.reads[0].positions, MeshPositions(data)));
}
