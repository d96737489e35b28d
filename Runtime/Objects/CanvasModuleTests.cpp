/*
 * Checks that registering the canvas module puts one callable entry at the old end of each engine
 * callback list, and that unregistering it restores the old counts.
 */
#include "Runtime/Objects/CanvasModule.h"

#include "Runtime/Core/EngineCallbacks.h"

#include <gtest/gtest.h>

// One function in each of the three lists, without user data; running them changes nothing.
TEST(CanvasModule, RegistrationAddsOneCallToEachEngineList)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    CallbackList<>* const lists[3] = { &callbacks.moduleTypeRegistration, &callbacks.initializeModules, &callbacks.cleanupModules };
    uint32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = lists[i]->GetCount();
    RegisterCanvasModule();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(before[i] + 1, lists[i]->GetCount());
        const CallbackListBase::Entry& entry = lists[i]->GetEntry(before[i]);
        EXPECT_FALSE(entry.takesUserData);
        ASSERT_NE(nullptr, entry.function);
        entry.function();
    }
    // The lists are shared by the whole process, so the entries come out again. Their functions
    // are read back from the lists because the module's header does not declare them.
    for (int i = 0; i < 3; ++i)
        lists[i]->Unregister(reinterpret_cast<CallbackList<>::Function>(lists[i]->GetEntry(before[i]).function));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(before[i], lists[i]->GetCount());
}
