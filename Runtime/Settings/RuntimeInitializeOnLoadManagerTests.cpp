/*
 * Checks which methods the manager calls, in what order and for which load modes, without a real
 * script host. ManagerScope installs a recording function as the service, fills a manager's tables
 * and puts it in the global slot. The tests add order lists, trigger a phase directly or through
 * the scene load entry points, and compare s_InitializeCalls.
 */
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtimeinitializetests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterRuntimeInitializeOnLoadManagerClass);

// Filled by RecordStaticCall in call order and cleared by each ManagerScope; tests also clear it
// between phases so that one phase's calls are not counted in the next.
std::vector<std::string> s_InitializeCalls;

bool RecordStaticCall(const char* assembly, const char* nameSpace, const char* className, const char* method)
{
    if (std::string(className) == "Missing")
        return false;
    s_InitializeCalls.push_back(std::string(assembly) + ":" + nameSpace + "." + className + "::" + method);
    return true;
}

// One engine class (index 0) and one game class (index 1); methods: 0 engine Boot, 1 game
// Early (order number lower than the engine's), 2 game Late, 3 on a class the host lacks.
struct ManagerScope
{
    ManagerScope()
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        s_InitializeCalls.clear();
        RuntimeInitializeOnLoadServices services;
        services.callStaticMethod = &RecordStaticCall;
        SetRuntimeInitializeOnLoadServices(services);
        manager = Object::Produce<RuntimeInitializeOnLoadManager>();
        manager->m_AssemblyNames.push_back(core::string("OrvexEngine.dll"));
        manager->m_AssemblyNames.push_back(core::string("Assembly-CSharp.dll"));
        manager->m_NamespaceNames.push_back(core::string(""));
        manager->m_NamespaceNames.push_back(core::string("Game"));
        AddClass(0, 0, "Engine");
        AddClass(1, 1, "Setup");
        AddClass(1, 1, "Missing");
        AddMethod(0, "Boot", 10);
        AddMethod(1, "Early", -5);
        AddMethod(1, "Late", 0);
        AddMethod(2, "Gone", 0);
        previous = GetGameManager(kRuntimeInitializeOnLoadManagerSlot);
        SetGameManager(kRuntimeInitializeOnLoadManagerSlot, manager);
    }
    ~ManagerScope()
    {
        // The slot is switched back first, so it never points at the destroyed manager.
        SetGameManager(kRuntimeInitializeOnLoadManagerSlot, previous);
        Object::DestroyAndFree(manager);
        SetRuntimeInitializeOnLoadServices(RuntimeInitializeOnLoadServices());
    }
    // The position in the table is the index that methods use, so the order of the AddClass calls
    // matters: the third class, Missing, is index 2.
    void AddClass(int32_t assembly, int32_t nameSpace, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = nameSpace;
        info.m_ClassName = core::string(name);
        manager->m_ClassInfos.push_back(info);
    }
    void AddMethod(int32_t klass, const char* name, int32_t order)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = klass;
        info.m_MethodName = core::string(name);
        info.m_OrderNumber = order;
        manager->m_ClassMethodInfos.push_back(info);
    }
    RuntimeInitializeOnLoadManager* manager;
    Object* previous;
};
} // namespace runtimeinitializetests

using namespace runtimeinitializetests;

TEST(RuntimeInitializeOnLoad, EngineMethodsRunFirstInStoredOrderAndMissingOnesAreSkipped)
{
    ManagerScope scope;
    RuntimeInitializeOnLoadManager& m = *scope.manager;
    m.m_BeforeOrvexMethodExecutionOrders.push_back(0);
    // The game's list: stored order, whatever the order numbers say; a missing class, an
    // index past the table and a negative one are skipped.
    for (int32_t index : { 2, 3, 99, -1, 1 })
        m.m_BeforeMethodExecutionOrders.push_back(index);
    m.m_AfterMethodExecutionOrders.push_back(2);
    m.ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    // From 2, 3, 99, -1, 1 only 2 and 1 leave a record: 3 reaches the host but names the missing
    // class, while 99 and -1 fail the table lookup. Late precedes Early although its order number
    // is 0 against -5.
    const std::vector<std::string> before = {
        "OrvexEngine.dll:.Engine::Boot",
        "Assembly-CSharp.dll:Game.Setup::Late",
        "Assembly-CSharp.dll:Game.Setup::Early",
    };
    EXPECT_EQ(s_InitializeCalls, before);
    s_InitializeCalls.clear();
    m.ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kAfterSceneLoaded);
    // The engine's after list is empty, which does not keep the game's list from running.
    EXPECT_EQ(s_InitializeCalls, std::vector<std::string>{ "Assembly-CSharp.dll:Game.Setup::Late" });
}

TEST(RuntimeInitializeOnLoad, OnlyTheFirstSceneLoadModesRunTheLists)
{
    struct Case
    {
        int32_t loadMode;
        size_t calls;
    };
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 4, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loadMode);
        // A new scope per case gives fresh lists and an empty record, so counts do not add up
        // across load modes.
        ManagerScope scope;
        scope.manager->m_BeforeOrvexMethodExecutionOrders.push_back(0);
        scope.manager->m_AfterOrvexMethodExecutionOrders.push_back(0);
        // The class hook registered the before-awake callback when the object model started.
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // Goes through the registered callback and the slot rather than the manager itself, so
        // mode 2 records one Boot call and mode 1 none.
        GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(0, queue, c.loadMode);
        EXPECT_EQ(s_InitializeCalls.size(), c.calls) << "before the scene wakes";
        s_InitializeCalls.clear();
        RuntimeInitializeAfterSceneLoad(c.loadMode);
        EXPECT_EQ(s_InitializeCalls.size(), c.calls) << "after it loaded";
    }
}

TEST(RuntimeInitializeOnLoad, EmptyManagerRunsNothing)
{
    ManagerScope scope;
    // Lives outside the slot and is called directly. The scope still installs the recording
    // service, so the empty record is due to the empty lists and not to a missing service.
    RuntimeInitializeOnLoadManager empty(kMemDefault);
    empty.ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    empty.ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kAfterSceneLoaded);
    EXPECT_TRUE(s_InitializeCalls.empty());
}
