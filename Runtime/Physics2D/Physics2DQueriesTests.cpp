/*
 * Checks the 2D ray cast and the 3D ray against the 2D world by placing a few colliders and
 * comparing who is hit, in what order and how far away. Each test builds its own scene, and the
 * two that change the physics settings do so through a scoped settings object. Expected distances
 * follow from the placement: a box reaches 0.5 from its centre along the ray, so one at x = 5 is
 * met at 4.5.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

#include <limits>

namespace physics2dqueriestests
{
using namespace physics2dtestscene;

// Switches triggers on and leaves the other tests at their defaults, which are off, so a miss
// comes from geometry or the settings.
ContactFilter2D NoFilter()
{
    ContactFilter2D filter;
    filter.useTriggers = true;
    return filter;
}

TEST(Physics2DQueries, ARayStartingInsideAColliderReportsItFirst)
{
    Physics2DTestScene scene;
    ScopedPhysics2DSettings settings;
    BoxCollider2D* box = scene.Add<BoxCollider2D>(scene.Make("Box"));
    BoxCollider2D* wall = scene.Add<BoxCollider2D>(scene.Make("Wall", Vector3f(5, 0, 0)));
    RaycastHit2D hits[4];
    // The direction has length 2 on purpose: the wall must still be 4.5 away, so distance is in
    // world units and not in multiples of the direction.
    const int32_t count = Physics2DRaycast(Vector2f(0, 0), Vector2f(2, 0), 10.0f, NoFilter(), nullptr, false, hits, 4);
    ASSERT_EQ(2, count);
    EXPECT_EQ(box, hits[0].collider);
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(0.0f, hits[0].distance);
    EXPECT_EQ(0.0f, hits[0].point.x);
    EXPECT_EQ(0.0f, hits[0].point.y);
    // There is no surface crossing at the start point, so the normal is the reversed unit
    // direction: (2, 0) gives (-1, 0).
    EXPECT_FLOAT_EQ(-1.0f, hits[0].normal.x);
    EXPECT_EQ(wall, hits[1].collider);
    // Polygons are cast without their skin.
    EXPECT_NEAR(4.5f, hits[1].distance, 1e-4f);
    // Without the switch the start point's collider is not reported at all.
    settings.Values().queriesStartInColliders = false;
    // The force argument is false in both casts, so the setting alone decides, and the wall moves
    // up to index 0.
    ASSERT_EQ(1, Physics2DRaycast(Vector2f(0, 0), Vector2f(1, 0), 10.0f, NoFilter(), nullptr, false, hits, 4));
    EXPECT_EQ(wall, hits[0].collider);
}

TEST(Physics2DQueries, EachColliderIsReportedOnceNearestAndResultsAreCapped)
{
    Physics2DTestScene scene;
    // An edge zig-zagging across the ray: crossed at x = 1 and x = 2.
    EdgeCollider2D* edge = scene.Add<EdgeCollider2D>(scene.Make("Edge"));
    const Vector2f zigzag[4] = { Vector2f(1, -1), Vector2f(1, 1), Vector2f(2, 1), Vector2f(2, -1) };
    edge->SetPoints(zigzag, 4);
    RaycastHit2D hits[8];
    ASSERT_EQ(1, Physics2DRaycast(Vector2f(0, 0), Vector2f(1, 0), 10.0f, NoFilter(), nullptr, false, hits, 8));
    // The crossing at x = 1 over a length of 10 gives 0.1; keeping the farther one would give 0.2.
    EXPECT_NEAR(0.1f, hits[0].fraction, 0.002f);

    std::vector<BoxCollider2D*> boxes;
    for (int i = 0; i < 5; ++i)
        boxes.push_back(scene.Add<BoxCollider2D>(scene.Make("Box", Vector3f(10.0f + 2.0f * float(i), 0, 0))));
    // Starts beyond the edge, so only the five boxes lie ahead. All are within 50, and capacity 2
    // must keep the nearest two.
    ASSERT_EQ(2, Physics2DRaycast(Vector2f(8.5f, 0.3f), Vector2f(1, 0), 50.0f, NoFilter(), nullptr, false, hits, 2));
    EXPECT_EQ(boxes[0], hits[0].collider);
    EXPECT_EQ(boxes[1], hits[1].collider);
    // With no room the count is 0 even though boxes are in the way.
    EXPECT_EQ(0, Physics2DRaycast(Vector2f(8.5f, 0.3f), Vector2f(1, 0), 50.0f, NoFilter(), nullptr, false, hits, 0));

    // An infinite ray, of either sign, reaches 100,000 ahead and reports its fractions in world
    // units.
    for (const float infinity : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE(infinity);
        ASSERT_EQ(1, Physics2DRaycast(Vector2f(8.5f, 0.3f), Vector2f(1, 0), infinity, NoFilter(), nullptr, false, hits, 1));
        EXPECT_NEAR(hits[0].distance, hits[0].fraction, 1e-2f);
        // The box face at 9.5 is 1 from the origin. A plain fraction of 100000 would be 0.00001,
        // so this fails if the scaling is lost.
        EXPECT_NEAR(1.0f, hits[0].fraction, 1e-2f);
        dynamic_array<RaycastHit2D> into(kMemTempAlloc);
        // Passes through the first box only, whose plane z = 0 is 10 ahead of the origin.
        ASSERT_EQ(1, Physics2DGetRayIntersection(Vector3f(10.0f, 0.0f, -10.0f), Vector3f(0, 0, 1), infinity, -1, into));
        EXPECT_NEAR(10.0f, into[0].distance, 1e-2f);
        EXPECT_NEAR(into[0].distance, into[0].fraction, 1e-2f);
    }
}

TEST(Physics2DQueries, ARayIntoTheScreenMeetsCollidersInItsDirection)
{
    Physics2DTestScene scene;
    BoxCollider2D* near = scene.Add<BoxCollider2D>(scene.Make("Near", Vector3f(0, 0, 1)));
    // The 0.2 offset still leaves x = 0 inside this box, so a ray down the z axis crosses both.
    BoxCollider2D* far = scene.Add<BoxCollider2D>(scene.Make("Far", Vector3f(0.2f, 0, 5)));
    struct Case
    {
        const char* name;
        Vector3f origin, direction;
        std::vector<Collider2D*> expected;
    };
    // Swapping the ray's side must swap the order. The parallel ray runs within the near box's own
    // plane, z = 1, and still must report nothing.
    const Case cases[] = {
        { "along +z", Vector3f(0, 0, -10), Vector3f(0, 0, 1), { near, far } },
        { "along -z", Vector3f(0, 0, 10), Vector3f(0, 0, -1), { far, near } },
        { "parallel to the plane", Vector3f(-10, 0, 1), Vector3f(1, 0, 0), {} },
        { "missing beside both", Vector3f(5, 5, -10), Vector3f(0, 0, 1), {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        Physics2DGetRayIntersection(c.origin, c.direction, 100.0f, -1, hits);
        std::vector<Collider2D*> got;
        for (const RaycastHit2D& hit : hits)
            got.push_back(hit.collider);
        // Comparing whole lists checks the number of hits and their order together.
        EXPECT_EQ(c.expected, got);
    }
    RaycastHit2D hit;
    EXPECT_TRUE(scene.manager->RayHitsAny(Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, -1, hit));
    EXPECT_EQ(&near->GetGameObject(), scene.manager->GetHitGameObject(hit));
}

TEST(Physics2DQueries, FiltersTestTriggersLayersDepthAndNormals)
{
    Physics2DTestScene scene;
    ScopedPhysics2DSettings settings;
    GameObject* go = scene.Make("Trigger", Vector3f(3, 0, 2));
    go->SetLayer(5);
    BoxCollider2D* trigger = scene.Add<BoxCollider2D>(go);
    trigger->SetIsTrigger(true);
    struct Case
    {
        const char* name;
        // Receives both the filter and the settings, so a case can change either; lambdas without
        // captures convert to this plain pointer.
        void (*configure)(ContactFilter2D&, Physics2DSettingsValues&);
        bool hit;
    };
    const Case cases[] = {
        { "triggers asked for", [](ContactFilter2D&, Physics2DSettingsValues&) {}, true },
        { "triggers not asked for", [](ContactFilter2D& f, Physics2DSettingsValues&) { f.useTriggers = false; }, false },
        { "triggers asked for but off in the settings", [](ContactFilter2D&, Physics2DSettingsValues& s) { s.queriesHitTriggers = false; }, false },
        { "its layer masked out",
          [](ContactFilter2D& f, Physics2DSettingsValues&) {
              f.useLayerMask = true;
              // Clears only bit 5, the trigger's layer, and leaves the others set.
              f.layerMask = ~(1 << 5);
          },
          false },
        { "depth range backwards still holds it",
          [](ContactFilter2D& f, Physics2DSettingsValues&) {
              f.useDepth = true;
              // Given as 5 to 1, the range is put in order as 1 to 5, which holds the collider's z
              // of 2.
              f.minDepth = 5;
              f.maxDepth = 1;
          },
          true },
        { "outside the depth range",
          [](ContactFilter2D& f, Physics2DSettingsValues&) {
              f.useDepth = true;
              // The infinite end becomes the lowest float, so the range runs up to 1 and leaves
              // out z = 2.
              f.minDepth = -std::numeric_limits<float>::infinity();
              f.maxDepth = 1;
          },
          false },
        { "normal facing -x is 180 degrees",
          [](ContactFilter2D& f, Physics2DSettingsValues&) {
              f.useNormalAngle = true;
              // The ray along +x meets the left face, whose normal (-1, 0) lies at 180 degrees,
              // inside 170 to 190.
              f.minNormalAngle = 170;
              f.maxNormalAngle = 190;
          },
          true },
        { "normal outside the angle range",
          [](ContactFilter2D& f, Physics2DSettingsValues&) {
              f.useNormalAngle = true;
              f.minNormalAngle = 0;
              f.maxNormalAngle = 90;
          },
          false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The settings outlive one pass of the loop and one case turns this off. Without the reset
        // the later cases that expect a hit would fail, and those expecting none would pass for
        // the wrong reason.
        settings.Values().queriesHitTriggers = true;
        ContactFilter2D filter = NoFilter();
        c.configure(filter, settings.Values());
        RaycastHit2D hits[2];
        // Room for two hits although one collider exists, so a duplicate report would show up as a
        // count of 2.
        EXPECT_EQ(c.hit ? 1 : 0, Physics2DRaycast(Vector2f(0, 0), Vector2f(1, 0), 10.0f, filter, nullptr, false, hits, 2));
    }
}
} // namespace physics2dqueriestests
