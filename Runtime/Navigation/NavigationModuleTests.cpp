#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

TEST(NavigationModule, RegistersOneHookInEachEngineList)
{
    EngineCallbacks& c = GetEngineCallbacks();
    const uint32_t before[3] = { c.moduleTypeRegistration.GetCount(), c.initializeModules.GetCount(), c.cleanupModules.GetCount() };
    RegisterNavigationModule();
    EXPECT_EQ(before[0] + 1, c.moduleTypeRegistration.GetCount());
    EXPECT_EQ(before[1] + 1, c.initializeModules.GetCount());
    EXPECT_EQ(before[2] + 1, c.cleanupModules.GetCount());
}

TEST(NavigationModule, TheScriptingRecordIsBuiltOnceAndRebuiltPerDomain)
{
    // No script class of that name here: each build logs the lookup's error once.
    const char* missing = "Unable to find method Internal_CallOnNavMeshPreUpdate";
    LogCapture log;
    NavMeshScriptingClasses* first = GetNavMeshScriptingClasses();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, first->preUpdate);
    const size_t builds = log.Count(missing);
    EXPECT_EQ(first, GetNavMeshScriptingClasses());
    EXPECT_EQ(builds, log.Count(missing));

    // A domain going and a new one set up: cleared, then built again.
    GetScriptingClassCallbackLists().clear.Invoke();
    GetScriptingClassCallbackLists().build.Invoke();
    EXPECT_EQ(builds + 1, log.Count(missing));
    EXPECT_NE(nullptr, GetNavMeshScriptingClasses());
    EXPECT_EQ(builds + 1, log.Count(missing));
}
