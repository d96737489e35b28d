/*
 * Checks that an event record starts out empty and that its command text has a single owner
 * through copying, assignment and self-assignment. The tests compare pointers as well as text,
 * because a shared block would read the same until one of its owners freed it.
 */
#include "Runtime/PlayerLoop/GUIEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

TEST(GUIEvent, FreshEventIsIgnoredForItsDisplayWithNoCommand)
{
    const GUIEvent event(3);
    // Written as a number, so a renumbered ignore type would fail here.
    EXPECT_EQ(11, event.type);
    EXPECT_EQ(3, event.displayIndex);
    EXPECT_EQ(nullptr, event.commandName);
    EXPECT_EQ(0.0f, event.pressure);
    EXPECT_EQ(0, event.clickCount);
    EXPECT_FALSE(event.trailingFlag);
    EXPECT_FALSE(event.IsUsed());
}

TEST(GUIEvent, CopyDuplicatesTheCommandNameIntoItsOwnBlock)
{
    // On the heap so that it can be destroyed before the copy is read: a copy sharing its text
    // would then point at freed memory.
    GUIEvent* source = new GUIEvent(1);
    source->type = kGUIEventMouseDrag;
    source->mousePosition = Vector2f(4.0f, 5.0f);
    source->delta = Vector2f(-1.0f, 2.0f);
    source->button = 1;
    source->clickCount = 2;
    source->character = 0x263A;
    source->keyCode = 13;
    source->trailingFlag = true;
    source->SetCommandName("abc");

    const GUIEvent copy(*source);
    ASSERT_NE(nullptr, copy.commandName);
    EXPECT_NE(source->commandName, copy.commandName);
    delete source; // the copy keeps its own text
    EXPECT_STREQ("abc", copy.commandName);
    EXPECT_EQ(kGUIEventMouseDrag, copy.type);
    EXPECT_EQ(4.0f, copy.mousePosition.x);
    EXPECT_EQ(2.0f, copy.delta.y);
    EXPECT_EQ(1, copy.button);
    EXPECT_EQ(2, copy.clickCount);
    EXPECT_EQ(0x263A, copy.character);
    EXPECT_EQ(13, copy.keyCode);
    EXPECT_EQ(1, copy.displayIndex);
    EXPECT_TRUE(copy.trailingFlag);
}

TEST(GUIEvent, AssignmentReplacesTheCommandName)
{
    struct Case
    {
        const char* target;
        const char* source;
    };
    // Covers text replaced by null, null replaced by text, null on both sides, and a short text
    // replaced by a longer one, which needs a block of a new size.
    const Case kCases[] = {
        { "old", nullptr }, { "old", "new" }, { nullptr, "new" }, { nullptr, nullptr }, { "", "longer text" },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << (c.target ? c.target : "null") << " <- " << (c.source ? c.source : "null"));
        GUIEvent target(0);
        target.SetCommandName(c.target);
        GUIEvent source(5);
        source.type = kGUIEventUsed;
        source.SetCommandName(c.source);
        target = source;
        EXPECT_EQ(kGUIEventUsed, target.type);
        // The target was made for display 0, so the 5 shows that assignment takes over the display
        // index too.
        EXPECT_EQ(5, target.displayIndex);
        if (c.source == nullptr)
            EXPECT_EQ(nullptr, target.commandName);
        else
        {
            ASSERT_NE(nullptr, target.commandName);
            EXPECT_NE(source.commandName, target.commandName);
            EXPECT_STREQ(c.source, target.commandName);
        }
    }
}

TEST(GUIEvent, SelfAssignmentKeepsTheCommandName)
{
    GUIEvent event(2);
    event.SetCommandName("Copy");
    GUIEvent& alias = event;
    // Both names refer to one object, so the address check in the assignment returns early and the
    // text is neither freed nor copied.
    event = alias;
    ASSERT_NE(nullptr, event.commandName);
    EXPECT_STREQ("Copy", event.commandName);
}
