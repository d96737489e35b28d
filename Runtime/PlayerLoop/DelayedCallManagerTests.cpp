/*
 * Drives a DelayedCallManager with a hand-set clock and checks which callbacks run, in what order,
 * and when their cleanups follow. Each test builds a fixture, creates live objects, registers
 * calls against their instance IDs and then steps Update by mode. The callbacks append text to one
 * shared log, and that log together with the entry count is what the expectations read. Callbacks
 * that need the manager reach it through a global pointer, which the fixture sets and clears, so
 * only one fixture may exist at a time.
 */
#include "Runtime/PlayerLoop/DelayedCallManager.h"

#include "Runtime/PlayerLoop/TimeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delayedcalltests
{
// Moves only when a fixture is built or NextFrame adds to it, so the results do not depend on real
// time.
double s_CallClock = 0.0;
double CallClock() { return s_CallClock; }

std::vector<std::string> s_CallLog;
DelayedCallManager* s_Manager = nullptr;

// A live object with an instance ID in the object map.
struct DelayedCallObject
{
    DelayedCallObject() : object(ORVEX_NEW(GlobalGameManager, kMemBaseObject)(kMemBaseObject)) { Object::AssignNewInstanceID(object); }
    ~DelayedCallObject() { Destroy(); }
    // Lets a test free the object early and leave an entry whose instance ID no longer resolves.
    // ID() must not be called afterwards, because it reads through the pointer.
    void Destroy()
    {
        Object::DestroyAndFree(object);
        object = nullptr;
    }
    int32_t ID() const { return object->GetInstanceID(); }
    Object* object;
};

// A frame clock: the time manager and the delayed call manager in the manager table, the
// time manager past its first frames, advanced frame by frame.
struct DelayedCallFixture
{
    // The comma expression installs the clock and sets it to 10 before the TimeManager constructor
    // runs, so a reading taken there already comes from the test clock.
    DelayedCallFixture() : time((SetElapsedSecondsFunction(&CallClock), s_CallClock = 10.0, kMemDefault)), calls(kMemDefault)
    {
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
        SetGameManager(kDelayedCallManagerSlot, &calls);
        s_Manager = &calls;
        s_CallLog.clear();
        time.Update(); // frame 1: counts only
        // A second update without any clock advance; from here the tests reckon with a frame time
        // of 0.02.
        NextFrame(0.0);
    }
    ~DelayedCallFixture()
    {
        // Done while both managers are still registered and the clock is installed. Objects that a
        // test declares after the fixture are already destroyed here, since locals go in reverse
        // order.
        calls.ClearAll();
        SetGameManager(kTimeManagerSlot, nullptr);
        SetGameManager(kDelayedCallManagerSlot, nullptr);
        SetElapsedSecondsFunction(nullptr);
        s_Manager = nullptr;
    }
    void NextFrame(double seconds)
    {
        s_CallClock += seconds;
        time.Update();
    }

    // Declared before calls, so it is built first and destroyed last.
    TimeManager time;
    DelayedCallManager calls;
};

// The result 1 makes the manager run a one-shot entry's cleanup after the call; NoteKeep returns 0
// and the cleanup is left out.
int32_t Note(Object*, void* userData)
{
    s_CallLog.push_back(static_cast<const char*>(userData));
    return 1;
}
int32_t NoteKeep(Object*, void* userData)
{
    s_CallLog.push_back(static_cast<const char*>(userData));
    return 0;
}
void NoteCleanup(void* userData) { s_CallLog.push_back(std::string("cleanup ") + static_cast<const char*>(userData)); }
int32_t AddAnother(Object* object, void*)
{
    s_CallLog.push_back("adder");
    s_Manager->CallDelayed(&Note, object->GetInstanceID(), const_cast<char*>("added"), nullptr, kDelayedCallAfterUpdate, 0.0f, 0.0f);
    return 1;
}
// Hands userData on to the next entry without a cleanup, so the text must stay valid as long as
// the chain goes on; the test passes a string literal.
int32_t ScheduleItselfAgain(Object* object, void* userData)
{
    s_CallLog.push_back(static_cast<const char*>(userData));
    s_Manager->CallDelayed(&ScheduleItselfAgain, object->GetInstanceID(), userData, nullptr, kDelayedCallAfterUpdate, 0.0f, 0.0f);
    return 1;
}
// Compares contents, not pointers, so a match does not rest on equal literals sharing an address.
bool MatchesText(void* userData, void* argument) { return std::string(static_cast<const char*>(userData)) == static_cast<const char*>(argument); }

// Drops const only to fit the void* parameter; the callbacks read the text and do not write to it.
void* CallText(const char* text) { return const_cast<char*>(text); }
} // namespace delayedcalltests

using namespace delayedcalltests;

TEST(DelayedCallManager, EntriesRunOnlyInRunsOfTheirMode)
{
    struct Case
    {
        int32_t entryMode;
        int32_t runMode;
        bool runs;
    };
    // One shared bit is enough: 0x3 & 0x1 is 1, so that entry runs, while 0x20 & 0x2 is 0 and the
    // entry stays.
    const Case kCases[] = {
        { 0x2, 0x2, true }, { 0x2, 0x1, false }, { 0x3, 0x1, true }, { 0x4, 0x4, true }, { 0x20, 0x2, false }, { 0x20, 0x20, true },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.entryMode << " in " << c.runMode);
        DelayedCallFixture f;
        DelayedCallObject object;
        // A delay of -1 puts the due time in the past, which leaves the mode as the only thing
        // that can hold the call back.
        f.calls.CallDelayed(&Note, object.ID(), CallText("call"), nullptr, c.entryMode, -1.0f, 0.0f);
        f.calls.Update(c.runMode);
        EXPECT_EQ(c.runs ? 1u : 0u, s_CallLog.size());
        EXPECT_EQ(c.runs ? 0u : 1u, f.calls.GetEntryCount());
    }
}

TEST(DelayedCallManager, DueTimeOrderAndEqualTimesInRegistrationOrder)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    // Registered at frame time 0.02, the three entries fall due at 0.52, 0.12 and 0.12.
    f.calls.CallDelayed(&Note, object.ID(), CallText("late"), nullptr, 0x2, 0.5f, 0.0f);
    f.calls.CallDelayed(&Note, object.ID(), CallText("first"), nullptr, 0x2, 0.1f, 0.0f);
    f.calls.CallDelayed(&Note, object.ID(), CallText("second"), nullptr, 0x2, 0.1f, 0.0f);
    f.calls.Update(0x2);
    EXPECT_TRUE(s_CallLog.empty()); // nothing is due yet
    f.NextFrame(0.2);
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "first", "second" }), s_CallLog);
    // Takes the frame time from 0.22 to 0.53, just past the 0.52 of the late entry.
    f.NextFrame(0.31);
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "first", "second", "late" }), s_CallLog);
}

// A call that schedules itself again (a coroutine's next step) takes the node its entry left;
// the order of equal due times stays the order of registration.
TEST(DelayedCallManager, EntryScheduledAgainFromItsCallKeepsRegistrationOrder)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    f.calls.CallDelayed(&ScheduleItselfAgain, object.ID(), CallText("self"), nullptr, 0x2, 0.0f, 0.0f);
    f.calls.CallDelayed(&Note, object.ID(), CallText("first"), nullptr, 0x2, 0.0f, 0.0f);
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "self", "first" }), s_CallLog);
    // No frame passes between the runs, so both pending entries have the same due time. The self
    // entry was registered again during the first run, before this one, and so has to come first.
    f.calls.CallDelayed(&Note, object.ID(), CallText("second"), nullptr, 0x2, 0.0f, 0.0f);
    EXPECT_EQ(2u, f.calls.GetEntryCount());
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "self", "first", "self", "second" }), s_CallLog);
    EXPECT_EQ(1u, f.calls.GetEntryCount());
    // Drops the pending entry without calling it; a call here would schedule yet another one.
    f.calls.ClearAll();
    EXPECT_EQ(0u, f.calls.GetEntryCount());
}

TEST(DelayedCallManager, NextFrameBitWaitsForTheNextFrameEvenWhenDue)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    const int32_t frame = f.time.GetFrameCount();
    // 0xA is 0x8 plus 0x2. The delay of -5 makes the entry overdue at once, so only the 0x8 bit
    // keeps it out of the two runs in this frame.
    f.calls.CallDelayed(&Note, object.ID(), CallText("next"), nullptr, 0xA, -5.0f, 0.0f);
    f.calls.Update(0x2);
    f.calls.Update(0x2);
    EXPECT_TRUE(s_CallLog.empty());
    f.NextFrame(0.016);
    ASSERT_EQ(frame + 1, f.time.GetFrameCount());
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "next" }), s_CallLog);
}

TEST(DelayedCallManager, EntryAddedDuringARunWaitsForTheNextRun)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    f.calls.CallDelayed(&AddAnother, object.ID(), nullptr, nullptr, 0x2, 0.0f, 0.0f);
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "adder" }), s_CallLog);
    // Still the same frame: what held the added entry back was the run in progress, not the frame
    // count.
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "adder", "added" }), s_CallLog);
}

TEST(DelayedCallManager, OverdueRepeatingEntryRunsOncePerRunAndCatchesUp)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    // The next due time is the previous one plus 0.1, not the time of the run plus 0.1; otherwise
    // the second call would have to wait until 0.37.
    f.calls.CallDelayed(&NoteKeep, object.ID(), CallText("tick"), &NoteCleanup, 0x2, 0.0f, 0.1f);
    f.NextFrame(0.25); // frame time 0.27: the entry (due at 0.02) is 0.25 s overdue
    for (int run = 1; run <= 5; ++run)
    {
        SCOPED_TRACE(run);
        f.calls.Update(0x2);
        // One call per run at due times 0.02, 0.12, 0.22; then 0.32 is past the frame time.
        EXPECT_EQ(static_cast<size_t>(run <= 3 ? run : 3), s_CallLog.size());
        EXPECT_EQ(1u, f.calls.GetEntryCount());
    }
    for (const std::string& line : s_CallLog)
        EXPECT_EQ("tick", line); // a repeat never runs its cleanup
}

TEST(DelayedCallManager, DestroyedObjectDropsItsEntryWithCleanup)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    f.calls.CallDelayed(&Note, object.ID(), CallText("never"), &NoteCleanup, 0x2, 0.0f, 0.0f);
    // The call was registered by instance ID, so the run finds no object and leaves Note out. The
    // cleanup still runs, because userData may own something.
    object.Destroy();
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "cleanup never" }), s_CallLog);
    EXPECT_EQ(0u, f.calls.GetEntryCount());
}

TEST(DelayedCallManager, OneShotCleanupFollowsTheCallResult)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    f.calls.CallDelayed(&Note, object.ID(), CallText("done"), &NoteCleanup, 0x2, 0.0f, 0.0f);
    f.calls.CallDelayed(&NoteKeep, object.ID(), CallText("kept"), &NoteCleanup, 0x2, 0.0f, 0.0f);
    f.calls.Update(0x2);
    // The cleanup stands between the two calls: it follows its own call directly and does not wait
    // for the end of the run.
    EXPECT_EQ((std::vector<std::string>{ "done", "cleanup done", "kept" }), s_CallLog);
}

TEST(DelayedCallManager, CancelRemovesMatchingEntriesAndRunsTheirCleanups)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    DelayedCallObject other;
    f.calls.CallDelayed(&Note, object.ID(), CallText("a"), &NoteCleanup, 0x2, 1.0f, 0.0f);
    f.calls.CallDelayed(&Note, object.ID(), CallText("b"), &NoteCleanup, 0x2, 2.0f, 0.0f);
    f.calls.CallDelayed(&NoteKeep, object.ID(), CallText("c"), &NoteCleanup, 0x2, 3.0f, 0.0f);
    f.calls.CallDelayed(&Note, other.ID(), CallText("a"), &NoteCleanup, 0x2, 4.0f, 0.0f);

    EXPECT_TRUE(f.calls.HasDelayedCall(object.ID(), &Note, &MatchesText, CallText("b")));
    // An entry with this text exists, but it was registered with NoteKeep, and the function has to
    // match as well.
    EXPECT_FALSE(f.calls.HasDelayedCall(object.ID(), &Note, &MatchesText, CallText("c")));
    f.calls.CancelCallDelayed(object.ID(), &Note, &MatchesText, CallText("b"));
    EXPECT_EQ((std::vector<std::string>{ "cleanup b" }), s_CallLog);
    EXPECT_EQ(3u, f.calls.GetEntryCount());

    // Without a matcher the object and the function decide alone: "a" goes, "c" stays because of
    // its function, and the second "a" because of its object.
    f.calls.CancelCallDelayed(object.ID(), &Note, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{ "cleanup b", "cleanup a" }), s_CallLog);
    f.calls.CancelCallDelayed2(object.ID(), &Note, &NoteKeep);
    EXPECT_EQ((std::vector<std::string>{ "cleanup b", "cleanup a", "cleanup c" }), s_CallLog);
    EXPECT_TRUE(f.calls.HasDelayedCall(other.ID(), &Note, nullptr, nullptr));
    EXPECT_EQ(1u, f.calls.GetEntryCount());
}

namespace delayedcalltests
{
// Must be set before the run, since CancelVictim takes its target from here and not from userData.
int32_t s_VictimID = 0;
int32_t CancelVictim(Object*, void*)
{
    s_CallLog.push_back("canceller");
    s_Manager->CancelCallDelayed(s_VictimID, &Note, nullptr, nullptr);
    return 1;
}
} // namespace delayedcalltests

TEST(DelayedCallManager, EntryCancelledDuringARunBeforeItsTurnDoesNotRun)
{
    DelayedCallFixture f;
    DelayedCallObject canceller;
    DelayedCallObject victim;
    s_VictimID = victim.ID();
    // Both entries are due at the same time, so registration order gives the canceller the first
    // turn. Registered the other way round, the victim would run before it could be cancelled.
    f.calls.CallDelayed(&CancelVictim, canceller.ID(), nullptr, nullptr, 0x2, 0.0f, 0.0f);
    f.calls.CallDelayed(&Note, victim.ID(), CallText("victim"), &NoteCleanup, 0x2, 0.0f, 0.0f);
    f.calls.Update(0x2);
    EXPECT_EQ((std::vector<std::string>{ "canceller", "cleanup victim" }), s_CallLog);
    EXPECT_EQ(0u, f.calls.GetEntryCount());
}

TEST(DelayedCallManager, ClearAllRunsDelayedDestructionsAndEveryCleanup)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    DelayedCallObject gone;
    // 0x43 is 0x40 plus 0x3. With the 0x40 bit ClearAll makes the call although its 10 seconds
    // have not passed; the 0x3 entry below gets only its cleanup.
    f.calls.CallDelayed(&Note, object.ID(), CallText("destroy"), &NoteCleanup, 0x43, 10.0f, 0.0f);
    f.calls.CallDelayed(&Note, object.ID(), CallText("invoke"), &NoteCleanup, 0x3, 20.0f, 0.0f);
    f.calls.CallDelayed(&Note, gone.ID(), CallText("gone"), &NoteCleanup, 0x43, 30.0f, 0.0f);
    // Even with the 0x40 bit the call needs a live object; for this entry only the cleanup is
    // expected.
    gone.Destroy();
    f.calls.ClearAll();
    EXPECT_EQ((std::vector<std::string>{ "destroy", "cleanup destroy", "cleanup invoke", "cleanup gone" }), s_CallLog);
    EXPECT_EQ(0u, f.calls.GetEntryCount());
}

TEST(DelayedCallManager, BaseTimeFollowsTheModeBits)
{
    DelayedCallFixture f;
    DelayedCallObject object;
    f.NextFrame(0.1); // dynamic time 0.12, fixed time still 0
    // A fixed-step entry counts from the fixed time: 0.05 after fixed time 0 is already due
    // against the frame's time.
    f.calls.CallDelayed(&Note, object.ID(), CallText("fixed"), nullptr, 0x1, 0.05f, 0.0f);
    // A frame entry counts from the frame time: not due until 0.17.
    f.calls.CallDelayed(&Note, object.ID(), CallText("frame"), nullptr, 0x2, 0.05f, 0.0f);
    // Mode 0x3 admits both entries to one run, so only the due times 0.05 and 0.17, against a
    // frame time of 0.12, tell them apart.
    f.calls.Update(0x3);
    EXPECT_EQ((std::vector<std::string>{ "fixed" }), s_CallLog);
}
