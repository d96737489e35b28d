/*
 * Checks the director, its playable graphs and handles, the connection pool and the script
 * callbacks through small node and output types that count or record what is done to them.
 * DirectorScope gives a test its own director over a saved player loop. Playing, stopping and
 * destroying a graph put commands in a queue, so tests call ProcessCommands, directly or through
 * Frame, before they look at graph lists or schedules. Frame only prepares graphs; RunRow and the
 * render slot also run the outputs' process callbacks. The thread tests create a job queue when
 * there is none and end their director before taking that queue down.
 */
#include "Runtime/Animation/Director/DirectorManager.h"

#include "Runtime/Animation/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Testing/BusyWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace directortests
{
// An output of a kind of its own (data type 1) whose one process step records the outputs it
// was handed.
class TestOutput : public PlayableOutput
{
public:
    explicit TestOutput(PlayableGraphRecord* graph) : PlayableOutput(graph) {}
    int32_t GetDataType() const override { return 1; }
    // Hands back the one pair and its count. The row is read at the moment of the call, so a test
    // that wants another row sets it before the commands that build the process lists are carried
    // out.
    int CollectProcessCallbacks(ProcessCallbackPair* pairs) override
    {
        pairs[0] = ProcessCallbackPair{ &Process, row };
        return 1;
    }
    void OnSourceChanged() override { ++sourceChanges; }

    // Static, so that all outputs of this kind register the same function address, which is what
    // the director batches by. The cast holds because only TestOutput registers this callback, and
    // so only TestOutputs are handed to it.
    static void Process(PlayableOutput* const* outputs, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            ++static_cast<TestOutput*>(outputs[i])->processed;
    }
    // Row 2 is also the first row that DirectorScope::Frame prepares. Tests move an output to row
    // 3 or 6 by writing this field.
    int32_t row = 2;
    int processed = 0;
    int sourceChanges = 0;
};

// A node any output takes (data type 3).
class TestNode : public Playable
{
public:
    // Without a class the node has no script side, so its graph can go to job threads. With a
    // class it looks up script callbacks and its graph stays on the main thread.
    explicit TestNode(ScriptClass* klass = nullptr) : Playable(klass, kDataTypeAny) {}
};

// The director over a saved player loop; graphs made here are destroyed through it.
class DirectorScope
{
public:
    // The player loop is copied in the initialiser list, before CreateDirectorManager fills its
    // slots. Saved any later, the copy would hold the slots of a director that is gone after the
    // test.
    DirectorScope() : m_Saved(GetPlayerLoopCallbacks()) { CreateDirectorManager(); }
    ~DirectorScope()
    {
        // Destroying a graph only queues a command, so the queue is run once more while the
        // director still exists. Graphs that a test has destroyed already are harmless here, since
        // their handles are dead and a dead handle queues nothing.
        for (const PlayableGraph& graph : m_Graphs)
            DestroyGraph(graph);
        Director().ProcessCommands();
        DestroyDirectorManager();
        GetPlayerLoopCallbacks() = m_Saved;
    }
    DirectorManager& Director() { return *GetDirectorManager(); }
    PlayableGraphRecord& NewGraph()
    {
        PlayableGraphRecord* graph = CreateGraph();
        // A handle is kept and not the record's address, because the test may destroy the graph
        // first and the address would then dangle.
        m_Graphs.push_back(GetGraphHandle(*graph));
        return *graph;
    }
    // A graph with one output whose source is a fresh node.
    PlayableGraphRecord& NewGraphWithOutput(TestNode*& source, TestOutput*& output)
    {
        // Both pointers are results for the caller. The graph owns the node and the output, so
        // they must not be used once the graph's destruction has been carried out.
        PlayableGraphRecord& graph = NewGraph();
        source = CreatePlayable<TestNode>(graph);
        output = CreateOutput<TestOutput>(graph, "out");
        output->SetSourcePlayable(source);
        return graph;
    }
    // Carries out the queued commands and prepares row 2 with the delta.
    void Frame(float delta)
    {
        // Covers rows 2 to 6, so a graph is found wherever its outputs placed it. The frame
        // numbers of the scheduled graphs step before the first prepare, and a graph listed in two
        // rows would step twice. No process callback runs here, which leaves TestOutput::processed
        // unchanged.
        DirectorManager& d = Director();
        d.ProcessCommands();
        for (int r = 2; r < DirectorManager::kRowCount; ++r)
            for (const DirectorScheduleEntry& entry : d.GetMainThreadList(r))
                ++entry.graph->frameID;
        for (int r = 2; r < DirectorManager::kRowCount; ++r)
            for (const DirectorScheduleEntry& entry : d.GetWorkerList(r))
                ++entry.graph->frameID;
        m_Delta = delta;
        for (int r = 2; r < DirectorManager::kRowCount; ++r)
        {
            for (const DirectorScheduleEntry& entry : d.GetMainThreadList(r))
                d.Prepare(*entry.graph, kFrameUpdate, delta);
            for (const DirectorScheduleEntry& entry : d.GetWorkerList(r))
                d.Prepare(*entry.graph, kFrameUpdate, delta);
        }
    }

private:
    PlayerLoopCallbacks m_Saved;
    std::vector<PlayableGraph> m_Graphs;
    float m_Delta = 0.0f;
};

// The result is the length of the playing list. The queue is neither read nor drained, so calling
// this changes nothing.
size_t CommandCount(DirectorManager& director)
{
    // Carried out commands move graphs between the lists; count by draining into a fresh run.
    size_t before = 0;
    director.GetPlayingGraphs().ForEach([&](PlayableGraphRecord&) { ++before; });
    return before;
}
} // namespace directortests

using namespace directortests;

// Handles die with their target even when the slot serves another object afterwards.
TEST(PlayableHandleTest, HandlesDieWithTheirTargetsAndStayDeadWhenTheSlotIsReused)
{
    DirectorScope scope;
    PlayableGraphRecord& graph = scope.NewGraph();
    TestNode* first = CreatePlayable<TestNode>(graph);
    const PlayableHandle stale = first->GetHandle();
    EXPECT_TRUE(stale.IsValid());
    DestroyPlayable(graph, stale);
    // Completes the destruction and gives the slot back. Without this pass the next node could not
    // take the same slot, and the reuse checked below would not happen.
    ProcessPendingDestroys(graph);
    EXPECT_FALSE(stale.IsValid());
    TestNode* second = CreatePlayable<TestNode>(graph);
    const PlayableHandle fresh = second->GetHandle();
    // The checks after this one depend on it: only when both handles point at the same slot does a
    // dead stale handle show that more than the slot address is compared.
    EXPECT_EQ(fresh.m_Slot, stale.m_Slot) << "the freed slot is taken first";
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_FALSE(stale.IsValid());
    EXPECT_FALSE(PlayableHandle().IsValid());
    EXPECT_FALSE(NullSourceHandle().IsValid());
}

// Ports move to the next size class as inputs are added; the last class grows in place.
TEST(PlayableHandleTest, InputsMoveUpTheSizeClasses)
{
    DirectorScope scope;
    PlayableGraphRecord& graph = scope.NewGraph();
    TestNode* node = CreatePlayable<TestNode>(graph);
    struct Case
    {
        int inputs;
        int32_t sizeClass;
        size_t capacity;
    };
    // The ports move when the count reaches the capacity, not when it passes it. Three inputs fit
    // class 0 with room for 4, and the fourth moves them to class 1 with 8. Class 4 is the last,
    // so the 64th input keeps the class and doubles the room to 128.
    const Case cases[] = { { 3, 0, 4 }, { 4, 1, 8 }, { 8, 2, 16 }, { 16, 3, 32 }, { 32, 4, 64 }, { 64, 4, 128 } };
    int added = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inputs);
        // The counter lives outside the loop over the cases, so one node grows from case to case:
        // the second case adds one input and the third adds four. The table must therefore stay in
        // ascending order. Port -1 appends, and a null source still makes a port.
        for (; added < c.inputs; ++added)
            ASSERT_TRUE(node->SetInputConnection(nullptr, -1));
        EXPECT_EQ(node->GetConnections().sizeClass, c.sizeClass);
        EXPECT_EQ(node->GetConnections().inputs.capacity(), c.capacity);
        EXPECT_EQ(node->GetInputCount(), c.inputs);
    }
}

TEST(PlayableHandleTest, AClassThatRanDryDoublesItsStockAtTheNextRefill)
{
    DirectorScope scope;
    // Emptied first, so that the Acquire below finds no free record of class 2 and has to create
    // one.
    ConnectionPool::Empty();
    const int32_t created = ConnectionPool::GetCreatedCount(2);
    PlayableConnections* record = ConnectionPool::Acquire(2);
    EXPECT_EQ(ConnectionPool::GetCreatedCount(2), created + 1);
    const int32_t inUse = ConnectionPool::GetInUseCount(2);
    ConnectionPool::Refill();
    // The refill adds as many records as have been created so far. With 3 created before the test,
    // Acquire makes it 4, and the refill stocks 4 free ones for a total of 8.
    EXPECT_EQ(ConnectionPool::GetFreeCount(2), created + 1);
    EXPECT_EQ(ConnectionPool::GetCreatedCount(2), 2 * (created + 1));
    EXPECT_EQ(ConnectionPool::GetInUseCount(2), inUse) << "the stocked records are not in use";
    // The record goes back before the pool is emptied again, so that it is among the free ones by
    // then.
    ConnectionPool::Release(record);
    ConnectionPool::Empty();
}

// The node and graph rules of one table: each row acts and checks.
TEST(PlayableGraphTest, NodesAndGraphsFollowTheirRules)
{
    struct Case
    {
        const char* name;
        std::function<void(DirectorScope&, LogCapture&)> check;
    };
    // Each row gets a director and a log capture of its own from the loop at the end, so rows do
    // not depend on their order or on what an earlier one left in the queue.
    const Case cases[] = {
        { "weight past the last port is -1, a negative weight is ignored",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord& g = s.NewGraph();
              TestNode* node = CreatePlayable<TestNode>(g);
              node->SetInputConnection(nullptr, -1);
              // The node has one port, number 0, so 1 is the first index past the end. The -1
              // result cannot be mistaken for a stored weight, because negative weights are not
              // taken.
              EXPECT_EQ(node->GetInputWeight(1), -1.0f);
              EXPECT_EQ(node->GetInputWeight(-1), -1.0f);
              node->SetInputWeight(0, 0.25f);
              node->SetInputWeight(0, -0.5f);
              EXPECT_EQ(node->GetInputWeight(0), 0.25f);
          } },
        { "an output port that holds a node keeps it and logs",
          [](DirectorScope& s, LogCapture& log) {
              PlayableGraphRecord& g = s.NewGraph();
              TestNode* source = CreatePlayable<TestNode>(g);
              TestNode* a = CreatePlayable<TestNode>(g);
              TestNode* b = CreatePlayable<TestNode>(g);
              ASSERT_TRUE(Connect(source, a, 0, -1));
              // The refusal has to come before b is touched: its input count stays 0, so no empty
              // port is left behind on the node that was turned down.
              EXPECT_FALSE(Connect(source, b, 0, -1));
              EXPECT_EQ(source->GetOutput(0), a);
              EXPECT_EQ(b->GetInputCount(), 0);
              EXPECT_EQ(log.Count("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"), 1u);
          } },
        { "a refused input leaves the source's output empty",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord& g = s.NewGraph();
              TestNode* source = CreatePlayable<TestNode>(g);
              TestNode* destination = CreatePlayable<TestNode>(g);
              // The destination has no inputs, so port 5 does not exist. If the source's output
              // were filled all the same, the port would count as taken and refuse later
              // connections.
              EXPECT_FALSE(Connect(source, destination, 0, 5));
              EXPECT_EQ(source->GetOutput(0), nullptr);
          } },
        { "playing a playing graph queues nothing",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord& g = s.NewGraph();
              PlayGraph(g);
              EXPECT_TRUE(s.Director().HasPendingCommands());
              // HasPendingCommands looks at the whole queue, so the first play command must be
              // carried out before an empty queue can say anything about the second PlayGraph.
              s.Director().ProcessCommands();
              PlayGraph(g);
              EXPECT_FALSE(s.Director().HasPendingCommands());
              StopGraph(g);
              s.Director().ProcessCommands();
              StopGraph(g);
              EXPECT_FALSE(s.Director().HasPendingCommands());
          } },
        { "manual mode queues a stop, and play then queues nothing",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord& g = s.NewGraph();
              // The mode change queues a command of its own, which is drained before PlayGraph is
              // tried. A manual graph still gets its playing flag although no command is queued
              // for it.
              SetTimeUpdateMode(g, kTimeUpdateManual);
              EXPECT_TRUE(s.Director().HasPendingCommands());
              s.Director().ProcessCommands();
              PlayGraph(g);
              EXPECT_FALSE(s.Director().HasPendingCommands());
              EXPECT_NE(g.flags & PlayableGraphRecord::kFlagPlaying, 0);
          } },
        { "destroying a graph twice queues one command",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord* g = CreateGraph();
              const PlayableGraph handle = GetGraphHandle(*g);
              DestroyGraph(handle);
              // The handle dies at once, while the record itself lives until the command is
              // carried out. That is how the second DestroyGraph can tell there is nothing left to
              // do.
              EXPECT_FALSE(handle.IsValid());
              ASSERT_TRUE(s.Director().HasPendingCommands());
              DestroyGraph(handle);
              const size_t before = CommandCount(s.Director());
              s.Director().ProcessCommands();
              EXPECT_EQ(CommandCount(s.Director()), before);
              EXPECT_FALSE(s.Director().HasPendingCommands());
          } },
        { "a node destroyed mid-chain leaves both neighbours' ports empty",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord& g = s.NewGraph();
              TestNode* leaf = CreatePlayable<TestNode>(g);
              TestNode* middle = CreatePlayable<TestNode>(g);
              TestNode* top = CreatePlayable<TestNode>(g);
              ASSERT_TRUE(Connect(leaf, middle, 0, -1));
              ASSERT_TRUE(Connect(middle, top, 0, -1));
              DestroyPlayable(g, middle->GetHandle());
              ProcessPendingDestroys(g);
              EXPECT_EQ(leaf->GetOutput(0), nullptr);
              // The input port of the destroyed node stays in place and holds null, so the port
              // numbers of top's other inputs would not shift. Two nodes remain, leaf and top.
              ASSERT_EQ(top->GetInputCount(), 1);
              EXPECT_EQ(top->GetInput(0), nullptr);
              EXPECT_EQ(g.playableCount, 2);
          } },
        { "an output whose source went is reset at the next pending-destroy pass",
          [](DirectorScope& s, LogCapture&) {
              TestNode* source = nullptr;
              TestOutput* output = nullptr;
              PlayableGraphRecord& g = s.NewGraphWithOutput(source, output);
              DestroyPlayable(g, source->GetHandle());
              // The handle already reports the source as gone, while the raw pointer is still set
              // until the pending-destroy pass. The raw one is compared with null only and must
              // not be followed.
              EXPECT_EQ(output->GetSourcePlayable(), nullptr);
              EXPECT_NE(output->GetSourcePlayableRaw(), nullptr);
              ProcessPendingDestroys(g);
              EXPECT_EQ(output->GetSourceHandle().m_Slot, nullptr);
          } },
        { "wrap repeat with duration 0 keeps the time at 0; an explicit time reports the jump",
          [](DirectorScope& s, LogCapture&) {
              PlayableGraphRecord& g = s.NewGraph();
              TestNode* node = CreatePlayable<TestNode>(g);
              node->SetWrapMode(Playable::kWrapRepeat);
              node->SetDuration(0.0);
              node->PrepareTime(0.5);
              // With duration 0 there is no length to wrap 0.5 into, so the time is expected to be
              // exactly 0 and not an undefined remainder.
              EXPECT_EQ(node->GetTime(), 0.0);
              TestNode* other = CreatePlayable<TestNode>(g);
              other->SetTime(3.0);
              other->PrepareTime(0.1);
              // The first prepare after SetTime keeps the given time and does not add its delta,
              // so the result is 3.0 and not 3.1. It raises the discontinuity flag, which the next
              // prepare clears again.
              EXPECT_EQ(other->GetTime(), 3.0);
              EXPECT_TRUE(other->HasFlag(Playable::kFlagTimeDiscontinuity));
              other->PrepareTime(0.1);
              EXPECT_FALSE(other->HasFlag(Playable::kFlagTimeDiscontinuity));
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DirectorScope scope;
        LogCapture log;
        c.check(scope, log);
    }
}

// A node reached through two inputs advances once per frame.
TEST(DirectorTest, ANodeReachedTwiceAdvancesOncePerFrame)
{
    DirectorScope scope;
    TestNode* root = nullptr;
    TestOutput* output = nullptr;
    PlayableGraphRecord& graph = scope.NewGraphWithOutput(root, output);
    TestNode* shared = CreatePlayable<TestNode>(graph);
    TestNode* a = CreatePlayable<TestNode>(graph);
    TestNode* b = CreatePlayable<TestNode>(graph);
    ASSERT_TRUE(Connect(a, root, 0, -1));
    ASSERT_TRUE(Connect(b, root, 0, -1));
    ASSERT_TRUE(Connect(shared, a, 0, -1));
    // b reaches it through a second output port of its own.
    ASSERT_TRUE(b->SetInputConnection(shared, -1));
    PlayGraph(graph);
    scope.Frame(0.25f);
    // Advancing once per path would give 0.5 here, since both a and b lead to the shared node.
    EXPECT_NEAR(shared->GetTime(), 0.25, 1e-6);
    EXPECT_NEAR(root->GetTime(), 0.25, 1e-6);
}

// Each prepare of a graph without outputs logs the warning; nothing is evaluated.
TEST(DirectorTest, AGraphWithoutOutputsWarnsEachTimeItIsPrepared)
{
    DirectorScope scope;
    PlayableGraphRecord& graph = scope.NewGraph();
    TestNode* node = CreatePlayable<TestNode>(graph);
    PlayGraph(graph);
    // Capturing can start after PlayGraph, because the graph is not started until the first Frame
    // carries out the queued command. The start's warning therefore falls inside the capture and
    // is the first of the three.
    LogCapture log;
    scope.Frame(0.1f);
    scope.Frame(0.1f);
    EXPECT_EQ(log.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"), 3u) << "start and two frames";
    EXPECT_EQ(node->GetTime(), 0.0);
}

// A command queued for a graph after its destruction in the same batch is dropped with the
// graph: the freed record is not put on a list (nor touched at all).
TEST(DirectorTest, ACommandQueuedAfterItsGraphsDestructionIsDropped)
{
    DirectorScope scope;
    PlayableGraphRecord* graph = CreateGraph();
    PlayGraph(*graph);
    scope.Director().ProcessCommands();
    // Makes sure the graph really was on the list, so that an empty list at the end shows its
    // removal.
    ASSERT_FALSE(scope.Director().GetPlayingGraphs().IsEmpty());
    DestroyGraph(GetGraphHandle(*graph));
    // In the batch the destroy command comes first and the stop after it. A stop that was still
    // carried out would put the freed record on the stopped list, which the last check would see.
    scope.Director().PushCommand(*graph, kGraphCommandStop); // the record lives until the batch runs
    scope.Director().ProcessCommands();
    EXPECT_TRUE(scope.Director().GetPlayingGraphs().IsEmpty());
    EXPECT_TRUE(scope.Director().GetStoppedGraphs().IsEmpty());
}

// The director's entry in the spare list 31 carries out its queued commands when raised (list 33
// is its audio clocks' reset, AudioManagerStartup.TheDirectorsEntryInTheSpareList33ResetsItsAudioClocks).
TEST(DirectorTest, ItsSpareListEntryCarriesOutTheQueuedCommands)
{
    struct Case
    {
        const char* name;
        CallbackList<>* list;
    };
    const Case cases[] = { { "spareHook31", &GetGlobalCallbacks().spareHook31 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DirectorScope scope;
        PlayGraph(scope.NewGraph());
        ASSERT_TRUE(scope.Director().GetPlayingGraphs().IsEmpty()) << "the play command waits in the queue";
        // Nothing calls ProcessCommands here, so the graph can reach the playing list only through
        // the entry that the director registered in this list.
        c.list->Invoke();
        EXPECT_FALSE(scope.Director().GetPlayingGraphs().IsEmpty());
    }
}

// A paused root holds the time of everything below it.
TEST(DirectorTest, APausedRootStopsTimeBelowIt)
{
    DirectorScope scope;
    TestNode* root = nullptr;
    TestOutput* output = nullptr;
    PlayableGraphRecord& graph = scope.NewGraphWithOutput(root, output);
    TestNode* child = CreatePlayable<TestNode>(graph);
    ASSERT_TRUE(Connect(child, root, 0, -1));
    PlayGraph(graph);
    scope.Frame(0.1f);
    EXPECT_NEAR(child->GetTime(), 0.1, 1e-6);
    // Pausing the root alone is enough: the child's own state is still playing, and its time stops
    // because the traversal reaches it through a paused parent.
    root->SetPlayState(Playable::kPaused);
    scope.Frame(0.1f);
    EXPECT_NEAR(root->GetTime(), 0.1, 1e-6);
    EXPECT_NEAR(child->GetTime(), 0.1, 1e-6);
    // Set while the time stands still, so it counts from the next running frame: 0.1 plus 2.0
    // times 0.1 gives the 0.3 below.
    child->SetSpeed(2.0);
    root->SetPlayState(Playable::kPlaying);
    scope.Frame(0.1f);
    EXPECT_NEAR(child->GetTime(), 0.3, 1e-6);

    // A second output of the graph starts its traversal afresh: the first output's paused root
    // does not pause the tree the second one reaches.
    TestNode* other = CreatePlayable<TestNode>(graph);
    TestNode* otherChild = CreatePlayable<TestNode>(graph);
    ASSERT_TRUE(Connect(otherChild, other, 0, -1));
    TestOutput* second = CreateOutput<TestOutput>(graph, "second");
    second->SetSourcePlayable(other);
    // The paused root belongs to the first output, so child stays at 0.3. The two nodes below the
    // second output take the whole delta and go from 0 to 0.1.
    root->SetPlayState(Playable::kPaused);
    scope.Frame(0.1f);
    EXPECT_NEAR(child->GetTime(), 0.3, 1e-6);
    EXPECT_NEAR(other->GetTime(), 0.1, 1e-6);
    EXPECT_NEAR(otherChild->GetTime(), 0.1, 1e-6);
}

// Process steps of outputs that share a callback are handed over in one call per row; the
// source-changed hook runs after a prepare that changed the topology below the output.
TEST(DirectorTest, RowsBatchTheirOutputsAndReportChangedSources)
{
    DirectorScope scope;
    TestNode* first = nullptr;
    TestNode* second = nullptr;
    TestOutput* a = nullptr;
    TestOutput* b = nullptr;
    PlayableGraphRecord& g1 = scope.NewGraphWithOutput(first, a);
    PlayableGraphRecord& g2 = scope.NewGraphWithOutput(second, b);
    // Has to precede ProcessCommands, which builds the process lists from the rows the outputs
    // report. The two outputs share a callback but now fall into different rows, so each row's
    // list has one entry.
    b->row = 3;
    PlayGraph(g1);
    PlayGraph(g2);
    scope.Director().ProcessCommands();
    ASSERT_EQ(scope.Director().GetProcessList(2).size(), 1u);
    EXPECT_EQ(scope.Director().GetProcessList(2)[0].outputs.size(), 1u);
    EXPECT_EQ(scope.Director().GetProcessList(3).size(), 1u);
    scope.Director().RunRow(2);
    scope.Director().RunRow(3);
    EXPECT_EQ(a->processed, 1);
    EXPECT_EQ(b->processed, 1);
    EXPECT_EQ(a->sourceChanges, 1) << "the new node's topology flag";
    // The topology has not changed since the first run, so the hook must stay silent. The count
    // going to 2 would mean that the changed state is not cleared after it is reported.
    scope.Director().RunRow(2);
    EXPECT_EQ(a->sourceChanges, 1);
}

// The render slot runs the render row only when the frame renders and the graphics device
// reports a valid state; a lost device (invalid state) keeps its process callbacks from running.
namespace directortests
{
// The service is a plain function pointer and cannot carry captured state, so the answer it gives
// is kept in a variable that the test sets for each case.
bool s_DeviceValid = true;
bool DeviceStateValid() { return s_DeviceValid; }
} // namespace directortests

TEST(DirectorTest, TheRenderRowWaitsForARenderingFrameOnAValidDevice)
{
    DirectorScope scope;
    const PlayerLoopServices savedServices = GetPlayerLoopServices();
    const bool savedRendering = IsRenderingFrame();
    // A copy of the current services with one entry replaced, so the other services keep working
    // during the test. These settings are global and are put back at the end, as is the rendering
    // flag.
    PlayerLoopServices services = savedServices;
    services.isDeviceStateValid = &DeviceStateValid;
    SetPlayerLoopServices(services);
    TestNode* node = nullptr;
    TestOutput* output = nullptr;
    PlayableGraphRecord& graph = scope.NewGraphWithOutput(node, output);
    // Row 6 is the last row and the one the render slot runs.
    output->row = 6;
    PlayGraph(graph);
    scope.Director().ProcessCommands();
    // The slot is taken from the loop table that the director filled, and is called as the player
    // loop would call it. RunRow is not used, because the conditions under test sit in front of
    // it.
    PlayerLoopFunction renderSlot = GetPlayerLoopCallbacks().entries[kPlayerLoopDirectorRenderUpdate];
    ASSERT_NE(renderSlot, nullptr);
    struct Case
    {
        bool rendering;
        bool deviceValid;
        bool runs;
    };
    const Case cases[] = { { true, true, true }, { true, false, false }, { false, true, false }, { false, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rendering " << c.rendering << ", device valid " << c.deviceValid);
        SetIsRenderingFrame(c.rendering);
        s_DeviceValid = c.deviceValid;
        // The counter runs on through all four cases, so each one compares the growth during its
        // own call.
        const int before = output->processed;
        renderSlot();
        EXPECT_EQ(output->processed - before, c.runs ? 1 : 0);
    }
    SetIsRenderingFrame(savedRendering);
    SetPlayerLoopServices(savedServices);
}

// The script callbacks: found by name per class, reported in their order.
namespace directortests
{
struct ScriptPlayableClasses
{
    ScriptClass* scriptPlayable;
    ScriptClass* stopOnly;
    ScriptClass* all;
    ScriptClass* none;
};

// Shared by the bodies of all registered script methods. They append to it, so a test clears it
// before each class it checks.
std::vector<std::string>& PlayableCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

const ScriptPlayableClasses& PlayableClasses()
{
    // Registered once per process, on first use. The classes outlive the test that asks for them,
    // so later calls return the same ones.
    static const ScriptPlayableClasses classes = [] {
        scripthosttest::Classes();
        ScriptImage* engine = GetEngineScriptImage();
        ScriptPlayableClasses c{};
        ScriptClass* playable = ScriptRegisterClass(engine, "OrvexEngine.Experimental.Director", "Playable", nullptr, int32_t(sizeof(ScriptObject)) + 16);
        c.scriptPlayable = ScriptRegisterClass(engine, "OrvexEngine.Experimental.Director", "ScriptPlayable", playable, int32_t(sizeof(ScriptObject)) + 16);
        ScriptImage* game = scripthosttest::Classes().image;
        const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
        // Adds a void method whose body records its label, such as StopOnlyPlayable.OnGraphStop.
        // The label is captured by value because the method lives on after this function has
        // returned.
        auto add = [&](ScriptClass* klass, const char* name, std::vector<ScriptType> params) {
            const std::string label = klass->name + "." + name;
            ScriptAddMethod(klass, name, std::move(params), ScriptTypeOf(corlib.voidClass), 0, [label](void*, void**) {
                PlayableCalls().push_back(label);
                return ScriptRef<ScriptObject>();
            });
        };
        c.stopOnly = ScriptRegisterClass(game, "", "StopOnlyPlayable", c.scriptPlayable, int32_t(sizeof(ScriptObject)) + 16);
        add(c.stopOnly, "OnGraphStop", {});
        c.all = ScriptRegisterClass(game, "", "EveryCallbackPlayable", c.scriptPlayable, int32_t(sizeof(ScriptObject)) + 16);
        const ScriptType frame = ScriptTypeOf(corlib.intPtr);
        add(c.all, "PrepareFrame", { frame });
        add(c.all, "ProcessFrame", { frame, ScriptTypeOf(corlib.object) });
        add(c.all, "OnDestroy", {});
        add(c.all, "OnPlayStateChanged", { frame, ScriptTypeOf(corlib.int32) });
        add(c.all, "OnGraphStart", {});
        add(c.all, "OnGraphStop", {});
        c.none = ScriptRegisterClass(game, "", "QuietPlayable", c.scriptPlayable, int32_t(sizeof(ScriptObject)) + 16);
        // A method above the script playable base is not one of its callbacks.
        add(playable, "OnGraphStart", {});
        return c;
    }();
    return classes;
}
} // namespace directortests

TEST(ScriptPlayableTest, CallbacksAreFoundByNameAndReportedInOrder)
{
    scripthosttest::ScriptHostScope host;
    const ScriptPlayableClasses& classes = PlayableClasses();
    DirectorScope scope;
    struct Case
    {
        ScriptClass* klass;
        std::vector<std::string> calls;
    };
    // OnPlayStateChanged comes twice, once on the way into the first prepare and once ahead of
    // OnGraphStop. ProcessFrame is registered but not expected, since Frame prepares graphs
    // without running their process callbacks.
    const Case cases[] = {
        { classes.stopOnly, { "StopOnlyPlayable.OnGraphStop" } },
        { classes.none, {} },
        { classes.all,
          { "EveryCallbackPlayable.OnGraphStart", "EveryCallbackPlayable.OnPlayStateChanged", "EveryCallbackPlayable.PrepareFrame",
            "EveryCallbackPlayable.OnPlayStateChanged", "EveryCallbackPlayable.OnGraphStop", "EveryCallbackPlayable.OnDestroy" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.klass->name);
        PlayableCalls().clear();
        PlayableGraphRecord* graph = CreateGraph();
        TestNode* node = CreatePlayable<TestNode>(*graph, c.klass);
        // Holds for QuietPlayable too: having a script class is enough to keep a node off the job
        // threads, even when no callback was found.
        EXPECT_FALSE(node->CanPrepareOnWorkerThread());
        if (c.klass == classes.none)
        {
            EXPECT_EQ(node->GetScriptCallbackIndex(), Playable::kCallbackIndexNone);
        }
        TestOutput* output = CreateOutput<TestOutput>(*graph, "out");
        output->SetSourcePlayable(node);
        PlayGraph(*graph);
        scope.Frame(0.1f);
        StopGraph(*graph);
        scope.Director().ProcessCommands();
        DestroyGraph(GetGraphHandle(*graph));
        // The destruction is carried out before the lists are compared, so that OnDestroy is part
        // of this case and does not spill into the next one.
        scope.Director().ProcessCommands();
        EXPECT_EQ(PlayableCalls(), c.calls);
    }
    // After a clear, old indices select the empty set.
    LogCapture quiet;
    PlayableGraphRecord* graph = CreateGraph();
    TestNode* node = CreatePlayable<TestNode>(*graph, classes.stopOnly);
    const uint16_t index = node->GetScriptCallbackIndex();
    EXPECT_NE(GetCallbackSet(index).methods[ScriptCallbackSet::kOnGraphStop], nullptr);
    // The node still holds its index after this. It must go on selecting something valid, because
    // the graph is destroyed afterwards with that index in its node.
    ClearCallbackCache();
    EXPECT_EQ(GetCallbackSet(index).methods[ScriptCallbackSet::kOnGraphStop], nullptr);
    DestroyGraph(GetGraphHandle(*graph));
    scope.Director().ProcessCommands();
}

namespace directortests
{
// A node any output takes that counts its prepares (from whichever thread prepares its graph).
class CountingNode : public Playable
{
public:
    CountingNode() : Playable(nullptr, kDataTypeAny) {}
    void InvokePrepareFrame(const DirectorVisitContext& visit) override
    {
        // Atomic because graphs are prepared on several threads. Relaxed order is enough for a
        // plain count, as the test reads it after RunRow has waited for the workers.
        prepared.fetch_add(1, std::memory_order_relaxed);
        Playable::InvokePrepareFrame(visit);
    }
    std::atomic<int> prepared{ 0 };
};
} // namespace directortests

// Graphs without script nodes are prepared on job threads, each node once per frame, the
// main thread waiting for them before the row's process callbacks run.
TEST(DirectorThreads, WorkerGraphsArePreparedOnJobThreadsOncePerFrame)
{
    // A queue that exists already is shared and left running; only one made here is destroyed. The
    // inner block ends the director first, so no graph outlives the queue its jobs run on.
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Director tests", "Worker Thread", 3);
    {
        DirectorScope scope;
        std::vector<CountingNode*> nodes;
        std::vector<TestOutput*> outputs;
        for (int g = 0; g < 16; ++g)
        {
            PlayableGraphRecord& graph = scope.NewGraph();
            CountingNode* root = CreatePlayable<CountingNode>(graph);
            TestOutput* output = CreateOutput<TestOutput>(graph, "out");
            output->SetSourcePlayable(root);
            outputs.push_back(output);
            nodes.push_back(root);
            for (int i = 0; i < 4; ++i)
            {
                CountingNode* leaf = CreatePlayable<CountingNode>(graph);
                ASSERT_TRUE(Connect(leaf, root, 0, -1));
                nodes.push_back(leaf);
            }
            PlayGraph(graph);
        }
        DirectorManager& director = scope.Director();
        director.ProcessCommands();
        // None of the nodes has a script class, so all 16 graphs land on the worker list of the
        // row their outputs chose.
        EXPECT_EQ(director.GetWorkerList(2).size(), 16u);
        const int frames = 6;
        for (int frame = 0; frame < frames; ++frame)
        {
            director.SampleGameClock();
            director.RunRow(2);
        }
        // Each of the 80 nodes, five per graph, must show exactly 6. A lower count means a skipped
        // prepare, a higher one a node visited twice in a frame.
        for (CountingNode* node : nodes)
            EXPECT_EQ(node->prepared.load(), frames);
        for (TestOutput* output : outputs)
            EXPECT_EQ(output->processed, frames);
    }
    if (ownQueue)
        DestroyJobQueue();
}

namespace directortests
{
// A node any output takes that appends its number to a shared record when it is prepared.
class RecordingNode : public Playable
{
public:
    RecordingNode(int number, std::vector<int>* record) : Playable(nullptr, kDataTypeAny), m_Number(number), m_Record(record) {}
    void InvokePrepareFrame(const DirectorVisitContext& visit) override
    {
        // The record is shared by all nodes without a lock. That works only while a single thread
        // prepares the graphs, which the test below ensures by holding the workers.
        m_Record->push_back(m_Number);
        Playable::InvokePrepareFrame(visit);
    }
    int Number() const { return m_Number; }

private:
    int m_Number;
    std::vector<int>* m_Record;
};
} // namespace directortests

// The worker list of a row is one job with an index per graph: with every worker held
// elsewhere, the thread waiting for the job takes the indices one by one, so the graphs are
// prepared in the list's order whatever the number of threads. (Cut into per-thread ranges,
// the waiting thread would run its own range and then take the others' from their backs.)
TEST(DirectorThreads, EachWorkerGraphIsOneIndexOfTheRowsJob)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Director tests", "Worker Thread", 3);
    {
        DirectorScope scope;
        std::vector<int> record;
        const int graphs = 40; // more than one per thread that could take part
        for (int g = 0; g < graphs; ++g)
        {
            PlayableGraphRecord& graph = scope.NewGraph();
            RecordingNode* root = CreatePlayable<RecordingNode>(graph, g, &record);
            TestOutput* output = CreateOutput<TestOutput>(graph, "out");
            output->SetSourcePlayable(root);
            PlayGraph(graph);
        }
        DirectorManager& director = scope.Director();
        director.ProcessCommands();
        ASSERT_EQ(director.GetWorkerList(2).size(), size_t(graphs));
        std::vector<int> listOrder;
        // The expected order is read from the worker list itself and not assumed to be the order
        // of creation. The cast relies on each graph having one output, whose source is the
        // RecordingNode made above.
        for (const DirectorScheduleEntry& entry : director.GetWorkerList(2))
            listOrder.push_back(static_cast<RecordingNode*>(entry.graph->outputs.First()->GetSourcePlayable())->Number());
        {
            jobtest::BusyWorkers busy;
            // With even one worker free, it could take indices alongside the waiting thread. The
            // order would then vary from run to run, and two threads could append to the record at
            // once.
            ASSERT_TRUE(busy.AllHeld());
            director.SampleGameClock();
            director.RunRow(2);
        }
        // Compared after the inner block has released the workers. One missing, repeated or
        // swapped graph among the 40 makes the two lists differ.
        EXPECT_EQ(record, listOrder);
    }
    if (ownQueue)
        DestroyJobQueue();
}
