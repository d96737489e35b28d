/*
 * Checks the mesh effects on a hand-made quad and once through an image's own rebuild. The direct
 * cases call ModifyMesh on a fresh helper and compare vertex counts, positions and colours. The
 * counts follow from the triangle stream: a quad's four shared vertices become six, and each copy
 * adds six more.
 */
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Layout/VertexHelper.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace mesheffectstests
{
// One quad of alpha 128 at (0, 0)..(10, 10) in a fresh helper.
ScriptRef<VertexHelper> QuadHelper()
{
    // Two triangles share the diagonal from vertex 0 to vertex 2, so the six indices unfold into
    // six stream vertices. The half-transparent colour lets a test see whether an effect scales
    // alpha.
    ScriptRef<VertexHelper> vh = VertexHelper::New();
    const api::Color32 color(255, 255, 255, 128);
    vh->AddVert(api::Vector3(0, 0, 0), color, api::Vector2(0, 0));
    vh->AddVert(api::Vector3(0, 10, 0), color, api::Vector2(0, 1));
    vh->AddVert(api::Vector3(10, 10, 0), color, api::Vector2(1, 1));
    vh->AddVert(api::Vector3(10, 0, 0), color, api::Vector2(1, 0));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
    return vh;
}

// After a stream rewrite the helper's uv2 and uv3 keep their old lengths, so vertices are read
// channel by channel.
struct StreamVertex
{
    api::Vector3 position;
    api::Color32 color;
};
StreamVertex VertexAt(VertexHelper* vh, int32_t i)
{
    return { api::ValueListAt<api::Vector3>(vh->m_Positions.Get(), size_t(i)), api::ValueListAt<api::Color32>(vh->m_Colors.Get(), size_t(i)) };
}
} // namespace mesheffectstests

using namespace mesheffectstests;

// Runs the three effects one at a time, with their default settings, on an object that has no
// graphic; the mesh is passed in directly.
TEST(UIMeshEffects, ShadowAndOutlineDrawOffsetCopiesBehindTheGeometry)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Effects");
    ScriptRef<Shadow> shadow = go->AddComponent<Shadow>();
    ScriptRef<Outline> outline = go->AddComponent<Outline>();
    ScriptRef<PositionAsUV1> uv1 = go->AddComponent<PositionAsUV1>();

    ScriptRef<VertexHelper> vh = QuadHelper();
    shadow->ModifyMesh(vh.Get());
    // Six vertices of the copy and six of the original.
    ASSERT_EQ(12, vh->get_currentVertCount());
    // The copy first, moved by (1, -1), black at half the vertex's alpha; the original last.
    EXPECT_EQ(1.0f, VertexAt(vh.Get(), 0).position.x);
    EXPECT_EQ(-1.0f, VertexAt(vh.Get(), 0).position.y);
    // The default alpha of 0.5 becomes 127, and 127 * 128 / 255 is cut down to 63.
    EXPECT_EQ(api::Color32(0, 0, 0, 63), VertexAt(vh.Get(), 0).color);
    EXPECT_EQ(0.0f, VertexAt(vh.Get(), 6).position.x);
    EXPECT_EQ(api::Color32(255, 255, 255, 128), VertexAt(vh.Get(), 6).color);

    // A fresh quad, since the shadow has already rewritten the previous one.
    vh = QuadHelper();
    outline->ModifyMesh(vh.Get());
    ASSERT_EQ(30, vh->get_currentVertCount());
    // In pass order for the default distance (1, -1): as given, y negated, x negated, both
    // negated. Vertex 0 of the quad lies at the origin, so the first vertex of each block of six
    // shows the bare offset.
    const float offsets[4][2] = { { 1, -1 }, { 1, 1 }, { -1, -1 }, { -1, 1 } };
    for (int32_t pass = 0; pass < 4; ++pass)
    {
        EXPECT_EQ(offsets[pass][0], VertexAt(vh.Get(), pass * 6).position.x) << pass;
        EXPECT_EQ(offsets[pass][1], VertexAt(vh.Get(), pass * 6).position.y) << pass;
    }

    // Disabled effects leave the mesh alone, except PositionAsUV1, which has no such test.
    shadow->set_enabled(false);
    uv1->set_enabled(false);
    vh = QuadHelper();
    shadow->ModifyMesh(vh.Get());
    // Still four and not six: the disabled effect returns before it unfolds the mesh into a
    // stream.
    EXPECT_EQ(4, vh->get_currentVertCount());
    uv1->ModifyMesh(vh.Get());
    // Vertex 2 is the corner at (10, 10), whose second texture coordinate must now equal its
    // position.
    EXPECT_EQ(api::Vector2(10.0f, 10.0f), api::ValueListAt<api::Vector2>(vh->m_Uv1S.Get(), 2));
}

TEST(UIMeshEffects, TheDistanceIsClampedAndATinyChangeIsNoChange)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Effects");
    ScriptRef<Shadow> shadow = go->AddComponent<Shadow>();
    shadow->set_effectDistance(api::Vector2(1000.0f, -1000.0f));
    EXPECT_EQ(api::Vector2(600.0f, -600.0f), shadow->get_effectDistance());
    shadow->set_effectDistance(api::Vector2(1.0f, -1.0f));
    // Differs from the stored x by about a millionth, which the vector comparison treats as equal.
    // The setter returns early and x stays exactly 1.
    shadow->set_effectDistance(api::Vector2(1.000001f, -1.0f));
    EXPECT_EQ(1.0f, shadow->m_EffectDistance.x);
}

// The image builds its quad in the shared helper and then runs the outline on it. The helper keeps
// the result after the rebuild, so the count can be read there: five times six vertices.
TEST(UIMeshEffects, AnImagesRebuildRunsItsEffects)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Shadowed");
    go->AddComponent<api::CanvasRenderer>();
    go->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(10.0f, 10.0f));
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    go->AddComponent<Outline>();
    image->UpdateGeometry();
    EXPECT_EQ(30, Graphic::SharedVertexHelper()->get_currentVertCount());
}
