// The content's realtime GI: the "giquad" lines, the layout BakeContentGI gives the systems,
// renderers and probes (and the files it writes, read back by the runtime's readers), and the
// META passes of the content's shaders rendering a quad's albedo on an OpenGL ES 3 device.
#include "Tools/ContentBuilder/ContentGI.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataBlocks.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Hash128Containers.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/RenderGlue/MetaPassReadback.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"
#include "Tools/ContentBuilder/ContentShaders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace contentgitests_detail
{
// Finds a mapped shader by its name; an unknown name yields the error shader instead, so a
// misspelt name shows up as wrong pixels and not as a crash.
const ContentShaderSource& ContentSource(const std::string& name)
{
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
        if (source.name == name)
            return source;
    return GetContentErrorShaderSource();
}

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvex-content-gi-XXXXXX";
        m_Path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempFolder() { DeletePathRecursive(core::string(m_Path.c_str())); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// A game object with the built-in quad and a mesh renderer of one material.
struct QuadObject
{
    // The material may be null, as in the layout test, which never draws. The caller keeps
    // ownership of it; only the game object and the mesh belong to this struct.
    explicit QuadObject(Material* material)
    {
        go = CreateGameObject("Quad", "Transform", nullptr);
        mesh = MakeContentBuiltinMesh("Quad.fbx");
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        // The count comes first so that slot 0 exists when the material is put into it.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }
    ~QuadObject()
    {
        // The object goes before the mesh, so the filter is gone by the time the mesh it refers to
        // is destroyed.
        DestroyObjectHighLevel(go, true);
        DestroyObjectHighLevel(mesh, true);
    }
    // A copy would hold the same pointers and destroy them a second time.
    QuadObject(const QuadObject&) = delete;
    QuadObject& operator=(const QuadObject&) = delete;
    GameObject* go = nullptr;
    Mesh* mesh = nullptr;
    MeshRenderer* renderer = nullptr;
};
} // namespace contentgitests_detail

using namespace contentgitests_detail;

// Runs the parser over one good line and four bad ones. A bad line must be refused with the exact
// message, naming the line number and the offending property.
TEST(ContentGI, GIQuadLinesAreQuadsWithASizeAndAnAlbedo)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    };
    // The bad lines cover a zero width, a size with one number where two are needed, a source on a
    // giquad, whose mesh is fixed, and a size on a plain mesh line.
    const Case cases[] = {
        { "giquad \"GI Quad\" position=0,-1,0 size=0.5,0.25 colour=0.8,0.4,0.2,1\n", true, "" },
        { "giquad Quad size=0,1\n", false, "line 1: bad property \"size=0,1\"" },
        { "giquad Quad size=1\n", false, "line 1: bad property \"size=1\"" },
        { "giquad Quad source=Cube.fbx\n", false, "line 1: bad property \"source=Cube.fbx\"" },
        { "mesh Cube source=Cube.fbx size=1,1\n", false, "line 1: bad property \"size=1,1\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.ok);
        // Also compared for the good line, where the error string has to stay empty.
        EXPECT_EQ(error, c.error);
        if (!c.ok)
            continue;
        // Fatal, because the next line takes the first object.
        ASSERT_EQ(description.objects.size(), 1u);
        const SceneObjectDescription& quad = description.objects[0];
        EXPECT_EQ(quad.kind, SceneObjectDescription::kGIQuad);
        EXPECT_EQ(quad.meshName, "Quad.fbx");
        EXPECT_EQ(quad.giQuadSize[0], 0.5f);
        EXPECT_EQ(quad.giQuadSize[1], 0.25f);
        EXPECT_EQ(quad.colour.r, 0.8f);
        EXPECT_EQ(quad.position[1], -1.0f);
    }
}

// Bakes two quads named A and B at x = -1 and x = 1, then checks the result from both ends: the
// objects in memory and the files on disk.
TEST(ContentGI, TwoQuadsShareOneAtlasSideBySideWithAProbeInFrontOfEach)
{
    // The engine has to be running before the first object is produced.
    StartContentBuilderEngine();
    TempFolder data;
    // Declared after the folder, so both objects are destroyed before it is deleted.
    QuadObject a(nullptr), b(nullptr);
    std::vector<ContentGIQuad> quads(2);
    quads[0].renderer = a.renderer;
    quads[0].name = "A";
    quads[0].position[0] = -1.0f;
    quads[1].renderer = b.renderer;
    quads[1].name = "B";
    quads[1].position[0] = 1.0f;
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->ResetToDefaults();
    LightProbes* probes = Object::Produce<LightProbes>();
    std::string error;
    ASSERT_TRUE(BakeContentGI(quads, data.Path(), "Assets/Scenes/Level0.orvex", *settings, *probes, &error)) << error;

    const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    ASSERT_EQ(mapping.m_SystemAtlases.size(), 1u);
    // Two systems of 8 texels need a row of 16.
    EXPECT_EQ(mapping.m_SystemAtlases[0].atlasSize, 16);
    ASSERT_EQ(mapping.m_Systems.size(), 2u);
    ASSERT_EQ(mapping.m_Renderers.size(), 2u);
    // The scene path loses its extension and gains a GI folder before its last part:
    // Assets/Scenes/Level0.orvex becomes Assets/Scenes/GI/Level0.
    const core::string folder = JoinPath(std::string_view(data.Path()), "Assets/Scenes/GI/Level0");
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const EnlightenSystemInformation& system = mapping.m_Systems[i];
        EXPECT_EQ(system.atlasIndex, 0);
        EXPECT_EQ(system.atlasOffsetX, static_cast<int32_t>(i) * kContentGISystemSide);
        EXPECT_EQ(system.atlasOffsetY, 0);
        EXPECT_EQ(system.radiositySystemHash, GetContentGISystemHash(quads[i].name));
        // Goes from the renderer's instance ID to its system, so it covers the link between the
        // two lists and not just their contents.
        EXPECT_EQ(mapping.GetInputSystemHash(quads[i].renderer->GetInstanceID()), system.inputSystemHash);
        // The renderer samples its own half of the atlas, in realtime lightmap 0.
        const RendererNodeBlock& node = quads[i].renderer->GetRendererData().node;
        EXPECT_EQ(node.dynamicLightmapIndex, 0);
        // The scale is 8 / 16 = 0.5 on both axes; the offset is 0 for the first quad and 8 / 16 =
        // 0.5 for the second.
        EXPECT_EQ(node.dynamicLightmapScaleOffset, Vector4f(0.5f, 0.5f, 0.5f * static_cast<float>(i), 0.0f));

        // The runtime reads every file of the system back.
        LogCapture log;
        Enlighten::RadSystemCore* core = nullptr;
        ASSERT_TRUE(ReadRadSystemCoreFile(core, folder, system.radiositySystemHash, -1, false));
        ASSERT_NE(core, nullptr);
        // Files are found by the radiosity hash, but the guid inside is the input hash, so this
        // catches the two being swapped.
        EXPECT_EQ(ToHash128(Enlighten::GetSystemGuid(*core)), system.inputSystemHash);
        FreeRadSystemCore(core);
        Enlighten::InputWorkspace* workspace = nullptr;
        EXPECT_TRUE(ReadInputWorkspaceFile(workspace, folder, system.radiositySystemHash, -1, false));
        FreeInputWorkspace(workspace);
        Geo::GeoRGBXTexture* rgbx = nullptr;
        ASSERT_TRUE(ReadRGBXTextureFile(rgbx, folder, system.radiositySystemHash, -1, false));
        EXPECT_EQ(rgbx->GetWidth(), kContentGISystemSide);
        // Each reader hands over an object that the test must give back in its own way: a Free
        // call, Release or a Destroy call.
        rgbx->Release();
        TexelIdGrid* grid = nullptr;
        EXPECT_TRUE(ReadTexelIdGridFile(grid, folder, system.radiositySystemHash, -1, false));
        DestroyTexelIdGrid(grid);
        EXPECT_TRUE(log.Entries().empty());
    }

    ASSERT_EQ(mapping.m_Probesets.size(), 1u);
    EXPECT_EQ(mapping.m_Probesets[0], kContentGIProbeSetHash);
    const LightProbeData& probeData = probes->GetData();
    ASSERT_EQ(probeData.GetProbeCount(), 2u);
    // Each probe keeps the quad's x and y and moves from z = 0 to z = -0.5, the side the normals
    // point to.
    EXPECT_EQ(probeData.m_Positions[0], Vector3f(-1.0f, 0.0f, -0.5f));
    EXPECT_EQ(probeData.m_Positions[1], Vector3f(1.0f, 0.0f, -0.5f));
    // Start values that differ from the expected 0 and 2, so a lookup that finds nothing and
    // leaves them alone fails the test.
    int32_t offset = -1, size = 0;
    probes->FindNonTetrahedralizedProbeSet(kContentGIProbeSetHash, offset, size);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 2);
    // The settings store only an instance ID; this resolves it back to the same object.
    EXPECT_EQ(settings->GetLightProbes(), probes);
    ProbeSetPositions* positions = nullptr;
    EXPECT_TRUE(ReadProbeSetPositionsFile(positions, folder, kContentGIProbeSetHash, -1, false));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->m_Positions.size(), 2u);
    DestroyProbeSetPositions(positions);
    EXPECT_TRUE(settings->GetGISettings().m_EnableRealtimeLightmaps);

    // Produced objects have no owner here, so the test destroys them itself.
    DestroyObjectHighLevel(probes, true);
    DestroyObjectHighLevel(settings, true);
}

namespace contentgitests_detail
{
// The shader and a material of it stored in a file and loaded from it, as the player does.
struct LoadedMaterial
{
    // The first two are the copies read back from the file, which the tests draw with; the made
    // ones are the originals they were written from. Both sets belong to this struct.
    Shader* shader = nullptr;
    Material* material = nullptr;
    Shader* madeShader = nullptr;
    Material* madeMaterial = nullptr;
    Texture2D* madeWhite = nullptr;
    Object* white = nullptr;
    ~LoadedMaterial()
    {
        // In each set the material comes first, ahead of the shader and the texture it refers to.
        // Null entries are normal, since Load can stop part way and leave the later pointers
        // unset.
        for (Object* object : std::initializer_list<Object*>{ material, shader, white, madeMaterial, madeShader, madeWhite })
            if (object != nullptr)
                DestroyObjectHighLevel(object, true);
    }
};

// Returns nothing and fills an out parameter because the ASSERT macros can only be used in a void
// function. Such a failure leaves Load alone and not the calling test, so the caller has to check
// the material before using it.
void Load(const ContentShaderSource& source, const ColorRGBA& colour, LoadedMaterial& out)
{
    out.madeShader = MakeContentShader(source);
    out.madeMaterial = Object::Produce<Material>();
    out.madeMaterial->SetShader(out.madeShader);
    out.madeMaterial->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = colour;
    // A white texture of its own for shaders with a main texture.
    out.madeWhite = Object::Produce<Texture2D>();
    ASSERT_TRUE(out.madeWhite->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // 2 x 2 texels of 4 bytes make the 16 bytes set to white here.
    std::memset(out.madeWhite->GetRawImageData(0), 0xFF, 16);
    out.madeMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")].m_Texture = PPtr<Texture>(out.madeWhite);
    ObjectFileWriter writer;
    // The local IDs 1, 2 and 3 are the keys by which the objects are looked up again after
    // loading.
    writer.AddObject(*out.madeShader, 1);
    writer.AddObject(*out.madeMaterial, 2);
    writer.AddObject(*out.madeWhite, 3);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    char path[] = "/tmp/orvex-content-gi-shader-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the file is written by path just below.
    close(fd);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    // Zero means success. A failure here is not fatal, so the function still reaches the unlink at
    // its end.
    EXPECT_EQ(manager.LoadFileCompletely(path), 0);
    out.shader = PPtr<Shader>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
    out.material = PPtr<Material>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
    out.white = Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, 3));
    // The file was loaded completely, so nothing has to be read from it later.
    unlink(path);
}

// Makes an OpenGL ES 3 device the main one for the length of a test and puts the earlier device
// and meta-pass services back afterwards. Machines without EGL or such a device skip the tests
// instead of failing them.
class ContentGIGLES3 : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // Asked before the engine starts or a device is made, so a skip here leaves m_Scope null.
        if (!EAGLIsAvailable(&reason))
            GTEST_SKIP() << "no working EGL on this machine: " << reason;
        StartContentBuilderEngine();
        m_Scope.reset(new gfxtest::GLESLevelScope(kGLLevelES30));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 device";
        // The earlier values are saved right before they are replaced, and only once a device is
        // certain.
        m_PreviousDevice = GetMainGfxDevice();
        SetMainGfxDevice(m_Scope->Device());
        m_PreviousServices = renderglue::GetMetaPassServices();
        renderglue::SetMetaPassServices(&GetGIMetaPassServices());
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too. Nothing was saved in that case, and restoring
        // would install null pointers.
        if (m_Scope == nullptr || m_Scope->Device() == nullptr)
            return;
        // The order matters: render textures are let go while their device is still the main one,
        // then the globals are restored, and the scope that holds the device goes last.
        RenderTexture::SetActive(nullptr);
        GetTempRenderTextureManager().ReleaseAll();
        renderglue::SetMetaPassServices(m_PreviousServices);
        SetMainGfxDevice(m_PreviousDevice);
        m_Scope.reset();
    }
    std::unique_ptr<gfxtest::GLESLevelScope> m_Scope;
    GfxDevice* m_PreviousDevice = nullptr;
    renderglue::MetaPassServices* m_PreviousServices = nullptr;
};
} // namespace contentgitests_detail

// The realtime-GI shader's and "Standard"'s META passes place the quad at its lightmap
// rectangle: a renderer covering the whole system fills the image with its albedo, one in
// the right half fills that half, the rest dilates from it; the device's matrices are left as
// they were found.
TEST_F(ContentGIGLES3, TheMetaPassesDrawTheAlbedoIntoTheLightmapRectangle)
{
    struct Case
    {
        const char* shader;
        // Scale in the first two numbers, offset in the last two. A scale of 0.5 with an offset of
        // 0.5 covers u from 0.5 to 1, which is columns 4 to 7 of 8.
        float st[4];
        bool leftCovered;
    };
    const Case cases[] = {
        { kContentRealtimeGIShaderName, { 1, 1, 0, 0 }, true },
        { "Standard", { 1, 1, 0, 0 }, true },
        { kContentRealtimeGIShaderName, { 0.5f, 1, 0.5f, 0 }, false },
    };
    const ColorRGBA colour(0.8f, 0.4f, 0.2f, 1.0f);
    // The colour times 255: 0.8 gives 204, 0.4 gives 102 and 0.2 gives 51.
    const uint8_t expected[3] = { 204, 102, 51 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shader << " offset " << c.st[2]);
        LoadedMaterial loaded;
        Load(ContentSource(c.shader), colour, loaded);
        // Stops the test if Load gave up early, before a renderer is built on a null material.
        ASSERT_NE(loaded.material, nullptr);
        // Declared after the loaded material, so the renderer is destroyed before the material it
        // uses.
        QuadObject quad(loaded.material);
        MetaPassObject object{};
        object.m_InstanceID = quad.renderer->GetInstanceID();
        std::memcpy(object.m_LightmapST, c.st, sizeof(c.st));

        GfxDevice& device = *m_Scope->Device();
        // A translation and not the identity, so a pass that merely resets the world matrix is
        // noticed below.
        Matrix4x4f world;
        world.SetTranslate(Vector3f(3, 4, 5));
        device.SetWorldMatrix(world);
        const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
        // The filler 0xAB is neither 255 nor 0, so a texel the call never writes fails the alpha
        // check.
        std::vector<uint8_t> image(8 * 8 * 4, 0xAB);
        LogCapture log;
        ASSERT_TRUE(RenderGIAlbedo(8, 8, MetaPassObjectList{ &object, 1 }, image.data(), 0, 0, kMetaPassFlagAlbedo, true, nullptr));
        // The message is only evaluated when the check fails, and then there is at least one entry
        // to index.
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* texel = &image[(static_cast<size_t>(y) * 8 + x) * 4];
                const bool covered = x >= 4 || c.leftCovered;
                SCOPED_TRACE(testing::Message() << "texel (" << x << ", " << y << ")");
                // Alpha tells drawn texels from the rest: 255 inside the rectangle, 0 outside. The
                // colour outside is left unchecked.
                EXPECT_EQ(texel[3], covered ? 255 : 0);
                if (covered)
                {
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(texel[k], expected[k], 1);
                }
            }
        // 64 bytes are the 16 floats of a matrix, compared bit for bit, so even a tiny change from
        // recomputing a matrix would show.
        EXPECT_EQ(std::memcmp(device.GetWorldMatrix().GetPtr(), world.GetPtr(), 64), 0);
        EXPECT_EQ(std::memcmp(device.GetViewMatrix().GetPtr(), view.GetPtr(), 64), 0);
        EXPECT_EQ(std::memcmp(device.GetProjectionMatrix().GetPtr(), projection.GetPtr(), 64), 0);
    }
}
