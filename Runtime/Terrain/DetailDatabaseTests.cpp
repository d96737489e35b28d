// The detail database: prototype geometry (quads and mesh copies, and their refusals), the shared
// texture atlas with its loading-thread path, and the checks of the stored patches.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace detaildatabasetests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// Each test, and each table case, builds its own fixture, so no prototypes, patches or atlas carry
// over from one case to the next. The Add methods append to the database's own prototype array and
// leave it unprepared; a test then calls PreparePrototypes, CheckConsistency or BuildPatchMesh
// itself.
struct DetailFixture
{
    // Declared first and so destroyed last: objects is torn down while scope, which made the
    // terrain data and keeps the textures and meshes, is still there.
    TerrainScope scope;
    shadertest::Objects objects;
    Shader* shader = nullptr;
    TerrainData* data = nullptr;

    DetailFixture()
    {
        // The shader has to declare "_MainTex" as a texture property, because AddMesh sets its
        // texture on materials of this shader under that name.
        SerializedShader parsed = shadertest::ShaderWith("Detail Source", { { shadertest::SimplePass("") } });
        shadertest::AddProperty(parsed, "_MainTex", kSerializedPropertyTexture, 0);
        shader = objects.MakeShader(parsed);
        data = scope.MakeData(0);
    }
    DetailDatabase& Details() { return data->GetDetailDatabase(); }
    // Makes a square texture of one colour, so that any texel sampled inside its atlas rectangle
    // identifies it. The colour is written only if the image can be opened for writing.
    Texture2D* MakeTexture(int32_t size, Color32 colour)
    {
        Texture2D* texture = scope.Keep(CreateTexture2DObject(4, kMemTexture));
        texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1);
        ImageReference image;
        if (texture->GetWriteImageReference(image, 0, 0))
            image.ClearImage(colour);
        return texture;
    }
    // A null texture is allowed and gives a prototype that draws nothing, which is enough where a
    // test only needs a valid index. The returned reference points into the array, so it holds
    // only until the next prototype is added.
    DetailPrototype& AddQuad(Texture2D* texture)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(texture);
        Details().GetDetailPrototypes().push_back(prototype);
        return Details().GetDetailPrototypes().back();
    }
    // A mesh prototype: a triangle with the channels asked for, and a renderer of the given
    // number of materials (each with the texture as "_MainTex").
    DetailPrototype& AddMesh(bool colours, bool normals, bool uvs, int32_t materials, Texture2D* texture = nullptr)
    {
        Mesh* mesh = scope.Keep(Object::Produce<Mesh>());
        const Vector3f p[3] = { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } };
        mesh->SetVertices(p, 3);
        if (colours)
        {
            // Every component differs, so a colour taken from the wrong vertex or with swapped
            // channels can't match the expected (10, 20, 30, 40).
            const Color32 c[3] = { { 10, 20, 30, 40 }, { 50, 60, 70, 80 }, { 90, 100, 110, 120 } };
            mesh->SetColors32(c, 3);
        }
        if (normals)
        {
            // These point along x on purpose: a mesh without normals is expected to get (0, 1, 0),
            // so kept and substituted normals can be told apart.
            const Vector3f n[3] = { { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } };
            mesh->SetNormals(n, 3);
        }
        if (uvs)
        {
            // The coordinates reach 0 and 1 on both axes, so once they are mapped into the atlas
            // their bounds are the texture's whole rectangle, as for a quad.
            const float uv[6] = { 0, 0, 0, 1, 1, 0 };
            mesh->SetUVs(0, uv, 2, 3);
        }
        const uint32_t indices[3] = { 0, 1, 2 };
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, 0);
        GameObject* go = scope.MakeObject("Detail Mesh");
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        // Only a renderer with exactly one material is accepted; 0 and 2 serve the refusal cases.
        renderer->SetMaterialCount(materials);
        for (int32_t i = 0; i < materials; ++i)
        {
            Material* material = objects.MakeMaterial(shader);
            // The texture may be null. The mesh then still draws, but its uvs collapse to the
            // origin.
            material->SetTexture(FastPropertyName("_MainTex"), texture);
            renderer->SetMaterial(material, i);
        }
        DetailPrototype prototype;
        prototype.prototype = PPtr<GameObject>(go);
        // Any value but 0 selects the mesh; AddQuad keeps the default 0 and so selects the
        // texture.
        prototype.usePrototypeMesh = 1;
        Details().GetDetailPrototypes().push_back(prototype);
        return Details().GetDetailPrototypes().back();
    }
    // Looks the prototype up afresh, which stays correct after further additions, unlike a
    // reference kept from an Add method.
    DetailPrototype& Prototype(size_t i) { return Details().GetDetailPrototypes()[i]; }
};

// Recovers the atlas rectangle of a prototype from the smallest and largest of its uvs.
AtlasRect Bounds(const DetailPrototype& prototype)
{
    // The start values lie outside 0 to 1, so the first uv replaces all four. With no uvs the
    // result is { 2, 2, -3, -3 }, and two empty prototypes compare equal; this is why tests of
    // equal rectangles also check for a positive width or a known rectangle.
    float x0 = 2, y0 = 2, x1 = -1, y1 = -1;
    for (const Vector2f& uv : prototype.uvs)
    {
        x0 = std::min(x0, uv.x);
        y0 = std::min(y0, uv.y);
        x1 = std::max(x1, uv.x);
        y1 = std::max(y1, uv.y);
    }
    return AtlasRect{ x0, y0, x1 - x0, y1 - y0 };
}

// Gives each layer position its own count, fill + p, so a test can see which layer's cells
// survived. Patch({ 3, 7, 3 }, 2) holds 1 four times, then 2 four times, then 3 four times. The
// samples are those of the cells appended here and may differ from the database's grid, which the
// consistency test uses.
DetailPatch Patch(const std::vector<uint8_t>& layers, int32_t samples, uint8_t fill = 1)
{
    DetailPatch patch;
    for (size_t p = 0; p < layers.size(); ++p)
    {
        patch.layerIndices.push_back(layers[p]);
        for (int32_t c = 0; c < samples * samples; ++c)
            patch.numberOfObjects.push_back(uint8_t(fill + p));
    }
    return patch;
}
} // namespace detaildatabasetests

using namespace detaildatabasetests;

// Even without anything to pack, preparation leaves a real atlas texture and clears the dirty
// flag, so callers need no special case for an empty prototype list.
TEST(DetailDatabase, AtlasOfNoPrototypesIsTwoByTwo)
{
    DetailFixture f;
    f.Details().PreparePrototypes();
    Texture2D* atlas = f.Details().GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(2, atlas->GetDataWidth());
    EXPECT_EQ(2, atlas->GetDataHeight());
    EXPECT_EQ(uint32_t(kHideAndDontSave), atlas->GetHideFlags());
    EXPECT_FALSE(f.Details().ArePrototypesDirty());
}

TEST(DetailDatabase, QuadsShareTheRectangleOfTheirTexture)
{
    DetailFixture f;
    Texture2D* red = f.MakeTexture(8, Color32(255, 0, 0, 255));
    Texture2D* blue = f.MakeTexture(8, Color32(0, 0, 255, 255));
    f.AddQuad(red);
    f.AddQuad(blue);
    // The third quad repeats the first one's texture to show that rectangles are handed out per
    // texture and not per prototype.
    f.AddQuad(red);
    f.Details().PreparePrototypes();
    ASSERT_EQ(4u, f.Prototype(0).vertices.size());
    EXPECT_EQ(6u, f.Prototype(0).triangles.size());
    EXPECT_EQ(Color32(160, 160, 160, 0), f.Prototype(0).colors[0]);
    EXPECT_EQ(Color32(255, 255, 255, 255), f.Prototype(0).colors[1]);
    const AtlasRect a = Bounds(f.Prototype(0)), b = Bounds(f.Prototype(1)), c = Bounds(f.Prototype(2));
    EXPECT_EQ(a, c);
    EXPECT_FALSE(a == b);
    // Rules out that the equal rectangles above are merely the equal results for empty uvs.
    EXPECT_GT(a.width, 0.0f);
    Texture2D* atlas = f.Details().GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    // Two 8 x 8 textures cover 2 * 64 = 128 texels; packing red twice would need at least 192. The
    // product leaves open whether the atlas is 16 x 8 or 8 x 16.
    EXPECT_EQ(128, atlas->GetDataWidth() * atlas->GetDataHeight());
    // Each rectangle holds its texture's colour.
    const ColorRGBA inA = atlas->GetPixelBilinear(0, a.x + a.width / 2, a.y + a.height / 2);
    // Sampling at the middle of the rectangle keeps the bilinear filter away from the neighbouring
    // texture's texels.
    const ColorRGBA inB = atlas->GetPixelBilinear(0, b.x + b.width / 2, b.y + b.height / 2);
    EXPECT_NEAR(1.0f, inA.r, 1e-3f);
    EXPECT_NEAR(1.0f, inB.b, 1e-3f);
}

// A texture wider than the atlas may be (2048 pixels, or the device's largest texture) is halved
// until it fits; its level is scaled into the atlas bilinearly, so columns of alternating black
// and white come out grey, not one of the two.
TEST(DetailDatabase, ATextureTooWideForTheAtlasIsScaledBilinearly)
{
    DetailFixture f;
    Texture2D* stripes = f.scope.Keep(CreateTexture2DObject(4, kMemTexture));
    ASSERT_TRUE(stripes->InitTexture(4096, 4, kTexFormatRGBA32, 0, 1));
    std::vector<Color32> columns(4096 * 4);
    // The width 4096 is even, so the parity of the running index is also the parity of the column,
    // and all four rows have the same stripes.
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = (i % 2) == 0 ? Color32(0, 0, 0, 255) : Color32(255, 255, 255, 255);
    stripes->SetPixels32(0, columns.data(), columns.size());
    f.AddQuad(stripes);
    f.Details().PreparePrototypes();
    Texture2D* atlas = f.Details().GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    ASSERT_LT(atlas->GetDataWidth(), 4096);
    // GetPixels32 fills the whole level, so the buffer covers the whole atlas although only its
    // first row is examined.
    std::vector<Color32> packed(size_t(atlas->GetDataWidth()) * size_t(atlas->GetDataHeight()));
    ASSERT_TRUE(atlas->GetPixels32(0, packed.data(), packed.size()));
    const int32_t width = atlas->GetDataWidth();
    // Columns 0 and 1 are neighbours, and the others test the middle and the right side, so a
    // scaler that picks single texels would show 0 or 255 here.
    for (int32_t x : { 0, 1, width / 2, width - 2 })
    {
        SCOPED_TRACE(x);
        // The mean of 0 and 255 is 127.5; the tolerance of 2 allows for rounding in each halving
        // and in the final scaling.
        EXPECT_NEAR(128, packed[size_t(x)].r, 2);
        EXPECT_NEAR(128, packed[size_t(x)].g, 2);
    }
}

// A refused prototype stays in the list, so the indices stored in patches keep their meaning, but
// all its geometry arrays are empty and nothing is logged. Missing colours or normals are replaced
// by white and by (0, 1, 0); missing uvs are a reason to refuse.
TEST(DetailDatabase, PrototypeGeometryAndRefusals)
{
    struct Case
    {
        const char* name;
        bool mesh, colours, normals, uvs;
        int32_t materials;
        bool draws;
        // The expected colour and normal are read only for cases that draw, so the refusals leave
        // them empty.
        Color32 colour;
        Vector3f normal;
    };
    const Case cases[] = {
        { "quad without texture", false, false, false, false, 0, false, {}, {} },
        { "mesh of two materials", true, true, true, true, 2, false, {}, {} },
        { "mesh of no material", true, true, true, true, 0, false, {}, {} },
        { "mesh with every channel", true, true, true, true, 1, true, Color32(10, 20, 30, 40), Vector3f(1, 0, 0) },
        { "mesh without colours", true, false, true, true, 1, true, Color32(255, 255, 255, 255), Vector3f(1, 0, 0) },
        { "mesh without normals", true, true, false, true, 1, true, Color32(10, 20, 30, 40), Vector3f(0, 1, 0) },
        { "mesh without uvs", true, true, true, false, 1, false, {}, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DetailFixture f;
        if (c.mesh)
            f.AddMesh(c.colours, c.normals, c.uvs, c.materials);
        else
            f.AddQuad(nullptr);
        // Starts after the prototypes are added, so that only messages from the preparation count.
        LogCapture log;
        f.Details().PreparePrototypes();
        EXPECT_TRUE(log.Entries().empty());
        const DetailPrototype& p = f.Prototype(0);
        EXPECT_EQ(c.draws, !p.vertices.empty());
        if (!c.draws)
        {
            EXPECT_TRUE(p.uvs.empty() && p.colors.empty() && p.triangles.empty());
            continue;
        }
        // These sizes are asserted and not just expected, because the elements are indexed right
        // below.
        ASSERT_EQ(3u, p.colors.size());
        ASSERT_EQ(3u, p.normals.size());
        EXPECT_EQ(3u, p.triangles.size());
        EXPECT_EQ(c.colour, p.colors[0]);
        EXPECT_EQ(c.normal, p.normals[2]);
        // Without a texture the rectangle is zero and every uv collapses to the origin.
        for (const Vector2f& uv : p.uvs)
            EXPECT_EQ(Vector2f(0, 0), uv);
    }
}

// The mesh prototype names no texture itself, so sharing the quad's rectangle proves that the
// "_MainTex" of its material was used and recognised as the same texture.
TEST(DetailDatabase, MeshTextureComesFromItsMaterial)
{
    DetailFixture f;
    Texture2D* green = f.MakeTexture(4, Color32(0, 255, 0, 255));
    f.AddMesh(true, true, true, 1, green);
    f.AddQuad(green);
    f.Details().PreparePrototypes();
    const AtlasRect mesh = Bounds(f.Prototype(0)), quad = Bounds(f.Prototype(1));
    EXPECT_EQ(quad, mesh);
    EXPECT_GT(quad.width, 0.0f);
}

// Removing a layer must take out its index and its S x S block of cells together, or the counts of
// the later layers would shift to the wrong prototype. A repeated valid index, such as 3 in the
// first patch, is kept.
TEST(DetailDatabase, InvalidLayersGoWithTheirCells)
{
    DetailFixture f;
    // Five prototypes make 0 to 4 the valid indices, so 4 tests the upper edge while 7 and 9 name
    // nothing. Null textures are enough, as nothing is drawn.
    for (int i = 0; i < 5; ++i)
        f.AddQuad(nullptr);
    f.Details().SetPatchGrid(2, 2);
    auto& patches = f.Details().GetPatches();
    patches.push_back(Patch({ 3, 7, 3 }, 2));
    patches.push_back(Patch({ 7 }, 2));
    // The two invalid layers are adjacent, which catches a loop that skips the entry moving into a
    // removed one's place.
    patches.push_back(Patch({ 0, 9, 9, 4 }, 2));
    patches.push_back(Patch({}, 2));
    LogCapture log;
    f.data->CheckConsistency();
    // Index 7 occurs in two patches and 9 twice in one, yet each is reported once.
    EXPECT_EQ(1u, log.Count("Detail removed: invalid detail layer 7"));
    EXPECT_EQ(1u, log.Count("Detail removed: invalid detail layer 9"));
    EXPECT_EQ(2u, log.Entries().size());
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(f.data->GetInstanceID(), entry.instanceID);
    // The layer with the fill 2 goes with its index 7, so the blocks of 1 and 3 close up behind
    // each other.
    EXPECT_EQ(std::vector<uint8_t>({ 3, 3 }), std::vector<uint8_t>(patches[0].layerIndices.begin(), patches[0].layerIndices.end()));
    EXPECT_EQ(std::vector<uint8_t>({ 1, 1, 1, 1, 3, 3, 3, 3 }),
        std::vector<uint8_t>(patches[0].numberOfObjects.begin(), patches[0].numberOfObjects.end()));
    EXPECT_TRUE(patches[1].layerIndices.empty() && patches[1].numberOfObjects.empty());
    EXPECT_EQ(std::vector<uint8_t>({ 0, 4 }), std::vector<uint8_t>(patches[2].layerIndices.begin(), patches[2].layerIndices.end()));
    EXPECT_EQ(8u, patches[2].numberOfObjects.size());
    // The fourth layer was filled with 1 + 3 = 4, and after the removal its block starts at cell
    // 4, right behind the four cells of layer 0.
    EXPECT_EQ(4, patches[2].numberOfObjects[4]);
}

// Stored counts that disagree with the arrays would be read past their ends.
TEST(DetailDatabase, StoresThatDisagreeWithTheirCountsAreEmptied)
{
    struct Case
    {
        const char* name;
        int32_t patchCount, samples;
        std::vector<std::vector<uint8_t>> layers; // per patch
        int32_t storedSamples;                     // the cells each layer really holds
        bool patchesKept;
        // Only this patch is expected to lose its layers, and it stays in the list as an empty
        // patch so that the grid keeps its size.
        size_t clearedPatch; // a patch whose layers go, or SIZE_MAX
    };
    // The first case claims 3 x 3 = 9 patches but holds 4. The short cell array needs 2 layers * 4
    // * 4 = 32 cells but holds 2 * 2 * 2 = 8. A wrong grid costs all patches, short cells only the
    // patch concerned. The negative count comes with no patches, so there is nothing to drop or
    // report.
    const Case cases[] = {
        { "patch count too large", 3, 2, { { 0 }, { 0 }, { 0 }, { 0 } }, 2, false, SIZE_MAX },
        { "samples of 0", 2, 0, { { 0 }, { 0 }, { 0 }, { 0 } }, 2, false, SIZE_MAX },
        { "samples beyond 1000", 1, 1001, { {} }, 0, false, SIZE_MAX },
        { "negative patch count", -1, 2, {}, 2, true, SIZE_MAX },
        { "short cell array", 1, 4, { { 0, 0 } }, 2, true, 0 },
        { "consistent", 2, 2, { { 0 }, {}, { 0, 0 }, { 0 } }, 2, true, SIZE_MAX },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DetailFixture f;
        // One prototype makes layer 0 valid, so the removal of invalid layers adds no message of
        // its own to the count below.
        f.AddQuad(nullptr);
        f.Details().SetPatchGrid(c.patchCount, c.samples);
        for (const auto& layers : c.layers)
            f.Details().GetPatches().push_back(Patch(layers, c.storedSamples));
        LogCapture log;
        f.data->CheckConsistency();
        auto& patches = f.Details().GetPatches();
        EXPECT_EQ(c.patchesKept ? c.layers.size() : 0u, patches.size());
        // An error is expected if there were patches to drop, or if one patch had to be cleared;
        // an already empty store is left in silence.
        const bool error = !c.patchesKept ? !c.layers.empty() : c.clearedPatch != SIZE_MAX;
        EXPECT_EQ(error ? 1u : 0u, log.Entries().size());
        for (const CapturedLog& entry : log.Entries())
            EXPECT_EQ(f.data->GetInstanceID(), entry.instanceID);
        if (c.clearedPatch != SIZE_MAX && c.clearedPatch < patches.size())
        {
            EXPECT_TRUE(patches[c.clearedPatch].layerIndices.empty() && patches[c.clearedPatch].numberOfObjects.empty());
        }
    }
}

// The atlas packed while loading is used only if there is one stored texture per prototype and
// every one resolves. Otherwise packing leaves no atlas and PreparePrototypes builds it, and both
// ways must end in the same rectangle.
TEST(DetailDatabase, PreloadedAtlasIsAdoptedOrSkipped)
{
    struct Case
    {
        const char* name;
        int32_t preloadEntries; // the prototype's texture, repeated
        bool unresolvable;
        bool packedWhileLoading;
    };
    const Case cases[] = {
        { "one per prototype", 2, false, true },
        { "fewer than the prototypes", 1, false, false },
        { "more than the prototypes", 3, false, false },
        { "an entry that does not resolve", 2, true, false },
        { "none", 0, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DetailFixture f;
        Texture2D* red = f.MakeTexture(8, Color32(255, 0, 0, 255));
        f.AddQuad(red);
        f.AddQuad(red);
        for (int32_t i = 0; i < c.preloadEntries; ++i)
            f.Details().GetPreloadTextureAtlasData().push_back(PPtr<Texture2D>(red));
        // Redirects the second entry to an ID that belongs to no object. A case that sets this
        // flag needs at least two entries.
        if (c.unresolvable)
            f.Details().GetPreloadTextureAtlasData()[1].SetInstanceID(-424242);
        // Must come before PreparePrototypes, as during a load, because the preparation is what
        // adopts the atlas made here.
        f.Details().PackPreloadedAtlas();
        Texture2D* loading = f.Details().GetAtlasTexture();
        EXPECT_EQ(c.packedWhileLoading, loading != nullptr);
        if (loading != nullptr)
        {
            // Until the main thread takes it over, the texture has the instance ID 0; after
            // PreparePrototypes it must have a real one.
            EXPECT_EQ(0, loading->GetInstanceID());
        }
        f.Details().PreparePrototypes();
        Texture2D* atlas = f.Details().GetAtlasTexture();
        ASSERT_NE(nullptr, atlas);
        EXPECT_NE(0, atlas->GetInstanceID());
        if (loading != nullptr)
        {
            // The same object has to come back, which shows that the atlas was adopted and not
            // packed a second time.
            EXPECT_EQ(loading, atlas);
        }
        // Either way the prototypes land in the same rectangle of the same colour.
        const AtlasRect a = Bounds(f.Prototype(0));
        EXPECT_EQ(a, Bounds(f.Prototype(1)));
        // Both quads use one texture, so a single rectangle fills the whole atlas, and the centre
        // sampled next is certain to be red.
        EXPECT_EQ((AtlasRect{ 0, 0, 1, 1 }), a);
        EXPECT_NEAR(1.0f, atlas->GetPixelBilinear(0, 0.5f, 0.5f).r, 1e-3f);
    }
}

namespace detaildatabasetests
{
// A prototype of nv vertices in a row (triangles over them) in the mode, not prepared: its
// geometry is set directly.
DetailPrototype& AddGeometry(DetailFixture& f, int32_t nv, DetailDrawMode mode)
{
    // Such a prototype must not go through PreparePrototypes, which rebuilds the geometry and
    // would replace the arrays filled here.
    DetailPrototype prototype;
    prototype.renderMode = mode;
    for (int32_t i = 0; i < nv; ++i)
    {
        // x alternates between -0.5 and 0.5 while y runs through 0, 0.5 and 1, so an instance
        // reaches half a unit to either side of its point before scaling.
        prototype.vertices.push_back(Vector3f(float(i % 2) - 0.5f, float(i % 3) * 0.5f, 0));
        prototype.uvs.push_back(Vector2f(0.25f, 0.75f));
        prototype.colors.push_back(Color32(255, 255, 255, 255));
    }
    // Only full triples become triangles: 3 vertices give one, 4 also give one, and 1000 give 333
    // with the last vertex unused.
    for (int32_t i = 0; i + 2 < nv; i += 3)
        for (int32_t k = 0; k < 3; ++k)
            prototype.triangles.push_back(uint16_t(i + k));
    f.Details().GetDetailPrototypes().push_back(prototype);
    return f.Details().GetDetailPrototypes().back();
}

// An N x N grid of S x S patches, every cell of every patch holding count objects of layer 0.
void FillPatches(DetailFixture& f, int32_t N, int32_t S, const std::vector<uint8_t>& layers, uint8_t count)
{
    f.Details().SetPatchGrid(N, S);
    for (int32_t i = 0; i < N * N; ++i)
    {
        DetailPatch patch = Patch(layers, S, count);
        // Patch raises the count with each layer position; this levels it, so every layer has the
        // same count and instance totals are simple products.
        std::fill(patch.numberOfObjects.begin(), patch.numberOfObjects.end(), count);
        f.Details().GetPatches().push_back(patch);
    }
}

// Owns a mesh returned by BuildPatchMesh and destroys it at the end of the test, also when an
// ASSERT returns early. Null is accepted, since a patch with nothing to draw yields no mesh. One
// scope per mesh: a copy would destroy it again.
struct MeshScope
{
    Mesh* mesh;
    explicit MeshScope(Mesh* m) : mesh(m) {}
    ~MeshScope()
    {
        if (mesh != nullptr)
            DestroyObjectHighLevel(mesh, true);
    }
};

// Copies the vertices into a std::vector, so whole meshes can be compared with EXPECT_EQ and the
// copy can be changed freely.
std::vector<Vector3f> Positions(const Mesh& mesh)
{
    dynamic_array<Vector3f> p(kMemTempAlloc);
    mesh.GetVertices(p);
    return std::vector<Vector3f>(p.begin(), p.end());
}
} // namespace detaildatabasetests

TEST(DetailPatchMesh, InstanceCountsFollowTheDensity)
{
    struct Case
    {
        const char* name;
        uint8_t count;
        float density;
        int32_t instances; // per 8 x 8 patch; -1: no mesh
    };
    // With 8 x 8 = 64 cells, a count of 3 at density 1 gives 192 instances, or 576 vertices. A
    // count of 1 at density 0.5 leaves an instance in 32 cells, or 96 vertices. Where no instance
    // is left, the result is null and not an empty mesh.
    const Case cases[] = {
        { "density 0", 5, 0.0f, -1 },
        { "density 1 keeps the stored counts", 3, 1.0f, 3 * 64 },
        { "count 1 at half density: cells where the threshold is at least 33", 1, 0.5f, 32 },
        { "count 0", 0, 1.0f, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DetailFixture f;
        AddGeometry(f, 3, kDetailWavingGrass);
        FillPatches(f, 2, 8, { 0 }, c.count);
        // The patch (1, 0) is used because its x and z ranges differ, so swapped axes would fail
        // the position checks below.
        MeshScope built(f.Details().BuildPatchMesh(1, 0, f.data->GetHeightmap().GetSize(), kDetailWavingGrass, c.density));
        if (c.instances < 0)
        {
            EXPECT_EQ(nullptr, built.mesh);
            continue;
        }
        ASSERT_NE(nullptr, built.mesh);
        EXPECT_EQ(uint32_t(c.instances * 3), built.mesh->GetVertexCount());
        EXPECT_EQ(uint32_t(0x1F), built.mesh->GetAvailableChannels());
        // Every instance lies inside its patch (x from 8 to 16, z from 0 to 8 of a 16-unit terrain).
        for (const Vector3f& p : Positions(*built.mesh))
        {
            // The points may lie up to the patch's edge, and vertices 0.5 off the centre at the
            // largest default width 2 reach 1 unit past it; the margin of 2 covers that. Only the
            // two sides bordering other patches are checked.
            EXPECT_GT(p.x, 8.0f - 2.0f);
            EXPECT_LT(p.z, 8.0f + 2.0f);
        }
        // Another mode of the same layers draws nothing.
        EXPECT_EQ(nullptr, f.Details().BuildPatchMesh(1, 0, f.data->GetHeightmap().GetSize(), kDetailVertexLit, c.density));
    }
}

// A patch rebuilt with the same inputs must give the same mesh, or the grass would jump at each
// rebuild, while different patches must not repeat one pattern.
TEST(DetailPatchMesh, GenerationsRepeatAndPatchesDiffer)
{
    DetailFixture f;
    AddGeometry(f, 3, kDetailVertexLit);
    AddGeometry(f, 0, kDetailVertexLit); // draws nothing and is not counted
    // The prototype without geometry comes first in the patch, so the builder has to pass over it
    // and still find the layer behind it.
    FillPatches(f, 2, 4, { 1, 0 }, 2);
    const Vector3f size = f.data->GetHeightmap().GetSize();
    MeshScope a(f.Details().BuildPatchMesh(0, 1, size, kDetailVertexLit, 1.0f));
    MeshScope b(f.Details().BuildPatchMesh(1, 0, size, kDetailVertexLit, 1.0f));
    MeshScope c(f.Details().BuildPatchMesh(0, 1, size, kDetailVertexLit, 1.0f));
    ASSERT_TRUE(a.mesh != nullptr && b.mesh != nullptr && c.mesh != nullptr);
    // Only the drawable layer counts: 2 objects in each of 16 cells, with 3 vertices each, make
    // 96.
    EXPECT_EQ(uint32_t(2 * 16 * 3), a.mesh->GetVertexCount());
    EXPECT_EQ(Positions(*a.mesh), Positions(*c.mesh));
    // Swapping x and z lays patch (1, 0) over the area of patch (0, 1). Without this the two would
    // differ by their place alone, and the comparison would say nothing about the scattering.
    std::vector<Vector3f> shifted = Positions(*b.mesh);
    for (Vector3f& p : shifted)
        p = Vector3f(p.z, p.y, p.x);
    EXPECT_NE(Positions(*a.mesh), shifted);
    EXPECT_EQ(kHideAndDontSave, a.mesh->GetHideFlags());
}

TEST(DetailPatchMesh, VertexBudgetCapsTheLayer)
{
    DetailFixture f;
    AddGeometry(f, 1000, kDetailWavingGrass);
    f.Details().SetPatchGrid(1, 1);
    // A single cell asks for 70 objects of 1000 vertices, 70000 in all, which is more than 16-bit
    // indices can address.
    f.Details().GetPatches().push_back(Patch({ 0 }, 1, 70));
    LogCapture log;
    MeshScope built(f.Details().BuildPatchMesh(0, 0, f.data->GetHeightmap().GetSize(), kDetailWavingGrass, 1.0f));
    EXPECT_EQ(1u, log.Count("The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try decreasing detail density or detail resolution per patch."));
    ASSERT_NE(nullptr, built.mesh);
    // The layer is cut at a whole instance: 65 give 65000 vertices, a 66th would make 66000 and
    // pass 65535. The five left out cause just one message.
    EXPECT_EQ(uint32_t(65 * 1000), built.mesh->GetVertexCount());
}

TEST(DetailPatchMesh, BillboardBoundsMakeRoomForTheQuads)
{
    DetailFixture f;
    DetailPrototype& quad = AddGeometry(f, 4, kDetailBillboard);
    // AddGeometry makes only one triangle of four vertices, so the indices are replaced by two
    // triangles that share the edge between vertices 0 and 2.
    quad.triangles.clear();
    for (uint16_t i : { 0, 1, 2, 2, 3, 0 })
        quad.triangles.push_back(i);
    // Equal minimum and maximum leave no room for random sizes, so the half width 0.4 and the
    // height 1 can be expected exactly.
    quad.minWidth = quad.maxWidth = 0.8f;
    quad.minHeight = quad.maxHeight = 1.0f;
    FillPatches(f, 1, 4, { 0 }, 1);
    MeshScope built(f.Details().BuildPatchMesh(0, 0, f.data->GetHeightmap().GetSize(), kDetailBillboard, 1.0f));
    ASSERT_NE(nullptr, built.mesh);
    EXPECT_EQ(uint32_t(0x9F), built.mesh->GetAvailableChannels());
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    built.mesh->GetTangents(tangents);
    ASSERT_EQ(size_t(built.mesh->GetVertexCount()), tangents.size());
    // x is the signed half width and y the height of the corner. They follow the vertex's place in
    // the quad and not its position: AddGeometry put vertex 1 at (0.5, 0.5), yet its tangent says
    // left and top.
    EXPECT_EQ(Vector4f(-0.4f, 1, 0, 0), tangents[1]);
    EXPECT_EQ(Vector4f(0.4f, 0, 0, 0), tangents[3]);
    // The positions sit on the ground points: their bounds rise by half the height 1 and grow by
    // (1, 0.5, 1), the larger of the half width 0.4 and the height.
    const std::vector<Vector3f> points = Positions(*built.mesh);
    Vector3f lo = points[0], hi = points[0];
    for (const Vector3f& p : points)
    {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const AABB& bounds = built.mesh->GetBounds();
    // m_Extent is half the size, hence the division by 2. Bounds taken from the positions alone
    // would be too small, as these are ground points and the quads extend beyond them.
    EXPECT_NEAR((lo.y + hi.y) / 2 + 0.5f, bounds.m_Center.y, 1e-5f);
    EXPECT_NEAR((hi.x - lo.x) / 2 + 1.0f, bounds.m_Extent.x, 1e-5f);
    EXPECT_NEAR((hi.y - lo.y) / 2 + 0.5f, bounds.m_Extent.y, 1e-5f);
    EXPECT_NEAR((hi.z - lo.z) / 2 + 1.0f, bounds.m_Extent.z, 1e-5f);
}
