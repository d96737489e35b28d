/*
 * Drives toggles and toggle groups through their public calls and compares the resulting states,
 * the order of the listeners' calls and the fades asked of the check mark. MakeToggle wires one
 * toggle to a shared record that Heard() reads and ClearControlRecords() empties; GroupRig puts
 * two such toggles into one group. A test that compares what was heard clears that record after
 * its set-up, so the list holds the effects of its own steps alone.
 */
#include "ScriptApi/Input/Time.h"
#include "UI/Testing/ControlsTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace toggletests
{
// A toggle named after its object, listened to, with a fade probe as its check mark.
ScriptRef<Toggle> MakeToggle(UICoreScope& scope, const char* name, ToggleGroup* group, bool on)
{
    ScriptRef<api::GameObject> go = scope.MakeRectObject(name);
    ScriptRef<api::GameObject> mark = scope.MakeRectObject((std::string(name) + "Mark").c_str(), go.Get());
    ScriptRef<Toggle> toggle = go->AddComponent<Toggle>();
    // The probe takes the check mark's place, so each fade can be read back from Fades() with its
    // colour, duration and flags.
    toggle->graphic = ScriptRef<Graphic>(AddFadeProbe(mark.Get()).Get());
    // The listener is attached before the group and the state are set, so the set-up is heard as
    // well and has to be cleared before a comparison.
    ListenToBool(toggle->onValueChanged.Get(), AddListener(go.Get()).Get());
    if (group != nullptr)
        toggle->set_group(group);
    // The state is set after joining, so a toggle made on passes through the group's rules like
    // any later change.
    toggle->set_isOn(on);
    return toggle;
}

// A starts on and B off, so the group begins with exactly one toggle on, whichever way the flag is
// set.
struct GroupRig
{
    // events is declared before the other members, so the event system exists before the toggles
    // are made and is the last member to be destroyed.
    GroupRig(UICoreScope& scope, bool allowSwitchOff) : events(scope)
    {
        groupObject = scope.MakeRectObject("Group");
        group = groupObject->AddComponent<ToggleGroup>();
        group->set_allowSwitchOff(allowSwitchOff);
        a = MakeToggle(scope, "A", group.Get(), true);
        b = MakeToggle(scope, "B", group.Get(), false);
        ClearControlRecords();
    }
    void Click(Toggle* toggle) { toggle->OnPointerClick(PointerAt(events.system.Get(), Vector2(0, 0)).Get()); }

    EventSystemRig events;
    ScriptRef<api::GameObject> groupObject;
    ScriptRef<ToggleGroup> group;
    ScriptRef<Toggle> a;
    ScriptRef<Toggle> b;
};

// Pauses game time for its lifetime.
struct PausedGameTime
{
    // The destructor sets the scale back to 1 even when a failed ASSERT leaves the test early;
    // otherwise time would stay stopped for later tests.
    PausedGameTime() { api::Time::set_timeScale(0.0f); }
    ~PausedGameTime() { api::Time::set_timeScale(1.0f); }
};
} // namespace toggletests

using namespace toggletests;

// Each case makes one click from A on, B off. When B is clicked, A goes off inside the group
// before B's own listener is called, hence A:false and then B:true. When A is clicked and
// switching off is not allowed, A ends up on and its listener still hears true, although the state
// is what it was before.
TEST(UIToggleGroup, ClicksFollowTheGroupsRulesAndEveryChangeIsHeardInOrder)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        bool allowSwitchOff;
        const char* clicked;
        std::vector<std::string> heard;
        bool aOn, bOn;
    };
    const Case cases[] = {
        { "B turns A off first", false, "B", { "A:false", "B:true" }, false, true },
        { "the only one on stays on and says so", false, "A", { "A:true" }, true, false },
        { "switching off allowed", true, "A", { "A:false" }, false, false },
        { "switching off allowed, B still takes over", true, "B", { "A:false", "B:true" }, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GroupRig rig(scope, c.allowSwitchOff);
        rig.Click(std::string(c.clicked) == "A" ? rig.a.Get() : rig.b.Get());
        EXPECT_EQ(c.heard, Heard());
        EXPECT_EQ(c.aOn, rig.a->get_isOn());
        EXPECT_EQ(c.bOn, rig.b->get_isOn());
        // AnyTogglesOn must agree with the two states; it is false in the third case, where A was
        // the last one on and may go off.
        EXPECT_EQ(c.aOn || c.bOn, rig.group->AnyTogglesOn());
        // The scope outlives the loop, so the case's objects, the event system's root included,
        // are destroyed here at once; otherwise the next rig would be built beside them.
        for (api::Object* o : { static_cast<api::Object*>(rig.a->get_gameObject().Get()), static_cast<api::Object*>(rig.b->get_gameObject().Get()),
                                static_cast<api::Object*>(rig.groupObject.Get()), static_cast<api::Object*>(rig.events.root.Get()) })
            api::Object::DestroyImmediate(o);
    }
}

TEST(UIToggleGroup, SetAllTogglesOffWorksWhereSwitchingOffIsNotAllowedAndRestoresTheFlag)
{
    UICoreScope scope;
    GroupRig rig(scope, false);
    rig.group->SetAllTogglesOff();
    EXPECT_FALSE(rig.a->get_isOn());
    EXPECT_FALSE(rig.b->get_isOn());
    // B was off already, so A's change is the only one heard.
    EXPECT_EQ(std::vector<std::string>{ "A:false" }, Heard());
    EXPECT_FALSE(rig.group->get_allowSwitchOff());
    EXPECT_TRUE(rig.group->ActiveToggles().empty());
    // The rule holds again: turning B on and clicking it keeps it on.
    rig.Click(rig.b.Get());
    rig.Click(rig.b.Get());
    EXPECT_TRUE(rig.b->get_isOn());
}

TEST(UIToggleGroup, ADisabledToggleLeavesTheListKeepsItsGroupAndRejoinsWithoutNotifying)
{
    UICoreScope scope;
    GroupRig rig(scope, true);
    rig.b->set_isOn(true);
    EXPECT_FALSE(rig.a->get_isOn());
    // Disabling takes B off the group's list but leaves its stored group, which is how B finds its
    // way back when it is enabled again.
    rig.b->set_enabled(false);
    EXPECT_EQ(1u, rig.group->ToggleCount());
    EXPECT_EQ(rig.group.Get(), rig.b->get_group().Get());
    // A turns on while B is away: B, not listed, keeps its state.
    rig.a->set_isOn(true);
    EXPECT_TRUE(rig.b->get_isOn());
    ClearControlRecords();
    rig.b->set_enabled(true);
    EXPECT_EQ(2u, rig.group->ToggleCount());
    EXPECT_TRUE(rig.a->get_isOn());
    EXPECT_TRUE(rig.b->get_isOn());
    EXPECT_TRUE(Heard().empty());
    // Rejoining does not apply the one-at-a-time rule, so both A and B are on and listed here.
    EXPECT_EQ(2u, rig.group->ActiveToggles().size());
}

TEST(UIToggleGroup, MovingAToggleThatIsOnTurnsTheNewGroupsOtherOff)
{
    UICoreScope scope;
    GroupRig rig(scope, false);
    ScriptRef<ToggleGroup> other = scope.MakeRectObject("Other")->AddComponent<ToggleGroup>();
    ScriptRef<Toggle> c = MakeToggle(scope, "C", other.Get(), true);
    ClearControlRecords();
    // A is on when it moves, so joining turns C off. A's own state does not change, and B is not
    // switched on in A's place, so C:false is all that is heard.
    rig.a->set_group(other.Get());
    EXPECT_FALSE(c->get_isOn());
    EXPECT_TRUE(rig.a->get_isOn());
    EXPECT_EQ(std::vector<std::string>{ "C:false" }, Heard());
    EXPECT_EQ(1u, rig.group->ToggleCount());
    // With A gone B moves up to index 0.
    EXPECT_EQ(rig.b.Get(), rig.group->ToggleAt(0));
    EXPECT_EQ(2u, other->ToggleCount());
}

TEST(UIToggleGroup, NotifyingAToggleThatIsNotListedRaisesBeforeAnyToggleChanges)
{
    UICoreScope scope;
    GroupRig rig(scope, false);
    ScriptRef<Toggle> stranger = MakeToggle(scope, "Stranger", nullptr, true);
    ClearControlRecords();
    struct Case
    {
        const char* name;
        Toggle* toggle;
    };
    const Case cases[] = { { "a stranger", stranger.Get() }, { "null", nullptr } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bindingstest::Raised caught = bindingstest::Catch([&] { rig.group->NotifyToggleOn(c.toggle); });
        EXPECT_EQ("System.ArgumentException", caught.className);
        // The message names the group's object and, when there is a toggle, that toggle's object
        // as well.
        EXPECT_NE(std::string::npos, caught.message.find("Group")) << caught.message;
        if (c.toggle != nullptr)
        {
            EXPECT_NE(std::string::npos, caught.message.find("Stranger")) << caught.message;
        }
        // A still being on, with nothing heard, shows that the membership check runs before the
        // loop that turns the others off.
        EXPECT_TRUE(rig.a->get_isOn());
        EXPECT_TRUE(Heard().empty());
    }
}

TEST(UIToggle, OnlyARealChangeByTheLeftButtonOrASubmitIsHeard)
{
    UICoreScope scope;
    EventSystemRig events(scope);
    ScriptRef<Toggle> toggle = MakeToggle(scope, "T", nullptr, false);
    ClearControlRecords();
    // Setting the value it already has is no change, so nothing is heard.
    toggle->set_isOn(false);
    EXPECT_TRUE(Heard().empty());
    toggle->OnPointerClick(PointerAt(events.system.Get(), Vector2(0, 0), es::PointerEventData::InputButton::Right).Get());
    EXPECT_TRUE(Heard().empty());
    toggle->OnPointerClick(PointerAt(events.system.Get(), Vector2(0, 0)).Get());
    toggle->OnSubmit(es::BaseEventData::New(events.system.Get()).Get());
    EXPECT_EQ((std::vector<std::string>{ "T:true", "T:false" }), Heard());
    toggle->set_interactable(false);
    toggle->OnSubmit(es::BaseEventData::New(events.system.Get()).Get());
    // Not being interactable holds back the submit, but not a direct Set; with sendCallback false
    // the state changes unheard and the count stays at 2.
    toggle->Set(true, false);
    EXPECT_EQ(2u, Heard().size());
    EXPECT_TRUE(toggle->get_isOn());
}

TEST(UIToggle, TheCheckMarkJumpsWithoutATransitionAndFadesOnUnscaledTimeWithOne)
{
    UICoreScope scope;
    EventSystemRig events(scope);
    PausedGameTime paused;
    struct Case
    {
        Toggle::ToggleTransition transition;
        float duration;
    };
    const Case cases[] = { { Toggle::ToggleTransition::None, 0.0f }, { Toggle::ToggleTransition::Fade, 0.1f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int32_t(c.transition));
        ScriptRef<Toggle> toggle = MakeToggle(scope, "T", nullptr, false);
        toggle->toggleTransition = c.transition;
        for (bool on : { true, false })
        {
            // Emptied before each change, so a fade from making the toggle or from the previous
            // step is not counted.
            Fades().clear();
            toggle->set_isOn(on);
            // This has to be an ASSERT, since the checks below index the first record.
            ASSERT_EQ(1u, Fades().size());
            EXPECT_EQ(on ? 1.0f : 0.0f, Fades()[0].color.a);
            // The jump is the same fade call with a duration of 0, so both transitions leave
            // exactly one record.
            EXPECT_EQ(c.duration, Fades()[0].duration);
            EXPECT_TRUE(Fades()[0].ignoreTimeScale);
            EXPECT_TRUE(Fades()[0].useAlpha);
            EXPECT_FALSE(Fades()[0].useRGB);
        }
        api::Object::DestroyImmediate(toggle->get_gameObject().Get());
    }
}
