/*
 * Checks a frame's call order, repetition, re-entrancy guard and latched play flag by running
 * tables whose callbacks write their own numbers into one shared list. A table goes through the
 * frame runner with a fake fixed-step test that answers true a chosen number of times, and the
 * list is then compared with the expected calls. The list and counters are file-wide because plain
 * function pointers carry no state, so they must be reset before a frame. The last test drives the
 * process-wide table and a real time manager on a fake clock.
 */
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace playerlooptests
{
std::vector<int> s_Calls;
int s_FixedStepsLeft = 0;
int s_FixedTests = 0;
const PlayerLoopCallbacks* s_Table = nullptr;

template<int N>
void RecordSlot()
{
    s_Calls.push_back(N);
}

// The fold over the comma operator expands into one store per number of the sequence, so with 0 to
// 119 entry 56 gets RecordSlot<56>.
template<int... N>
void FillTable(PlayerLoopCallbacks& table, std::integer_sequence<int, N...>)
{
    ((table[N] = &RecordSlot<N>), ...);
}

// Stands in for the time manager's step: with 2 steps left it answers true, true, false, so
// s_FixedTests ends at 3 while the fixed body runs twice.
bool CountedSteps(void*)
{
    ++s_FixedTests;
    if (s_FixedStepsLeft == 0)
        return false;
    --s_FixedStepsLeft;
    return true;
}

// Every one of the 120 entries records its number when called.
PlayerLoopCallbacks FullTable()
{
    PlayerLoopCallbacks table;
    FillTable(table, std::make_integer_sequence<int, kPlayerLoopEntryCount>());
    return table;
}

std::vector<int> OrderOf(PlayerLoopOrder order) { return std::vector<int>(order.slots, order.slots + order.count); }

// Gives the position of the first occurrence, or calls.size() when the slot is absent, so the
// caller has to check the result before indexing with it.
size_t IndexOfSlot(const std::vector<int>& calls, int slot)
{
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), slot) - calls.begin());
}

void RunTestFrame(const PlayerLoopCallbacks& table, int fixedSteps)
{
    s_Calls.clear();
    s_FixedTests = 0;
    s_FixedStepsLeft = fixedSteps;
    RunPlayerLoopFrame(table, &CountedSteps, nullptr);
}

TEST(PlayerLoop, FrameCallsEverySlotButNinetySixInTheFixedOrder)
{
    const PlayerLoopCallbacks table = FullTable();
    // Zero steps shows that the body can be left out altogether, three that it repeats as a whole
    // block and not slot by slot.
    const int kFixedSteps[] = { 0, 1, 3 };
    for (int steps : kFixedSteps)
    {
        SCOPED_TRACE(steps);
        RunTestFrame(table, steps);
        std::vector<int> expected = OrderOf(GetPlayerLoopEarlyOrder());
        for (int pass = 0; pass < steps; ++pass)
            for (int slot : OrderOf(GetPlayerLoopFixedOrder()))
                expected.push_back(slot);
        for (int slot : OrderOf(GetPlayerLoopLateOrder()))
            expected.push_back(slot);
        EXPECT_EQ(expected, s_Calls);
        EXPECT_EQ(steps + 1, s_FixedTests); // the test runs before every pass and fails once
        EXPECT_EQ(s_Calls.end(), std::find(s_Calls.begin(), s_Calls.end(), 96));
        // Entry 110 and the render hooks are filled in this table too, so their absence comes from
        // the order lists and not from empty entries.
        for (int entry = 110; entry < kPlayerLoopEntryCount; ++entry)
            EXPECT_EQ(s_Calls.end(), std::find(s_Calls.begin(), s_Calls.end(), entry)) << entry;
        EXPECT_FALSE(IsPlayerLoopRunning());
    }
}

TEST(PlayerLoop, OrderListsHoldTheDocumentedSequences)
{
    const std::vector<int> early = OrderOf(GetPlayerLoopEarlyOrder());
    ASSERT_EQ(34u, early.size());
    EXPECT_EQ((std::vector<int>{ 0, 1, 3, 2, 4, 5 }), std::vector<int>(early.begin(), early.begin() + 6));
    EXPECT_EQ(33, early.back());
    EXPECT_EQ((std::vector<int>{ 34, 46, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45 }), OrderOf(GetPlayerLoopFixedOrder()));

    // Every slot except 96 appears exactly once over the three lists.
    std::vector<int> all = early;
    for (int slot : OrderOf(GetPlayerLoopFixedOrder()))
        all.push_back(slot);
    for (int slot : OrderOf(GetPlayerLoopLateOrder()))
        all.push_back(slot);
    // Sorting drops the order but keeps duplicates, so a slot listed twice or left out makes the
    // vectors differ; the expected one holds 109 numbers.
    std::sort(all.begin(), all.end());
    std::vector<int> expected;
    for (int slot = 0; slot < kPlayerLoopSlotCount; ++slot)
        if (slot != 96)
            expected.push_back(slot);
    EXPECT_EQ(expected, all);
}

TEST(PlayerLoop, LateSlotsKeepTheirOutOfNumberPlaces)
{
    // (slot, slot that runs right before it)
    struct Case
    {
        int slot;
        int before;
    };
    const Case kCases[] = {
        { 55, 50 }, { 51, 55 }, { 74, 69 }, { 75, 74 }, { 108, 75 }, { 76, 108 }, { 70, 76 }, { 73, 86 },
        { 87, 73 }, { 109, 89 }, { 90, 109 }, { 107, 95 }, { 97, 107 }, { 47, 45 },
    };
    const PlayerLoopCallbacks table = FullTable();
    // One fixed step is needed for the pair { 47, 45 }: slot 45 ends the fixed body and 47 opens
    // the late part, whereas without a step 47 would follow 33, the last early slot.
    RunTestFrame(table, 1);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.slot);
        const size_t at = IndexOfSlot(s_Calls, c.slot);
        ASSERT_LT(at, s_Calls.size());
        ASSERT_GT(at, 0u);
        EXPECT_EQ(c.before, s_Calls[at - 1]);
    }
}

// The step test is asked even when there is nothing to call: two true answers and the final false
// make three.
TEST(PlayerLoop, EmptyTableOnlyRunsTheFixedStepTest)
{
    const PlayerLoopCallbacks empty;
    RunTestFrame(empty, 2);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(3, s_FixedTests);
}

// The entries are stored in the order 56, 0, 37 but called as 0, 37, 37, 56: the order lists
// decide, and the fixed slot repeats for the two steps.
TEST(PlayerLoop, SparseTableSkipsEmptyEntries)
{
    PlayerLoopCallbacks table;
    table[kPlayerLoopScriptUpdate] = &RecordSlot<56>;
    table[kPlayerLoopTimeUpdate] = &RecordSlot<0>;
    table[kPlayerLoopScriptFixedUpdate] = &RecordSlot<37>;
    RunTestFrame(table, 2);
    EXPECT_EQ((std::vector<int>{ 0, 37, 37, 56 }), s_Calls);
}

int s_NestedCalls = 0;
// Reaches the table through s_Table, which the test must set first. The -1 marks the spot of the
// nested call in s_Calls.
void CallPlayerLoopFromSlot()
{
    ++s_NestedCalls;
    s_Calls.push_back(-1);
    RunPlayerLoopFrame(*s_Table, &CountedSteps, nullptr);
}
void ThrowFromSlot() { throw std::runtime_error("slot failed"); }

// If the inner call were not refused, it would run slot 0 a second time, ask the step test again
// and re-enter the recursive slot; the counts of one rule that out.
TEST(PlayerLoop, RecursiveCallIsRefusedAndTheOuterFrameGoesOn)
{
    PlayerLoopCallbacks table = FullTable();
    table[kPlayerLoopScriptUpdate] = &CallPlayerLoopFromSlot;
    s_Table = &table;
    s_NestedCalls = 0;
    LogCapture log;
    RunTestFrame(table, 0);
    EXPECT_EQ(1, s_NestedCalls);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
              "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.",
              log.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    // No nested frame: slot 0 ran once, the slots after the recursive one ran once.
    EXPECT_EQ(1, std::count(s_Calls.begin(), s_Calls.end(), 0));
    EXPECT_EQ(1, std::count(s_Calls.begin(), s_Calls.end(), 106));
    EXPECT_EQ(1, s_FixedTests);

    // The process-wide entry shares the guard.
    table[kPlayerLoopScriptUpdate] = []() { PlayerLoop(); };
    // Without this the first half's message would still be in the log and the count would be 2.
    log.Clear();
    RunTestFrame(table, 0);
    EXPECT_EQ(1u, log.Count("called recursively"));
    EXPECT_EQ(1, std::count(s_Calls.begin(), s_Calls.end(), 0));
}

// The slot throws in mid-frame: 57 must not run, and the guard must be released during unwinding,
// or the next frame would be refused as recursive.
TEST(PlayerLoop, ExceptionFromASlotEndsTheFrameAndClearsTheGuard)
{
    PlayerLoopCallbacks table = FullTable();
    table[kPlayerLoopScriptUpdate] = &ThrowFromSlot;
    s_Calls.clear();
    s_FixedStepsLeft = 0;
    EXPECT_THROW(RunPlayerLoopFrame(table, &CountedSteps, nullptr), std::runtime_error);
    EXPECT_FALSE(IsPlayerLoopRunning());
    EXPECT_EQ(s_Calls.end(), std::find(s_Calls.begin(), s_Calls.end(), 57));

    // The next frame runs normally.
    table[kPlayerLoopScriptUpdate] = &RecordSlot<56>;
    LogCapture log;
    RunTestFrame(table, 0);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(1, std::count(s_Calls.begin(), s_Calls.end(), 106));
}

// Frame one latches true; its first slot flips the source to false, yet the later slot still sees
// true. Frame two latches false and both slots see false. The variables are static so that the
// captureless lambdas can use them.
TEST(PlayerLoop, PlayFlagIsLatchedOncePerFrame)
{
    static bool s_Playing = false;
    static std::vector<bool> s_Seen;
    s_Seen.clear();
    PlayerLoopCallbacks table;
    table[kPlayerLoopTimeUpdate] = []() {
        s_Seen.push_back(IsWorldPlayingThisFrame());
        s_Playing = !s_Playing; // a change during the frame is seen next frame
    };
    table[kPlayerLoopInputEndFrame] = []() { s_Seen.push_back(IsWorldPlayingThisFrame()); };
    SetWorldPlayingFunction([]() { return s_Playing; });
    s_Playing = true;
    RunTestFrame(table, 0);
    RunTestFrame(table, 0);
    SetWorldPlayingFunction(nullptr);
    EXPECT_EQ((std::vector<bool>{ true, true, false, false }), s_Seen);
}

// The hook is kept under the argument-less type, so it has to be called through CallIndexedHook,
// which casts it back to its own type.
TEST(PlayerLoop, RenderHooksWithAnArgumentGetIt)
{
    static std::vector<int> s_Arguments;
    s_Arguments.clear();
    PlayerLoopCallbacks table;
    table.StoreIndexedHook(kPlayerLoopCanvasDisplayRenderHook, [](int32_t display) { s_Arguments.push_back(display); });
    table.CallIndexedHook(kPlayerLoopCanvasDisplayRenderHook, 3);
    table.CallIndexedHook(kPlayerLoopVRLateUpdateRenderHook, 1); // empty: skipped
    EXPECT_EQ((std::vector<int>{ 3 }), s_Arguments);
}

TEST(PlayerLoop, EntryNamesFollowTheNumbers)
{
    struct Case
    {
        int entry;
        const char* name;
    };
    const Case kCases[] = {
        { 0, "TimeUpdate" }, { 24, "InputUpdate" }, { 37, "ScriptFixedUpdate" }, { 56, "ScriptUpdate" },
        { 68, "ScriptLateUpdate" }, { 96, "VRPresentHook" }, { 109, "ClothEndUpdate" }, { 119, "TextRenderingHook" },
        { 120, "" }, { -1, "" },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.entry);
        EXPECT_STREQ(c.name, GetPlayerLoopEntryName(c.entry));
    }
    EXPECT_EQ(kPlayerLoopScriptUpdate, 56);
    EXPECT_EQ(kPlayerLoopTimeUpdate, 0);
}

double s_Now = 0.0;
double FakeClock() { return s_Now; }

TEST(PlayerLoop, ProcessWideLoopStepsTheTimeManagerWithAFakeClock)
{
    // The clock goes in before the manager is built, because the constructor reads it for the zero
    // time. ResetToDefaults then supplies the time scale of 1, without which time would stand
    // still.
    SetElapsedSecondsFunction(&FakeClock);
    s_Now = 100.0;
    TimeManager time(kMemDefault);
    time.ResetToDefaults();
    SetGameManager(kTimeManagerSlot, &time);

    // A full copy, because the test empties the shared table and has to hand back whatever was
    // registered.
    PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table.Clear();
    static int s_FixedCalls = 0;
    static std::vector<double> s_FixedTimes;
    s_FixedCalls = 0;
    s_FixedTimes.clear();
    table[kPlayerLoopTimeUpdate] = []() { GetTimeManager().Update(); };
    table[kPlayerLoopScriptFixedUpdate] = []() {
        ++s_FixedCalls;
        s_FixedTimes.push_back(GetTimeManager().GetCurTime());
    };

    // (clock advance before the frame, fixed passes expected in that frame)
    struct Case
    {
        double advance;
        int fixedPasses;
    };
    // The second frame's step lands exactly on the frame time and is still due: both come from the
    // same float 0.02, and a step is put off only when it lies past the frame time.
    const Case kFrames[] = {
        { 0.0, 1 },   // the first frame counts only; one fixed step at time 0
        { 0.01, 1 },  // nominal 0.02: the step at 0.02 is due
        { 0.05, 2 },  // time 0.07: steps at 0.04 and 0.06
        { 0.001, 0 }, // 0.071: the step at 0.08 is not due yet
    };
    for (const Case& frame : kFrames)
    {
        SCOPED_TRACE(frame.advance);
        s_Now += frame.advance;
        s_FixedCalls = 0;
        PlayerLoop();
        EXPECT_EQ(frame.fixedPasses, s_FixedCalls);
        EXPECT_FALSE(time.IsInFixedStep()); // the final test made the frame time active again
    }
    ASSERT_EQ(4u, s_FixedTimes.size());
    EXPECT_DOUBLE_EQ(0.0, s_FixedTimes[0]);
    EXPECT_NEAR(0.02, s_FixedTimes[1], 1e-6);
    EXPECT_NEAR(0.04, s_FixedTimes[2], 1e-6);
    EXPECT_NEAR(0.06, s_FixedTimes[3], 1e-6);

    table = saved;
    // The slot holds a pointer to a local object, so it must be emptied before the function
    // returns.
    SetGameManager(kTimeManagerSlot, nullptr);
    SetElapsedSecondsFunction(nullptr);
}

} // namespace playerlooptests
