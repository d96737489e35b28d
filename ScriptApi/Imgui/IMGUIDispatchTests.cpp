// The GUI module's per-frame dispatch with script behaviours: used input events leave the queue,
// a press on empty space clears the keyboard control, the order behaviours and windows see input
// and repaint, display masks, the controls table (buttons, the held scrollbar step button,
// window focus and z-order), and which errors leaving an OnGUI are logged.
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/Testing/GUIModuleTestSupport.h"

#include <string>
#include <vector>

namespace imguidispatchtests
{
using namespace guimoduletest;
using namespace scriptapitest;

// Covers x from 10 to 110 and y from 10 to 40, so a press at (20, 20) hits it and one at (300,
// 300) or (500, 500) misses.
const api::Rect kButton(10.0f, 10.0f, 100.0f, 30.0f);

// Draws one button and records its clicks. Action captures this object by pointer, so the drawer
// has to stay alive and in place while frames run.
struct ButtonDrawer
{
    int32_t clicks = 0;
    std::vector<int32_t> clickEvents; // the raw type of each event that clicked

    std::function<void()> Action()
    {
        return [this] {
            ScriptRef<api::GUIStyle> style = api::GUI::get_skin()->get_button();
            // Read before the Button call, so that the recorded type is the one the button was
            // given, whatever it does to the event.
            const api::EventType type = CurrentType();
            if (api::GUI::Button(kButton, api::GUIContent::Temp(ScriptStringNew("OK").Get()), style.Get()))
            {
                ++clicks;
                clickEvents.push_back(int32_t(type));
            }
        };
    }
};

// The ID the behaviour's button took (its record in the behaviour's ID list).
int32_t ButtonID(MonoBehaviour* behaviour)
{
    const BehaviourGUIState& state = *static_cast<BehaviourGUIState*>(behaviour->GetOrCreateGUIState());
    // The record exists only once the button has asked for its ID, so a frame has to run before
    // this is called. The first record with the hint wins, and 0 means that none was found.
    for (const GUIControlRecord& record : state.idList)
        if (record.hint == 2001146706)
            return record.controlID;
    return 0;
}

// One list shared by the drawers and the window body, which is a plain function and cannot capture
// a local one. It outlives a test, so each case clears it first.
std::vector<std::string>& Order()
{
    static std::vector<std::string> order;
    return order;
}

void RecordWindow(int32_t)
{
    // Layout passes are left out, so the list shows only the order for the event under test.
    if (CurrentType() != api::EventType::Layout)
        Order().push_back("W");
}

// Wraps a plain function in a script delegate, so only functions and lambdas without captures fit.
// The holder class is registered once and reused, and each call adds another static method to it.
ScriptRef<api::GUI::WindowFunction> WindowBody(void (*body)(int32_t))
{
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* holder = ScriptClassFromName(image, "GUIModuleTests", "WindowBodies");
    if (holder == nullptr)
        holder = ScriptRegisterClass(image, "GUIModuleTests", "WindowBodies", nullptr, int32_t(sizeof(ScriptObject)));
    static int32_t count = 0;
    // The counter makes each method name on the shared holder class distinct: Body0, Body1 and so
    // on.
    const std::string name = "Body" + std::to_string(count++);
    ScriptMethod* method = ScriptAddMethod(holder, name.c_str(), { ScriptTypeOf(ScriptGetCorlibClasses().int32) },
                                           ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [body](void*, void** args) {
                                               // The single argument arrives as a pointer to the
                                               // window ID; a void method answers with an empty
                                               // reference.
                                               body(*static_cast<int32_t*>(args[0]));
                                               return ScriptRef<ScriptObject>();
                                           });
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(api::GUI::WindowFunction::GetScriptClass(), nullptr, method);
    return ScriptRef<api::GUI::WindowFunction>(static_cast<api::GUI::WindowFunction*>(d.Get()));
}
} // namespace imguidispatchtests

using namespace imguidispatchtests;

TEST(IMGUIDispatch, OnlyTheInputEventAControlUsedLeavesTheQueue)
{
    GUIModuleScope scope;
    ButtonDrawer drawer;
    scope.AddDrawer(drawer.Action());
    // The press lies inside the button, which uses it; the key event queued next is used by
    // nobody, so one event is left.
    scope.Queue(kGUIEventMouseDown, Vector2f(20, 20));
    scope.Queue(kGUIEventKeyDown, Vector2f(20, 20), 0, u'x', u'x');
    ProcessGUIInputEvents();
    ASSERT_EQ(1, GetGUIEventQueue().Count());
    EXPECT_EQ(kGUIEventKeyDown, GetGUIEventQueue().Get(0).type) << "the second event stays for other consumers";
    EXPECT_NE(0, GetGUIHotControl()) << "the press took the hot control";
}

TEST(IMGUIDispatch, APressOnEmptySpaceClearsTheKeyboardControl)
{
    GUIModuleScope scope;
    ButtonDrawer drawer;
    scope.AddDrawer(drawer.Action());
    scope.Frame();
    // Planted after the first frame, so that the press at (500, 500), where there is no control,
    // has a value to clear.
    scope.Slot().keyboardControl = 99;
    scope.Queue(kGUIEventMouseDown, Vector2f(500, 500));
    scope.Frame();
    EXPECT_EQ(0, scope.Slot().keyboardControl);
}

TEST(IMGUIDispatch, RepaintPaintsTheLastListedFirstThenWindowsAndInputReachesWindowsFirst)
{
    GUIModuleScope scope;
    static ScriptRef<api::GUI::WindowFunction> body;
    body = WindowBody(&RecordWindow);
    scope.AddDrawer([] {
        if (CurrentType() != api::EventType::Layout)
            Order().push_back("A");
        // The window covers 200 to 300 on both axes, so the press at (250, 250) below falls inside
        // it.
        api::GUI::Window(1, api::Rect(200, 200, 100, 100), body.Get(), api::GUIContent::get_none().Get(), api::GUIStyle::get_none().Get());
    });
    scope.AddDrawer([] {
        if (CurrentType() != api::EventType::Layout)
            Order().push_back("B");
    });
    scope.Frame(); // the layout pass declares the window
    struct Case
    {
        const char* name;
        int64_t type;
        std::vector<std::string> order;
    };
    // A was added before B. A repaint goes through them backwards and paints the window last, on
    // top; input takes the opposite way, so what is painted on top gets it first.
    const Case cases[] = {
        { "repaint", kGUIEventRepaint, { "B", "A", "W" } },
        { "input", kGUIEventMouseDown, { "W", "A", "B" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Order().clear();
        if (c.type == kGUIEventRepaint)
            RepaintDisplay(0);
        else
        {
            scope.Queue(c.type, Vector2f(250, 250));
            ProcessGUIInputEvents();
            // Drops the press if it is still queued, so that it cannot reach a later pass.
            GetGUIEventQueue().Clear();
        }
        EXPECT_EQ(c.order, Order());
    }
    // The static outlives the test, so the delegate is let go here while the scope still exists.
    body = nullptr;
}

TEST(IMGUIDispatch, ABehaviourNeverRunsForADisplayItsMaskLacks)
{
    GUIModuleScope scope;
    int32_t calls = 0;
    // The mask has one bit per display: 2 is binary 10, which has display 1's bit but not display
    // 0's. The first repaint therefore makes no calls.
    scope.AddDrawer([&] { ++calls; }, DrawerClass("SecondDisplayOnly", 2));
    RepaintDisplay(0);
    EXPECT_EQ(0, calls);
    RepaintDisplay(1);
    EXPECT_EQ(2, calls) << "the layout pass and the repaint of display 1";
}

// The display mask query reads the method's own attribute first, then the one its base class's
// method of that name carries.
TEST(IMGUIDispatch, TheDisplayMaskQueryReadsInheritedAttributes)
{
    GUIModuleScope scope;
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* base = DrawerClass("ThirdDisplayBase", 4);
    // An own mask of -1 means that no attribute is attached, leaving the override to inherit. A
    // class registered earlier under the name is returned as it is, because script classes are
    // looked up before they are made.
    const auto derived = [&](const char* name, int32_t ownMask) {
        ScriptClass* klass = ScriptClassFromName(image, "GUIModuleTests", name);
        if (klass != nullptr)
            return klass;
        klass = ScriptRegisterClass(image, "GUIModuleTests", name, base, int32_t(sizeof(api::MonoBehaviour)));
        // Each derived class has its own OnGUI, so the query must look past an override without
        // the attribute to find the base's 4.
        ScriptMethod* onGUI = ScriptAddMethod(klass, "OnGUI", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                                              [](void*, void**) { return ScriptRef<ScriptObject>(); });
        if (ownMask != -1)
            api::GUITargetAttribute::ApplyTo(onGUI, api::GUITargetAttribute::New(ownMask).Get());
        return klass;
    };
    struct Case
    {
        const char* name;
        ScriptClass* klass;
        const char* method;
        int32_t expected;
    };
    // A result of -1 stands both for a missing method and for a method with no attribute on it or
    // its base.
    const Case cases[] = {
        { "the base's own", base, "OnGUI", 4 },
        { "inherited by an override without one", derived("ThirdDisplayOverride", -1), "OnGUI", 4 },
        { "an override's own comes first", derived("SecondDisplayOverride", 2), "OnGUI", 2 },
        { "no such method", base, "Update", -1 },
        { "a class without the attribute", DrawerClass("EveryDisplay"), "OnGUI", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, api::GUITargetAttribute::GetGUITargetAttrValue(ScriptClassGetTypeObject(c.klass), ScriptStringNew(c.method).Get()));
    }
}

TEST(IMGUIDispatch, ButtonsClickOnReleaseInsideAndOnSpaceWithKeyboardFocusOnly)
{
    struct Step
    {
        int64_t type;
        Vector2f mouse;
        uint16_t character;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool keyboardFocus;
        int32_t clicks;
        std::vector<int32_t> clickEvents;
    };
    const Vector2f inside(20, 20), outside(300, 300);
    // A click needs press and release both inside; the event that completes it is the one
    // recorded, the release for the mouse and the key press for space.
    const std::vector<Case> cases = {
        { "press and release inside", { { kGUIEventMouseDown, inside, 0 }, { kGUIEventMouseUp, inside, 0 } }, false, 1, { kGUIEventMouseUp } },
        { "dragged out and released outside",
          { { kGUIEventMouseDown, inside, 0 }, { kGUIEventMouseDrag, outside, 0 }, { kGUIEventMouseUp, outside, 0 } },
          false,
          0,
          {} },
        { "a release that never had the press", { { kGUIEventMouseUp, inside, 0 } }, false, 0, {} },
        { "space with keyboard focus", { { kGUIEventKeyDown, inside, u' ' } }, true, 1, { kGUIEventKeyDown } },
        { "space without keyboard focus", { { kGUIEventKeyDown, inside, u' ' } }, false, 0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scope and drawer for each case, so clicks and focus do not carry over.
        GUIModuleScope scope;
        ButtonDrawer drawer;
        MonoBehaviour* behaviour = scope.AddDrawer(drawer.Action());
        // Gives the button its ID record, without which ButtonID would return 0 and the focus case
        // would focus nothing.
        scope.Frame();
        if (c.keyboardFocus)
            scope.Slot().keyboardControl = ButtonID(behaviour);
        for (const Step& step : c.steps)
        {
            scope.Queue(step.type, step.mouse, 0, step.character, step.character);
            // One frame per step, so each input event is handled before the next is queued.
            scope.Frame();
        }
        EXPECT_EQ(c.clicks, drawer.clicks);
        EXPECT_EQ(c.clickEvents, drawer.clickEvents);
        // Holds in the dragged-out case too: the release lets go of the hot control even though it
        // is outside the button and does not click.
        EXPECT_EQ(0, GetGUIHotControl()) << "the hot control is released";
    }
}

namespace imguidispatchtests
{
int64_t& Milliseconds()
{
    static int64_t ms = 0;
    return ms;
}
// A tick is 100 nanoseconds, so a millisecond is 10000 ticks: at 250 ms the clock is 2500000 ticks
// past its fixed base.
api::DateTime TestNow() { return api::DateTime::FromTicks(638000000000000000LL + Milliseconds() * 10000, api::DateTimeKind::Local); }
} // namespace imguidispatchtests

TEST(IMGUIDispatch, AHeldScrollbarButtonStepsAtThePressAfter250MsThenEvery30Ms)
{
    GUIModuleScope scope;
    // Replaces the clock for all DateTime users until the null at the end of the test restores it,
    // so the stepping depends on Milliseconds alone and not on how fast the test runs.
    api::DateTime::SetNowSource(&TestNow);
    Milliseconds() = 0;
    ScriptRef<api::GUIStyle> slider = api::GUIStyle::New(), thumb = api::GUIStyle::New(), left = api::GUIStyle::New(), right = api::GUIStyle::New();
    left->set_fixedWidth(15.0f);
    // On a bar 200 wide this puts the right button at x from 185 to 200, which is why the press is
    // made at 195.
    right->set_fixedWidth(15.0f);
    thumb->set_fixedWidth(10.0f);
    float value = 0.0f;
    std::vector<float> values;
    scope.AddDrawer([&] {
        // The returned value is fed back in on the next pass, so the steps add up across frames.
        value = api::GUI::Scrollbar(api::Rect(0, 0, 200, 20), value, 10.0f, 0.0f, 1000.0f, slider.Get(), thumb.Get(), left.Get(), right.Get(), true);
        // Recorded only at the repaint, after the frame's input has been handled.
        if (CurrentType() == api::EventType::Repaint)
            values.push_back(value);
    });
    scope.Queue(kGUIEventMouseDown, Vector2f(195, 10)); // on the right button
    struct Step
    {
        int64_t ms;
        float value; // after that frame's repaint
    };
    // Each step adds 10. The press steps at 0, the next step is due at 250, then at 280 and 310.
    // So 249 still shows 10, 270 is too early for the third step, and 311 stays at 40 because the
    // next is due at 340.
    const Step steps[] = { { 0, 10.0f }, { 100, 10.0f }, { 249, 10.0f }, { 250, 20.0f }, { 270, 20.0f }, { 280, 30.0f }, { 310, 40.0f }, { 311, 40.0f } };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.ms);
        Milliseconds() = step.ms;
        scope.Frame();
        ASSERT_FALSE(values.empty());
        EXPECT_FLOAT_EQ(step.value, values.back());
    }
    scope.Queue(kGUIEventMouseUp, Vector2f(195, 10));
    scope.Frame();
    EXPECT_EQ(0, api::GUI::get_scrollControlID()) << "releasing over the scrollbar resets the stepping";
    api::DateTime::SetNowSource(nullptr);
}

TEST(IMGUIDispatch, ClickingAWindowBehindOthersBringsItToTheFrontWithFocus)
{
    GUIModuleScope scope;
    static ScriptRef<api::GUI::WindowFunction> body;
    body = WindowBody([](int32_t) {});
    scope.AddDrawer([] {
        for (int32_t id = 1; id <= 3; ++id)
        {
            // The windows overlap diagonally: the first covers 0 to 100, the second 50 to 150 and
            // the third 100 to 200, so (175, 175) is inside the third alone.
            const float at = float(id - 1) * 50.0f;
            api::GUI::Window(id, api::Rect(at, at, 100, 100), body.Get(), api::GUIContent::get_none().Get(), api::GUIStyle::get_none().Get());
        }
    });
    // The windows have to be declared by a frame before there is a list to read; order() follows
    // that pointer, hence the assertion ahead of its first use.
    scope.Frame();
    auto order = [&] {
        std::vector<int32_t> ids;
        for (const GUIWindow* window : scope.Slot().windows->windows)
            ids.push_back(window->id);
        return ids;
    };
    ASSERT_NE(nullptr, scope.Slot().windows);
    EXPECT_EQ((std::vector<int32_t>{ 1, 2, 3 }), order());
    scope.Queue(kGUIEventMouseDown, Vector2f(175, 175)); // only the third window is there
    scope.Frame();
    EXPECT_EQ((std::vector<int32_t>{ 3, 1, 2 }), order()) << "to index 0; the others keep their order";
    EXPECT_EQ(3, scope.Slot().windows->focusedWindow);
    scope.Queue(kGUIEventMouseDown, Vector2f(500, 500));
    scope.Frame();
    // Here -1 means that no window has the focus.
    EXPECT_EQ(-1, scope.Slot().windows->focusedWindow) << "a press outside every window clears the focus";
    body = nullptr;
}

TEST(IMGUIDispatch, TheGUIsExitLeavesAnOnGUIQuietlyEvenThroughInvocationWrappersAndOtherErrorsAreLogged)
{
    GUIModuleScope scope;
    // The same class that ShouldRethrowException peels off; RegisterGUIUtilityClass finds or
    // registers it under this name.
    ScriptClass* wrapper = ScriptClassFromName(ScriptGetCorlib(), "System.Reflection", "TargetInvocationException");
    ASSERT_NE(nullptr, wrapper);
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    struct Case
    {
        const char* name;
        std::vector<ScriptClass*> wrappers; // outermost first, around the GUI's exit
        bool exit;                          // false: an ordinary error instead of the exit
        size_t logged;
    };
    // Only invocation wrappers are looked through, so an exit inside an InvalidOperationException
    // counts as an ordinary error and is logged.
    const Case cases[] = {
        { "the exit", {}, true, 0 },
        { "the exit inside two invocation wrappers", { wrapper, wrapper }, true, 0 },
        { "the exit inside another error", { corlib.invalidOperationException }, true, 1 },
        { "an ordinary error", {}, false, 1 },
    };
    // The drawer captures this pointer by reference and reads the current case through it, so it
    // has to be set before each frame.
    const Case* row = nullptr;
    scope.AddDrawer([&row] {
        ScriptRef<ScriptException> e =
            row->exit ? api::ExitGUIException::New() : ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the table broke", nullptr);
        // Goes backwards because the list is outermost first: for { X, Y } the exit is put into Y,
        // and then that into X.
        for (auto it = row->wrappers.rbegin(); it != row->wrappers.rend(); ++it)
            e = ScriptExceptionNew(*it, "wrapped", e.Get());
        ScriptRaise(e);
    });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        row = &c;
        // A new capture for each case, so its count starts from nothing.
        LogCapture log;
        scope.Frame();
        EXPECT_EQ(c.logged * 2, log.Entries().size()) << "once for the layout pass and once for the repaint";
    }
}
