/*
 * Runs the node filters on small hand-built scenes and checks exactly which indices stay and in
 * what order. A scene is a NodeArray whose nodes and bounds share indices. An IndexList points
 * into a vector owned by the test, and the filter either compacts it from a full count or fills it
 * from count 0. Where a rule has a single-node, a list and a range form, the same scene goes
 * through more than one of them, so the forms have to agree. Most boxes lie exactly on a limit or
 * just past it, so changing a comparison from inclusive to exclusive shows up as a wrong index.
 */
#include "Runtime/Shadows/SceneNodeFilters.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace shadowtest;

namespace scenenodefilterstests
{
// The identity list 0 to count - 1, the full input a compacting filter starts from. IndexList
// holds only a bare pointer, so the returned vector has to outlive the list made over it.
std::vector<int32_t> AllIndices(size_t count)
{
    std::vector<int32_t> indices(count);
    for (size_t i = 0; i < count; ++i)
        indices[i] = static_cast<int32_t>(i);
    return indices;
}

// Copies the first count entries only; slots behind count can still hold old indices or the -1
// fill and are not part of the result.
std::vector<int32_t> Kept(const IndexList& list) { return std::vector<int32_t>(list.indices, list.indices + list.count); }
} // namespace scenenodefilterstests

using namespace scenenodefilterstests;

// Each case changes one default node and asks the camera and the caster side separately. The two
// answers are independent: a shadows-only node is visible and casts but is not drawn, and a node
// whose LOD level is not selected still casts, because the caster data carries no LOD selection.
TEST(SceneNodeFilters, NodeLayoutsDecideWhatIsDrawnAndWhatCasts)
{
    // LOD group 1 of data set 0 has level mask 0b010 selected.
    const uint8_t selected[2] = { 0, 0x2 };
    // Entry 0 of the masks is zero, so a node without a group could never match it; the last case
    // passes only if such nodes skip the mask test altogether.
    LODCameraData lod;
    lod.masks = selected;
    lod.count = 2;
    struct Case
    {
        const char* name;
        // Applied to the freshly added node before any filter runs; an empty body leaves the
        // defaults, which are drawn and cast.
        std::function<void(SceneNode&)> layout;
        bool visible; // seen by the camera, drawn or not
        bool drawn;
        bool casts;
    };
    // The LOD cases meet the selected mask 0x2: 0x6 & 0x2 is 0x2, so one of the node's levels is
    // shown, while 0x1 & 0x2 is 0 and hides the node from the camera.
    const Case cases[] = {
        { "casts and is drawn", [](SceneNode&) {}, true, true, true },
        { "two-sided caster", [](SceneNode& n) { n.SetCastShadows(2); }, true, true, true },
        { "shadows only", [](SceneNode& n) { n.SetCastShadows(3); }, true, false, true },
        { "casts no shadows", [](SceneNode& n) { n.SetCastShadows(0); }, true, true, false },
        { "layer outside the camera mask", [](SceneNode& n) { n.layer = 4; }, false, false, false },
        { "waiting for removal", [](SceneNode& n) { n.flags |= kSceneNodePendingRemoval; }, false, false, false },
        { "no renderer", [](SceneNode& n) { n.renderer = nullptr; }, false, false, false },
        { "LOD level selected", [](SceneNode& n) { n.flags |= 1u; n.lodMask = 0x6; }, true, true, true },
        { "LOD level not selected", [](SceneNode& n) { n.flags |= 1u; n.lodMask = 0x1; }, false, false, true },
        { "outside any LOD group, any mask", [](SceneNode& n) { n.lodMask = 0; }, true, true, true },
    };
    NodeCullingParameters params;
    params.cullingMask = ~(1u << 4);
    params.lodDataSets = &lod;
    params.lodDataSetCount = 1;
    ShadowCasterCullData caster;
    // The caster side has its own layer mask, by default all ones. Without this copy the layer 4
    // node would still cast and its case would fail.
    caster.casterLayerMask = params.cullingMask;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodeArray scene;
        c.layout(scene.Add(Vector3f(0, 0, 5), Vector3f(1, 1, 1)));
        std::vector<int32_t> indices = AllIndices(1);
        IndexList drawn{ indices.data(), 1 };
        // With no layer distances set, the distance half of this filter lets the node through, so
        // the count reflects visibility and the shadows-only rule alone.
        VisibleAndLayerDistanceCullNodeList(params, scene.nodes.data(), scene.bounds.data(), drawn);
        EXPECT_EQ(c.drawn ? 1 : 0, drawn.count);
        EXPECT_EQ(c.visible, IsNodeVisible(scene.nodes[0], params));
        // A fresh list, because the filter above has already compacted the first one and may have
        // left it with count 0.
        std::vector<int32_t> seenIndices = AllIndices(1);
        IndexList seen{ seenIndices.data(), 1 };
        VisibleAndLayerDistanceFilter(params, scene.nodes.data(), scene.bounds.data(), seen);
        EXPECT_EQ(c.visible ? 1 : 0, seen.count) << "the filter keeps shadows-only nodes";
        // CollectVisibleNodes fills rather than compacts: the count starts at 0 and the storage
        // needs room for end - begin, here one entry.
        std::vector<int32_t> collected(1, -1);
        IndexList gathered{ collected.data(), 0 };
        CollectVisibleNodes(params, scene.nodes.data(), 0, 1, gathered);
        EXPECT_EQ(c.drawn ? 1 : 0, gathered.count);
        EXPECT_EQ(c.casts, IsShadowCaster(caster, scene.nodes[0], scene.bounds[0]));
    }
}

// A box counts as inside when it merely touches a plane. Box 0 spans x from 10 to 12 and stays,
// box 1 starts at 10.001 and goes; box 4 spans z from 99 to 105 and stays because part of it lies
// before the far plane.
TEST(SceneNodeFilters, BoxesAgainstThePlanesKeepTheirOrder)
{
    Plane planes[6];
    BoxPlanes(planes);
    NodeArray scene;
    scene.Add(Vector3f(11, 0, 50), Vector3f(1, 1, 1));        // touches x = 10 from inside: distance 0
    scene.Add(Vector3f(11.001f, 0, 50), Vector3f(1, 1, 1));   // just outside
    scene.Add(Vector3f(0, 0, 50), Vector3f(1, 1, 1));         // well inside
    scene.Add(Vector3f(0, 0, -1), Vector3f(1, 1, 1));         // touches the near plane z = 0
    scene.Add(Vector3f(0, 0, 102), Vector3f(1, 1, 3));        // straddles the far plane z = 100
    scene.Add(Vector3f(0, -30, 50), Vector3f(1, 1, 1));       // below
    NodeCullingParameters params;
    params.planes = planes;
    params.planeCount = 6;
    const std::vector<int32_t> expected = { 0, 2, 3, 4 };

    std::vector<int32_t> range(scene.nodes.size(), -1);
    IndexList fromRange{ range.data(), 0 };
    FrustumCullNodeRange(fromRange, params, scene.bounds.data(), 0, static_cast<int32_t>(scene.nodes.size()));
    EXPECT_EQ(expected, Kept(fromRange));

    std::vector<int32_t> list = AllIndices(scene.nodes.size());
    IndexList compacted{ list.data(), static_cast<int32_t>(list.size()) };
    FrustumCullNodeList(params, scene.bounds.data(), compacted);
    EXPECT_EQ(expected, Kept(compacted));

    // A range of the array gives indices of the whole array.
    IndexList tail{ range.data(), 0 };
    // Reuses the storage of the first result, which has been compared by now. Of nodes 3, 4 and 5
    // the last is rejected, and the survivors are reported as 3 and 4, not as 0 and 1 counted from
    // begin.
    FrustumCullNodeRange(tail, params, scene.bounds.data(), 3, 6);
    EXPECT_EQ(std::vector<int32_t>({ 3, 4 }), Kept(tail));

    // A long range (the camera's whole scene) keeps what the list filter keeps, in order.
    NodeArray many;
    // Repeats the six boxes, so whether node i stays depends only on i % 6: remainders 0, 2, 3 and
    // 4 stay, 1 and 5 go.
    for (int i = 0; i < 700; ++i)
        many.Add(scene.bounds[size_t(i % 6)].m_Center, scene.bounds[size_t(i % 6)].m_Extent);
    std::vector<int32_t> all = AllIndices(many.nodes.size());
    // Starts five entries into the storage, so the list holds indices 5 to 699 and covers the same
    // nodes as the range call below.
    IndexList listed{ all.data() + 5, static_cast<int32_t>(all.size()) - 5 };
    FrustumCullNodeList(params, many.bounds.data(), listed);
    std::vector<int32_t> longRange(many.nodes.size(), -1);
    IndexList ranged{ longRange.data(), 0 };
    FrustumCullNodeRange(ranged, params, many.bounds.data(), 5, static_cast<int32_t>(many.nodes.size()));
    EXPECT_EQ(Kept(listed), Kept(ranged));
    // Index 5 is rejected. Indices 6 to 695 are 115 full groups of six and give 460; the last
    // four, 696 to 699, have remainders 0 to 3 and give three more.
    EXPECT_EQ(ranged.count, 463); // four of every six
}

// In the spherical cases (0, 12, 15) is about 19.2 from the centre and passes the distance of 20,
// while (0, 15, 15) is about 21.2 and fails. In the planar ones only z matters: at 20.5 the centre
// is 0.5 past the plane and the extent of 0.5 just reaches back to it, at 21.5 it falls short by
// 1.
TEST(SceneNodeFilters, LayerCullDistancesForCamerasAndCasters)
{
    float distances[32] = {};
    distances[1] = 20.0f;
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t layer;
        Vector3f center;
        bool passes;
    };
    // Planar: the far plane faces back along z at distance (layer distance) from the origin.
    const Case cases[] = {
        { "spherical, no distance for the layer", 2, 0, Vector3f(0, 0, 500), true },
        { "spherical, within", 2, 1, Vector3f(0, 12, 15), true },
        { "spherical, beyond", 2, 1, Vector3f(0, 15, 15), false },
        { "planar, box reaching the plane", 1, 1, Vector3f(0, 40, 20.5f), true },
        { "planar, beyond the plane", 1, 1, Vector3f(0, 0, 21.5f), false },
        { "planar distance 0 tested like any", 1, 0, Vector3f(0, 0, 2), false },
        { "no mode", 0, 1, Vector3f(0, 0, 500), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodeArray scene;
        scene.Add(c.center, Vector3f(0.5f, 0.5f, 0.5f), c.layer);
        NodeCullingParameters params;
        params.layerCullDistances = distances;
        params.layerCullMode = c.mode;
        params.layerCullNormal = Vector3f(0, 0, -1);
        params.layerCullCenter = Vector3f(0, 0, 0);
        EXPECT_EQ(c.passes, PassesLayerCullDistance(scene.nodes[0], scene.bounds[0], params));
        std::vector<int32_t> list = AllIndices(1);
        IndexList kept{ list.data(), 1 };
        LayerDistanceCullNodeList(params, scene.nodes.data(), scene.bounds.data(), kept);
        EXPECT_EQ(c.passes ? 1 : 0, kept.count);
        // These cases have no equal on the caster side. Its flag knows only spherical or planar,
        // so mode 0 cannot be expressed, and a zero planar distance rejects for the camera but
        // means no limit for a caster.
        if (c.mode == 0 || (c.mode == 1 && c.layer == 0))
            continue;
        // The caster cull reads the same distances, a zero distance meaning none for it.
        ShadowCasterCullData caster;
        // The caster's camera position stays at its default, the origin, which is also the layer
        // cull centre above; the spherical answers can only match while the two are equal.
        caster.layerCullDistances = distances;
        caster.sphericalLayerCulling = c.mode == 2;
        caster.farPlaneNormal = Vector3f(0, 0, -1);
        caster.farPlaneOffset = 0.0f;
        EXPECT_EQ(c.passes, IsShadowCaster(caster, scene.nodes[0], scene.bounds[0]));
    }
}

// The empty box has its minimum at +infinity and its maximum at -infinity, so growing it by a
// first box yields exactly that box. The empty list has a null pointer, so the indices must not be
// read when count is 0.
TEST(SceneNodeFilters, ListBoundsOfNoBoxesAreTheInvertedInfiniteBox)
{
    const float inf = std::numeric_limits<float>::infinity();
    NodeArray scene;
    scene.Add(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    scene.Add(Vector3f(-4, 0, 9), Vector3f(0.5f, 2, 1));
    IndexList none{ nullptr, 0 };
    const MinMaxAABB empty = CalculateNodeListBounds(scene.bounds.data(), none);
    EXPECT_EQ(Vector3f(inf, inf, inf), empty.m_Min);
    EXPECT_EQ(Vector3f(-inf, -inf, -inf), empty.m_Max);
    // Listed in reverse to show that order does not matter. The minimum takes x and y from box 1
    // (-4 - 0.5 and 0 - 2) and z from box 0 (3 - 1).
    std::vector<int32_t> both = { 1, 0 };
    const MinMaxAABB box = CalculateNodeListBounds(scene.bounds.data(), IndexList{ both.data(), 2 });
    EXPECT_EQ(Vector3f(-4.5f, -2, 2), box.m_Min);
    EXPECT_EQ(Vector3f(2, 3, 10), box.m_Max);
}

// The two nodes have the same box, so only the lightmap index can tell them apart. Mode 0 keeps
// both; mode 1 drops the one with a lightmap.
TEST(SceneNodeFilters, BakedShadowsLeaveLightmappedRenderersOut)
{
    NodeArray scene;
    scene.Add(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    scene.Add(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    scene.Renderer(1).SetLightmapIndex(3);
    ShadowCasterCullData caster;
    for (int32_t mode : { 0, 1 })
    {
        SCOPED_TRACE(mode);
        caster.casterCullingMode = mode;
        std::vector<int32_t> list = AllIndices(2);
        IndexList kept{ list.data(), 2 };
        ShadowCasterCullNodeList(kept, scene.nodes.data(), scene.bounds.data(), caster);
        EXPECT_EQ(mode == 0 ? std::vector<int32_t>({ 0, 1 }) : std::vector<int32_t>({ 0 }), Kept(kept));
    }
}

// The sphere filter needs only the world box to reach the light, while the spot filter must also
// reject a box that overlaps the cone when the renderer's own oriented box does not. The rod, node
// 3, tells the two apart.
TEST(SceneNodeFilters, PointAndSpotCastersMustReachTheLight)
{
    NodeArray scene;
    scene.Add(Vector3f(0, 0, 4), Vector3f(0.5f, 0.5f, 0.5f));  // 0: in front of both lights
    scene.Add(Vector3f(0, 0, 12), Vector3f(0.5f, 0.5f, 0.5f)); // 1: beyond the range of 10
    scene.Add(Vector3f(6, 0, 4), Vector3f(0.5f, 0.5f, 0.5f));  // 2: in the point light's range, outside the narrow spot
    // 3: a thin rod whose world box reaches into the spot cone while the rod itself passes beside it.
    SceneNode& rod = scene.Add(Vector3f(2.6f, 0, 4), Vector3f(0, 0, 0));
    (void)rod;
    BoxRenderer& rodRenderer = scene.Renderer(3);
    // The rod's own x axis runs along (1, 0, 1) in the world, from (1.19, 0, 2.59) to (4.01, 0, 5.41).
    const float c = 0.70710678f;
    Matrix4x4f& world = rodRenderer.GetRendererData().worldMatrix;
    // Identity first, so that the y axis and the last row are valid; the writes below then fill
    // the x axis (column 0), the z axis (column 2) and the position (column 3).
    world.SetIdentity();
    world.Get(0, 0) = c;
    world.Get(2, 0) = c;
    world.Get(0, 2) = -c;
    world.Get(2, 2) = c;
    world.Get(0, 3) = 2.6f;
    world.Get(2, 3) = 4.0f;
    rodRenderer.GetRendererData().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(2.0f, 0.05f, 0.05f));
    // Written by hand because Add was given zero extents. The rod's half length of 2 turned by 45
    // degrees gives 1.414 on x and z, and its thickness adds 0.035, about 1.45. This box starts at
    // x = 1.15, inside the cone's half width of about 1.46 at z = 5.45.
    scene.bounds[3] = AABB(Vector3f(2.6f, 0, 4), Vector3f(1.45f, 0.05f, 1.45f));

    ShadowCasterCullData caster;
    caster.sphere = Sphere(Vector3f(0, 0, 0), 10.0f);
    std::vector<int32_t> list = AllIndices(4);
    IndexList point{ list.data(), 4 };
    ShadowCasterSphereCullNodeList(point, scene.nodes.data(), scene.bounds.data(), caster);
    EXPECT_EQ(std::vector<int32_t>({ 0, 2, 3 }), Kept(point));

    // A spot light at the origin looking down +z with a cone of about 30 degrees.
    Matrix4x4f flip;
    // View space looks down -z, so negating z turns the light to face +z in the world.
    flip.SetScale(Vector3f(1, 1, -1));
    caster.spotView = flip;
    // 3.732 is the cotangent of 15 degrees, the half angle, so the cone is about 0.268 * z wide to
    // each side: 1.07 at z = 4.
    caster.spotProjection.SetPerspectiveCotan(3.7320508f, 0.0001f, 10.0f);
    // Projection times view maps world to clip space, so the extracted planes are in world space,
    // like the node bounds they are tested with.
    ExtractProjectionPlanes(caster.spotProjection * caster.spotView, caster.spotPlanes);
    std::vector<int32_t> again = AllIndices(4);
    IndexList spot{ again.data(), 4 };
    ShadowCasterSpotCullNodeList(spot, scene.nodes.data(), scene.bounds.data(), caster);
    EXPECT_EQ(std::vector<int32_t>({ 0 }), Kept(spot));
}

// For the sphere, a centre 2 away has squared distance 4, below 25, and is inside at once; one 6
// away is kept because its box reaches to 4.5; one 7 away ends at 6 and is out. The far plane at z
// = 20 keeps a box that only touches it.
TEST(SceneNodeFilters, ShadowRangeBySphereOrFarPlane)
{
    ShadowCullData sphere;
    sphere.useSphere = true;
    sphere.sphereCenter = Vector3f(0, 0, 10);
    sphere.sphereRadius = 5.0f;
    // The square of the sphere's radius; the early accept compares squared distances, so the two
    // values have to change together.
    sphere.innerSqRadius = 25.0f;
    ShadowCullData plane;
    plane.farPlane = Plane(Vector3f(0, 0, -1), 20.0f);
    struct Case
    {
        const char* name;
        const ShadowCullData* range;
        AABB box;
        bool within;
    };
    const Case cases[] = {
        { "centre inside the sphere", &sphere, AABB(Vector3f(0, 0, 12), Vector3f(0.1f, 0.1f, 0.1f)), true },
        { "centre outside, box reaching in", &sphere, AABB(Vector3f(0, 0, 16), Vector3f(1.5f, 1.5f, 1.5f)), true },
        { "past the sphere", &sphere, AABB(Vector3f(0, 7, 10), Vector3f(1, 1, 1)), false },
        { "before the far plane", &plane, AABB(Vector3f(0, 0, 19), Vector3f(0.5f, 0.5f, 0.5f)), true },
        { "reaching the far plane", &plane, AABB(Vector3f(0, 0, 21), Vector3f(1, 1, 1)), true },
        { "past the far plane", &plane, AABB(Vector3f(0, 0, 22), Vector3f(1, 1, 1)), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.within, IsWithinShadowRange(*c.range, c.box));
    }
}
