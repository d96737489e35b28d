// The per-display GUI state: control IDs replayed by hint, Tab bookkeeping and traversal, event
// filtering by the GUI switch, the clip and the hot and keyboard controls, named controls, the
// clip stack's records (clamping, scroll offsets, unbalanced pops and pushes, the GUI matrix) and
// the current-display stack's depth limit.
#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace guidisplaystatetests
{
// An OnGUI of one object state on display 0 for an event of the type.
struct Pass
{
    // The event must be filled in before BeginFrame, which takes the mouse position from it, and
    // the object's OnGUI opens last, inside the display's current event and clip stack.
    Pass(BehaviourGUIState& object, int64_t type, Vector2f mouse = Vector2f(0, 0)) : state(GetGUIDisplayState(0))
    {
        event.type = type;
        event.mousePosition = mouse;
        state.SetCurrentEvent(&event);
        state.GetClipStack().BeginFrame(event);
        state.BeginObjectOnGUI(object);
    }
    // Undoes the constructor's steps. ClearStack drops any clip a test left pushed, where EndFrame
    // would report the imbalance. The current event has to go back to null because it points at
    // this object's own member, which dies next. The keyboard control is reset because display 0
    // is shared by the tests.
    ~Pass()
    {
        state.EndObjectOnGUI();
        state.GetClipStack().ClearStack();
        state.SetCurrentEvent(nullptr);
        state.keyboardControl = 0;
    }
    // A reference to the shared display 0, not a copy: a write to enabled or nextControlName
    // outlives the Pass unless the test takes it back.
    GUIDisplayState& state;
    GUIEvent event;
};
} // namespace guidisplaystatetests

using namespace guidisplaystatetests;

TEST(GUIDisplayState, ControlIDsReplayByHintAndAFreshOneIsAppended)
{
    BehaviourGUIState object;
    std::vector<int32_t> first;
    {
        // The layout pass fills object.idList with one record for each hint, and first keeps the
        // IDs in call order for the replays to compare against.
        Pass pass(object, kGUIEventLayout);
        for (int32_t hint : { 1, 2, 3 })
            first.push_back(pass.state.GetControlID(hint, kGUIFocusPassive));
    }
    struct Case
    {
        const char* name;
        std::vector<int32_t> hints;
        std::vector<int32_t> expected; // index into first, or -1 for a fresh ID
    };
    const std::vector<Case> cases = {
        { "the same calls", { 1, 2, 3 }, { 0, 1, 2 } },
        { "the middle one missing: the last still found further down", { 1, 3 }, { 0, 2 } },
        { "an unknown hint between: fresh, appended", { 1, 9, 2 }, { 0, -1, -1 } },
    };
    // In the last case hint 1 finds its old ID and 9 is unknown, and then 2 is expected to be
    // fresh as well, although its record is in the copied list. One unknown control therefore
    // costs the known ones after it their IDs.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BehaviourGUIState replay;
        // Each case replays a copy of the recorded list, so records appended by one case cannot
        // change what the next one finds.
        replay.idList = object.idList;
        Pass pass(replay, kGUIEventRepaint);
        for (size_t i = 0; i < c.hints.size(); ++i)
        {
            const int32_t id = pass.state.GetControlID(c.hints[i], kGUIFocusPassive);
            if (c.expected[i] >= 0)
                EXPECT_EQ(first[size_t(c.expected[i])], id);
            else
                EXPECT_TRUE(id != first[0] && id != first[1] && id != first[2]) << id;
        }
    }
    // A record whose ID is 0 is never handed out; a used event gets -1 and records nothing.
    BehaviourGUIState zero;
    zero.idList.push_back(GUIControlRecord{ 5, 0, false, -1, -1, -1, -1 });
    {
        Pass pass(zero, kGUIEventRepaint);
        EXPECT_NE(0, pass.state.GetControlID(5, kGUIFocusPassive));
        // Hint 5 matches the stored record, but its ID of 0 rules it out, so a second record is
        // appended and the first stays: 1 + 1 = 2.
        EXPECT_EQ(2u, zero.idList.size());
    }
    {
        // By now the list does hold a usable record for hint 5, so the -1 comes from the event
        // being used and not from a failed search.
        Pass pass(zero, kGUIEventUsed);
        EXPECT_EQ(-1, pass.state.GetControlID(5, kGUIFocusPassive));
        EXPECT_EQ(2u, zero.idList.size());
    }
    // Outside any OnGUI every request is new.
    EXPECT_NE(GetGUIDisplayState(0).GetControlID(1, kGUIFocusPassive), GetGUIDisplayState(0).GetControlID(1, kGUIFocusPassive));
}

TEST(GUIDisplayState, TabBookkeepingFindsTheControlsAroundTheKeyboardControl)
{
    // Two objects, each with keyboard-focusable controls a, b (and one passive between).
    BehaviourGUIState first, second;
    // Indexed by object, then by control: [o][0] is a (hint 10) and [o][1] is b (hint 12).
    int32_t ids[2][2] = {};
    // The first round only creates the IDs. The second replays the same hints on the same objects,
    // so the IDs come back unchanged and the focus set to b's ID can be met during the pass.
    for (int32_t round = 0; round < 2; ++round)
    {
        BehaviourGUIState* objects[2] = { &first, &second };
        for (int32_t o = 0; o < 2; ++o)
        {
            Pass pass(*objects[o], kGUIEventKeyDown);
            // Set anew in each Pass, since the destructor of the one before put it back to 0.
            pass.state.keyboardControl = round == 0 ? 0 : ids[0][1]; // the second round: focus on the first object's b
            ids[o][0] = pass.state.GetControlID(10, kGUIFocusKeyboard);
            pass.state.GetControlID(11, kGUIFocusPassive);
            ids[o][1] = pass.state.GetControlID(12, kGUIFocusKeyboard);
        }
    }
    EXPECT_TRUE(first.foundCurrent);
    EXPECT_FALSE(second.foundCurrent);
    // The passive control with hint 11 sits between a and b but is skipped, so the control before
    // b is a.
    EXPECT_EQ(ids[0][0], first.previousKeyboardID);
    // b is the last focusable control of its object, so the next ID stays at -1 and the forward
    // search has to move on to the second object.
    EXPECT_EQ(-1, first.nextKeyboardID);
    BehaviourGUIState* objects[2] = { &first, &second };
    EXPECT_EQ(ids[1][0], NextKeyboardControl(objects, 2, true)) << "forward: the next object's first control";
    EXPECT_EQ(ids[0][0], NextKeyboardControl(objects, 2, false)) << "backward: the control before";
    // With no keyboard control: backward takes the last focusable control of the last object.
    first.foundCurrent = second.foundCurrent = false;
    EXPECT_EQ(ids[1][1], NextKeyboardControl(objects, 2, false));
    EXPECT_EQ(ids[0][0], NextKeyboardControl(objects, 2, true));
    BehaviourGUIState empty;
    BehaviourGUIState* none[1] = { &empty };
    // With no focusable control in any object the answer is 0, the value for no keyboard control.
    EXPECT_EQ(0, NextKeyboardControl(none, 1, true));
}

TEST(GUIDisplayState, EventsReachControlsAsTheGUISwitchTheClipAndTheOwnersLetThem)
{
    BehaviourGUIState object;
    struct Case
    {
        const char* name;
        int64_t type;
        bool enabled;
        // hot and keyboard are the IDs holding the pointer and the keys, 0 for none; control is
        // the ID that asks.
        int32_t hot, keyboard, control;
        bool mouseInside;
        int32_t seen;
    };
    // In the sixth case control 7 is hot and the pointer is outside, yet control 6 still sees the
    // key because it holds the keyboard. In the fifth, control 6 holds neither, so the drag owned
    // by 5 turns into an ignore.
    const Case cases[] = {
        { "disabled repaint", kGUIEventRepaint, false, 0, 0, 5, true, kGUIEventRepaint },
        { "disabled mouse down", kGUIEventMouseDown, false, 0, 0, 5, true, kGUIEventIgnore },
        { "mouse down outside the clip", kGUIEventMouseDown, true, 0, 0, 5, false, kGUIEventIgnore },
        { "drag outside the clip, the hot control", kGUIEventMouseDrag, true, 5, 0, 5, false, kGUIEventMouseDrag },
        { "drag outside the clip, another control", kGUIEventMouseDrag, true, 5, 0, 6, false, kGUIEventIgnore },
        { "key down outside the clip, the keyboard control", kGUIEventKeyDown, true, 7, 6, 6, false, kGUIEventKeyDown },
        { "key down, the clip hides nothing without a hot control", kGUIEventKeyDown, true, 0, 0, 6, false, kGUIEventKeyDown },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pass pass(object, c.type, c.mouseInside ? Vector2f(5, 5) : Vector2f(500, 500));
        // The point (500, 500) lies outside this 100 by 100 clip. The inside cases push nothing
        // and rely on the root clip alone. The push has no matching Pop here; the destructor of
        // Pass clears the stack.
        if (!c.mouseInside)
            pass.state.GetClipStack().Push(pass.event, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        pass.state.enabled = c.enabled ? 1 : 0;
        pass.state.keyboardControl = c.keyboard;
        SetGUIHotControl(c.hot);
        EXPECT_EQ(c.seen, pass.state.GetTypeForControl(pass.event, c.control));
        // The hot control is set through a free function and ~Pass resets neither it nor enabled,
        // so both are put back by hand before the next case.
        SetGUIHotControl(0);
        pass.state.enabled = 1;
    }
}

TEST(GUIDisplayState, AControlNameFollowsItsLatestControlID)
{
    BehaviourGUIState object;
    Pass pass(object, kGUIEventRepaint);
    // The name is set before the control exists: the next keyboard-focusable request takes it,
    // files its ID under it and empties the field.
    pass.state.nextControlName = "name";
    const int32_t id = pass.state.GetControlID(1, kGUIFocusKeyboard);
    EXPECT_EQ(id, pass.state.GetNamedControl("name"));
    EXPECT_TRUE(pass.state.nextControlName.empty());
    // Naming the same ID again drops the old entry, so a lookup of the old name gives -1, the
    // answer for an unknown name.
    pass.state.SetNamedControl("other", id);
    EXPECT_EQ(-1, pass.state.GetNamedControl("name")) << "one name per control";
    EXPECT_EQ(id, pass.state.GetNamedControl("other"));
    pass.state.nextControlName = "passive";
    pass.state.GetControlID(2, kGUIFocusPassive);
    EXPECT_EQ(-1, pass.state.GetNamedControl("passive")) << "passive controls take no name";
    // The name table hangs off the shared display state, so it is freed here and the pointer set
    // to null with it; otherwise later tests would see these names or follow a dangling pointer.
    ORVEX_DELETE(pass.state.namedControls, kMemManager);
    pass.state.namedControls = nullptr;
    // A name left pending would attach itself to the first focusable control of a later test.
    pass.state.nextControlName.clear();
}

TEST(GUIClipStack, GroupsClampToTheirParentAndKeepTheirChildrenInPlace)
{
    GUIClipStack clips;
    GUIEvent event;
    event.type = kGUIEventMouseDown;
    event.mousePosition = Vector2f(60, 30);
    clips.BeginFrame(event);
    EXPECT_EQ(Vector2f(60, 30), event.mousePosition) << "under the root, local is absolute";
    // The group starts at x 50, so the local mouse is 60 - 50 = 10, with y unchanged at 30.
    clips.Push(event, Rectf(50, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(Vector2f(10, 30), event.mousePosition);
    // Partly left of its parent: clamped to the parent's x, its scroll offset reduced by the
    // overhang, so a child point keeps its place.
    clips.Push(event, Rectf(-20, 10, 60, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipRecord& record = *clips.GetTop();
    EXPECT_EQ(50.0f, record.visibleRect.x);
    EXPECT_EQ(40.0f, record.visibleRect.width);
    EXPECT_EQ(-20.0f, record.scrollOffset.x);
    EXPECT_EQ(Vector2f(30, 20), event.mousePosition) << "absolute 60 is 30 from the group's unclamped left edge at 30";
    // The absolute mouse (60, 30) is within the visible part, x 50 to 90 and y 10 to 40.
    EXPECT_TRUE(clips.IsMouseInside());
    // A zero-wide group stays zero wide.
    clips.Push(event, Rectf(500, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(0.0f, clips.GetTop()->visibleRect.width);
    EXPECT_FALSE(clips.IsMouseInside());
    // Three pops match the three pushes. The fourth, under the log capture, finds only the root,
    // logs an error and leaves it in place.
    clips.Pop(event);
    clips.Pop(event);
    clips.Pop(event);
    LogCapture log;
    clips.Pop(event);
    EXPECT_EQ(1u, log.Count("Invalid GUIClip stack popping"));
    EXPECT_EQ(1u, clips.GetCount()) << "the root stays";
    clips.EndFrame(event);
    EXPECT_EQ(Vector2f(60, 30), event.mousePosition);
}

TEST(GUIClipStack, AScrollWheelKeepsItsDeltaAndADragIsReexpressedLocally)
{
    struct Case
    {
        const char* name;
        int64_t type;
        Vector2f delta;
    };
    const Case cases[] = { { "scroll wheel", kGUIEventScrollWheel, Vector2f(0, 3) }, { "drag", kGUIEventMouseDrag, Vector2f(4, 3) } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipStack clips;
        GUIEvent event;
        event.type = c.type;
        event.mousePosition = Vector2f(60, 40);
        event.delta = Vector2f(4, 3);
        clips.BeginFrame(event);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(2, 2, 1));
        clips.SetMatrix(event, scale);
        // A scale of 2 halves distances in local space, so the drag's (4, 3) becomes (2, 1.5). A
        // wheel's delta is a scroll amount and not a distance on screen, so it stays, while the
        // mouse position is halved for both.
        const Vector2f expected = c.type == kGUIEventScrollWheel ? Vector2f(4, 3) : Vector2f(2, 1.5f);
        EXPECT_EQ(expected, event.delta);
        EXPECT_EQ(Vector2f(30, 20), event.mousePosition);
        clips.EndFrame(event);
        EXPECT_EQ(Vector2f(4, 3), event.delta) << "restored at the end";
    }
}

TEST(GUIClipStack, AMatrixWithoutInverseIsRefusedAndUnbalancedClipsAreReported)
{
    GUIClipStack clips;
    GUIEvent event;
    event.type = kGUIEventRepaint;
    event.mousePosition = Vector2f(10, 10);
    clips.BeginFrame(event);
    Matrix4x4f flat;
    // A scale of 0 on Z makes the determinant 0, so there is no inverse to carry the mouse into
    // local space.
    flat.SetScale(Vector3f(1, 1, 0));
    {
        LogCapture log;
        clips.SetMatrix(event, flat);
        EXPECT_EQ(1u, log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"));
    }
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, clips.GetMatrix(), 0.0f)) << "drawing is unchanged";
    EXPECT_EQ(Vector2f(10, 10), event.mousePosition);

    struct Case
    {
        const char* name;
        // A positive number is a count of Push calls. -1 stands for ClearStack, which takes the
        // root too; Pop could not produce this case because it refuses to remove the root.
        int32_t pushes;
        int64_t type;
        const char* message;
    };
    const Case cases[] = {
        { "pushed more", 1, kGUIEventRepaint, "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)" },
        { "popped the root", -1, kGUIEventRepaint, "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)" },
        { "pushed more in a used event: not checked", 1, kGUIEventUsed, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipStack stack;
        GUIEvent e;
        e.type = c.type;
        stack.BeginFrame(e);
        for (int32_t i = 0; i < c.pushes; ++i)
            stack.Push(e, Rectf(0, 0, 5, 5), Vector2f(0, 0), Vector2f(0, 0), false);
        if (c.pushes < 0)
            stack.ClearStack();
        // Capturing starts after the pushes, so the message counted is the one EndFrame logs when
        // it checks the balance.
        LogCapture log;
        stack.EndFrame(e);
        if (c.message != nullptr)
            EXPECT_EQ(1u, log.Count(c.message));
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(GUIDisplayState, TheCurrentDisplayStackRefusesADispatchBeyondItsDepth)
{
    // The stack is global, so the counts below hold only if earlier tests left it empty. With
    // nothing pushed, display 0 is the active one.
    ASSERT_EQ(0, GetGUIDisplayStackDepth());
    EXPECT_EQ(&GetGUIDisplayState(0), &GetActiveGUIDisplayState());
    ASSERT_TRUE(PushGUIDisplay(3));
    EXPECT_EQ(&GetGUIDisplayState(3), &GetActiveGUIDisplayState());
    // Starts at 1 because display 3 already fills one level. The remainder keeps the index a valid
    // display however deep the stack may go.
    for (int32_t i = 1; i < kGUIDisplayStackDepth; ++i)
        ASSERT_TRUE(PushGUIDisplay(i % kGUIDisplayCount));
    {
        LogCapture log;
        EXPECT_FALSE(PushGUIDisplay(5));
        EXPECT_EQ(1u, log.Entries().size());
    }
    // The refused push left the depth alone, so it needs no pop: the loop below pops only the
    // pushes that were accepted.
    EXPECT_EQ(kGUIDisplayStackDepth, GetGUIDisplayStackDepth());
    for (int32_t i = 0; i < kGUIDisplayStackDepth; ++i)
        PopGUIDisplay();
    EXPECT_EQ(0, GetGUIDisplayStackDepth());
}
