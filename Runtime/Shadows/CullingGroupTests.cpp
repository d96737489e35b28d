/*
 * Runs whole camera culls on small hand-made groups and checks both results: the state byte of a
 * sphere and the batches of changes handed to the script side. A CullingGroupScope makes the
 * groups and culls for a given camera, while Sent() gathers the batches until it is cleared, so
 * clearing it between culls shows one cull alone. Expected bytes are worked out by hand from
 * planes and distances, except in the threaded test, which takes a run without workers as its
 * reference.
 */
#include "Runtime/Shadows/CullingGroup.h"

#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Shadows/Testing/CullingGroupTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace cullinggrouptest;

namespace cullinggrouptests
{
constexpr int32_t kCamera = 1;
constexpr int32_t kOtherCamera = 2;
const Plane kRightOfOrigin(Vector3f(1, 0, 0), 0.0f); // x >= 0 is inside

// Writes one bracket pair for a batch and index:previous->current for a change, with the states in
// decimal: 129 is 0x81, visible in band 1. An empty batch shows as [], so a missing call and a
// call without changes give different strings.
std::string Describe(const std::vector<SentBatch>& sent)
{
    std::string text;
    for (const SentBatch& batch : sent)
    {
        text += "[";
        for (const CullingStateChange& e : batch.events)
            text += std::to_string(e.index) + ":" + std::to_string(e.previousState) + "->" + std::to_string(e.currentState) + " ";
        text += "]";
    }
    return text;
}
} // namespace cullinggrouptests

using namespace cullinggrouptests;

TEST(CullingGroup, StatesFollowTheMeasureBandsAndThePlanes)
{
    struct Case
    {
        const char* name;
        Sphere sphere;
        std::vector<float> distances; // squared into the measure boundaries
        bool keepBeyond;
        uint8_t state;
        int batch; // the batch reporting the change from state 0, -1 for none
    };
    // The measure is the squared centre distance minus the squared radius, and the band is the
    // number of squared boundaries below it. At distance 5 with radius 1 it is 25 - 1 = 24, which
    // exceeds 4 but not 100, so band 1, and 0x80 for being visible gives 0x81. The close pair
    // brackets the same 24: 4.89 squared is about 23.91, 4.9 squared is 24.01.
    const Case cases[] = {
        { "radius 1 at distance 5 between 4 and 100 (measure 24)", Sphere(Vector3f(5, 0, 0), 1), { 2, 10 }, true, 0x81, 0 },
        { "a measure equal to a boundary does not exceed it", Sphere(Vector3f(2, 0, 0), 0), { 2, 10 }, true, 0x80, 0 },
        { "a boundary just below the measure is exceeded", Sphere(Vector3f(5, 0, 0), 1), { 4.89f }, true, 0x81, 0 },
        { "a boundary just above the measure is not", Sphere(Vector3f(5, 0, 0), 1), { 4.9f }, true, 0x80, 0 },
        { "beyond the last boundary, kept visible", Sphere(Vector3f(20, 0, 0), 1), { 2, 10 }, true, 0x82, 0 },
        { "beyond the last boundary, reported invisible", Sphere(Vector3f(20, 0, 0), 1), { 2, 10 }, false, 0x02, 1 },
        { "within the bands the flag changes nothing", Sphere(Vector3f(5, 0, 0), 1), { 2, 10 }, false, 0x81, 0 },
        { "outside the plane keeps its band", Sphere(Vector3f(-5, 0, 0), 1), { 2, 10 }, true, 0x01, 1 },
        { "no boundaries, inside", Sphere(Vector3f(5, 0, 0), 1), {}, true, 0x80, 0 },
        { "no boundaries, outside", Sphere(Vector3f(-5, 0, 0), 1), {}, true, 0x00, -1 },
        { "touching the plane from outside is visible", Sphere(Vector3f(-1, 0, 0), 1), {}, true, 0x80, 0 },
        { "just clear of the plane is not", Sphere(Vector3f(-1.01f, 0, 0), 1), {}, true, 0x00, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CullingGroupScope scope;
        scope.SetPlanes({ kRightOfOrigin });
        CullingGroup* group = scope.Make({ c.sphere }, kCamera, c.distances);
        group->SetKeepBeyondLastBand(c.keepBeyond);
        scope.Cull(kCamera);
        EXPECT_EQ(group->GetCurrentStates()[0], c.state);
        ASSERT_EQ(Sent().size(), 2u) << "both batches are sent, empty or not";
        for (int b = 0; b < 2; ++b)
        {
            EXPECT_EQ(Sent()[b].group, scope.ObjectOf(0));
            // A batch number of -1 matches neither pass of the loop, so both batches are then
            // expected empty: a sphere that ends at state 0 has not changed.
            const std::vector<CullingStateChange> expected =
                b == c.batch ? std::vector<CullingStateChange>{ { 0, 0, c.state, { 0, 0 } } } : std::vector<CullingStateChange>{};
            ASSERT_EQ(Sent()[b].events.size(), expected.size()) << "batch " << b << " " << Describe(Sent());
            // Compares all 8 bytes of a record, so the padding has to arrive as zeros too.
            for (size_t e = 0; e < expected.size(); ++e)
                EXPECT_EQ(std::memcmp(&Sent()[b].events[e], &expected[e], sizeof(CullingStateChange)), 0) << Describe(Sent());
        }
        EXPECT_EQ(group->GetPreviousStates()[0], c.state);
    }
}

TEST(CullingGroup, VisibleChangesGoFirstAndEachChangeIsReportedOnce)
{
    CullingGroupScope scope;
    scope.SetPlanes({ kRightOfOrigin });
    ScriptRef<ScriptArray> spheres = MakeSphereArray({ Sphere(Vector3f(5, 0, 0), 1), Sphere(Vector3f(-5, 0, 0), 1) });
    CullingGroup* group = scope.Make({}, kCamera, { 2, 10 });
    group->SetBoundingSpheres(spheres.Get());
    // Writes go straight into the array the group already reads. Passing a new array would reset
    // the states to 0, and the changes below would no longer start from the last reported ones.
    auto sphere = [&](size_t i) -> Sphere& { return *static_cast<Sphere*>(ScriptArrayElementAddress(spheres.Get(), sizeof(Sphere), i)); };

    scope.Cull(kCamera);
    EXPECT_EQ(Describe(Sent()), "[0:0->129 ][1:0->1 ]");

    // Invisible, and a band further: the second batch only.
    Sent().clear();
    sphere(1).center = Vector3f(-20, 0, 0);
    scope.Cull(kCamera);
    EXPECT_EQ(Describe(Sent()), "[][1:1->2 ]");

    // Visible and nearer in one cull: one record, in the first batch.
    Sent().clear();
    // The measure 9 - 1 = 8 lies between 4 and 100: band 1 and inside the plane, 0x81 or 129.
    sphere(1).center = Vector3f(3, 0, 0);
    scope.Cull(kCamera);
    EXPECT_EQ(Describe(Sent()), "[1:2->129 ][]");

    // Nothing changed: two empty calls.
    Sent().clear();
    scope.Cull(kCamera);
    EXPECT_EQ(Describe(Sent()), "[][]");

    // Gone from view: reported in the second batch, previous states follow what was sent.
    Sent().clear();
    sphere(0).center = Vector3f(-5, 0, 0);
    scope.Cull(kCamera);
    EXPECT_EQ(Describe(Sent()), "[][0:129->1 ]");
    EXPECT_EQ(group->GetPreviousStates()[0], 0x01);
    EXPECT_EQ(group->GetPreviousStates()[1], 0x81);
}

// A cull for one camera still computes the states of groups aimed at another, but without the
// visible bit and without moving their previous states on. Their next own cull then reports
// changes against what their script last heard.
TEST(CullingGroup, AGroupOfAnotherCameraGetsItsBandsButNoVisibilityAndNoEvents)
{
    CullingGroupScope scope;
    scope.SetPlanes({ kRightOfOrigin });
    CullingGroup* banded = scope.Make({ Sphere(Vector3f(5, 0, 0), 1) }, kOtherCamera, { 2, 10 });
    CullingGroup* plain = scope.Make({ Sphere(Vector3f(5, 0, 0), 1) }, kOtherCamera);
    scope.Cull(kOtherCamera);
    EXPECT_EQ(Describe(Sent()), "[0:0->129 ][][0:0->128 ][]");

    Sent().clear();
    ScriptRef<ScriptArray> moved = MakeSphereArray({ Sphere(Vector3f(20, 0, 0), 1) });
    banded->SetBoundingSpheres(moved.Get()); // new spheres start at state 0
    scope.Cull(kCamera);
    EXPECT_TRUE(Sent().empty()) << Describe(Sent());
    EXPECT_EQ(banded->GetCurrentStates()[0], 0x02);
    EXPECT_EQ(plain->GetCurrentStates()[0], 0x00);

    // The plain group went from 0x80 to 0 and back without a report in between, so its previous
    // state still matches and both its batches are empty. The banded group was reset by its new
    // array, hence a change from 0 to 0x82, or 130.
    scope.Cull(kOtherCamera);
    EXPECT_EQ(banded->GetCurrentStates()[0], 0x82);
    EXPECT_EQ(Describe(Sent()), "[0:0->130 ][][][]") << "the plain group is visible again, as last reported";
}

TEST(CullingGroup, TheReferenceTransformMovesTheBandsWhileItResolves)
{
    CullingGroupScope scope;
    CullingGroup* group = scope.Make({ Sphere(Vector3f(5, 0, 0), 1) }, kCamera, { 2, 10 });
    group->SetReferencePoint(Vector3f(5, 0, 0)); // measure -1: band 0
    scope.Cull(kCamera);
    EXPECT_EQ(group->GetCurrentStates()[0], 0x80);

    GameObject* go = CreateGameObject("Reference", "Transform", nullptr);
    go->FindTransform()->SetPosition(Vector3f(0, 0, 0)); // measure 24: band 1
    group->SetReferenceTransform(go->FindTransform());
    scope.Cull(kCamera);
    EXPECT_EQ(group->GetCurrentStates()[0], 0x81);

    DestroyObjectHighLevel(go, true); // back to the stored point
    scope.Cull(kCamera);
    EXPECT_EQ(group->GetCurrentStates()[0], 0x80);
}

TEST(CullingGroup, HandlersDisposingGroupsDoNotBreakTheDispatch)
{
    struct Case
    {
        const char* name;
        size_t disposer, disposed;
        const char* firstCull;  // groups in order of their batches: "0a" first batch of group 0
        const char* secondCull;
    };
    const Case cases[] = {
        // Group 2 moves into the visited slot 0 and waits for the next cull.
        { "a group disposing itself gets no second batch", 0, 0, "0a 1a 1b ", "2a 2b 1a 1b " },
        // Group 2 moves into slot 1, not visited yet.
        { "a group disposing a later one", 0, 1, "0a 0b 2a 2b ", "0a 0b 2a 2b " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CullingGroupScope scope;
        CullingGroup* groups[3];
        for (CullingGroup*& group : groups)
            group = scope.Make({ Sphere(Vector3f(5, 0, 0), 1) }, kCamera);
        bool disposed = false;
        // Runs inside the dispatch, on a batch of the disposing group. The flag limits it to one
        // disposal, since that group may be called again for its second batch and in the second
        // cull, when the disposed group is already freed.
        Handler() = [&](ScriptObject* object) {
            if (disposed || object != scope.ObjectOf(c.disposer))
                return;
            disposed = true;
            scope.Forget(groups[c.disposed]);
            CullingGroupScope::Free(groups[c.disposed]);
        };
        // Turns the sent batches into creation numbers, looked up by script object. A batch whose
        // group differs from the one before it is marked a, a repeat b, so a group destroyed in
        // its first batch shows no b.
        auto order = [&] {
            std::string text;
            for (size_t i = 0; i < Sent().size(); ++i)
            {
                size_t made = 0;
                while (made < 3 && scope.ObjectOf(made) != Sent()[i].group)
                    ++made;
                const bool first = i == 0 || Sent()[i - 1].group != Sent()[i].group;
                text += std::to_string(made) + (first ? "a " : "b ");
            }
            return text;
        };
        scope.Cull(kCamera);
        EXPECT_EQ(order(), c.firstCull);
        EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), 2);
        Sent().clear();
        scope.Cull(kCamera);
        EXPECT_EQ(order(), c.secondCull);
    }
}

TEST(CullingGroup, TheGroupHoldsTheSphereArrayItReadsUntilReplacedOrDestroyed)
{
    CullingGroupScope scope;
    CullingGroup* group = scope.Make({}, kCamera, { 2, 10 });
    ScriptRef<ScriptArray> spheres = MakeSphereArray({ Sphere(Vector3f(5, 0, 0), 1) });
    // A weak handle watches the array without keeping it alive, so its target shows whether
    // something else still holds it.
    const uint32_t watch = ScriptHandleNewWeak(spheres.Get());
    group->SetBoundingSpheres(spheres.Get());
    spheres.Reset(); // the script side lets go of its array

    ASSERT_TRUE(ScriptHandleGetTarget(watch));
    scope.Cull(kCamera);
    EXPECT_EQ(group->GetCurrentStates()[0], 0x81);

    ScriptRef<ScriptArray> replacement = MakeSphereArray({ Sphere(Vector3f(20, 0, 0), 1) });
    group->SetBoundingSpheres(replacement.Get());
    EXPECT_FALSE(ScriptHandleGetTarget(watch)) << "the replaced array is released";

    const uint32_t watchReplacement = ScriptHandleNewWeak(replacement.Get());
    replacement.Reset();
    EXPECT_TRUE(ScriptHandleGetTarget(watchReplacement));
    scope.Forget(group);
    CullingGroupScope::Free(group);
    EXPECT_FALSE(ScriptHandleGetTarget(watchReplacement)) << "released with the group";
    ScriptHandleFree(watch);
    ScriptHandleFree(watchReplacement);
}

TEST(CullingGroup, RegisteringMovesTheLastGroupIntoAVacatedSlot)
{
    CullingGroupScope scope;
    const int32_t before = CullingGroupRegistry::GetGroupCount();
    CullingGroup* a = scope.Make({}, kCamera);
    CullingGroup* b = scope.Make({}, kCamera);
    CullingGroup* c = scope.Make({}, kCamera);
    a->SetRegistered(true); // already registered: nothing
    EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), before + 3);
    // The three sit in slots before, before + 1 and before + 2. Taking the first out moves the
    // last, c, into its slot and leaves b where it is, so removal does not keep the registration
    // order.
    a->SetRegistered(false);
    EXPECT_EQ(a->GetRegistryIndex(), -1);
    EXPECT_EQ(c->GetRegistryIndex(), before);
    EXPECT_EQ(CullingGroupRegistry::GetGroup(before), c);
    EXPECT_EQ(CullingGroupRegistry::GetGroup(before + 1), b);
    a->SetRegistered(false);
    EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), before + 2);

    Sent().clear();
    scope.Cull(kCamera);
    EXPECT_EQ(Sent().size(), 4u) << "an unregistered group hears nothing";
}

// Thousands of spheres over several groups, split across workers (groups straddle jobs), while
// another thread finalises groups it forgot: run under the thread sanitizer.
TEST(CullingGroupJobs, StatesComputedOnWorkersMatchOneThreadAndForgottenGroupsWait)
{
    CullingGroupScope scope;
    // The second plane keeps y up to 40. The spheres below spread over x from -20 to 40 and y from
    // 0 to 90, so both planes have spheres on either side.
    scope.SetPlanes({ kRightOfOrigin, Plane(Vector3f(0, -1, 0), 40.0f) });
    std::vector<CullingGroup*> groups;
    for (int g = 0; g < 5; ++g)
    {
        std::vector<Sphere> spheres;
        for (int i = 0; i < 700 + g * 131; ++i)
            spheres.push_back(Sphere(Vector3f(std::fmod(i * 0.37f, 60.0f) - 20.0f, std::fmod(i * 0.53f, 90.0f), float(g)), 0.25f + (i % 5) * 0.5f));
        // Mixes the cases within one cull: groups 1 and 3 belong to the other camera, group 3 has
        // no boundaries, and group 1 reports what lies beyond its last one as invisible.
        groups.push_back(scope.Make(spheres, g % 2 == 0 ? kCamera : kOtherCamera, g == 3 ? std::vector<float>{} : std::vector<float>{ 5, 15, 30 }));
        groups.back()->SetKeepBeyondLastBand(g != 1);
    }
    std::vector<std::vector<uint8_t>> single;
    {
        jobtest::JobQueueScope noWorkers(0);
        scope.Cull(kCamera);
        for (CullingGroup* group : groups)
            single.emplace_back(group->GetCurrentStates(), group->GetCurrentStates() + group->GetBoundingSphereCount());
    }
    jobtest::JobQueueScope workers(4);
    // Back to state 0, so the parallel cull has everything to compute again.
    for (CullingGroup* group : groups)
    {
        // Without the reset the arrays would still hold the first run's results, and the
        // comparison would pass even if the parallel cull wrote nothing.
        const int32_t count = group->GetBoundingSphereCount();
        group->SetBoundingSphereCount(0);
        group->SetBoundingSphereCount(count);
    }

    CullingGroup* forgotten = groups.back();
    scope.Forget(forgotten);
    // The request may land before, during or after the cull, and the other groups must come out
    // the same each time.
    std::thread finaliser([&] { CullingGroup::DestroyAndFreeWhenSafe(forgotten); });
    scope.Cull(kCamera);
    finaliser.join();
    for (size_t g = 0; g + 1 < groups.size(); ++g)
        EXPECT_EQ(std::vector<uint8_t>(groups[g]->GetCurrentStates(), groups[g]->GetCurrentStates() + groups[g]->GetBoundingSphereCount()), single[g])
            << "group " << g;
    // A request made after the cull emptied the queue is still waiting, so the group is freed here
    // at the latest.
    CullingGroupRegistry::DestroyQueuedGroups();
}
