// The script keyboard through the bridge to a recording shell keyboard: parameters pass at
// construction, the keyboard shows once at the next frame's start, and the state reads back.
#include "artifacts/generated/common/runtime/BindingsTestSupport.h"
#include "artifacts/generated/common/runtime/KeyboardBridgeServices.h"
#include "artifacts/generated/common/runtime/PlatformInputServices.h"
#include "Runtime/Platform/iOS/KeyboardBridge.h"

namespace keyboardbridgeservicestest
{
using namespace bindingstest;

// Shared with the shell callbacks, which capture nothing and so can reach only static state. The
// order of entries is what the test checks.
std::vector<std::string> s_Calls;
std::string s_Text;

TEST(KeyboardBridgeServices, TheScriptKeyboardShowsOnceAtTheNextFrame)
{
    BindingsScope host;
    // Taken before the install below, so that the end of the test can put the earlier table back.
    const PlatformInputServices saved = GetPlatformInputServices();
    s_Calls.clear();
    KeyboardShellServices shell;
    shell.setParams = [](unsigned type, int, int multiline, int, int, const char* text, const char* placeholder) {
        s_Calls.push_back("params " + std::to_string(type) + " " + std::to_string(multiline) + " " + text + "|" + placeholder);
        // Keeps the latest text only, so after both constructions getText answers "two".
        s_Text = text;
    };
    shell.show = [] { s_Calls.push_back("show"); };
    shell.getText = [] { return s_Text; };
    // Active means that the last recorded call was "show", so passing new parameters alone reads
    // as inactive.
    shell.isActive = [] { return !s_Calls.empty() && s_Calls.back() == "show"; };
    SetKeyboardShellServices(shell);
    // Clears a show request that may be left from before, which would otherwise add to the count
    // of shows.
    SetKeyboardShowRequest(false);
    InstallKeyboardBridgeInputServices();

    auto construct = Resolve<void(ScriptObject*, const void*, ScriptString*, ScriptString*)>(
        "OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    auto text = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::get_text()");
    auto active = Resolve<int32_t(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::get_active()");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::Destroy()");
    ScriptRef<ScriptObject> a = ScriptObjectNew(EngineClass("TouchScreenKeyboard"));
    ScriptRef<ScriptObject> b = ScriptObjectNew(EngineClass("TouchScreenKeyboard"));
    // The first value arrives as the keyboard type: 2 here and 5 below, as the expected "params"
    // entries show.
    const int32_t first[5] = { 2, 0, 0, 0, 0 };
    const int32_t second[5] = { 5, 1, 1, 0, 0 };
    construct(a.Get(), first, ScriptStringNew("one").Get(), nullptr);
    construct(b.Get(), second, ScriptStringNew("two").Get(), ScriptStringNew("hint").Get());
    // Construction has passed the parameters but nothing is shown yet, as the last call is still
    // "params".
    EXPECT_EQ(0, active(b.Get()));
    EngineShowRequestedKeyboard();
    // The second call stands for a further frame and must record nothing, because the first one
    // used up the request. Two constructions therefore give one "show".
    EngineShowRequestedKeyboard();
    // The null placeholder of the first keyboard reaches the shell as empty text, hence nothing
    // after the bar in "one|".
    EXPECT_EQ(s_Calls, (std::vector<std::string>{ "params 2 0 one|", "params 5 1 two|hint", "show" }));
    EXPECT_EQ(1, active(b.Get()));
    EXPECT_EQ("two", AdoptString(text(b.Get())));
    destroy(a.Get());
    destroy(b.Get());

    // The callbacks are replaced by an empty set and the saved table returns, so later tests do
    // not record into this one's state.
    SetKeyboardShellServices(KeyboardShellServices());
    SetPlatformInputServices(saved);
}
} // namespace keyboardbridgeservicestest
