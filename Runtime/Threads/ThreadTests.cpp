/*
 * Runs real threads on small entry functions and checks the state that Thread reports, then tests
 * the conversion of sleep times. Most entries get a probe or their own Thread as user data, and
 * the test reads results after WaitForExit, whose join orders the thread's writes before those
 * reads. The self-join test cannot rely on a join and uses two semaphores instead.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sched.h>
#include <string>

namespace
{
void* ReturnUserData(void* data)
{
    return data;
}

// The data must be the Thread running this function, as its quit flag is the only way out of the
// loop.
void* SpinUntilQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        sched_yield();
    return nullptr;
}

struct NameProbe
{
    // pthread_getname_np needs room for at least 16 bytes, the 15 of the longest name and the
    // terminator.
    char systemName[32];
    bool isMain;
    ThreadId id;
};

void* ReadSystemName(void* data)
{
    NameProbe* probe = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->systemName, sizeof(probe->systemName));
    probe->isMain = CurrentThreadIsMainThread();
    probe->id = GetCurrentThreadID();
    return nullptr;
}
}

TEST(ThreadTest, EntryReturningAtOnceIsJoinedAndNotRunning)
{
    Thread thread;
    int token = 0;
    thread.Run(&ReturnUserData, &token);
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(&token, thread.GetExitValue());
    // Join forgets the handle, so a further wait would have nothing to join.
    EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
}

TEST(ThreadTest, DefaultsBeforeRun)
{
    Thread thread;
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    EXPECT_EQ(65536u, thread.GetTempAllocatorSize());
    EXPECT_EQ(nullptr, thread.GetName());
    EXPECT_FALSE(thread.IsRunning());
    // Waiting for a thread that never ran joins nothing and logs nothing.
    LogCapture log;
    thread.WaitForExit();
    EXPECT_TRUE(log.Entries().empty());
}

TEST(ThreadTest, QuitRequestEndsAPollingLoopAndRunClearsIt)
{
    Thread thread;
    thread.Run(&SpinUntilQuit, &thread);
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    // The join leaves the request set; the next Run is what clears it.
    EXPECT_TRUE(thread.IsQuitSignaled());

    // A second run starts with the request cleared again.
    thread.Run(&SpinUntilQuit, &thread);
    EXPECT_FALSE(thread.IsQuitSignaled());
    // WaitForExit(false) sends no request itself, so without this call the join would never
    // return.
    thread.SignalQuit();
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, LongNameIsKeptWhileTheSystemNameIsCut)
{
    const char* longName = "BackgroundWorkerWithALongName";
    Thread thread;
    thread.SetName(longName);
    NameProbe probe{};
    thread.Run(&ReadSystemName, &probe);
    thread.WaitForExit();
    EXPECT_STREQ(longName, thread.GetName());
    // The first 15 of the 29 bytes are expected, "BackgroundWorke".
    EXPECT_EQ(std::string(longName, Thread::kMaxSystemNameLength), std::string(probe.systemName));
}

TEST(ThreadTest, ShortNameReachesTheSystemUnchanged)
{
    Thread thread;
    thread.SetName("Worker Thread");
    NameProbe probe{};
    thread.Run(&ReadSystemName, &probe);
    thread.WaitForExit();
    EXPECT_STREQ("Worker Thread", probe.systemName);
}

TEST(ThreadTest, MainThreadIsRecognisedOnlyOnItself)
{
    // Marks the test's own thread as the main one, whichever thread the test runner uses.
    SetCurrentThreadAsMainThread();
    EXPECT_TRUE(CurrentThreadIsMainThread());
    Thread thread;
    NameProbe probe{};
    // Starts as true, so the false expected below can only have been written by the new thread.
    probe.isMain = true;
    thread.Run(&ReadSystemName, &probe);
    thread.WaitForExit();
    EXPECT_FALSE(probe.isMain);
    EXPECT_EQ(0, pthread_equal(probe.id, GetCurrentThreadID()));
}

TEST(ThreadTest, TargetPriorityForEachLevel)
{
    struct Case
    {
        // A plain integer, so that the table can also hold 3, which has no enumerator.
        int32_t priority;
        int32_t creation;
        int32_t low;
        int32_t high;
        int32_t expected;
    };
    const Case cases[] = {
        { kBelowNormalPriority, 31, 15, 47, 23 }, // halfway between the minimum and the creation priority
        { kBelowNormalPriority, 32, 15, 47, 23 }, // the half is rounded toward zero
        { kBelowNormalPriority, 10, 15, 47, 13 }, // below the minimum: still toward zero
        { kNormalPriority, 31, 15, 47, 31 },
        { kHighPriority, 31, 15, 47, 47 },
        { kLowPriority, 31, 15, 47, 15 },
        { 3, 31, 15, 47, 15 }, // 3 is low
        { kBelowNormalPriority, 0, 0, 0, 0 }, // the default policy has a single priority
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "priority " << c.priority << " creation " << c.creation);
        EXPECT_EQ(c.expected, Thread::CalculateTargetPriority(static_cast<ThreadPriority>(c.priority), c.creation, c.low, c.high));
    }
}

// Only the stored level is compared, as what the scheduler grants depends on its policy and the
// process's rights.
TEST(ThreadTest, PriorityChangesAreStoredBeforeAndWhileRunning)
{
    Thread thread;
    // No handle exists yet, so this is only stored; Create applies it because it differs from the
    // normal level.
    thread.SetPriority(kLowPriority);
    thread.Run(&SpinUntilQuit, &thread);
    EXPECT_EQ(kLowPriority, thread.GetPriority());
    thread.SetPriority(kHighPriority);
    EXPECT_EQ(kHighPriority, thread.GetPriority());
    thread.WaitForExit();
}

namespace
{
struct SelfJoin
{
    Thread* thread;
    Semaphore started; // Run has returned: the handle is recorded
    Semaphore done;
};

void* JoinSelf(void* data)
{
    SelfJoin* self = static_cast<SelfJoin*>(data);
    // Create records the handle after pthread_create returns. Joining earlier could find no
    // handle, and the self-join would go unnoticed.
    self->started.WaitForSignal();
    self->thread->WaitForExit(false);
    self->done.Signal();
    return nullptr;
}
}

TEST(ThreadTest, JoiningItselfIsReportedAndReturns)
{
    // The thread detaches itself and touches its Thread object up to its very last
    // instruction, with nothing to wait on: the object is left alive on purpose.
    Thread* thread = new Thread();
    thread->SetName("Selfish");
    // On the heap as well, since the thread may still be inside done.Signal when the test returns.
    SelfJoin* state = new SelfJoin{ thread, {}, {} };
    LogCapture log;
    thread->Run(&JoinSelf, state);
    state->started.Signal();
    // Signalled after WaitForExit has returned in the thread, so both messages are logged by now.
    state->done.WaitForSignal();
    EXPECT_EQ(1u, log.Count("***Thread 'Selfish' tried to join itself!***"));
    // The same Join logs twice: first the self-join, then the EDEADLK it uses as the result in
    // place of a pthread_join call.
    EXPECT_EQ(1u, log.Count("Error joining threads: "));
}

TEST(ThreadSleepSecondsTest, IntervalHasMicrosecondResolution)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    // 0.0000015 s is 1.5 microseconds and is cut to 1 microsecond, hence 1000 nanoseconds; 2.5 s
    // splits into 2 s and 500000000 ns.
    const Case cases[] = {
        { 0.0000015, 0, 1000 },
        { 2.5, 2, 500000000 },
        { 0.0, 0, 0 },
        { -1.0, 0, 0 }, // nothing to sleep
        { 1.0, 1, 0 },
    };
    for (const Case& c : cases)
    {
        // Names the failing row's input in the test output.
        SCOPED_TRACE(c.seconds);
        const timespec ts = SleepSecondsToTimespec(c.seconds);
        EXPECT_EQ(c.wholeSeconds, static_cast<long>(ts.tv_sec));
        EXPECT_EQ(c.nanoseconds, ts.tv_nsec);
    }
}

TEST(ThreadSleepSecondsTest, SinglePrecisionRoundingNeverGivesANegativeInterval)
{
    // 0.99999999 becomes 1.0 in single precision.
    const timespec ts = SleepSecondsToTimespec(0.99999999);
    // The input is below one second, so no whole second may appear, and the nanoseconds must stay
    // within 0 to 999999999, the range a timespec allows.
    EXPECT_EQ(0, ts.tv_sec);
    EXPECT_GE(ts.tv_nsec, 0);
    EXPECT_LT(ts.tv_nsec, 1000000000L);
}
