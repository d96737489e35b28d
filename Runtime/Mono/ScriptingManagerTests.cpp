#include "Runtime/Mono/ScriptingManager.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace scripthosttest;

TEST(ScriptingManager, AnEmptyAssemblyNameKeepsItsPlaceWithANullImage)
{
    ScriptHostScope host;
    MonoManager* fresh = Object::Produce<MonoManager>(); // takes the manager slot
    dynamic_array<core::string>& names = fresh->GetAssemblyNames();
    names.push_back(core::string("OrvexEngine.dll"));
    names.push_back(core::string());
    names.push_back(core::string("Assembly-CSharp.dll"));
    names.push_back(core::string("Missing.dll"));
    fresh->AwakeAfterLoad(0);
    ASSERT_EQ(4u, fresh->GetAssemblyCount());
    EXPECT_NE(nullptr, fresh->GetAssemblyImage(0));
    EXPECT_EQ(nullptr, fresh->GetAssemblyImage(1));
    EXPECT_NE(nullptr, fresh->GetAssemblyImage(2));
    EXPECT_EQ(nullptr, fresh->GetAssemblyImage(3));
    EXPECT_EQ(2, fresh->FindAssemblyImageIndex(fresh->GetAssemblyImage(2)));
    // Classes are still found in the assemblies after the gap.
    EXPECT_NE(nullptr, FindScriptingClassInAssemblies("Assembly-CSharp.dll", "", "Lifecycle"));
    EXPECT_NE(nullptr, FindScriptingClassInAssemblies("Assembly-CSharp", "", "Lifecycle")) << "name without extension";
    EXPECT_NE(nullptr, FindScriptingClassInAssemblies("mscorlib.dll", "System", "String"));
    Object::DestroyAndFree(fresh);
    SetGameManager(kMonoManagerSlot, &host.Manager());
}

TEST(ScriptingManager, RebuildingTheTablesTwiceGivesIdenticalTables)
{
    ScriptHostScope host;
    MonoManager& manager = host.Manager();
    std::vector<ScriptClass*> first;
    for (uint32_t i = 0; i < GetTypeRegistry().GetRuntimeTypeCount(); ++i)
        first.push_back(manager.ClassForNativeType(GetTypeRegistry().GetRuntimeTypeByIndex(i)));
    const EngineScriptClassTable before = GetEngineScriptClassTable();
    manager.AwakeAfterLoad(0);
    manager.AwakeAfterLoad(0);
    for (uint32_t i = 0; i < GetTypeRegistry().GetRuntimeTypeCount(); ++i)
        EXPECT_EQ(first[i], manager.ClassForNativeType(GetTypeRegistry().GetRuntimeTypeByIndex(i))) << i;
    const EngineScriptClassTable after = GetEngineScriptClassTable();
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(before)));
}

TEST(ScriptingManager, NativeTypesMapToTheNearestManagedClass)
{
    ScriptHostScope host;
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    struct Case { const RuntimeTypeInfo* type; ScriptClass* expected; };
    const Case cases[] = {
        { Object::GetTypeStatic(), table.Object },
        { MonoBehaviour::GetTypeStatic(), table.MonoBehaviour },
        { GetTypeRegistry().FindTypeByName("MonoManager"), table.Object }, // no class of its own: Object's
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type->className);
        EXPECT_EQ(c.expected, ScriptingClassForNativeType(c.type));
    }
    EXPECT_EQ(MonoBehaviour::GetTypeStatic(), NativeTypeForScriptingClass(table.MonoBehaviour));
    if (const RuntimeTypeInfo* single = GetTypeRegistry().FindTypeByName("float"))
    {
        EXPECT_EQ(single, NativeTypeForScriptingClass(GetCommonScriptingClasses().single));
    }
    EXPECT_NE(nullptr, GetCommonScriptingClasses().ienumeratorMoveNext);
    EXPECT_NE(nullptr, GetCommonScriptingClasses().floatArray);
}

TEST(ScriptingManager, SettingsRoundTripWithScriptReferencesAndAssemblyNames)
{
    ScriptHostScope host;
    MonoManager& manager = host.Manager();
    manager.AddScriptID(40);
    manager.AddScriptID(-12);
    manager.AddScriptID(40); // no duplicate
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(manager, data, 0));
    MonoManager* copy = Object::Produce<MonoManager>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, data, 0));
    ASSERT_EQ(2u, copy->GetScriptIDs().size());
    EXPECT_EQ(-12, copy->GetScriptIDs()[0]);
    EXPECT_EQ(40, copy->GetScriptIDs()[1]);
    ASSERT_EQ(2u, copy->GetAssemblyNames().size());
    EXPECT_EQ(core::string("Assembly-CSharp.dll"), copy->GetAssemblyNames()[1]);
    Object::DestroyAndFree(copy);
    SetGameManager(kMonoManagerSlot, &manager);
}

// Stored data describes the script references as a set of references and the assembly names as a
// vector of strings; players compare these names when reading older or newer settings.
TEST(ScriptingManager, TheStoredLayoutNamesTheScriptsASetAndTheAssembliesAVector)
{
    ScriptHostScope host;
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(host.Manager(), tree, 0);
    const TypeTreeIterator scripts = tree.Root().FindByPath("m_Scripts");
    ASSERT_FALSE(scripts.IsNull());
    EXPECT_STREQ("set", scripts.Type());
    EXPECT_STREQ("PPtr<MonoScript>", scripts.FindByPath("Array.data").Type());
    const TypeTreeIterator names = tree.Root().FindByPath("m_AssemblyNames");
    ASSERT_FALSE(names.IsNull());
    EXPECT_STREQ("vector", names.Type());
    EXPECT_STREQ("string", names.FindByPath("Array.data").Type());
}

TEST(ScriptingManager, TheAttributeManagerLivesFromStartUpToShutdownAndAnswersTheQueries)
{
    ScriptHostScope host;
    EXPECT_EQ(nullptr, GetManagedAttributeManager());
    CreateManagedAttributeManager();
    ManagedAttributeManager* manager = GetManagedAttributeManager();
    ASSERT_NE(nullptr, manager);
    CreateManagedAttributeManager();
    EXPECT_EQ(manager, GetManagedAttributeManager()) << "one manager";
    ScriptClass* single = RegisterBehaviourClass(Classes(), "SingleOnly");
    single->attributes.push_back(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "SingleComponentOnly"));
    ScriptClass* derived = RegisterBehaviourClass(Classes(), "SingleOnlyChild", single);
    EXPECT_EQ(single, manager->GetParentTypeDisallowingMultipleInclusion(derived));
    EXPECT_EQ(nullptr, manager->GetParentTypeDisallowingMultipleInclusion(Classes().plain));
    EXPECT_EQ(0, manager->GetDefaultExecutionOrderFor(derived));
    // The engine's callers ask through the player's manager while it exists, and get the same
    // answers without it.
    EXPECT_EQ(manager, &GetAttributeQueries());
    DestroyManagedAttributeManager();
    EXPECT_EQ(nullptr, GetManagedAttributeManager());
    EXPECT_EQ(single, GetAttributeQueries().GetParentTypeDisallowingMultipleInclusion(derived));
    DestroyManagedAttributeManager(); // a second shutdown is harmless
}

namespace scriptingmanagertests
{
std::vector<void*> s_ContextsSeenByAwake;

// A behaviour class whose script has its own execution order (set before any behaviour binds it).
ScriptClass* OrderedClass(const char* name, int32_t order, ScriptHostScope& host)
{
    ScriptClass* klass = ScriptClassFromName(Classes().image, "", name);
    if (klass == nullptr)
    {
        klass = RegisterBehaviourClass(Classes(), name);
        AddRecordingMethod(klass, "Awake");
    }
    MonoScript* script = FindMonoScriptForClass(host.Manager().GetScriptIDs(), klass);
    if (script == nullptr)
        script = CreateMonoScriptForClass(klass);
    script->SetExecutionOrder(order);
    return klass;
}

MonoBehaviour* AddBehaviour(GameObject& go, ScriptClass* klass)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
    behaviour->SetScriptClass(klass);
    return behaviour;
}

std::vector<std::string> AwakeEvents()
{
    std::vector<std::string> awakes;
    for (const std::string& e : Events())
        if (e.size() > 6 && e.compare(e.size() - 6, 6, ".Awake") == 0)
            awakes.push_back(e);
    return awakes;
}
} // namespace scriptingmanagertests

using namespace scriptingmanagertests;

// A real load: the after-load calls (here the Awake of a loaded scriptable object) run with the
// calling thread's script context cleared, and the context is back afterwards; the object gets
// its script's class and execution order.
TEST(ScriptLoadingHooks, AfterLoadCallsOfARealLoadRunWithoutTheScriptContext)
{
    ScriptHostScope host;
    PersistentTestScope persistent;
    InstallScriptLoadingHooks();
    ScopedTempFolder folder;
    ScriptClass* probe = ScriptClassFromName(Classes().image, "", "ContextProbe");
    if (probe == nullptr)
    {
        ScriptClass* scriptable = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "ScriptableObject");
        ASSERT_NE(nullptr, scriptable);
        probe = ScriptRegisterClass(Classes().image, "", "ContextProbe", scriptable, int32_t(sizeof(Recorder)));
        ScriptAddMethod(probe, "Awake", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void*, void**) {
            s_ContextsSeenByAwake.push_back(GetScriptContextSlot());
            return ScriptRef<ScriptObject>();
        });
    }
    MonoScript* script = FindMonoScriptForClass(host.Manager().GetScriptIDs(), probe);
    if (script == nullptr)
        script = CreateMonoScriptForClass(probe);
    script->SetExecutionOrder(7);
    MonoBehaviour* asset = Object::Produce<MonoBehaviour>();
    asset->SetScriptClass(probe);
    ASSERT_NE(nullptr, asset->GetInstance());

    ObjectFileWriter writer;
    writer.AddObject(*script, 1);
    writer.AddObject(*asset, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    const std::string path = folder.Write("probe", bytes);
    DestroyObjectHighLevel(asset, true);

    int sentinel = 0;
    SetScriptContextSlot(&sentinel);
    s_ContextsSeenByAwake.clear();
    {
        LogCapture quiet;
        ASSERT_EQ(0, persistent.Manager().LoadFileCompletely(path.c_str()));
    }
    EXPECT_EQ(&sentinel, GetScriptContextSlot()) << "restored after the load";
    SetScriptContextSlot(nullptr);
    ASSERT_EQ(1u, s_ContextsSeenByAwake.size()) << "the loaded object woke once";
    EXPECT_EQ(nullptr, s_ContextsSeenByAwake[0]);

    MonoBehaviour* loaded =
        dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(persistent.Manager().GetPersistentInstanceID(path.c_str(), 2)));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(probe, loaded->GetClass());
    ASSERT_NE(nullptr, loaded->GetScriptCache());
    EXPECT_EQ(7, loaded->GetScriptCache()->GetExecutionOrder());
    DestroyObjectHighLevel(loaded, true);
}

// Clones wake as one batch: their behaviours in their scripts' execution order, whatever the
// order of the components.
TEST(ScriptLoadingHooks, ClonedBehavioursWakeInTheirScriptsExecutionOrder)
{
    ScriptHostScope host;
    InstallScriptLoadingHooks();
    struct Case
    {
        int32_t firstOrder;  // of the component added first
        int32_t secondOrder;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        { 10, -10, { "OrderSecond.Awake", "OrderFirst.Awake" } },
        { -10, 10, { "OrderFirst.Awake", "OrderSecond.Awake" } },
        { 0, 0, { "OrderFirst.Awake", "OrderSecond.Awake" } }, // equal: creation order
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.firstOrder << " " << c.secondOrder);
        ScriptClass* first = OrderedClass("OrderFirst", c.firstOrder, host);
        ScriptClass* second = OrderedClass("OrderSecond", c.secondOrder, host);
        GameObject* go = CreateGameObject("Pair", "Transform", nullptr);
        AddBehaviour(*go, first);
        AddBehaviour(*go, second);
        Events().clear();
        Object* clone = CloneObject(*go);
        ASSERT_NE(nullptr, clone);
        EXPECT_EQ(c.expected, AwakeEvents());
        DestroyObjectHighLevel(clone, true);
        DestroyObjectHighLevel(go, true);
        // Each case's orders need fresh script caches.
        for (ScriptClass* klass : { first, second })
            if (MonoScript* script = FindMonoScriptForClass(host.Manager().GetScriptIDs(), klass))
                script->ReleaseCache();
    }
}

// Slot 51 sends DoSendMouseEvents(1) once a frame while the build settings use mouse events.
TEST(ScriptingManager, TheFrameHookSendsMouseEventsOnlyWhenTheBuildUsesThem)
{
    ScriptHostScope host;
    ScriptMethod* send = GetEngineScriptClassTable().SendMouseEvents_DoSendMouseEvents;
    ASSERT_NE(nullptr, send);
    static std::vector<int32_t> s_Sent;
    const ScriptInvoker saved = send->invoker;
    send->invoker = [](void*, void** args) {
        s_Sent.push_back(args != nullptr && args[0] != nullptr ? *static_cast<int32_t*>(args[0]) : -1);
        return ScriptRef<ScriptObject>();
    };
    static bool s_UsesMouseEvents = true;
    const PlayerLoopServices previous = GetPlayerLoopServices();
    PlayerLoopServices loop = previous;
    loop.scriptFrameHook = [] { RunScriptFrameHook(s_UsesMouseEvents); };
    SetPlayerLoopServices(loop);
    struct Case
    {
        bool uses;
        std::vector<int32_t> sent;
    } cases[] = { { true, { 1, 1, 1 } }, { false, {} } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uses);
        s_UsesMouseEvents = c.uses;
        s_Sent.clear();
        host.Frames(3);
        EXPECT_EQ(c.sent, s_Sent);
    }
    SetPlayerLoopServices(previous);
    send->invoker = saved;
}
