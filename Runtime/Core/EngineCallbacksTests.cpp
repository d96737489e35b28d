#include "Runtime/Core/EngineCallbacks.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"

#include <gtest/gtest.h>

#include <string>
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
    g_EngineCalls.clear();
    engine.initializeModules.Invoke();
    engine.cleanupModules.Invoke();
    RegisterAllModuleClasses();
    EXPECT_EQ(g_EngineCalls, (std::vector<std::string>{ "init", "cleanup", "classes" }));

    engine.moduleTypeRegistration.Unregister(&ModuleTypes);
    engine.initializeModules.Unregister(&ModuleInit);
    engine.cleanupModules.Unregister(&ModuleCleanup);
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
