// Tree prototypes prepared from their prefabs: mesh trees with their proportions and billboard
// material copies, LOD trees with a billboard last, and every refusal with its warning.
#include "Runtime/Terrain/TreeCollection.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treecollectiontests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// Provides a billboard shader, a shader that names it as its dependency, and a plain one with
// neither dependency nor properties. Members are destroyed in reverse order, so the mapper goes
// before the objects it was built on, and the scope goes last.
struct TreeFixture
{
    TerrainScope scope;
    shadertest::Objects objects;
    shadertest::MapperScope mapper{ objects };
    Shader* billboard = nullptr;
    Shader* softOcclusion = nullptr;
    Shader* plain = nullptr;

    TreeFixture()
    {
        billboard = objects.MakeShader(shadertest::ShaderWith("Hidden/Tree Billboard", { { shadertest::SimplePass("") } }));
        // Registered under the same name that the dependency below gives, since the dependency is
        // stated by name and not by pointer.
        mapper.mapper->AddShader(billboard, core::string("Hidden/Tree Billboard"));
        SerializedShader parsed = shadertest::ShaderWith("Nature/Soft Occlusion", { { shadertest::SimplePass("") } });
        // The default values serve as the expected numbers: red 0.5 comes back as the base colour,
        // and a cut-off of 0.25 gives 0.5 / 0.25 = 2.
        shadertest::AddProperty(parsed, "_Color", kSerializedPropertyColor, 0.5f, 0.25f, 1, 1);
        shadertest::AddProperty(parsed, "_Cutoff", kSerializedPropertyFloat, 0.25f);
        SerializedShaderDependency dependency;
        dependency.from = "BillboardShader";
        dependency.to = "Hidden/Tree Billboard";
        parsed.m_Dependencies.push_back(dependency);
        softOcclusion = objects.MakeShader(parsed);
        // Without _Color, _Cutoff and a billboard dependency, its materials take the default
        // values and the warning path of the preparation.
        plain = objects.MakeShader(shadertest::ShaderWith("Plain", { { shadertest::SimplePass("") } }));
    }
    Mesh* MakeMesh(const AABB& bounds)
    {
        Mesh* mesh = scope.Keep(Object::Produce<Mesh>());
        const Vector3f p[3] = { bounds.GetMin(), bounds.GetMax(), bounds.m_Center };
        mesh->SetVertices(p, 3);
        // Set explicitly after the vertices, so that the preparation reads exactly the box the
        // test gave.
        mesh->SetBounds(bounds);
        return mesh;
    }
    // A prefab with a mesh filter and a mesh renderer of the materials (null entries stay
    // missing).
    GameObject* MeshTree(const char* name, const AABB& bounds, const std::vector<Material*>& materials)
    {
        GameObject* go = scope.MakeObject(name);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()));
        filter->SetSharedMesh(MakeMesh(bounds));
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        // An empty list leaves the renderer with no material slots, which is the refusal for
        // having no material. A null entry leaves a slot that does not resolve, which is the other
        // refusal.
        renderer->SetMaterialCount(int32_t(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
        {
            if (materials[i] != nullptr)
                renderer->SetMaterial(materials[i], int32_t(i));
            else
                renderer->SetMaterialID(-123456, int32_t(i));
        }
        return go;
    }
    std::vector<std::string> Warnings(const LogCapture& log) const
    {
        std::vector<std::string> out;
        for (const CapturedLog& entry : log.Entries())
            out.push_back(entry.message);
        return out;
    }
};
} // namespace treecollectiontests

using namespace treecollectiontests;

TEST(TreeCollection, AMeshTreeTakesItsProportionsFromItsMesh)
{
    TreeFixture f;
    Material* occluding = f.objects.MakeMaterial(f.softOcclusion);
    Material* other = f.objects.MakeMaterial(f.plain);
    // The box runs from y 0 to 10, so top and height are both 10. It reaches 2 along x and 1 along
    // z, so the width is 1.9 * 2 = 3.8 and the aspect 3.8 / 10 = 0.38.
    GameObject* prefab = f.MeshTree("Oak", AABB(Vector3f(0, 5, 0), Vector3f(2, 5, 1)), { occluding, other });
    // The y scale differs from the others, so a mixed-up axis would show in the bounds.
    prefab->GetTransform().SetLocalScale(Vector3f(2, 3, 2));
    PreparedTreePrototype prepared;
    LogCapture log;
    TreeCollection::Prepare(prepared, *prefab, false, 0.7f);
    EXPECT_EQ(kTreeKindMesh, prepared.kind);
    EXPECT_FLOAT_EQ(10.0f, prepared.treeHeight);
    EXPECT_FLOAT_EQ(10.0f, prepared.treeTop);
    EXPECT_FLOAT_EQ(3.8f, prepared.treeWidth);
    EXPECT_FLOAT_EQ(0.38f, prepared.treeAspect);
    EXPECT_FLOAT_EQ(0.7f, prepared.bendFactor);
    EXPECT_EQ(Vector3f(2, 3, 2), prepared.scale);
    // Centre y is 5 * 3 = 15. The half extents are 2 * 2, 5 * 3 and 1 * 2.
    EXPECT_EQ(Vector3f(0, 15, 0), prepared.bounds.m_Center) << "the bounds take the prefab's scale, the proportions do not";
    EXPECT_EQ(Vector3f(4, 15, 2), prepared.bounds.m_Extent);
    // One warning for the material whose shader has no billboard shader.
    EXPECT_EQ((std::vector<std::string>{ "The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly." }),
              f.Warnings(log));
    // The size and the first imposter copy are asserted, not just expected, because the lines
    // below index and dereference them.
    ASSERT_EQ(2u, prepared.materials.size());
    ASSERT_NE(nullptr, prepared.imposterMaterials[0]);
    // The imposter copy moves to the billboard shader while the ordinary copy keeps the source's.
    // Swapping the two would fail here.
    EXPECT_EQ(f.billboard, prepared.imposterMaterials[0]->GetShader());
    EXPECT_EQ(f.softOcclusion, prepared.materials[0]->GetShader());
    EXPECT_NE(occluding, prepared.materials[0]) << "a copy";
    EXPECT_EQ(kHideAndDontSave, prepared.materials[0]->GetHideFlags());
    EXPECT_FLOAT_EQ(0.5f, prepared.baseColors[0].r);
    EXPECT_FLOAT_EQ(2.0f, prepared.halfOverCutoff[0]);
    EXPECT_FLOAT_EQ(2.0f, prepared.imposterMaterials[0]->GetFloat(FastPropertyName("_HalfOverCutoff")));
    EXPECT_FLOAT_EQ(1.0f, prepared.halfOverCutoff[1]) << "no _Cutoff";
    // The record does not destroy its copies by itself, so each prepared mesh tree has to be
    // followed by this call.
    prepared.DestroyMaterials();

    // At unit scale the prefab's scale does not count.
    PreparedTreePrototype unit;
    // A second, fresh record from the same prefab. It logs the shader warning again, which does no
    // harm as the captured messages have already been compared.
    TreeCollection::Prepare(unit, *prefab, true, 1.0f);
    EXPECT_EQ(Vector3f(2, 5, 1), unit.bounds.m_Extent);
    unit.DestroyMaterials();
}

TEST(TreeCollection, PrefabsThatCannotBeTreesAreRefusedWithAWarning)
{
    TreeFixture f;
    Material* occluding = f.objects.MakeMaterial(f.softOcclusion);
    const AABB box(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        GameObject* prefab;
        const char* warning;
    };
    // Has no LOD group, mesh filter or renderer, so it ends in the mesh branch and is refused
    // there.
    GameObject* bare = f.scope.MakeObject("Bare");
    GameObject* lodFirst = f.scope.MakeObject("Billboard First");
    GameObject* lodLast = f.MeshTree("Billboard Last", box, { occluding });
    // The loop builds a wrong and a right prefab of two levels each. The first has its billboard
    // in level 0, and 0 + 1 is not 2. The other has its mesh in level 0 and its billboard in level
    // 1, which is the last.
    for (GameObject* go : { lodFirst, lodLast })
    {
        BillboardRenderer* board = static_cast<BillboardRenderer*>(AddComponent(*go, BillboardRenderer::GetTypeStatic()));
        LODGroup* group = static_cast<LODGroup*>(AddComponent(*go, LODGroup::GetTypeStatic()));
        LOD lods[2];
        // The 0 applies to the prefab without a mesh renderer and is not used there, since that
        // one puts its billboard in the first entry.
        const int32_t mesh = go->QueryComponent<MeshRenderer>() != nullptr ? go->QueryComponent<MeshRenderer>()->GetInstanceID() : 0;
        LODRendererEntry first, last;
        first.renderer = go == lodFirst ? board->GetInstanceID() : mesh;
        last.renderer = go == lodFirst ? 0 : board->GetInstanceID();
        lods[0].renderers.push_back(first);
        if (go == lodLast)
            lods[1].renderers.push_back(last);
        group->SetLODs(lods, 2); // the first one's second level lists nothing
    }
    const Case cases[] = {
        { "no material", f.MeshTree("Bald", box, {}), "The tree Bald couldn't be instanced because it has no material." },
        { "a missing material", f.MeshTree("Half", box, { occluding, nullptr }), "The tree Half couldn't be instanced because one of the materials is missing." },
        { "no mesh renderer", bare, "The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer." },
        { "a billboard before the last LOD", lodFirst, "The tree Billboard First couldn't be instanced because billboard can only appear as the last LOD." },
    };
    // Each case has its own record and its own log, so the count of one message belongs to that
    // prefab alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreparedTreePrototype prepared;
        LogCapture log;
        TreeCollection::Prepare(prepared, *c.prefab, false, 1.0f);
        // A refused record is unusable but still names its prefab, which is why both fields are
        // checked.
        EXPECT_EQ(kTreeKindNone, prepared.kind);
        EXPECT_EQ(c.prefab->GetInstanceID(), prepared.prefab);
        // Asserted because the first entry is read right after. It also shows that a refusal stops
        // at its first warning.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.warning, log.Entries()[0].message);
        EXPECT_EQ(c.prefab->GetInstanceID(), log.Entries()[0].instanceID);
        // Masked, so that other mode bits in the entry do not matter.
        EXPECT_EQ(kLogModeScriptingWarning, log.Entries()[0].mode & kLogModeScriptingWarning);
        // These prefabs are refused before any copy is made, so the call finds empty arrays and
        // does nothing.
        prepared.DestroyMaterials();
    }
    // The same billboard in the last LOD is accepted and recorded.
    PreparedTreePrototype lod;
    LogCapture quiet;
    // An LOD tree makes no material copies, so this record needs no DestroyMaterials.
    TreeCollection::Prepare(lod, *lodLast, false, 1.0f);
    EXPECT_EQ(kTreeKindLOD, lod.kind);
    EXPECT_EQ(lodLast->QueryComponent<BillboardRenderer>()->GetInstanceID(), lod.billboardRenderer);
    EXPECT_EQ(lodLast->QueryComponent<LODGroup>()->GetInstanceID(), lod.lodGroup);
}

// Preparing every prototype tells the data's users (flag 8, which drops their renderer sets),
// also when there is no prototype; a missing prefab is an error naming the data.
TEST(TreeCollection, PreparingThePrototypesTellsTheUsers)
{
    TreeFixture f;
    TerrainData* data = f.scope.MakeData(0);
    Terrain* terrain = f.scope.MakeTerrain(data);
    Camera* camera = f.scope.MakeCamera(Vector3f(0, 0, 0));
    // A renderer set has to exist beforehand. Otherwise the list checked below would be empty
    // without any user having been told.
    ASSERT_NE(nullptr, terrain->GetCameraRenderers(*camera, true));
    // There are no prototypes yet, so both loops do nothing and the notification is the one effect
    // left to observe.
    data->GetTreeDatabase().PreparePrototypes();
    EXPECT_TRUE(data->GetTreeDatabase().GetPreparedPrototypes().empty());
    EXPECT_TRUE(terrain->GetCameraRendererSets().empty());

    TreePrototype missing;
    // An ID that is set but resolves to no object, as for a prefab that has been lost.
    missing.prefab.SetInstanceID(-765432);
    data->GetTreeDatabase().GetTreePrototypes().push_back(missing);
    LogCapture log;
    data->GetTreeDatabase().PreparePrototypes();
    // The missing prefab keeps its place in the list. Dropping its record would shift the records
    // of the prototypes after it.
    ASSERT_EQ(1u, data->GetTreeDatabase().GetPreparedPrototypes().size());
    EXPECT_EQ(kTreeKindNone, data->GetTreeDatabase().GetPreparedPrototypes()[0]->kind);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("A tree couldn't be loaded because the prefab is missing.", log.Entries()[0].message);
    EXPECT_EQ(data->GetInstanceID(), log.Entries()[0].instanceID);
}
