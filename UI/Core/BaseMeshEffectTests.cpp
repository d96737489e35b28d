/*
 * Checks when an effect makes its graphic rebuild, how the mesh form of the call handles its
 * vertex helper, and how a helper borrows and returns its lists. ShiftEffect is the effect under
 * test: ShiftEffectClass registers it as a script class, and its static LastHelper lets a test
 * examine the helper after the call that used it has ended.
 */
#include "Runtime/Testing/LogCapture.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/Layout/VertexHelper.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace basemesheffecttests
{
// An effect that moves every vertex one unit right, or raises when told to fail; it keeps the
// last helper it was handed.
struct ShiftEffect : BaseMeshEffect
{
    bool fail;
    void ModifyMeshImpl(VertexHelper* verts)
    {
        // Stored before the raise below, so a failing run leaves its helper behind for the test
        // too.
        LastHelper() = ScriptRef<VertexHelper>(verts);
        if (fail)
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the effect failed", nullptr));
        for (int32_t i = 0; i < verts->get_currentVertCount(); ++i)
        {
            // The vertex is read into a local, changed and stored again; without SetUIVertex the
            // shift would be lost with the local.
            api::UIVertex v;
            verts->PopulateUIVertex(v, i);
            v.position.x += 1.0f;
            verts->SetUIVertex(v, i);
        }
    }
    static ScriptRef<VertexHelper>& LastHelper()
    {
        // One reference shared by all effects; it keeps the helper alive until it is reset or
        // replaced.
        static ScriptRef<VertexHelper> helper;
        return helper;
    }
};

ScriptClass* ShiftEffectClass()
{
    // The lambda runs once, when the static is first initialised, so later calls return the same
    // class instead of registering it again.
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* c = ScriptRegisterClass(image, "UITests", "ShiftEffect", api::ScriptClassOf<BaseMeshEffect>(), int32_t(sizeof(ShiftEffect)));
        ScriptBindNativeClass<ShiftEffect>(c);
        // The ops table is filled for ShiftEffect itself, so ModifyMesh on the base reaches
        // ModifyMeshImpl above.
        es::RegisterClassOps(c, es::ClassOpsOf<ShiftEffect>());
        es::ImplementInterface<IMeshModifier, ShiftEffect>(c);
        return c;
    }();
    return klass;
}

// A triangle with legs of length 1. Vertex 2 sits at x = 1, which the shift turns into 2.
ScriptRef<api::Mesh> TriangleMesh()
{
    ScriptRef<api::Mesh> mesh = api::Mesh::New();
    ScriptRef<VertexHelper> vh = VertexHelper::New();
    vh->AddVert(api::Vector3(0, 0, 0), api::UIVertex::defaultColor, Vector2(0, 0));
    vh->AddVert(api::Vector3(0, 1, 0), api::UIVertex::defaultColor, Vector2(0, 1));
    vh->AddVert(api::Vector3(1, 0, 0), api::UIVertex::defaultColor, Vector2(1, 0));
    vh->AddTriangle(0, 1, 2);
    vh->FillMesh(mesh.Get());
    vh->Dispose();
    return mesh;
}
} // namespace basemesheffecttests

using namespace basemesheffecttests;

TEST(UIBaseMeshEffect, AnEffectWithoutAGraphicIsQuietAndSwitchingOneOffQueuesOneGraphicRebuild)
{
    UICoreScope scope;
    {
        LogCapture log;
        // This object has no graphic, so both switches go through the branch where there is
        // nothing to mark.
        ScriptRef<api::GameObject> bare = scope.MakeRectObject("Bare");
        ScriptRef<ShiftEffect> effect = AddComponentOf<ShiftEffect>(bare.Get(), ShiftEffectClass());
        effect->set_enabled(false);
        effect->set_enabled(true);
        EXPECT_TRUE(log.Entries().empty());
    }

    ScriptRef<api::GameObject> go = scope.MakeRectObject("Image");
    ScriptRef<RecordingGraphic> graphic = AddGraphic(go.Get());
    ScriptRef<ShiftEffect> effect = AddComponentOf<ShiftEffect>(go.Get(), ShiftEffectClass());
    // Rendering once works off the rebuilds queued by adding the components; after the clear, only
    // what the switch-off causes is recorded.
    scope.RenderCanvases();
    ClearReceived();
    effect->set_enabled(false);
    scope.RenderCanvases();
    EXPECT_EQ(std::vector<std::string>{ "Image.UpdateGeometry" }, Received());
}

// The deprecated form is exercised on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(UIBaseMeshEffect, TheMeshFormRunsTheEffectOnAHelperAndReleasesItAlsoWhenTheEffectRaises)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Image");
    ScriptRef<ShiftEffect> effect = AddComponentOf<ShiftEffect>(go.Get(), ShiftEffectClass());
    // The same effect runs twice, first to the end and then with a raise in the middle, and its
    // helper must be released both times.
    for (const bool fail : { false, true })
    {
        SCOPED_TRACE(fail);
        effect->fail = fail;
        ScriptRef<api::Mesh> mesh = TriangleMesh();
        const scriptapitest::Raised r = scriptapitest::Catch([&] { effect->ModifyMesh(mesh.Get()); });
        EXPECT_EQ(fail, r.raised);
        ScriptRef<VertexHelper> helper = ShiftEffect::LastHelper();
        ASSERT_TRUE(helper);
        // A released helper raises on use, which is how the release is detected from outside.
        EXPECT_TRUE(scriptapitest::Catch([&] { helper->get_currentVertCount(); }).raised) << "the helper was released";
        if (!fail)
        {
            // The result is read back through a new helper: vertex 2 started at x = 1 and must now
            // be at 2. After a raise nothing was written back, so there is no shift to look for.
            ScriptRef<VertexHelper> result = VertexHelper::New(mesh.Get());
            api::UIVertex v;
            result->PopulateUIVertex(v, 2);
            EXPECT_EQ(2.0f, v.position.x);
            result->Dispose();
        }
        // Cleared so that the next round cannot pass by looking at this round's helper.
        ShiftEffect::LastHelper().Reset();
    }
}
#pragma GCC diagnostic pop

TEST(UIVertexHelper, ItsListsComeFromTheSharedListPoolsAndGoBackOnDispose)
{
    UICoreScope scope;
    namespace es = OrvexEngine::EventSystems;
    // A list put back in the tangent pool is the one a new helper takes.
    ScriptRef<ScriptList> idle = es::ListPool<api::Vector4>::Get();
    // A raw pointer kept for comparing identity; the reference itself moves into the pool on the
    // next line.
    ScriptList* const idleList = idle.Get();
    es::ListPool<api::Vector4>::Release(std::move(idle));
    ScriptRef<VertexHelper> helper = VertexHelper::New();
    EXPECT_EQ(idleList, helper->m_Tangents.Get());

    helper->AddVert(api::Vector3(1, 2, 3), api::Color32(1, 2, 3, 4), api::Vector2(0, 0));
    // One vertex used three times is enough to put entries into the index list, so that finding it
    // empty later means something.
    helper->AddTriangle(0, 0, 0);
    ScriptList* const positions = helper->m_Positions.Get();
    ScriptList* const indices = helper->m_Indices.Get();
    helper->Dispose();
    // Given back emptied: the next borrowers of those element types get them.
    ScriptRef<ScriptList> nextPositions = es::ListPool<api::Vector3>::Get();
    ScriptRef<ScriptList> nextIndices = es::objectpool_detail::ListPoolFor(ScriptGetCorlibClasses().int32).Get();
    EXPECT_EQ(indices, nextIndices.Get());
    EXPECT_EQ(0, nextIndices->m_Size);
    // Normals went back after positions (field order), so the Vector3 pool hands out normals
    // first, then positions.
    ScriptRef<ScriptList> secondPositions = es::ListPool<api::Vector3>::Get();
    EXPECT_EQ(positions, secondPositions.Get());
    EXPECT_EQ(0, secondPositions->m_Size);
    // Returned in the reverse order of borrowing, which leaves the Vector3 pool in the order it
    // had before: the normals list on top, the positions list below it.
    es::ListPool<api::Vector3>::Release(std::move(secondPositions));
    es::ListPool<api::Vector3>::Release(std::move(nextPositions));
    es::objectpool_detail::ListPoolFor(ScriptGetCorlibClasses().int32).Release(std::move(nextIndices));
    // After Dispose the helper has no lists left, so even asking for its vertex count raises.
    EXPECT_THROW(helper->get_currentVertCount(), ScriptExceptionError);
}
