/*
 * Builds small scenes, adds or changes colliders on them and reads back what ended up on the
 * bodies: fixtures, their shapes, their friction and the outlines of a composite. Every test or
 * loop case makes its own scene, so none depends on what another left behind. No test steps the
 * simulation; the new geometry is expected as soon as the setter, transform change or component
 * call returns. Two tests go below the colliders, into the block allocator and a locked world, to
 * check who owns shapes and fixtures.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CompositeCollider2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

#include <cmath>

namespace collider2dtests
{
using namespace physics2dtestscene;

// Null when the collider has no fixtures, so a caller can assert on the result before it reads the
// shape. The shape belongs to its fixture, so a pointer taken here must not be used after a
// rebuild.
const b2Shape* FirstShape(const Collider2D& collider)
{
    return collider.GetFixtures().empty() ? nullptr : collider.GetFixtures()[0]->GetShape();
}

// Sums half the cross product of each pair of neighbouring vertices, the modulo closing the loop.
// The result is positive only for counter-clockwise winding, so it checks orientation as well as
// size. For a 2 by 2 square around the origin, each of the four edges adds 0.5 * 2 = 1, giving 4.
float PolygonArea(const b2PolygonShape& p)
{
    float area = 0.0f;
    for (int32_t i = 0; i < p.m_count; ++i)
        area += 0.5f * b2Cross(p.m_vertices[i], p.m_vertices[(i + 1) % p.m_count]);
    return area;
}

Polygon2D Path(std::initializer_list<Vector2f> points)
{
    Polygon2D path(kMemTempAlloc);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

TEST(Physics2DColliders, PrimitiveKindsBuildTheirShapes)
{
    Physics2DTestScene scene;
    {
        SCOPED_TRACE("a box too small to have a hull");
        BoxCollider2D* box = scene.Add<BoxCollider2D>(scene.Make("Box"));
        box->SetSize(Vector2f(0.0001f, 0.0001f));
        // Adding the box already built it at its default size, so shrinking it must also take the
        // earlier fixture away.
        EXPECT_TRUE(box->GetFixtures().empty());
        EXPECT_EQ(kShapeStatusNothingUsable, box->GetShapeStatus());
    }
    {
        SCOPED_TRACE("a vertical capsule as wide as it is tall");
        CapsuleCollider2D* capsule = scene.Add<CapsuleCollider2D>(scene.Make("Capsule"));
        capsule->SetSize(Vector2f(1.0f, 1.0f));
        const b2CapsuleShape* shape = static_cast<const b2CapsuleShape*>(FirstShape(*capsule));
        ASSERT_NE(nullptr, shape);
        EXPECT_FLOAT_EQ(0.5f, shape->m_radius);
        // A width of 1 gives radius 0.5 and leaves 1 - 2 * 0.5 = 0 for the straight part. The
        // shape is still expected to keep its two end points a tiny distance apart.
        EXPECT_NEAR(0.0001f, (shape->m_vertex2 - shape->m_vertex1).Length(), 1e-6f);
    }
    {
        SCOPED_TRACE("a circle under a negative, uneven scale");
        GameObject* go = scene.Make("Circle");
        go->GetTransform().SetLocalScale(Vector3f(2, -3, 1));
        CircleCollider2D* circle = scene.Add<CircleCollider2D>(go);
        circle->SetRadius(0.25f);
        ASSERT_NE(nullptr, FirstShape(*circle));
        // A circle can't be stretched, so the larger absolute scale wins: 0.25 * max(2, 3) = 0.75.
        // The minus sign must not reach the radius.
        EXPECT_FLOAT_EQ(0.75f, FirstShape(*circle)->m_radius);
    }
    {
        SCOPED_TRACE("an edge whose middle point welds away");
        EdgeCollider2D* edge = scene.Add<EdgeCollider2D>(scene.Make("Edge"));
        const Vector2f points[3] = { Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(1, 0) };
        EXPECT_TRUE(edge->SetPoints(points, 3));
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(FirstShape(*edge));
        ASSERT_NE(nullptr, chain);
        EXPECT_EQ(2, chain->m_count);
        // One point makes no edge, so the setter has to refuse it and say so in its result.
        EXPECT_FALSE(edge->SetPoints(points, 1));
    }
}

TEST(Physics2DColliders, PolygonsFitAPentagonAndKeepTheirHoles)
{
    Physics2DTestScene scene;
    PolygonCollider2D* polygon = scene.Add<PolygonCollider2D>(scene.Make("Pentagon"));
    ASSERT_EQ(1u, polygon->GetPoints().GetPathCount());
    // Refers into the collider's own path set, so it is read only before SetPoints replaces the
    // paths below.
    const Polygon2D& pentagon = polygon->GetPoints().GetPath(0);
    ASSERT_EQ(5u, pentagon.size());
    EXPECT_NEAR(0.0f, pentagon[0].x, 1e-6f);
    EXPECT_NEAR(1.0f, pentagon[0].y, 1e-6f);
    for (const Vector2f& p : pentagon)
        EXPECT_NEAR(1.0f, std::sqrt(p.x * p.x + p.y * p.y), 1e-5f);
    // Counter-clockwise: the second point lies to the left of the first.
    EXPECT_LT(pentagon[1].x, 0.0f);

    PolygonPathSet square(kMemTempAlloc);
    square.SetPathCount(2);
    square.SetPath(0, Path({ Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1) }));
    // Lies inside the first path and is wound the same way, counter-clockwise. The hole must
    // therefore come from one path lying within the other, not from opposite winding.
    square.SetPath(1, Path({ Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f), Vector2f(0.5f, 0.5f), Vector2f(-0.5f, 0.5f) }));
    polygon->SetPoints(square);
    ASSERT_FALSE(polygon->GetFixtures().empty());
    float area = 0.0f;
    for (const b2Fixture* fixture : polygon->GetFixtures())
    {
        const b2PolygonShape& piece = *static_cast<const b2PolygonShape*>(fixture->GetShape());
        EXPECT_LE(piece.m_count, 8);
        // Every turn from one side to the next must go left, which makes the piece convex and
        // counter-clockwise. The small negative tolerance lets nearly straight corners and
        // rounding pass.
        for (int32_t i = 0; i < piece.m_count; ++i)
            EXPECT_GE(b2Cross(piece.m_vertices[(i + 1) % piece.m_count] - piece.m_vertices[i],
                              piece.m_vertices[(i + 2) % piece.m_count] - piece.m_vertices[(i + 1) % piece.m_count]),
                      -1e-5f);
        area += PolygonArea(piece);
        EXPECT_NEAR(b2PolygonRadius(), piece.m_radius, 1e-7f);
    }
    // The outer square has area 4 and the hole 1, which leaves 3. Pieces that overlapped, or a
    // filled hole, would raise the sum; a gap would lower it.
    EXPECT_NEAR(3.0f, area, 1e-4f);
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(0, 0)));
    // x = 0.75 lies in the solid ring between the hole's side at 0.5 and the outer side at 1.
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(0.75f, 0)));
}

TEST(Physics2DColliders, CompositesMergeTheirBoxes)
{
    struct Case
    {
        const char* name;
        float secondX;
        size_t points; // of the one merged outline
    };
    // Overlapping boxes merge into an eight-cornered outline; touching ones into a rectangle.
    const Case cases[] = { { "overlapping", 0.5f, 8 }, { "touching", 1.0f, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        GameObject* root = scene.Make("Composite");
        scene.Add<Rigidbody2D>(root)->SetBodyType(kRigidbodyStatic);
        GameObject* first = scene.Make("First", Vector3f(0, 0, 0), root);
        // The overlapping box is shifted by 0.5 on both axes, so two corners are swallowed and two
        // crossings appear: 8 - 2 + 2 = 8. Shifted on x alone, the union would be a plain
        // rectangle with four corners.
        GameObject* second = scene.Make("Second", Vector3f(c.secondX, c.secondX == 1.0f ? 0.0f : 0.5f, 0), root);
        // The boxes ask for a composite before one exists, so the composite added next has to pick
        // up colliders already waiting for it.
        for (GameObject* go : { first, second })
            scene.Add<BoxCollider2D>(go)->SetUsedByComposite(true);
        CompositeCollider2D* composite = scene.Add<CompositeCollider2D>(root);
        ASSERT_EQ(1u, composite->GetCompositePaths().GetPathCount());
        EXPECT_EQ(c.points, composite->GetCompositePaths().GetPath(0).size());
        EXPECT_EQ(2u, composite->GetSubColliders().size());
        // The boxes' geometry now lives in the composite's fixtures; fixtures of their own would
        // make it collide twice.
        for (GameObject* go : { first, second })
            EXPECT_TRUE(go->QueryComponent<BoxCollider2D>()->GetFixtures().empty());
        EXPECT_FALSE(composite->GetFixtures().empty());
        // A removed box leaves no geometry behind.
        first->Deactivate();
        EXPECT_EQ(1u, composite->GetSubColliders().size());
        ASSERT_EQ(1u, composite->GetCompositePaths().GetPathCount());
        // What remains is the second box's own outline. The touching case has four points before
        // and after, so there the sub-collider count is what shows the change.
        EXPECT_EQ(4u, composite->GetCompositePaths().GetPath(0).size());
    }
}

TEST(Physics2DColliders, AColliderOnItsBodyRebuildsWhenScaledNotWhenMoved)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Body");
    scene.Add<Rigidbody2D>(go);
    BoxCollider2D* box = scene.Add<BoxCollider2D>(go);
    ASSERT_EQ(1u, box->GetFixtures().size());
    // A mark on the fixture survives only as long as the fixture does.
    box->GetFixtures()[0]->SetFriction(0.123f);
    go->GetTransform().SetPosition(Vector3f(3, 4, 0));
    go->GetTransform().SetRotation(EulerDegreesToTransformRotation(Vector3f(0, 0, 30), kRotationOrderDefault));
    ASSERT_EQ(1u, box->GetFixtures().size());
    EXPECT_FLOAT_EQ(0.123f, box->GetFixtures()[0]->GetFriction());
    // The move reaches the body itself, while the matrix from collider to body stays the same,
    // which is why the fixture can be kept.
    EXPECT_NEAR(3.0f, box->GetFixtures()[0]->GetBody()->GetPosition().x, 1e-5f);
    go->GetTransform().SetLocalScale(Vector3f(2, 2, 1));
    ASSERT_EQ(1u, box->GetFixtures().size());
    // 0.4 is what a newly built fixture gets here, so the mark is gone and the fixture was
    // replaced.
    EXPECT_FLOAT_EQ(0.4f, box->GetFixtures()[0]->GetFriction());
    const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
    // A body has no scale, so it must go into the vertices: a 1 by 1 box scaled by 2 on both axes
    // has area 4.
    EXPECT_NEAR(4.0f, PolygonArea(shape), 1e-4f);
}

TEST(Physics2DColliders, CollidersWithoutABodyGoToTheGroundWithTheirWorldMatrix)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Static", Vector3f(5, 1, 0));
    CircleCollider2D* circle = scene.Add<CircleCollider2D>(go);
    ASSERT_EQ(1u, circle->GetFixtures().size());
    EXPECT_EQ(GetPhysics2DWorldState()->groundBody, circle->GetFixtures()[0]->GetBody());
    const b2CircleShape& shape = *static_cast<const b2CircleShape*>(FirstShape(*circle));
    // The object's position is carried by the shape's centre, since the ground body doesn't move
    // to where the object is.
    EXPECT_NEAR(5.0f, shape.m_p.x, 1e-5f);
    EXPECT_NEAR(1.0f, shape.m_p.y, 1e-5f);
    // A Rigidbody2D added later takes the collider over.
    Rigidbody2D* body = scene.Add<Rigidbody2D>(go);
    // Exactly one fixture: the one on the ground must go when the body takes over, or the collider
    // would exist twice.
    ASSERT_EQ(1u, circle->GetFixtures().size());
    EXPECT_EQ(body->GetBody(), circle->GetFixtures()[0]->GetBody());
}
TEST(Physics2DColliders, AFailedBuildReturnsTheShapesItMade)
{
    // Nothing keeps the shapes of a failed build (a composite copies their outlines), so their
    // blocks go back to the world's allocator: the next block of their size is the last one made.
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Failing", Vector3f(2, 3, 0));
    Physics2DFailingCollider* collider = scene.Add<Physics2DFailingCollider>(go);
    EXPECT_TRUE(collider->GetFixtures().empty());
    EXPECT_FALSE(collider->CreateFixtures(nullptr));
    ASSERT_EQ(1u, collider->made.size());
    b2BlockAllocator& blocks = scene.world->GetBlockAllocator();
    void* next = blocks.Allocate(int32_t(sizeof(b2CircleShape)));
    // The recorded pointer is already freed, so only its address is compared and it is never read
    // through.
    EXPECT_EQ(collider->made[0], next);
    blocks.Free(next, int32_t(sizeof(b2CircleShape)));
}

TEST(Physics2DColliders, FixturesStayWithTheirColliderWhileTheWorldIsLocked)
{
    // Inside a query the library refuses to destroy fixtures: a collider that let go of them then
    // would leave them on the body with its own pointer as their user data.
    struct Case { const char* name; ColliderDestroyReason2D reason; };
    const Case cases[] = {
        { "rebuild", kColliderRebuild },
        { "deactivated", kColliderDeactivated },
        { "disabled", kColliderDisabled },
        { "body changed", kColliderBodyChanged },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        GameObject* go = scene.Make("Crate");
        scene.Add<Rigidbody2D>(go);
        BoxCollider2D* box = scene.Add<BoxCollider2D>(go);
        ASSERT_EQ(1u, box->GetFixtures().size());
        // Taken now because the fixture that leads to it is gone by the end of the case, when the
        // body's count is still needed.
        b2Body* body = box->GetFixtures()[0]->GetBody();

        struct DestroyInside : b2QueryCallback
        {
            Collider2D* collider;
            ColliderDestroyReason2D reason;
            bool locked = false;
            bool ReportFixture(b2Fixture* fixture) override
            {
                // Starts false and is set only here, so a query that never reached the crate fails
                // the check below instead of passing unnoticed.
                locked = fixture->GetBody()->GetWorld()->IsLocked();
                collider->DestroyFixtures(reason, true);
                // Returning false ends the query after the first fixture.
                return false;
            }
        } inside;
        inside.collider = box;
        inside.reason = c.reason;
        b2AABB everywhere;
        everywhere.lowerBound.Set(-10, -10);
        everywhere.upperBound.Set(10, 10);
        // In place before the query runs, so anything logged by the refused destruction is caught;
        // the refusal has to be silent.
        LogCapture log;
        scene.world->QueryAABB(&inside, everywhere);
        EXPECT_TRUE(inside.locked);
        EXPECT_TRUE(log.Entries().empty());

        ASSERT_EQ(1u, box->GetFixtures().size());
        ASSERT_EQ(1, body->GetFixtureCount());
        // Both sides must still agree: the collider's list and the body's list name the same
        // fixture, and its user data leads back to the collider.
        EXPECT_EQ(box->GetFixtures()[0], body->GetFixtureList());
        EXPECT_EQ(box, body->GetFixtureList()->GetUserData());
        // Outside the query the same call takes them away.
        box->DestroyFixtures(c.reason, true);
        // Success with the same reason shows that the lock, not the reason, held the fixtures
        // back.
        EXPECT_TRUE(box->GetFixtures().empty());
        EXPECT_EQ(0, body->GetFixtureCount());
    }
}
} // namespace collider2dtests
