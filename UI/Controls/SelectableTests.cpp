/*
 * Checks how a selectable control turns pointer, selection and move events into a stored state and
 * a visible tint, and which neighbour a move reaches. Most tests build a rig whose target graphic
 * is a probe: tints land in the shared Fades() record, so a test clears that record just before
 * the step it wants to judge. Events are delivered by calling the handlers directly or by changing
 * the event system's selection. Tables of cases drive the tests, and where cases share a control
 * or a scene, each pass first resets or destroys what the one before left behind.
 */
#include "Runtime/UI/Canvas.h"
#include "UI/Testing/ControlsTestSupport.h"

#include <functional>

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace selectabletests
{
// A selectable over a fade probe (its target graphic), listened to by the rig's event system.
struct SelectableRig
{
    // The probe is on the object before the selectable is added, and the records are cleared last,
    // so a test sees no fades from the setup itself.
    explicit SelectableRig(UICoreScope& scope) : events(scope)
    {
        go = PlacedRect(scope, "Control", Vector2(500, 500), Vector2(100, 100));
        probe = AddFadeProbe(go.Get());
        selectable = go->AddComponent<Selectable>();
        ClearControlRecords();
    }
    ScriptRef<es::PointerEventData> Pointer() { return PointerAt(events.system.Get(), Vector2(500, 500)); }
    // Reports a test failure and hands back a default Fade when nothing was recorded, because
    // calling back() on an empty container is undefined behaviour.
    Fade LastFade()
    {
        EXPECT_FALSE(Fades().empty());
        return Fades().empty() ? Fade{} : Fades().back();
    }

    // Members are built in declaration order, so the event system exists before the constructor
    // body adds the control, and Pointer() can rely on it.
    EventSystemRig events;
    ScriptRef<api::GameObject> go;
    ScriptRef<FadeProbe> probe;
    ScriptRef<Selectable> selectable;
};

api::Color Doubled(api::Color c) { return api::Color(c.r * 2.0f, c.g * 2.0f, c.b * 2.0f, c.a * 2.0f); }

} // namespace selectabletests

using namespace selectabletests;

// Runs four states over one control. Each pass resets the control, reaches the state through its
// handlers and compares the last recorded fade with the block's colour times two.
TEST(UISelectable, EachStateTintsWithItsColourTimesTheMultiplierAlphaIncluded)
{
    UICoreScope scope;
    SelectableRig rig(scope);
    ColorBlock colors = ColorBlock::get_defaultColorBlock();
    colors.m_ColorMultiplier = 2.0f;
    // 0.25 has an exact float representation, so the duration can be compared with plain equality
    // below.
    colors.m_FadeDuration = 0.25f;
    rig.selectable->set_colors(colors);
    struct Case
    {
        const char* state;
        std::function<void()> reach;
        api::Color expected;
        Selectable::SelectionState stored;
    };
    const Case cases[] = {
        { "normal", [] {}, colors.m_NormalColor, Selectable::Normal },
        { "highlighted", [&] { rig.selectable->OnPointerEnter(rig.Pointer().Get()); }, colors.m_HighlightedColor, Selectable::Highlighted },
        { "pressed",
          [&] {
              rig.selectable->OnPointerEnter(rig.Pointer().Get());
              rig.selectable->OnPointerDown(rig.Pointer().Get());
          },
          colors.m_PressedColor, Selectable::Pressed },
        // Disabled is shown, never stored: the pointer inside keeps the stored highlight.
        { "disabled",
          [&] {
              rig.selectable->OnPointerEnter(rig.Pointer().Get());
              rig.selectable->set_interactable(false);
          },
          colors.m_DisabledColor, Selectable::Highlighted },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        // Interaction comes back first, since the disabled case leaves it off. Switching the
        // component off and on then drops the pointer flags, so no case inherits the hover or
        // press of the one before.
        rig.selectable->set_interactable(true);
        rig.selectable->set_enabled(false);
        rig.selectable->set_enabled(true);
        // The reset above may record fades of its own; they must not be taken for the fade of the
        // case.
        Fades().clear();
        c.reach();
        // The normal case does nothing to reach its state, so no fade exists yet and one is asked
        // for explicitly.
        if (Fades().empty())
            rig.selectable->InternalEvaluateAndTransitionToSelectionState(false);
        const Fade fade = rig.LastFade();
        EXPECT_EQ(Doubled(c.expected), fade.color);
        EXPECT_FLOAT_EQ(Doubled(c.expected).a, fade.color.a);
        EXPECT_EQ(0.25f, fade.duration);
        EXPECT_TRUE(fade.ignoreTimeScale);
        EXPECT_TRUE(fade.useAlpha);
        // The stored state is checked apart from the colour because the two differ for a disabled
        // control: it shows the disabled colour while Highlighted stays stored.
        EXPECT_EQ(c.stored, rig.selectable->get_currentSelectionState());
    }
}

// The pointer flags must keep following the pointer while the control is off, since switching it
// on again has no event to go by. For "left while off", the enter sets the flag, the exit clears
// it during the off period, and the control comes back Normal.
TEST(UISelectable, InteractableAgainRecomputesTheStateFromThePointerWithoutEventData)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        bool enterBefore;     // the pointer came in before the control was switched off
        bool enterWhileOff;   // ... or while it was off
        bool exitWhileOff;
        Selectable::SelectionState expected;
    };
    const Case cases[] = {
        { "hovered before", true, false, false, Selectable::Highlighted },
        { "came in while off", false, true, false, Selectable::Highlighted },
        { "left while off", true, false, true, Selectable::Normal },
        { "never came", false, false, false, Selectable::Normal },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectableRig rig(scope);
        const ColorBlock colors = rig.selectable->get_colors();
        if (c.enterBefore)
            rig.selectable->OnPointerEnter(rig.Pointer().Get());
        // Whatever the pointer did before, switching off shows the disabled colour at once.
        rig.selectable->set_interactable(false);
        EXPECT_EQ(colors.m_DisabledColor, rig.LastFade().color);
        if (c.enterWhileOff)
            rig.selectable->OnPointerEnter(rig.Pointer().Get());
        if (c.exitWhileOff)
            rig.selectable->OnPointerExit(rig.Pointer().Get());
        // Drops the disabled fade, so the last fade below can only come from switching the control
        // on again.
        Fades().clear();
        rig.selectable->set_interactable(true);
        EXPECT_EQ(c.expected, rig.selectable->get_currentSelectionState());
        EXPECT_EQ(c.expected == Selectable::Highlighted ? colors.m_HighlightedColor : colors.m_NormalColor, rig.LastFade().color);
        // The scope outlives the cases, so the control and the event system's root are destroyed
        // here; otherwise the next rig would share the scene with them.
        api::Object::DestroyImmediate(rig.go.Get());
        api::Object::DestroyImmediate(rig.events.root.Get());
    }
}

// Selection alone highlights the control, with no pointer near it. Switching it off must empty
// both records of the selection: the event system's current object and the control's own flag.
TEST(UISelectable, SwitchingOffTheSelectedControlClearsTheSelection)
{
    UICoreScope scope;
    SelectableRig rig(scope);
    rig.events.system->SetSelectedGameObject(rig.go.Get());
    EXPECT_EQ(Selectable::Highlighted, rig.selectable->get_currentSelectionState());
    rig.selectable->set_interactable(false);
    EXPECT_EQ(nullptr, rig.events.system->get_currentSelectedGameObject().Get());
    EXPECT_FALSE(rig.selectable->hasSelection);
}

// Disabling the component, unlike switching off interactable, forgets hover, press and selection
// altogether, so enabling it later starts from Normal even though no exit, release or deselect
// event arrived.
TEST(UISelectable, AControlDisabledWhileHoveredSelectedOrPressedComesBackNormal)
{
    UICoreScope scope;
    SelectableRig rig(scope);
    struct Case
    {
        const char* name;
        std::function<void()> reach;
    };
    const Case cases[] = {
        { "hovered", [&] { rig.selectable->OnPointerEnter(rig.Pointer().Get()); } },
        { "selected", [&] { rig.events.system->SetSelectedGameObject(rig.go.Get()); } },
        { "pressed",
          [&] {
              rig.selectable->OnPointerEnter(rig.Pointer().Get());
              rig.selectable->OnPointerDown(rig.Pointer().Get());
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.reach();
        // Proves that the case really left Normal; without this the final check could pass on a
        // control that never changed.
        EXPECT_NE(Selectable::Normal, rig.selectable->get_currentSelectionState());
        Fades().clear();
        rig.selectable->set_enabled(false);
        // The clear shows plain white at once, not the normal colour.
        ASSERT_FALSE(Fades().empty());
        // Looks at the first fade rather than the last, because the clear is what is being judged
        // and later fades could follow it. A duration of 0 means the tint is not animated.
        EXPECT_EQ(api::Color(1, 1, 1, 1), Fades().front().color);
        EXPECT_EQ(0.0f, Fades().front().duration);
        EXPECT_FALSE(rig.selectable->isPointerInside);
        EXPECT_FALSE(rig.selectable->isPointerDown);
        EXPECT_FALSE(rig.selectable->hasSelection);
        // The event system keeps its own record of the selected object, so it is emptied here
        // before the control returns and the next case begins.
        rig.events.system->SetSelectedGameObject(nullptr);
        rig.selectable->set_enabled(true);
        EXPECT_EQ(Selectable::Normal, rig.selectable->get_currentSelectionState());
    }
}

// A right press on a hovered control leaves it Highlighted, while a left press makes it Pressed.
// Leaving with the left button still held falls back to Highlighted, not Normal.
TEST(UISelectable, OnlyTheLeftButtonPressesAndAPressHeldOutsideStaysHighlighted)
{
    UICoreScope scope;
    SelectableRig rig(scope);
    ScriptRef<es::PointerEventData> right = PointerAt(rig.events.system.Get(), Vector2(500, 500), es::PointerEventData::InputButton::Right);
    rig.selectable->OnPointerEnter(right.Get());
    rig.selectable->OnPointerDown(right.Get());
    EXPECT_FALSE(rig.selectable->isPointerDown);
    EXPECT_EQ(Selectable::Highlighted, rig.selectable->get_currentSelectionState());

    ScriptRef<es::PointerEventData> left = rig.Pointer();
    rig.selectable->OnPointerDown(left.Get());
    EXPECT_EQ(Selectable::Pressed, rig.selectable->get_currentSelectionState());
    // Names the control as the object being pressed, so the exit below describes a pointer dragged
    // off it with the button held.
    left->set_pointerPress(rig.go.Get());
    rig.selectable->OnPointerExit(left.Get());
    EXPECT_EQ(Selectable::Highlighted, rig.selectable->get_currentSelectionState());
}

// Candidates are judged by their offset from the edge point (50, 0). "Above" is offset by (0,
// 200), whose dot product with the direction (1, 0) is 0, and "Behind" by (-250, 0), giving -250;
// neither counts as ahead. "Upper" and "Lower" are offset by (200, 100) and (200, -100), equal in
// dot product and in length, so the order of enabling decides between them.
TEST(UISelectable, FindSelectableSkipsCandidatesBesideOrBehindAndKeepsTheEarlierOfATie)
{
    UICoreScope scope;
    EventSystemRig events(scope);
    // The start is a 100 x 100 control at the origin; searching right starts at its right edge
    // (50, 0).
    ScriptRef<api::GameObject> start = PlacedRect(scope, "Start", Vector2(0, 0), Vector2(100, 100));
    // The start is an enabled selectable too and so is in the searched list; the cases that expect
    // none also show that it does not find itself.
    ScriptRef<Selectable> from = start->AddComponent<Selectable>();
    struct Candidate
    {
        const char* name;
        Vector2 centre;
    };
    struct Case
    {
        const char* name;
        std::vector<Candidate> enabledInOrder;
        const char* expected; // null: none
    };
    const Case cases[] = {
        { "straight above the edge point (dot 0)", { { "Above", Vector2(50, 200) } }, nullptr },
        { "behind", { { "Behind", Vector2(-200, 0) } }, nullptr },
        { "beside and ahead", { { "Above", Vector2(50, 200) }, { "Ahead", Vector2(400, 0) } }, "Ahead" },
        { "a tie, upper first", { { "Upper", Vector2(250, 100) }, { "Lower", Vector2(250, -100) } }, "Upper" },
        { "a tie, lower first", { { "Lower", Vector2(250, -100) }, { "Upper", Vector2(250, 100) } }, "Lower" },
        { "closer and aligned wins", { { "Far", Vector2(600, 0) }, { "Near", Vector2(200, 0) } }, "Near" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ScriptRef<api::GameObject>> made;
        for (const Candidate& candidate : c.enabledInOrder)
        {
            made.push_back(PlacedRect(scope, candidate.name, candidate.centre, Vector2(20, 20)));
            // Adding the component enables it, so the order of this loop is the order in the list,
            // which the two tie cases depend on.
            made.back()->AddComponent<Selectable>();
        }
        ScriptRef<Selectable> found = from->FindSelectable(api::Vector3(1, 0, 0));
        if (c.expected == nullptr)
            EXPECT_EQ(nullptr, found.Get());
        else
        {
            ASSERT_NE(nullptr, found.Get());
            EXPECT_EQ(c.expected, scriptapitest::Utf8(found->get_gameObject()->get_name()));
        }
        // Destroyed at once, so that the list searched in the next case holds none of these
        // candidates.
        for (const ScriptRef<api::GameObject>& go : made)
            api::Object::DestroyImmediate(go.Get());
    }
}

// Near lies on the way to Far, so the search returns Near until something rules it out. Each step
// rules it out for one reason, and Far taking its place shows that the search went on rather than
// stopped.
TEST(UISelectable, FindSelectableSkipsControlsThatAreNotInteractableOrNotNavigable)
{
    UICoreScope scope;
    EventSystemRig events(scope);
    ScriptRef<Selectable> from = PlacedRect(scope, "Start", Vector2(0, 0), Vector2(100, 100))->AddComponent<Selectable>();
    ScriptRef<Selectable> near = PlacedRect(scope, "Near", Vector2(200, 0), Vector2(20, 20))->AddComponent<Selectable>();
    ScriptRef<Selectable> far = PlacedRect(scope, "Far", Vector2(600, 0), Vector2(20, 20))->AddComponent<Selectable>();
    EXPECT_EQ(near.Get(), from->FindSelectableOnRight().Get());
    near->set_interactable(false);
    EXPECT_EQ(far.Get(), from->FindSelectableOnRight().Get());
    // Restored before the navigation mode changes, so the next skip can have no other cause than
    // the mode.
    near->set_interactable(true);
    OrvexEngine::UI::Navigation none = OrvexEngine::UI::Navigation::get_defaultNavigation();
    none.m_Mode = OrvexEngine::UI::Navigation::Mode::None;
    near->set_navigation(none);
    EXPECT_EQ(far.Get(), from->FindSelectableOnRight().Get());
    // A vertical-only control does not search sideways.
    OrvexEngine::UI::Navigation vertical = OrvexEngine::UI::Navigation::get_defaultNavigation();
    vertical.m_Mode = OrvexEngine::UI::Navigation::Mode::Vertical;
    // Far is still interactable and navigable to the right, so an empty result here comes from the
    // start's own mode.
    from->set_navigation(vertical);
    EXPECT_EQ(nullptr, from->FindSelectableOnRight().Get());
}

// An explicit neighbour is taken as given, without the interactable test that the search applies,
// but it must be active. A move towards an inactive one leaves the selection where it was.
TEST(UISelectable, ExplicitNavigationMovesToAnActiveNeighbourEvenWhenNotInteractable)
{
    UICoreScope scope;
    EventSystemRig events(scope);
    ScriptRef<api::GameObject> start = PlacedRect(scope, "Start", Vector2(0, 0), Vector2(100, 100));
    ScriptRef<Selectable> from = start->AddComponent<Selectable>();
    ScriptRef<api::GameObject> target = PlacedRect(scope, "Target", Vector2(0, 300), Vector2(20, 20));
    ScriptRef<Selectable> neighbour = target->AddComponent<Selectable>();
    neighbour->set_interactable(false);
    OrvexEngine::UI::Navigation explicitNav = OrvexEngine::UI::Navigation::get_defaultNavigation();
    explicitNav.m_Mode = OrvexEngine::UI::Navigation::Mode::Explicit;
    explicitNav.m_SelectOnUp = neighbour;
    from->set_navigation(explicitNav);
    struct Case
    {
        const char* name;
        bool active;
        api::GameObject* expected;
    };
    const Case cases[] = {
        { "active", true, target.Get() },
        { "inactive", false, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target->SetActive(c.active);
        // The active case moves the selection to the target, so it is put back on the start before
        // each move.
        events.system->SetSelectedGameObject(start.Get());
        from->OnMove(MoveEvent(events.system.Get(), es::MoveDirection::Up).Get());
        // A null expectation stands for no move, in which case the start must still be selected.
        EXPECT_EQ(c.expected != nullptr ? c.expected : start.Get(), events.system->get_currentSelectedGameObject().Get());
    }
}

// Groups count from the control upwards until one ignores its parents. In the second case the
// middle allows interaction but the top refuses, giving false; in the third the middle ends the
// walk, so the refusal at the top does not count. The fourth shows that a group ignoring its
// parents still has its own say.
TEST(UISelectable, ACanvasGroupAboveDisablesUnlessAGroupBelowIgnoresItsParents)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        bool topInteractable;
        bool middleIgnoresParents;
        bool middleInteractable;
        bool interactable;
    };
    const Case cases[] = {
        { "no group says no", true, false, true, true },
        { "the top says no", false, false, true, false },
        { "the middle ignores the top", false, true, true, true },
        { "the middle says no and ignores the top", true, true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::GameObject> top = scope.MakeRectObject("Top");
        ScriptRef<api::GameObject> middle = scope.MakeRectObject("Middle", top.Get());
        ScriptRef<api::GameObject> control = scope.MakeRectObject("Control", middle.Get());
        ScriptRef<api::CanvasGroup> topGroup = top->AddComponent<api::CanvasGroup>();
        topGroup->set_interactable(c.topInteractable);
        ScriptRef<api::CanvasGroup> middleGroup = middle->AddComponent<api::CanvasGroup>();
        middleGroup->set_interactable(c.middleInteractable);
        static_cast<::UI::CanvasGroup*>(GetNativeObjectOfWrapper(middleGroup.Get()))->SetIgnoreParentGroups(c.middleIgnoresParents);
        ScriptRef<Selectable> selectable = control->AddComponent<Selectable>();
        // IsInteractable reads a remembered answer and does not walk the groups itself, so the
        // change is announced by hand once both groups are set up.
        selectable->OnCanvasGroupChanged();
        EXPECT_EQ(c.interactable, selectable->IsInteractable());
        // The middle object and the control are children of the top and are destroyed with it.
        api::Object::DestroyImmediate(top.Get());
    }
}

// A transition that lacks its animator, triggers, image or graphic must stay silent while the
// state tracking goes on as usual. The cases share one rig and what they strip stays stripped: the
// triggers are still gone in the last two, and the graphic is removed last.
TEST(UISelectable, TransitionsWithoutTheirPiecesShowNothingAndRaiseNothing)
{
    UICoreScope scope;
    SelectableRig rig(scope);
    struct Case
    {
        const char* name;
        Selectable::Transition transition;
        std::function<void()> strip;
    };
    const Case cases[] = {
        // The object has no animator.
        { "animation", Selectable::Transition::Animation, [] {} },
        { "animation without triggers", Selectable::Transition::Animation, [&] { rig.selectable->set_animationTriggers(nullptr); } },
        // The target graphic is no image.
        { "sprite swap", Selectable::Transition::SpriteSwap, [] {} },
        { "colour tint without a graphic", Selectable::Transition::ColorTint, [&] { rig.selectable->set_targetGraphic(nullptr); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.selectable->set_transition(c.transition);
        c.strip();
        // Changing the transition or its pieces may itself record a fade, so the record starts
        // empty after the setup.
        Fades().clear();
        rig.selectable->OnPointerEnter(rig.Pointer().Get());
        rig.selectable->OnPointerDown(rig.Pointer().Get());
        // Disabling runs the instant clear and enabling shows the state again, so both paths are
        // tried with the pieces missing; they also bring the control back to Normal for the next
        // case.
        rig.selectable->set_enabled(false);
        rig.selectable->set_enabled(true);
        EXPECT_TRUE(Fades().empty());
        EXPECT_EQ(Selectable::Normal, rig.selectable->get_currentSelectionState());
    }
}

// A navigation holds its neighbours by reference: its marshalling stubs refuse both ways with the
// runtime's marshal-directive error, before they touch the record.
TEST(UINavigation, ItsMarshallingStubsRefuseBothWaysNamingTheFirstNeighbour)
{
    UICoreScope scope;
    Navigation navigation = Navigation::get_defaultNavigation();
    // Only a destination and source for the two calls; its size does not matter, as the refusal
    // comes before any byte is read or written.
    unsigned char native[64] = {};
    const std::function<void()> directions[] = {
        [&] { api::MarshalRecordToNative(navigation, native); },
        [&] { api::MarshalRecordFromNative(native, navigation); },
    };
    for (const std::function<void()>& marshal : directions)
    {
        try
        {
            marshal();
            // Reached when the call returns normally; without it a stub that raised nothing would
            // pass the test unnoticed.
            ADD_FAILURE() << "nothing raised";
        }
        catch (const ScriptExceptionError& error)
        {
            EXPECT_EQ("System.Runtime.InteropServices.MarshalDirectiveException", ScriptExceptionTypeName(error.GetException().Get()));
            // The field and type names in the message are the two strings of Navigation's
            // kMarshalRefusal, so renaming either there changes this text.
            EXPECT_EQ("Cannot marshal field 'm_SelectOnUp' of type 'Navigation': Reference type field marshaling is not supported.",
                      ScriptStringToUtf8(error.GetException()->m_Message.Get()));
        }
    }
    EXPECT_EQ(Navigation::Mode::Automatic, navigation.m_Mode) << "the record is left as it was";
}
