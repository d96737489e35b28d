#include "Runtime/Mono/ScriptingBridge.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace scripthosttest;

TEST(ScriptingBridge, WrappersAreCachedAndMadeAgainOnceReleased)
{
    ScriptHostScope host;
    Object* manager = &host.Manager();
    ScriptObject* first = GetOrCreateScriptingWrapper(manager);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(GetEngineScriptClassTable().Object, first->m_Class) << "the nearest type with a managed class";
    EXPECT_EQ(manager, GetNativeObjectOfWrapper(first));
    EXPECT_EQ(first, GetOrCreateScriptingWrapper(manager));
    ScriptRef<ScriptObject> kept(first);
    manager->SetCachedScriptObject(nullptr);
    EXPECT_EQ(nullptr, GetNativeObjectOfWrapper(kept.Get())) << "detached";
    ScriptObject* second = GetOrCreateScriptingWrapper(manager);
    EXPECT_NE(nullptr, second);
    EXPECT_NE(first, second);
    // A behaviour's managed object is made by the behaviour only.
    MonoBehaviour* unbound = host.Add(Classes().plain);
    unbound->SetCachedScriptObject(nullptr);
    EXPECT_EQ(nullptr, GetOrCreateScriptingWrapper(unbound));
    EXPECT_EQ(0, GetInstanceIDOfWrapper(kept.Get()));
}

TEST(ScriptingBridge, CheckedCallsNeedEveryArgumentAndExceptionsAreLoggedOnce)
{
    ScriptHostScope host;
    static int s_Calls = 0;
    ScriptClass* klass = ScriptRegisterClass(Classes().image, "Bridge", "Callee", nullptr, 16);
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptMethod* twoArgs = ScriptAddMethod(klass, "Two", { ScriptTypeOf(c.int32), ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass),
                                            kScriptMethodStatic, [](void*, void**) {
                                                ++s_Calls;
                                                return ScriptRef<ScriptObject>();
                                            });
    ScriptMethod* thrower = ScriptAddMethod(klass, "Throw", {}, ScriptTypeOf(c.voidClass), kScriptMethodStatic,
                                            [](void*, void**) -> ScriptRef<ScriptObject> { RaiseInvalidOperationException("boom %d", 7); });
    s_Calls = 0;
    ScriptMethodCall partial(twoArgs);
    partial.AddInt(1);
    EXPECT_FALSE(partial.InvokeChecked());
    EXPECT_EQ(0, s_Calls);
    partial.AddInt(2);
    partial.InvokeChecked();
    EXPECT_EQ(1, s_Calls);

    LogCapture log;
    ScriptMethodCall call(thrower);
    call.SetInstanceID(42);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    ASSERT_TRUE(exception);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kLogTypeException, log.Entries()[0].type);
    EXPECT_EQ(42, log.Entries()[0].instanceID);
    EXPECT_EQ("InvalidOperationException: boom 7", log.Entries()[0].message);
    call.SetLogException(false);
    call.Invoke(&exception);
    EXPECT_EQ(1u, log.Entries().size());
}

TEST(ScriptingBridge, RaisedMessagesAreCutToTheBuffer)
{
    const std::string longText(6000, 'x');
    try
    {
        RaiseArgumentException("%s", longText.c_str());
    }
    catch (const ScriptExceptionError& error)
    {
        EXPECT_EQ(size_t(kScriptExceptionMessageBufferSize - 1), ScriptStringToUtf8(error.GetException()->m_Message.Get()).size());
        EXPECT_EQ("ArgumentException", error.GetException()->m_Class->name);
        return;
    }
    ADD_FAILURE() << "nothing raised";
}

TEST(ScriptingBridge, StringsConvertAndNullIsEmpty)
{
    EXPECT_TRUE(ScriptingStringToCore(nullptr).empty());
    struct Case { const char* text; };
    const Case cases[] = { { "" }, { "plain" }, { "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::string(c.text), ScriptingStringToCore(NewScriptingString(c.text).Get()));
    }
    EXPECT_EQ(core::string("pla"), ScriptingStringToCore(NewScriptingStringWithLength("plain", 3).Get()));
}
