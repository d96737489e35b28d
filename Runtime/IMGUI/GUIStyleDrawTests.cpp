// Drawing with a GUI style on a recording device: the state a control shows (hot, hovered,
// toggled, a state without a background showing the normal one), the background nine-sliced by
// the border and grown by the overflow, tinted, under a y-down pixel projection of the screen.
#include "Runtime/IMGUI/GUIStyleDraw.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/Mono/GUIStyleTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

static const bool s_GUIStyleDrawTestsClasses = (guitest::RegisterGUITestClasses(), true);

namespace guistyledrawtests
{
std::vector<GUITextureVertex> DrawnStyleVertices(guitest::GUIScene& scene)
{
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *scene.device.VBO().chunks.back();
    std::vector<GUITextureVertex> out(static_cast<size_t>(chunk.committedVertices));
    std::memcpy(out.data(), chunk.vertices.data(), out.size() * sizeof(GUITextureVertex));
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
