/*
 * Runs the input modules through simulated frames and compares the events that objects receive
 * with expected lists. Each test builds a scope and an event system, selects or places an object
 * whose handlers record their calls, feeds it keys, a stick or the mouse, and then steps the
 * frames. Received() and OnReceive() are shared by all of them, so a test clears the first after
 * its set-up and resets the second when it has finished.
 */
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Testing/UITestSupport.h"

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;

namespace standaloneinputtests
{
// A selected object that records its moves as "<frame>:<direction>".
struct Navigation
{
    // Selecting comes before ClearReceived and before the callback is set, so the events of the
    // selection itself are not recorded.
    explicit Navigation(UIScope& scope, EventSystemRig& rig)
    {
        selected = scope.MakeObject("Selected");
        AddHandler(selected.Get(), Handlers().selectable);
        rig.system->SetSelectedGameObject(selected.Get());
        ClearReceived();
        // The callback captures this, so the object must stay in place while frames run, and the
        // destructor has to remove the callback. The cast is valid only behind the name check, as
        // only a move carries an AxisEventData.
        OnReceive() = [this](const std::string&, const char* operation, BaseEventData* data) {
            if (std::string(operation) == "OnMove")
                moves.push_back(std::to_string(frame) + ":" + std::to_string(int(static_cast<AxisEventData*>(data)->moveDir)));
        };
    }
    ~Navigation() { OnReceive() = nullptr; }

    ScriptRef<api::GameObject> selected;
    std::vector<std::string> moves;
    // The test's own loop advances this; the callback only reads it to label a move.
    int frame = 0;
};

const std::string kRight = std::to_string(int(MoveDirection::Right));
const std::string kLeft = std::to_string(int(MoveDirection::Left));

TEST(UIStandaloneInput, AHeldDirectionMovesAtOnceThenAfterTheDelayThenAtTheRepeatRate)
{
    UIScope scope;
    EventSystemRig rig(scope);
    Navigation navigation(scope, rig);
    // The expected frame numbers are worked out from these two defaults, so a changed default
    // fails here first, with a clear cause.
    ASSERT_EQ(0.5f, rig.module->get_repeatDelay());
    ASSERT_EQ(10.0f, rig.module->get_inputActionsPerSecond());
    // The key stays down through all the frames. Only the first of them has a button-down, which
    // moves at once; the later moves come from the timing alone.
    scope.Key(kKeyRight, true);
    // Frames 30 ms apart: 0.5 s is passed on frame 17 (0.51 s), each 0.1 s after on the fourth
    // frame (0.12 s).
    for (navigation.frame = 0; navigation.frame < 30; ++navigation.frame)
        scope.Frame(0.03);
    const std::vector<std::string> expected = { "0:" + kRight, "17:" + kRight, "21:" + kRight, "25:" + kRight, "29:" + kRight };
    EXPECT_EQ(expected, navigation.moves);
}

TEST(UIStandaloneInput, TurningAHeldStickWaitsForTheRepeatIntervalNotTheDelay)
{
    UIScope scope;
    EventSystemRig rig(scope);
    Navigation navigation(scope, rig);
    // A stick gives no button-down: only the timing decides.
    for (navigation.frame = 0; navigation.frame < 8; ++navigation.frame)
    {
        scope.Input().SetJoystickAxis(1, 0, navigation.frame < 2 ? 1.0f : -1.0f);
        scope.Frame(0.03);
    }
    // The stick reaches the axes one frame late; the gap is what counts: 0.12 s, not 0.5 s.
    const std::vector<std::string> expected = { "1:" + kRight, "5:" + kLeft };
    // The left direction is seen from frame 3 on. Frames 3 and 4 are 0.06 s and 0.09 s after the
    // move of frame 1, too early for the 0.1 s interval; frame 5, at 0.12 s, passes. Although the
    // count is 1, the delay does not apply, because left is not similar to right.
    EXPECT_EQ(expected, navigation.moves);
}

TEST(UIStandaloneInput, UpdateSelectedComesFirstAndAUseOfItSuppressesTheRestOfTheFrame)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> keys;
        bool useUpdate;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "submit and cancel together: submit first", { kKeyReturn, kKeyEscape }, false,
          { "Selected.OnUpdateSelected", "Selected.OnSubmit", "Selected.OnCancel" } },
        { "a move uses the frame's navigation", { kKeyRight, kKeyReturn }, false,
          { "Selected.OnUpdateSelected", "Selected.OnMove", "Selected.OnSubmit" } },
        { "update-selected used", { kKeyRight, kKeyReturn, kKeyEscape }, true, { "Selected.OnUpdateSelected" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UIScope scope;
        EventSystemRig rig(scope);
        ScriptRef<api::GameObject> selected = scope.MakeObject("Selected");
        AddHandler(selected.Get(), Handlers().selectable);
        rig.system->SetSelectedGameObject(selected.Get());
        // One frame without keys runs first and its events are dropped, so the list holds only the
        // frame in which the keys went down.
        scope.Frame(0.05);
        ClearReceived();
        // Using the update-selected event makes ProcessImpl skip both move and submit.
        if (c.useUpdate)
            OnReceive() = [](const std::string&, const char* operation, BaseEventData* data) {
                if (std::string(operation) == "OnUpdateSelected")
                    data->Use();
            };
        for (int32_t key : c.keys)
            scope.Key(key, true);
        scope.Frame(0.05);
        OnReceive() = nullptr;
        EXPECT_EQ(c.events, Received());
    }
}

TEST(UIStandaloneInput, AnUnfocusedApplicationStopsTheModuleOnDesktopSystemsOnly)
{
    struct Case
    {
        int32_t family;
        bool focused;
        bool processes;
    };
    // Families 1, 2 and 3 stop without focus, while 0 and 4 go on. The last row repeats family 1
    // with focus, to show that the focus stops it and not the family.
    const Case cases[] = { { 1, false, false }, { 2, false, false }, { 3, false, false }, { 0, false, true }, { 4, false, true }, { 1, true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("family " + std::to_string(c.family) + (c.focused ? ", focused" : ", unfocused"));
        UIScope scope;
        Injected().operatingSystemFamily = c.family;
        EventSystemRig rig(scope);
        ScriptRef<api::GameObject> selected = scope.MakeObject("Selected");
        AddHandler(selected.Get(), Handlers().selectable);
        rig.system->SetSelectedGameObject(selected.Get());
        ClearReceived();
        rig.system->OnApplicationFocus(c.focused);
        scope.Frame(0.05);
        // Any event will do as a sign of processing: with an object selected, a working module
        // sends at least update-selected in each frame.
        EXPECT_EQ(c.processes, !Received().empty());
    }
}

TEST(UIStandaloneInput, ActivationSelectsTheFirstSelectedObjectAndDeactivationClearsTheSelection)
{
    UIScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("EventSystem");
    ScriptRef<EventSystem> system = root->AddComponent<EventSystem>();
    ScriptRef<api::GameObject> first = scope.MakeObject("First");
    AddHandler(first.Get(), Handlers().selectable);
    system->set_firstSelectedGameObject(first.Get());
    // No input at all: the module is still taken as the fallback, and the frame that activates
    // it processes nothing.
    ScriptRef<StandaloneInputModule> module = root->AddComponent<StandaloneInputModule>();
    scope.Frame(0.05);
    EXPECT_EQ(module.Get(), system->get_currentInputModule().Get());
    EXPECT_EQ(first.Get(), system->get_currentSelectedGameObject().Get());
    // Comparing the whole list also proves that no update-selected was sent in the activating
    // frame.
    EXPECT_EQ(std::vector<std::string>{ "First.OnSelect" }, Received());
    ClearReceived();
    scope.Frame(0.05);
    EXPECT_EQ(std::vector<std::string>{ "First.OnUpdateSelected" }, Received());
    ClearReceived();
    // Disabling the event system deactivates its module, and that clears the selection, hence the
    // deselect event.
    system->set_enabled(false);
    EXPECT_FALSE(system->get_currentSelectedGameObject());
    EXPECT_EQ(std::vector<std::string>{ "First.OnDeselect" }, Received());
}

TEST(UIStandaloneInput, WithoutTouchSupportTheTouchModuleFakesATouchFromTheLeftMouseButton)
{
    UIScope scope;
    Injected().touchSupported = false;
    ScriptRef<api::GameObject> root = scope.MakeObject("EventSystem");
    ScriptRef<EventSystem> system = root->AddComponent<EventSystem>();
    ScriptRef<TouchInputModule> module = root->AddComponent<TouchInputModule>();
    // Without touch support the module counts as supported only when it is forced.
    module->set_forceModuleActive(true);
    ScriptRef<RectRaycaster> raycaster = AddRaycaster(root.Get());
    ScriptRef<api::GameObject> button = scope.MakeObject("Button");
    AddHandler(button.Get(), Handlers().button);
    raycaster->Hit(button.Get(), 0, 0, 100, 100, 1);
    scope.Frames(2);

    scope.MouseAt(Vector2(50, 50));
    scope.Frame(0.05);
    EXPECT_TRUE(Received().empty()) << "no hover while the button is up";
    scope.Mouse(0, true);
    scope.Frame(0.05);
    scope.Mouse(0, false);
    scope.Frame(0.05);
    // The press frame gives enter before down, because a touch press hovers first. The release
    // frame gives up, click and then exit, as a lifted finger leaves the object.
    const std::vector<std::string> expected = { "Button.OnPointerEnter", "Button.OnPointerDown", "Button.OnPointerUp",
                                                "Button.OnPointerClick", "Button.OnPointerExit" };
    EXPECT_EQ(expected, Received());
}

} // namespace standaloneinputtests
