#include "Runtime/Core/EngineCallbacks.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace enginecallbacks_test
{
std::vector<std::string> g_EngineCalls;

void ModuleTypes() { g_EngineCalls.push_back("types"); }
void ModuleInit() { g_EngineCalls.push_back("init"); }
void ModuleCleanup() { g_EngineCalls.push_back("cleanup"); }
void RegisterTestModule()
{
    g_EngineCalls.push_back("register");
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&ModuleTypes);
    callbacks.initializeModules.Register(&ModuleInit);
    callbacks.cleanupModules.Register(&ModuleCleanup);
}
void RegisterTestModuleClasses() { g_EngineCalls.push_back("classes"); }
void StaticStep(void*) { g_EngineCalls.push_back("static"); }
void OnceOnly(EngineCallbacks& callbacks)
{
    g_EngineCalls.push_back(callbacks.startupDone ? "once(after)" : "once(before)");
}
}
using namespace enginecallbacks_test;

TEST(EngineCallbacksTest, StartupRunsOnceInItsOrder)
{
    const EngineModuleFunction registrations[] = { &RegisterTestModule };
    const EngineModuleFunction classes[] = { &RegisterTestModuleClasses };
    SetEngineModules(registrations, classes, 1);
    RegisterStaticInitCleanup(nullptr, &StaticStep, nullptr, 0);

    EngineCallbacks* callbacks = new EngineCallbacks();
    callbacks->onceOnlyStartup.Register(&OnceOnly);
    g_EngineCalls.clear();
    EnsureEngineStartup(*callbacks);
    EnsureEngineStartup(*callbacks);
    EXPECT_EQ(g_EngineCalls, (std::vector<std::string>{ "register", "static", "once(before)" }));
    EXPECT_TRUE(callbacks->startupDone);

    // The module registered its three functions into the process-wide object.
    EngineCallbacks& engine = GetEngineCallbacks();
    ASSERT_GE(engine.initializeModules.GetCount(), 1u);
    // The module's own entries are run: other modules started in this process may have entries in
    // these lists that remove themselves when run, which would skip the entry after them.
    const auto runOwn = [](CallbackListBase& list, void (*function)()) {
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetEntry(i).function == reinterpret_cast<CallbackListBase::GenericFunction>(function))
            {
                function();
                return;
            }
    };
    g_EngineCalls.clear();
    runOwn(engine.initializeModules, &ModuleInit);
    runOwn(engine.cleanupModules, &ModuleCleanup);
    RegisterAllModuleClasses();
    EXPECT_EQ(g_EngineCalls, (std::vector<std::string>{ "init", "cleanup", "classes" }));

    engine.moduleTypeRegistration.Unregister(&ModuleTypes);
    engine.initializeModules.Unregister(&ModuleInit);
    engine.cleanupModules.Unregister(&ModuleCleanup);
    SetEngineModules(nullptr, nullptr, 0);
    delete callbacks;
}

// An engine cleaned up without having been initialised still starts up once (its modules
// registered, the once-only start-up run) before the modules' cleanups; a second cleanup only
// cleans up.
TEST(EngineCallbacksTest, CleanupStartsUpAnEngineThatNeverStarted)
{
    const EngineModuleFunction registrations[] = { [] { g_EngineCalls.push_back("register"); } };
    SetEngineModules(registrations, nullptr, 1);
    EngineCallbacks* callbacks = new EngineCallbacks();
    callbacks->onceOnlyStartup.Register(&OnceOnly);
    callbacks->cleanupModules.Register(&ModuleCleanup);
    // Static steps other tests left behind may run at the start-up; they are not this test's.
    const auto calls = [] {
        std::vector<std::string> own;
        for (const std::string& call : g_EngineCalls)
            if (call != "static")
                own.push_back(call);
        return own;
    };
    g_EngineCalls.clear();
    CleanupEngineModules(*callbacks);
    EXPECT_EQ(calls(), (std::vector<std::string>{ "register", "once(before)", "cleanup" }));
    EXPECT_TRUE(callbacks->startupDone);
    g_EngineCalls.clear();
    CleanupEngineModules(*callbacks);
    EXPECT_EQ(calls(), (std::vector<std::string>{ "cleanup" }));
    SetEngineModules(nullptr, nullptr, 0);
    delete callbacks;
}

TEST(EngineCallbacksTest, ProcessWideObjectsStartEmpty)
{
    EXPECT_EQ(&GetEngineCallbacks(), &GetEngineCallbacks());
    GlobalCallbacks& global = GetGlobalCallbacks();
    EXPECT_EQ(&global, &GetGlobalCallbacks());
    EXPECT_EQ(global.lowMemory.GetCount(), 0u);
    EXPECT_EQ(global.rendererTypeCallbacks[9].GetCount(), 0u);
}

// Every list has one layout, so a list's number is its place in the object; modules and
// invokers that agree on a number agree on the list.
TEST(EngineCallbacksTest, GlobalListsStandAtTheirNumbers)
{
    GlobalCallbacks& global = GetGlobalCallbacks();
    const char* const base = reinterpret_cast<const char*>(&global);
    struct Case
    {
        const char* name;
        const void* list;
        size_t number;
    };
    const Case cases[] = {
        { "didLoadScene", &global.didLoadScene, 0 },
        { "didInitializeEngineNoGraphics", &global.didInitializeEngineNoGraphics, 11 },
        { "spareHook27", &global.spareHook27, 27 },
        { "willQuit", &global.willQuit, 29 },
        { "spareHook34", &global.spareHook34, 34 },
        { "willLoadFirstScene", &global.willLoadFirstScene, 35 },
        { "cullingResultsReady", &global.cullingResultsReady, 38 },
        { "rendererTypeCallbacks[0]", &global.rendererTypeCallbacks[0], 39 },
        { "rendererTypeCallbacks[9]", &global.rendererTypeCallbacks[9], 48 },
        { "logMessageReceived", &global.logMessageReceived, 49 },
        { "gfxDeviceEvent", &global.gfxDeviceEvent, 54 },
        { "cameraRenderPass", &global.cameraRenderPass, 52 },
        { "spareHook10", &global.spareHook10, 10 },
        { "spareHook18", &global.spareHook18, 18 },
        { "spareHook22", &global.spareHook22, 22 },
        { "spareModuleHook1", &global.spareModuleHook1, 1 },
        { "spareHook20", &global.spareHook20, 20 },
        { "spareHook23", &global.spareHook23, 23 },
        { "spareHook30", &global.spareHook30, 30 },
        { "lightProbesChanged", &global.lightProbesChanged, 53 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(size_t(reinterpret_cast<const char*>(c.list) - base), c.number * sizeof(CallbackList<>)) << c.name;
    EXPECT_EQ(sizeof(GlobalCallbacks), 55 * sizeof(CallbackList<>)) << "the lists end with the device events' list 54";
}

namespace enginecallbacks_test
{
void AddedModule() { g_EngineCalls.push_back("added"); }
void LateModule() { g_EngineCalls.push_back("late"); }
template <int N>
void NumberedModule() { g_EngineCalls.push_back(std::to_string(N)); }

// The case runs on an empty added-module table, before any registration, and the process's
// table and registration mark go back however it ends.
class AddedModulesTest : public ::testing::Test
{
protected:
    AddedModulesTest() : m_Saved(ExchangeAddedEngineModules({})) {}
    ~AddedModulesTest() override
    {
        SetEngineModules(nullptr, nullptr, 0);
        ExchangeAddedEngineModules(std::move(m_Saved));
        g_EngineCalls.clear();
    }

private:
    AddedEngineModules m_Saved;
};

template <int... N>
void AddNumberedModules(std::integer_sequence<int, N...>)
{
    (AddEngineModule(&NumberedModule<N>), ...);
}
}

// A module the program hands to the module table registers with the engine's modules, after the
// fixed ones, and only once: handed in again, or again after the registration, it adds nothing;
// one handed in after the registration registers at once.
TEST_F(AddedModulesTest, AnAddedModuleRegistersOnceAfterTheFixedModules)
{
    const EngineModuleFunction registrations[] = { [] { g_EngineCalls.push_back("register"); } };
    SetEngineModules(registrations, nullptr, 1);
    g_EngineCalls.clear();
    AddEngineModule(&AddedModule);
    AddEngineModule(&AddedModule);
    EXPECT_TRUE(g_EngineCalls.empty());
    RegisterAllModules();
    EXPECT_EQ(g_EngineCalls, (std::vector<std::string>{ "register", "added" }));
    AddEngineModule(&AddedModule);
    AddEngineModule(&LateModule);
    AddEngineModule(&LateModule);
    EXPECT_EQ(g_EngineCalls, (std::vector<std::string>{ "register", "added", "late" }));
}

// However many modules are handed in before start-up, every one waits for the fixed modules and
// registers in the order handed in.
TEST_F(AddedModulesTest, ManyAddedModulesAllWaitForTheFixedModules)
{
    const EngineModuleFunction registrations[] = { [] { g_EngineCalls.push_back("register"); } };
    SetEngineModules(registrations, nullptr, 1);
    g_EngineCalls.clear();
    constexpr int kCount = 40;
    AddNumberedModules(std::make_integer_sequence<int, kCount>{});
    EXPECT_TRUE(g_EngineCalls.empty());
    RegisterAllModules();
    std::vector<std::string> expected{ "register" };
    for (int i = 0; i < kCount; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(g_EngineCalls, expected);
}
