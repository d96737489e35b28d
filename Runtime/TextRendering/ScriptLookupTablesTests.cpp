// The three script lookup tables: built on first use, rebuilt with fresh handles for every script
// domain, optional text classes silent, required rows logging their lookup, and the canvas's
// script call reaching Canvas.SendWillRenderCanvases.
#include "Runtime/TextRendering/ScriptLookupTables.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace scriptlookuptablestests
{
int s_WillRenderCalls = 0;

void NewScriptDomain()
{
    GetScriptingClassCallbackLists().clear.Invoke();
    GetScriptingClassCallbackLists().build.Invoke();
}
} // namespace scriptlookuptablestests

using namespace scriptlookuptablestests;

TEST(ScriptLookupTables, TheCanvasMethodIsFoundAgainInEachNewScriptDomain)
{
    scripthosttest::ScriptHostScope host;
    LogCapture log;
    ScriptClass* canvas = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "Canvas", nullptr, 24);
    NewScriptDomain();
    const CanvasScriptMethods& before = GetCanvasScriptMethods();
    if (ScriptClassGetMethod(canvas, "SendWillRenderCanvases", 0) == nullptr)
    {
        EXPECT_EQ(nullptr, before.sendWillRenderCanvases);
        EXPECT_TRUE(log.Contains("Unable to find method SendWillRenderCanvases in [OrvexEngine.dll]OrvexEngine.Canvas"));
        CallSendWillRenderCanvases(); // nothing to call, and no crash
        ScriptAddMethod(canvas, "SendWillRenderCanvases", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic,
                        [](void*, void**) {
                            ++s_WillRenderCalls;
                            return ScriptRef<ScriptObject>();
                        });
    }
    // The method the script side declares in the new domain is the one the table holds.
    NewScriptDomain();
    ScriptMethod* method = ScriptClassGetMethod(canvas, "SendWillRenderCanvases", 0);
    EXPECT_EQ(method, GetCanvasScriptMethods().sendWillRenderCanvases);
    const int calls = s_WillRenderCalls;
    CallSendWillRenderCanvases();
    EXPECT_EQ(calls + 1, s_WillRenderCalls);
}

TEST(ScriptLookupTables, OptionalTextClassesAreSilentAndRequiredGUIRowsLogTheirLookup)
{
    scripthosttest::ScriptHostScope host;
    LogCapture log;
    ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "UIVertex", 76);
    NewScriptDomain();
    const TextModuleScriptClasses& text = GetTextModuleScriptClasses();
    EXPECT_EQ(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "UIVertex"), text.uiVertex);
    EXPECT_NE(nullptr, text.uiVertex);
    EXPECT_FALSE(log.Contains("UILineInfo")) << "an optional class logs nothing";
    if (ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "GUISkin") == nullptr)
    {
        const GUIScriptClasses& gui = GetGUIScriptClasses();
        EXPECT_EQ(nullptr, gui.guiSkin);
        EXPECT_TRUE(log.Contains("Unable to find type [OrvexEngine.dll]OrvexEngine.GUISkin"));
        EXPECT_TRUE(log.Contains("Unable to find type [OrvexEngine.dll]OrvexEngine.SliderState"));
    }
}
