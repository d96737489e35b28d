/*
 * Runs the preload manager with its real background thread, then drives LoadOperation against
 * object files written to a temporary folder. Operations made here append the steps called on them
 * to one shared event list, and the tests check order, budgets, state and reference counts
 * afterwards. A new operation carries its creator's reference and the queue adds its own, so a
 * test that has waited or stopped is left with one reference and must release it. Where script
 * runtime state matters, it is set up before the thread starts.
 */
#include "Runtime/SceneManager/PreloadManager.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

// An object that, while it is read, notes the progress a script would read from the operation
// loading it.
class ProgressProbe : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ProgressProbe, NamedObject)
public:
    static constexpr int32_t kClassID = 93202;
    explicit ProgressProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    // Progress is sampled inside the object's own read, when that object is not yet counted, so
    // the first sample is 0. The reading check keeps the pass that writes the file from adding
    // samples.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        if (transfer.IsReading() && s_Watched != nullptr)
            s_SeenWhileRead.push_back(s_Watched->GetProgress());
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    int32_t m_Value = 0;
    // Not owned. It is set only around the Perform call of the progress test and put back to null,
    // so reads outside it record nothing.
    static inline const AsyncOperation* s_Watched = nullptr;
    static inline std::vector<float> s_SeenWhileRead;
};
ORVEX_DEFINE_OBJECT_CLASS(ProgressProbe)

namespace
{
void RegisterPreloadTestClasses()
{
    RegisterObjectClass<ProgressProbe>("ProgressProbe", ProgressProbe::kClassID);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterPreloadTestClasses);

// Perform records from the preload thread and IntegrateMainThread from the main thread, so
// appending needs the lock. The probe listener below uses the same mutex for its results.
std::mutex s_LogMutex;
std::vector<std::string> s_Events;
void Record(const std::string& event)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Events.push_back(event);
}

// Does no work of its own: integration reports itself finished on the first call, so when the
// operation completes depends only on the manager and on the two switches m_Allow and
// m_MustComplete.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const char* name, int32_t priority) : m_Name(name) { m_Priority = priority; }
    void Perform() override { Record(m_Name + ".perform"); }
    bool IntegrateTimeSliced(int32_t budgetMs) override
    {
        m_LastBudget = budgetMs;
        return true;
    }
    void IntegrateMainThread() override { Record(m_Name + ".integrate"); }
    bool GetAllowSceneActivation() const override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }
    bool MustCompleteNextFrame() const override { return m_MustComplete; }

    std::string m_Name;
    bool m_Allow = true;
    bool m_MustComplete = false;
    // Stays -1 until the first integration step, a value that none of the expected budgets uses.
    int32_t m_LastBudget = -1;
};

RecordingOperation* MakeOperation(const char* name, int32_t priority)
{
    return new RecordingOperation(name, priority);
}

class PreloadManagerThreadTest : public testing::Test
{
protected:
    void SetUp() override { s_Events.clear(); }
    // Also runs after tests that have stopped the manager themselves, so Stop must accept a second
    // call.
    void TearDown() override { m_Manager.Stop(); }
    PreloadManager m_Manager;
};

TEST_F(PreloadManagerThreadTest, HigherPriorityRunsFirstAndTiesKeepQueueOrder)
{
    // The expected order needs all three to be queued before the first is taken: had the thread
    // picked up the low one at once, low.perform would come first.
    RecordingOperation* low = MakeOperation("low", 0);
    RecordingOperation* high = MakeOperation("high", 5);
    RecordingOperation* tieA = MakeOperation("tieA", 0);
    m_Manager.AddToQueue(low);
    m_Manager.AddToQueue(high);
    m_Manager.AddToQueue(tieA);
    m_Manager.WaitForAllAsyncOperationsToComplete();
    // With priorities 0, 5 and 0 in queue order, the 5 overtakes the first 0, while the two zeros
    // stay in the order they were added.
    const std::vector<std::string> expected = { "high.perform", "low.perform", "tieA.perform" };
    // Integration events are filtered out, because where they fall between the performs depends on
    // how the two threads interleave.
    std::vector<std::string> performs;
    for (const std::string& e : s_Events)
        if (e.find(".perform") != std::string::npos)
            performs.push_back(e);
    EXPECT_EQ(expected, performs);
    for (RecordingOperation* op : { low, high, tieA })
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(1, op->GetRefCount()) << "the queue gave its reference back";
        op->Release();
    }
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
}

// What the log's listeners saw of the probe message: how often, whether from the main thread,
// and whether the logging thread was attached to the script runtime.
struct ProbeLogSeen
{
    int count = 0;
    bool fromMainThread = true;
    bool attached = false;
};
ProbeLogSeen s_ProbeSeen;
void ListenForProbe(const core::string& message, const core::string&, LogType, bool mainThread)
{
    // Other messages may reach the listener while it is registered; matching the text keeps them
    // out of the count.
    if (std::string(message.c_str()) != "preload probe error")
        return;
    std::lock_guard<std::mutex> lock(s_LogMutex);
    ++s_ProbeSeen.count;
    s_ProbeSeen.fromMainThread = mainThread;
    // Asked inside the callback, so the answer is about the thread that is logging, not the one
    // running the test.
    s_ProbeSeen.attached = ScriptThreadCurrent() != nullptr;
}

class LoggingOperation : public RecordingOperation
{
public:
    LoggingOperation() : RecordingOperation("logging", 0) {}
    void Perform() override { ErrorString("preload probe error"); }
};

// The preload thread attaches to the script runtime: an error its operation logs comes from a
// thread the script side's any-thread log listeners can be called on.
TEST_F(PreloadManagerThreadTest, AnErrorLoggedOnThePreloadThreadComesFromAnAttachedThread)
{
    // The runtime must be up before the preload thread starts, since the domain is taken at that
    // moment. One that was already running is left running at the end.
    const bool started = ScriptDomainGet() == nullptr;
    if (started)
        ScriptRuntimeStart("Preload");
    s_ProbeSeen = ProbeLogSeen();
    GetGlobalCallbacks().logMessageReceived.Register(&ListenForProbe);
    LoggingOperation* operation = new LoggingOperation();
    {
        LogCapture quiet;
        m_Manager.AddToQueue(operation);
        m_Manager.WaitForAllAsyncOperationsToComplete();
        // Ends the thread while the runtime still exists and before the listener is removed, so
        // the results can be read below without the lock.
        m_Manager.Stop();
        EXPECT_TRUE(quiet.Contains("preload probe error"));
    }
    GetGlobalCallbacks().logMessageReceived.Unregister(&ListenForProbe);
    operation->Release();
    if (started)
        ScriptRuntimeShutdown();
    EXPECT_EQ(1, s_ProbeSeen.count);
    EXPECT_FALSE(s_ProbeSeen.fromMainThread);
    EXPECT_TRUE(s_ProbeSeen.attached);
}

TEST_F(PreloadManagerThreadTest, ActivationWaitsUntilAllowedButWaitingIntegratesAnyway)
{
    RecordingOperation* scene = MakeOperation("scene", 0);
    scene->SetAllowSceneActivation(false);
    m_Manager.AddToQueue(scene);
    // Frames until the operation has been performed; it must stay unfinished meanwhile.
    for (int frame = 0; frame < 2000 && scene->GetState() != PreloadManagerOperation::kPerformed; ++frame)
    {
        m_Manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop gives up after 2000 frames of at least 1 ms each, so an operation that is never
    // performed fails here instead of hanging the test.
    ASSERT_EQ(PreloadManagerOperation::kPerformed, scene->GetState());
    // Further frames must not finish it: performed but not allowed to activate, it still counts as
    // loading.
    for (int frame = 0; frame < 5; ++frame)
        m_Manager.UpdatePreloading();
    EXPECT_FALSE(scene->IsDone());
    EXPECT_TRUE(m_Manager.IsLoadingOrQueued());
    m_Manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(scene->IsDone()) << "waiting completes it although activation is not allowed";
    // Shows that the integration came from the wait, which passes the unlimited budget, and not
    // from one of the frames before it.
    EXPECT_EQ(PreloadManager::kUnlimitedBudget, scene->m_LastBudget);
    scene->Release();
}

TEST_F(PreloadManagerThreadTest, MustCompleteNextFrameBlocksUntilEverythingIsDone)
{
    RecordingOperation* first = MakeOperation("first", 0);
    RecordingOperation* urgent = MakeOperation("urgent", 0);
    urgent->m_MustComplete = true;
    m_Manager.AddToQueue(first);
    m_Manager.AddToQueue(urgent);
    // A single frame has to finish both. The first operation does not ask for this itself, but it
    // is queued ahead of the urgent one and is completed along with it.
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    first->Release();
    urgent->Release();
}

TEST_F(PreloadManagerThreadTest, StoppingReleasesWhatWasNeverPerformed)
{
    RecordingOperation* queued = MakeOperation("queued", 0);
    static int s_Cleanups = 0;
    // The counter is static so that the cleanup lambda needs no capture and can convert to a plain
    // function pointer; the reset covers repeated runs in one process.
    s_Cleanups = 0;
    queued->SetCompletionCallback([](Object*, void*) -> int32_t { Record("callback"); return 0; }, nullptr, nullptr, [](void*) { ++s_Cleanups; });
    m_Manager.AddToQueue(queued);
    // No frame and no wait comes before this, so the operation is still pending when the manager
    // stops.
    m_Manager.Stop();
    EXPECT_FALSE(m_Manager.IsLoadingOrQueued());
    EXPECT_EQ(1, queued->GetRefCount());
    EXPECT_EQ(1, s_Cleanups) << "an operation the thread never took still runs its cleanup";
    EXPECT_FALSE(queued->HasCompletionCallback());
    queued->Release();
}

TEST(PreloadManager, IntegrationBudgetFollowsThePriority)
{
    struct Case
    {
        int32_t priority;
        int32_t budget;
    };
    // Priorities 3 and 7 are not among the named ones and get the same 4 ms as priority 1.
    const Case cases[] = { { 0, 2 }, { 1, 4 }, { 2, 10 }, { 3, 4 }, { 4, 50 }, { 7, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priority);
        EXPECT_EQ(c.budget, PreloadManager::GetIntegrationBudgetMs(c.priority));
    }
    PreloadManager manager;
    RecordingOperation* op = MakeOperation("budget", 0);
    manager.SetThreadPriority(4);
    manager.AddToQueue(op);
    // Ordinary frames, not a wait, so the budget seen is the 50 ms of priority 4 and not the
    // unlimited one.
    while (!op->IsDone())
        manager.UpdatePreloading();
    EXPECT_EQ(50, op->m_LastBudget);
    op->Release();
}

TEST(PreloadManager, NegativePriorityFromScriptBecomesZero)
{
    // Starts at 3 so that a result of 0 proves the value was replaced and not just left alone. The
    // operation is never queued, so one release is enough.
    RecordingOperation* op = MakeOperation("priority", 3);
    LogCapture log;
    SetAsyncOperationPriorityFromScript(*op, -2);
    EXPECT_TRUE(log.Contains("Priority can't be set to negative value"));
    EXPECT_EQ(0, op->GetPriority());
    op->Release();
}

TEST(PreloadManagerLoadOperation, LoadsItsObjectsAndAnEmptyOneFinishesWithProgressOne)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    StoredProbe* a = MakeStoredProbe(3);
    StoredProbe* b = MakeStoredProbe(4);
    ObjectFileWriter writer;
    writer.AddObject(*a, 1);
    writer.AddObject(*b, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    // The originals go before the load, so the objects found later can only have come from the
    // file.
    Object::DestroyAndFree(a);
    Object::DestroyAndFree(b);
    const std::string path = folder.Write("ops", bytes);

    PreloadManager manager;
    LoadOperation* empty = new LoadOperation();
    LoadOperation* load = new LoadOperation();
    const int32_t first = scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    const int32_t second = scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), 2);
    // Listed in the reverse of their local IDs.
    load->m_InstanceIDs.push_back(second);
    load->m_InstanceIDs.push_back(first);
    manager.AddToQueue(empty);
    manager.AddToQueue(load);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(empty->IsDone());
    EXPECT_FLOAT_EQ(1.0f, empty->GetProgress());
    EXPECT_TRUE(load->IsDone());
    StoredProbe* loaded = dynamic_pptr_cast<StoredProbe>(Object::IDToPointer(first));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(3, loaded->m_Value);
    // One awake and an empty activation queue mean each step handed the object on exactly once.
    EXPECT_EQ(1, loaded->m_AwakeCount);
    EXPECT_NE(nullptr, Object::IDToPointer(second));
    EXPECT_EQ(0u, scope.Manager().GetActivationQueueSize());
    empty->Release();
    load->Release();
    // Loaded objects outlive their operation, so the test destroys them itself once the thread has
    // stopped.
    manager.Stop();
    Object::DestroyAndFree(Object::IDToPointer(first));
    Object::DestroyAndFree(Object::IDToPointer(second));
}
// The progress moves as each object is read: the fourth object's read sees the three read
// before it counted (0.9 of the whole for the read), and the finished load answers 1.
TEST(PreloadManagerLoadOperation, ProgressMovesWhileTheObjectsAreRead)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    ObjectFileWriter writer;
    std::vector<ProgressProbe*> written;
    for (int32_t i = 1; i <= 4; ++i)
    {
        written.push_back(Object::Produce<ProgressProbe>());
        written.back()->m_Value = i;
        writer.AddObject(*written.back(), i);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    for (ProgressProbe* probe : written)
        Object::DestroyAndFree(probe);
    const std::string path = folder.Write("progress", bytes);

    LoadOperation* load = new LoadOperation();
    for (int32_t i = 1; i <= 4; ++i)
        load->m_InstanceIDs.push_back(scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), i));
    // Copied because the IDs are needed for the clean-up after the operation has been released.
    const dynamic_array<int32_t> ids = load->m_InstanceIDs;
    ProgressProbe::s_SeenWhileRead.clear();
    ProgressProbe::s_Watched = load;
    load->Perform(); // the preload thread's step, run here so the reads happen in order
    ProgressProbe::s_Watched = nullptr;
    // Four objects share 0.9, so each adds 0.225: the samples are 0, 1, 2 and 3 times that.
    const std::vector<float> expected = { 0.0f, 0.225f, 0.45f, 0.675f };
    ASSERT_EQ(expected.size(), ProgressProbe::s_SeenWhileRead.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(expected[i], ProgressProbe::s_SeenWhileRead[i]) << "read " << i;
    // Checked before integration, so Perform alone brings a plain load to 1.
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
    // No manager is involved, so the main-thread steps are called by hand in the manager's order,
    // with a budget large enough for one call to finish.
    load->IntegrateTimeSliced(1000000);
    load->IntegrateMainThread();
    load->Release();
    for (int32_t id : ids)
        Object::DestroyAndFree(Object::IDToPointer(id));
}
} // namespace
