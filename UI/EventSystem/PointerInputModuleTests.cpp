/*
 * Feeds simulated mouse and touch input to an event system and compares the events its handlers
 * receive, in exact order, with expected lists; two tests skip the frames and call the module's
 * own functions. Input takes effect in steps: a helper sets the mouse or touch state, then runs a
 * frame, and the events of that frame collect in one list that Received() reads. That list keeps
 * growing until ClearReceived() empties it, so a test clears it after its setup and between the
 * steps it checks separately. Objects become targets through the rectangles given to the rig's
 * raycaster.
 */
#include "Runtime/Testing/LogCapture.h"
#include "UI/Testing/UITestSupport.h"

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;

namespace pointerinputtests
{
// Keeps the order of the list, so comparing the result checks the order of the entries as well as
// their presence. The cast is unchecked: the list must hold game objects.
std::vector<std::string> NamesIn(ScriptList* list)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < OrvexEngine::ListCount(list); ++i)
        names.push_back(scriptapitest::Utf8(static_cast<api::GameObject*>(OrvexEngine::ListAt(list, i))->get_name()));
    return names;
}

// The received events without hover, which every press and move also produces.
std::vector<std::string> WithoutHover()
{
    std::vector<std::string> kept;
    // An event reads as the object's name, a dot and the method, so searching for the method name
    // drops hover events whichever object received them. The others keep their order.
    for (const std::string& event : Received())
        if (event.find("OnPointerEnter") == std::string::npos && event.find("OnPointerExit") == std::string::npos)
            kept.push_back(event);
    return kept;
}

// Lets one test body run with either kind of input; the helpers below translate it into mouse
// state or a touch phase.
enum class Pointer
{
    kMouse,
    kFinger,
};

const char* NameOf(Pointer pointer) { return pointer == Pointer::kMouse ? "mouse" : "finger"; }

// Drives the left mouse button or finger 0 through one frame of the given step.
void Press(UIScope& scope, Pointer pointer, Vector2 at, double seconds = 0.05)
{
    if (pointer == Pointer::kMouse)
    {
        // Position and button are both set before the frame runs, so the module sees the press at
        // this point and not at the previous one.
        scope.MouseAt(at);
        scope.Mouse(0, true);
    }
    else
        scope.Touch(0, at, api::TouchPhase::Began);
    scope.Frame(seconds);
}

// Leaves the mouse button as it is, so the same call hovers before a Press and drags after one. A
// finger has to be down already, since it reports Moved and not Began.
void MoveTo(UIScope& scope, Pointer pointer, Vector2 at, double seconds = 0.05)
{
    if (pointer == Pointer::kMouse)
        scope.MouseAt(at);
    else
        scope.Touch(0, at, api::TouchPhase::Moved);
    scope.Frame(seconds);
}

// Takes one frame, as Press does, so a press and release at the default length use 0.1 s together;
// the click timing test counts on that.
void Release(UIScope& scope, Pointer pointer, Vector2 at, double seconds = 0.05)
{
    if (pointer == Pointer::kMouse)
    {
        scope.MouseAt(at);
        scope.Mouse(0, false);
        scope.Frame(seconds);
    }
    else
    {
        scope.Touch(0, at, api::TouchPhase::Ended);
        scope.Frame(seconds);
    }
}
} // namespace pointerinputtests

using namespace pointerinputtests;

// Moving the pointer sends exits up from the old object and enters up from the new one, both
// stopping below their nearest common ancestor, which stays hovered throughout.
TEST(UIPointerInput, HoverExitsBelowTheCommonRootOnTheOldSideAndEntersBelowItOnTheNewSide)
{
    UIScope scope;
    EventSystemRig rig(scope);
    ScriptRef<api::GameObject> root = scope.MakeObject("Root");
    ScriptRef<api::GameObject> p = scope.MakeObject("P", root.Get());
    ScriptRef<api::GameObject> a = scope.MakeObject("A", p.Get());
    ScriptRef<api::GameObject> b = scope.MakeObject("B", p.Get());
    // The shared ancestors listen too, so an event sent to P or Root by mistake would appear in
    // the list.
    for (api::GameObject* go : { root.Get(), p.Get(), a.Get(), b.Get() })
        AddHandler(go, Handlers().hover);
    struct Case
    {
        const char* what;
        api::GameObject* from;
        api::GameObject* to;
        std::vector<std::string> events;
        std::vector<std::string> hovered;
    };
    // From A to B the hovered list starts as A, P, Root. A leaves, P and Root stay without an
    // event, and B is appended, which gives P, Root, B and not the child-first order of a fresh
    // entry.
    const Case cases[] = {
        { "from nothing onto B", nullptr, b.Get(), { "B.OnPointerEnter", "P.OnPointerEnter", "Root.OnPointerEnter" }, { "B", "P", "Root" } },
        { "from A to its sibling B", a.Get(), b.Get(), { "A.OnPointerExit", "B.OnPointerEnter" }, { "P", "Root", "B" } },
        { "from B to its parent", b.Get(), p.Get(), { "B.OnPointerExit" }, { "P", "Root" } },
        { "off everything", b.Get(), nullptr, { "B.OnPointerExit", "P.OnPointerExit", "Root.OnPointerExit" }, {} },
        { "onto the object already entered", b.Get(), b.Get(), {}, { "B", "P", "Root" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptRef<PointerEventData> data = PointerEventData::New(rig.system.Get());
        // Fresh event data hovers nothing, so this first call builds the starting state. Its
        // events are cleared, and only the second transition is compared.
        rig.module->HandlePointerExitAndEnter(data.Get(), c.from);
        ClearReceived();
        rig.module->HandlePointerExitAndEnter(data.Get(), c.to);
        EXPECT_EQ(c.events, Received());
        EXPECT_EQ(c.hovered, NamesIn(data->hovered.Get()));
        EXPECT_EQ(c.to, data->pointerEnter.Get());
    }
}

TEST(UIPointerInput, ADragBeginsOnceThePressHasMovedTheThresholdUnlessTheHandlerWaivesIt)
{
    struct Case
    {
        float moved;
        bool waiveThreshold;
        bool drags;
    };
    // The threshold is inclusive: 4 pixels of movement stay a press and 5 begin a drag. With the
    // threshold waived, a single pixel is enough.
    const Case cases[] = { { 4, false, false }, { 5, false, true }, { 1, true, true } };
    for (const Pointer pointer : { Pointer::kMouse, Pointer::kFinger })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(NameOf(pointer)) + " moved " + std::to_string(c.moved) + (c.waiveThreshold ? " without threshold" : ""));
            UIScope scope;
            EventSystemRig rig(scope);
            // The distances in the cases are chosen around this value, so a different default has
            // to stop the test here.
            ASSERT_EQ(5, rig.system->get_pixelDragThreshold());
            ScriptRef<api::GameObject> view = scope.MakeObject("View");
            AddHandler(view.Get(), Handlers().scrollView);
            rig.raycaster->Hit(view.Get(), 0, 0, 100, 100, 1);
            // The hook runs as an event is received. OnInitializePotentialDrag arrives with the
            // press, so the flag is already off when the next frame weighs the movement.
            if (c.waiveThreshold)
                OnReceive() = [](const std::string&, const char* operation, BaseEventData* data) {
                    if (std::string(operation) == "OnInitializePotentialDrag")
                        static_cast<PointerEventData*>(data)->useDragThreshold = false;
                };
            // The mouse rests at the starting point beforehand, so its press frame carries no
            // movement of its own.
            MoveTo(scope, Pointer::kMouse, Vector2(10, 10));
            Press(scope, pointer, Vector2(10, 10));
            // The movement is along x only, so its length is exactly the case's number: from 10 to
            // 14 is 4 pixels.
            MoveTo(scope, pointer, Vector2(10 + c.moved, 10));
            // Read before the release, so only the press and the move can have produced the drag.
            const std::vector<std::string> received = Received();
            const bool began = std::find(received.begin(), received.end(), "View.OnBeginDrag") != received.end();
            EXPECT_EQ(c.drags, began);
            Release(scope, pointer, Vector2(10 + c.moved, 10));
        }
}

TEST(UIPointerInput, MousePressesInQuickSuccessionCountUpButEachFingerTapStartsAgain)
{
    struct Case
    {
        Pointer pointer;
        double gap; // press to press
        std::vector<std::string> counts;
    };
    // A second mouse press 0.2 s after the first counts as 2, while one after 0.35 s counts as 1
    // again. A finger counts 1 even at 0.2 s.
    const Case cases[] = {
        { Pointer::kMouse, 0.2, { "Button:1", "Button:2" } },
        { Pointer::kMouse, 0.35, { "Button:1", "Button:1" } },
        { Pointer::kFinger, 0.2, { "Button:1", "Button:1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(NameOf(c.pointer)) + " presses " + std::to_string(c.gap) + " s apart");
        UIScope scope;
        EventSystemRig rig(scope);
        ScriptRef<api::GameObject> button = scope.MakeObject("Button");
        AddHandler(button.Get(), Handlers().button);
        rig.raycaster->Hit(button.Get(), 0, 0, 100, 100, 1);
        const Vector2 at(50, 50);
        MoveTo(scope, Pointer::kMouse, at);
        ClearReceived();
        Press(scope, c.pointer, at);
        Release(scope, c.pointer, at);
        // Fills up the time between presses: the release, this frame and the next press last 0.05
        // + (gap - 0.1) + 0.05, which is the gap. A gap of 0.2 idles for 0.1 s here; a gap has to
        // be longer than 0.1.
        scope.Frame(c.gap - 0.1);
        Press(scope, c.pointer, at);
        Release(scope, c.pointer, at);
        EXPECT_EQ(c.counts, ClickCounts());
    }
}

// Each object on the path has one role: the button takes presses, the view takes drags and the
// canvas takes drops. An event with no handler on the button therefore has to climb to the
// ancestor that has one.
TEST(UIPointerInput, ADragFromAButtonInAScrollViewReleasesTheButtonAndDropsOnTheFirstDropHandlerAbove)
{
    for (const Pointer pointer : { Pointer::kMouse, Pointer::kFinger })
    {
        SCOPED_TRACE(NameOf(pointer));
        UIScope scope;
        EventSystemRig rig(scope);
        ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
        ScriptRef<api::GameObject> view = scope.MakeObject("View", canvas.Get());
        ScriptRef<api::GameObject> button = scope.MakeObject("Button", view.Get());
        AddHandler(canvas.Get(), Handlers().dropTarget);
        AddHandler(view.Get(), Handlers().scrollView);
        AddHandler(button.Get(), Handlers().button);
        // All three cover the same area, and the last argument rises with the nesting. The press
        // is expected on the button, which has the highest.
        rig.raycaster->Hit(canvas.Get(), 0, 0, 100, 100, 1);
        rig.raycaster->Hit(view.Get(), 0, 0, 100, 100, 2);
        rig.raycaster->Hit(button.Get(), 0, 0, 100, 100, 3);
        MoveTo(scope, Pointer::kMouse, Vector2(10, 10));
        ClearReceived();

        Press(scope, pointer, Vector2(10, 10));
        const std::vector<std::string> pressed = { "Button.OnPointerDown", "View.OnInitializePotentialDrag" };
        EXPECT_EQ(pressed, WithoutHover());
        ClearReceived();

        // Ten pixels exceed the drag threshold. The drag belongs to the view and the press to the
        // button, so the button gets its pointer up between the beginning of the drag and the
        // first drag event.
        MoveTo(scope, pointer, Vector2(20, 10));
        const std::vector<std::string> moved = { "View.OnBeginDrag", "Button.OnPointerUp", "View.OnDrag" };
        EXPECT_EQ(moved, WithoutHover());
        ClearReceived();

        // The pointer is still over the button, and the drop climbs past the view to the canvas.
        // It comes before the end of the drag.
        Release(scope, pointer, Vector2(20, 10));
        const std::vector<std::string> released = { "Canvas.OnDrop", "View.OnEndDrag" };
        EXPECT_EQ(released, WithoutHover()) << "no click for the button";
    }
}

TEST(UIPointerInput, AFingerLiftedBeforeItsFirstFrameIsPressedThenReleasedAndOneTheStoreDropsDoesBothAtOnce)
{
    // The store keeps a touch's begin for one frame and its end for the next; a touch the shell
    // stops reporting is cancelled at once, so the module first sees it lifted: the press and
    // the release fall in one frame.
    struct Case
    {
        const char* name;
        bool dropped;
        // One list of expected events for each frame run after the touch is reported.
        std::vector<std::vector<std::string>> frames;
    };
    const std::vector<Case> cases = {
        { "lifted", false,
          { { "Button.OnPointerEnter", "Button.OnPointerDown" }, { "Button.OnPointerUp", "Button.OnPointerClick", "Button.OnPointerExit" } } },
        { "dropped", true,
          { { "Button.OnPointerEnter", "Button.OnPointerDown", "Button.OnPointerUp", "Button.OnPointerClick", "Button.OnPointerExit" },
            {} } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIScope scope;
        EventSystemRig rig(scope);
        ScriptRef<api::GameObject> button = scope.MakeObject("Button");
        AddHandler(button.Get(), Handlers().button);
        rig.raycaster->Hit(button.Get(), 0, 0, 100, 100, 1);
        // Parks the mouse off the button, so the hover events in the lists can come only from the
        // finger.
        MoveTo(scope, Pointer::kMouse, Vector2(500, 500));
        ClearReceived();
        // This is the only touch, so the store numbers it 0 whatever id is reported here, and the
        // lookup after the frames asks for 0.
        scope.Touch(3, Vector2(50, 50), api::TouchPhase::Began);
        if (c.dropped)
            scope.ForgetTouches();
        else
            scope.Touch(3, Vector2(50, 50), api::TouchPhase::Ended);
        // The dropped touch also runs a second frame, whose empty list shows that its press and
        // release are not sent again.
        for (size_t frame = 0; frame < c.frames.size(); ++frame)
        {
            SCOPED_TRACE(frame);
            scope.Frame(0.05);
            EXPECT_EQ(c.frames[frame], Received());
            ClearReceived();
        }
        EXPECT_FALSE(rig.module->GetLastPointerEventData(0)) << "the record of a lifted finger goes";
    }
}

TEST(UIPointerInput, WhileAFingerTouchesTheMouseIsIgnored)
{
    UIScope scope;
    EventSystemRig rig(scope);
    ScriptRef<api::GameObject> button = scope.MakeObject("Button");
    AddHandler(button.Get(), Handlers().button);
    rig.raycaster->Hit(button.Get(), 0, 0, 100, 100, 1);
    // The finger rests where nothing is hit, so an event on the button could come only from the
    // mouse.
    scope.Touch(0, Vector2(500, 500), api::TouchPhase::Began);
    scope.Frame(0.05);
    ClearReceived();
    scope.MouseAt(Vector2(50, 50));
    scope.Mouse(0, true);
    scope.Frame(0.05);
    scope.Mouse(0, false);
    scope.Frame(0.05);
    // Empty means that the mouse did not even hover: no enter, press or click reached the button.
    EXPECT_TRUE(Received().empty());
}

TEST(UIPointerInput, AFingerIsOverAnObjectOnlyWhileItTouchesAndHoversOne)
{
    UIScope scope;
    EventSystemRig rig(scope);
    ScriptRef<api::GameObject> button = scope.MakeObject("Button");
    AddHandler(button.Get(), Handlers().button);
    rig.raycaster->Hit(button.Get(), 0, 0, 100, 100, 1);
    // A second finger that began first makes the tested finger the store's finger 1.
    scope.Touch(5, Vector2(500, 500), api::TouchPhase::Began);
    scope.Touch(7, Vector2(50, 50), api::TouchPhase::Began);
    scope.Frame(0.05);
    // Fingers are asked for by store number, not by the ids 5 and 7 used above. Number 2 belongs
    // to no finger and is over nothing.
    EXPECT_TRUE(rig.system->IsPointerOverGameObject(1));
    EXPECT_FALSE(rig.system->IsPointerOverGameObject(0)) << "touching, over nothing";
    EXPECT_FALSE(rig.system->IsPointerOverGameObject(2));
    scope.Touch(7, Vector2(500, 500), api::TouchPhase::Moved);
    scope.Frame(0.05);
    EXPECT_FALSE(rig.system->IsPointerOverGameObject(1)) << "touching, over nothing";
    scope.Touch(7, Vector2(50, 50), api::TouchPhase::Moved);
    scope.Frame(0.05);
    EXPECT_TRUE(rig.system->IsPointerOverGameObject(1));
    // No new touch state is given for this frame; a finger that does not move has to stay over the
    // button.
    scope.Frame(0.05);
    EXPECT_TRUE(rig.system->IsPointerOverGameObject(1)) << "held still";
    // The finger lifts at a point inside the button, so the answer turns false because the touch
    // ended, not because of where it was.
    scope.Touch(7, Vector2(50, 50), api::TouchPhase::Ended);
    scope.Frame(0.05);
    EXPECT_FALSE(rig.system->IsPointerOverGameObject(1));
}

TEST(UIPointerInput, MoveDirectionsFollowTheLargerComponentOutsideTheDeadZone)
{
    struct Case
    {
        float x, y, deadZone;
        MoveDirection direction;
    };
    // The dead zone is compared as squares: 0.5 and 0.5 give 0.5, which is not below 0.36, so
    // there is a direction. The horizontal wins only when strictly larger, and a vertical that is
    // not positive means Down, which is why zero input with a zero dead zone gives Down.
    const Case cases[] = {
        { 0.3f, 0.3f, 0.6f, MoveDirection::None },   // 0.18 < 0.36
        { 0.5f, 0.5f, 0.6f, MoveDirection::Up },     // a tie goes to the vertical
        { -1.0f, 0.0f, 0.6f, MoveDirection::Left },
        { 0.0f, -1.0f, 0.6f, MoveDirection::Down },
        { 0.7f, -0.2f, 0.6f, MoveDirection::Right },
        { -0.5f, -0.5f, 0.6f, MoveDirection::Down },
        { 0.0f, 0.0f, 0.0f, MoveDirection::Down },   // nothing is below a zero dead zone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(c.direction, BaseInputModule::DetermineMoveDirection(c.x, c.y, c.deadZone));
    }
}

TEST(UIPointerInput, TheInputWrapperIsTheOverrideOrElseTheExactBaseInputOfTheObjectAddedOnce)
{
    UIScope scope;
    // A static local, so the class is registered once per process however often the test runs. It
    // adds no fields and shares the native layout of BaseInput.
    static ScriptClass* const recordedInput = [] {
        ScriptClass* klass = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "UITests", "RecordedInput",
                                                 api::ScriptClassOf<BaseInput>(), int32_t(sizeof(BaseInput)));
        ScriptBindNativeClass<BaseInput>(klass);
        RegisterClassOps(klass, ClassOpsOf<BaseInput>());
        return klass;
    }();
    LogCapture quiet; // modules without an event system say so

    ScriptRef<api::GameObject> bare = scope.MakeObject("Bare");
    ScriptRef<StandaloneInputModule> bareModule = bare->AddComponent<StandaloneInputModule>();
    ScriptRef<BaseInput> added = bareModule->get_input();
    ASSERT_TRUE(added);
    // Asking again has to return the wrapper added by the first call, not add another.
    EXPECT_EQ(added.Get(), bareModule->get_input().Get());
    EXPECT_EQ(added.Get(), bare->GetComponent<BaseInput>().Get()) << "one wrapper, added to the module's object";

    ScriptRef<api::GameObject> mixed = scope.MakeObject("Mixed");
    // The subclass goes on the object before the exact BaseInput, so a lookup that accepted the
    // first match of either kind would return the wrong one.
    AddComponentOf<BaseInput>(mixed.Get(), recordedInput);
    ScriptRef<BaseInput> exact = mixed->AddComponent<BaseInput>();
    ScriptRef<StandaloneInputModule> mixedModule = mixed->AddComponent<StandaloneInputModule>();
    EXPECT_EQ(exact.Get(), mixedModule->get_input().Get()) << "a subclass on the object is passed over";

    // An assigned override is used as it is: it may be of the subclass, and it wins over the exact
    // BaseInput already on the object.
    ScriptRef<BaseInput> override = AddComponentOf<BaseInput>(mixed.Get(), recordedInput);
    mixedModule->m_InputOverride = override;
    EXPECT_EQ(override.Get(), mixedModule->get_input().Get());
}
