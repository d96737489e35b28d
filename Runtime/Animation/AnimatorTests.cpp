#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterAnimationClasses);

namespace animatortests_detail
{
struct Listener
{
    std::vector<int32_t> kinds;
    static void OnEvent(void* userData, Object*, int32_t kind) { static_cast<Listener*>(userData)->kinds.push_back(kind); }
};

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        object = CreateGameObject("animated", "Transform", nullptr);
        animator = static_cast<Animator*>(AddComponent(*object, Animator::GetTypeStatic()));
        Object::AddEvent(animator, &Listener::OnEvent, &listener);
    }
    void TearDown() override
    {
        if (object != nullptr)
            DestroyObjectHighLevel(object, true);
    }
    GameObject* object = nullptr;
    Animator* animator = nullptr;
    Listener listener;
};
} // namespace animatortests_detail

using namespace animatortests_detail;

// Found by its class as the renderers below it find it.
TEST_F(AnimatorTest, IsRegisteredAsBehaviourClass95)
{
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByClassID(95);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, Animator::GetTypeStatic());
    EXPECT_STREQ(type->GetName(), "Animator");
    EXPECT_TRUE(type->IsDerivedFrom(Behaviour::GetTypeStatic()));
    EXPECT_EQ(object->FindComponentOfType(type), animator);
}

// Its bindings are cleared, with notification 3 to its listeners, when it is deactivated and
// before it binds again; enabling and disabling it clears nothing.
TEST_F(AnimatorTest, ClearsItsBindingsOnDeactivationAndBeforeBindingAgain)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        { "disabled", [&] { animator->SetEnabled(false); }, {} },
        { "enabled", [&] { animator->SetEnabled(true); }, {} },
        { "binding again", [&] { animator->Bind(); }, { kAnimatorNotificationClearBindings } },
        { "game object deactivated", [&] { object->SetActive(false); }, { kAnimatorNotificationClearBindings } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        listener.kinds.clear();
        c.act();
        EXPECT_EQ(listener.kinds, c.kinds);
    }
}

namespace animatortests_detail
{
struct FlagsSeen
{
    std::vector<uint32_t> flags;
    static void OnEvent(void* userData, Object* object, int32_t kind)
    {
        if (kind == kAnimatorNotificationClearBindings)
            static_cast<FlagsSeen*>(userData)->flags.push_back(static_cast<Animator*>(object)->GetStateFlags());
    }
};
} // namespace animatortests_detail

// A script reload binds every animator again; while it does, the animator says so (state flag
// 64), and only then.
TEST_F(AnimatorTest, AScriptReloadRebindsWithTheReloadFlagSet)
{
    AnimationModuleStartup();
    FlagsSeen seen;
    Object::AddEvent(animator, &FlagsSeen::OnEvent, &seen);
    animator->Bind();
    GetGlobalCallbacks().spareHook22.Invoke();
    Object::RemoveEvent(animator, &FlagsSeen::OnEvent, &seen);
    ASSERT_EQ(seen.flags.size(), 2u);
    EXPECT_EQ(seen.flags[0] & Animator::kRebindingAfterReload, 0u) << "a plain bind";
    EXPECT_EQ(seen.flags[1] & Animator::kRebindingAfterReload, uint32_t(Animator::kRebindingAfterReload)) << "the reload's rebind";
    EXPECT_EQ(animator->GetStateFlags() & Animator::kRebindingAfterReload, 0u) << "cleared after it";
}

namespace animatortests_detail
{
class AnimatorThreads : public AnimatorTest
{
};
void MarkDone(void* userData) { static_cast<std::atomic<bool>*>(userData)->store(true); }
} // namespace animatortests_detail

// Clearing the bindings waits for the work pending on the animator's data.
TEST_F(AnimatorThreads, ClearingTheBindingsWaitsForTheAnimatorsJobs)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Animator tests", "Worker Thread", 2);
    std::atomic<bool> done{ false };
    ScheduleJob(animator->GetJobFence(), &MarkDone, &done);
    animator->ClearBindings();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(animator->GetJobFence().HasFence());
    if (ownQueue)
        DestroyJobQueue();
}

// The module's start installs the skinned-pose provider and publishes its interface object
// (under the animation label, 16-byte aligned); its shutdown clears both, so skinned renderers
// see no provider while no module is there; a later start installs them again.
TEST(AnimationModuleLifecycle, StartInstallsTheSkinnedPoseProviderAndShutdownClearsIt)
{
    // The process is left with the module as it found it, started or not.
    const bool startedBefore = GetVudaravAnimation() != nullptr;
    AnimationModuleStartup();
    EXPECT_EQ(&ComputeSkinningMatrices, GetSkinnedPoseProvider());
    VudaravAnimation* module = GetVudaravAnimation();
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(module) % 16);
    MemoryManager& memory = GetMemoryManager();
    EXPECT_EQ(memory.GetAllocator(kMemAnimation), memory.GetAllocatorContainingPtr(module));

    AnimationModuleShutdown();
    EXPECT_EQ(nullptr, GetSkinnedPoseProvider());
    EXPECT_EQ(nullptr, GetVudaravAnimation());

    AnimationModuleStartup();
    EXPECT_EQ(&ComputeSkinningMatrices, GetSkinnedPoseProvider());
    EXPECT_NE(nullptr, GetVudaravAnimation());
    if (!startedBefore)
        AnimationModuleShutdown();
}
