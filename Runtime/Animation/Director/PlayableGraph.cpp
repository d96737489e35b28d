/*
 * Manages a playable graph's life: its record, its nodes and outputs, and the requests to play,
 * stop or destroy it. Play, stop and destroy requests are queued to the director, while the
 * record's playing flag changes at once. Node destruction is deferred: DestroyPlayable unlinks and
 * marks a node and queues its handle, and ProcessPendingDestroys deletes it later. A graph is torn
 * down in the order DestroyGraphContents, ReleaseGraph, FreeGraphRecord; DestroyGraph runs these
 * itself when there is no director.
 */
#include "Runtime/Animation/Director/PlayableGraph.h"

#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/Mono/ScriptingBridge.h"

#include <cstring>

// ---- PlayableOutput ------------------------------------------------------------------------------

PlayableOutput::PlayableOutput(PlayableGraphRecord* graph) : m_Graph(graph), m_Source(NullSourceHandle()) {}

// Must run before DeleteOutput, as DestroyAllOutputs does. The fields are reset, so nothing is
// left pointing at a released slot or object.
void PlayableOutput::Cleanup()
{
    if (m_HandleSlot != nullptr)
    {
        ReleaseSlot(m_HandleSlot, kOutputSlots);
        m_HandleSlot = nullptr;
    }
    if (m_ManagedObject.HasTarget())
        ManagedHandle::Release(m_ManagedObject);
    m_ManagedObject = ManagedObjectHandle();
}

bool PlayableOutput::SetSourcePlayable(Playable* node)
{
    // The epoch moves after the source is stored: an update that reads the new epoch sees it.
    if (node == nullptr)
    {
        m_Source = NullSourceHandle();
        AdvancePlayableTreeEpoch();
        return true;
    }
    // A refused node leaves the current source in place.
    if (node->GetDataType() != Playable::kDataTypeAny && node->GetDataType() != GetDataType())
        return false;
    m_SourceChanged = 1;
    m_Source = node->GetHandle();
    AdvancePlayableTreeEpoch();
    return true;
}

PlayableOutputHandle PlayableOutput::GetHandle()
{
    PlayableOutputHandle handle;
    static_cast<HandleValue&>(handle) = ::GetHandle(m_HandleSlot, kOutputSlots, this);
    return handle;
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    // A destroyed node keeps its memory until the pending destroys run, so the handle may still
    // resolve; callers get null meanwhile.
    Playable* node = m_Source.GetObject();
    return node != nullptr && !node->IsDestroyed() ? node : nullptr;
}

void DeleteOutput(PlayableOutput* output)
{
    if (output == nullptr)
        return;
    output->~PlayableOutput();
    FreeMemory(output, kMemDirector);
}

// ---- Graphs --------------------------------------------------------------------------------------

PlayableGraphRecord* CreateGraph()
{
    void* memory = AllocateMemory(sizeof(PlayableGraphRecord), alignof(PlayableGraphRecord), kMemDirector, 0, __FILE__, __LINE__);
    PlayableGraphRecord* graph = new (memory) PlayableGraphRecord();
    // A new graph starts among the stopped ones. Without a director it is in no list.
    if (DirectorManager* director = GetDirectorManager())
        director->GetStoppedGraphs().PushBack(*graph);
    return graph;
}

PlayableGraph GetGraphHandle(PlayableGraphRecord& graph)
{
    PlayableGraph handle;
    static_cast<HandleValue&>(handle) = GetHandle(graph.handleSlot, kGraphSlots, &graph);
    return handle;
}

PlayableGraphRecord* GetGraphRecord(const PlayableGraph& handle) { return static_cast<PlayableGraphRecord*>(handle.GetTarget()); }

// The node must not be in a graph already: PushBack would only move it, while the count would
// still go up.
void AddPlayable(PlayableGraphRecord& graph, Playable& node)
{
    graph.playables.PushBack(node);
    ++graph.playableCount;
    graph.flags |= PlayableGraphRecord::kFlagTopologyChanged;
    node.SetGraph(&graph);
}

void AdoptOutput(PlayableGraphRecord& graph, PlayableOutput& output, const char* name)
{
    output.SetNameHash(vudarav::ComputeCRC32(name != nullptr ? name : ""));
    graph.outputs.PushBack(output);
}

void RecomputeWorkerThreadFlag(PlayableGraphRecord& graph)
{
    // The walk stops at the first node that refuses. A graph without nodes gets the flag.
    bool all = true;
    for (Playable* node = graph.playables.First(); node != nullptr && all; node = graph.playables.Next(*node))
        all = node->CanPrepareOnWorkerThread();
    graph.flags = all ? uint8_t(graph.flags | PlayableGraphRecord::kFlagWorkerThread) : uint8_t(graph.flags & ~PlayableGraphRecord::kFlagWorkerThread);
}

void QueueGraphCommand(PlayableGraphRecord& graph, int32_t operation)
{
    // Without a director the command is dropped.
    if (DirectorManager* director = GetDirectorManager())
        director->PushCommand(graph, operation);
}

void PlayGraph(PlayableGraphRecord& graph)
{
    if ((graph.flags & PlayableGraphRecord::kFlagPlaying) != 0)
        return;
    RecomputeWorkerThreadFlag(graph);
    // A manual graph is marked as playing but queues no play command.
    if (graph.timeUpdateMode != kTimeUpdateManual)
        QueueGraphCommand(graph, kGraphCommandPlay);
    graph.flags |= PlayableGraphRecord::kFlagPlaying;
}

void StopGraph(PlayableGraphRecord& graph)
{
    if ((graph.flags & PlayableGraphRecord::kFlagPlaying) == 0)
        return;
    QueueGraphCommand(graph, kGraphCommandStop);
    graph.flags &= uint8_t(~PlayableGraphRecord::kFlagPlaying);
}

void SetTimeUpdateMode(PlayableGraphRecord& graph, int32_t mode)
{
    // The playing flag is left alone, so StopGraph and SetRow still treat a playing graph as
    // playing.
    if (mode == kTimeUpdateManual)
        QueueGraphCommand(graph, kGraphCommandStop);
    graph.timeUpdateMode = mode;
}

void SetRow(PlayableGraphRecord& graph, int32_t row)
{
    // The row is fixed while the graph plays; a call then is ignored.
    if ((graph.flags & PlayableGraphRecord::kFlagPlaying) == 0)
        graph.row = row;
}

void DestroyGraph(const PlayableGraph& handle)
{
    if (!handle.IsValid())
        return;
    // Fetched before the target is cleared below, because the record is reached through the
    // handle.
    PlayableGraphRecord* graph = GetGraphRecord(handle);
    // Handles go stale now, although with a director the record lives on until the queued command
    // is carried out.
    handle.m_Slot->version.fetch_add(1, std::memory_order_acq_rel);
    handle.m_Slot->target = nullptr;
    if (GetDirectorManager() == nullptr)
    {
        // Without a director nothing would carry the command out: the graph goes now.
        DestroyGraphContents(*graph);
        ReleaseGraph(*graph);
        FreeGraphRecord(graph);
        return;
    }
    QueueGraphCommand(*graph, kGraphCommandDestroy);
}

// ---- Deferred destruction ------------------------------------------------------------------------

void DestroyPlayable(PlayableGraphRecord& graph, const PlayableHandle& handle)
{
    Playable* node = handle.GetObject();
    if (node == nullptr)
        return;
    // The links are cut at once, so neighbours no longer reach the node while it waits for
    // deletion.
    DisconnectAllInputs(*node);
    DisconnectFromConsumers(*node);
    node->SetFlag(Playable::kFlagDestroyed, true);
    graph.pendingDestroys.push_back(handle);
    graph.flags |= PlayableGraphRecord::kFlagTopologyChanged;
}

namespace playablegraph_detail
{
void DestroyTree(PlayableGraphRecord& graph, Playable& node)
{
    // Inputs go first, because DestroyPlayable cuts the node's links to them. If B and C feed A,
    // the queue becomes B, C, A. Destroying B empties A's port without removing it, so the index
    // stays right.
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (Playable* input = node.GetInput(i); input != nullptr && !input->IsDestroyed())
            DestroyTree(graph, *input);
    if (!node.IsDestroyed())
        DestroyPlayable(graph, node.GetHandle());
}
} // namespace playablegraph_detail

void DestroySubgraph(PlayableGraphRecord& graph, const PlayableHandle& handle)
{
    Playable* root = handle.GetObject();
    if (root == nullptr || root->IsDestroyed())
        return;
    DisconnectFromConsumers(*root);
    playablegraph_detail::DestroyTree(graph, *root);
    graph.flags |= PlayableGraphRecord::kFlagTopologyChanged;
}

void ProcessPendingDestroys(PlayableGraphRecord& graph)
{
    // Outputs let go of destroyed sources before any node is deleted, and also when nothing is
    // pending.
    graph.outputs.ForEach([](PlayableOutput& output) {
        Playable* source = output.GetSourceHandle().GetObject();
        if (source == nullptr || source->IsDestroyed())
            output.SetSourcePlayable(nullptr);
    });
    if (graph.pendingDestroys.empty())
        return;
    // The queue is taken out whole: a destroy requested while Cleanup runs lands in the fresh
    // array and waits for the next call, leaving this loop undisturbed.
    dynamic_array<PlayableHandle> pending(std::move(graph.pendingDestroys));
    graph.pendingDestroys = dynamic_array<PlayableHandle>(kMemDirector);
    for (const PlayableHandle& handle : pending)
    {
        Playable* node = handle.GetObject();
        // A node can be queued twice, as when DestroyGraphContents meets one already pending; a
        // handle that no longer resolves is skipped.
        if (node == nullptr)
            continue;
        node->Cleanup();
        // Unlinked before the memory goes, since its list neighbours point at it.
        node->RemoveFromList();
        --graph.playableCount;
        DeletePlayable(node);
    }
}

void DestroyAllOutputs(PlayableGraphRecord& graph)
{
    // The pointers are gathered first, so the list isn't changed while it is walked.
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    graph.outputs.ForEach([&](PlayableOutput& output) { outputs.push_back(&output); });
    for (PlayableOutput* output : outputs)
    {
        output->Cleanup();
        output->RemoveFromList();
        DeleteOutput(output);
    }
}

void DestroyGraphContents(PlayableGraphRecord& graph)
{
    // DestroyPlayable marks and queues but doesn't unlink nodes from this list, so the walk holds.
    // Outputs go last because ProcessPendingDestroys still visits them.
    graph.playables.ForEach([&](Playable& node) { DestroyPlayable(graph, node.GetHandle()); });
    ProcessPendingDestroys(graph);
    DestroyAllOutputs(graph);
}

void ReleaseGraph(PlayableGraphRecord& graph)
{
    if (graph.handleSlot != nullptr)
    {
        ReleaseSlot(graph.handleSlot, kGraphSlots);
        graph.handleSlot = nullptr;
    }
    graph.pendingDestroys.clear_dealloc();
}

void FreeGraphRecord(PlayableGraphRecord* graph)
{
    if (graph == nullptr)
        return;
    // Takes the record out of the list it is in, so no neighbour keeps a pointer to freed memory;
    // it does nothing for a graph in no list.
    graph->RemoveFromList();
    graph->~PlayableGraphRecord();
    FreeMemory(graph, kMemDirector);
}
