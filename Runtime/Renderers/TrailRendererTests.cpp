/*
 * Drives trail renderers on real game objects with a hand-stepped clock and checks what they
 * record, forget, bound and draw. The fixture installs its clock, time manager and delayed-call
 * manager, and its helpers create a trail, move its object and read the live points back oldest
 * first. Time passes only when a test calls Advance, so point ages are exact and the order of
 * moving, advancing and expiring decides each expected result. The two plain tests need no scene:
 * they check the vertex count and the conversion of old widths and colours directly on a parameter
 * record.
 */
#include "Runtime/Renderers/TrailRenderer.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/LineBuilder.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTrailRendererClasses);

namespace trailrenderer_tests
{
// Shared by the whole process because the time manager takes a plain function pointer; the
// fixture's constructor sets it back to 10 for each test.
double s_Clock = 0.0;
double TrailClock() { return s_Clock; }

// Trails on their own game objects, with a frame clock (the time manager) and the delayed-call
// manager in the manager table.
class TrailRendererTest : public ::testing::Test
{
protected:
    // The comma expression installs the clock and sets its start value before the TimeManager
    // constructor runs, so the manager cannot read another clock while it is being built.
    TrailRendererTest() : m_Time((SetElapsedSecondsFunction(&TrailClock), s_Clock = 10.0, kMemDefault)), m_Calls(kMemDefault) {}
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &m_Time);
        SetGameManager(kDelayedCallManagerSlot, &m_Calls);
        m_Time.Update();
        // The loop in Advance tests its condition last, so a step of zero still runs one more
        // frame at an unchanged clock.
        Advance(0.0);
    }
    void TearDown() override
    {
        // Drops calls still pending, such as an autodestruct that a test scheduled but never ran,
        // before the objects they refer to are destroyed below.
        m_Calls.ClearAll();
        // By instance ID: a test may have destroyed its object already.
        for (int32_t id : m_Objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go, true);
        // Both managers are members of the fixture and die with it, so the table must let go of
        // them here. The slots are cleared only after the objects are destroyed, which keeps the
        // managers reachable during that destruction.
        SetGameManager(kTimeManagerSlot, nullptr);
        SetGameManager(kDelayedCallManagerSlot, nullptr);
        SetElapsedSecondsFunction(nullptr);
    }
    // Frames of at most a quarter second until the clock has moved on by seconds.
    void Advance(double seconds)
    {
        // Advance(3.5) runs 14 frames of 0.25. A quarter is exact in binary, so for multiples of
        // it the remainder reaches exactly zero and no tiny extra frame follows.
        do
        {
            const double step = seconds > 0.25 ? 0.25 : seconds;
            s_Clock += step;
            seconds -= step;
            m_Time.Update();
        } while (seconds > 0.0);
    }
    TrailRenderer* MakeTrail(const Vector3f& at)
    {
        GameObject* go = CreateGameObject("trail", "Transform", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        // The position is set before the component is added because a trail made from code records
        // its first point at once; set afterwards, that point would lie at the old position.
        go->QueryComponent<Transform>()->SetPosition(at);
        TrailRenderer* trail = static_cast<TrailRenderer*>(AddComponent(*go, TrailRenderer::GetTypeStatic()));
        return trail;
    }
    void MoveTo(TrailRenderer& trail, const Vector3f& at)
    {
        // Moving the transform records nothing by itself here; the direct intake call stands in
        // for the renderer update, so a test controls exactly when a point may be added.
        trail.GetGameObject().QueryComponent<Transform>()->SetPosition(at);
        trail.UpdateFromTransform();
    }
    std::vector<Vector3f> Points(const TrailRenderer& trail)
    {
        std::vector<Vector3f> out;
        for (int32_t i = 0; i < trail.GetPointCount(); ++i)
            out.emplace_back(trail.GetPoint(i).x, trail.GetPoint(i).y, trail.GetPoint(i).z);
        return out;
    }

    TimeManager m_Time;
    DelayedCallManager m_Calls;
    std::vector<int32_t> m_Objects;
};
} // namespace trailrenderer_tests

using namespace trailrenderer_tests;

TEST_F(TrailRendererTest, PointsFollowTheObjectBeyondTheMinimumDistanceAndExpireAfterTheLifetime)
{
    TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0));
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.1f);
    EXPECT_EQ(trail->GetRendererType(), kRendererTrail);
    ASSERT_EQ(trail->GetPointCount(), 1) << "made from code, it starts where the object is";

    MoveTo(*trail, Vector3f(0.05f, 0, 0));
    EXPECT_EQ(trail->GetPointCount(), 1) << "closer than the minimum distance";
    MoveTo(*trail, Vector3f(0.1f, 0, 0));
    EXPECT_EQ(trail->GetPointCount(), 1) << "exactly the minimum distance is not further";
    Advance(1.0);
    // The distance is measured from the newest recorded point, still (0, 0, 0), and not from the
    // skipped position at 0.1.
    MoveTo(*trail, Vector3f(0.2f, 0, 0));
    Advance(1.0);
    MoveTo(*trail, Vector3f(0.4f, 0, 0));
    EXPECT_EQ(Points(*trail), (std::vector<Vector3f>{ Vector3f(0, 0, 0), Vector3f(0.2f, 0, 0), Vector3f(0.4f, 0, 0) }));
    EXPECT_EQ(trail->GetCapacity(), 3u);

    // The first point, recorded two seconds before the others' youngest, goes first.
    Advance(3.5);
    // With a lifetime of 5, the points are now 5.5, 4.5 and 3.5 seconds old, so just the first one
    // is over the limit.
    trail->ExpirePoints(false);
    EXPECT_EQ(Points(*trail), (std::vector<Vector3f>{ Vector3f(0.2f, 0, 0), Vector3f(0.4f, 0, 0) }));
    // The ring takes the next point in the freed slot, and grows again once full.
    MoveTo(*trail, Vector3f(0.6f, 0, 0));
    EXPECT_EQ(trail->GetCapacity(), 3u);
    // All three slots hold live points again, the oldest being 4.5 seconds old, so this one needs
    // a fourth. The order checked below must survive growth of a ring whose oldest point is no
    // longer in the first slot.
    MoveTo(*trail, Vector3f(0.8f, 0, 0));
    EXPECT_EQ(trail->GetCapacity(), 4u);
    EXPECT_EQ(Points(*trail), (std::vector<Vector3f>{ Vector3f(0.2f, 0, 0), Vector3f(0.4f, 0, 0), Vector3f(0.6f, 0, 0), Vector3f(0.8f, 0, 0) }));
    Advance(10.0);
    trail->ExpirePoints(false);
    EXPECT_EQ(trail->GetPointCount(), 0);
    EXPECT_TRUE(Object::IDToPointer(trail->GetGameObject().GetInstanceID()) != nullptr) << "without autodestruct the object stays";
}

TEST_F(TrailRendererTest, AutodestructRemovesTheObjectOnceItsLastPointExpired)
{
    TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0));
    trail->SetAutodestruct(true);
    // Kept because the trail pointer is no longer usable once the object has been destroyed; the
    // ID can still be looked up.
    const int32_t id = trail->GetGameObject().GetInstanceID();
    // Autodestruct needs a point to have been alive first, so a trail that never had one does not
    // remove its object.
    trail->ExpirePoints(false);
    EXPECT_EQ(m_Calls.GetEntryCount(), 0u) << "a point is alive";
    Advance(6.0);
    trail->ExpirePoints(true);
    EXPECT_EQ(m_Calls.GetEntryCount(), 0u) << "the transform update never destroys";
    // Same clock as the call before: the expiry from the transform update must not use up the
    // pending destruction, which this call still has to schedule.
    trail->ExpirePoints(false);
    ASSERT_EQ(m_Calls.GetEntryCount(), 1u);
    // The destruction is only queued by the expiry; the object goes when the delayed calls are
    // run.
    m_Calls.Update(kDelayedCallAfterUpdate);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(TrailRendererTest, BoundsCoverThePointsAndTheObjectGrownByHalfTheWidth)
{
    TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0));
    trail->GetParametersForWrite().widthMultiplier = 2.0f;
    MoveTo(*trail, Vector3f(1, 0, 0));
    MoveTo(*trail, Vector3f(1, 3, 0));
    trail->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-1, 0, 0)); // not recorded yet
    RendererUpdateData data;
    trail->ApplyTransformUpdate(data);
    const AABB& box = trail->GetWorldBounds();
    // Points and object span x from -1 to 1 and y from 0 to 3, giving half sizes (1, 1.5, 0). Half
    // of the width 2 adds 1 on every axis, z included, hence (2, 2.5, 1).
    EXPECT_EQ(box.m_Center, Vector3f(0, 1.5f, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 2.5f, 1));
}

TEST(TrailVertexCount, CountsTheLivePointsAndTheCurrentPositionWithCornersAndCaps)
{
    struct Case
    {
        int32_t points, corners, caps;
        uint32_t count;
    };
    const Case cases[] = {
        { 1, 0, 0, 4 }, { 3, 0, 0, 8 }, { 3, 2, 0, 16 }, { 3, 0, 1, 20 }, { 3, 2, 3, 36 },
    };
    LineParameters* parameters = LineParameters::Create(kMemDefault);
    for (const Case& c : cases)
    {
        parameters->numCornerVertices = c.corners;
        parameters->numCapVertices = c.caps;
        // For 3 points, 2 corners and 3 caps: 6 + 8 + 22 = 36. The strip has n + 1 positions with
        // the object's own, so n - 1 of them are inner ones that get corner vertices. The table is
        // checked against both the function and this formula, so a wrong row shows up too.
        const uint32_t formula = 2u * c.points + 2u * c.corners * (c.points - 1) + (c.caps >= 1 ? 4u * c.caps + 10u : 2u);
        EXPECT_EQ(TrailRenderer::VertexCount(c.points, *parameters), c.count) << c.points << " " << c.corners << " " << c.caps;
        EXPECT_EQ(c.count, formula);
    }
    parameters->Release();
}

TEST_F(TrailRendererTest, TheStripRunsFromTheObjectThroughThePointsNewestFirst)
{
    gfxtest::MainDeviceScope<> scope;
    TrailRenderer* a = MakeTrail(Vector3f(0, 0, 5));
    MoveTo(*a, Vector3f(1, 0, 5));
    MoveTo(*a, Vector3f(2, 1, 5));
    a->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(2.05f, 1, 5)); // the head, too close to record
    TrailRenderer* b = MakeTrail(Vector3f(0, 2, 5));
    b->GetParametersForWrite().numCornerVertices = 2;
    MoveTo(*b, Vector3f(0, 3, 5));
    TrailRenderer* gone = MakeTrail(Vector3f(0, 0, 0));
    gone->SetTime(0.5f);
    Advance(1.0); // the third trail's only point expires in the preparation
    Matrix4x4f view;
    view.SetIdentity();
    // The expired trail sits between the two live ones, so the offsets below also show that it
    // leaves no gap in the chunk.
    std::vector<BaseRenderer*> list{ a, gone, b };
    TrailRenderer::PrepareGeometry(list.data(), static_cast<uint32_t>(list.size()), nullptr, view);
    EXPECT_EQ(gone->GetPointCount(), 0);
    // The jobs may still run on the workers: the frame's end waits for them and commits the chunk.
    scope.device.SubmitAllGeometryJobFences();

    gfxtest::ChunkRecordingVBO& vbo = scope.device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u);
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *vbo.chunks[0];
    const std::vector<Vector3f> stripA{ Vector3f(2.05f, 1, 5), Vector3f(2, 1, 5), Vector3f(1, 0, 5), Vector3f(0, 0, 5) };
    // The object has not moved since its last point was recorded, so its current position and the
    // newest point coincide; the strip keeps both.
    const std::vector<Vector3f> stripB{ Vector3f(0, 3, 5), Vector3f(0, 3, 5), Vector3f(0, 2, 5) };
    uint32_t offset = 0;
    for (const auto& [trail, strip] : { std::make_pair(a, stripA), std::make_pair(b, stripB) })
    {
        // Without caps, the first trail takes 2 * 3 + 2 = 8 vertices and the second 4 + 4 + 2 =
        // 10. At 24 bytes each, the second starts at byte 192 and 18 vertices are committed.
        const uint32_t count = TrailRenderer::VertexCount(trail->GetPointCount(), trail->GetParameters());
        EXPECT_EQ(trail->GetVertexOffset(), offset);
        std::vector<LineVertex> expected(count);
        // The expectation comes from the same line builder, so this checks the order of positions,
        // the parameters and the placement in the chunk, not the shape of the strip itself.
        BuildLineStrip(expected.data(), trail->GetParameters(), view, view, strip.data(), static_cast<uint32_t>(strip.size()), false);
        EXPECT_EQ(std::memcmp(chunk.vertices.data() + offset, expected.data(), expected.size() * 24), 0);
        offset += count * 24;
        EXPECT_EQ(trail->GetParameters().GetRefCount(), 1) << "the job let go of its references";
    }
    EXPECT_EQ(chunk.committedVertices, static_cast<int>(offset / 24));

    RenderNodeQueue queue(kMemDefault);
    // Must follow the preparation, since that is where the middle trail lost its last point.
    queue.AddVisibleRenderers(list.data(), nullptr, list.size());
    EXPECT_EQ(queue.GetNodeCount(), 2u) << "a trail without live points adds no node";
}

TEST_F(TrailRendererTest, WidthsAreTheEndKeysTimesTheMultiplierAndASingleKeyGetsAnEnd)
{
    TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0));
    trail->GetParametersForWrite().widthMultiplier = 2.0f;
    EXPECT_EQ(trail->GetStartWidth(), 2.0f);
    EXPECT_EQ(trail->GetEndWidth(), 2.0f) << "one key is both ends";
    trail->SetEndWidth(0.5f);
    // This reference stays valid across SetStartWidth below because no job shares the record;
    // writing to a shared one would move the trail to a copy.
    const AnimationCurve& curve = trail->GetParameters().widthCurve;
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    // The setter divides by the multiplier: 0.5 / 2 = 0.25.
    EXPECT_EQ(curve.GetKey(1).value, 0.25f);
    EXPECT_EQ(trail->GetStartWidth(), 2.0f) << "the start keeps its key";
    trail->SetStartWidth(1.0f);
    EXPECT_EQ(curve.GetKey(0).value, 0.5f);
    EXPECT_EQ(trail->GetEndWidth(), 0.5f);
}

TEST(LineParametersOldData, WidthsAndColoursOfOldDataBecomeTheCurveAndTheGradient)
{
    struct Case
    {
        float start, end, multiplier, startKey, endKey;
    };
    // In these rows the multiplier is the larger width but at least 1, and the keys are the widths
    // divided by it: 0.5 and 2 give 2 with keys 0.25 and 1, while 0.5 and 0.8 keep 1 and stay as
    // they are.
    const Case cases[] = { { 0.5f, 2.0f, 2.0f, 0.25f, 1.0f }, { 0.5f, 0.8f, 1.0f, 0.5f, 0.8f }, { 3.0f, 1.5f, 3.0f, 1.0f, 0.5f } };
    LineParameters* parameters = LineParameters::Create(kMemDefault);
    for (const Case& c : cases)
    {
        // The same record is reused for every row, so each call has to replace the earlier keys;
        // the count of 2 would grow otherwise.
        parameters->SetFromWidths(c.start, c.end);
        EXPECT_EQ(parameters->widthMultiplier, c.multiplier);
        ASSERT_EQ(parameters->widthCurve.GetKeyCount(), 2);
        EXPECT_FLOAT_EQ(parameters->widthCurve.GetKey(0).value, c.startKey);
        EXPECT_FLOAT_EQ(parameters->widthCurve.GetKey(1).value, c.endKey);
    }
    const Color32 five[5] = { { 255, 0, 0, 255 }, { 0, 255, 0, 204 }, { 0, 0, 255, 153 }, { 255, 255, 0, 102 }, { 0, 0, 0, 0 } };
    parameters->SetFromColors(five, 5);
    const Gradient& g = parameters->colorGradient;
    ASSERT_EQ(g.GetNumColorKeys(), 5);
    ASSERT_EQ(g.GetNumAlphaKeys(), 5);
    EXPECT_EQ(g.GetKey(2).b, 1.0f);
    EXPECT_EQ(g.GetKey(2).r, 0.0f);
    EXPECT_NEAR(g.GetKey(1).a, 0.8f, 1e-6f);
    // Key times are spread evenly over 0 to 65535: the second of five lies at 65535 / 4 =
    // 16383.75, rounded to 16384.
    EXPECT_EQ(g.GetColorTime(1), 16384);
    EXPECT_EQ(g.GetAlphaTime(4), 65535);
    parameters->Release();
}

// The trail's points come from the renderer update itself: the frame's batch update records the
// moved trails' positions, and bounds read between frames first take the position the transform
// has now, so expired points no longer count and the new one does.
TEST_F(TrailRendererTest, TheRendererUpdateRecordsMovedTrailsBeforeTheirBoundsAreComputed)
{
    TrailRenderer* moved = MakeTrail(Vector3f(0, 0, 0));
    TrailRenderer* still = MakeTrail(Vector3f(0, 7, 0));
    ASSERT_TRUE(GetRendererScene().Contains(*moved));
    moved->SetTime(1.0f);
    // Handles what creation left pending, so the next update deals with the move alone.
    UpdateRendererSceneTransforms();
    moved->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    UpdateRendererSceneTransforms();
    EXPECT_EQ(Points(*moved), (std::vector<Vector3f>{ Vector3f(0, 0, 0), Vector3f(5, 0, 0) }));
    EXPECT_EQ(Points(*still), (std::vector<Vector3f>{ Vector3f(0, 7, 0) }));
    AABB box = moved->GetWorldBounds();
    EXPECT_EQ(box.m_Center, Vector3f(2.5f, 0, 0));
    // The points span 0 to 5 in x, a half size of 2.5; half the default width of 1 adds 0.5 on
    // each axis.
    EXPECT_EQ(box.m_Extent, Vector3f(3, 0.5f, 0.5f));

    // Both points are older than the lifetime when the object moves on to (6, 0, 0).
    Advance(2.0);
    moved->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(6, 0, 0));
    // No scene update runs after this move: reading the bounds triggers the intake itself, so the
    // points must be checked after this line. The two old points are 2 seconds old against a
    // lifetime of 1, leaving a single point and a box of just half the width.
    box = moved->GetWorldBounds();
    EXPECT_EQ(Points(*moved), (std::vector<Vector3f>{ Vector3f(6, 0, 0) }));
    EXPECT_EQ(box.m_Center, Vector3f(6, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
}
