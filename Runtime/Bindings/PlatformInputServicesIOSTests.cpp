// The bindings' screen, touch, display and keyboard calls over this platform's screen manager,
// touch store and a recording stand-in for the shell, called by name as scripts call them.
#include "Runtime/Bindings/PlatformInputServicesIOS.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"

#include <cstring>
#include <string>
#include <vector>

using namespace bindingstest;

namespace platforminputservicestests
{
// What the stand-in shell was asked.
struct ShellRecord
{
    // Kept in call order, so tests can check both what reached the shell and when.
    std::vector<std::string> calls;
    std::string text = "typed";
    bool active = false;
    bool idleTimerDisabled = false;
};
ShellRecord& Shell()
{
    static ShellRecord record;
    return record;
}

ShellInputFunctions RecordingShell()
{
    ShellInputFunctions f;
    f.keyboard.setParams = [](unsigned type, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder) {
        // The numbers are joined without separators: type 4 with flags 1, 0, 1, 0, text abc and
        // placeholder name is recorded as "params 41010 abc/name".
        Shell().calls.push_back("params " + std::to_string(type) + std::to_string(autocorrection) + std::to_string(multiline) +
                                std::to_string(secure) + std::to_string(alert) + " " + text + "/" + placeholder);
    };
    // Showing and hiding also switch the active flag, so the script's active property follows what
    // the shell was told.
    f.keyboard.show = [] { Shell().calls.push_back("show"); Shell().active = true; };
    f.keyboard.hide = [] { Shell().calls.push_back("hide"); Shell().active = false; };
    f.keyboard.setText = [](const char* text) { Shell().text = text; };
    f.keyboard.getText = [] { return Shell().text; };
    f.keyboard.isActive = [] { return Shell().active; };
    f.keyboard.exists = [] { return true; };
    f.keyboard.getSelection = [](int* location, int* length) { *location = 2; *length = 3; };
    // A display's sizes are taken from the display object itself: two ints.
    f.displaySystemSize = [](void* display, int* width, int* height) {
        *width = static_cast<int*>(display)[0];
        *height = static_cast<int*>(display)[1];
    };
    // Halving the sizes makes the two display queries give different answers, so a mix-up between
    // them would show.
    f.displayRenderingSize = [](void* display, int* width, int* height) {
        *width = static_cast<int*>(display)[0] / 2;
        *height = static_cast<int*>(display)[1] / 2;
    };
    return f;
}

struct PlatformScope
{
    BindingsScope host;
    // Member initialisers run before the constructor's body, so this copy holds the table as it
    // was before the installation below replaces it.
    PlatformInputServices saved = GetPlatformInputServices();

    PlatformScope()
    {
        // The record is shared by all tests, so calls left by an earlier one are dropped first.
        Shell() = ShellRecord();
        ResetScreenStateForTests();
        CreateScreenManager();
        ScreenShellServices screen;
        screen.screenDPI = [] { return 326.0f; };
        screen.setIdleTimerDisabled = [](bool disabled) { Shell().idleTimerDisabled = disabled; };
        SetScreenShellServices(screen);
        ResetTouchInputForTests();
        TouchInputServices touch;
        touch.screenWidth = [] { return 200; };
        touch.screenHeight = [] { return 100; };
        SetTouchInputServices(touch);
        InstallPlatformInputServices(RecordingShell());
    }
    ~PlatformScope()
    {
        // The bindings' table is put back first, while the services behind the installed one still
        // exist; then the touch and screen state is cleared for the next test.
        SetPlatformInputServices(saved);
        SetTouchInputServices(TouchInputServices());
        ResetTouchInputForTests();
        SetScreenShellServices(ScreenShellServices());
        ResetScreenStateForTests();
    }
};
} // namespace platforminputservicestests

using namespace platforminputservicestests;

TEST(PlatformInputServices, ScreenCallsReadAndRequestThroughTheScreenManager)
{
    PlatformScope scope;
    // The state is written directly, so the getters are checked against known values without a
    // real screen.
    ScreenStateIPhone& state = GetScreenStateIPhone();
    state.screenWidth = 1136;
    state.screenHeight = 640;
    state.orientation = kLandscapeLeft;
    EXPECT_EQ(1136, Resolve<int32_t()>("OrvexEngine.Screen::get_width()")());
    EXPECT_EQ(640, Resolve<int32_t()>("OrvexEngine.Screen::get_height()")());
    EXPECT_EQ(326.0f, Resolve<float()>("OrvexEngine.Screen::get_dpi()")());
    EXPECT_EQ(int32_t(kLandscapeLeft), Resolve<int32_t()>("OrvexEngine.Screen::get_orientation()")());

    auto setOrientation = Resolve<void(int32_t)>("OrvexEngine.Screen::set_orientation(OrvexEngine.ScreenOrientation)");
    struct Case { int32_t orientation; bool autoRotation; };
    // Automatic rotation sits between two fixed orientations, so the last case also proves that
    // its flag is taken back.
    for (const Case& c : { Case{ kPortrait, false }, Case{ kAutoRotation, true }, Case{ kLandscapeRight, false } })
    {
        SCOPED_TRACE(c.orientation);
        // Without clearing, the change flag from the previous round would satisfy the check even
        // if this call did nothing.
        EngineClearOrientationRequest();
        setOrientation(c.orientation);
        EXPECT_TRUE(EngineOrientationChangeRequested());
        EXPECT_EQ(c.orientation, EngineRequestedOrientation());
        EXPECT_EQ(c.autoRotation, EngineAutoRotationRequested());
    }

    auto sleep = Resolve<void(int32_t)>("OrvexEngine.Screen::set_sleepTimeout(System.Int32)");
    struct SleepCase { int32_t timeout; bool disabled; };
    // A timeout of -1 disables the idle timer, while 30 and 0 enable it. The second -1 shows that
    // it can be disabled again after being enabled.
    for (const SleepCase& c : { SleepCase{ -1, true }, SleepCase{ 30, false }, SleepCase{ -1, true }, SleepCase{ 0, false } })
    {
        SCOPED_TRACE(c.timeout);
        sleep(c.timeout);
        EXPECT_EQ(c.disabled, IsIdleTimerDisabled());
        // The engine's flag and the shell's must agree, since the setter has to update one and
        // inform the other.
        EXPECT_EQ(c.disabled, Shell().idleTimerDisabled);
    }
}

TEST(PlatformInputServices, DisplaySizesComeFromTheShellsDisplayObject)
{
    PlatformScope scope;
    int display[2] = { 2048, 1536 };
    auto system = Resolve<void(void*, int32_t*, int32_t*)>("OrvexEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
    auto rendering = Resolve<void(void*, int32_t*, int32_t*)>("OrvexEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
    int32_t w = 0, h = 0;
    system(display, &w, &h);
    EXPECT_EQ(2048, w);
    EXPECT_EQ(1536, h);
    rendering(display, &w, &h);
    EXPECT_EQ(1024, w);
    EXPECT_EQ(768, h);
}

TEST(PlatformInputServices, TouchesAreTheTouchStoresSnapshot)
{
    PlatformScope scope;
    // Only the addresses matter: each one identifies a touch, and the same addresses form the list
    // of all current touches below.
    static int identities[2];
    PlatformTouch touches[2];
    for (int i = 0; i < 2; ++i)
    {
        touches[i].identity = &identities[i];
        touches[i].phase = kTouchBegan;
        touches[i].timestamp = 1.0;
        touches[i].location[0] = touches[i].previousLocation[0] = 10.0f + 20.0f * float(i);
        touches[i].location[1] = touches[i].previousLocation[1] = 5.0f;
        touches[i].viewSize[0] = 100;
        touches[i].viewSize[1] = 50;
        touches[i].tapCount = 1 + i;
    }
    const void* all[2] = { &identities[0], &identities[1] };
    ProcessTouchSet(touches, 2, all, 2);
    // The touches are handed to the frame here, before the script calls ask for them.
    ProcessTouchesForFrame();

    ASSERT_EQ(2, Resolve<int32_t()>("OrvexEngine.Input::get_touchCount()")());
    auto getTouch = Resolve<void(int32_t, void*)>("OrvexEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,OrvexEngine.Touch&)");
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        Touch stored;
        ASSERT_TRUE(GetTouchSnapshot(i, stored));
        unsigned char seen[sizeof(Touch)];
        // The filler makes any byte the call fails to write show up in the comparison of the whole
        // record.
        std::memset(seen, 0xCD, sizeof(seen));
        getTouch(i, seen);
        // The expected bytes are the store's own snapshot, so the check holds whatever coordinates
        // the store derives from the view.
        EXPECT_EQ(0, std::memcmp(&stored, seen, sizeof(Touch)));
        EXPECT_EQ(kTouchBegan, stored.phase);
    }
    // With two touches the valid indices are 0 and 1, so 2 is the first one refused, and the
    // refusal reaches the script as an exception.
    EXPECT_EQ(std::string("Index out of bounds."), Catch([&] {
                  Touch t;
                  getTouch(2, &t);
              }).message);
}

TEST(PlatformInputServices, AScriptKeyboardShowsAtTheNextFrameAndTalksToTheShell)
{
    PlatformScope scope;
    auto construct = Resolve<void(ScriptObject*, const void*, ScriptString*, ScriptString*)>(
        "OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    auto text = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::get_text()");
    auto setText = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.TouchScreenKeyboard::set_text(System.String)");
    auto active = Resolve<int32_t(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::get_active()");
    auto setActive = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.TouchScreenKeyboard::set_active(System.Boolean)");
    auto selection = Resolve<void(int32_t*, int32_t*)>("OrvexEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::Destroy()");

    ScriptRef<ScriptObject> keyboard = ScriptObjectNew(EngineClass("TouchScreenKeyboard"));
    // Five 32-bit values in the order keyboard type, autocorrection, multiline, secure, alert,
    // with the flags as whole integers, not bytes.
    const int32_t arguments[5] = { 4, 1, 0, 1, 0 };
    // The temporary strings live until the end of this statement, which covers the call.
    construct(keyboard.Get(), arguments, ScriptStringNew("abc").Get(), ScriptStringNew("name").Get());
    // Construction passes the parameters on at once, but no "show" has been recorded yet.
    EXPECT_EQ((std::vector<std::string>{ "params 41010 abc/name" }), Shell().calls);
    // The script keyboard owns the engine-side keyboard object, which keeps the initial text
    // and the values it was made with.
    const auto* engineKeyboard = static_cast<const OnScreenKeyboard*>(GetNativePointerField(keyboard.Get()));
    ASSERT_NE(engineKeyboard, nullptr);
    EXPECT_STREQ(engineKeyboard->text.c_str(), "abc");
    EXPECT_EQ(engineKeyboard->keyboardType, 4);
    EXPECT_TRUE(engineKeyboard->autocorrection);
    EXPECT_FALSE(engineKeyboard->multiline);
    EXPECT_TRUE(engineKeyboard->secure);
    EXPECT_FALSE(engineKeyboard->alert);
    // Not inside the script call: at the next frame, once.
    ShowRequestedKeyboard();
    // The first call used up the request, so this one must not add a second "show".
    ShowRequestedKeyboard();
    EXPECT_EQ((std::vector<std::string>{ "params 41010 abc/name", "show" }), Shell().calls);
    EXPECT_EQ(1, active(keyboard.Get()));

    setText(keyboard.Get(), ScriptStringNew("changed").Get());
    // The text makes a round trip through the shell's record, replacing the "typed" it started
    // with.
    EXPECT_EQ("changed", AdoptString(text(keyboard.Get())));
    int32_t start = 0, length = 0;
    selection(&start, &length);
    EXPECT_EQ(2, start);
    EXPECT_EQ(3, length);
    setActive(keyboard.Get(), 0);
    EXPECT_EQ(0, active(keyboard.Get()));
    EXPECT_EQ("hide", Shell().calls.back());
    destroy(keyboard.Get());
    // The managed object outlives its engine-side keyboard, so its pointer must be cleared.
    EXPECT_EQ(GetNativePointerField(keyboard.Get()), nullptr);
    // The shell's record still holds "changed", so the empty answer shows that a destroyed
    // keyboard no longer reads the shell's text.
    EXPECT_EQ("", AdoptString(text(keyboard.Get())));
}
