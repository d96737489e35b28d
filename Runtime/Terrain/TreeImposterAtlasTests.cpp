// The imposter atlas: its column layout, when it is drawn again and into which texture, the
// billboard quads cut from it, the leaves' far-side-first order, the billboard shader values,
// and on the GLES device the background a prototype without imposter materials leaves.
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Terrain/Testing/TreeTestSupport.h"
#include "Runtime/Terrain/TreeRenderSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace treeimposteratlastests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

constexpr float kDegree = 3.14159265f / 180.0f;

// The counting device as the main device for the scope.
struct CountingDeviceScope
{
    gfxtest::CountingGfxDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    CountingDeviceScope() { SetMainGfxDevice(&device); }
    ~CountingDeviceScope() { gfxtest::GiveBackMainDevice(&device, previous); }
};

void Turn(Camera& camera, float pitchDegrees, float yawDegrees)
{
    camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(pitchDegrees, yawDegrees, 0));
}

} // namespace treeimposteratlastests

using namespace treeimposteratlastests;

TEST(TreeImposterAtlas, ColumnsFollowTheAspects)
{
    struct Case
    {
        const char* name;
        std::vector<float> aspects;
        int32_t width;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "aspects 0.5 and 2: total 386 is not nearer 256 than 512", { 0.5f, 2.0f }, 512 },
        { "total 300", { 1.0f, 42.0f / 256.0f }, 256 },
        { "total 5,000 is held at 2048",
          { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 116.0f / 256.0f },
          2048 },
        { "a NaN aspect counts as 1", { nan }, 256 },
        { "no prototypes", {}, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<Rectf> slots(kMemTempAlloc);
        EXPECT_EQ(c.width, LayoutTreeImposterSlots(c.aspects.data(), c.aspects.size(), slots));
        EXPECT_EQ(c.aspects.size(), slots.size());
        for (const Rectf& slot : slots)
        {
            EXPECT_EQ(0.0f, slot.y);
            EXPECT_EQ(1.0f, slot.height);
        }
    }
    dynamic_array<Rectf> slots(kMemTempAlloc);
    const float aspects[2] = { 0.5f, 2.0f };
    LayoutTreeImposterSlots(aspects, 2, slots);
    EXPECT_FLOAT_EQ(1.0f / 512.0f, slots[0].x);
    EXPECT_FLOAT_EQ(128.0f / 386.0f - 2.0f / 512.0f, slots[0].width);
    EXPECT_FLOAT_EQ(128.0f / 386.0f + 1.0f / 512.0f, slots[1].x);
    EXPECT_FLOAT_EQ(256.0f / 386.0f - 2.0f / 512.0f, slots[1].width);
}

// Drawn once at the start, again only after a turn of 0.1 degrees or more; after 16 still
// frames once more into the mip-mapped texture, which serves until the next turn.
TEST(TreeImposterAtlas, DrawnAgainOnlyAfterATurnAndOnceIntoMipMapsWhenStill)
{
    TreeSetFixture f;
    CountingDeviceScope gpu;
    TreeImposterAtlas atlas(f.Trees());
    ASSERT_NE(nullptr, atlas.GetCamera());
    EXPECT_EQ(std::string("Imposter Camera"), atlas.GetCamera()->GetGameObject().GetName());
    EXPECT_EQ(uint32_t(kHideAndDontSave), atlas.GetCamera()->GetGameObject().GetHideFlags());
    EXPECT_FALSE(atlas.GetCamera()->GetEnabled());
    EXPECT_TRUE(atlas.GetCamera()->GetOrthographic());
    EXPECT_EQ(ColorRGBA(0.2f, 0.2f, 0.2f, 0.0f), atlas.GetCamera()->GetBackgroundColor());
    ASSERT_TRUE(atlas.GetPlainTexture()->IsCreated());
    EXPECT_EQ(std::string("Tree Imposter Texture"), atlas.GetMipMappedTexture()->GetName());
    EXPECT_EQ(256, atlas.GetPlainTexture()->GetDataHeight());
    EXPECT_EQ(256, atlas.GetPlainTexture()->GetDataWidth());
    EXPECT_TRUE(atlas.GetMipMappedTexture()->GetUseMipMap());
    EXPECT_FALSE(atlas.GetPlainTexture()->GetUseMipMap());
    EXPECT_TRUE(atlas.IsUsingMipMaps());

    struct Step
    {
        const char* name;
        float pitch;
        int frames; // updates of this step
        int draws;  // of them all
        bool switched; // the last update's result
        bool mipMaps;
    };
    const Step steps[] = {
        { "the first update draws into the plain texture", 10, 1, 1, true, false },
        { "15 still frames", 10, 15, 0, false, false },
        { "a turn below 0.1 degrees is still", 10.05f, 1, 0, false, false },
        { "after 16 still frames: once into the mip-mapped texture", 10.05f, 1, 1, true, true },
        { "then still again", 10.05f, 3, 0, false, true },
        { "a turn of 0.2 degrees: the plain texture again", 10.25f, 1, 1, true, false },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        Turn(*f.camera, s.pitch, 90);
        const int before = gpu.device.Calls("Clear");
        bool switched = false;
        for (int i = 0; i < s.frames; ++i)
            switched = atlas.Update(*f.camera);
        EXPECT_EQ(s.draws, gpu.device.Calls("Clear") - before);
        EXPECT_EQ(s.switched, switched);
        EXPECT_EQ(s.mipMaps, atlas.IsUsingMipMaps());
        EXPECT_EQ(atlas.GetCurrentTexture(), atlas.GetCamera()->GetTargetTexture());
    }

    // The billboard values: the imposter camera's axes with the squash factor, the rendering
    // camera's position with the pitch term, the tree distance squared.
    ShaderPropertySheet sheet(kMemTempAlloc);
    atlas.SetBillboardCameraParameters(sheet, Vector3f(1, 2, 3), 400.0f);
    const TreeViewParameters view = ComputeTreeViewParameters(10.25f * kDegree);
    const std::vector<float> position = SheetVector(sheet, "_TreeBillboardCameraPos");
    ASSERT_EQ(4u, position.size());
    EXPECT_EQ(std::vector<float>({ 1, 2, 3 }), std::vector<float>(position.begin(), position.begin() + 3));
    EXPECT_NEAR(view.pitchTerm, position[3], 1e-5f);
    EXPECT_EQ(std::vector<float>({ 400, 0, 0, 0 }), SheetVector(sheet, "_TreeBillboardDistances"));
    const Matrix4x4f& m = atlas.GetCameraMatrix();
    EXPECT_EQ(std::vector<float>({ m[4], m[5], m[6], 0.1f }), SheetVector(sheet, "_TreeBillboardCameraUp"));
    EXPECT_EQ(std::vector<float>({ m[8], m[9], m[10], 0.0f }), SheetVector(sheet, "_TreeBillboardCameraFront"));
    EXPECT_EQ(std::vector<float>({ m[0], m[1], m[2], 0.0f }), SheetVector(sheet, "_TreeBillboardCameraRight"));
    EXPECT_NEAR(1.0f, std::fabs(m[2]), 0.05f) << "looking along +x, the world's x axis is the camera's depth";
}

// A texture that is not created (released by a device reset, say) is drawn at once, whatever
// the angles: activating it creates it, so the atlas is not left empty until the camera turns.
TEST(TreeImposterAtlas, AnUncreatedTextureIsDrawnWithoutTheTurnTest)
{
    TreeSetFixture f;
    CountingDeviceScope gpu;
    TreeImposterAtlas atlas(f.Trees());
    Turn(*f.camera, 10, 90);
    EXPECT_TRUE(atlas.Update(*f.camera));
    ASSERT_FALSE(atlas.IsUsingMipMaps());
    EXPECT_FALSE(atlas.Update(*f.camera)) << "still: not drawn";
    atlas.GetPlainTexture()->Release();
    ASSERT_FALSE(atlas.GetPlainTexture()->IsCreated());
    const int before = gpu.device.Calls("Clear");
    EXPECT_FALSE(atlas.Update(*f.camera)) << "no switch: the plain texture stays the target";
    EXPECT_EQ(1, gpu.device.Calls("Clear") - before);
    EXPECT_TRUE(atlas.GetPlainTexture()->IsCreated());
    EXPECT_FALSE(atlas.Update(*f.camera));
    EXPECT_EQ(1, gpu.device.Calls("Clear") - before) << "created again: the turn test holds";
}

// Four vertices per tree at its foot, their texture coordinates from its slot and proportions;
// the colour is colour x lightmap colour (through the sRGB curve in linear space, alpha as is).
TEST(TreeImposterAtlas, BillboardQuadsCarryTheSlotAndTheTreesProportions)
{
    TreeSetFixture f;
    PreparedTreePrototype& tall = f.AddPrototype(0.5f);
    tall.treeWidth = 2.0f;
    tall.treeHeight = 4.0f;
    tall.treeTop = 3.0f;
    tall.scale = Vector3f(1, 1, 1);
    f.Add(100, 200, 1.0f, 0);
    TreeInstance& second = f.Add(300, 400, 0.5f, 1);
    second.heightScale = 2.0f;
    second.color = Color32(128, 255, 255, 128);
    second.lightmapColor = Color32(255, 255, 255, 255);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    TreeImposterAtlas& atlas = *set.GetImposterAtlas();
    const uint32_t order[2] = { 1, 0 };

    for (bool linear : { false, true })
    {
        SCOPED_TRACE(linear ? "linear" : "gamma");
        Mesh* mesh = f.scope.Keep(Object::Produce<Mesh>());
        atlas.BuildBillboardMesh(set.GetCells(), linear, *mesh, order, 2, true);
        ASSERT_EQ(8u, mesh->GetVertexCount());
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<float> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
        dynamic_array<Color32> colors(kMemTempAlloc);
        mesh->GetVertices(positions);
        mesh->GetUVs(0, 2, uv0);
        mesh->GetUVs(1, 2, uv1);
        mesh->GetColors32(colors);
        const Rectf slot = atlas.GetSlots()[1];
        // The second tree first: W 2, H 4, T 3, m 4, pad 0, w 0.5, h 2.
        const float expected0[8] = { slot.x, -1.0f, slot.x + slot.width, -1.0f, slot.x, 1.0f, slot.x + slot.width, 1.0f };
        const float expected1[8] = { -0.5f, -2.0f, 0.5f, -2.0f, -0.5f, 6.0f, 0.5f, 6.0f };
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_FLOAT_EQ(expected0[i], uv0[size_t(i)]) << i;
            EXPECT_FLOAT_EQ(expected1[i], uv1[size_t(i)]) << i;
        }
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(Vector3f(300, 0, 400), positions[size_t(v)]);
        EXPECT_EQ(Vector3f(100, 0, 200), positions[4]);
        const uint8_t red = linear ? uint8_t(GammaToLinearSpace(128.0f / 255.0f) * 255.0f + 0.5f) : 128;
        EXPECT_EQ(Color32(red, 255, 255, 128), colors[0]);
        EXPECT_EQ(Color32(255, 255, 255, 255), colors[4]);

        // Bounds: the second tree's box centred at height h (T - H/2) = 2 with extents (0.5, 4, 0.5),
        // the first's (1 x 1 x 1 prototype) at 0.5 with extents (0.5, 0.5, 0.5).
        const AABB bounds = mesh->GetBounds();
        EXPECT_EQ(Vector3f(99.5f, -2.0f, 199.5f), bounds.GetMin());
        EXPECT_EQ(Vector3f(300.5f, 6.0f, 400.5f), bounds.GetMax());
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles, 0);
        EXPECT_EQ(std::vector<int32_t>({ 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7 }), std::vector<int32_t>(triangles.begin(), triangles.end()));
    }
}

// A leaf's quads are drawn far side first for the camera's side of it; a camera inside its
// rectangle keeps the instance order.
TEST(TreeImposterAtlas, LeavesDrawTheirFarSideFirst)
{
    struct Case
    {
        const char* name;
        Vector3f camera;
        int32_t sector;
        std::vector<int32_t> firstVertices; // of each quad in drawing order
    };
    // Trees at x 100, 300, 200 (z 500); the leaf spans about x 99.5 .. 300.5, z 499.5 .. 500.5.
    const Case cases[] = {
        { "left of the leaf: the largest x first", Vector3f(0, 0, 500), 3, { 4, 8, 0 } },
        { "right of it: the smallest x first", Vector3f(1000, 0, 500), 5, { 0, 8, 4 } },
        { "beyond it in z and left of it", Vector3f(0, 0, 900), 0, { 4, 8, 0 } },
        { "inside it: instance order", Vector3f(150, 0, 500), 4, { 0, 4, 8 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TreeSetFixture f;
        f.Add(100, 500);
        f.Add(300, 500);
        f.Add(200, 500);
        TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
        TreeCell& leaf = *const_cast<TreeCell*>(set.GetCells().GetRoot());
        leaf.sector = ComputeTreeViewSector(c.camera, leaf.bounds.m_Min, leaf.bounds.m_Max);
        EXPECT_EQ(c.sector, leaf.sector);
        leaf.batchMesh = f.scope.Keep(Object::Produce<Mesh>());
        set.GetImposterAtlas()->BuildBillboardMesh(set.GetCells(), false, *leaf.batchMesh, leaf.instances.data(), leaf.instances.size(), false);
        set.GetImposterAtlas()->ReorderCellBatch(leaf);
        EXPECT_EQ(c.sector, leaf.previousSector);
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        leaf.batchMesh->GetTriangles(triangles, 0);
        ASSERT_EQ(18u, triangles.size());
        std::vector<int32_t> first;
        for (size_t q = 0; q < 3; ++q)
            first.push_back(triangles[6 * q]);
        EXPECT_EQ(c.firstVertices, first);
        leaf.batchMesh = nullptr; // the scope destroys it
    }
}

// On the GLES device: the whole atlas of a prototype without imposter materials is the
// background (0.2, 0.2, 0.2, 0).
TEST(TreeImposterAtlasGLES, APrototypeWithoutImposterMaterialsLeavesItsSlotAtTheBackground)
{
    GFX_REQUIRE_EGL();
    GfxDevice* previous = GetMainGfxDevice();
    {
        TreeSetFixture f;
        gfxtest::DeviceScope scope(3);
        ASSERT_NE(nullptr, scope.Device());
        {
            TreeImposterAtlas atlas(f.Trees());
            ASSERT_TRUE(atlas.GetPlainTexture()->IsCreated());
            EXPECT_TRUE(atlas.Update(*f.camera));
            ASSERT_TRUE(RenderTexture::SetActive(atlas.GetPlainTexture()));
            std::vector<uint8_t> pixels(256 * 4 * 4);
            ImageReference image;
            image.format = 4;
            image.width = 256;
            image.height = 4;
            image.rowBytes = 256 * 4;
            image.pixels = pixels.data();
            ASSERT_TRUE(scope.Device()->ReadPixelsToImage(image, 0, 126, 256, 4, 0, 0));
            for (size_t i = 0; i < pixels.size(); i += 4)
            {
                SCOPED_TRACE(i / 4);
                EXPECT_NEAR(51, pixels[i], 1);
                EXPECT_NEAR(51, pixels[i + 1], 1);
                EXPECT_NEAR(51, pixels[i + 2], 1);
                ASSERT_EQ(0, pixels[i + 3]);
            }
            RenderTexture::SetActive(nullptr);
        }
    }
    SetMainGfxDevice(previous);
}

// A mesh holds at most 65,535 vertices (16-bit indices): a longer list stops at 16,383 quads
// rather than leaving the mesh empty.
TEST(TreeImposterAtlas, ABillboardMeshHoldsAtMostSixteenThousandQuads)
{
    TreeSetFixture f;
    f.Add(100, 200);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    const std::vector<uint32_t> list(16384, 0u);
    Mesh* mesh = f.scope.Keep(Object::Produce<Mesh>());
    set.GetImposterAtlas()->BuildBillboardMesh(set.GetCells(), false, *mesh, list.data(), list.size(), true);
    EXPECT_EQ(65532u, mesh->GetVertexCount());
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles, 0);
    ASSERT_EQ(16383u * 6u, triangles.size());
    EXPECT_EQ(65531, triangles.back());
}
