/*
 * Calls the script-side Dispose and FinalizerFailure entries against a native culling group and
 * judges the outcome by two signs: the registry's group count and a weak handle on the sphere
 * array the group holds. Each test resolves the call by its script name, builds a Group, makes the
 * call and compares the signs with the count taken beforehand. A finalizer call from a second
 * thread only queues the group, so those tests then drain the queue, directly, by a cull or by the
 * background worker's main thread callbacks, before they expect it gone.
 */
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Shadows/CullingGroup.h"
#include "Runtime/Shadows/Testing/CullingGroupTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/BackgroundWorker.h"

#include <gtest/gtest.h>

#include <thread>

using namespace bindingstest;

namespace cullinggroupbindingstests
{
using GroupCall = void(ScriptObject*);
// Repeats the text FinalizerFailure logs, so a change of wording there has to be made here too.
const char* const kNotDisposed =
    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.";

// A managed CullingGroup with a registered native group over one sphere; a weak handle on the
// sphere array shows when the native group let go of it.
struct Group
{
    ScriptRef<ScriptObject> object;
    CullingGroup* native = nullptr;
    uint32_t spheresWatch = 0;

    Group()
    {
        object = ScriptObjectNew(EngineClass("CullingGroup"));
        native = CullingGroup::Create(object.Get());
        // This local reference ends with the constructor, which leaves the native group holding
        // the array. That is why Alive() turns false once the group is destroyed.
        ScriptRef<ScriptArray> spheres = cullinggrouptest::MakeSphereArray({ Sphere(Vector3f(0, 0, 0), 1) });
        native->SetBoundingSpheres(spheres.Get());
        spheresWatch = ScriptHandleNewWeak(spheres.Get());
        native->SetRegistered(true);
        // The bindings reach the native group through this field alone; without it both calls
        // would find nothing to destroy.
        SetNativePointerField(object.Get(), native);
    }
    // Frees only the watch. The native group is left to the call under test, so a test has to see
    // it destroyed before its Group ends.
    ~Group() { ScriptHandleFree(spheresWatch); }
    bool Alive() const { return static_cast<bool>(ScriptHandleGetTarget(spheresWatch)); }
};

// The culling-group host with the bindings registered first.
struct BoundGroupScope : private RegisterFirst, public cullinggrouptest::CullingGroupScope
{
};
} // namespace cullinggroupbindingstests

using namespace cullinggroupbindingstests;

TEST(CullingGroupBindings, DisposeDestroysTheGroupOnceAndClearsTheReference)
{
    BindingsScope scope;
    GroupCall* dispose = Resolve<GroupCall>("OrvexEngine.CullingGroup::Dispose()");
    ASSERT_NE(dispose, nullptr);
    // Counts are compared with this starting value, so groups that already exist do not disturb
    // the test.
    const int32_t before = CullingGroupRegistry::GetGroupCount();
    Group group;
    ASSERT_EQ(CullingGroupRegistry::GetGroupCount(), before + 1);
    dispose(group.object.Get());
    EXPECT_EQ(GetNativePointerField(group.object.Get()), nullptr);
    EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), before);
    EXPECT_FALSE(group.Alive());
    dispose(group.object.Get()); // finds nothing to destroy
    EXPECT_EQ(GetNativePointerField(group.object.Get()), nullptr);
    EXPECT_EQ(Catch([&] { dispose(nullptr); }).className, "System.NullReferenceException");
}

TEST(CullingGroupBindings, AFinalizerOffTheMainThreadLeavesTheDestructionToTheMainThread)
{
    BindingsScope scope;
    GroupCall* finalizerFailure = Resolve<GroupCall>("OrvexEngine.CullingGroup::FinalizerFailure()");
    ASSERT_NE(finalizerFailure, nullptr);
    const int32_t before = CullingGroupRegistry::GetGroupCount();

    // On the main thread the group is gone when the call returns. From the other thread a starting
    // count of 0 reads 1 after the call and 0 only after DestroyQueuedGroups.
    for (bool onMainThread : { true, false })
    {
        SCOPED_TRACE(onMainThread ? "main thread" : "finalizer thread");
        Group group;
        LogCapture log;
        if (onMainThread)
            finalizerFailure(group.object.Get());
        else
            std::thread([&] { finalizerFailure(group.object.Get()); }).join();
        EXPECT_EQ(log.Count(kNotDisposed), 1u);
        EXPECT_EQ(GetNativePointerField(group.object.Get()), nullptr);
        if (!onMainThread)
        {
            // Still whole and registered, but it hears nothing any more.
            EXPECT_TRUE(group.Alive());
            EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), before + 1);
            EXPECT_TRUE(group.native->IsPendingDestruction());
            CullingGroupRegistry::DestroyQueuedGroups();
        }
        EXPECT_FALSE(group.Alive());
        EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), before);
    }
}

TEST(CullingGroupBindings, AQueuedDestructionWaitsForTheNextCullOrTheMainThreadCallbacks)
{
    BoundGroupScope groups;
    GroupCall* finalizerFailure = Resolve<GroupCall>("OrvexEngine.CullingGroup::FinalizerFailure()");
    ASSERT_NE(finalizerFailure, nullptr);
    LogCapture log;
    const int32_t before = CullingGroupRegistry::GetGroupCount();

    Group culled;
    std::thread([&] { finalizerFailure(culled.object.Get()); }).join();
    // Emptied after the finalizer call, so whatever is found later was sent by the cull below.
    cullinggrouptest::Sent().clear();
    // The group targets the camera that is culled, so an empty event list is not just the result
    // of a camera mismatch.
    culled.native->SetTargetCamera(1);
    groups.Cull(1);
    EXPECT_FALSE(culled.Alive());
    EXPECT_TRUE(cullinggrouptest::Sent().empty()) << "the forgotten group got events";
    EXPECT_EQ(CullingGroupRegistry::GetGroupCount(), before);

    // A worker that already exists is used and left running; only one created here is destroyed at
    // the end.
    const bool ownWorker = !HasBackgroundWorker();
    if (ownWorker)
        CreateBackgroundWorker();
    Group waiting;
    std::thread([&] { finalizerFailure(waiting.object.Get()); }).join();
    EXPECT_TRUE(waiting.Alive());
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_FALSE(waiting.Alive());
    if (ownWorker)
        DestroyBackgroundWorker();
}
