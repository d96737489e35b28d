#include "Runtime/LegacyNetworking/NetworkModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/ScopeExit.h"

#include <gtest/gtest.h>

namespace networkmoduletests_detail
{
int s_Calls = 0;
void CountingStep() { ++s_Calls; }
void LeftInSlot() {}
void OtherPauseEntry(bool) {}
} // namespace networkmoduletests_detail

// The module's clean-up empties its own slot 65 and takes nothing of another module's: the
// slots beside it keep their functions, and the other pause-state entries stay registered.
TEST(NetworkModule, CleanupEmptiesItsSlotAndKeepsOtherModulesSlotsAndEntries)
{
    using namespace networkmoduletests_detail;
    EngineCallbacks& callbacks = GetEngineCallbacks();
    CallbackList<>* const lists[3] = { &callbacks.moduleTypeRegistration, &callbacks.initializeModules, &callbacks.cleanupModules };
    uint32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = lists[i]->GetCount();
    RegisterNetworkModule();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(before[i] + 1, lists[i]->GetCount());
        EXPECT_FALSE(lists[i]->GetEntry(before[i]).takesUserData);
    }

    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    const PlayerLoopFunction saved[3] = { table[kPlayerLoopMasterServerUpdate], table[kPlayerLoopSlot65], table[kPlayerLoopGraphicsDeviceFrameUpdate] };
    testsupport::ScopeExit restore([&] {
        GetGlobalCallbacks().pauseStateChanged.Unregister(&OtherPauseEntry);
        table[kPlayerLoopMasterServerUpdate] = saved[0];
        table[kPlayerLoopSlot65] = saved[1];
        table[kPlayerLoopGraphicsDeviceFrameUpdate] = saved[2];
        for (int i = 0; i < 3; ++i)
            lists[i]->Unregister(reinterpret_cast<CallbackList<>::Function>(lists[i]->GetEntry(before[i]).function));
    });
    table[kPlayerLoopMasterServerUpdate] = &CountingStep;
    // Something left in the module's slot: the clean-up empties it whatever it holds.
    table[kPlayerLoopSlot65] = &LeftInSlot;
    table[kPlayerLoopGraphicsDeviceFrameUpdate] = &CountingStep;
    GetGlobalCallbacks().pauseStateChanged.Register(&OtherPauseEntry);
    const uint32_t pauseEntries = GetGlobalCallbacks().pauseStateChanged.GetCount();

    // The three hooks, in list order: the first two change nothing, the third cleans up.
    for (int i = 0; i < 3; ++i)
        lists[i]->GetEntry(before[i]).function();

    EXPECT_EQ(nullptr, table[kPlayerLoopSlot65]);
    EXPECT_EQ(&CountingStep, table[kPlayerLoopMasterServerUpdate]);
    EXPECT_EQ(&CountingStep, table[kPlayerLoopGraphicsDeviceFrameUpdate]);
    EXPECT_EQ(pauseEntries, GetGlobalCallbacks().pauseStateChanged.GetCount());
}
