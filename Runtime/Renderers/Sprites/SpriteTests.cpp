/*
 * Exercises Sprite end to end: creation through the script entry points, the generated quad and
 * tight meshes, bounds, UVs, reading back serialized render data, and physics outlines. The
 * fixture supplies one texture, and tests cut sprites out of it, sometimes after resizing it.
 * Sprites go into a shared list so that teardown destroys them even when an assertion ends a test
 * early. Expected numbers come from pixel sizes divided by pixels per unit, or by the texture size
 * for UVs.
 */
#include "Runtime/Renderers/Sprites/Sprite.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

ORVEX_TEST_CLASS_REGISTRATION(RegisterSpriteClasses);

namespace sprite_tests
{
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object model has to exist before the first Produce call.
        EnsureObjectModel();
        m_Texture = Object::Produce<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(64, 64, 4, 0));
    }
    void TearDown() override
    {
        // Sprites go first because they were initialized with a pointer to the texture, which is
        // destroyed last.
        for (Object* o : m_Made)
            DestroyObjectHighLevel(o, true);
        DestroyObjectHighLevel(m_Texture, true);
    }
    // The returned sprite belongs to the fixture, so callers must not destroy it. The rectangle
    // has to fit the texture's current size, which is why some tests call InitTexture again
    // beforehand. A meshType of 0 gives the quad, and 1 asks for a mesh that follows the opaque
    // pixels.
    Sprite* Make(const Rectf& rect, const Vector2f& pivot, float ppu, uint32_t meshType = 0)
    {
        Sprite* s = Object::Produce<Sprite>();
        s->Initialize(m_Texture, rect, pivot, 0, meshType, Vector4f(0, 0, 0, 0), false, ppu, -1.0f, nullptr);
        m_Made.push_back(s);
        return s;
    }
    // Copies the positions out of the vertex data, stepping by the channel's stride because other
    // channels may lie between them. The result is independent of the mesh, so later changes to
    // the sprite don't affect it.
    static std::vector<Vector3f> Positions(const Sprite& s)
    {
        const SharedMeshData& mesh = s.GetRenderData().GetMesh();
        uint32_t stride = 0;
        const uint8_t* p = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
        std::vector<Vector3f> out(mesh.GetVertexCount());
        for (size_t i = 0; i < out.size(); ++i)
            std::memcpy(&out[i], p + i * stride, sizeof(Vector3f));
        return out;
    }
    Texture2D* m_Texture = nullptr;
    std::vector<Object*> m_Made;
};

TEST_F(SpriteTest, CreateChecksTheRectangleAndThePixelsPerUnit)
{
    struct Case
    {
        Rectf rect;
        float ppu;
        const char* message; // null: accepted
    };
    // The limits are inclusive: a 64 wide rectangle at x 0 ends exactly on the texture edge and
    // passes. Width 65 passes it horizontally, and y 1 plus height 64 reaches 65 vertically.
    const Case cases[] = {
        { Rectf(0, 0, 65, 64), 100, "Could not create sprite (0.000000, 0.000000, 65.000000, 64.000000) from a 64x64 texture." },
        { Rectf(0, 1, 64, 64), 100, "Could not create sprite (0.000000, 1.000000, 64.000000, 64.000000) from a 64x64 texture." },
        { Rectf(0, 0, 64, 64), 100, nullptr },
        { Rectf(0, 0, 64, 64), 0, "PixelToUnits must be set to a positive non-zero value." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ppu);
        try
        {
            Sprite* s = CreateSpriteFromScript(m_Texture, c.rect, Vector2f(0.5f, 0.5f), c.ppu, 0, 0, Vector4f(0, 0, 0, 0));
            ASSERT_NE(s, nullptr);
            // Recorded before the expectations, so a sprite that should have been refused is still
            // destroyed at teardown.
            m_Made.push_back(s);
            EXPECT_EQ(c.message, nullptr) << "no exception";
            EXPECT_EQ(s->GetRenderData().GetMesh().GetVertexCount(), 4u);
        }
        catch (const ScriptExceptionError& e)
        {
            // Must be an ASSERT: an unexpected exception leaves the message null, and the string
            // comparison below can't take a null pointer.
            ASSERT_NE(c.message, nullptr) << ScriptStringToUtf8(e.GetException()->m_Message.Get());
            EXPECT_EQ(e.GetException()->GetClass()->nameSpace, "System");
            EXPECT_EQ(e.GetException()->GetClass()->name, "ArgumentException");
            EXPECT_EQ(ScriptStringToUtf8(e.GetException()->m_Message.Get()), c.message);
        }
    }
    // A null texture yields a null sprite instead of an exception, hence no try block here.
    EXPECT_EQ(CreateSpriteFromScript(nullptr, Rectf(0, 0, 1, 1), Vector2f(0, 0), 1, 0, 0, Vector4f(0, 0, 0, 0)), nullptr);
}

TEST_F(SpriteTest, TextureRectOfATightlyPackedSpriteRaises)
{
    Sprite& s = *Make(Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32);
    struct Case
    {
        uint32_t settings;
        bool raises;
    };
    // Raising needs the packed flag without the rectangle mode. An unpacked sprite, or one packed
    // as a rectangle, still has a usable texture rectangle.
    const Case cases[] = { { 0, false }, { kSpritePacked | kSpritePackingModeRect, false }, { kSpritePacked, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        s.GetRenderData().settingsRaw = c.settings;
        try
        {
            EXPECT_EQ(GetSpriteTextureRectForScript(s).width, 32.0f);
            // Reached only when the call above returned, so a missing exception fails here and an
            // unexpected one fails in the handler.
            EXPECT_FALSE(c.raises);
        }
        catch (const ScriptExceptionError& e)
        {
            EXPECT_TRUE(c.raises);
            EXPECT_EQ(ScriptStringToUtf8(e.GetException()->m_Message.Get()), "Sprite is not rectangle-packed. TextureRect is invalid.");
        }
    }
}

TEST_F(SpriteTest, QuadMeshSitsAroundThePivotInUnits)
{
    // 100 x 50 pixels at 100 per unit, pivot at the lower-left corner.
    ASSERT_TRUE(m_Texture->InitTexture(128, 64, 4, 0));
    const Sprite& s = *Make(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
    const std::vector<Vector3f> p = Positions(s);
    ASSERT_EQ(p.size(), 4u);
    // Order is top left, top right, bottom left, bottom right. 100 / 100 gives a width of 1 unit
    // and 50 / 100 a height of 0.5, with the pivot at the origin.
    const Vector3f expected[4] = { Vector3f(0, 0.5f, 0), Vector3f(1, 0.5f, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0) };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-6f) << i;
    }
    const uint16_t* indices = s.GetRenderData().GetMesh().GetIndexData();
    // Two triangles sharing the diagonal between vertices 1 and 2.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{ 0, 1, 2, 2, 1, 3 }));
    // Initialize builds the geometry but leaves the render data unready; PrepareRenderData is what
    // completes it.
    EXPECT_FALSE(s.IsRenderDataReady());
}

TEST_F(SpriteTest, BoundsFollowPivotAndFlips)
{
    ASSERT_TRUE(m_Texture->InitTexture(128, 64, 4, 0));
    const Sprite& centred = *Make(Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 100);
    // With the pivot in the middle, mirroring changes nothing. The extents are half sizes: 1 / 2 =
    // 0.5 and 0.5 / 2 = 0.25, while z has a fixed 0.1 although the mesh is flat.
    for (bool flip : { false, true })
    {
        const AABB b = centred.GetBounds(Vector2f(0, 0), flip, false);
        EXPECT_NEAR(b.m_Center.x, 0, 1e-6f);
        EXPECT_NEAR(b.m_Extent.x, 0.5f, 1e-6f);
        EXPECT_NEAR(b.m_Extent.y, 0.25f, 1e-6f);
        EXPECT_NEAR(b.m_Extent.z, 0.1f, 1e-6f);
    }
    const Sprite& corner = *Make(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100);
    EXPECT_NEAR(corner.GetBounds().m_Center.x, 0.5f, 1e-6f);
    // Flipping mirrors about the pivot, not the sprite's own middle, so a centre of (0.5, 0.25)
    // becomes (-0.5, -0.25).
    EXPECT_NEAR(corner.GetBounds(Vector2f(0, 0), true, true).m_Center.x, -0.5f, 1e-6f);
    EXPECT_NEAR(corner.GetBounds(Vector2f(0, 0), true, true).m_Center.y, -0.25f, 1e-6f);
}

TEST_F(SpriteTest, TightRequestBelow32PixelsKeepsTheQuadAndTheMeshType)
{
    // One narrow side is enough: 31 is just under the limit although the height is 64. The
    // requested type is kept even though the quad was built.
    const Sprite& s = *Make(Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100, 1);
    EXPECT_EQ(s.GetRenderData().GetMesh().GetVertexCount(), 4u);
    EXPECT_EQ(s.GetRenderData().GetMeshType(), 1u);
}

TEST_F(SpriteTest, TightMeshFollowsTheOpaquePixels)
{
    // An opaque 16 x 16 square in the middle of a transparent 64 x 64 texture.
    std::vector<Color32> pixels(64 * 64, Color32(0, 0, 0, 0));
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x)
            pixels[static_cast<size_t>(y) * 64 + x] = Color32(255, 255, 255, 255);
    // The pixels must be in place before Make, since the mesh is built from them during
    // initialization.
    m_Texture->SetPixels32(0, pixels.data(), pixels.size());
    const Sprite& s = *Make(Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 64, 1);
    const SharedMeshData& mesh = s.GetRenderData().GetMesh();
    ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
    EXPECT_GE(mesh.GetIndexCount(), 6u);
    for (const Vector3f& p : Positions(s))
    {
        // Within the square grown by the extrusion and the outward offset, in units around the
        // centre.
        EXPECT_LE(std::fabs(p.x), 10.5f / 64) << p.x;
        EXPECT_LE(std::fabs(p.y), 10.5f / 64) << p.y;
    }
    EXPECT_EQ(s.GetRenderData().GetMeshType(), 1u);
    EXPECT_LT(s.GetRenderData().textureRect.width, 64.0f);
}

TEST_F(SpriteTest, UVsFollowTheTextureAndRotationAboveFourLeavesThem)
{
    Sprite& s = *Make(Rectf(16, 0, 32, 64), Vector2f(0.5f, 0.5f), 64);
    s.PrepareRenderData();
    EXPECT_TRUE(s.IsRenderDataReady());
    const SharedMeshData& mesh = s.GetRenderData().GetMesh();
    uint32_t stride = 0;
    const uint8_t* uv = mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &stride);
    float first[2];
    std::memcpy(first, uv, sizeof(first)); // vertex 0: top left
    // The left edge is 16 / 64 = 0.25, the right edge 48 / 64 = 0.75, and the top 64 / 64 = 1.
    EXPECT_NEAR(first[0], 0.25f, 1e-6f);
    EXPECT_NEAR(first[1], 1.0f, 1e-6f);
    const Vector4f outer = s.GetOuterUV();
    EXPECT_NEAR(outer.x, 0.25f, 1e-6f);
    EXPECT_NEAR(outer.z, 0.75f, 1e-6f);

    SpriteRenderData& rd = s.GetRenderData();
    // Or-ing in 7 gives a rotation value above four, which must leave the coordinates as they
    // were.
    rd.settingsRaw |= 7u << kSpritePackingRotationShift;
    rd.MarkDirty();
    rd.UpdateUVs(false, s.GetPivot(), s.GetRect());
    // The pointer is fetched again, so the check doesn't depend on the earlier one surviving the
    // update.
    std::memcpy(first, rd.GetMesh().m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &stride), sizeof(first));
    EXPECT_NEAR(first[0], 0.25f, 1e-6f);
    EXPECT_FALSE(rd.NeedsUVUpdate());
    // Updating the UVs clears only their own flag; the changed vertices still have to reach the
    // buffers.
    EXPECT_TRUE(rd.NeedsBufferUpdate());
}

// Stored render data that breaks its own ranges is refused at every read: batching and drawing
// would read outside the vertex data.
TEST_F(SpriteTest, ReadRenderDataOutsideItsRangesLogsAndClearsTheSubMeshes)
{
    struct Case
    {
        const char* what;
        void (*corrupt)(SharedMeshData& mesh);
        bool valid;
    };
    // Each broken case oversteps by the smallest amount. The intact quad has 4 vertices and 6
    // two-byte indices, so index 4, a count of 7 or 5, a thirteenth byte, or a first byte of 1 is
    // just enough to be refused.
    const Case cases[] = {
        { "intact", [](SharedMeshData&) {}, true },
        { "odd index bytes", [](SharedMeshData& m) { m.m_IndexBuffer.push_back(0); }, false },
        { "index past the vertices", [](SharedMeshData& m) { m.GetIndexData()[5] = 4; }, false },
        { "submesh past the indices", [](SharedMeshData& m) { m.m_SubMeshes[0].indexCount = 7; }, false },
        { "submesh past the vertices", [](SharedMeshData& m) { m.m_SubMeshes[0].vertexCount = 5; }, false },
        { "odd first byte", [](SharedMeshData& m) { m.m_SubMeshes[0].firstByte = 1; }, false },
    };
    std::unique_ptr<TypeTree> tree(MakeDefaultsTypeTree(Sprite::GetTypeStatic()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new source for each case keeps one corruption from carrying over into the next.
        Sprite& source = *Make(Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100);
        source.SetName("Broken");
        c.corrupt(source.GetRenderData().GetWritableMesh());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(source, bytes, 0));
        // The streamed reader and the name-checked one (over the class's own tree).
        for (int reader : { 0, 2 })
        {
            SCOPED_TRACE(reader);
            Sprite* read = Object::Produce<Sprite>();
            m_Made.push_back(read);
            LogCapture log;
            ReadObjectWithFuzzedReaderOf4(*read, *tree, bytes, reader);
            EXPECT_EQ(log.Contains("Incomplete mesh data in Sprite 'Broken'"), !c.valid);
            // Refusal empties the submesh list, which leaves nothing to draw; intact data keeps
            // its single submesh.
            EXPECT_EQ(read->GetRenderData().GetMesh().m_SubMeshes.size(), c.valid ? 1u : 0u);
            EXPECT_TRUE(read->GetRenderData().NeedsBufferUpdate());
        }
    }
}

TEST_F(SpriteTest, AGlobalTextureLimitChangeMarksEveryLiveSprite)
{
    Sprite& a = *Make(Rectf(0, 0, 8, 8), Vector2f(0, 0), 8);
    Sprite& b = *Make(Rectf(0, 0, 8, 8), Vector2f(0, 0), 8);
    a.PrepareRenderData();
    b.PrepareRenderData();
    ASSERT_TRUE(a.IsRenderDataReady() && b.IsRenderDataReady());
    const int32_t limit = Texture::GetMasterTextureLimit();
    Texture::SetMasterTextureLimit(limit + 1, true);
    // EXPECT rather than ASSERT, because returning here would skip restoring the limit, which is
    // global and would affect later tests.
    EXPECT_FALSE(a.IsRenderDataReady());
    EXPECT_FALSE(b.IsRenderDataReady());
    Texture::SetMasterTextureLimit(limit, true);
}

TEST_F(SpriteTest, PolygonPhysicsShapeIsTheMeshBoundary)
{
    dynamic_array<Polygon2D> square;
    square.resize(1);
    // Points are in pixels relative to the middle of the 16 x 16 rectangle. At 16 pixels per unit,
    // 8 becomes 0.5.
    square[0] = { Vector2f(-8, -8), Vector2f(8, -8), Vector2f(8, 8), Vector2f(-8, 8) };
    Sprite* s = Object::Produce<Sprite>();
    m_Made.push_back(s);
    // Calls Initialize directly because Make always passes a null polygon.
    s->Initialize(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 0, 1, Vector4f(0, 0, 0, 0), true, 16, -1.0f, &square);
    dynamic_array<Polygon2D> outline;
    s->GetPhysicsShapeOutlines(200, true, outline, 0, 0.25f);
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(outline[0].size(), 4u);
    for (const Vector2f& p : outline[0])
    {
        // Absolute values accept the corners in any starting position and winding.
        EXPECT_NEAR(std::fabs(p.x), 0.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.y), 0.5f, 1e-5f);
    }
    // Chained: each point shares one axis with the next.
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector2f& p = outline[0][i];
        // The modulo also checks the closing edge from point 3 back to point 0. A crossed order
        // would put opposite corners next to each other, and those differ on both axes.
        const Vector2f& q = outline[0][(i + 1) % 4];
        EXPECT_TRUE(std::fabs(p.x - q.x) < 1e-5f || std::fabs(p.y - q.y) < 1e-5f);
    }
}
} // namespace sprite_tests
