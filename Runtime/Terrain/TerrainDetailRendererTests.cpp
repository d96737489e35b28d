// The detail renderer: its materials and the shader fallback, the patch window around the
// camera, the mesh cache and when it is built and dropped, the wave phase and the camera vectors
// its shader values carry.
#include "Runtime/Terrain/TerrainDetailRenderer.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace terraindetailrenderertests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// The position in this array is the draw mode that GetMaterial is asked for, 0 to 2, so reordering
// the names breaks the shader test below.
const char* const kDetailShaders[3] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

// A 16 x 16 terrain of 4 x 4 detail patches of 2 x 2 cells, every cell holding one waving-grass
// quad, and a detail renderer of it at the origin.
struct RendererFixture
{
    // The order of these members matters: C++ destroys them from last to first, so the renderer
    // goes before the shader mapper, the mapper before the objects it was built on, and those
    // before the scope that keeps the terrain data and the cameras.
    cameratest::ScopedScreen screen{ 640, 480 };
    TerrainScope scope;
    shadertest::Objects objects;
    shadertest::MapperScope mapper{ objects };
    TerrainData* data = nullptr;
    std::unique_ptr<TerrainDetailRenderer> renderer;

    // With detailShaders false just "Diffuse" is registered, which sets up the fallback; count is
    // the number of objects in each detail cell, so a patch of four cells holds 4 * count of them.
    explicit RendererFixture(bool detailShaders = true, uint8_t count = 1)
    {
        // Builds a one-pass shader with a texture and a cutoff property and registers it with the
        // mapper under its own name, the name by which it is then found.
        auto add = [&](const char* name) {
            SerializedShader parsed = shadertest::ShaderWith(name, { { shadertest::SimplePass("") } });
            shadertest::AddProperty(parsed, "_MainTex", kSerializedPropertyTexture, 0);
            shadertest::AddProperty(parsed, "_Cutoff", kSerializedPropertyFloat, 0.5f);
            mapper.mapper->AddShader(objects.MakeShader(parsed), core::string(name));
        };
        add("Diffuse");
        if (detailShaders)
            for (const char* name : kDetailShaders)
                add(name);
        data = scope.MakeData(0);
        DetailDatabase& details = data->GetDetailDatabase();
        Texture2D* texture = scope.Keep(CreateTexture2DObject(4, kMemTexture));
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(texture);
        // Equal minimum and maximum leave no height range, so the quads do not differ in height.
        grass.minHeight = grass.maxHeight = 1.0f;
        details.GetDetailPrototypes().push_back(grass);
        // Four patches a side with two cells a side give the 16 patches and the four counts per
        // patch that the loops below push; the numbers must change together.
        details.SetPatchGrid(4, 2);
        for (int i = 0; i < 16; ++i)
        {
            DetailPatch patch;
            patch.layerIndices.push_back(0);
            for (int c = 0; c < 4; ++c)
                patch.numberOfObjects.push_back(count);
            details.GetPatches().push_back(patch);
        }
        // Comes last, so that the shaders, the prototype and the patches are all in place before a
        // renderer exists.
        MakeRenderer();
    }
    // The new renderer is constructed before the assignment destroys the old one, so on a second
    // call two of them exist for a moment. The renderer gets the data's instance ID, not a
    // pointer.
    void MakeRenderer() { renderer = std::make_unique<TerrainDetailRenderer>(data->GetInstanceID(), Vector3f(0, 0, 0)); }
    Camera* MakeCamera(const Vector3f& position, const Vector3f& euler = Vector3f(0, 0, 0))
    {
        Camera* camera = scope.MakeCamera(position);
        camera->GetGameObject().GetTransform().SetLocalEulerAngles(euler);
        return camera;
    }
    // The map is ordered by key, so begin() is the built patch with the lowest index.
    const std::map<uint32_t, DetailPatchMeshEntry>& Grass() const { return renderer->GetPatchMeshes(kDetailWavingGrass); }
};
} // namespace terraindetailrenderertests

using namespace terraindetailrenderertests;

TEST(TerrainDetailRenderer, MissingShadersFallBackToDiffuse)
{
    for (bool present : { true, false })
    {
        SCOPED_TRACE(present);
        // The fixture has already made one renderer before the log capture below starts, so the
        // counts cover the two MakeRenderer calls that follow.
        RendererFixture f(present);
        LogCapture log;
        LogOnceScope once;
        f.MakeRenderer();
        f.MakeRenderer(); // a second renderer does not log again
        for (int mode = 0; mode < 3; ++mode)
        {
            Material* material = f.renderer->GetMaterial(mode);
            ASSERT_NE(nullptr, material);
            EXPECT_EQ(present ? kDetailShaders[mode] : "Diffuse", std::string(material->GetShader()->GetName()));
            EXPECT_EQ(uint32_t(kHideAndDontSave), material->GetHideFlags());
        }
        EXPECT_EQ(present ? 0u : 1u,
            log.Count("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings."));
        // Together with the count above, this shows that the expected message is the sole entry,
        // with no further one per shader or per renderer.
        EXPECT_EQ(present ? 0u : 1u, log.Entries().size());
    }
}

TEST(TerrainDetailRenderer, WindowAroundTheCameraClampsToTheTerrain)
{
    struct Case
    {
        // A patch is 4 units wide here (16 / 4). The bounds are inclusive patch indices after
        // clamping. At x = -100 the camera stands at patch -25, so with a distance of 10 both ends
        // of the window lie left of the terrain and clamp to 0, which leaves column 0 instead of
        // an empty window. In the middle, x = 8 is patch 2; two patches each way make 0 to 4,
        // clamped to 0 to 3, although the distance of 0.5 is less than a patch.
        const char* name;
        Vector3f position;
        float distance;
        int32_t xLo, xHi, zLo, zHi;
    };
    const Case cases[] = {
        { "far off the left side", Vector3f(-100, 5, 8), 10, 0, 0, 0, 3 },
        { "far beyond the far corner", Vector3f(300, 5, 300), 4, 3, 3, 3, 3 },
        { "inside, by the first corner", Vector3f(1, 5, 1), 2, 0, 2, 0, 2 },
        { "in the middle: two patches each way at least", Vector3f(8, 5, 8), 0.5f, 0, 3, 0, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RendererFixture f;
        Camera* camera = f.MakeCamera(c.position);
        f.renderer->Render(*camera, 0, true, c.distance, 1.0f);
        std::set<std::pair<int32_t, int32_t>> visited, expected;
        for (const auto& [key, entry] : f.Grass())
        {
            // The key is the patch index, x + y * 4, where the entry's y counts patches along the
            // terrain's z axis.
            EXPECT_EQ(uint32_t(entry.x + entry.y * 4), key);
            visited.insert({ entry.x, entry.y });
        }
        for (int32_t x = c.xLo; x <= c.xHi; ++x)
            for (int32_t z = c.zLo; z <= c.zHi; ++z)
                expected.insert({ x, z });
        EXPECT_EQ(expected, visited);
        // The renderer is destroyed before the scope that keeps the camera, so what it queued is
        // taken out of the camera's list while it still exists.
        camera->GetIntermediateRenderers().Clear(0);
    }
}

TEST(TerrainDetailRenderer, BuiltPatchesStayUntilFlushed)
{
    // Four objects in each of four cells make 16 per patch, enough for a density of 0.25 to give a
    // visibly smaller mesh.
    RendererFixture f(true, 4);
    Camera* camera = f.MakeCamera(Vector3f(8, 20, 8), Vector3f(90, 0, 0));
    f.renderer->Render(*camera, 0, true, 80, 1.0f);
    ASSERT_FALSE(f.Grass().empty());
    const DetailPatchMeshEntry& first = f.Grass().begin()->second;
    ASSERT_NE(nullptr, first.mesh);
    // The count is copied because FlushPatchMeshes empties the map and leaves the reference above
    // dangling; the later checks look the entry up again.
    const uint32_t full = first.mesh->GetVertexCount();
    EXPECT_GT(camera->GetIntermediateRenderers().GetCount(), 0u);
    camera->GetIntermediateRenderers().Clear(0);

    // Another density leaves the built meshes as they are.
    f.renderer->Render(*camera, 0, true, 80, 0.25f);
    EXPECT_EQ(full, f.Grass().begin()->second.mesh->GetVertexCount());
    camera->GetIntermediateRenderers().Clear(0);
    f.renderer->FlushPatchMeshes();
    EXPECT_TRUE(f.Grass().empty());
    f.renderer->Render(*camera, 0, true, 80, 0.25f);
    // The density counts when a mesh is built, so the lower value shows up after the flush has
    // forced a new build.
    EXPECT_LT(f.Grass().begin()->second.mesh->GetVertexCount(), full);
    camera->GetIntermediateRenderers().Clear(0);

    // Dirty patches lose their entries; the others stay.
    f.data->GetDetailDatabase().GetPatches()[0].dirty = true;
    // Patch 0 has key 0, so exactly that entry must go and the size must fall by one.
    const size_t before = f.Grass().size();
    f.renderer->RemoveDirtyPatchMeshes();
    EXPECT_EQ(before - 1, f.Grass().size());
    EXPECT_EQ(0u, f.Grass().count(0));
}

TEST(TerrainDetailRenderer, ReleaseUnusedDecidesWhatStaysBuilt)
{
    for (bool release : { true, false })
    {
        SCOPED_TRACE(release);
        RendererFixture f;
        Camera* camera = f.MakeCamera(Vector3f(1, 5, 1));
        // Position 1 is 0.25 patches in and position 15 is 3.75. The expected counts agree with a
        // window centred on the nearest whole patch number, 0 and then 4, that reaches two patches
        // each way: 0 to 2 gives 3 x 3 = 9, and 2 to 6, clamped to 3, gives 2 x 2 = 4.
        f.renderer->Render(*camera, 0, release, 2, 1.0f);
        // Without release every patch is built at the first render.
        EXPECT_EQ(release ? 9u : 16u, f.Grass().size());
        for (const auto& [key, entry] : f.Grass())
            EXPECT_TRUE(entry.initialized);
        camera->GetIntermediateRenderers().Clear(0);
        camera->GetGameObject().GetTransform().SetPosition(Vector3f(15, 5, 15));
        f.renderer->Render(*camera, 0, release, 2, 1.0f);
        EXPECT_EQ(release ? 4u : 16u, f.Grass().size());
        // Patch 0 lies in the first window but not in the second, so it tells releasing from
        // keeping.
        EXPECT_EQ(release ? 0u : 1u, f.Grass().count(0));
        camera->GetIntermediateRenderers().Clear(0);
    }
}

TEST(TerrainDetailRenderer, WavePhaseAndCameraVectors)
{
    struct Case
    {
        const char* name;
        Vector3f euler;
        bool zeroVectors;
    };
    const Case cases[] = {
        { "straight down", Vector3f(90, 0, 0), true },
        { "tilted down", Vector3f(60, 0, 0), false },
    };
    // The playing flag is global, so its old value is put back at the end for the tests that
    // follow.
    const bool wasPlaying = IsWorldPlayingThisFrame();
    SetIsWorldPlayingThisFrame(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RendererFixture f;
        Camera* camera = f.MakeCamera(Vector3f(8, 6, 2), c.euler);
        for (int frame = 0; frame < 3; ++frame)
        {
            f.renderer->Render(*camera, 0, true, 80, 1.0f);
            // While the world is not playing the wave time must stay at 0, although the frame
            // counter goes on to 3.
            EXPECT_EQ(0.0f, f.renderer->GetWaveTime());
            // The list of the last frame is kept, because the shader values are read from its
            // first node below.
            if (frame < 2)
                camera->GetIntermediateRenderers().Clear(0);
        }
        EXPECT_EQ(3, f.renderer->GetFrameCounter());
        IntermediateRendererList& list = camera->GetIntermediateRenderers();
        ASSERT_GT(list.GetCount(), 0u);
        const ShaderPropertySheet* sheet = list.GetNode(0).renderer->GetOwnProperties();
        ASSERT_NE(nullptr, sheet);
        const std::vector<float> up = SheetVector(*sheet, "_CameraUp"), right = SheetVector(*sheet, "_CameraRight");
        ASSERT_EQ(4u, up.size());
        ASSERT_EQ(4u, right.size());
        if (c.zeroVectors)
        {
            // For a camera looking straight down both vectors are expected as zeros, not as the
            // camera's real axes.
            EXPECT_EQ(std::vector<float>({ 0, 0, 0, 0 }), up);
            EXPECT_EQ(std::vector<float>({ 0, 0, 0, 0 }), right);
        }
        else
        {
            // A pitch turns the camera about x, so up keeps unit length within the y-z plane and
            // right stays along x, with either sign accepted.
            EXPECT_NEAR(1.0f, up[1] * up[1] + up[2] * up[2], 1e-4f);
            EXPECT_NEAR(1.0f, std::fabs(right[0]), 1e-4f);
        }
        const std::vector<float> position = SheetVector(*sheet, "_CameraPosition");
        ASSERT_EQ(4u, position.size());
        EXPECT_FLOAT_EQ(8.0f, position[0]);
        // The fourth component carries one over the squared detail distance: 80 * 80 = 6400.
        EXPECT_FLOAT_EQ(1.0f / 6400.0f, position[3]);
        list.Clear(0);
    }
    SetIsWorldPlayingThisFrame(wasPlaying);
}
