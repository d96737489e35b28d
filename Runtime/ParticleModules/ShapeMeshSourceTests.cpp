// The shape module's mesh sources: the triangle table of lists, strips and selected submeshes,
// the material index clamp and the submesh colours, placement on the mesh (scale, normal
// offset, tint, the three modes), the mesh's changes and deletion, skinned poses, and the
// triangle sort.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinSnapshot.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

// Checks how ShapeModule turns a mesh into a table of triangles and puts newborn particles on it.
// The tests build small meshes whose areas and corners can be worked out by hand, point a shape at
// them and compare the table, the colours or the placed births with those numbers. Table tests
// call ResolveMeshSource alone. Placement tests follow a fixed order: PrepareMeshSource takes hold
// of the mesh data, MeshBirths::Place writes the particles, and ReleaseMeshSource ends the hold.
// Tests about mesh changes use a shape owned by a ParticleSystem, because there the mesh's own
// messages update the shape.
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterSkinnedMeshRendererClass);

namespace shapemeshsource_tests
{
using Triangle = std::array<uint16_t, 4>; // three corners and the slot

// Returns the table in lexicographic order instead of the table's area order, so a comparison does
// not depend on how triangles of equal area were arranged. Expected lists must be written in the
// same sorted order.
std::vector<Triangle> Triangles(const ShapeModule& shape)
{
    std::vector<Triangle> out;
    for (const MeshTriangle& t : shape.GetMeshSource().triangleTable)
        out.push_back({ t.index0, t.index1, t.index2, t.slot });
    std::sort(out.begin(), out.end());
    return out;
}

// Objects made by a test, destroyed with it (last first).
class Made
{
public:
    Made() { EnsureObjectModel(); }
    ~Made()
    {
        // Objects are looked up by instance ID, not by kept pointer, because a test may already
        // have destroyed one. Such an ID gives null and is skipped.
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    // A copy would hold the same IDs and destroy the objects while the first owner's test still
    // uses them.
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    template<class T>
    T* Add(T* object)
    {
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    Mesh* NewMesh() { return Add(Object::Produce<Mesh>()); }
    // A null property leaves the new material without a colour being set, which gives the colour
    // tests a material with neither property.
    Material* NewMaterial(const char* property, const ColorRGBA& colour)
    {
        Material* m = Add(Object::Produce<Material>());
        if (property != nullptr)
            m->SetColor(FastPropertyName(property), colour);
        return m;
    }
    GameObject* NewObject(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        // Only the game object's ID is recorded. Components that a test adds to it later are not
        // in the list.
        m_IDs.push_back(go->GetInstanceID());
        return go;
    }

private:
    std::vector<int32_t> m_IDs;
};

// Vertices 0..5 on the x-y plane; indices per submesh, each a list unless marked a strip.
struct SubMeshIndices
{
    std::vector<uint16_t> indices;
    bool strip = false;
};
// Fills a mesh with six fixed vertices, of which a case may use only some. Triangles (0,1,2),
// (1,3,2) and (1,4,3) each have area 0.5, and (3,4,5) has area 1; the expected totals below rest
// on these numbers. Calling it on a mesh already in use replaces that mesh's vertices and
// submeshes.
void FillMesh(Mesh& mesh, const std::vector<SubMeshIndices>& subMeshes)
{
    const Vector3f p[6] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0) };
    mesh.SetVertices(p, 6);
    mesh.SetSubMeshCount(uint32_t(subMeshes.size()));
    for (size_t i = 0; i < subMeshes.size(); ++i)
        mesh.SetIndices(subMeshes[i].indices.data(), uint32_t(subMeshes[i].indices.size()), uint32_t(i),
                        subMeshes[i].strip ? kPrimitiveTriangleStrip : kPrimitiveTriangles, Mesh::kIndices16Bit);
}

// Births at the origin moving along +z at speed 2, coloured (255, 128, 64, 255).
struct MeshBirths
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    EmissionState emission;
    ParticleStorage storage{ nullptr };

    explicit MeshBirths(size_t count)
    {
        emission.Reset(0);
        storage.Reserve(count);
        storage.Resize(count);
        // The loop runs to the padded count, not the particle count, so the lanes past the last
        // particle also hold defined values.
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        {
            for (int a = 0; a < 3; ++a)
                storage.position[a][i] = storage.velocity[a][i] = 0.0f;
            // The speed of 2 is what placement keeps while it changes the direction, so a placed
            // particle's velocity is its direction times 2. An untouched one still reads (0, 0,
            // 2).
            storage.velocity[2][i] = 2.0f;
            storage.color[i] = Color32(255, 128, 64, 255);
        }
    }
    // Runs placement with an identity matrix, so positions come out in the mesh's own space. It
    // neither prepares nor releases the mesh source: the caller brackets it with PrepareMeshSource
    // and ReleaseMeshSource. Without a usable source the births keep their start values, which
    // several tests rely on.
    void Place(ShapeModule& shape)
    {
        shape.PlaceNewParticles(settings, state, storage, emission, Matrix4x4f::identity, 0, false, storage.GetCount());
    }
    Vector3f Position(size_t i) const { return Vector3f(storage.position[0][i], storage.position[1][i], storage.position[2][i]); }
    Vector3f Velocity(size_t i) const { return Vector3f(storage.velocity[0][i], storage.velocity[1][i], storage.velocity[2][i]); }
};

// Returns a shape that only refers to the mesh. Nothing is resolved until the test calls
// ResolveMeshSource or PrepareMeshSource, so fields can still be set in between.
ShapeModule MeshShape(Mesh* mesh)
{
    ShapeModule shape;
    shape.type = ShapeModule::kMeshAsset;
    shape.mesh = PPtr<Object>(mesh);
    return shape;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], tolerance) << "axis " << k;
}
} // namespace shapemeshsource_tests

namespace meshsourcetest = shapemeshsource_tests;

// Uses only ResolveMeshSource, which builds the table without taking hold of the mesh data, so
// there is nothing to release here.
TEST(ShapeMeshSource, TrianglesOfListsStripsAndSelectedSubmeshes)
{
    meshsourcetest::Made made;
    struct Case
    {
        const char* name;
        std::vector<meshsourcetest::SubMeshIndices> subMeshes;
        bool useMaterialIndex;
        int32_t materialIndex;
        std::vector<meshsourcetest::Triangle> triangles; // sorted
        size_t colours;
    };
    // The strip 0 1 2 3 3 4 has four positions. Position 0 gives (0,1,2); position 1 is odd, so
    // its first two corners swap and (1,2,3) becomes (2,1,3), which keeps the winding; positions 2
    // and 3 are (2,3,3) and (3,3,4), which repeat an index and are dropped. In the last case
    // submesh 2 is the only one taken, so its slot is 0 and there is one colour.
    const Case cases[] = {
        { "a strip skips the positions whose indices repeat", { { { 0, 1, 2, 3, 3, 4 }, true } }, false, 0, { { 0, 1, 2, 0 }, { 2, 1, 3, 0 } }, 1 },
        { "submeshes count their slots in order",
          { { { 0, 1, 2 } }, { { 1, 3, 2 } }, { { 1, 4, 3 } } },
          false,
          0,
          { { 0, 1, 2, 0 }, { 1, 3, 2, 1 }, { 1, 4, 3, 2 } },
          3 },
        { "only the material index's submesh, in slot 0",
          { { { 0, 1, 2 } }, { { 1, 3, 2 } }, { { 1, 4, 3, 3, 4, 5 } } },
          true,
          2,
          { { 1, 4, 3, 0 }, { 3, 4, 5, 0 } },
          1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = made.NewMesh();
        meshsourcetest::FillMesh(*mesh, c.subMeshes);
        ShapeModule shape = meshsourcetest::MeshShape(mesh);
        shape.useMeshMaterialIndex = c.useMaterialIndex;
        shape.meshMaterialIndex = c.materialIndex;
        shape.ResolveMeshSource();
        EXPECT_EQ(meshsourcetest::Triangles(shape), c.triangles);
        EXPECT_EQ(shape.GetMeshSource().submeshColors.size(), c.colours);
        // Starting from infinity lets the first triangle pass the order check whatever its area.
        float sum = 0.0f, previous = INFINITY;
        for (const MeshTriangle& t : shape.GetMeshSource().triangleTable)
        {
            EXPECT_LE(t.area, previous) << "largest area first";
            previous = t.area;
            sum += t.area;
        }
        // The sum is taken in table order. The total must match it because it is the range over
        // which triangles are weighted by area.
        EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, sum);
    }

    // A list submesh stored with 7 indices (as a loaded mesh may be): the remainder is ignored.
    Mesh* seven = made.NewMesh();
    meshsourcetest::FillMesh(*seven, { { { 0, 1, 2, 1, 3, 2, 4, 5, 3 } } });
    // The mesh is filled with nine indices and the count is then cut to 7 in the stored data,
    // before any shape resolves it. 7 / 3 gives two whole triangles, and the seventh index is left
    // over. Their area is 0.5 + 0.5 = 1; reading the third triangle as well would give 2.
    const_cast<SharedMeshData&>(seven->GetMeshData()).m_SubMeshes[0].indexCount = 7;
    ShapeModule listShape = meshsourcetest::MeshShape(seven);
    listShape.ResolveMeshSource();
    EXPECT_EQ(meshsourcetest::Triangles(listShape), (std::vector<meshsourcetest::Triangle>{ { 0, 1, 2, 0 }, { 1, 3, 2, 0 } }));
    EXPECT_FLOAT_EQ(listShape.GetMeshSource().totalTriangleArea, 1.0f);

    // A selected submesh of another topology makes the whole mesh unusable; one left out by the
    // material index does not.
    Mesh* lines = made.NewMesh();
    meshsourcetest::FillMesh(*lines, { { { 0, 1, 2 } }, { { 1, 3, 2 } } });
    const uint16_t segment[2] = { 0, 1 };
    // Submesh 1 was filled as triangles and is now replaced by a line segment, so the mesh holds
    // one submesh of each topology.
    lines->SetIndices(segment, 2, 1, kPrimitiveLines, Mesh::kIndices16Bit);
    ShapeModule mixed = meshsourcetest::MeshShape(lines);
    mixed.ResolveMeshSource();
    EXPECT_EQ(mixed.GetMeshSource().resolvedMesh, nullptr);
    EXPECT_TRUE(mixed.GetMeshSource().triangleTable.empty());
    EXPECT_EQ(mixed.GetMeshSource().totalTriangleArea, 0.0f);
    // With the material index on, only submesh 0 is looked at. The same shape resolves again and
    // recovers from the failed attempt, so a failure must not stick.
    mixed.useMeshMaterialIndex = true;
    mixed.meshMaterialIndex = 0;
    mixed.ResolveMeshSource();
    EXPECT_EQ(mixed.GetMeshSource().resolvedMesh, lines);
    EXPECT_EQ(meshsourcetest::Triangles(mixed), (std::vector<meshsourcetest::Triangle>{ { 0, 1, 2, 0 } }));

    // So does a selected submesh naming a vertex the mesh does not have.
    Mesh* pastTheEnd = made.NewMesh();
    // The vertices are 0 to 5, so index 6 is one past the end. The first triangle is valid, yet it
    // is not kept either: the table is all or nothing.
    meshsourcetest::FillMesh(*pastTheEnd, { { { 0, 1, 2, 1, 3, 6 } } });
    ShapeModule beyond = meshsourcetest::MeshShape(pastTheEnd);
    beyond.ResolveMeshSource();
    EXPECT_EQ(beyond.GetMeshSource().resolvedMesh, nullptr);
    EXPECT_TRUE(beyond.GetMeshSource().triangleTable.empty());

    // Another shape type with a mesh set still resolves it and builds the table.
    ShapeModule sphere = meshsourcetest::MeshShape(seven);
    sphere.type = ShapeModule::kSolidSphere;
    sphere.ResolveMeshSource();
    EXPECT_EQ(sphere.GetMeshSource().triangleTable.size(), 2u);
}

TEST(ShapeMeshSource, MaterialIndexClampAndSubmeshColours)
{
    meshsourcetest::Made made;
    Mesh* mesh = made.NewMesh();
    meshsourcetest::FillMesh(*mesh, { { { 0, 1, 2 } }, { { 1, 3, 2 } }, { { 1, 4, 3 } }, { { 3, 4, 5 } } });
    // Four submeshes are filled and the last is then dropped, so the highest valid index is 2. A
    // clamp against the earlier count would turn 7 into 3.
    mesh->SetSubMeshCount(3);
    struct Clamp
    {
        int32_t stored;
        int32_t clamped;
    };
    for (const Clamp& c : { Clamp{ 7, 2 }, Clamp{ -3, 0 }, Clamp{ 1, 1 } })
    {
        SCOPED_TRACE(c.stored);
        ShapeModule shape = meshsourcetest::MeshShape(mesh);
        // The index is clamped although this shape was not told to select by it: resolving
        // corrects the stored field itself.
        shape.meshMaterialIndex = c.stored;
        shape.ResolveMeshSource();
        EXPECT_EQ(shape.meshMaterialIndex, c.clamped);
    }
    // Stored data read while the source stays resolved: the validation after the read clamps.
    {
        ShapeModule shape = meshsourcetest::MeshShape(mesh);
        shape.ResolveMeshSource();
        // The same resolved shape is used for the three values, so Validate must clamp against the
        // mesh it already has, without another resolve.
        for (const Clamp& c : { Clamp{ 9, 2 }, Clamp{ -1, 0 }, Clamp{ 2, 2 } })
        {
            SCOPED_TRACE(c.stored);
            shape.meshMaterialIndex = c.stored;
            shape.Validate();
            EXPECT_EQ(shape.meshMaterialIndex, c.clamped);
        }
        // Before a mesh is resolved there is no submesh count to clamp against, so Validate must
        // leave the 9 alone. Clamping here would lose a stored index that may be valid once the
        // mesh is found.
        ShapeModule unresolved = meshsourcetest::MeshShape(mesh);
        unresolved.meshMaterialIndex = 9;
        unresolved.Validate();
        EXPECT_EQ(unresolved.meshMaterialIndex, 9);
    }
    // A mesh without submeshes: the index clamps to -1, the box is zero and the table empty.
    Mesh* bare = made.NewMesh();
    bare->SetSubMeshCount(0);
    ShapeModule none = meshsourcetest::MeshShape(bare);
    none.meshMaterialIndex = 4;
    none.ResolveMeshSource();
    // The upper bound is the submesh count minus one, here 0 - 1 = -1, and it wins over the lower
    // bound of 0. Code that uses the index has to expect -1.
    EXPECT_EQ(none.meshMaterialIndex, -1);
    EXPECT_TRUE(none.GetMeshSource().triangleTable.empty());
    EXPECT_EQ(none.resolvedMeshExtent, Vector3f(0.0f, 0.0f, 0.0f));

    // A mesh renderer with three submeshes and two materials: "_Color", only "_TintColor";
    // one with neither and the submesh without a material are white.
    GameObject* go = made.NewObject("source");
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
    filter->SetSharedMesh(mesh);
    // The renderer gets its mesh through the filter on the same object. If that link were missing,
    // the colour cases below would fail for an unrelated reason.
    ASSERT_EQ(renderer->GetCachedMesh(), mesh);
    struct Colours
    {
        const char* name;
        const char* firstProperty;
        const char* secondProperty;
        bool useMeshColors;
        Color32 expected[3];
    };
    const Color32 white(255, 255, 255, 255);
    // Colours are limited to 0..1 and then rounded to bytes. For the first material 0.5 gives
    // 127.5, so 128, and 0.25 gives 63.75, so 64. For the second, -1 becomes 0, 2 becomes 255, 0.2
    // becomes 51 and 0.5 becomes 128. The third submesh has no material and stays white.
    const Colours cases[] = {
        { "colour and tint", "_Color", "_TintColor", true, { Color32(128, 64, 0, 255), Color32(0, 255, 51, 128), white } },
        { "neither property", "_Other", nullptr, true, { white, white, white } },
        { "mesh colours off", "_Color", "_TintColor", false, { white, white, white } },
    };
    for (const Colours& c : cases)
    {
        SCOPED_TRACE(c.name);
        // There are two slots for three submeshes, so submesh 2 has no material. Each case puts
        // fresh materials in both slots, so no property is carried over from the case before.
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(made.NewMaterial(c.firstProperty, ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f)), 0);
        renderer->SetMaterial(made.NewMaterial(c.secondProperty, ColorRGBA(-1.0f, 2.0f, 0.2f, 0.5f)), 1);
        ShapeModule shape;
        shape.type = ShapeModule::kMeshRendererSource;
        shape.meshRenderer = PPtr<Object>(renderer);
        shape.useMeshColors = c.useMeshColors;
        shape.PrepareMeshSource(Matrix4x4f::identity);
        ASSERT_EQ(shape.GetMeshSource().resolvedMesh, mesh);
        ASSERT_EQ(shape.GetMeshSource().submeshColors.size(), 3u);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(shape.GetMeshSource().submeshColors[s], c.expected[s]) << s;
        shape.ReleaseMeshSource();
        // Releasing drops the hold on the shared mesh data, which shows as a null meshData.
        EXPECT_EQ(shape.GetMeshSource().meshData, nullptr);
    }
}

// Because the corners coincide, the result does not depend on which vertex, edge or weights the
// random numbers pick. The triangle's area is 0, so this also shows that the edge and triangle
// modes still place particles when the total area is zero.
TEST(ShapeMeshSource, PlacementScalesOffsetsAndTints)
{
    meshsourcetest::Made made;
    // One triangle whose corners all lie at (1, 0, 0) with normal (0, 1, 0) and colour
    // (128, 128, 128, 255): every mode places every particle there.
    const Vector3f corner[3] = { Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0) };
    const Vector3f up[3] = { Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0) };
    const uint16_t indices[3] = { 0, 1, 2 };
    struct Case
    {
        const char* name;
        int32_t mode;
        bool normals;
        bool floatColours;
        Vector3f position;
        Vector3f direction;
        int colourTolerance;
    };
    // The position is the corner times the scale plus the normal times the offset: (1,0,0) * 2 +
    // (0,1,0) * 0.5 = (2, 0.5, 0). The offset is not scaled, or y would be 1. The two vertex cases
    // expect exact colours, since nothing is blended there.
    const Case cases[] = {
        { "vertices", 0, true, false, Vector3f(2, 0.5f, 0), Vector3f(0, 1, 0), 0 },
        { "vertices, float colours", 0, true, true, Vector3f(2, 0.5f, 0), Vector3f(0, 1, 0), 0 },
        // Blended colours lose up to 2 to the weights' truncation.
        { "edges", 1, true, false, Vector3f(2, 0.5f, 0), Vector3f(0, 1, 0), 2 },
        { "triangles", 2, true, true, Vector3f(2, 0.5f, 0), Vector3f(0, 1, 0), 2 },
        { "no normals: no offset, the finishing step's +x", 2, false, false, Vector3f(2, 0, 0), Vector3f(1, 0, 0), 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = made.NewMesh();
        mesh->SetVertices(corner, 3);
        if (c.normals)
            mesh->SetNormals(up, 3);
        if (c.floatColours)
        {
            // 128/255 in float is the same grey as the byte colour 128, so both vertex colour
            // formats must give the same tint.
            const ColorRGBA grey(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
            const ColorRGBA colours[3] = { grey, grey, grey };
            mesh->SetColors(colours, 3);
        }
        else
        {
            const Color32 colours[3] = { Color32(128, 128, 128, 255), Color32(128, 128, 128, 255), Color32(128, 128, 128, 255) };
            mesh->SetColors32(colours, 3);
        }
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        ShapeModule shape = meshsourcetest::MeshShape(mesh);
        shape.placementMode = c.mode;
        shape.meshScale = 2.0f;
        shape.meshNormalOffset = 0.5f;
        shape.PrepareMeshSource(Matrix4x4f::identity);
        ASSERT_TRUE(shape.IsMeshSourceReady());
        meshsourcetest::MeshBirths births(6);
        births.Place(shape);
        for (size_t i = 0; i < 6; ++i)
        {
            meshsourcetest::ExpectNear(births.Position(i), c.position, 1e-5f);
            // The direction replaces the start velocity's +z, while its length of 2 stays.
            meshsourcetest::ExpectNear(births.Velocity(i), c.direction * 2.0f, 1e-5f);
            const Color32 got = births.storage.color[i];
            // The tint multiplies the start colour channel by channel: 255 * 128/255 = 128, 128 *
            // 128/255 is about 64.3 and 64 * 128/255 about 32.1, so 64 and 32. Alpha is 255 on
            // both sides and stays 255.
            EXPECT_NEAR(got.r, 128, c.colourTolerance);
            EXPECT_NEAR(got.g, 64, c.colourTolerance);
            EXPECT_NEAR(got.b, 32, c.colourTolerance);
            EXPECT_NEAR(got.a, 255, c.colourTolerance);
        }
        // A mode outside the three leaves the start values.
        shape.placementMode = 3;
        meshsourcetest::MeshBirths untouched(4);
        untouched.Place(shape);
        EXPECT_EQ(untouched.Position(0), Vector3f(0, 0, 0));
        EXPECT_EQ(untouched.storage.color[0], Color32(255, 128, 64, 255));
        // Without the mesh's colours the tint is the submesh's white: nothing changes.
        shape.placementMode = c.mode;
        // The flag is turned off while the source is still prepared, so placement must read it at
        // each run and not only when preparing.
        shape.useMeshColors = false;
        meshsourcetest::MeshBirths plain(4);
        plain.Place(shape);
        EXPECT_EQ(plain.storage.color[3], Color32(255, 128, 64, 255));
        shape.ReleaseMeshSource();
    }
}

// The update's shared data is read only when it can hold what the table names: a table rebuilt
// from more vertices than the held data has, or held data without positions, places nothing.
TEST(ShapeMeshSource, PlacementSkipsSharedDataTheTableDoesNotFit)
{
    meshsourcetest::Made made;
    const Vector3f corner[3] = { Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0) };
    const uint16_t indices[3] = { 0, 1, 2 };
    enum Change
    {
        kNothing,
        kMoreVerticesInTheTable,
        kNoPositionsInTheHeldData,
    };
    struct Case
    {
        const char* name;
        Change change;
        bool placed;
    };
    const Case cases[] = {
        { "held data and table agree", kNothing, true },
        { "the table was rebuilt from a mesh with more vertices", kMoreVerticesInTheTable, false },
        { "the held data has no position channel", kNoPositionsInTheHeldData, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = made.NewMesh();
        mesh->SetVertices(corner, 3);
        mesh->SetSubMeshCount(1);
        // The table names vertices 0 to 2, which the three-vertex data prepared below can hold.
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        ShapeModule shape = meshsourcetest::MeshShape(mesh);
        shape.PrepareMeshSource(Matrix4x4f::identity);
        ASSERT_TRUE(shape.IsMeshSourceReady());
        if (c.change == kMoreVerticesInTheTable)
        {
            // The mesh gets new data of its own; the update keeps the three-vertex data it holds.
            meshsourcetest::FillMesh(*mesh, { { { 3, 4, 5 } } });
            // The rebuild is called directly, since this shape belongs to no particle system. The
            // table now names vertices 3, 4 and 5 while the held data ends at vertex 2, so using
            // them together would read past the end.
            shape.RebuildTriangleTable();
            ASSERT_EQ(shape.GetMeshSource().tableVertexCount, 6u);
            ASSERT_EQ(shape.GetMeshSource().meshData->m_VertexData.GetVertexCount(), 3u);
        }
        else if (c.change == kNoPositionsInTheHeldData)
        {
            VertexData& held = shape.GetMeshSource().meshData->m_VertexData;
            // Builds a copy of the held data with the position channel's bit cleared from the
            // mask, then swaps it in. The former data ends up in the local variable and is freed
            // with it at the end of the block.
            VertexData withoutPositions(held, held.GetChannelMask() & ~(1u << kShaderChannelVertex), kMemVertexData);
            held.Swap(withoutPositions);
            ASSERT_FALSE(held.HasChannel(kShaderChannelVertex));
        }
        meshsourcetest::MeshBirths births(4);
        births.Place(shape);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(births.Position(i), c.placed ? Vector3f(1, 0, 0) : Vector3f(0, 0, 0));
            EXPECT_EQ(births.Velocity(i), c.placed ? Vector3f(2, 0, 0) : Vector3f(0, 0, 2)) << "no normal: the finishing step's +x";
            // The mesh has no vertex colours, so the tint is white and the colour is the same
            // whether or not the particle was placed.
            EXPECT_EQ(births.storage.color[i], Color32(255, 128, 64, 255));
        }
        shape.ReleaseMeshSource();
    }
}

TEST(ShapeMeshSource, ModesSampleCornersEdgesAndAreas)
{
    meshsourcetest::Made made;
    // Two triangles: a large one (area 2) in the x-y plane at z = 0 and a small one (area 0.5)
    // at z = 5.
    Mesh* mesh = made.NewMesh();
    const Vector3f p[6] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(0, 1, 5) };
    mesh->SetVertices(p, 6);
    const uint16_t indices[6] = { 0, 1, 2, 3, 4, 5 };
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    constexpr size_t kCount = 4000;
    struct Case
    {
        int32_t mode;
        double largeShare; // of the particles on the large triangle
    };
    // Mode 0 picks among the six corners evenly, three on each triangle, so half land on the large
    // one. Modes 1 and 2 pick the triangle by area: 2 / (2 + 0.5) = 0.8. Edges weighted by length
    // would give 2/3 instead, because the large triangle's perimeter is only twice the small
    // one's.
    for (const Case& c : { Case{ 0, 0.5 }, Case{ 1, 0.8 }, Case{ 2, 0.8 } })
    {
        SCOPED_TRACE(c.mode);
        ShapeModule shape = meshsourcetest::MeshShape(mesh);
        shape.placementMode = c.mode;
        // A fixed seed makes the sampled shares the same on each run.
        shape.random.Seed(11);
        shape.PrepareMeshSource(Matrix4x4f::identity);
        meshsourcetest::MeshBirths births(kCount);
        births.Place(shape);
        size_t large = 0, corners = 0;
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f q = births.Position(i);
            // The exact comparison works because the large triangle's corners all have z = 0, and
            // so does any blend of them. Points on the small triangle lie near z = 5.
            const bool onLarge = q.z == 0.0f;
            const float side = onLarge ? 2.0f : 1.0f;
            large += onLarge ? 1 : 0;
            // Inside the triangle x, y >= 0, x + y <= side; on an edge one of the three is tight.
            EXPECT_GE(q.x, -1e-6f);
            EXPECT_GE(q.y, -1e-6f);
            EXPECT_LE(q.x + q.y, side + 1e-5f);
            const bool onEdge = std::fabs(q.x) < 1e-5f || std::fabs(q.y) < 1e-5f || std::fabs(q.x + q.y - side) < 1e-5f;
            if (c.mode == 1)
            {
                EXPECT_TRUE(onEdge) << q.x << ", " << q.y;
            }
            // Half the side scales the large triangle's corners to the triangle in question: (2,0)
            // * 0.5 = (1,0) for the small one. The three corners differ, so a particle is counted
            // at most once. Exact equality is right for mode 0, which copies corners without
            // blending.
            for (int k = 0; k < 3; ++k)
                if (q.x == p[k].x * (side / 2.0f) && q.y == p[k].y * (side / 2.0f))
                    ++corners;
        }
        // With 4000 particles the standard deviation of the share is below 0.008, so 0.04 leaves
        // about five of them and still tells 0.8 from 2/3.
        EXPECT_NEAR(double(large) / kCount, c.largeShare, 0.04);
        if (c.mode == 0)
        {
            EXPECT_EQ(corners, kCount) << "every particle on a corner";
        }
        else
        {
            // Blended points may hit a corner by chance, so fewer than 40 in 4000 are allowed
            // instead of none.
            EXPECT_LT(corners, kCount / 100);
        }
        shape.ReleaseMeshSource();
    }
}

TEST(ShapeMeshSource, ChangedAndDestroyedMeshes)
{
    meshsourcetest::Made made;
    particletest::Systems systems;
    ParticleSystem* system = systems.Make("on a mesh");
    Mesh* mesh = made.NewMesh();
    meshsourcetest::FillMesh(*mesh, { { { 0, 1, 2 } } });
    // The shape is the one inside a real particle system, so the mesh's change and deletion reach
    // it without the test calling RebuildTriangleTable.
    ShapeModule& shape = system->GetModules().shape;
    shape.enabled = true;
    shape.type = ShapeModule::kMeshAsset;
    shape.mesh = PPtr<Object>(mesh);
    shape.PrepareMeshSource(Matrix4x4f::identity);
    ASSERT_TRUE(shape.IsMeshSourceReady());
    EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, 0.5f);
    shape.ReleaseMeshSource();

    // The mesh's change rebuilds the table at once.
    const Vector3f bigger[6] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(4, 4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    mesh->SetVertices(bigger, 6);
    // The indices are still 0, 1, 2, now at (0,0), (4,0) and (0,4): 4 * 4 / 2 = 8.
    EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, 8.0f);

    // A table rebuilt from more vertices than the update's shared data holds is not read: the
    // births keep their start values until the next preparation takes the new data.
    shape.PrepareMeshSource(Matrix4x4f::identity);
    const Vector3f more[8] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(4, 4, 0),
                               Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(1, 1, 1) };
    // Eight vertices against the six held are enough to stop placement, although the indices 0 to
    // 2 would fit in both. The check compares vertex counts, not the highest index used.
    mesh->SetVertices(more, 8);
    meshsourcetest::MeshBirths stale(4);
    stale.Place(shape);
    EXPECT_EQ(stale.Position(1), Vector3f(0, 0, 0));
    EXPECT_EQ(stale.Velocity(1), Vector3f(0, 0, 2.0f));
    shape.ReleaseMeshSource();
    shape.PrepareMeshSource(Matrix4x4f::identity);
    meshsourcetest::MeshBirths fresh(4);
    fresh.Place(shape);
    // Only the velocity is compared, because a placed particle may land on the corner at the
    // origin, where its position would look untouched.
    EXPECT_NE(fresh.Velocity(1), Vector3f(0, 0, 2.0f));
    shape.ReleaseMeshSource();
    mesh->SetVertices(bigger, 6);

    // Destroyed: nothing is placed on it from the next update on.
    DestroyObjectHighLevel(mesh, true);
    EXPECT_EQ(shape.GetMeshSource().resolvedMesh, nullptr);
    // Deletion clears resolvedMesh at once, while the table is emptied by this preparation. An
    // empty table should therefore not be expected straight after the deletion.
    shape.PrepareMeshSource(Matrix4x4f::identity);
    EXPECT_FALSE(shape.IsMeshSourceReady());
    EXPECT_TRUE(shape.GetMeshSource().triangleTable.empty());
    meshsourcetest::MeshBirths births(4);
    births.Place(shape);
    EXPECT_EQ(births.Position(2), Vector3f(0, 0, 0));
    shape.ReleaseMeshSource();

    // A new mesh set on the shape is found by the next preparation and reached by its changes.
    Mesh* next = made.NewMesh();
    meshsourcetest::FillMesh(*next, { { { 0, 1, 3, 0, 3, 2 } } });
    shape.mesh = PPtr<Object>(next);
    shape.PrepareMeshSource(Matrix4x4f::identity);
    EXPECT_TRUE(shape.IsMeshSourceReady());
    EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, 1.0f);
    shape.ReleaseMeshSource();
    next->SetVertices(bigger, 6);
    // Both triangles of the square now have sides of 4, so the total is 8 + 8 = 16. The change
    // arrives although the shape first learned of this mesh in the last preparation.
    EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, 16.0f);
}

TEST(ShapeMeshSource, ResetKeepsTheReferencesAndResolvesTheMeshAgain)
{
    meshsourcetest::Made made;
    particletest::Systems systems;
    ParticleSystem* system = systems.Make("reset on a mesh");
    Mesh* mesh = made.NewMesh();
    meshsourcetest::FillMesh(*mesh, { { { 0, 1, 2 } } });
    ShapeModule& shape = system->GetModules().shape;
    shape.type = ShapeModule::kMeshAsset;
    shape.mesh = PPtr<Object>(mesh);
    shape.PrepareMeshSource(Matrix4x4f::identity);
    ASSERT_TRUE(shape.IsMeshSourceReady());
    shape.ReleaseMeshSource();

    // The source was released first, so Reset runs with no mesh data held. It restores the default
    // type and drops the resolved mesh and the area, but leaves the mesh reference in place.
    shape.Reset();
    EXPECT_EQ(shape.type, ShapeModule::kConeBase);
    EXPECT_EQ(static_cast<Object*>(shape.mesh), mesh);
    EXPECT_EQ(shape.GetMeshSource().resolvedMesh, nullptr);
    EXPECT_EQ(shape.GetMeshSource().totalTriangleArea, 0.0f);

    // Back on the mesh, the next preparation finds it again from the kept reference.
    shape.type = ShapeModule::kMeshAsset;
    shape.PrepareMeshSource(Matrix4x4f::identity);
    EXPECT_TRUE(shape.IsMeshSourceReady());
    EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, 0.5f);
    shape.ReleaseMeshSource();
}

TEST(ShapeMeshSource, SkinnedPosesMoveThePlacedParticles)
{
    meshsourcetest::Made made;
    GameObject* go = made.NewObject("skinned");
    GameObject* boneObject = made.NewObject("right bone");
    // Only the second bone is moved. The first is the renderer's own object, which stays where it
    // was created.
    boneObject->FindTransform()->SetPosition(Vector3f(0, 5, 0));
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, SkinnedMeshRenderer::GetTypeStatic()));
    Mesh* mesh = made.NewMesh();
    meshtest::MakeTwoBoneQuad(*mesh, true);
    // With identity bind poses, a bone's matrix is just its transform, so a vertex bound to the
    // second bone moves by exactly (0, 5, 0).
    mesh->GetBindPosesForWrite().resize_initialized(2, Matrix4x4f::identity);
    BlendShapeData& shapes = mesh->GetBlendShapeDataForWrite();
    // One channel whose single frame moves vertex 3 by +2 along z at full weight 100.
    shapes.vertices.push_back(BlendShapeVertex{ Vector3f(0, 0, 2), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 3 });
    shapes.shapes.push_back(MeshBlendShape{ 0, 1, false, false });
    shapes.channels.push_back(MeshBlendShapeChannel{ "lift", 0, 0, 1 });
    shapes.fullWeights.push_back(100.0f);
    dynamic_array<PPtr<Transform>> bones(kMemDefault);
    bones.push_back(PPtr<Transform>(go->FindTransform()));
    bones.push_back(PPtr<Transform>(boneObject->FindTransform()));
    renderer->SetBones(bones);
    renderer->SetMesh(mesh);
    renderer->SetQuality(4);

    struct Case
    {
        const char* name;
        float weight;
        uint32_t active;
        float liftZ;
    };
    // The lift is weight / full weight * delta: 50 / 100 * 2 = 1. A weight of 0 must leave the
    // shape out of the active count altogether.
    for (const Case& c : { Case{ "no blend shape", 0.0f, 0, 0.0f }, Case{ "half the shape", 50.0f, 1, 1.0f } })
    {
        SCOPED_TRACE(c.name);
        renderer->SetBlendShapeWeight(0, c.weight);
        // This snapshot is made only to look at its counts, and the caller has to destroy it. The
        // shape below makes its own and frees it in ReleaseMeshSource.
        SkinSnapshot* snapshot = renderer->CreateSkinSnapshot(Matrix4x4f::identity);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->activeBlendShapeCount, c.active);
        EXPECT_EQ(snapshot->boneCount, 2u);
        EXPECT_EQ(snapshot->bonesPerVertex, 4);
        DestroySkinSnapshot(snapshot);

        ShapeModule shape;
        shape.type = ShapeModule::kSkinnedMeshRendererSource;
        shape.skinnedMeshRenderer = PPtr<Object>(renderer);
        // Vertex mode puts particles exactly on corners, so the sign of x tells which bone moved
        // them. Edge or triangle mode would mix both sides.
        shape.placementMode = 0;
        shape.PrepareMeshSource(Matrix4x4f::identity);
        ASSERT_TRUE(shape.IsMeshSourceReady());
        ASSERT_NE(shape.GetMeshSource().skinSnapshot, nullptr);
        meshsourcetest::MeshBirths births(200);
        births.Place(shape);
        // Corners right of the middle follow the bone 5 up; corner 3 (-1, 1) is lifted.
        size_t moved = 0;
        for (size_t i = 0; i < 200; ++i)
        {
            const Vector3f q = births.Position(i);
            if (q.x > 0.0f)
            {
                // The right corners start at y = -1 and y = 1, so the bone takes them to 4 and 6.
                // The value 5 lies between and only decides which of the two to expect.
                EXPECT_FLOAT_EQ(q.y, q.y > 5.0f ? 6.0f : 4.0f);
                EXPECT_EQ(q.z, 0.0f);
                ++moved;
            }
            else if (q.y > 0.0f)
            {
                EXPECT_FLOAT_EQ(q.z, c.liftZ);
            }
        }
        // Two of the four corners are on the right, so about 100 of 200 particles should be there.
        // The bound makes sure the checks in that branch really ran.
        EXPECT_GT(moved, 50u);
        shape.ReleaseMeshSource();
        EXPECT_EQ(shape.GetMeshSource().skinSnapshot, nullptr);
    }
    // A renderer without a mesh makes no snapshot.
    renderer->SetMesh(nullptr);
    EXPECT_EQ(renderer->CreateSkinSnapshot(Matrix4x4f::identity), nullptr);
}

TEST(ShapeMeshSource, TriangleSortOrdersByAreaLargestFirst)
{
    struct Case
    {
        const char* name;
        size_t count;
        int distinctAreas; // 0: every area its own
        int order;         // 0 shuffled, 1 rising, 2 falling
    };
    // The sizes 31 and 32 lie on either side of the point where the sort stops using insertion
    // alone, so a change to that limit should move these two cases with it. Few areas, all equal
    // and organ pipes give inputs with many ties or a regular pattern, which are hard on a
    // partitioning sort.
    const Case cases[] = {
        { "empty", 0, 0, 0 },          { "one", 1, 0, 0 },
        { "two", 2, 0, 1 },            { "insertion sort only", 31, 0, 0 },
        { "just above", 32, 0, 0 },    { "medians of medians", 65, 0, 1 },
        { "shuffled", 5000, 0, 0 },    { "rising", 5000, 0, 1 },
        { "falling", 5000, 0, 2 },     { "few areas", 5000, 3, 0 },
        { "all equal", 3000, 1, 0 },   { "organ pipes", 4001, 0, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The seed depends on the count alone, so a failing case repeats with the same numbers.
        std::mt19937 generator(unsigned(c.count) + 17u);
        std::vector<MeshTriangle> table(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            // Steps of 0.25 are exact in float at these sizes, so no two areas become equal by
            // rounding. With a count of distinct areas, the remainder gives whole numbers from 0:
            // for 3 these are 0, 1 and 2.
            float area = c.distinctAreas != 0 ? float(generator() % unsigned(c.distinctAreas)) : float(i) * 0.25f;
            // Order 3 replaces the areas by a rise and a fall. For 4001 entries they run from 0 up
            // to 2000 at index 2000, are 2000 again at index 2001 and go down to 1 at the end, so
            // each area except 0 occurs twice.
            if (c.order == 3)
                area = float(std::min(i, c.count - i));
            // The position goes into index0, and its high bits into index1, so each record can be
            // told apart even when areas are equal. That is what lets the check below notice a
            // lost or doubled record.
            table[i] = MeshTriangle{ area, uint16_t(i), uint16_t(i >> 16), 0, uint16_t(i % 7) };
        }
        if (c.order == 0)
            std::shuffle(table.begin(), table.end(), generator);
        else if (c.order == 2)
            std::reverse(table.begin(), table.end());
        std::vector<MeshTriangle> sorted = table;
        SortMeshTrianglesByArea(sorted.data(), sorted.size());
        // Starting at 1 compares each record with the one before it and makes the loop do nothing
        // for zero or one record.
        for (size_t i = 1; i < sorted.size(); ++i)
            ASSERT_GE(sorted[i - 1].area, sorted[i].area) << i;
        // The same records: equal areas may land in any order.
        auto key = [](const MeshTriangle& t) { return std::make_tuple(t.area, t.index0, t.index1, t.slot); };
        auto less = [&key](const MeshTriangle& a, const MeshTriangle& b) { return key(a) < key(b); };
        std::sort(table.begin(), table.end(), less);
        // Both tables are put in the same full order, so they match only if the sort moved the
        // records without losing, repeating or altering one. index2 is not in the key because it
        // is 0 in each record.
        std::sort(sorted.begin(), sorted.end(), less);
        for (size_t i = 0; i < table.size(); ++i)
            ASSERT_EQ(key(table[i]), key(sorted[i])) << i;
    }
}

// The mesh's messages arrive while the system's update job may read the table: the job is
// completed before the table is rebuilt or the mesh forgotten.
TEST(ShapeMeshSource, MeshMessagesCompleteTheSystemsJobFirst)
{
    meshsourcetest::Made made;
    particletest::ParticleClock clock;
    particletest::Systems systems;
    ParticleSystem* system = systems.Make("emitting on a mesh", true);
    ShapeModule& shape = system->GetModules().shape;
    shape.enabled = true;
    shape.type = ShapeModule::kMeshAsset;
    struct Case
    {
        const char* name;
        bool destroy;
    };
    for (const Case& c : { Case{ "modified", false }, Case{ "destroyed", true } })
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = made.NewMesh();
        meshsourcetest::FillMesh(*mesh, { { { 0, 1, 2 } } });
        shape.mesh = PPtr<Object>(mesh);
        clock.Frame(0.1);
        // This schedules the job and leaves it open, so the mesh message below arrives between
        // BeginUpdate and EndUpdate. The assertion after it matters: without a pending job the
        // test would pass without proving anything.
        GetParticleSystemUpdater()->BeginUpdate();
        ASSERT_TRUE(system->IsUpdateJobScheduled());
        if (c.destroy)
        {
            DestroyObjectHighLevel(mesh, true);
        }
        else
        {
            const Vector3f moved[3] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0) };
            // The new mesh data has three vertices instead of six, which is still enough for the
            // indices 0, 1 and 2. The area becomes 2 * 2 / 2 = 2.
            mesh->SetVertices(moved, 3);
        }
        EXPECT_FALSE(system->IsUpdateJobScheduled());
        EXPECT_EQ(shape.GetMeshSource().meshData, nullptr) << "the update's hold ended with it";
        // After a deletion the area is still the old 0.5: the message forgets the mesh but leaves
        // the table until the next preparation. After a change the table is already rebuilt.
        EXPECT_FLOAT_EQ(shape.GetMeshSource().totalTriangleArea, c.destroy ? 0.5f : 2.0f);
        EXPECT_EQ(shape.GetMeshSource().resolvedMesh == nullptr, c.destroy);
        // The frame is closed even though the message has already completed the job, so the next
        // case starts with a BeginUpdate of its own.
        GetParticleSystemUpdater()->EndUpdate();
    }
}
