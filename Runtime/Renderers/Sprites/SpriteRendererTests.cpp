/*
 * Exercises the sprite renderer from its settings through to recorded draws: bounds, sizes,
 * texture properties, the sliced and tiled mesh, render nodes, GPU buffers and the 2D colliders
 * that follow the tiling. Most tests make a sprite and a renderer with the fixture, pass the
 * renderer through a render node queue and then look at the nodes or at what a recording device
 * received. Reference counts are compared before, during and after a queue's life, since nodes
 * share meshes, buffers and materials with the sprites. Tests that install a device of their own
 * must release buffers and give the device back before they return. Tests that need workers create
 * a job queue when none exists, and destroy just the one they created.
 */
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteDrawing.h"
#include "Runtime/Renderers/Sprites/SpriteRenderData.h"
#include "Runtime/Renderers/Sprites/SpriteTiling.h"
#include "Runtime/Renderers/Sprites/SpriteTilingJob.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace spriterenderer_tests
{
using gfxtest::DrawRecordingDevice;

// Owns what the helpers make: game objects, sprites, one shared 128 x 128 texture and, on demand,
// the recording device. A test that destroys a sprite itself has to take it out of m_Sprites
// first, or TearDown would destroy it a second time.
class SpriteRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object model has to exist before the first Produce call, here and in every helper.
        EnsureObjectModel();
        m_Texture = Object::Produce<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(128, 128, 4, 0));
    }
    void TearDown() override
    {
        // Users go before what they use: renderers with their game objects, then the sprites, then
        // the texture the sprites were cut from. The device is given back last, so that buffers
        // released by these destructions still have a device to go to.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go, true);
        for (Sprite* s : m_Sprites)
            DestroyObjectHighLevel(s, true);
        DestroyObjectHighLevel(m_Texture, true);
        // Null when the test did not call Device(), including the tests that install a local
        // device and hand it back themselves.
        if (m_Device != nullptr)
        {
            gfxtest::GiveBackMainDevice(m_Device.get(), nullptr);
            m_Device.reset();
        }
    }
    Sprite* MakeSprite(const Rectf& rect, const Vector2f& pivot, float ppu, const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        Sprite* s = Object::Produce<Sprite>();
        // The rectangle and the border are in pixels, and ppu turns them into units: 100 pixels at
        // 100 per unit make a sprite 1 unit wide, and a 25-pixel border becomes 0.25 units.
        s->Initialize(m_Texture, rect, pivot, 0, 0, border, false, ppu, -1.0f, nullptr);
        m_Sprites.push_back(s);
        return s;
    }
    SpriteRenderer* MakeRenderer(Sprite* sprite)
    {
        GameObject* go = CreateGameObject("sprite", "Transform", nullptr);
        m_Objects.push_back(go);
        auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
        // Assigned after the component has joined its game object, so the sprite takes the same
        // path as one set by a script, including the first-sprite rule that sets the size.
        r->SetSprite(sprite);
        return r;
    }
    DrawRecordingDevice& Device()
    {
        // Made and installed at the first call, so tests that neither draw nor ask for it run
        // without it. Tests that compare buffers or draws call it at their start, before they make
        // any sprite, so that everything is prepared against the same device.
        if (m_Device == nullptr)
        {
            m_Device = std::make_unique<DrawRecordingDevice>();
            SetMainGfxDevice(m_Device.get());
        }
        return *m_Device;
    }
    // Queues the renderers as a camera would and draws them as one run of one pass.
    void DrawRun(RenderNodeQueue& queue, const std::vector<SpriteRenderer*>& renderers, uint32_t channels, bool dynamic = true)
    {
        std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
        queue.AddVisibleRenderers(list.data(), nullptr, list.size());
        std::vector<BatchPair> pairs;
        // Pairs are made from the nodes and not from the renderers given, because the queue leaves
        // out renderers with nothing to draw, such as one whose sprite was destroyed.
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            pairs.push_back(BatchPair{ static_cast<int32_t>(i), 0 });
        BatchRunContext context;
        context.device = &Device();
        context.nodes = queue.GetNodes();
        BatchRun run;
        run.pairs = pairs.data();
        run.count = static_cast<int>(pairs.size());
        run.allowDynamicBatching = dynamic;
        // With nothing queued there is no first pair to draw from, so the batch function is not
        // called; the tests that expect an empty queue come through here.
        if (run.count != 0)
            DrawSpriteRenderNodeBatch(context, run, channels);
    }
    Texture2D* m_Texture = nullptr;
    std::vector<Sprite*> m_Sprites;
    std::vector<GameObject*> m_Objects;
    std::unique_ptr<DrawRecordingDevice> m_Device;
};

// Position (12 bytes), colour (4) and texture coordinate (8) make the 24-byte vertex that the
// colour test steps through.
constexpr uint32_t kSpriteChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// The box reaches from the pivot over the renderer's size, not the sprite's. At size 2 x 1 with
// the pivot in the lower-left corner it spans 0 to 2 and 0 to 1, so the centre is (1, 0.5); a
// horizontal flip mirrors it about the pivot to (-1, 0.5). The extents are half the size and do
// not change with the flip.
TEST_F(SpriteRendererTest, LocalBoundsFollowDrawModeSizePivotAndFlips)
{
    struct Case
    {
        Vector2f pivot;
        bool flipX;
        Vector3f centre;
    };
    const Case cases[] = {
        { Vector2f(0.5f, 0.5f), false, Vector3f(0, 0, 0) },
        { Vector2f(0, 0), false, Vector3f(1, 0.5f, 0) },
        { Vector2f(0, 0), true, Vector3f(-1, 0.5f, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flipX);
        SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 100, 100), c.pivot, 100, Vector4f(25, 25, 25, 25)));
        r->SetDrawMode(kSpriteDrawSliced);
        r->SetSize(Vector2f(2, 1));
        r->SetFlipX(c.flipX);
        const AABB b = r->GetLocalBounds(kSpriteDrawSliced);
        EXPECT_NEAR(b.m_Center.x, c.centre.x, 1e-6f);
        EXPECT_NEAR(b.m_Center.y, c.centre.y, 1e-6f);
        EXPECT_NEAR(b.m_Center.z, 0, 1e-6f);
        EXPECT_NEAR(b.m_Extent.x, 1, 1e-6f);
        EXPECT_NEAR(b.m_Extent.y, 0.5f, 1e-6f);
        // Sprites are flat, but their bounds keep a depth of 0.1 to either side.
        EXPECT_NEAR(b.m_Extent.z, 0.1f, 1e-6f);
    }
}

// The first sprite is 50 x 100 pixels at 100 per unit, so the size becomes 0.5 x 1. The second is
// 100 / 10 = 10 units wide, yet the size stays 0.5, because a sprite was already assigned and the
// size now belongs to the renderer.
TEST_F(SpriteRendererTest, FirstSpriteSetsTheSizeAndASecondKeepsIt)
{
    SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 50, 100), Vector2f(0.5f, 0.5f), 100));
    EXPECT_NEAR(r->GetSize().x, 0.5f, 1e-6f);
    EXPECT_NEAR(r->GetSize().y, 1.0f, 1e-6f);
    EXPECT_TRUE(r->GetWasSpriteAssigned());
    r->SetSprite(MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 10));
    EXPECT_NEAR(r->GetSize().x, 0.5f, 1e-6f);
    // The colliders read the renderer's tiling through the installed services.
    SpriteTilingProperty property;
    r->SetDrawMode(kSpriteDrawTiled);
    GetSpriteRendererPhysicsServices().getSpriteTilingProperty(*r, property);
    EXPECT_EQ(property.drawMode, kSpriteDrawTiled);
    // The old size is that of the current sprite and the new size that of the renderer; colliders
    // scale their shape from the one to the other.
    EXPECT_NEAR(property.oldSize.x, 10.0f, 1e-5f);
    EXPECT_NEAR(property.newSize.x, 0.5f, 1e-6f);
}

// Assigning a sprite writes its texture values into the property sheet that users also write to.
// Replacing the whole sheet would lose _Glow, so the sprite's values have to be merged in.
TEST_F(SpriteRendererTest, ANewSpritesTexturePropertiesJoinThoseTheRendererAlreadyHas)
{
    SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
    static const FastPropertyName glow("_Glow"), texelSize("_MainTex_TexelSize");
    r->GetPropertySheetForWrite()->SetFloat(glow, 2.0f);
    // Another part of the same texture, which makes it a different sprite and so runs the
    // assignment again.
    r->SetSprite(MakeSprite(Rectf(16, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
    const ShaderPropertySheet* sheet = r->GetPropertySheetForWrite();
    EXPECT_TRUE(sheet->HasProperty(glow)) << "a property set on the renderer stays";
    EXPECT_TRUE(sheet->HasProperty(texelSize));
}

// A sprite without a texture leaves no texture of the sprite before it in the renderer's sheet.
TEST_F(SpriteRendererTest, ASpriteWithoutATextureBindsNoTexture)
{
    SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
    static const FastPropertyName mainTex("_MainTex"), texelSize("_MainTex_TexelSize");
    const ShaderPropertySheet* sheet = r->GetPropertySheetForWrite();
    const int before = sheet->FindPropertyIndex(mainTex, kShaderPropTexture);
    ASSERT_GE(before, 0);
    // Makes sure there is something to leave behind; without a texture bound first, the later
    // check for id 0 would prove nothing.
    ASSERT_NE(sheet->GetTextureValue(before).binding.textureID, 0) << "the first sprite's texture";
    Sprite* bare = Object::Produce<Sprite>();
    bare->Initialize(nullptr, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 16, -1.0f, nullptr);
    // Entered by hand because this sprite is not made by MakeSprite, which would give it the
    // fixture's texture.
    m_Sprites.push_back(bare);
    r->SetSprite(bare);
    // Asked for again, so that the checks do not depend on the sheet being the same object after
    // the sprite change.
    sheet = r->GetPropertySheetForWrite();
    const int after = sheet->FindPropertyIndex(mainTex, kShaderPropTexture);
    // The property itself stays in the sheet with texture id 0, so that it replaces the earlier
    // sprite's texture instead of leaving the old value in place.
    ASSERT_GE(after, 0);
    EXPECT_EQ(sheet->GetTextureValue(after).binding.textureID, 0);
    // Filled with ones, so that a read that writes nothing fails the check below. The third
    // component of a texel size is by convention the texture's width, which is 0 without a
    // texture.
    float size[4] = { 1, 1, 1, 1 };
    sheet->GetVector(sheet->FindPropertyIndex(texelSize, kShaderPropVector), size);
    EXPECT_EQ(size[2], 0.0f);
}

// The renderer keeps a plain pointer to its sprite for speed, so the sprite's destruction has to
// clear it. A later draw would otherwise read freed memory.
TEST_F(SpriteRendererTest, DestroyedSpriteIsForgottenByItsRenderers)
{
    Sprite* s = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16);
    SpriteRenderer* r = MakeRenderer(s);
    ASSERT_EQ(r->GetCachedSprite(), s);
    // Takes the sprite out of the fixture's list, as the next line destroys it; it is the one
    // sprite made here.
    m_Sprites.clear();
    DestroyObjectHighLevel(s, true);
    EXPECT_EQ(r->GetCachedSprite(), nullptr);
    RenderNodeQueue queue(kMemDefault);
    DrawRun(queue, { r }, kSpriteChannels);
    // A renderer without a sprite gives no node at all, in contrast to one whose mesh is merely
    // empty.
    EXPECT_EQ(queue.GetNodeCount(), 0u);
}

// A sprite is one sub-mesh and is drawn with one material, so a renderer with two is refused as a
// whole rather than drawn with the first.
TEST_F(SpriteRendererTest, TwoMaterialsWarnAndQueueNothing)
{
    SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
    r->ResizeMaterials(2);
    // Starts after the material list was resized, so the count below covers the queueing alone.
    LogCapture log;
    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { r };
    queue.AddVisibleRenderers(list, nullptr, 1);
    EXPECT_EQ(queue.GetNodeCount(), 0u);
    // The first word equals the name that MakeRenderer gives its game objects. The exact count
    // also shows that one pass through the queue warns once.
    EXPECT_EQ(log.Count("sprite has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material "
                        "list."),
              1u);
}

TEST_F(SpriteRendererTest, RenderDataWithoutOneSubMeshWarnsAndIsNotDrawn)
{
    Sprite* s = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16);
    // The sprite's own mesh already has one sub-mesh, so this makes two. It is added before the
    // renderer is made, so the renderer never sees the mesh in its valid form.
    s->GetRenderData().GetWritableMesh().m_SubMeshes.push_back(SubMesh());
    SpriteRenderer* r = MakeRenderer(s);
    LogCapture log;
    RenderNodeQueue queue(kMemDefault);
    DrawRun(queue, { r }, kSpriteChannels);
    EXPECT_EQ(queue.GetNodeCount(), 0u);
    EXPECT_EQ(log.Count("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite."), 1u);
}

// Two cases have to stay apart: a missing sprite gives no node, while a sprite with an empty mesh
// gives a node whose record has no mesh. Such a node takes no reference and causes no draw, so
// code that reads the records has to accept a null mesh.
TEST_F(SpriteRendererTest, AMeshWithoutVerticesOrIndicesGivesANodeWithoutOne)
{
    Device();
    const struct Case
    {
        const char* name;
        bool vertices, indices;
    } cases[] = { { "whole", true, true }, { "no vertices", false, true }, { "no indices", true, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sprite* s = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16);
        SharedMeshData& mesh = s->GetRenderData().GetWritableMesh();
        if (!c.vertices)
            ResizeSpriteVertices(mesh, 0);
        if (!c.indices)
            mesh.m_IndexBuffer.clear();
        SpriteRenderer* r = MakeRenderer(s);
        // Taken after the renderer was made and before it is queued, so the difference is what the
        // node alone holds.
        const int32_t before = s->GetRenderData().GetMesh().GetRefCount();
        // The device is shared by the three cases and keeps its draws, so the count is compared
        // with its value before this case.
        const size_t drawsBefore = Device().VBO().draws.size();
        RenderNodeQueue queue(kMemDefault);
        DrawRun(queue, { r }, kSpriteChannels);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        const auto* record = static_cast<const SpriteRenderNodeRecord*>(queue.GetNode(0).customData);
        ASSERT_NE(record, nullptr);
        const bool whole = c.vertices && c.indices;
        EXPECT_EQ(whole ? &s->GetRenderData().GetMesh() : nullptr, record->mesh);
        // The node shares the sprite's mesh by reference instead of copying it: one more reference
        // for the whole mesh, none for the two empty ones.
        EXPECT_EQ(whole ? before + 1 : before, s->GetRenderData().GetMesh().GetRefCount());
        EXPECT_EQ(drawsBefore + (whole ? 1u : 0u), Device().VBO().draws.size());
        // Done before the sprite is looked at again, as clearing the queue is what gives the
        // node's reference back.
        queue.Cleanup();
        EXPECT_EQ(before, s->GetRenderData().GetMesh().GetRefCount());
    }
}

// Three quads of 4 vertices and 6 indices are copied into one draw of 12 and 18. The sprites are
// different objects, so sharing the material and the texture is enough to batch them.
TEST_F(SpriteRendererTest, SmallSpritesOfOneMaterialDrawAsOneDynamicBatch)
{
    Device();
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16)));
    RenderNodeQueue queue(kMemDefault);
    DrawRun(queue, renderers, kSpriteChannels);
    ASSERT_EQ(queue.GetNodeCount(), 3u);
    const auto& draws = Device().VBO().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].committedVertices, 12);
    EXPECT_EQ(draws[0].committedIndices, 18);
    // Index 6 is the first of the second quad. It is 0 in that sprite's own mesh and 4 here, as
    // the four vertices of the first sprite come before it; without that shift all three quads
    // would draw the first one.
    const auto& chunk = Device().VBO().ChunkOf(draws[0]);
    // The second sprite's indices follow the first's vertices.
    EXPECT_EQ(chunk.indices[6], 4);
    EXPECT_EQ(Device().GetFrameStats().m_Counters.dynamicBatches, 1);
}

// A sprite too large for a dynamic batch must not take the run with it. It is drawn by itself with
// its 301 vertices, and the two quads after it still share a draw of 2 x 4 vertices and 2 x 6
// indices.
TEST_F(SpriteRendererTest, LargeSpriteAtTheStartOfARunIsDrawnAlone)
{
    Device();
    Sprite* big = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16);
    {
        SharedMeshData& mesh = big->GetRenderData().GetWritableMesh();
        ResizeSpriteVertices(mesh, 301);
        // The sub-mesh keeps its own vertex count, which has to agree with the resized buffer. The
        // indices are left alone, which is why the large sprite still draws 6.
        mesh.m_SubMeshes[0].vertexCount = 301;
    }
    std::vector<SpriteRenderer*> renderers = { MakeRenderer(big), MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16)),
                                               MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16)) };
    RenderNodeQueue queue(kMemDefault);
    DrawRun(queue, renderers, kSpriteChannels);
    const auto& draws = Device().VBO().draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].committedVertices, 301);
    EXPECT_EQ(draws[0].committedIndices, 6);
    EXPECT_EQ(draws[1].committedVertices, 8);
    EXPECT_EQ(draws[1].committedIndices, 12);
}

// Sprites with different tints can share a batch because tint and flip are written into each
// vertex. The per-renderer shader values must then be neutral, or a shader that multiplies by them
// would apply the tint twice. Both the batched and the unbatched path have to keep to this.
TEST_F(SpriteRendererTest, ColourAndFlipGoIntoTheVerticesWhileTheBatchValuesStayNeutral)
{
    Device();
    SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
    r->SetColor(ColorRGBA(1, 0, 0, 0.5f));
    r->SetFlipX(true);
    for (bool dynamic : { true, false })
    {
        SCOPED_TRACE(dynamic);
        // Both passes use the same device, so what the first recorded is removed; otherwise the
        // second would find two draws and could pass on the first one's sheets.
        Device().VBO().draws.clear();
        Device().sheets.clear();
        RenderNodeQueue queue(kMemDefault);
        DrawRun(queue, { r }, kSpriteChannels, dynamic);
        const auto& draws = Device().VBO().draws;
        ASSERT_EQ(draws.size(), 1u);
        const auto& chunk = Device().VBO().ChunkOf(draws[0]);
        // Fixes the layout the offsets below rely on: position at 0, colour at 12, texture
        // coordinate at 16.
        ASSERT_EQ(chunk.stride, 24u);
        for (int v = 0; v < 4; ++v)
        {
            const uint8_t* vertex = chunk.vertices.data() + static_cast<size_t>(v) * chunk.stride;
            // The colour is stored as four bytes in the order red, green, blue, alpha. An alpha of
            // 0.5 becomes 0.5 x 255 = 127.5, rounded up to 128.
            EXPECT_EQ(std::vector<uint8_t>(vertex + 12, vertex + 16), (std::vector<uint8_t>{ 255, 0, 0, 128 })) << v;
        }
        // Vertex 0 is the top-left corner (-0.5, 0.5), mirrored to the right.
        float first[3];
        std::memcpy(first, chunk.vertices.data(), sizeof(first));
        EXPECT_NEAR(first[0], 0.5f, 1e-6f);
        EXPECT_NEAR(first[1], 0.5f, 1e-6f);
        const int32_t colourName = FastPropertyName("_RendererColor").index;
        bool neutral = false;
        // Several sheets may have been recorded, and the last one that has the property decides.
        // Green is the telling component: the renderer's red tint would put 0 there.
        for (const auto& sheet : Device().sheets)
            if (sheet.Find(colourName) >= 0)
                neutral = sheet.Values(colourName)[0] == 1 && sheet.Values(colourName)[1] == 1 && sheet.Values(colourName)[3] == 1;
        EXPECT_TRUE(neutral);
    }
}

// The 9-slice layout, the geometry it needs and what the renderer's mesh job writes.
TEST_F(SpriteRendererTest, SlicedAndTiledLayouts)
{
    struct Case
    {
        const char* what;
        int32_t drawMode;
        bool adaptive;
        Vector2f size;
        int32_t slices;
        uint32_t vertices, indices;
    };
    // A slice in this mode is one quad of 4 vertices and 6 indices, so nine give 36 and 54. At 0.4
    // the two 0.25 borders need 0.5 units, so they are scaled by 0.4 / 0.5 = 0.8 to 0.2 each.
    // Nothing remains between them, and just the four corners are left: 16 and 24.
    const Case cases[] = {
        { "sliced 2 x 2: nine slices", kSpriteDrawSliced, false, Vector2f(2, 2), 9, 36, 54 },
        { "sliced 0.4 x 0.4: borders scaled, four slices", kSpriteDrawSliced, false, Vector2f(0.4f, 0.4f), 4, 16, 24 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 100 x 100 pixels at 100 per unit with 25-pixel borders.
        Sprite* s = MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, Vector4f(25, 25, 25, 25));
        NineSlice slices[9];
        // The pivot is at the centre, so the target's lower-left corner lies half the size below
        // and left of it. The border passed on the next line is in units: 25 pixels at 100 per
        // unit are 0.25.
        const Vector2f origin(-0.5f * c.size.x, -0.5f * c.size.y);
        const int32_t count = ComputeNineSlices(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), origin, c.size, Vector2f(1, 1), slices);
        EXPECT_EQ(count, c.slices);
        if (count == 9)
        {
            // Slice 4 is the centre. Its source is what the borders leave of the sprite, 1 - 2 x
            // 0.25 = 0.5, and its target what they leave of the size, 2 - 2 x 0.25 = 1.5; the
            // borders keep their width and the centre stretches.
            EXPECT_NEAR(slices[4].sourceSize.x, 0.5f, 1e-6f);
            EXPECT_NEAR(slices[4].targetSize.x, 1.5f, 1e-6f);
        }
        else
        {
            EXPECT_NEAR(slices[0].targetSize.x, 0.2f, 1e-6f); // 0.25 scaled by 0.8
            // Empty slices are dropped and the rest move up, but a slice keeps its number in the 3
            // x 3 grid. The fourth one kept is therefore the upper-right corner, number 8, and
            // code must go by the index field rather than the position in the array.
            EXPECT_EQ(slices[3].index, 8);
        }
        SpriteRenderer* r = MakeRenderer(s);
        r->SetDrawMode(c.drawMode);
        r->SetSize(c.size);
        // The size change may have started a mesh job, and the mesh is read directly after this
        // call, so the call has to return finished data.
        SpriteRenderData* data = r->GetDrawnRenderData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetMesh().GetVertexCount(), c.vertices);
        EXPECT_EQ(data->GetMesh().GetIndexCount(), c.indices);
        ASSERT_EQ(data->GetMesh().m_SubMeshes.size(), 1u);
        // The sub-mesh's count is what a draw uses, so it has to follow the index buffer when the
        // mesh is rebuilt.
        EXPECT_EQ(data->GetMesh().m_SubMeshes[0].indexCount, c.indices);
    }
}

// Continuous tiling keeps a fractional count, 1.25 / 0.5 = 2.5, and cuts the last tile. Adaptive
// tiling gives a whole count and stretches the tiles to fill the target, so nothing is cut.
TEST_F(SpriteRendererTest, TileCountsOfContinuousAndAdaptiveTiling)
{
    NineSlice slice{};
    struct Case
    {
        bool adaptive;
        float source, target;
        float count;
    };
    const Case cases[] = {
        { false, 0.5f, 1.25f, 2.5f }, // the last tile half cut off
        { true, 0.5f, 1.2f, 3.0f },   // remainder 0.4 > 0.5 x 0.5: one more, stretched
        { true, 1.0f, 2.4f, 2.0f },   // remainder 0.4 <= 1.0 x 0.5
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        // Square slices make both axes alike, so checking the horizontal count is enough.
        slice.sourceSize = Vector2f(c.source, c.source);
        slice.targetSize = Vector2f(c.target, c.target);
        float countX, countY, tileX, tileY;
        ComputeSliceTiles(kSpriteDrawTiled, c.adaptive, 0.5f, slice, countX, countY, tileX, tileY);
        EXPECT_NEAR(countX, c.count, 1e-5f);
    }
    // The cut tile's right texture coordinate lies halfway across the slice.
    Sprite* s = MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0, 0), 100);
    // The sprite is 1 unit wide without borders, so the size of 2.5 x 1 set below gives a single
    // row of three tiles, the last one half wide: 3 x 4 = 12 vertices.
    SpriteRenderer* r = MakeRenderer(s);
    r->SetDrawMode(kSpriteDrawTiled);
    r->SetSize(Vector2f(2.5f, 1));
    const SharedMeshData& mesh = r->GetDrawnRenderData()->GetMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 12u);
    uint32_t stride = 0;
    // Points at vertex 8, the lower-left corner of the third tile; adding one stride on the copy
    // below moves to vertex 9. Both channels lie in the same vertex, so the stride from either
    // call serves.
    const uint8_t* uv = mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 8, &stride);
    const uint8_t* pos = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 9, &stride);
    float q[2], x[1];
    std::memcpy(q, uv + stride, sizeof(q)); // vertex 9: the third tile's lower right
    std::memcpy(x, pos, sizeof(x));
    EXPECT_NEAR(x[0], 2.5f, 1e-5f);
    // The sprite covers 100 of the texture's 128 pixels from the left edge, so its right edge is
    // at 0.78125. The half tile stops at half of that, 0.390625, instead of squeezing the whole
    // image into half the width.
    const float uMax = 100.0f / 128.0f;
    EXPECT_NEAR(q[0], uMax / 2, 1e-5f);
}

// 200 x 100 tiles are 20,000 quads, so 80,000 vertices and 120,000 indices, more vertices than a
// 16-bit index can address. The renderer then falls back to one quad over the whole target, so
// that something of the right size is still drawn.
TEST_F(SpriteRendererTest, TooMuchGeometryLogsAndDrawsOneQuad)
{
    // 1-pixel tiles at 1 per unit: a 200 x 100 target needs 80,000 vertices.
    Sprite* s = MakeSprite(Rectf(0, 0, 1, 1), Vector2f(0, 0), 1);
    SpriteRenderer* r = MakeRenderer(s);
    // Has to exist before the size is set, as the error is already expected before the mesh is
    // asked for.
    LogCapture log;
    r->SetDrawMode(kSpriteDrawTiled);
    r->SetSize(Vector2f(200, 100));
    EXPECT_TRUE(log.Contains("Cannot generate 9 slice most likely because the size is too big. Requires 80000 vertices and 120000 indices"));
    const SharedMeshData& mesh = r->GetDrawnRenderData()->GetMesh();
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_EQ(mesh.GetIndexCount(), 6u);
    uint32_t stride = 0;
    float corner[3];
    // Vertex 2 is the quad's upper-right corner. With the pivot at the lower left it lies at the
    // full size, which shows that the fallback covers the target and not just one tile.
    std::memcpy(corner, mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 2, &stride), sizeof(corner));
    EXPECT_NEAR(corner[0], 200.0f, 1e-4f);
    EXPECT_NEAR(corner[1], 100.0f, 1e-4f);
}
// The queue builder's preparation: the main-thread variant makes every sprite ready and fills
// it; the worker variant fills only ready ones, hands the rest to the main thread and stops at
// the first renderer of another kind.
TEST_F(SpriteRendererTest, WorkerPreparationHandsUnreadySpritesToTheMainThread)
{
    Sprite* ready = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16);
    // Gives this sprite its buffers, so the first renderer can be filled by a worker. The second
    // renderer's sprite is left without this step on purpose.
    ready->PrepareRenderData();
    SpriteRenderer* a = MakeRenderer(ready);
    SpriteRenderer* b = MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
    SpriteRenderer* sliced = MakeRenderer(ready);
    sliced->SetDrawMode(kSpriteDrawSliced); // its own mesh still needs its buffers
    // A job only looks materials up (it never makes the default one): give the three a real one.
    shadertest::Objects objects;
    Material* material = objects.MakeMaterial(objects.MakeShader(shadertest::ShaderWith("Tests/SpriteJobs", { { shadertest::SimplePass("P") } })));
    for (SpriteRenderer* r : { a, b, sliced })
        r->SetMaterial(material, 0);
    // The worker variant has to come first: the main-thread variant makes all three sprites ready,
    // and after it a worker would have nothing left to defer.
    for (bool mainThread : { false, true })
    {
        SCOPED_TRACE(mainThread);
        RenderNodeQueue queue(kMemDefault);
        RenderNodePrepareEntry entries[4];
        entries[0].renderer = a;
        entries[1].renderer = b;
        entries[2].renderer = sliced;
        entries[3].renderer = nullptr; // the next kind's run
        RenderNode nodes[4];
        dynamic_array<size_t> deferred(kMemTempAlloc);
        RenderNodePrepareContext context;
        context.entries = entries;
        context.end = 4;
        context.nodes = nodes;
        context.queue = &queue;
        // Collects positions in the entry array, not renderers, so the main thread can later find
        // the entries that still need filling.
        context.deferred = &deferred;
        (mainThread ? PrepareSpriteRenderNodes : PrepareSpriteRenderNodesThreaded)(context);
        // Both variants pass over three entries and stop at the null one, whether or not an entry
        // was filled. The position tells the caller where the next kind of renderer starts.
        EXPECT_EQ(context.position, 3u);
        // Filled nodes are packed from the front, so this is fewer than the entries passed when
        // some were deferred: 1 filled and 2 deferred make 3.
        EXPECT_EQ(context.fillCount, mainThread ? 3u : 1u);
        EXPECT_EQ(std::vector<size_t>(deferred.begin(), deferred.end()), mainThread ? std::vector<size_t>{} : (std::vector<size_t>{ 1, 2 }));
        // The nodes lie in the test's own array and are not part of the queue, so the references
        // they took have to be given back by hand: mesh, buffers, property sheet and material
        // data.
        for (size_t i = 0; i < context.fillCount; ++i)
        {
            auto* r = static_cast<SpriteRenderNodeRecord*>(nodes[i].customData);
            if (r->mesh != nullptr)
                r->mesh->Release();
            if (r->gpu != nullptr)
                r->gpu->Release();
            // Cleared, so that nothing that looks at the record later releases the same references
            // again.
            r->mesh = nullptr;
            r->gpu = nullptr;
            if (ShaderPropertySheet* sheet = nodes[i].data.customProperties)
                sheet->Release(sheet->GetMemLabel());
            for (int32_t m = 0; nodes[i].materials != nullptr && m < nodes[i].materialCount; ++m)
                if (nodes[i].materials[m].shared != nullptr)
                    nodes[i].materials[m].shared->Release(kMemMaterial);
        }
    }
}

// The queue's preparation on one thread and on workers: every node holds one reference on its
// sprite's mesh, buffers and material and nothing more (the workers take them in bulk and give
// the unused rest back), a renderer whose material is not built yet is filled by the main
// thread, and clearing the queue returns every count to where it was.
TEST_F(SpriteRendererTest, PreparedNodesHoldOneReferenceEachOnWorkersAndOnOneThread)
{
    // Installed before the sprites are prepared, so that their buffer data belongs to this device
    // for the whole test.
    Device();
    shadertest::Objects objects;
    Shader* shader = objects.MakeShader(shadertest::ShaderWith("Tests/SpriteReferences", { { shadertest::SimplePass("P") } }));
    Material* built = objects.MakeMaterial(shader);
    // Acquiring builds the material's shared data and the release drops the extra reference at
    // once. The built data stays with the material, where a worker can pick it up without building
    // anything.
    built->AcquireSharedMaterialData()->Release(kMemMaterial);
    Sprite* sprites[2] = { MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16), MakeSprite(Rectf(16, 0, 16, 16), Vector2f(0.5f, 0.5f), 16) };
    for (Sprite* s : sprites)
        s->PrepareRenderData();
    // More nodes per sprite than one bulk reserve, over several ranges.
    constexpr int kRenderers = 600;
    // The renderers alternate between the two sprites, 300 on each, so a worker's range of nodes
    // needs references on both.
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < kRenderers; ++i)
    {
        SpriteRenderer* r = MakeRenderer(sprites[i % 2]);
        r->SetMaterialCount(1);
        r->SetMaterial(built, 0);
        renderers.push_back(r);
    }
    const SpriteRenderData* data[2] = { &sprites[0]->GetRenderData(), &sprites[1]->GetRenderData() };
    // The counts are taken when all renderers exist and nothing is queued. What is above them
    // later is held by nodes, and any difference after the cleanup is a leak or a release too
    // many.
    const int32_t meshBase[2] = { data[0]->GetMesh().GetRefCount(), data[1]->GetMesh().GetRefCount() };
    const int32_t gpuBase[2] = { data[0]->GetGPUData()->GetRefCount(), data[1]->GetGPUData()->GetRefCount() };
    const int32_t builtBase = built->GetSharedMaterialData()->GetRefCount();

    // The process's job queue as it is (none in a plain test run: one thread), then workers.
    for (int workers : { 0, 3 })
    {
        SCOPED_TRACE(workers);
        // A queue is created just for the pass with workers and only if the process has none, so
        // that the test does not replace or destroy a queue that belongs to someone else.
        const bool ownQueue = workers > 0 && !HasJobQueue();
        if (ownQueue)
            CreateJobQueue("Sprite test jobs", "Worker Thread", workers);
        // A material whose properties changed since it was built: a worker cannot rebuild it,
        // so its renderer goes to the main thread.
        Material* fresh = objects.MakeMaterial(shader);
        fresh->InvalidateProperties();
        // In the middle of the list, so the deferred renderer has nodes filled by jobs on both
        // sides of it and its node still has to be counted in.
        renderers[kRenderers / 2]->SetMaterial(fresh, 0);
        {
            RenderNodeQueue queue(kMemDefault);
            std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
            queue.AddVisibleRenderers(list.data(), nullptr, list.size());
            ASSERT_EQ(queue.GetNodeCount(), static_cast<size_t>(kRenderers));
            // 599 of the 600 nodes come from the job path, also when no worker exists and it runs
            // on this thread; the remaining one is the renderer with the invalidated material.
            EXPECT_EQ(queue.GetJobNodeCount(), static_cast<size_t>(kRenderers - 1));
            int perSprite[2] = { 0, 0 }, onBuilt = 0, onFresh = 0;
            for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            {
                const RenderNode& node = queue.GetNode(i);
                const auto* r = static_cast<const SpriteRenderNodeRecord*>(node.customData);
                ASSERT_NE(r, nullptr);
                // Anything that is not the first sprite's mesh counts as the second's, and the
                // next check then fails if it is neither.
                const int which = r->mesh == &data[0]->GetMesh() ? 0 : 1;
                EXPECT_EQ(r->mesh, &data[which]->GetMesh());
                EXPECT_EQ(r->gpu, data[which]->GetGPUData());
                ++perSprite[which];
                ASSERT_EQ(node.materialCount, 1);
                onBuilt += node.materials[0].shared == built->GetSharedMaterialData() ? 1 : 0;
                onFresh += node.materials[0].shared == fresh->GetSharedMaterialData() ? 1 : 0;
            }
            EXPECT_EQ(onBuilt, kRenderers - 1);
            EXPECT_EQ(onFresh, 1);
            for (int k = 0; k < 2; ++k)
            {
                // With 300 nodes on each sprite the count must be exactly 300 above its start. A
                // larger one means that unused references of a bulk reserve were kept, a smaller
                // one that a node shares a reference with another.
                EXPECT_EQ(data[k]->GetMesh().GetRefCount(), meshBase[k] + perSprite[k]) << k;
                EXPECT_EQ(data[k]->GetGPUData()->GetRefCount(), gpuBase[k] + perSprite[k]) << k;
            }
            EXPECT_EQ(built->GetSharedMaterialData()->GetRefCount(), builtBase + kRenderers - 1);
            // Called while the pointers to the shared data are still valid, so the counts can be
            // compared right after it.
            queue.Cleanup();
        }
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(data[k]->GetMesh().GetRefCount(), meshBase[k]) << k;
            EXPECT_EQ(data[k]->GetGPUData()->GetRefCount(), gpuBase[k]) << k;
        }
        EXPECT_EQ(built->GetSharedMaterialData()->GetRefCount(), builtBase);
        // Puts the common material back, so that the next pass starts from the same 600 renderers
        // and the same counts.
        renderers[kRenderers / 2]->SetMaterial(built, 0);
        if (ownQueue)
            DestroyJobQueue();
    }
}

// A device whose buffers exist, with their names.
class BufferDevice : public DrawRecordingDevice
{
public:
    // Doubles as a list of the living named buffers: an entry is added when a buffer is named and
    // removed when it is deleted, so its size tells how many were given back.
    std::map<const GfxBuffer*, std::string> names;
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void*, uint32_t) override
    {
        // The contents are ignored and just the description is kept, which is enough to check
        // sizes. The device hands out a plain heap object and frees it in DeleteBuffer.
        GfxBuffer* b = new GfxBuffer();
        b->m_Desc = desc;
        return b;
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { names[buffer] = name; }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        names.erase(buffer);
        delete buffer;
    }
};

TEST_F(SpriteRendererTest, GPUBuffersAndTheInstancedDrawBuffers)
{
    // Local to the test and not known to the fixture, so TearDown will not hand it back. The
    // sprite outlives it, which is why the buffers are released and the device given back at the
    // end of the test.
    BufferDevice device;
    SetMainGfxDevice(&device);
    Sprite* s = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16);
    s->PrepareRenderData();
    ASSERT_TRUE(s->IsRenderDataReady());
    const SharedMeshRenderingData& gpu = *s->GetRenderData().GetGPUData();
    ASSERT_NE(gpu.vertexStreams[0].buffer, nullptr);
    // Four vertices of 20 bytes: a 12-byte position and an 8-byte texture coordinate. There is no
    // colour in the stored vertex, as the tint belongs to the renderer and not to the sprite.
    // Everything is in stream 0.
    EXPECT_EQ(gpu.vertexStreams[0].buffer->m_Desc.size, 4u * 20u);
    EXPECT_EQ(gpu.vertexStreams[1].buffer, nullptr);
    EXPECT_EQ(device.names[gpu.vertexStreams[0].buffer], "Sprite-Mesh-VB");
    ASSERT_NE(gpu.indexBuffer, nullptr);
    // Six 16-bit indices.
    EXPECT_EQ(gpu.indexBuffer->m_Desc.size, 12u);
    EXPECT_EQ(device.names[gpu.indexBuffer], "Sprite-Mesh-IB");

    struct Case
    {
        uint32_t wanted;
        int streams;
    };
    const uint32_t base = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    // A device that feeds normals and tangents by default streams.
    struct CapsScope
    {
        // The capabilities are global, so the whole set is saved here and put back when the scope
        // ends, also when a failed assertion leaves the test early.
        GraphicsCaps saved = GetGraphicsCapabilities();
        ~CapsScope() { GetGraphicsCapabilities() = saved; }
    } caps;
    // The sprite's mesh has neither normals nor tangents. With these bits set, the device can be
    // given default values for them from an extra stream.
    GetGraphicsCapabilities().defaultChannelMask |= (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    // The base channels come from the sprite's own stream. Asking for normals adds the default
    // stream, and asking for tangents as well adds nothing more, so the count stays at 2.
    const Case cases[] = {
        { base, 1 },
        { base | (1u << kShaderChannelNormal), 2 },
        { base | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent), 2 }, // one stream serves both
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        MeshBuffers buffers;
        ASSERT_TRUE(GetSpriteDrawBuffers(gpu, s->GetRenderData().GetMesh(), c.wanted, buffers));
        EXPECT_EQ(buffers.streamCount, c.streams);
        EXPECT_EQ(buffers.indexBuffer, gpu.indexBuffer);
    }

    // Without indices the update leaves no index buffer.
    s->GetRenderData().GetWritableMesh().m_IndexBuffer.clear();
    // The buffers were uploaded before the indices were removed, so they have to be marked out of
    // date; the next preparation then brings them in line with the mesh.
    s->GetRenderData().SetNeedsBufferUpdate();
    s->PrepareRenderData();
    EXPECT_EQ(s->GetRenderData().GetGPUData()->indexBuffer, nullptr);
    // Must come before the device is given back: the sprite is destroyed in TearDown, when this
    // local device no longer exists.
    s->GetRenderData().ReleaseGPUBuffers();
    gfxtest::GiveBackMainDevice(&device, nullptr);
}

// The renderers' own sliced meshes give their buffers back when the device is about to go, and
// upload again at their next draw.
TEST_F(SpriteRendererTest, SlicedMeshesLetGoOfTheirBuffersBeforeTheDeviceGoes)
{
    BufferDevice device;
    SetMainGfxDevice(&device);
    SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, Vector4f(25, 25, 25, 25)));
    r->SetDrawMode(kSpriteDrawSliced);
    r->SetSize(Vector2f(2, 2));
    // The first call makes the mesh and its buffers, and the second just asks whether they are
    // ready, so the pair shows that preparing once is enough.
    ASSERT_TRUE(r->PrepareRenderData(false));
    ASSERT_TRUE(r->PrepareRenderData(true));
    SpriteRenderData* data = r->GetDrawnRenderData();
    ASSERT_NE(data->GetGPUData()->indexBuffer, nullptr);
    // Compared as a difference, as the map may also hold buffers that do not belong to the sliced
    // mesh. That mesh has two, one for vertices and one for indices.
    const size_t buffersBefore = device.names.size();

    // Runs what is registered for the moment before a device is destroyed, while the device stays
    // usable, so the released buffers can be counted.
    g_GfxDeviceDestroyingCallbacks.Invoke();
    EXPECT_EQ(data->GetGPUData()->indexBuffer, nullptr);
    EXPECT_EQ(data->GetGPUData()->vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(device.names.size(), buffersBefore - 2);
    // Losing the buffers has to make the renderer unready again; if it still answered true, a
    // worker would fill a node with buffers that are gone.
    EXPECT_FALSE(r->PrepareRenderData(true));

    // The mesh itself was kept in memory, so the buffers can be uploaded again without changing
    // the mode or the size.
    ASSERT_TRUE(r->PrepareRenderData(false));
    EXPECT_TRUE(r->PrepareRenderData(true));
    EXPECT_NE(data->GetGPUData()->indexBuffer, nullptr);
    // Released by hand, as the renderer lives until TearDown and the local device does not.
    data->ReleaseGPUBuffers();
    gfxtest::GiveBackMainDevice(&device, nullptr);
}

// A mirrored sprite renderer's transform type is its transform's scale class without the
// odd-negative-scale bit (4).
TEST_F(SpriteRendererTest, MirroredSpritesKeepThePlainScaleClass)
{
    struct Case
    {
        Vector3f scale;
        uint32_t transformType;
    };
    const Case cases[] = {
        // The transform's scale class less the odd-negative bit: a mirror counts as non-uniform.
        { Vector3f(1, 1, 1), kNoScaleTransform },
        { Vector3f(2, 2, 2), kUniformScaleTransform },
        { Vector3f(-1, 1, 1), kNonUniformScaleTransform },
        { Vector3f(-2, -2, -2), kNonUniformScaleTransform },
        { Vector3f(-1, 3, 1), kNonUniformScaleTransform },
        { Vector3f(-1, -1, 1), kNonUniformScaleTransform },
    };
    for (const Case& c : cases)
    {
        // Turns the scale into a number that differs for each case: (-1, 1, 1) gives -9, (-1, -1,
        // 1) gives -11 and (-1, 3, 1) gives -7.
        SCOPED_TRACE(c.scale.x * 10 + c.scale.y);
        SpriteRenderer* r = MakeRenderer(MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16));
        r->GetGameObject().QueryComponent<Transform>()->SetLocalScale(c.scale);
        const RendererData& state = r->GetTransformState();
        EXPECT_EQ(state.transformType, c.transformType);
        // The mirror is left out of the transform type but not out of the matrix, whose first
        // entry keeps the sign; the sprite is still drawn mirrored.
        EXPECT_FLOAT_EQ(state.worldMatrix.Get(0, 0), c.scale.x);
    }
}

// The 2D colliders on the renderer's game object follow its tiling: the renderer tells them
// through "OnSpriteTilingPropertyChange" whenever it rebuilds.
TEST_F(SpriteRendererTest, CollidersOfTheGameObjectReceiveTheTilingProperty)
{
    // The game object comes from the scene and not from MakeRenderer, so it is not in m_Objects
    // and TearDown leaves it alone. The sprite still belongs to the fixture.
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* go = scene.Make("tiled");
    auto* r = scene.Add<SpriteRenderer>(go);
    auto* box = scene.Add<BoxCollider2D>(go);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(box, nullptr);
    // Switched on before the sprite, the mode and the size are set, so that the collider is
    // listening when the renderer rebuilds.
    box->SetAutoTiling(true);
    r->SetSprite(MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, Vector4f(25, 25, 25, 25)));
    r->SetDrawMode(kSpriteDrawSliced);
    r->SetSize(Vector2f(3, 1));
    const SpriteTilingProperty& p = box->GetSpriteTilingProperty();
    EXPECT_EQ(p.drawMode, kSpriteDrawSliced);
    // The new size is the renderer's 3 units, and the old size the sprite's 100 / 100 = 1. The
    // border arrives in units as well, 25 / 100 = 0.25, so the collider needs no pixel values.
    EXPECT_NEAR(p.newSize.x, 3.0f, 1e-6f);
    EXPECT_NEAR(p.oldSize.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.border.x, 0.25f, 1e-6f);
    EXPECT_NEAR(p.pivot.x, 0.5f, 1e-6f);
    EXPECT_TRUE(box->IsTilingActive());
}

// A collider made for the sprite's own size (1 x 1 units, 0.25 borders) follows the renderer's
// new size: a 9-sliced sprite stretches the shape's middle, a tiled one repeats the part of the
// shape over the centre once per tile (three tiles of 0.5 each way at 2 x 2), leaving the gaps
// between the repeated pieces empty.
TEST_F(SpriteRendererTest, CollidersOnASlicedOrTiledSpriteFollowItsTiles)
{
    struct Case
    {
        const char* name;
        bool box;
        Vector2f boxSize, boxOffset; // the polygon: the box's corners as its one path
        int32_t drawMode;
        Vector2f size;
        std::vector<Vector2f> hits, misses;
    };
    // Sliced at 3 x 1 the shape reaches to 1.5, so 1.4 hits and 1.6 misses. Tiled at 2 x 2 the
    // centre spans -0.75 to 0.75 with tiles around -0.5, 0 and 0.5. A 0.4 wide piece covers 0.2 to
    // either side, so x = 0.25 falls in a gap. The tiled box reaches 0.15 into the top border,
    // which starts at 0.75, so it ends at 0.9: 0.85 hits and 0.95 misses.
    const Case cases[] = {
        { "box, sliced", true, Vector2f(1, 1), Vector2f(0, 0), kSpriteDrawSliced, Vector2f(3, 1),
          { Vector2f(1.4f, 0), Vector2f(-1.4f, 0.4f), Vector2f(0, -0.45f) }, { Vector2f(1.6f, 0), Vector2f(0, 0.6f) } },
        { "polygon, sliced", false, Vector2f(1, 1), Vector2f(0, 0), kSpriteDrawSliced, Vector2f(3, 1),
          { Vector2f(1.4f, 0), Vector2f(0, 0.45f), Vector2f(-1.45f, -0.45f) }, { Vector2f(1.6f, 0), Vector2f(0, 0.55f) } },
        // The box reaches from the centre into the top border: every row of tiles keeps the gaps.
        { "box, tiled", true, Vector2f(0.4f, 0.6f), Vector2f(0, 0.1f), kSpriteDrawTiled, Vector2f(2, 2),
          { Vector2f(-0.5f, 0), Vector2f(0, 0.85f), Vector2f(0.5f, -0.5f), Vector2f(-0.5f, 0.6f) },
          { Vector2f(-0.25f, 0), Vector2f(0.25f, 0.6f), Vector2f(0.25f, -0.5f), Vector2f(0, 0.95f) } },
        { "polygon, tiled", false, Vector2f(0.4f, 0.4f), Vector2f(0, 0), kSpriteDrawTiled, Vector2f(2, 2),
          { Vector2f(-0.5f, 0), Vector2f(0.5f, 0.5f), Vector2f(0, -0.5f) }, { Vector2f(-0.25f, 0), Vector2f(0, 0.25f), Vector2f(0.75f, 0) } },
    };
    // The slices are laid out on worker threads, as in the Player.
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Collider tiling jobs", "Worker Thread", 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        physics2dtestscene::Physics2DTestScene scene;
        GameObject* go = scene.Make("tiled");
        auto* r = scene.Add<SpriteRenderer>(go);
        ASSERT_NE(r, nullptr);
        Collider2D* collider = nullptr;
        // The same two corners describe both kinds of shape. The tiled box of 0.4 x 0.6 with
        // offset (0, 0.1) goes from (-0.2, -0.2) to (0.2, 0.4).
        const Vector2f low(c.boxOffset.x - 0.5f * c.boxSize.x, c.boxOffset.y - 0.5f * c.boxSize.y);
        const Vector2f high(c.boxOffset.x + 0.5f * c.boxSize.x, c.boxOffset.y + 0.5f * c.boxSize.y);
        if (c.box)
        {
            auto* box = scene.Add<BoxCollider2D>(go);
            ASSERT_NE(box, nullptr);
            box->SetSize(c.boxSize);
            box->SetOffset(c.boxOffset);
            box->SetAutoTiling(true);
            collider = box;
        }
        else
        {
            auto* polygon = scene.Add<PolygonCollider2D>(go);
            ASSERT_NE(polygon, nullptr);
            PolygonPathSet points;
            Polygon2D path(kMemTempAlloc);
            // Counter-clockwise from the lower left, one path without a repeated first point.
            for (const Vector2f& p : { low, Vector2f(high.x, low.y), high, Vector2f(low.x, high.y) })
                path.push_back(p);
            points.SetPath(0, path);
            polygon->SetPoints(points);
            polygon->SetAutoTiling(true);
            collider = polygon;
        }
        // The shape and auto tiling are set before the sprite, so the collider is made for the
        // untiled sprite and then follows the three changes made here.
        r->SetSprite(MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, Vector4f(25, 25, 25, 25)));
        r->SetDrawMode(c.drawMode);
        r->SetSize(c.size);
        // No simulation step is run in between, so the query has to see the new shapes as soon as
        // the renderer has been resized.
        for (const Vector2f& p : c.hits)
            EXPECT_TRUE(collider->OverlapPoint(p)) << p.x << ", " << p.y;
        for (const Vector2f& p : c.misses)
            EXPECT_FALSE(collider->OverlapPoint(p)) << p.x << ", " << p.y;
    }
    // After the loop, when the scenes and their renderers are gone and no layout work can still
    // need a worker.
    if (ownQueue)
        DestroyJobQueue();
}

// A polygon collider reset on a sprite's game object takes the sprite's traced outline, in units
// around the pivot.
TEST_F(SpriteRendererTest, PolygonColliderTakesTheSpritesOutline)
{
    physics2dtestscene::Physics2DTestScene scene;
    std::vector<Color32> pixels(128 * 128, Color32(0, 0, 0, 0));
    // An opaque square of 32 x 32 pixels, from 48 to 79 in both directions, centred in a
    // transparent 128 x 128 image.
    for (int y = 48; y < 80; ++y)
        for (int x = 48; x < 80; ++x)
            pixels[static_cast<size_t>(y) * 128 + x] = Color32(255, 255, 255, 255);
    // The pixels have to be in the texture before an outline is taken from it, as the tracing goes
    // by what is opaque there.
    m_Texture->SetPixels32(0, pixels.data(), pixels.size());
    GameObject* go = scene.Make("outlined");
    auto* r = scene.Add<SpriteRenderer>(go);
    // At 64 pixels per unit the sprite is 2 units wide with the pivot at pixel 64, so the square's
    // edge at pixel 48 lies at (48 - 64) / 64 = -0.25 units.
    r->SetSprite(MakeSprite(Rectf(0, 0, 128, 128), Vector2f(0.5f, 0.5f), 64));
    auto* polygon = scene.Add<PolygonCollider2D>(go);
    ASSERT_NE(polygon, nullptr);
    polygon->ResetFromContext();
    const PolygonPathSet& paths = polygon->GetPoints();
    ASSERT_EQ(paths.GetPathCount(), 1u);
    ASSERT_GE(paths.GetPath(0).size(), 4u);
    for (const Vector2f& p : paths.GetPath(0))
    {
        // The 32-pixel square (0.25 units either side) grown by at most two pixels.
        EXPECT_LE(std::fabs(p.x), 18.0f / 64) << p.x;
        // With the upper limit this keeps every point near the left or right edge, between 15 / 64
        // = 0.234 and 18 / 64 = 0.281 units from the pivot. A point in the middle of an edge, or a
        // box around the whole sprite, fails.
        EXPECT_GE(std::fabs(p.x), 15.0f / 64) << p.x;
    }
}

// Mesh jobs on worker threads: renderers rebuilt while their previous jobs may still run, and
// render nodes that keep the mesh they were filled with while a new one is written.
using SpriteTilingJobs = SpriteRendererTest;
TEST_F(SpriteTilingJobs, RebuildsOnWorkersLeaveQueuedNodesTheirOwnMesh)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Sprite test jobs", "Worker Thread", 3);
    // All forty renderers share this sprite, so their jobs read the same source while each writes
    // a mesh of its own.
    Sprite* s = MakeSprite(Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100, Vector4f(25, 25, 25, 25));
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 40; ++i)
    {
        SpriteRenderer* r = MakeRenderer(s);
        r->SetDrawMode(i % 2 == 0 ? kSpriteDrawSliced : kSpriteDrawTiled);
        // Setting the mode already starts a rebuild, so this second change may meet a job that is
        // still running; the result must be that of the last size.
        r->SetSize(Vector2f(2, 2));
        renderers.push_back(r);
    }
    RenderNodeQueue queue(kMemDefault);
    std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
    // The nodes take references on the meshes of the 2 x 2 layout here, before the size changes
    // again.
    queue.AddVisibleRenderers(list.data(), nullptr, list.size());
    ASSERT_EQ(queue.GetNodeCount(), renderers.size());
    // Rebuilt at another size while the nodes hold the meshes of the first layout.
    for (SpriteRenderer* r : renderers)
        r->SetSize(Vector2f(0.4f, 0.4f));
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Read after all renderers were resized: a rebuild that wrote into the shared mesh instead
        // of a new one would show the small layout, or a half-written one, in the queued node.
        const auto* record = static_cast<const SpriteRenderNodeRecord*>(queue.GetNode(i).customData);
        // Sliced 2 x 2: nine quads; tiled: the centre 1.5 / 0.5 = 3 x 3 tiles, the four edges
        // three each, the corners one.
        EXPECT_EQ(record->mesh->GetVertexCount(), i % 2 == 0 ? 36u : 4u * (9 + 12 + 4)) << i;
        // At 0.4 x 0.4 the borders shrink to 0.2 each and leave no centre or edges to tile, so
        // sliced and tiled renderers alike end with four corner quads of 4 vertices.
        EXPECT_EQ(renderers[i]->GetDrawnRenderData()->GetMesh().GetVertexCount(), 16u) << i;
    }
    // Drops the last references on the first layout's meshes, while the job queue still exists.
    queue.Cleanup();
    if (ownQueue)
        DestroyJobQueue();
}

// The mesh job on a mesh whose vertices and indices are views of the test's own memory, with
// spare entries past the room the mesh is given. Two continuous-tiling slices: one whole tile,
// then 2.5 x 1.5 tiles, which the loops write as 3 x 2 tiles (the last column and row cut).
// That slice fits a room of 20 vertices and 30 indices by its fractional counts (15, 22.5 more)
// but not by its whole tiles (24, 36 more): it must be refused before it writes anything.
TEST_F(SpriteTilingJobs, TheMeshJobRefusesASliceWhoseWholeTilesPassTheRoom)
{
    struct Quad
    {
        float x0, y0, x1, y1, u1, v1; // lower-left texture coordinate (0.25, 0) in every tile
    };
    // The second slice starts at x = 1 and is 2.5 x 1.5 units, so it ends at (3.5, 1.5). A cut
    // tile stops partway through the texture range too: half of 0.25 to 0.75 ends at u = 0.5, and
    // half of 0 to 0.5 ends at v = 0.25.
    const Quad quads[] = {
        { 0, 0, 1, 1, 0.75f, 0.5f },                                                                          // the first slice
        { 1, 0, 2, 1, 0.75f, 0.5f },    { 2, 0, 3, 1, 0.75f, 0.5f },    { 3, 0, 3.5f, 1, 0.5f, 0.5f },      // whole row, cut column
        { 1, 1, 2, 1.5f, 0.75f, 0.25f }, { 2, 1, 3, 1.5f, 0.75f, 0.25f }, { 3, 1, 3.5f, 1.5f, 0.5f, 0.25f }, // cut row
    };
    struct Case
    {
        uint32_t roomVertices, roomIndices;
        size_t quadsWritten;
        const char* error; // null: none
    };
    // Seven whole tiles need 7 x 4 = 28 vertices and 7 x 6 = 42 indices, which the first case fits
    // exactly. In the other two the first slice's quad is written and the second slice is left out
    // completely, so one quad remains.
    const Case cases[] = {
        { 28, 42, 7, nullptr },
        { 20, 30, 1, "Only allocated 20,30 but needs 28, 42 for Sprite tiling generation" },
        { 28, 40, 1, "Only allocated 28,40 but needs 28, 42 for Sprite tiling generation" }, // the indices alone short
    };
    // Room for four more quads. If the job did write all seven in the 20-vertex case, the 8
    // vertices too many would still land in the test's memory, where the loops below find them.
    constexpr uint32_t kSpareVertices = 16, kSpareIndices = 24;
    constexpr uint8_t kUnwritten = 0xCD;

    // The sprite renderer's own vertex layout, laid over the test's memory.
    SharedMeshData layout(kMemSprites);
    // One vertex is enough, as just the channel offsets and the stride are taken from this mesh.
    ResizeSpriteVertices(layout, 1);
    const VertexData& layoutVertices = layout.m_VertexData;
    const ChannelInfo& position = layoutVertices.GetChannel(kShaderChannelVertex);
    const ChannelInfo& uv = layoutVertices.GetChannel(kShaderChannelTexCoord0);
    // The checks below reach both channels from one vertex address with one stride, which holds
    // only while they share a stream.
    ASSERT_EQ(position.stream, uv.stream);
    const uint32_t stride = layoutVertices.GetStream(position.stream).stride;

    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.roomVertices << " vertices, " << c.roomIndices << " indices");
        // Filled with a marker byte before the job runs, so that an entry that was written can be
        // told from one that was not.
        std::vector<uint8_t> vertexMemory(static_cast<size_t>(c.roomVertices + kSpareVertices) * stride, kUnwritten);
        std::vector<uint8_t> indexMemory(static_cast<size_t>(c.roomIndices + kSpareIndices) * 2, kUnwritten);
        // Made on the heap because it is reference counted and ends with its last Release. The
        // vectors own the vertex and index memory, so it can still be read after the mesh is gone.
        SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        // The view is given the room alone and not the spare entries, so the job has no way to
        // know that more memory follows.
        mesh->m_VertexData.InitView(vertexMemory.data(), static_cast<size_t>(c.roomVertices) * stride, c.roomVertices, layoutVertices.GetChannels(),
                                    layoutVertices.GetStreams());
        mesh->m_IndexBuffer.assign_external(indexMemory.data(), indexMemory.data() + static_cast<size_t>(c.roomIndices) * 2);

        auto* job = ORVEX_NEW(spritetiling_detail::MeshJobData, kMemTempJobAlloc)();
        job->uMin = 0.25f;
        job->vMin = 0;
        job->uMax = 0.75f;
        job->vMax = 0.5f;
        job->spriteSize = Vector2f(1, 1);
        job->mesh = mesh;
        job->drawMode = kSpriteDrawTiled;
        job->sliceCount = 2;
        job->slices[0] = NineSlice{ 0, Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(1, 1) };
        // Source 1 x 1 and target 2.5 x 1.5 starting at (1, 0), directly right of the first slice:
        // 3.75 tiles by area, but 3 x 2 = 6 to write.
        job->slices[1] = NineSlice{ 1, Vector2f(0, 0), Vector2f(1, 1), Vector2f(1, 0), Vector2f(2.5f, 1.5f) };
        mesh->Retain(); // the job's reference
        LogCapture log;
        // Called directly, so it runs on this thread and its results and its log can be checked at
        // once.
        spritetiling_detail::SpriteTilingMeshJob(job);
        // The job gives its reference back in every case, also when it refuses a slice; otherwise
        // each refused mesh would leak.
        EXPECT_EQ(mesh->GetRefCount(), 1);
        mesh->Release();

        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error));
        }
        // Counted as well as matched, so a second message, or one in the case that fits, fails the
        // test.
        EXPECT_EQ(log.Count("for Sprite tiling generation"), c.error != nullptr ? 1u : 0u);
        // Each written tile: lower-left, lower-right, upper-right, upper-left, and two triangles
        // over them; every entry after them, in the room or past it, as it was.
        for (uint32_t i = 0; i < c.roomVertices + kSpareVertices; ++i)
        {
            SCOPED_TRACE(testing::Message() << "vertex " << i);
            const uint8_t* vertex = vertexMemory.data() + static_cast<size_t>(i) * stride;
            // Four vertices make a quad, so i / 4 is the quad's number. In the refused cases
            // vertices 0 to 3 are written and the marker starts at vertex 4.
            if (i / 4 < c.quadsWritten)
            {
                const Quad& q = quads[i / 4];
                const int corner = static_cast<int>(i % 4);
                const bool right = corner == 1 || corner == 2, top = corner >= 2;
                float p[3], t[2];
                std::memcpy(p, vertex + position.offset, sizeof(p));
                std::memcpy(t, vertex + uv.offset, sizeof(t));
                EXPECT_FLOAT_EQ(p[0], right ? q.x1 : q.x0);
                EXPECT_FLOAT_EQ(p[1], top ? q.y1 : q.y0);
                EXPECT_FLOAT_EQ(p[2], 0.0f);
                EXPECT_FLOAT_EQ(t[0], right ? q.u1 : 0.25f);
                EXPECT_FLOAT_EQ(t[1], top ? q.v1 : 0.0f);
            }
            else
                EXPECT_EQ(std::count(vertex, vertex + stride, kUnwritten), static_cast<std::ptrdiff_t>(stride));
        }
        for (uint32_t i = 0; i < c.roomIndices + kSpareIndices; ++i)
        {
            SCOPED_TRACE(testing::Message() << "index " << i);
            uint16_t index;
            std::memcpy(&index, indexMemory.data() + static_cast<size_t>(i) * 2, sizeof(index));
            const uint16_t corners[6] = { 0, 2, 1, 0, 3, 2 };
            // The pattern is shifted by four per quad, so quad 2 has 8, 10, 9, 8, 11, 10. An
            // untouched index reads as two marker bytes, 0xCDCD, far above the highest valid index
            // of 27.
            const uint32_t expected = i / 6 < c.quadsWritten ? 4 * (i / 6) + corners[i % 6] : uint32_t{ kUnwritten } << 8 | kUnwritten;
            EXPECT_EQ(index, expected);
        }
    }
}
} // namespace spriterenderer_tests
