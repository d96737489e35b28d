// Drawing with a GUI style on a recording device: the state a control shows (hot, hovered,
// toggled, a state without a background showing the normal one), the background nine-sliced by
// the border and grown by the overflow, tinted, under a y-down pixel projection of the screen.
#include "Runtime/IMGUI/GUIStyleDraw.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/TextRendering/Testing/TextElementTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

static const bool s_GUIStyleDrawTestsClasses = (guitest::RegisterGUITestClasses(), renderlooptest::RegisterRenderLoopTestClasses(),
                                                AddClassRegistrationFunction(&RegisterTextRenderingClasses), true);

namespace guistyledrawtests
{
std::vector<GUITextureVertex> DrawnStyleVertices(guitest::GUIScene& scene)
{
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *scene.device.VBO().chunks.back();
    std::vector<GUITextureVertex> out(static_cast<size_t>(chunk.committedVertices));
    std::memcpy(out.data(), chunk.vertices.data(), out.size() * sizeof(GUITextureVertex));
    return out;
}
// The text mesh the style drew for the text, its vertices through the last pass's view.
std::vector<Vector3f> DrawnText(guitest::GUIScene& scene, Font* font, const std::u16string& text, int32_t alignment)
{
    TextMeshCacheSettings settings;
    settings.anchor = alignment;
    settings.alignment = alignment % 3;
    settings.richText = true;
    settings.pixelCorrect = true;
    Mesh* mesh = TextMeshCache::GetTextMesh(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), font, settings)->GetMesh();
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    mesh->GetVertices(vertices);
    std::vector<Vector3f> out;
    for (const Vector3f& v : vertices)
        out.push_back(scene.device.applied.back().view.MultiplyPoint3(v));
    return out;
}
} // namespace guistyledrawtests

using namespace guistyledrawtests;

TEST(GUIStyleDraw, TheControlsStateChoosesTheBackgroundAndAMissingOneFallsBackToNormal)
{
    GUIStyleValue style;
    style.states[1].background = 11; // hover
    style.states[2].background = 12; // active
    style.states[4].background = 14; // on normal
    const Rectf r(10, 10, 50, 20);
    const Vector2f inside(20, 15), outside(80, 15);
    const struct
    {
        const char* name;
        Vector2f mouse;
        int32_t id, hot;
        bool on;
        int32_t state;
    } cases[] = {
        { "idle", outside, 5, 0, false, 0 },
        { "hovered", inside, 5, 0, false, 1 },
        { "held and over", inside, 5, 5, false, 2 },
        { "held elsewhere", outside, 5, 5, false, 0 },
        { "over while another holds", inside, 5, 9, false, 0 },
        { "no ID is never held", inside, 0, 0, false, 1 },
        { "on, hovered: no on-hover background", inside, 5, 0, true, 4 },
        { "on, idle", outside, 5, 0, true, 4 },
        { "right edge outside", Vector2f(60, 15), 5, 0, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state, GetGUIStyleStateIndex(style, GetGUIStyleDrawFlags(r, c.mouse, c.id, c.hot, c.on)));
    }
}

TEST(GUIStyleDraw, TheBackgroundIsNineSlicedByTheBorderGrownByTheOverflowAndTinted)
{
    guitest::GUIScene scene;
    Texture2D* normal = scene.MakeTexture(64, 64);
    Texture2D* hover = scene.MakeTexture(32, 32);
    GUIStyleValue style;
    style.states[0].background = normal->GetInstanceID();
    style.states[1].background = hover->GetInstanceID();
    style.border = RectOffsetValue{ 4, 4, 4, 4 };
    style.overflow = RectOffsetValue{ 1, 2, 3, 4 };
    const struct
    {
        const char* name;
        bool hover;
        float firstInnerU; // one border over the texture's width
    } cases[] = {
        { "normal", false, 4.0f / 64.0f },
        { "hovered", true, 4.0f / 32.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIStyleDrawFlags flags;
        flags.isHover = c.hover;
        DrawGUIStyle(style, Rectf(10, 20, 100, 50), GUIContentView(), flags, ColorRGBA(1, 0.5f, 0, 1), ColorRGBA(1, 1, 1, 1));
        const std::vector<GUITextureVertex> v = DrawnStyleVertices(scene);
        ASSERT_EQ(16u, v.size());
        // Rows from the bottom: the first vertex is the grown rectangle's lower left.
        EXPECT_EQ(9.0f, v[0].x);
        EXPECT_EQ(74.0f, v[0].y);
        EXPECT_EQ(13.0f, v[1].x);
        EXPECT_EQ(112.0f, v[15].x);
        EXPECT_EQ(17.0f, v[15].y);
        EXPECT_FLOAT_EQ(c.firstInnerU, v[1].u);
        EXPECT_EQ(Color32(255, 128, 0, 255), v[0].color);
    }
    const size_t chunks = scene.device.VBO().chunks.size();
    GUIStyleValue bare;
    DrawGUIStyle(bare, Rectf(0, 0, 10, 10), GUIContentView(), GUIStyleDrawFlags(), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(chunks, scene.device.VBO().chunks.size()) << "no background, no draw";
}

TEST(GUIStyleDraw, ThePixelProjectionPutsTheOriginTopLeftForTheScopeOnly)
{
    guitest::GUIScene scene;
    Matrix4x4f before = scene.device.GetProjectionMatrix();
    {
        GUIPixelProjectionScope projection;
        const Matrix4x4f& p = scene.device.GetProjectionMatrix();
        const Vector3f topLeft = p.MultiplyPoint3(Vector3f(0, 0, 0));
        const Vector3f bottomRight = p.MultiplyPoint3(Vector3f(800, 600, 0));
        EXPECT_NEAR(-1.0f, topLeft.x, 1e-5f);
        EXPECT_NEAR(1.0f, topLeft.y, 1e-5f);
        EXPECT_NEAR(1.0f, bottomRight.x, 1e-5f);
        EXPECT_NEAR(-1.0f, bottomRight.y, 1e-5f);
    }
    const Matrix4x4f& after = scene.device.GetProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before.m_Data[i], after.m_Data[i]);
}

// The content's text sits in the rectangle less the padding, where the alignment puts it.
TEST(GUIStyleDraw, TheTextIsPlacedInThePaddedRectangleByTheAlignment)
{
    const struct
    {
        const char* name;
        int32_t alignment;
    } cases[] = { { "upper left", 0 }, { "middle centre", 4 }, { "lower right", 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        guitest::GUIScene scene;
        Font* font = textelementtest::MakeStaticFont(scene);
        GUIStyleValue style;
        style.font = font->GetInstanceID();
        style.alignment = c.alignment;
        style.padding = RectOffsetValue{ 10, 20, 5, 15 };
        const std::u16string text = u"ab";
        GUIContentView content;
        content.text = reinterpret_cast<const uint16_t*>(text.data());
        content.length = int32_t(text.size());
        const Rectf position(100, 50, 200, 80); // padded: x 110..280, y 55..115
        {
            GUIPixelProjectionScope projection;
            DrawGUIStyle(style, position, content, GUIStyleDrawFlags(), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1));
        }
        ASSERT_EQ(1u, scene.device.applied.size());
        EXPECT_EQ("text", scene.device.applied[0].pass);
        const std::vector<Vector3f> drawn = DrawnText(scene, font, text, c.alignment);
        ASSERT_FALSE(drawn.empty());
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const Vector3f& p : drawn)
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_GE(minX, 110.0f);
        EXPECT_LE(maxX, 280.0f);
        EXPECT_GE(minY, 55.0f);
        EXPECT_LE(maxY, 115.0f);
        const int32_t column = c.alignment % 3, row = c.alignment / 3;
        if (column == 0)
        {
            EXPECT_NEAR(110.0f, minX, 2.0f);
        }
        if (column == 1)
        {
            EXPECT_NEAR(195.0f, (minX + maxX) / 2, 2.0f);
        }
        if (column == 2)
        {
            EXPECT_NEAR(280.0f, maxX, 2.0f);
        }
        if (row == 0)
        {
            EXPECT_LT(minY, 70.0f) << "near the top";
        }
        if (row == 2)
        {
            EXPECT_GT(maxY, 100.0f) << "near the bottom";
        }
    }
}
