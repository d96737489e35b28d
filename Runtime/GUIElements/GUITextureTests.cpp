// The GUI texture: its rectangle on an 800 x 600 camera from transform and inset, the snapping
// of edges to pixels, the nine-slice vertices and indices, the re-check of mip-mapped textures
// after a mip limit change, the scale that undoes a device's padding, and the stored form.
#include "Runtime/GUIElements/GUITexture.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

static const bool s_GUITextureTestsClasses = (guitest::RegisterGUITestClasses(), true);

namespace guitexturetests
{
std::vector<GUITextureVertex> Vertices(const gfxtest::ChunkRecordingVBO::Chunk& chunk)
{
    std::vector<GUITextureVertex> out(chunk.vertices.size() / sizeof(GUITextureVertex));
    std::memcpy(out.data(), chunk.vertices.data(), out.size() * sizeof(GUITextureVertex));
    return out;
}

// _MainTex's scale and offset in the sheet, or nothing when it has no such texture.
std::vector<float> MainTexST(const ShaderPropertySheet& sheet)
{
    const int index = sheet.FindPropertyIndex(FastPropertyName::IndexOf("_MainTex"), kShaderPropTexture);
    const float* st = index >= 0 ? sheet.GetTextureCompanion(index, 0) : nullptr;
    return st != nullptr ? std::vector<float>(st, st + 4) : std::vector<float>();
}

std::vector<uint16_t> NineSliceIndices()
{
    std::vector<uint16_t> out;
    for (uint16_t a : { 0, 1, 2, 4, 5, 6, 8, 9, 10 })
        for (uint16_t k : { 0, 4, 1, 1, 4, 5 })
            out.push_back(static_cast<uint16_t>(a + k));
    return out;
}
} // namespace guitexturetests

using namespace guitexturetests;

// The screen rectangle from position, lossy scale and inset, and the drawn corners after
// snapping, on an 800 x 600 camera.
TEST(GUITexture, TheRectangleComesFromTheTransformAndTheInsetAndSnapsToPixels)
{
    struct Case
    {
        const char* name;
        int32_t texW, texH;
        Vector3f position, scale;
        Rectf inset;
        Rectf rect;
        float x0, y0, x3, y3;
    };
    const Case cases[] = {
        { "defaults fill the camera", 64, 64, { 0.5f, 0.5f, 0 }, { 1, 1, 1 }, { 0, 0, 0, 0 }, { 0, 0, 800, 600 }, 0, 0, 800, 600 },
        { "a 64-pixel inset at the centre", 64, 64, { 0.5f, 0.5f, 0 }, { 0, 0, 0 }, { -32, -32, 64, 64 }, { 368, 268, 64, 64 }, 368, 268, 432, 332 },
        { "the inset regardless of the texture", 300, 20, { 0.5f, 0.5f, 0 }, { 0, 0, 0 }, { -32, -32, 64, 64 }, { 368, 268, 64, 64 }, 368, 268, 432, 332 },
        { "z plays no part", 64, 64, { 0.25f, 0.75f, 40 }, { 0.5f, 0.5f, 1 }, { 0, 0, 0, 0 }, { 0, 300, 400, 300 }, 0, 300, 400, 600 },
        { "halves round up, negative halves towards zero", 8, 8, { 0, 0, 0 }, { 0, 0, 0 }, { 10.5f, -10.5f, 20, 0.3f }, { 10.5f, -10.5f, 20, 0.3f }, 11, -10, 31, -10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        guitest::GUIScene scene;
        GUILayer& layer = scene.MakeLayer();
        GUITexture& element = scene.MakeElement(scene.MakeTexture(c.texW, c.texH), c.position, c.scale);
        element.SetPixelInset(c.inset);
        const Rectf rect = element.GetScreenRect(scene.CameraOf(layer).GetPixelRect());
        EXPECT_FLOAT_EQ(c.rect.x, rect.x);
        EXPECT_FLOAT_EQ(c.rect.y, rect.y);
        EXPECT_FLOAT_EQ(c.rect.width, rect.width);
        EXPECT_NEAR(c.rect.height, rect.height, 1e-5f);
        scene.Render(layer);
        ASSERT_EQ(1u, scene.device.VBO().chunks.size());
        const std::vector<GUITextureVertex> v = Vertices(*scene.device.VBO().chunks[0]);
        ASSERT_EQ(16u, v.size());
        EXPECT_EQ(c.x0, v[0].x);
        EXPECT_EQ(c.y0, v[0].y);
        EXPECT_EQ(c.x3, v[15].x);
        EXPECT_EQ(c.y3, v[15].y);
        // The default tint 0.5 in every vertex.
        EXPECT_EQ(Color32(128, 128, 128, 128), v[5].color);
    }
}

TEST(GUITexture, CoordinatesRoundHalvesUpward)
{
    const float cases[][2] = { { 10.5f, 11 }, { -10.5f, -10 }, { -10.2f, -10 }, { -10.7f, -11 }, { 0.49f, 0 }, { -0.5f, 0 }, { -0.51f, -1 }, { 2.5f, 3 }, { -1.5f, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], RoundGUICoordinate(c[0])) << c[0];
}

// Borders of 8 on a 32 x 32 texture: the corners take 0..0.25 and 0.75..1 of the texture and stay
// 8 pixels wide whatever the rectangle; sixteen vertices, the nine quads' indices, one draw of
// the whole chunk per pass.
TEST(GUITexture, BordersKeepTheirPixelsAndTheirPartOfTheTexture)
{
    const Rectf insets[] = { Rectf(10, 20, 100, 50), Rectf(-5, 0, 300, 200) };
    for (const Rectf& inset : insets)
    {
        SCOPED_TRACE(inset.width);
        guitest::GUIScene scene({ "first", "second" });
        GUILayer& layer = scene.MakeLayer();
        GUITexture& element = scene.MakeElement(scene.MakeTexture(32, 32), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        element.SetPixelInset(inset);
        element.SetBorders(8, 8, 8, 8);
        element.SetColor(ColorRGBA(1, 0.25f, 2, -1));
        scene.Render(layer);
        ASSERT_EQ(1u, scene.device.VBO().chunks.size());
        const gfxtest::ChunkRecordingVBO::Chunk& chunk = *scene.device.VBO().chunks[0];
        EXPECT_EQ(24u, chunk.stride);
        EXPECT_EQ(16, chunk.committedVertices);
        EXPECT_EQ(54, chunk.committedIndices);
        EXPECT_EQ(uint32_t(kPrimitiveTriangles), chunk.topology);
        EXPECT_EQ(NineSliceIndices(), chunk.indices);
        const std::vector<GUITextureVertex> v = Vertices(chunk);
        const float xs[4] = { inset.x, inset.x + 8, inset.x + inset.width - 8, inset.x + inset.width };
        const float ys[4] = { inset.y, inset.y + 8, inset.y + inset.height - 8, inset.y + inset.height };
        const float uvs[4] = { 0, 0.25f, 0.75f, 1 };
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                const GUITextureVertex& vertex = v[static_cast<size_t>(row * 4 + column)];
                EXPECT_EQ(xs[column], vertex.x);
                EXPECT_EQ(ys[row], vertex.y);
                EXPECT_EQ(0.0f, vertex.z);
                EXPECT_EQ(uvs[column], vertex.u);
                EXPECT_EQ(uvs[row], vertex.v);
                EXPECT_EQ(Color32(255, 64, 255, 0), vertex.color) << "clamped, times 255, plus a half";
            }
        // Each pass of the shader draws the chunk with the element's own sheet.
        ASSERT_EQ(2u, scene.device.applied.size());
        EXPECT_EQ("first", scene.device.applied[0].pass);
        EXPECT_EQ("second", scene.device.applied[1].pass);
        EXPECT_EQ(element.GetPropertySheet(), scene.device.applied[0].sheet);
        ASSERT_EQ(2u, scene.device.VBO().draws.size());
        for (const gfxtest::ChunkRecordingVBO::Draw& d : scene.device.VBO().draws)
        {
            EXPECT_EQ(kGUITextureChannels, d.channelsSupplied);
            ASSERT_EQ(1u, d.ranges.size());
            EXPECT_EQ(16u, d.ranges[0].vertexCount);
            EXPECT_EQ(54u, d.ranges[0].indexCount);
        }
    }
}

// A new quality mip limit is seen at the next render of a mip-mapped texture's element, whose
// sheet then takes the scale of the smaller mip (101 x 61 padded to 128 x 64: 101 / 128 at limit
// 0, 50 / 64 at limit 1); a texture of one mip level keeps its scale.
TEST(GUITexture, AMipLimitChangeReChecksOnlyMipMappedTexturesAtTheirNextRender)
{
    guitest::GUIScene scene;
    GetGraphicsCapabilities().gl.npotSupport = 0;
    GUILayer& layer = scene.MakeLayer();
    GUITexture& mipped = scene.MakeElement(scene.MakeTexture(101, 61, true));
    GUITexture& single = scene.MakeElement(scene.MakeTexture(101, 61, false));
    scene.Render(layer);
    const std::vector<float> atZero = { 101.0f / 128.0f, 61.0f / 64.0f, 0, 0 };
    EXPECT_EQ(atZero, MainTexST(*mipped.GetPropertySheet()));
    EXPECT_EQ(atZero, MainTexST(*single.GetPropertySheet()));
    const int32_t saved = Texture::GetMasterTextureLimit();
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_EQ(0, mipped.GetCachedTextureMipLimit()) << "not before the render";
    EXPECT_EQ(atZero, MainTexST(*mipped.GetPropertySheet()));
    scene.Render(layer);
    EXPECT_EQ(1, mipped.GetCachedTextureMipLimit());
    EXPECT_EQ((std::vector<float>{ 50.0f / 64.0f, 30.0f / 32.0f, 0, 0 }), MainTexST(*mipped.GetPropertySheet()));
    EXPECT_EQ(0, single.GetCachedTextureMipLimit());
    EXPECT_EQ(atZero, MainTexST(*single.GetPropertySheet()));
    Texture::SetMasterTextureLimit(saved, false);
}

// The _MainTex scale undoes the device's padding only for a 2D texture of a non-power-of-two
// size that cannot be sampled as such and is not of usage mode 6.
TEST(GUITexture, APaddedNonPowerOfTwoTextureIsSampledAtItsDataSize)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        int npotSupport;
        int32_t usageMode;
        float scaleX, scaleY;
    };
    const Case cases[] = {
        { "100 x 60 padded to 128 x 64", 100, 60, 0, 0, 0.78125f, 0.9375f },
        { "a device that samples any size", 100, 60, 2, 0, 1, 1 },
        { "powers of two", 64, 32, 0, 0, 1, 1 },
        { "usage mode 6", 100, 60, 0, 6, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        guitest::GUIScene scene;
        GetGraphicsCapabilities().gl.npotSupport = c.npotSupport;
        Texture2D* texture = scene.MakeTexture(c.width, c.height);
        texture->SetUsageMode(c.usageMode);
        GUITexture& element = scene.MakeElement(texture);
        ASSERT_NE(nullptr, element.GetPropertySheet());
        EXPECT_EQ((std::vector<float>{ c.scaleX, c.scaleY, 0, 0 }), MainTexST(*element.GetPropertySheet()));
    }
}

// Without a texture nothing is drawn and no sheet is made; a texture set later gets one.
TEST(GUITexture, WithoutATextureNothingIsDrawn)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    GUITexture& element = scene.MakeElement(nullptr);
    scene.Render(layer);
    EXPECT_TRUE(scene.device.VBO().chunks.empty());
    EXPECT_EQ(nullptr, element.GetPropertySheet());
    element.SetTexture(scene.MakeTexture(4, 4));
    EXPECT_NE(nullptr, element.GetPropertySheet());
    scene.Render(layer);
    EXPECT_EQ(1u, scene.device.VBO().chunks.size());
    // An exhausted dynamic buffer skips the element without a message.
    scene.device.VBO().refuse = true;
    scene.device.applied.clear();
    LogCapture log;
    scene.Render(layer);
    EXPECT_TRUE(scene.device.applied.empty());
    EXPECT_TRUE(log.Entries().empty());
}

// The stored fields after the behaviour's, in order with their types, and a streamed copy.
TEST(GUITexture, StoresTextureColourInsetAndBordersInOrder)
{
    guitest::GUIScene scene;
    Texture2D* texture = scene.MakeTexture(4, 4);
    GUITexture& element = scene.MakeElement(texture);
    element.SetColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    element.SetPixelInset(Rectf(1, 2, 3, 4));
    element.SetBorders(5, 6, 7, 8);

    TypeTree tree;
    GenerateTypeTree(element, tree, 0);
    EXPECT_STREQ("Base", tree.Root().Name());
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(std::string(it.Name()) + " " + it.Type());
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Enabled UInt8", "m_Texture PPtr<Texture>", "m_Color ColorRGBA",
                                         "m_PixelInset Rectf", "m_LeftBorder int", "m_RightBorder int", "m_TopBorder int", "m_BottomBorder int" }),
              fields);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(element, bytes, 0));
    GUITexture& copy = scene.MakeElement(nullptr);
    ASSERT_TRUE(ReadObjectFromVector(copy, bytes, 0));
    EXPECT_EQ(texture, copy.GetTexture());
    EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), copy.GetColor());
    EXPECT_EQ(Rectf(1, 2, 3, 4), copy.GetPixelInset());
    EXPECT_EQ(5, copy.GetLeftBorder());
    EXPECT_EQ(6, copy.GetRightBorder());
    EXPECT_EQ(7, copy.GetTopBorder());
    EXPECT_EQ(8, copy.GetBottomBorder());

    copy.ResetToDefaults();
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), copy.GetColor());
    EXPECT_EQ(0, copy.GetLeftBorder());
    EXPECT_EQ(Rectf(0, 0, 0, 0), copy.GetPixelInset());
    EXPECT_EQ(texture, copy.GetTexture()) << "the texture is left as it is";
}
