/*
 * Runs playable graphs from the player loop in numbered rows. Play, stop and destroy requests are
 * queued as commands; ProcessCommands carries them out, moves graphs between the playing and
 * stopped lists, and rebuilds the per-row schedule from the playing list. The clock steps sample
 * the deltas and raise the frame IDs of scheduled graphs, and must come before the rows they feed,
 * because a node is prepared once per frame ID. A row then carries out pending commands, walks the
 * node trees of its graphs, on worker threads or the main thread, and finally calls the output
 * callbacks.
 */
#include "Runtime/Animation/Director/DirectorManager.h"

#include "Runtime/Animation/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/ReusedVector.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/JobSystem.h"

namespace directormanager_detail
{
DirectorManager* s_Director = nullptr;

// The link must stay the first member: ProcessCommands casts the popped node back to the command,
// and the destructor frees the block through the node's address.
struct alignas(16) GraphCommand
{
    AtomicNode link;
    PlayableGraphRecord* graph;
    int32_t operation;
};

// Bounds the work when carrying out commands keeps queuing new ones. What is left after the last
// pass waits for the next call.
constexpr int kMaxCommandPasses = 10;

void SampleGameClockStep()
{
    if (s_Director != nullptr)
        s_Director->SampleGameClock();
}
void SampleFixedClockStep()
{
    if (s_Director != nullptr)
        s_Director->SampleFixedClock();
}
template<int Row>
void RunRowStep()
{
    if (s_Director != nullptr && IsWorldPlayingThisFrame())
        s_Director->RunRow(Row);
}
// Row 5 also closes the update. FinishUpdate runs even when the world is not playing, so deferred
// destroys and queued commands are still handled in such frames.
void RunRow5Step()
{
    if (s_Director == nullptr)
        return;
    if (IsWorldPlayingThisFrame())
        s_Director->RunRow(5);
    s_Director->FinishUpdate();
}
// The opposite condition to the playing rows: a frame either advances the graphs or only serves
// the evaluations that were requested.
void IdleStep()
{
    if (s_Director != nullptr && !IsWorldPlayingThisFrame())
        s_Director->IdleUpdate();
}
void RenderRowStep()
{
    // The render row's process callbacks may touch the device: not while it is lost or reset.
    if (s_Director != nullptr && IsRenderingOnValidDevice())
        s_Director->RunRow(6);
}

void CommandsAndCacheHook()
{
    // Carrying out commands can still invoke node callbacks, so the callback cache is cleared
    // after them. It is cleared even without a director.
    if (s_Director != nullptr)
        s_Director->ProcessCommands();
    ClearCallbackCache();
}
void ResetAudioClocksHook()
{
    if (s_Director != nullptr)
        s_Director->ResetAudioClocks();
}

struct SlotEntry
{
    int slot;
    PlayerLoopFunction function;
};
// One table for both constructor and destructor, so that the slots filled are the ones given back.
// A new row step must be added here to run at all.
const SlotEntry kSlots[] = {
    { kPlayerLoopDirectorTimeUpdate, &SampleGameClockStep },     { kPlayerLoopDirectorFixedTime, &SampleFixedClockStep },
    { kPlayerLoopDirectorFixedUpdate, &RunRowStep<0> },          { kPlayerLoopDirectorFixedUpdateLate, &RunRowStep<1> },
    { kPlayerLoopDirectorUpdate, &RunRowStep<2> },               { kPlayerLoopDirectorUpdateStage3, &RunRowStep<3> },
    { kPlayerLoopDirectorUpdateStage4, &RunRowStep<4> },         { kPlayerLoopDirectorUpdateStage5, &RunRow5Step },
    { kPlayerLoopDirectorIdleUpdate, &IdleStep },                { kPlayerLoopDirectorRenderUpdate, &RenderRowStep },
};

float FrameDelta()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
float RealDelta()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
}
// Without a time manager the fixed clock still advances by 0.02 seconds per step, while the frame
// and real deltas fall back to 0.
float FixedDelta()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

void Traverse(DirectorVisitContext& context);

// Returns whether the inputs of the node should be walked. Start, stop and destroy frames only
// deliver state changes; update and manual frames also advance time and prepare the node.
bool VisitNode(DirectorVisitContext& context)
{
    Playable& node = *context.node;
    DirectorFrameData& frame = *context.frame;
    if (frame.type == kFrameUpdate || frame.type == kManualEvaluate)
    {
        // A node reachable along several paths or from several outputs is handled once per frame
        // ID, with the weight and speed of the path that came first. Returning false skips its
        // subtree too, so time does not advance twice.
        if (node.GetLastFrameID() == frame.frameID)
            return false;
        node.SetLastFrameID(frame.frameID);
        if (frame.playState == Playable::kPlaying)
        {
            // Uses the speed multiplied down from the root: a delta of 0.02 at an effective speed
            // of 2 moves the node by 0.04.
            node.PrepareTime(frame.deltaTime * double(frame.effectiveSpeed));
            if (context.parent == nullptr)
                frame.rootTime = node.GetTime();
        }
        // Comes before the prepare call, so a node learns of a changed state before it prepares a
        // frame in it. Paused nodes get this call too, but no prepare call.
        HandleStateChanges(node, context);
        if (frame.playState == Playable::kPlaying)
            node.InvokePrepareFrame(context);
        // The flag is consumed here and handed to Prepare through the context, which marks the
        // output being walked.
        if (node.HasFlag(Playable::kFlagTopologyChanged))
        {
            *context.topologyChanged = true;
            node.SetFlag(Playable::kFlagTopologyChanged, false);
        }
    }
    else
        HandleStateChanges(node, context);
    return node.HasFlag(Playable::kFlagTraverseInputs);
}

void Traverse(DirectorVisitContext& context)
{
    Playable& node = *context.node;
    DirectorFrameData& frame = *context.frame;
    if (context.parent == nullptr)
    {
        // The time before this frame's advance. VisitNode replaces it once the root has moved.
        frame.rootTime = node.GetTime();
        // The root can only lower the state: in a stop or destroy frame it stays paused even if
        // the node itself is playing.
        if (frame.playState == Playable::kPlaying)
            frame.playState = node.GetPlayState();
        frame.effectiveSpeed = float(node.GetSpeed());
        frame.weight = frame.effectiveWeight = context.weight;
    }
    if (!VisitNode(context))
        return;
    // The whole walk shares one frame structure, and the children overwrite it, so this node's
    // values are kept in locals for the next sibling and for the restore at the end.
    const float W = frame.effectiveWeight;
    const float S = frame.effectiveSpeed;
    const int32_t P = frame.playState;
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
    {
        Playable* child = node.GetInput(i);
        if (child == nullptr)
            continue;
        const float w = node.GetConnections().inputs[size_t(i)].weight;
        // The copy has its own node, parent and weight, but still points to the shared frame and
        // topology flag.
        DirectorVisitContext copy = context;
        copy.node = child;
        copy.parent = &node;
        copy.weight = w;
        frame.weight = w;
        // Weights and speeds multiply along the path: an effective weight of 0.5 and an input
        // weight of 0.5 give 0.25.
        frame.effectiveWeight = W * w;
        frame.effectiveSpeed = S * float(child->GetSpeed());
        // One paused ancestor pauses everything below it, whatever the child's own state.
        frame.playState = (P == Playable::kPlaying && child->GetPlayState() == Playable::kPlaying) ? Playable::kPlaying : Playable::kPaused;
        Traverse(copy);
    }
    // Siblings after this subtree see the values this node had.
    frame.effectiveWeight = W;
    frame.effectiveSpeed = S;
    frame.playState = P;
}
} // namespace directormanager_detail

using namespace directormanager_detail;

DirectorManager* GetDirectorManager() { return s_Director; }

void CreateDirectorManager()
{
    if (s_Director == nullptr)
        s_Director = ORVEX_NEW(DirectorManager, kMemDirector)();
}

void DestroyDirectorManager()
{
    ORVEX_DELETE(s_Director, kMemDirector);
    s_Director = nullptr;
}

DirectorManager::DirectorManager()
{
    for (int r = 0; r < kRowCount; ++r)
    {
        // The arrays start out default-constructed and get the director's memory label by
        // assignment.
        m_WorkerLists[r] = dynamic_array<DirectorScheduleEntry>(kMemDirector);
        m_MainThreadLists[r] = dynamic_array<DirectorScheduleEntry>(kMemDirector);
        m_ProcessLists[r] = dynamic_array<ProcessCallbackEntry>(kMemDirector);
    }
    m_Commands = CreateAtomicStack();
    PreallocateSlots(kPlayableSlots, kPreallocatedPlayableSlots);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (const SlotEntry& entry : kSlots)
        loop[entry.slot] = entry.function;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Three lists: the engine clean-up's first step and the spare list 31 carry the commands and
    // the callback cache's reset; list 33, which nothing raises (each sampling takes the
    // audio-clock delta anew), resets both clocks' audio-clock values.
    callbacks.beforeCleanupEngine.Register(&CommandsAndCacheHook);
    callbacks.spareHook31.Register(&CommandsAndCacheHook);
    callbacks.spareHook33.Register(&ResetAudioClocksHook);
}

DirectorManager::~DirectorManager()
{
    // Hooks and loop slots go first, so that neither can call into the manager while its queue and
    // lists are taken apart.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.spareHook33.Unregister(&ResetAudioClocksHook);
    callbacks.spareHook31.Unregister(&CommandsAndCacheHook);
    callbacks.beforeCleanupEngine.Unregister(&CommandsAndCacheHook);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A slot that has been given another function since is left alone.
    for (const SlotEntry& entry : kSlots)
        if (loop[entry.slot] == entry.function)
            loop[entry.slot] = nullptr;
    // Commands still queued name graphs that nobody will carry out: their records go with them.
    while (AtomicNode* node = m_Commands->Pop())
        FreeMemory(node, kMemTempJobAlloc);
    DestroyAtomicStack(m_Commands);
    // Graphs left over (an owner that never destroyed its graph) leave the lists.
    m_Playing.ForEach([](PlayableGraphRecord& graph) { graph.RemoveFromList(); });
    // This only unlinks the graphs; their records are not freed here.
    m_Stopped.ForEach([](PlayableGraphRecord& graph) { graph.RemoveFromList(); });
    ConnectionPool::Empty();
    DrainSlotFreeLists();
    ClearCallbackCache();
}

// Only queues the request; the graph keeps its state until ProcessCommands runs, and its record
// must stay valid until then. The stack owns the block from the push on, and whoever pops it frees
// it.
void DirectorManager::PushCommand(PlayableGraphRecord& graph, int32_t operation)
{
    void* memory = AllocateMemory(sizeof(GraphCommand), alignof(GraphCommand), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    GraphCommand* command = new (memory) GraphCommand();
    command->graph = &graph;
    command->operation = operation;
    // Pushed last, because the command can be popped as soon as it is on the stack and must be
    // complete by then.
    m_Commands->Push(&command->link);
}

bool DirectorManager::HasPendingCommands() const { return !m_Commands->IsEmpty(); }

void DirectorManager::ResetAudioClocks()
{
    m_GameClock.audioDelta = 0.0;
    m_FixedClock.audioDelta = 0.0;
}

void DirectorManager::SampleGameClock()
{
    ConnectionPool::Refill();
    m_GameClock.delta = FrameDelta();
    m_GameClock.realDelta = RealDelta();
    m_GameClock.audioDelta = m_GameClock.delta;
    // Rows 0 and 1 run on the fixed clock and get their frame IDs in SampleFixedClock.
    for (int r = 2; r < kRowCount; ++r)
    {
        // A graph stands in exactly one of the two lists, so its ID rises once per sampling.
        // Without the rise, VisitNode would take its nodes as already prepared and return early.
        for (DirectorScheduleEntry& entry : m_WorkerLists[r])
            ++entry.graph->frameID;
        for (DirectorScheduleEntry& entry : m_MainThreadLists[r])
            ++entry.graph->frameID;
    }
}

void DirectorManager::SampleFixedClock()
{
    m_FixedClock.delta = FixedDelta();
    m_FixedClock.realDelta = RealDelta();
    m_FixedClock.audioDelta = m_FixedClock.delta;
    for (int r = 0; r < 2; ++r)
    {
        for (DirectorScheduleEntry& entry : m_WorkerLists[r])
            ++entry.graph->frameID;
        for (DirectorScheduleEntry& entry : m_MainThreadLists[r])
            ++entry.graph->frameID;
    }
}

// An unlisted mode gives 0: the graph is still walked and prepared, but its time stands still.
double DirectorManager::DeltaOf(const DirectorClock& clock, int32_t mode)
{
    switch (mode)
    {
        case kTimeUpdateAudioClock:
            return clock.audioDelta;
        case kTimeUpdateScaledTime:
            return double(clock.delta);
        case kTimeUpdateRealTime:
            return double(clock.realDelta);
        default:
            return 0.0;
    }
}

// Runs on a job thread. The user data is the worker list's storage and the index picks one graph,
// so the list must not grow or shrink until the fence completes.
void DirectorManager::PrepareWorkerEntry(void* userData, unsigned index)
{
    DirectorScheduleEntry& entry = static_cast<DirectorScheduleEntry*>(userData)[index];
    s_Director->Prepare(*entry.graph, kFrameUpdate, DeltaOf(entry.clock, entry.graph->timeUpdateMode));
}

void DirectorManager::PrepareRow(int row)
{
    const DirectorClock& clock = row < 2 ? m_FixedClock : m_GameClock;
    dynamic_array<DirectorScheduleEntry>& workers = m_WorkerLists[row];
    // The clock is copied into the entries before the job is scheduled, so the workers read their
    // own entry rather than the manager's clocks.
    for (DirectorScheduleEntry& entry : workers)
        entry.clock = clock;
    if (!workers.empty())
    {
        // One job over the list, one index per graph; the main thread waits for all of them
        // (running some itself meanwhile) before the main-thread graphs and the notifications.
        JobFence fence;
        ScheduleJobForEach(fence, &DirectorManager::PrepareWorkerEntry, workers.data(), int(workers.size()), nullptr);
        CompleteJobFence(fence);
    }
    // Commands queued by a main-thread prepare must not free a graph of this list under us:
    // they wait for the next ProcessCommands.
    dynamic_array<DirectorScheduleEntry>& mains = m_MainThreadLists[row];
    for (size_t i = 0; i < mains.size(); ++i)
    {
        DirectorScheduleEntry& entry = mains[i];
        entry.clock = clock;
        Prepare(*entry.graph, kFrameUpdate, DeltaOf(entry.clock, entry.graph->timeUpdateMode));
        NotifyChangedOutputs(*entry.graph);
    }
    // Change notifications for worker graphs are held back to this point, so they run on the
    // calling thread and not inside the job.
    for (DirectorScheduleEntry& entry : workers)
        NotifyChangedOutputs(*entry.graph);
}

void DirectorManager::ProcessRow(int row)
{
    // The row's callbacks and their outputs as they stand (a callback may change the lists),
    // copied into buffers the thread keeps between rows rather than into fresh arrays.
    struct Call
    {
        // Positions rather than pointers, because the shared output buffer may move while it
        // grows. Two callbacks with 2 and 3 outputs get first = 0 and 2 in a buffer of 5.
        OutputProcessCallback callback;
        size_t first;
        size_t count;
    };
    ReusedVector<std::vector<Call>> calls;
    ReusedCopy<PlayableOutput*> outputs;
    for (const ProcessCallbackEntry& entry : m_ProcessLists[row])
    {
        calls.Items().push_back(Call{ entry.callback, outputs.Items().size(), entry.outputs.size() });
        outputs.Items().insert(outputs.Items().end(), entry.outputs.begin(), entry.outputs.end());
    }
    for (const Call& call : calls)
        if (call.callback != nullptr)
            call.callback(call.count != 0 ? outputs.Items().data() + call.first : nullptr, call.count);
}

// The order matters: commands first, so that a graph started since the last row is already
// scheduled, and callbacks last, when all graphs of the row have been prepared.
void DirectorManager::RunRow(int row)
{
    ProcessCommands();
    PrepareRow(row);
    ProcessRow(row);
}

// Tells an output that its source tree changed, once per change mark. Prepare sets the mark when a
// node of the tree reported a new topology.
void NotifyChangedOutputs(PlayableGraphRecord& graph)
{
    graph.outputs.ForEach([](PlayableOutput& output) {
        if (output.GetSourceChanged())
        {
            output.OnSourceChanged();
            output.SetSourceChanged(false);
        }
    });
}

namespace
{
// Must differ from the real operation codes, since it overwrites one in the list of copies.
constexpr int32_t kGraphCommandDropped = -1;
}

void DirectorManager::ProcessCommands()
{
    bool handled = false;
    for (int pass = 0; pass < kMaxCommandPasses && !m_Commands->IsEmpty(); ++pass)
    {
        // The stack gives the last queued first; they are carried out in queue order.
        dynamic_array<GraphCommand> commands(kMemTempAlloc);
        // Empties the stack before anything is carried out. Commands queued by the work below
        // therefore belong to the next pass.
        while (AtomicNode* node = m_Commands->Pop())
        {
            GraphCommand* command = reinterpret_cast<GraphCommand*>(node);
            GraphCommand copy;
            copy.graph = command->graph;
            copy.operation = command->operation;
            commands.push_back(copy);
            FreeMemory(command, kMemTempJobAlloc);
        }
        // Play followed by stop is popped as stop, play; walking from the end carries out play
        // first. The decrement inside the condition also lets an empty list fall straight through.
        for (size_t i = commands.size(); i-- > 0;)
        {
            // A command dropped because its graph was freed earlier in this pass: the record is
            // gone, nothing of it may be touched.
            if (commands[i].operation == kGraphCommandDropped)
                continue;
            PlayableGraphRecord& graph = *commands[i].graph;
            graph.RemoveFromList();
            // Gives the following walk a frame ID of its own.
            ++graph.frameID;
            switch (commands[i].operation)
            {
                case kGraphCommandPlay:
                    // Zero delta and a start frame: nodes learn of their new state, but no time
                    // passes.
                    Prepare(graph, kGraphStart, 0.0);
                    m_Playing.PushBack(graph);
                    break;
                case kGraphCommandStop:
                    Prepare(graph, kGraphStop, 0.0);
                    m_Stopped.PushBack(graph);
                    break;
                case kGraphCommandDestroy:
                    // Nodes are told first, while the contents still exist. Then the contents go,
                    // and the record itself is freed last.
                    Prepare(graph, kGraphDestroy, 0.0);
                    DestroyGraphContents(graph);
                    ReleaseGraph(graph);
                    // Later commands of this pass that name the freed graph are dropped.
                    for (size_t j = i; j-- > 0;)
                        if (commands[j].graph == &graph)
                            commands[j].operation = kGraphCommandDropped;
                    FreeGraphRecord(&graph);
                    break;
                // Any other operation parks the graph in the stopped list without telling its
                // nodes.
                default:
                    m_Stopped.PushBack(graph);
                    break;
            }
            handled = true;
        }
    }
    // One rebuild serves all passes. It has to happen before a row runs, because until then the
    // schedule may still point to graphs freed above.
    if (handled)
        RebuildSchedule();
}

void DirectorManager::RebuildSchedule()
{
    for (int r = 0; r < kRowCount; ++r)
    {
        m_WorkerLists[r].clear();
        m_MainThreadLists[r].clear();
        m_ProcessLists[r].clear();
    }
    m_Playing.ForEach([&](PlayableGraphRecord& graph) {
        // A graph with a row outside the table runs in row 2. The callbacks below are treated
        // differently: a bad row drops the callback.
        const int row = graph.row >= 0 && graph.row < kRowCount ? graph.row : 2;
        DirectorScheduleEntry entry;
        entry.graph = &graph;
        if ((graph.flags & PlayableGraphRecord::kFlagWorkerThread) != 0)
        {
            m_WorkerLists[row].push_back(entry);
            // Mirrors which list the graph stands in, and is renewed at each rebuild in both
            // branches.
            graph.flags |= PlayableGraphRecord::kFlagInWorkerList;
        }
        else
        {
            m_MainThreadLists[row].push_back(entry);
            graph.flags &= uint8_t(~PlayableGraphRecord::kFlagInWorkerList);
        }
        graph.outputs.ForEach([&](PlayableOutput& output) {
            ProcessCallbackPair pairs[2];
            const int count = output.CollectProcessCallbacks(pairs);
            for (int p = 0; p < count; ++p)
            {
                if (pairs[p].row < 0 || pairs[p].row >= kRowCount)
                    continue;
                dynamic_array<ProcessCallbackEntry>& list = m_ProcessLists[pairs[p].row];
                // Outputs are grouped by callback, so a callback runs once per row with all its
                // outputs, in the order the callbacks were first met.
                ProcessCallbackEntry* found = nullptr;
                for (ProcessCallbackEntry& e : list)
                    if (e.callback == pairs[p].callback)
                        found = &e;
                if (found == nullptr)
                {
                    ProcessCallbackEntry fresh;
                    fresh.callback = pairs[p].callback;
                    list.push_back(fresh);
                    // Taken after the push, since growing the list may move its entries.
                    found = &list.back();
                }
                found->outputs.push_back(&output);
            }
        });
    });
}

// Walks the tree behind each output for one frame. The caller raises the graph's frame ID
// beforehand, otherwise update and manual frames skip the nodes already seen under that ID.
void DirectorManager::Prepare(PlayableGraphRecord& graph, int32_t type, double delta)
{
    DirectorFrameData frame;
    frame.frameID = graph.frameID;
    frame.deltaTime = delta;
    frame.type = type;
    frame.playState = (type == kGraphStop || type == kGraphDestroy) ? Playable::kPaused : Playable::kPlaying;
    graph.lastDelta = delta;
    // The node trees are only reached through outputs, so without any there is nothing to walk.
    // The delta has been recorded by then.
    if (graph.outputs.IsEmpty())
    {
        LogMessage("PlayableGraph being evaluated with no outputs. Playables will not be updated", 0, "", __LINE__, kLogModeScriptingWarning);
        return;
    }
    graph.outputs.ForEach([&](PlayableOutput& output) {
        Playable* source = output.GetSourcePlayable();
        if (source == nullptr)
            return;
        // Set anew for each output, because the previous walk leaves its own speed, weight and
        // play state in the shared frame.
        frame.weight = frame.effectiveWeight = frame.effectiveSpeed = 1.0f;
        frame.rootTime = 0.0;
        frame.playState = (type == kGraphStop || type == kGraphDestroy) ? Playable::kPaused : Playable::kPlaying;
        bool topologyChanged = false;
        DirectorVisitContext context;
        context.frame = &frame;
        context.node = source;
        context.topologyChanged = &topologyChanged;
        Traverse(context);
        // Only marks the output. On scheduled rows NotifyChangedOutputs delivers the news later,
        // outside a worker job.
        if (topologyChanged)
            output.SetSourceChanged(true);
    });
}

// Does the work of all rows for a single graph at once, outside the schedule, and calls only the
// callbacks of its own outputs.
void DirectorManager::ManualEvaluate(PlayableGraphRecord& graph, double delta)
{
    // A new frame ID lets nodes already prepared in this frame be prepared again.
    ++graph.frameID;
    Prepare(graph, kManualEvaluate, delta);
    struct Pending
    {
        OutputProcessCallback callback;
        PlayableOutput* output;
    };
    dynamic_array<Pending> rows[kRowCount];
    for (int r = 0; r < kRowCount; ++r)
        rows[r] = dynamic_array<Pending>(kMemTempAlloc);
    graph.outputs.ForEach([&](PlayableOutput& output) {
        ProcessCallbackPair pairs[2];
        const int count = output.CollectProcessCallbacks(pairs);
        for (int p = 0; p < count; ++p)
            if (pairs[p].row >= 0 && pairs[p].row < kRowCount)
                rows[pairs[p].row].push_back(Pending{ pairs[p].callback, &output });
    });
    // Rows are served in ascending order. Entries already grouped are nulled so they are not
    // called twice: callbacks A, B, A with outputs 1, 2, 3 become A with 1 and 3, then B with 2.
    for (int r = 0; r < kRowCount; ++r)
        for (size_t i = 0; i < rows[r].size(); ++i)
        {
            if (rows[r][i].callback == nullptr)
                continue;
            const OutputProcessCallback callback = rows[r][i].callback;
            dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
            for (size_t j = i; j < rows[r].size(); ++j)
                if (rows[r][j].callback == callback)
                {
                    outputs.push_back(rows[r][j].output);
                    rows[r][j].callback = nullptr;
                }
            callback(outputs.data(), outputs.size());
        }
    graph.flags &= uint8_t(~PlayableGraphRecord::kFlagEvaluateRequested);
    // Deferred destroys wait until the callbacks have returned, since those still use the graph's
    // outputs.
    ProcessPendingDestroys(graph);
}

void DirectorManager::FinishUpdate()
{
    // Covers the playing graphs only. Commands follow, so any queued by these destroys are carried
    // out in the same step.
    m_Playing.ForEach([](PlayableGraphRecord& graph) { ProcessPendingDestroys(graph); });
    ProcessCommands();
}

void DirectorManager::IdleUpdate()
{
    m_Playing.ForEach([&](PlayableGraphRecord& graph) {
        // A delta of 0 refreshes the nodes and outputs without moving time. Requests queued
        // meanwhile change the lists only in ProcessCommands, after this loop over the playing
        // list has ended.
        if ((graph.flags & PlayableGraphRecord::kFlagEvaluateRequested) != 0)
            ManualEvaluate(graph, 0.0);
    });
    ProcessCommands();
}
