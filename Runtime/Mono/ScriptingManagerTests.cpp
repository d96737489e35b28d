#include "Runtime/Mono/ScriptingManager.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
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
    single->attributes.push_back(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "DisallowMultipleComponent"));
    ScriptClass* derived = RegisterBehaviourClass(Classes(), "SingleOnlyChild", single);
    EXPECT_EQ(single, manager->GetParentTypeDisallowingMultipleInclusion(derived));
    EXPECT_EQ(nullptr, manager->GetParentTypeDisallowingMultipleInclusion(Classes().plain));
    EXPECT_EQ(0, manager->GetDefaultExecutionOrderFor(derived));
    DestroyManagedAttributeManager();
    EXPECT_EQ(nullptr, GetManagedAttributeManager());
    DestroyManagedAttributeManager(); // a second shutdown is harmless
}
