/*
 * Tests the colour block's defaults and comparison, and the button's clicks, submits and copies,
 * mostly by feeding mouse and key input through whole frames. RecordingButton writes its listener
 * calls and state transitions into one shared log, stamped with the frame number the test sets, so
 * a comparison covers both order and timing. AddButton makes such a button under the raycaster and
 * then resets log and frame, so it has to come before the steps that are to be recorded.
 */
#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace buttontests
{
// The frame the test is in, for the records below.
int& ButtonFrame()
{
    // Handed out by reference, so a test can use it directly as its loop counter.
    static int frame = 0;
    return frame;
}

std::vector<std::string>& ButtonLog()
{
    static std::vector<std::string> log;
    return log;
}

// A button that records its click listeners' calls and its state transitions as
// "Click@<frame>" and "<state>@<frame>".
struct RecordingButton : Button
{
    // Records the transition and then passes it on, so the button still behaves as usual. The
    // state is logged as its number, and pressed is 2.
    void DoStateTransitionImpl(int32_t state, bool instant)
    {
        ButtonLog().push_back(std::to_string(state) + "@" + std::to_string(ButtonFrame()));
        Button::DoStateTransitionImpl(state, instant);
    }
    void Clicked() { ButtonLog().push_back("Click@" + std::to_string(ButtonFrame())); }
    // Which button a saved listener reached.
    void ClickedOn() { ButtonLog().push_back("On " + ScriptStringToUtf8(get_gameObject()->get_name().Get())); }
    // Disables the button from inside its own click event, the case OnSubmit checks for after
    // Press returns.
    void ClickedAndSwitchedOff()
    {
        Clicked();
        set_enabled(false);
    }
};

ScriptClass* RecordingButtonClass()
{
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* c = ScriptRegisterClass(image, "UITests", "RecordingButton", api::ScriptClassOf<Button>(), int32_t(sizeof(RecordingButton)));
        ScriptBindNativeClass<RecordingButton>(c);
        es::RegisterClassOps(c, es::ClassOpsOf<RecordingButton>());
        // The listeners are looked up by these names, both by AddButton and by saved listeners, so
        // a name here must match the string used there.
        api::AddScriptMethod<&RecordingButton::Clicked>(c, "Clicked");
        api::AddScriptMethod<&RecordingButton::ClickedAndSwitchedOff>(c, "ClickedAndSwitchedOff");
        api::AddScriptMethod<&RecordingButton::ClickedOn>(c, "ClickedOn");
        return c;
    }();
    return klass;
}

// A recording button under the rig's raycaster on the screen square (0, 0) to (100, 100),
// listening to itself.
ScriptRef<RecordingButton> AddButton(UICoreScope& scope, EventSystemRig& rig, const char* listener = "Clicked")
{
    ScriptRef<api::GameObject> go = scope.MakeObject("Button");
    ScriptRef<RecordingButton> button = AddComponentOf<RecordingButton>(go.Get(), RecordingButtonClass());
    button->get_onClick()->AddListener(api::EventCallback<>::Create(button.Get(), api::FindOwnMethod(RecordingButtonClass(), listener, 0)).Get());
    rig.raycaster->Hit(go.Get(), 0, 0, 100, 100, 1);
    // Two frames let the new button settle; its first transitions are then dropped from the log.
    scope.Frames(2);
    ButtonLog().clear();
    ButtonFrame() = 0;
    return button;
}

size_t ButtonClicks()
{
    size_t clicks = 0;
    // rfind with position 0 matches only at the start of an entry, so state entries such as 2@0
    // are not counted.
    for (const std::string& entry : ButtonLog())
        clicks += entry.rfind("Click@", 0) == 0 ? 1 : 0;
    return clicks;
}

// Sets the time scale back to 1 also when the test is left by an exception, so later tests do not
// run paused.
struct TimeScaleReset
{
    ~TimeScaleReset() { api::Time::set_timeScale(1.0f); }
};
} // namespace buttontests

using namespace buttontests;

TEST(UIColorBlock, TheDefaultBlockHoldsTheLibrarysGreysAndFade)
{
    const ColorBlock block = ColorBlock::get_defaultColorBlock();
    EXPECT_EQ(api::Color(1, 1, 1, 1), block.m_NormalColor);
    // One channel is checked per colour; the greys are given as fractions of 255.
    EXPECT_FLOAT_EQ(245.0f / 255.0f, block.m_HighlightedColor.r);
    EXPECT_FLOAT_EQ(200.0f / 255.0f, block.m_PressedColor.g);
    EXPECT_FLOAT_EQ(200.0f / 255.0f, block.m_DisabledColor.b);
    EXPECT_EQ(128.0f / 255.0f, block.m_DisabledColor.a);
    EXPECT_EQ(1.0f, block.m_ColorMultiplier);
    EXPECT_EQ(0.1f, block.m_FadeDuration);
}

TEST(UIColorBlock, ColoursCompareWithToleranceTheMultiplierAndFadeExactly)
{
    struct Case
    {
        const char* change;
        void (*apply)(ColorBlock&);
        bool equal;
    };
    // Colours 1e-7 apart still count as equal, colours 0.01 apart do not. The small step is a real
    // one: floats just below 1 are about 6e-8 apart, so the red of 1 does change. nextafter gives
    // the smallest possible change, which must already make the fade or the multiplier differ.
    const Case cases[] = {
        { "nothing", [](ColorBlock&) {}, true },
        { "normal red by 1e-7", [](ColorBlock& b) { b.m_NormalColor.r -= 1e-7f; }, true },
        { "pressed alpha by 1e-7", [](ColorBlock& b) { b.m_PressedColor.a -= 1e-7f; }, true },
        { "highlighted green by 0.01", [](ColorBlock& b) { b.m_HighlightedColor.g -= 0.01f; }, false },
        { "disabled blue by 0.01", [](ColorBlock& b) { b.m_DisabledColor.b += 0.01f; }, false },
        { "fade by one step", [](ColorBlock& b) { b.m_FadeDuration = std::nextafter(b.m_FadeDuration, 1.0f); }, false },
        { "multiplier by one step", [](ColorBlock& b) { b.m_ColorMultiplier = std::nextafter(b.m_ColorMultiplier, 2.0f); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        const ColorBlock base = ColorBlock::get_defaultColorBlock();
        ColorBlock changed = base;
        c.apply(changed);
        // The three forms must agree, and Equals is called with the sides swapped, so the
        // comparison is checked in both directions.
        EXPECT_EQ(c.equal, base == changed);
        EXPECT_EQ(c.equal, changed.Equals(base));
        EXPECT_EQ(!c.equal, base != changed);
    }
}

TEST(UIButton, OnlyALeftClickOnAnActiveInteractableButtonInvokesTheClick)
{
    UICoreScope scope;
    EventSystemRig rig(scope);
    struct Case
    {
        const char* name;
        int32_t mouseButton;
        bool interactable;
        bool enabled;
        size_t clicks;
    };
    const Case cases[] = {
        { "left", 0, true, true, 1 },
        { "right", 1, true, true, 0 },
        { "middle", 2, true, true, 0 },
        { "left on a non-interactable button", 0, false, true, 0 },
        { "left on a disabled button", 0, true, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<RecordingButton> button = AddButton(scope, rig);
        button->set_interactable(c.interactable);
        button->set_enabled(c.enabled);
        scope.MouseAt(Vector2(50, 50));
        // The pointer gets a frame of its own to arrive over the button before it is pressed.
        scope.Frame(0.05);
        scope.Mouse(c.mouseButton, true);
        scope.Frame(0.05);
        // Press and release fall in different frames, as with a real click, and both happen over
        // the same button.
        scope.Mouse(c.mouseButton, false);
        scope.Frame(0.05);
        EXPECT_EQ(c.clicks, ButtonClicks());
        scope.MouseAt(Vector2(500, 500));
        scope.Frame(0.05);
        // The raycaster must forget the button before it is destroyed, or the next case would
        // still have it as a target at the same place.
        rig.raycaster->targets.clear();
        api::Object::Destroy(button->get_gameObject().Get());
        scope.Frame(0.05);
    }
}

TEST(UIButton, ASubmitClicksShowsPressedAndFadesBackOnRealTimeWhilePaused)
{
    UICoreScope scope;
    EventSystemRig rig(scope);
    TimeScaleReset reset;
    struct Case
    {
        float fade;
        std::vector<std::string> log;
    };
    // Frames of 1/32 s; the submit comes in frame 0, whose own frame time the fade counts.
    const Case cases[] = {
        { 0.0f, { "Click@0", "2@0", "1@0" } },
        { 0.125f, { "Click@0", "2@0", "1@4" } },
    };
    // With a fade of 0 the coroutine does not wait, so pressed and the return to state 1 both fall
    // in frame 0. With 0.125 s it adds 1/32 s in frames 0, 1, 2 and 3; in frame 4 the sum has
    // reached 0.125 and the button goes back, hence 1@4. Both values are exact binary fractions,
    // so rounding does not add a frame.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fade);
        ScriptRef<RecordingButton> button = AddButton(scope, rig);
        ColorBlock colors = button->get_colors();
        colors.m_FadeDuration = c.fade;
        button->set_colors(colors);
        // The submit key goes to the selected object, so the button has to be selected first.
        rig.system->SetSelectedGameObject(button->get_gameObject().Get());
        api::Time::set_timeScale(0.0f);
        scope.Frame(1.0 / 32.0);
        // Being selected can cause transitions of its own; they are dropped after one frame, so
        // the log starts with the submit.
        ButtonLog().clear();

        scope.Key(kKeyReturn, true);
        scope.Frame(1.0 / 32.0);
        scope.Key(kKeyReturn, false);
        // The counter is the frame number the records use. Eight frames run well past the expected
        // end in frame 4, so a late extra transition would show up too.
        for (ButtonFrame() = 1; ButtonFrame() <= 8; ++ButtonFrame())
            scope.Frame(1.0 / 32.0);
        EXPECT_EQ(c.log, ButtonLog());

        // Game time runs again before the next case builds its button, and the selection is
        // cleared before the selected object is destroyed.
        api::Time::set_timeScale(1.0f);
        rig.system->SetSelectedGameObject(nullptr);
        rig.raycaster->targets.clear();
        api::Object::Destroy(button->get_gameObject().Get());
        scope.Frame(0.05);
    }
}

TEST(UIButton, AListenerThatSwitchesTheButtonOffStopsTheSubmitsPressedState)
{
    UICoreScope scope;
    EventSystemRig rig(scope);
    ScriptRef<RecordingButton> button = AddButton(scope, rig, "ClickedAndSwitchedOff");
    // Null will do here, since Button::OnSubmit does not use its event data.
    button->OnSubmit(nullptr);
    // Long enough for a submit's fade to run out, had one been started.
    scope.Frames(20);
    ASSERT_FALSE(ButtonLog().empty());
    EXPECT_EQ("Click@0", ButtonLog().front());
    // Switching the button off may log transitions of its own, so the test looks for the pressed
    // entry instead of comparing the whole log.
    for (const std::string& entry : ButtonLog())
        EXPECT_NE("2@0", entry) << "no pressed state";
    EXPECT_EQ(1u, ButtonClicks());
}

TEST(UIButton, ACopyKeepsTheSavedClickListenersAndItsOwnOnesReachTheCopy)
{
    UICoreScope scope;
    EventSystemRig rig(scope);
    // The ways a copy can come about: by itself, under a parent, at a position, after the
    // original's event has already run, and from an inactive template with the button one level
    // down.
    enum class Copy
    {
        Whole,
        UnderParent,
        AtPose,
        AfterAClick,
        InactiveTemplateChild,
    };
    struct Case
    {
        const char* name;
        Copy copy;
    };
    const Case cases[] = {
        { "the object", Copy::Whole },
        { "under a parent", Copy::UnderParent },
        { "at a pose", Copy::AtPose },
        { "after the original ran its listeners", Copy::AfterAClick },
        { "an inactive template whose child is the button", Copy::InactiveTemplateChild },
    };
    // The try block is the loop's body, so a script exception fails its own case by name and the
    // remaining cases still run.
    for (const Case& c : cases)
    try
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::GameObject> root = scope.MakeObject("Template");
        ScriptRef<api::GameObject> go = root;
        if (c.copy == Copy::InactiveTemplateChild)
        {
            go = scope.MakeObject("Row");
            go->get_transform()->SetParent(root->get_transform().Get(), false);
        }
        ScriptRef<RecordingButton> button = AddComponentOf<RecordingButton>(go.Get(), RecordingButtonClass());
        ScriptRef<api::GameObject> outsideObject = scope.MakeObject("Outside");
        ScriptRef<RecordingButton> outside = AddComponentOf<RecordingButton>(outsideObject.Get(), RecordingButtonClass());
        ScriptRef<api::GameObject> innerObject = scope.MakeObject("Inner");
        innerObject->get_transform()->SetParent(go->get_transform().Get(), false);
        ScriptRef<RecordingButton> inner = AddComponentOf<RecordingButton>(innerObject.Get(), RecordingButtonClass());
        // Saved listeners, as a stored scene holds them: on the row's own button, on a child of
        // the row and on an object outside the copied objects.
        for (RecordingButton* target : { button.Get(), inner.Get(), outside.Get() })
        {
            // A saved listener holds its target object and the name of the method, not a bound
            // call, so a copy can be pointed at other objects.
            ScriptRef<api::SavedListener> listener = api::SavedListener::New();
            listener->m_TargetObject = ScriptRef<api::Object>(target);
            listener->m_HandlerName = ScriptStringNew("ClickedOn");
            listener->m_ArgMode = api::ListenerMode::NoArgs;
            api::ListAdd(button->get_onClick()->m_SavedListeners->m_Entries.Get(), listener.Get());
        }
        // The entries were added straight to the stored list, behind the event's back, so it has
        // to be told to rebuild its calls from them.
        button->get_onClick()->MarkSavedCallsDirty();
        // Running the event first makes the original resolve its calls; the copy must still reach
        // its own objects, not the ones resolved for the original.
        if (c.copy == Copy::AfterAClick)
            button->get_onClick()->Invoke();
        if (c.copy == Copy::InactiveTemplateChild)
            root->SetActive(false);
        scope.Frames(1);

        ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
        ScriptRef<api::GameObject> copy;
        switch (c.copy)
        {
        case Copy::UnderParent:
            copy = api::Object::Instantiate<api::GameObject>(root.Get(), parent->get_transform().Get(), false);
            break;
        case Copy::AtPose:
        case Copy::InactiveTemplateChild:
            // Copying a transform copies its whole object and returns the new transform, so the
            // object is fetched from it.
            copy = api::Object::Instantiate<api::Transform>(root->get_transform().Get(), api::Vector3(1, 2, 3), api::Quaternion::get_identity())->get_gameObject();
            break;
        default:
            copy = api::Object::Instantiate<api::GameObject>(root.Get());
            break;
        }
        ASSERT_TRUE(api::Object::op_Implicit(copy.Get()));
        // The copy of an inactive template starts out inactive and would receive no click.
        copy->SetActive(true);
        // The search starts at the copy's root and includes inactive objects. It finds the button
        // on the root itself or, for the template, on the row below it.
        ScriptRef<Button> copied = copy->GetComponentInChildren<Button>(true);
        ASSERT_TRUE(api::Object::op_Implicit(copied.Get()));
        // The copied child answers under its own name.
        copied->get_transform()->GetChild(0)->get_gameObject()->set_name(ScriptStringNew("Inner copy").Get());
        // The copy's button is the raycaster's only target, so the click below cannot land on the
        // original.
        rig.raycaster->Hit(copied->get_gameObject().Get(), 0, 0, 100, 100, 1);
        scope.Frames(2);
        ButtonLog().clear();
        scope.MouseAt(Vector2(50, 50));
        scope.Frame(0.05);
        scope.Mouse(0, true);
        scope.Frame(0.05);
        scope.Mouse(0, false);
        scope.Frame(0.05);
        std::vector<std::string> reached;
        // State transitions are in the log as well; only the entries naming a reached button are
        // kept, in the order of the calls.
        for (const std::string& entry : ButtonLog())
            if (entry.rfind("On ", 0) == 0)
                reached.push_back(entry);
        // Instantiate adds (Clone) to the name of the copied root only, so a button on the child
        // is still called Row.
        const std::string own = c.copy == Copy::InactiveTemplateChild ? "On Row" : "On Template(Clone)";
        // The order is that of the saved list: the button itself, its child, then the outside
        // object. On Inner in place of On Inner copy would mean that the copy still called the
        // original's child.
        EXPECT_EQ((std::vector<std::string>{ own, "On Inner copy", "On Outside" }), reached) << "the copy's own listeners reach the copy, the outside one the object outside";

        scope.MouseAt(Vector2(500, 500));
        scope.Frame(0.05);
        // Cleared before the copy is destroyed, so the next case starts without an old target
        // under the pointer.
        rig.raycaster->targets.clear();
        for (api::GameObject* made : { root.Get(), outsideObject.Get(), parent.Get(), copy.Get() })
            api::Object::DestroyImmediate(made);
    }
    catch (const ScriptExceptionError& e)
    {
        // Reports the script exception's message and class together with the case's name.
        ADD_FAILURE() << c.name << ": " << ScriptStringToUtf8(e.GetException()->m_Message.Get()) << " " << e.GetException()->m_Class->name;
    }
}
