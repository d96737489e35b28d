// Input, time, screen and keyboard calls.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/PlayerLoop/InputManager.h"

#include <cstring>

using namespace bindingstest;

namespace inputbindingstests
{
// An input manager in its slot for one test.
class InputScope
{
public:
    InputScope() : m_Input(kMemDefault)
    {
        // Brought to its defaults before it enters the slot, so the code under test never sees it
        // half set up.
        m_Input.ResetToDefaults();
        m_Saved = GetGameManager(kInputManagerSlot);
        SetGameManager(kInputManagerSlot, &m_Input);
    }
    // The slot is restored before m_Input is destroyed, because a destructor's body runs ahead of
    // its members; the slot would otherwise point at a dead manager.
    ~InputScope() { SetGameManager(kInputManagerSlot, m_Saved); }
    InputManager& Input() { return m_Input; }

private:
    InputManager m_Input;
    // The manager that was in the slot, only remembered and not owned.
    Object* m_Saved;
};

// One signature for all the checked calls, so that a single table can hold them.
typedef int32_t IntCall(int32_t);
} // namespace inputbindingstests

using namespace inputbindingstests;

TEST(InputBindings, KeyCodesAndMouseButtonsAreCheckedBeforeTheStateIsRead)
{
    BindingsScope host;
    // Declared after the host and so destroyed before it, while the host's state is still there.
    InputScope scope;
    scope.Input().SetKeyState(97, true);
    scope.Input().SetKeyState(323, true); // mouse button 0
    auto getKey = Resolve<IntCall>("OrvexEngine.Input::GetKeyInt(OrvexEngine.KeyCode)");
    auto getKeyDown = Resolve<IntCall>("OrvexEngine.Input::GetKeyDownInt(OrvexEngine.KeyCode)");
    auto mouse = Resolve<IntCall>("OrvexEngine.Input::GetMouseButton(System.Int32)");
    auto mouseUp = Resolve<IntCall>("OrvexEngine.Input::GetMouseButtonUp(System.Int32)");

    // A null text in raises means that the call must return result; otherwise result is not looked
    // at.
    struct Case { IntCall* call; int32_t argument; int32_t result; const char* raises; };
    // The limits are tested from both sides: 569 is the last accepted key and 570 the first
    // refused, 6 the last mouse button and 7 the first refused.
    const Case cases[] = {
        { getKey, 97, 1, nullptr },
        { getKeyDown, 97, 1, nullptr },
        { getKey, 98, 0, nullptr },
        { getKey, 0, 0, nullptr },  // no key: false, no exception
        { getKey, 569, 0, nullptr },
        { getKey, 570, 0, "Invalid KeyCode enum." },
        { getKey, -1, 0, "Invalid KeyCode enum." },
        { getKeyDown, 570, 0, "Invalid KeyCode enum." },
        { mouse, 0, 1, nullptr },
        { mouse, 6, 0, nullptr },
        { mouse, 7, 0, "Invalid mouse button index." },
        { mouse, -1, 0, "Invalid mouse button index." },
        { mouseUp, 0, 0, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // Starts at -1, which no call here answers, so a result that was never stored cannot pass
        // for 0 or 1.
        int32_t result = -1;
        const Raised r = Catch([&] { result = c.call(c.argument); });
        if (c.raises != nullptr)
        {
            EXPECT_EQ("System.ArgumentException", r.className);
            EXPECT_EQ(c.raises, r.message);
        }
        else
        {
            EXPECT_FALSE(r.raised);
            EXPECT_EQ(c.result, result);
        }
    }
    // Closes the frame in which the button went down, so that the release below falls into a frame
    // of its own.
    scope.Input().EndFrame();
    scope.Input().SetKeyState(323, false);
    EXPECT_EQ(1, mouseUp(0)); // in the frame it was released only
    scope.Input().EndFrame();
    // The release is gone once its frame has ended.
    EXPECT_EQ(0, mouseUp(0));
}

TEST(InputBindings, AxesPointerAndPlatformValues)
{
    BindingsScope host;
    InputScope scope;
    auto axis = Resolve<float(ScriptString*)>("OrvexEngine.Input::GetAxis(System.String)");
    auto present = Resolve<int32_t()>("OrvexEngine.Input::get_mousePresent()");
    auto touchSupported = Resolve<int32_t()>("OrvexEngine.Input::get_touchSupported()");
    auto position = Resolve<void(Vector3f*)>("OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)");
    // An unknown axis name reads as 0 and raises nothing.
    EXPECT_EQ(0.0f, axis(ScriptStringNew("NoSuchAxis").Get()));
    EXPECT_EQ(0, present());
    EXPECT_EQ(1, touchSupported());
    scope.Input().SetPointerPosition(10.0f, 20.0f);
    // Starts at ones, so that the 0 expected in z proves it was written.
    Vector3f p(1.0f, 1.0f, 1.0f);
    position(&p);
    EXPECT_EQ(10.0f, p.x);
    EXPECT_EQ(20.0f, p.y);
    EXPECT_EQ(0.0f, p.z);
}

TEST(InputBindings, TouchesAreBoundsCheckedAndCopied)
{
    BindingsScope host;
    PlatformInputServices services;
    // Two touches are reported but only index 0 is delivered. Index 1 therefore passes the bounds
    // check and reaches the refusal behind it.
    services.touchCount = [] { return 2; };
    services.getTouch = [](int32_t index, void* out) {
        if (index == 1)
            return false; // the store refuses it
        std::memset(out, 0xAB, kScriptTouchSize);
        return true;
    };
    // Held as a copy: a reference would name the very object that the next line overwrites.
    const PlatformInputServices saved = GetPlatformInputServices();
    SetPlatformInputServices(services);
    auto getTouch = Resolve<void(int32_t, void*)>("OrvexEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,OrvexEngine.Touch&)");
    // Four bytes more than a touch needs. After the call the last byte inside must be 0xAB and the
    // first one beyond must still be 0.
    unsigned char touch[kScriptTouchSize + 4] = {};
    getTouch(0, touch);
    EXPECT_EQ(0xAB, touch[kScriptTouchSize - 1]);
    EXPECT_EQ(0, touch[kScriptTouchSize]);
    struct Case { int32_t index; const char* className; const char* message; };
    // Index 2 equals the count and is the first one out of range; index 1 is in range and fails
    // later, with another exception class.
    const Case cases[] = {
        { 2, "System.ArgumentException", "Index out of bounds." },
        { -1, "System.ArgumentException", "Index out of bounds." },
        { 1, "OrvexEngine.OrvexException", "Internal error." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const Raised r = Catch([&] { getTouch(c.index, touch); });
        EXPECT_EQ(c.className, r.className);
        EXPECT_EQ(c.message, r.message);
    }
    SetPlatformInputServices(saved);
}

TEST(TimeBindings, TimeScaleRefusesValuesOutOfRange)
{
    BindingsScope host;
    auto set = Resolve<void(float)>("OrvexEngine.Time::set_timeScale(System.Single)");
    auto get = Resolve<float()>("OrvexEngine.Time::get_timeScale()");
    auto frames = Resolve<int32_t()>("OrvexEngine.Time::get_frameCount()");
    set(2.0f);
    // Opened after the valid value was set, ahead of the one that is refused.
    LogCapture log;
    set(101.0f);
    EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100."));
    // The refused 101 is logged, not raised, and leaves the earlier 2 in place.
    EXPECT_EQ(2.0f, get());
    set(0.0f);
    // The lower limit itself is accepted.
    EXPECT_EQ(0.0f, get());
    EXPECT_EQ(GetTimeManager().GetFrameCount(), frames());
    set(1.0f);
}

TEST(TouchScreenKeyboardBindings, ADestroyedKeyboardAnswersNeutralValues)
{
    BindingsScope host;
    PlatformInputServices services;
    // Static, because lambdas without captures can still use static locals. Their values also
    // outlast the test, which is why the flag is set again before use.
    static std::string s_Text;
    static bool s_Requested;
    // Only its address matters: it serves as the keyboard's handle and is never read.
    static int s_Keyboard;
    services.createKeyboard = [](const KeyboardParameters&, const core::string& text, const core::string&) -> void* {
        s_Text = text.c_str();
        return &s_Keyboard;
    };
    // The handle that comes back must be the one createKeyboard gave out.
    services.destroyKeyboard = [](void* keyboard) { EXPECT_EQ(keyboard, &s_Keyboard); };
    services.setKeyboardRequested = [](bool requested) { s_Requested = requested; };
    services.keyboardText = [] { return core::string(s_Text.c_str()); };
    // Stays true after the keyboard is destroyed, so the 0 expected then must come from the
    // binding and not from the service.
    services.keyboardActive = [] { return true; };
    const PlatformInputServices saved = GetPlatformInputServices();
    SetPlatformInputServices(services);
    auto construct = Resolve<void(ScriptObject*, const void*, ScriptString*, ScriptString*)>(
        "OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    auto destroy = Resolve<void(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::Destroy()");
    auto text = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::get_text()");
    auto active = Resolve<int32_t(ScriptObject*)>("OrvexEngine.TouchScreenKeyboard::get_active()");
    ScriptRef<ScriptObject> keyboard = ScriptObjectNew(EngineClass("TouchScreenKeyboard"));
    const int32_t arguments[5] = { 0, 1, 0, 0, 0 };
    s_Requested = false;
    // The last text is null, which the constructor accepts.
    construct(keyboard.Get(), arguments, ScriptStringNew("hello").Get(), nullptr);
    EXPECT_TRUE(s_Requested);
    EXPECT_EQ("hello", AdoptString(text(keyboard.Get())));
    EXPECT_EQ(1, active(keyboard.Get()));
    destroy(keyboard.Get());
    // The service would still answer "hello"; the empty text shows that it is no longer asked for
    // a destroyed keyboard.
    EXPECT_EQ("", AdoptString(text(keyboard.Get())));
    EXPECT_EQ(0, active(keyboard.Get()));
    destroy(keyboard.Get()); // nothing left to free
    SetPlatformInputServices(saved);
}

TEST(ScreenBindings, RequestsReachTheShellAndEmptyServicesAnswerNeutralValues)
{
    BindingsScope host;
    const PlatformInputServices saved = GetPlatformInputServices();
    // An empty set first, so that each call has to cope with a missing function.
    SetPlatformInputServices(PlatformInputServices());
    auto width = Resolve<int32_t()>("OrvexEngine.Screen::get_width()");
    auto setOrientation = Resolve<void(int32_t)>("OrvexEngine.Screen::set_orientation(OrvexEngine.ScreenOrientation)");
    auto sleep = Resolve<void(int32_t)>("OrvexEngine.Screen::set_sleepTimeout(System.Int32)");
    auto lockState = Resolve<int32_t()>("OrvexEngine.Cursor::get_lockState()");
    auto relative = Resolve<int32_t(int32_t, int32_t, int32_t*, int32_t*)>(
        "OrvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");
    EXPECT_EQ(0, width());
    setOrientation(3); // no shell: nothing to do, nothing raised
    EXPECT_EQ(0, lockState());
    // Non-zero at the start, so the zeros below prove that both outputs are written even with no
    // service.
    int32_t x = 5, y = 5;
    EXPECT_EQ(0, relative(10, 10, &x, &y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);

    static int32_t s_Orientation;
    static bool s_Auto;
    static bool s_IdleDisabled;
    PlatformInputServices services;
    services.screenWidth = [] { return 640; };
    services.requestOrientation = [](int32_t orientation, bool autoRotation) { s_Orientation = orientation; s_Auto = autoRotation; };
    services.setIdleTimerDisabled = [](bool disabled) { s_IdleDisabled = disabled; };
    SetPlatformInputServices(services);
    EXPECT_EQ(640, width());
    // The orientation is passed on unchanged; of these three values only 5 also asks for auto
    // rotation.
    struct Case { int32_t orientation; bool autoRotation; };
    for (const Case& c : { Case{ 1, false }, Case{ 5, true }, Case{ 4, false } })
    {
        SCOPED_TRACE(c.orientation);
        setOrientation(c.orientation);
        EXPECT_EQ(c.orientation, s_Orientation);
        EXPECT_EQ(c.autoRotation, s_Auto);
    }
    struct SleepCase { int32_t timeout; bool disabled; };
    // The flag starts false: -1 turns it true and -2 turns it back, so both changes show that the
    // request arrived.
    for (const SleepCase& c : { SleepCase{ -1, true }, SleepCase{ -2, false }, SleepCase{ 0, false } })
    {
        SCOPED_TRACE(c.timeout);
        sleep(c.timeout);
        EXPECT_EQ(c.disabled, s_IdleDisabled);
    }
    SetPlatformInputServices(saved);
}
