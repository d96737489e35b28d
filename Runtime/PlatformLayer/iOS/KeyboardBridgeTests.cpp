// The on-screen keyboard bridge over a recording shell keyboard: the deferred show, the
// forwarded state and the neutral answers without a keyboard.
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace keyboardbridgetest
{
// Stands in for the shell: calls logs parameter hand-overs, shows and hides in order, while the
// other fields answer the bridge's queries.
struct ShellKeyboard
{
    std::vector<std::string> calls;
    std::string text;
    bool active = false;
    bool exists = true;
};
ShellKeyboard& Shell()
{
    static ShellKeyboard k;
    return k;
}

// The table holds plain function pointers, and only lambdas without captures convert to those, so
// they reach their state through the static Shell(). isDone, wasCanceled and setInputHidden stay
// null.
KeyboardShellServices Recording()
{
    KeyboardShellServices s;
    s.setParams = [](unsigned type, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder) {
        // The four flags are written as adjacent digits: type 1 with autocorrection alone, text
        // "one" and placeholder "name" gives "params(1,1000,one,name)".
        Shell().calls.push_back("params(" + std::to_string(type) + "," + std::to_string(autocorrection) + std::to_string(multiline) +
                                std::to_string(secure) + std::to_string(alert) + "," + text + "," + placeholder + ")");
        Shell().text = text;
    };
    s.show = [] {
        Shell().calls.push_back("show");
        Shell().active = true;
    };
    s.hide = [] {
        Shell().calls.push_back("hide");
        Shell().active = false;
    };
    s.getText = [] { return Shell().text; };
    s.setText = [](const char* text) { Shell().text = text; };
    s.isActive = [] { return Shell().active; };
    s.exists = [] { return Shell().exists; };
    s.getSelection = [](int* location, int* length) {
        *location = 2;
        *length = 3;
    };
    return s;
}

class KeyboardBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder, the service table and the show flag are process-wide, so each test starts
        // by resetting them.
        Shell() = ShellKeyboard();
        SetKeyboardShellServices(Recording());
        SetKeyboardShowRequest(false);
    }
    // Leaves an empty table behind, so that later tests in the same process do not reach this
    // recorder.
    void TearDown() override
    {
        SetKeyboardShellServices(KeyboardShellServices());
        SetKeyboardShowRequest(false);
    }
};

// The shell has a single parameter set, so the second creation overwrites the first, and two
// requests merge into one flag.
TEST_F(KeyboardBridge, TwoKeyboardsInOneFrameShowOnceWithTheSecondsParameters)
{
    OnScreenKeyboard* first = CreateOnScreenKeyboard("one", 1, true, false, false, false, "name");
    OnScreenKeyboard* second = CreateOnScreenKeyboard("two", 4, false, true, true, true, nullptr);
    // The null placeholder of the second keyboard arrives as an empty string, hence nothing after
    // the last comma.
    EXPECT_EQ(Shell().calls, (std::vector<std::string>{ "params(1,1000,one,name)", "params(4,0111,two,)" }));
    EXPECT_FALSE(Shell().active); // nothing shows inside the script call
    EngineShowRequestedKeyboard();
    EngineShowRequestedKeyboard(); // the request was consumed
    EXPECT_EQ(Shell().calls.back(), "show");
    EXPECT_EQ(std::count(Shell().calls.begin(), Shell().calls.end(), "show"), 1);
    EXPECT_EQ(GetOnScreenKeyboardText(), "two");
    EXPECT_EQ(second->keyboardType, 4);
    DestroyOnScreenKeyboard(first);
    DestroyOnScreenKeyboard(second);
}

// Hiding goes straight to the shell and does not touch the flag, so the next frame still shows the
// keyboard.
TEST_F(KeyboardBridge, HidingBeforeTheFrameKeepsThePendingShow)
{
    OnScreenKeyboard* k = CreateOnScreenKeyboard("", 0, false, false, false, false, "");
    SetOnScreenKeyboardActive(false);
    EXPECT_TRUE(IsKeyboardShowRequested());
    ShowRequestedKeyboard();
    EXPECT_TRUE(OnScreenKeyboardIsActive());
    SetOnScreenKeyboardText("typed");
    EXPECT_EQ(GetOnScreenKeyboardText(), "typed");
    // Starting from -1 proves that both values are written, first with the shell's 2 and 3, then
    // with zeros once exists answers false.
    int32_t start = -1, length = -1;
    GetOnScreenKeyboardSelection(start, length);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 3);
    Shell().exists = false;
    GetOnScreenKeyboardSelection(start, length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    HideOnScreenKeyboard();
    EXPECT_FALSE(OnScreenKeyboardIsActive());
    DestroyOnScreenKeyboard(k);
}

// Replaces the recorder with an empty table; creation must still work, with null texts read as
// empty, and the show calls must pass without effect.
TEST_F(KeyboardBridge, WithoutAShellKeyboardEveryQueryIsNeutral)
{
    SetKeyboardShellServices(KeyboardShellServices());
    OnScreenKeyboard* k = CreateOnScreenKeyboard(nullptr, 0, false, false, false, false, nullptr);
    EXPECT_EQ(k->text, "");
    ShowRequestedKeyboard();
    SetOnScreenKeyboardActive(true);
    EXPECT_FALSE(OnScreenKeyboardIsActive());
    EXPECT_FALSE(OnScreenKeyboardIsDone());
    EXPECT_FALSE(OnScreenKeyboardWasCancelled());
    EXPECT_FALSE(OnScreenKeyboardCanGetSelection());
    EXPECT_EQ(GetOnScreenKeyboardText(), "");
    DestroyOnScreenKeyboard(k);
}
} // namespace keyboardbridgetest
