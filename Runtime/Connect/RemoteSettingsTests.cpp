// Remote settings: the "prefs" section's kinds, the store replaced whole, configurations
// without the section, and the script notification on the main thread.
#include "Runtime/Connect/RemoteSettings.h"

#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Testing/HostileInput.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/BackgroundWorker.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvexEngine::Connect;

namespace remotesettingstest
{
int s_Updates = 0;

// OrvexEngine.RemoteSettings with the static CallOnUpdate the store calls, counting its calls.
void RegisterRemoteSettingsScriptClass()
{
    ScriptClass* klass = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "RemoteSettings", nullptr, int32_t(sizeof(ScriptObject)));
    if (ScriptClassGetMethod(klass, "CallOnUpdate", 0) == nullptr)
        ScriptAddMethod(klass, "CallOnUpdate", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [](void*, void**) -> ScriptRef<ScriptObject> {
            ++s_Updates;
            return ScriptRef<ScriptObject>();
        });
}

struct StoreScope
{
    scripthosttest::ScriptHostScope host;
    ConfigHandlerRegistry* registry = new ConfigHandlerRegistry();
    RemoteSettingsStore store;

    StoreScope()
    {
        RegisterRemoteSettingsScriptClass();
        // A worker made here goes with the scope: a later test (the web request module's) makes
        // and stops its own and must find none left.
        if (!HasBackgroundWorker())
        {
            CreateBackgroundWorker();
            ownsWorker = true;
        }
        GetBackgroundWorker().RunMainThreadCallbacks();
        s_Updates = 0;
        store.Register(registry);
        store.Register(registry); // once only
    }
    ~StoreScope()
    {
        store.Unregister(registry);
        registry->Release();
        if (ownsWorker && HasBackgroundWorker())
        {
            GetBackgroundWorker().RunMainThreadCallbacks();
            DestroyBackgroundWorker();
        }
    }
    bool ownsWorker = false;
    // Dispatches the text, then runs the main thread's queue; answers the notifications.
    int Apply(const char* json)
    {
        registry->Dispatch(core::string(json));
        const int before = s_Updates;
        GetBackgroundWorker().RunMainThreadCallbacks();
        return s_Updates - before;
    }
};
} // namespace remotesettingstest

using namespace remotesettingstest;

TEST(RemoteSettings, APrefsSectionGivesEachMemberItsKindAndOneNotification)
{
    StoreScope scope;
    EXPECT_EQ(scope.registry->HandlerCount(core::string("prefs")), 1);
    EXPECT_EQ(scope.Apply(R"({"prefs":{"a":1,"b":2.5,"c":true,"d":"x","big":3000000000,"n":null,"a":7}})"), 1);
    const RemoteSettingsStore::Values values = scope.store.GetValues();
    ASSERT_EQ(values.size(), 6u);
    const RemoteSettingValue& a = values.at(core::string("a"));
    EXPECT_EQ(a.kind, RemoteSettingValue::kInteger);
    EXPECT_EQ(a.integer, 1); // a later duplicate does not replace the first
    EXPECT_EQ(values.at(core::string("b")).kind, RemoteSettingValue::kFloat);
    EXPECT_DOUBLE_EQ(values.at(core::string("b")).floating, 2.5);
    EXPECT_EQ(values.at(core::string("c")).kind, RemoteSettingValue::kBool);
    EXPECT_TRUE(values.at(core::string("c")).boolean);
    EXPECT_EQ(values.at(core::string("d")).kind, RemoteSettingValue::kString);
    EXPECT_STREQ(values.at(core::string("d")).text.c_str(), "x");
    EXPECT_EQ(values.at(core::string("big")).kind, RemoteSettingValue::kFloat);
    EXPECT_DOUBLE_EQ(values.at(core::string("big")).floating, 3000000000.0);
    EXPECT_EQ(values.at(core::string("n")).kind, RemoteSettingValue::kNone);
}

TEST(RemoteSettings, AnEmptySectionEmptiesTheStoreAndOthersLeaveItAlone)
{
    StoreScope scope;
    ASSERT_EQ(scope.Apply(R"({"prefs":{"a":1}})"), 1);
    // No section, or one that is not an object: the values stay and nobody is told.
    EXPECT_EQ(scope.Apply(R"({"connect":{"enabled":true}})"), 0);
    EXPECT_EQ(scope.Apply(R"({"prefs":[1,2]})"), 0);
    EXPECT_EQ(scope.store.GetValues().size(), 1u);
    EXPECT_EQ(scope.Apply(R"({"prefs":{}})"), 1);
    EXPECT_TRUE(scope.store.GetValues().empty());
}

TEST(RemoteSettings, AConfigurationThatIsRefusedKeepsTheLastGoodOne)
{
    StoreScope scope;
    ASSERT_EQ(scope.Apply(R"({"prefs":{"a":1}})"), 1);
    // Each shape would otherwise replace the store with {"b":2}; the download is read on the cloud
    // worker thread, so the refusal must not need a main thread's stack.
    for (const HostileJsonShape& shape : HostileJsonShapes(R"({"prefs":{"b":2}})"))
    {
        SCOPED_TRACE(shape.name);
        LogCapture log;
        bool dispatched = true;
        RunOnSmallStack([&] { dispatched = scope.registry->Dispatch(core::string(shape.text.data(), shape.text.size())); });
        EXPECT_FALSE(dispatched);
        EXPECT_TRUE(log.Contains("Remote config: ")) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        GetBackgroundWorker().RunMainThreadCallbacks();
        const RemoteSettingsStore::Values values = scope.store.GetValues();
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.at(core::string("a")).integer, 1);
    }
}
