/*
 * Drives coroutines through a scripted host and checks when they resume, when their records are
 * freed and what gets logged. The enumerators push label:0 before a yield and label:1 after it
 * into the shared event list, so the presence and order of these strings show which step ran and
 * when. Starting a coroutine runs its first step inside the call, so an endless one has made 3
 * steps after two frames. Each test declares its host before its script references, which are
 * therefore released while the host still exists.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Mono/AsyncOperation.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace scripthosttest;

namespace coroutinetests
{
// Records label:0, yields the value, records label:1.
ScriptCoroutine YieldOnce(ScriptRef<ScriptObject> value, std::string label)
{
    // Both parameters are taken by value and so live in the coroutine frame; a reference to a
    // caller's temporary would dangle by the time label:1 is built, possibly many frames later.
    Events().push_back(label + ":0");
    co_yield value;
    Events().push_back(label + ":1");
}

// Yields null for ever, counting its steps.
ScriptCoroutine Forever(int* steps)
{
    for (;;)
    {
        // Counted before the yield, so the total includes the step that is now suspended.
        ++*steps;
        co_yield nullptr;
    }
}

// Consumes the coroutine: the rvalue is moved into one enumerator, so a test calls this anew for
// every start.
ScriptRef<ScriptObject> Enumerator(ScriptCoroutine&& coroutine)
{
    return ScriptRef<ScriptObject>(std::move(coroutine).ToEnumerator().Get());
}

// True for one or more occurrences. Where a repeat would matter, a test compares Count or the
// whole event list instead.
bool Has(const std::string& event)
{
    return Count(event) > 0;
}

// An operation completed by hand: setting done only changes what IsDone reports, and the test must
// call InvokeCompletionCallback itself. When deleted is set, the destructor writes through it, so
// the flag has to outlive the operation.
class TestOperation : public AsyncOperation
{
public:
    bool done = false;
    bool* deleted = nullptr;
    ~TestOperation() override
    {
        if (deleted)
            *deleted = true;
    }
    bool IsDone() const override { return done; }
};
} // namespace coroutinetests

using namespace coroutinetests;

// The first step runs in the frame that calls Start, and a yielded null puts the second in the
// next frame. Clearing the events between the two frames lets the comparison cover the second
// frame alone, order included.
TEST(Coroutine, YieldingNullInStartResumesNextFrameAfterUpdate)
{
    ScriptHostScope host;
    host.Add(Classes().routine);
    host.Frame(0.02);
    EXPECT_TRUE(Has("Routine.Start:0"));
    EXPECT_FALSE(Has("Routine.Start:1"));
    Events().clear();
    host.Frame(0.02);
    const std::vector<std::string> expected = { "Routine.Update", "Routine.Start:1" };
    EXPECT_EQ(expected, Events()) << "the second step follows that frame's Update";
}

TEST(Coroutine, WaitsResumeAtTheirPointsOfALaterFrame)
{
    // The yield values are factories because this table is built before any host exists, while the
    // script objects must be created under the host of their own case. framesUntilResume counts
    // the frames after the one in which the coroutine starts.
    struct Case { const char* name; std::function<ScriptRef<ScriptObject>()> yield; int framesUntilResume; };
    const Case cases[] = {
        { "null", [] { return ScriptRef<ScriptObject>(); }, 1 },
        { "zero seconds", [] { return NewWaitForSeconds(0.0f); }, 1 },
        { "half a second", [] { return NewWaitForSeconds(0.5f); }, 4 },
        { "fixed update", [] { return NewWaitForFixedUpdate(); }, 1 },
        { "end of frame", [] { return NewWaitForEndOfFrame(); }, 0 },
        { "a number", [] { const int32_t v = 3; return ScriptValueBox(ScriptGetCorlibClasses().int32, &v); }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptHostScope host;
        MonoBehaviour* b = host.Add(Classes().lifecycle);
        host.Frame(0.125);
        ScriptObject* self = b->GetInstance();
        bool started = false;
        std::function<ScriptRef<ScriptObject>()> yield = c.yield;
        // Started from inside Update, so "the same frame" is observable.
        Hook() = [&, self](ScriptObject* caller, const char* method) {
            // Without the started flag every Update would start another coroutine, and a later
            // one's wait:1 could not be told from the first one's.
            if (caller == self && std::string(method) == "Update" && !started)
            {
                started = true;
                b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(yield(), "wait")).Get());
            }
        };
        host.Frame(0.125);
        EXPECT_TRUE(Has("wait:0"));
        EXPECT_EQ(c.framesUntilResume == 0, Has("wait:1")) << "end of frame resumes in the same frame";
        int frames = 0;
        // The bound of 20 ends the loop when a wait never resumes, so the case fails on the frame
        // count instead of hanging.
        while (!Has("wait:1") && frames < 20)
        {
            host.Frame(0.125);
            ++frames;
        }
        // For half a second: started at time t, due at t + 0.5, reached after 4 frames of 0.125.
        // Both numbers are exact in binary, so rounding cannot shift the result by a frame.
        EXPECT_EQ(c.framesUntilResume, frames);
        // The hook captures locals of this iteration by reference, so it must be cleared before
        // they go out of scope.
        Hook() = nullptr;
    }
}

TEST(Coroutine, OnlyOneCoroutineMayWaitForAnother)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    ScriptRef<ScriptObject> awaited = b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(NewWaitForSeconds(0.05f), "awaited")).Get());
    ASSERT_TRUE(awaited);
    LogCapture log;
    // A record has a single waiter field. The first coroutine takes it; the second finds it taken,
    // causes the logged message and is not resumed when the awaited one ends.
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(awaited, "first")).Get());
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(awaited, "second")).Get());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
              log.Entries()[0].message);
    EXPECT_EQ(kLogTypeLog, log.Entries()[0].type);
    host.Frames(6);
    EXPECT_TRUE(Has("awaited:1"));
    EXPECT_TRUE(Has("first:1")) << "resumed inside the step in which the awaited one finished";
    EXPECT_FALSE(Has("second:1"));
    // A finished coroutine's handle continues at once.
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(awaited, "late")).Get());
    // No frame runs between the start and this check, so label:1 must have been recorded inside
    // the start call itself.
    EXPECT_TRUE(Has("late:1"));
}

TEST(Coroutine, DeactivatingStopsCoroutinesAndDisablingDoesNot)
{
    ScriptHostScope host;
    GameObject* go = nullptr;
    MonoBehaviour* b = host.Add(Classes().lifecycle, true, &go);
    int steps = 0;
    b->StartCoroutineFromEnumerator(Enumerator(Forever(&steps)).Get());
    host.Frames(2);
    // One step from the start call plus one for each of the two frames.
    EXPECT_EQ(3, steps);
    b->SetEnabled(false);
    host.Frames(2);
    EXPECT_EQ(5, steps) << "a disabled behaviour keeps stepping";
    go->SetActive(false);
    host.Frames(2);
    EXPECT_EQ(5, steps);
    // The pending wake-up is removed on deactivation, not merely ignored when it comes due.
    EXPECT_EQ(0u, host.DelayedCalls().GetEntryCount());
    LogCapture log;
    EXPECT_FALSE(b->StartCoroutineFromEnumerator(Enumerator(Forever(&steps)).Get()));
    EXPECT_TRUE(log.Contains("Coroutine couldn't be started because the the game object 'Scripted' is inactive!"));
}

TEST(Coroutine, StoppingRemovesTheWakeUpAndFreesTheRecord)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    // Counts are compared with this baseline, so records that are already alive do not disturb the
    // test.
    const size_t records = GetLiveCoroutineRecordCount();
    int steps = 0;
    ScriptRef<ScriptObject> handle = b->StartCoroutineFromEnumerator(Enumerator(Forever(&steps)).Get());
    EXPECT_EQ(records + 1, GetLiveCoroutineRecordCount());
    // Stopping takes the native record, read from the handle's m_Ptr, not the script object.
    b->StopCoroutineByHandle(static_cast<ScriptCoroutineHandle*>(handle.Get())->m_Ptr);
    host.Frames(2);
    EXPECT_EQ(1, steps);
    EXPECT_EQ(records + 1, GetLiveCoroutineRecordCount()) << "the script handle still points at it";
    // Dropping the last reference to the handle finalizes it at once, without a collection, and
    // that gives up the last count on the record.
    handle.Reset();
    EXPECT_EQ(records, GetLiveCoroutineRecordCount());
}

TEST(Coroutine, NaNSecondsLogTheirErrorAndNeverComeDue)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    LogCapture log;
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(NewWaitForSeconds(std::numeric_limits<float>::quiet_NaN()), "nan")).Get());
    EXPECT_TRUE(log.Contains("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."));
    // Started after the NaN wait on purpose of order: every comparison with NaN is false, so a due
    // time of NaN could upset anything sorted or scanned by time.
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(nullptr, "other")).Get());
    host.Frames(3);
    EXPECT_FALSE(Has("nan:1"));
    EXPECT_TRUE(Has("other:1")) << "the endless wait holds up nothing scheduled after it";
}

TEST(Coroutine, AnAsynchronousOperationResumesItsCoroutineOnCompletion)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    TestOperation* operation = new TestOperation();
    ScriptRef<ScriptObject> managed = ScriptObjectNew(GetEngineScriptClassTable().AsyncOperation);
    // The raw store takes no extra count: the managed object now stands for the reference the
    // operation was created with.
    static_cast<ScriptAsyncOperation*>(managed.Get())->m_Ptr = operation;
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(managed, "load")).Get());
    host.Frames(2);
    EXPECT_FALSE(Has("load:1"));
    LogCapture log;
    // The operation already has the first coroutine's callback, so a second wait on it is refused
    // with a log entry.
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(managed, "again")).Get());
    EXPECT_TRUE(log.Contains("This asynchronous operation is already being yielded from another coroutine."));
    operation->done = true;
    // No frame runs after this call, so load:1 can only come from the callback resuming the
    // coroutine directly.
    operation->InvokeCompletionCallback();
    EXPECT_TRUE(Has("load:1"));
    // Cleared before the release below; otherwise the finalizer of the managed object would
    // release the same reference a second time.
    static_cast<ScriptAsyncOperation*>(managed.Get())->m_Ptr = nullptr;
    operation->Release();
}

TEST(Coroutine, AStoppedCoroutineIsNotResumedByTheOperationItWaitedFor)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    const size_t records = GetLiveCoroutineRecordCount();
    TestOperation* operation = new TestOperation();
    ScriptRef<ScriptObject> managed = ScriptObjectNew(GetEngineScriptClassTable().AsyncOperation);
    static_cast<ScriptAsyncOperation*>(managed.Get())->m_Ptr = operation;
    // The returned handle is a temporary that dies with this statement, so it does not keep the
    // record alive in the count checked below.
    b->StartCoroutineFromEnumerator(Enumerator(YieldOnce(managed, "stopped")).Get());
    ASSERT_TRUE(operation->HasCompletionCallback());
    b->StopAllCoroutines();
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(records, GetLiveCoroutineRecordCount()) << "the operation no longer holds the record";
    LogCapture log;
    operation->done = true;
    // Completing after the stop must find no callback: neither a step nor a continue failure may
    // follow.
    operation->InvokeCompletionCallback();
    host.Frames(1);
    EXPECT_FALSE(Has("stopped:1"));
    EXPECT_FALSE(log.Contains("Coroutine continue failure"));
    static_cast<ScriptAsyncOperation*>(managed.Get())->m_Ptr = nullptr;
    operation->Release();
}

TEST(Coroutine, StoppingByANullNameStopsNothingAndRaisesNothing)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    int steps = 0;
    b->StartCoroutineFromEnumerator(Enumerator(Forever(&steps)).Get());
    typedef void (*StopByName)(ScriptObject*, ScriptString*);
    // Resolves the native function behind the script method by its full name. The cast must match
    // its real signature, the behaviour's script object and then the name, since nothing checks
    // it.
    const StopByName stop = reinterpret_cast<StopByName>(const_cast<void*>(ResolveInternalCall("OrvexEngine.MonoBehaviour::StopCoroutine")));
    ASSERT_NE(stop, nullptr);
    EXPECT_NO_THROW(stop(b->GetInstance(), nullptr));
    host.Frames(2);
    EXPECT_EQ(3, steps) << "the running coroutine goes on";
}

// Each case gives up the managed object in a different way and expects the native count to drop by
// exactly one: from 2, with the test's own reference, to 1. The derived class shows that the
// finalizer is inherited.
TEST(Coroutine, AManagedOperationReleasesItsNativeOperationOnceWhenItGoes)
{
    ScriptHostScope host;
    ScriptClass* base = GetEngineScriptClassTable().AsyncOperation;
    // A request class of a module, derived without a finalizer of its own.
    ScriptClass* derived = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "TestBundleRequest", base,
                                               int32_t(sizeof(ScriptAsyncOperation)));
    struct Case { const char* name; ScriptClass* klass; bool collectCycle; };
    const Case cases[] = {
        { "AsyncOperation", base, false },
        { "derived request", derived, false },
        { "in a cycle the collector frees", base, true },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        bool deleted = false;
        TestOperation* operation = new TestOperation();
        operation->deleted = &deleted;
        operation->Retain(); // one reference stays with the test
        ScriptRef<ScriptObject> managed = ScriptObjectNew(k.klass);
        ASSERT_TRUE(managed);
        static_cast<ScriptAsyncOperation*>(managed.Get())->m_Ptr = operation;
        ScriptRef<ScriptArray> holder;
        if (k.collectCycle)
        {
            // operation object <- array -> array: held only by itself once the test lets go.
            holder = ScriptArrayNew(ScriptGetCorlibClasses().object, 2);
            // Detach hands the reference over to the array, so the Reset after this block has
            // nothing left to drop in the cycle case.
            holder->At<ScriptObject*>(0) = managed.Detach();
            holder->At<ScriptObject*>(1) = holder.Get();
            // Counts the array's reference to itself. After the local one is dropped the count
            // stays at 1, so only the collector can free the pair.
            holder->Retain();
            holder.Reset();
            CollectScriptGarbage();
        }
        managed.Reset();
        EXPECT_EQ(operation->GetRefCount(), 1);
        EXPECT_FALSE(deleted);
        operation->Release();
        EXPECT_TRUE(deleted);
    }
    ScriptRef<ScriptObject> empty = ScriptObjectNew(base);
    empty.Reset(); // no native operation: nothing to release
}

TEST(Coroutine, StartByNameRunsTheMethodAndRefusesUnknownNames)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().routine);
    LogCapture log;
    EXPECT_FALSE(b->StartCoroutineByName("Missing", nullptr));
    EXPECT_TRUE(log.Contains("Coroutine 'Missing' couldn't be started!"));
    EXPECT_TRUE(b->StartCoroutineByName("Start", nullptr));
    EXPECT_TRUE(Has("Routine.Start:0"));
    b->StopCoroutineByName("Start");
    // Drops the Start:0 of the start by name, so the count below sees only what the frames record.
    Events().clear();
    host.Frames(3);
    // The Start scheduled when the behaviour was added is the only one that still runs.
    EXPECT_EQ(1u, Count("Routine.Start:0"));
}

namespace coroutinetests
{
// Records label:0 and ends without yielding, or raises a script exception first.
ScriptCoroutine EndAtOnce(std::string label, bool raise)
{
    Events().push_back(label + ":0");
    if (raise)
        ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "nested failure"));
    // The only coroutine keyword in the body; without it this would be an ordinary function that
    // returns no value.
    co_return;
}

// Yields the nested enumerator made by the factory, then records label:1.
ScriptCoroutine YieldNested(std::function<ScriptRef<ScriptObject>()> nested, std::string label)
{
    Events().push_back(label + ":0");
    // The factory runs inside the outer coroutine's step, so the nested enumerator does not exist
    // before the outer one reaches this yield.
    co_yield nested();
    Events().push_back(label + ":1");
}
} // namespace coroutinetests

// A nested enumerator that ends in its first step costs the outer one a frame, unlike a yielded
// handle of a finished coroutine, which continues at once. One that throws leaves the outer one
// suspended.
TEST(Coroutine, AYieldedEnumeratorRunsAsANestedCoroutineTheOuterOneWaitsFor)
{
    struct Case
    {
        const char* name;
        std::function<ScriptRef<ScriptObject>()> nested;
        int framesUntilResume; // -1: never
    };
    const Case cases[] = {
        { "ends in its first step: the next frame", [] { return Enumerator(EndAtOnce("nested", false)); }, 1 },
        { "throws in its first step: never", [] { return Enumerator(EndAtOnce("nested", true)); }, -1 },
        { "waits half a second: in the step it ends in", [] { return Enumerator(YieldOnce(NewWaitForSeconds(0.5f), "nested")); }, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptHostScope host;
        MonoBehaviour* b = host.Add(Classes().lifecycle);
        host.Frame(0.125);
        Events().clear();
        LogCapture log;
        b->StartCoroutineFromEnumerator(Enumerator(YieldNested(c.nested, "outer")).Get());
        EXPECT_TRUE(Has("outer:0"));
        EXPECT_TRUE(Has("nested:0")) << "the nested coroutine's first step runs inside the outer one's";
        EXPECT_FALSE(Has("outer:1"));
        int frames = 0;
        // Twelve frames are well past the longest expected wait of 4, so the throwing case uses
        // them all before it counts as never resuming.
        while (!Has("outer:1") && frames < 12)
        {
            host.Frame(0.125);
            ++frames;
        }
        if (c.framesUntilResume < 0)
        {
            EXPECT_FALSE(Has("outer:1"));
            EXPECT_TRUE(log.Contains("nested failure"));
            continue;
        }
        EXPECT_EQ(c.framesUntilResume, frames);
        // Only the half-second case records nested:1. There outer:1 must be the very next event,
        // so not even an Update may come between them.
        if (Has("nested:1"))
        {
            const std::vector<std::string>& events = Events();
            const auto nestedEnd = std::find(events.begin(), events.end(), "nested:1");
            ASSERT_NE(nestedEnd, events.end());
            EXPECT_EQ("outer:1", *(nestedEnd + 1)) << "the outer coroutine continues inside the nested one's last step";
        }
    }
}
