// The screen-space texture draw: passes of a caller's material (all, one, one too many), the
// source rectangle and borders in texture coordinates, the snapped rectangle with the picture's
// top at its y, and the caller's material keeping the texture.
#include "Runtime/GUIElements/DrawGUITexture.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The comma expression registers the classes during static initialisation, before a test body can
// create objects of them; the bool only gives the call a place to run.
static const bool s_DrawGUITextureTestsClasses = (guitest::RegisterGUITestClasses(), true);

namespace drawguitexturetests
{
// Copies the vertices of the newest chunk out of its raw storage. Needs at least one recorded
// chunk, as back() on an empty list is undefined, and takes its length from the committed count,
// so a wrong count passed to ReleaseChunk shows up in the size checks.
std::vector<GUITextureVertex> LastVertices(guitest::GUIScene& scene)
{
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *scene.device.VBO().chunks.back();
    std::vector<GUITextureVertex> out(static_cast<size_t>(chunk.committedVertices));
    std::memcpy(out.data(), chunk.vertices.data(), out.size() * sizeof(GUITextureVertex));
    return out;
}

// Names of the applied passes in the order the device saw them, so a comparison checks the order
// as well as the choice.
std::vector<std::string> AppliedPasses(const guitest::GUIScene& scene)
{
    std::vector<std::string> out;
    for (const guitest::GUIDevice::Applied& a : scene.device.applied)
        out.push_back(a.pass);
    return out;
}
} // namespace drawguitexturetests

using namespace drawguitexturetests;

TEST(DrawGUITexture, PassesOfTheCallersMaterial)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> passes;
        int32_t pass;
        std::vector<std::string> drawn;
        const char* error;
    };
    // The last case asks for index 1 of a material whose only pass is index 0: an error is logged
    // and no pass is applied.
    const Case cases[] = {
        { "all passes in order", { "p0", "p1" }, -1, { "p0", "p1" }, nullptr },
        { "one pass", { "p0", "p1" }, 1, { "p1" }, nullptr },
        { "a pass past the last", { "p0" }, 1, {}, "Invalid pass number (1) for Graphics.DrawTexture. Material=Test/Two, npasses=1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene per case starts with empty records, so passes and draws of an earlier case
        // cannot be counted here.
        guitest::GUIScene scene;
        Material* material = scene.shaders.MakeMaterial(guitest::MakeNamedPassShader(scene.shaders, "Test/Two", c.passes));
        // Made after the scene and the material, so messages from creating those do not reach the
        // empty-log check below.
        LogCapture log;
        DrawGUITexture(Rectf(0, 0, 10, 10), scene.MakeTexture(4, 4), Color32(255, 255, 255, 255), material, c.pass);
        EXPECT_EQ(c.drawn, AppliedPasses(scene));
        // Each applied pass must lead to exactly one draw call.
        EXPECT_EQ(c.drawn.size(), scene.device.VBO().draws.size());
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error));
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

// Four vertices without borders: the row at the rectangle's y takes the top of the source
// rectangle; the rectangle snaps to pixels.
TEST(DrawGUITexture, ASourceRectangleAndASnappedScreenRectangle)
{
    guitest::GUIScene scene;
    Texture2D* texture = scene.MakeTexture(64, 64);
    DrawGUITexture(Rectf(10.5f, 20.5f, 100, 50), texture, Rectf(0.5f, 0, 0.5f, 1), 0, 0, 0, 0, Color32(1, 2, 3, 4), 1.0f, nullptr, -1);
    const std::vector<GUITextureVertex> v = LastVertices(scene);
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ((std::vector<uint16_t>{ 0, 2, 1, 1, 2, 3 }), scene.device.VBO().chunks.back()->indices);
    struct Expected
    {
        float x, y, u, v;
    };
    // Halves round up here: 10.5 and 110.5 become 11 and 111, 20.5 and 70.5 become 21 and 71. The
    // source starts at u 0.5 and is 0.5 wide, so u runs from 0.5 to 1. The larger y comes first,
    // paired with v 0.
    const Expected expected[4] = { { 11, 71, 0.5f, 0 }, { 111, 71, 1, 0 }, { 11, 21, 0.5f, 1 }, { 111, 21, 1, 1 } };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].x, v[size_t(i)].x);
        EXPECT_EQ(expected[i].y, v[size_t(i)].y);
        EXPECT_EQ(expected[i].u, v[size_t(i)].u);
        EXPECT_EQ(expected[i].v, v[size_t(i)].v);
        EXPECT_EQ(Color32(1, 2, 3, 4), v[size_t(i)].color);
    }
    EXPECT_EQ(std::vector<std::string>{ "gui" }, AppliedPasses(scene)) << "the shared GUI-texture material";
}

// Borders of 10 on a 100 x 100 texture at border scale 1: inner lines at 0.1 and 0.9, rows from
// the picture's bottom (the larger y) upwards.
TEST(DrawGUITexture, BordersTakeTheirTexelsFromEachEdge)
{
    guitest::GUIScene scene;
    Texture2D* texture = scene.MakeTexture(100, 100);
    DrawGUITexture(Rectf(0, 0, 200, 100), texture, 10, 10, 10, 10, Color32(255, 255, 255, 255));
    const std::vector<GUITextureVertex> v = LastVertices(scene);
    ASSERT_EQ(16u, v.size());
    EXPECT_EQ(54u, scene.device.VBO().chunks.back()->indices.size());
    // The inner columns lie 10 in from each side of the 200-wide rectangle, 0 + 10 and 200 - 10,
    // so only the middle slice stretches.
    const float xs[4] = { 0, 10, 190, 200 };
    const float ys[4] = { 100, 90, 10, 0 };
    // One table serves u and v because the texture is square and the borders are equal. The inner
    // values come from float products such as 10 * 0.01, hence the tolerant comparison below;
    // positions are whole numbers and compare exactly.
    const float uvs[4] = { 0, 0.1f, 0.9f, 1 };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUITextureVertex& vertex = v[size_t(row * 4 + column)];
            EXPECT_EQ(xs[column], vertex.x);
            EXPECT_EQ(ys[row], vertex.y);
            EXPECT_FLOAT_EQ(uvs[column], vertex.u);
            EXPECT_FLOAT_EQ(uvs[row], vertex.v);
        }
}

TEST(DrawGUITexture, ACallersMaterialKeepsTheTextureAndANullTextureDrawsNothing)
{
    guitest::GUIScene scene;
    Material* material = scene.shaders.MakeMaterial(guitest::MakeNamedPassShader(scene.shaders, "Test/Keep", { "keep" }));
    Texture2D* texture = scene.MakeTexture(8, 8);
    DrawGUITexture(Rectf(0, 0, 10, 10), texture, Color32(255, 255, 255, 255), material);
    const ShaderPropertySheet& sheet = material->GetProperties();
    const int index = sheet.FindPropertyIndex(FastPropertyName::IndexOf("_MainTex"), kShaderPropTexture);
    // Stops the test when the property is missing, before the negative index is used to read the
    // sheet.
    ASSERT_GE(index, 0);
    EXPECT_EQ(texture->GetTextureID(), sheet.GetTextureValue(index).binding.textureID);

    LogCapture log;
    // The count is taken after the first draw, so an equal count later proves that the null
    // texture returned before a chunk was requested.
    const size_t chunks = scene.device.VBO().chunks.size();
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, Color32(255, 255, 255, 255), material);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
    EXPECT_EQ(chunks, scene.device.VBO().chunks.size());
}
