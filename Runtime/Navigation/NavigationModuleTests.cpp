#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace navigationmoduletests_detail
{
int s_PreUpdates = 0;

// The script side's OrvexEngine.AI.NavMesh with the static hook the navigation update calls.
void RegisterNavMeshScriptClass()
{
    ScriptClass* klass = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine.AI", "NavMesh", nullptr, int32_t(sizeof(ScriptObject)));
    if (ScriptClassGetMethod(klass, "Internal_CallOnNavMeshPreUpdate", 0) == nullptr)
        ScriptAddMethod(klass, "Internal_CallOnNavMeshPreUpdate", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic,
            [](void*, void**) -> ScriptRef<ScriptObject> {
                ++s_PreUpdates;
                return ScriptRef<ScriptObject>();
            });
}
} // namespace navigationmoduletests_detail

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
    // Without the script side's class each build logs the lookup's error once. The class is
    // registered for the process's life once a test of the pre-update hook has run: each build
    // then finds the method instead.
    const char* missing = "Unable to find method Internal_CallOnNavMeshPreUpdate";
    ScriptClass* klass = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine.AI", "NavMesh");
    const bool known = klass != nullptr && ScriptClassGetMethod(klass, "Internal_CallOnNavMeshPreUpdate", 0) != nullptr;
    const size_t logsPerBuild = known ? 0 : 1;
    LogCapture log;
    NavMeshScriptingClasses* first = GetNavMeshScriptingClasses();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(known, first->preUpdate != nullptr);
    const size_t builds = log.Count(missing);
    EXPECT_EQ(first, GetNavMeshScriptingClasses());
    EXPECT_EQ(builds, log.Count(missing));

    // A domain going and a new one set up: cleared, then built again.
    GetScriptingClassCallbackLists().clear.Invoke();
    GetScriptingClassCallbackLists().build.Invoke();
    EXPECT_EQ(builds + logsPerBuild, log.Count(missing));
    EXPECT_NE(nullptr, GetNavMeshScriptingClasses());
    EXPECT_EQ(builds + logsPerBuild, log.Count(missing));
}

TEST(NavigationModule, EachUpdateCallsTheScriptSidePreUpdateOnce)
{
    using namespace navigationmoduletests_detail;
    scripthosttest::ScriptHostScope host;
    RegisterNavMeshScriptClass();
    // The record made before the class existed is rebuilt with the next script domain.
    GetNavMeshScriptingClasses();
    host.Manager().AwakeAfterLoad(0);
    NavMeshScriptingClasses* classes = GetNavMeshScriptingClasses();
    ASSERT_NE(nullptr, classes);
    ASSERT_NE(nullptr, classes->preUpdate);

    // Also without a navigation mesh.
    NavMeshManager manager;
    s_PreUpdates = 0;
    manager.Update();
    EXPECT_EQ(1, s_PreUpdates);
    manager.Update();
    EXPECT_EQ(2, s_PreUpdates);
}
