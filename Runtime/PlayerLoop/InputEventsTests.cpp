/*
 * Checks the event queue, the touch emulation and the joystick names through their public calls.
 * The touch test runs three frames on one InputManager (press, drag, lift), with EndFrame between
 * them, and reads the resulting events back from the process-wide queue through DrainQueue. Each
 * frame depends on the pointer and button state left by the one before, so its steps can't be
 * reordered.
 */
#include "Runtime/PlayerLoop/InputEvents.h"

#include "Runtime/PlayerLoop/InputManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace inputeventstests
{
std::vector<GUIEvent> DrainQueue()
{
    // Popping empties the shared queue, so each call returns just the events pushed since the last
    // one.
    std::vector<GUIEvent> events;
    GUIEvent event(0);
    while (GetGUIEventQueue().Pop(event))
        events.push_back(event);
    return events;
}
} // namespace inputeventstests

using namespace inputeventstests;

TEST(GUIEventQueue, PopsCopiesInOrder)
{
    GUIEventQueue queue;
    GUIEvent first(1);
    first.SetCommandName("Copy");
    queue.Push(first);
    GUIEvent second(2);
    queue.Push(second);
    first.SetCommandName("changed"); // the queue holds its own copy
    EXPECT_EQ(2, queue.Count());
    GUIEvent out(0);
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_STREQ("Copy", out.commandName);
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(2, out.displayIndex);
    EXPECT_EQ(nullptr, out.commandName);
    EXPECT_FALSE(queue.Pop(out));
}

TEST(InputManager, TouchesDriveMouseKeysPointerAndGUIEvents)
{
    // The queue outlives a single test, so leftovers from elsewhere would upset the event counts
    // below.
    GetGUIEventQueue().Clear();
    InputManager input(kMemDefault);
    const int32_t mouse0 = InputManager::GetKeyCode("mouse 0");
    const float kHeight = 480.0f;

    InputTouch touch;
    touch.x = 100.0f;
    touch.y = 50.0f;
    touch.tapCount = 2;
    input.ProcessTouches(&touch, 1, kHeight);
    EXPECT_TRUE(input.GetKeyDown(mouse0));
    EXPECT_EQ(100.0f, input.GetPointerPositionX());
    std::vector<GUIEvent> events = DrainQueue();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kGUIEventMouseMove, events[0].type); // from (0, 0) to the touch
    EXPECT_EQ(kGUIEventMouseDown, events[1].type);
    // 480 - 50 = 430.
    EXPECT_EQ(430.0f, events[1].mousePosition.y); // flipped
    EXPECT_EQ(1.0f, events[1].pressure);
    EXPECT_EQ(2, events[1].clickCount);

    // Clears the press edge and the pointer delta, as the end of a real frame does.
    input.EndFrame();
    touch.x = 110.0f;
    input.ProcessTouches(&touch, 1, kHeight);
    events = DrainQueue();
    ASSERT_EQ(1u, events.size());
    // The button was already down in the previous call, so the movement of 110 - 100 = 10 counts
    // as a drag.
    EXPECT_EQ(kGUIEventMouseDrag, events[0].type);
    EXPECT_EQ(10.0f, events[0].delta.x);

    input.EndFrame();
    // With no touch to average, the pointer stays at 110 and the delta stays at the zero EndFrame
    // left, so no move event is queued.
    input.ProcessTouches(nullptr, 0, kHeight); // lifted: no movement, a release and the move-away
    EXPECT_TRUE(input.GetKeyUp(mouse0));
    events = DrainQueue();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kGUIEventMouseUp, events[0].type);
    EXPECT_EQ(110.0f, events[0].mousePosition.x);
    EXPECT_EQ(kGUIEventMouseUp, events[1].type);
    EXPECT_EQ(std::numeric_limits<float>::max(), events[1].mousePosition.x);
    EXPECT_EQ(std::numeric_limits<float>::max(), events[1].mousePosition.y);
}

TEST(JoystickNames, FindAddsOnRequestAndMarksConnection)
{
    JoystickNames names;
    EXPECT_EQ(-1, names.Find("pad", false));
    EXPECT_EQ(0, names.Find("pad", true));
    EXPECT_EQ(1, names.Find("stick", true));
    // Asking to add a name that is already present returns its index and appends nothing.
    EXPECT_EQ(0, names.Find("pad", true));
    names.SetConnected("stick", true);
    EXPECT_FALSE(names.IsConnected(0));
    EXPECT_TRUE(names.IsConnected(1));
    EXPECT_EQ(2, names.Count());
}
