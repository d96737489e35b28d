// Playable graphs: the graph record that owns a set of playables and outputs, the factory
// operations, play / stop / destroy requests (queued as commands on the director's lock-free
// stack, carried out by the director on the main thread), the PlayableOutput base, and the
// deferred destruction of nodes and outputs. Requests may come from any thread; everything
// else runs on the main thread.
#pragma once

#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>
#include <new>
#include <utility>

class PlayableOutput;
struct ProcessCallbackPair;
class ProcessCallbackCollector;

enum DirectorTimeUpdateMode : int32_t
{
    kTimeUpdateAudioClock = 0,
    kTimeUpdateScaledTime = 1,
    kTimeUpdateRealTime = 2,
    kTimeUpdateManual = 3,
};

struct PlayableGraphRecord : ListElement
{
    enum Flags : uint8_t
    {
        kFlagPlaying = 1 << 0,
        kFlagEvaluateRequested = 1 << 1,
        kFlagWorkerThread = 1 << 2, // every node can be prepared on a worker thread
        kFlagTopologyChanged = 1 << 3,
        kFlagInWorkerList = 1 << 4,
    };

    HandleSlot* handleSlot = nullptr;
    int32_t timeUpdateMode = kTimeUpdateAudioClock;
    uint64_t frameID = 0xDEADBEEF;
    int32_t row = 2;
    int32_t playableCount = 0;
    double lastDelta = 0.0;
    ListHead<Playable> playables;
    dynamic_array<PlayableHandle> pendingDestroys{ kMemDirector };
    ListHead<PlayableOutput> outputs;
    uint8_t flags = kFlagWorkerThread | kFlagTopologyChanged;
};

enum GraphCommandOperation : int32_t
{
    kGraphCommandPlay = 0,
    kGraphCommandStop = 1,
    kGraphCommandDestroy = 2,
};

// The director's player-loop steps an output asks for: {callback, row}.
typedef void (*OutputProcessCallback)(PlayableOutput* const* outputs, size_t count);
struct ProcessCallbackPair
{
    OutputProcessCallback callback;
    int32_t row;
};

class PlayableOutput : public ListElement
{
public:
    explicit PlayableOutput(PlayableGraphRecord* graph);
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    // The 8 operations, in slot order (the deleting destructor is DeleteOutput).
    virtual ~PlayableOutput() {}
    virtual void Cleanup();
    virtual int32_t GetDataType() const = 0;
    // Appends at most two pairs.
    virtual int CollectProcessCallbacks(ProcessCallbackPair* pairs) = 0;
    virtual bool SetSourcePlayable(Playable* node);
    virtual void ReleaseTarget(void* /*object*/) {}
    // On the main thread, after a prepare pass changed the topology under the output.
    virtual void OnSourceChanged() = 0;

    PlayableOutputHandle GetHandle();
    PlayableGraphRecord* GetGraph() const { return m_Graph; }
    const PlayableHandle& GetSourceHandle() const { return m_Source; }
    // The source node when its handle is valid and it is not flagged destroyed.
    Playable* GetSourcePlayable() const;
    // The target even when flagged destroyed.
    Playable* GetSourcePlayableRaw() const { return m_Source.GetObject(); }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetNameHash() const { return m_NameHash; }
    void SetNameHash(uint32_t hash) { m_NameHash = hash; }
    int32_t GetSourceInputPort() const { return m_SourceInputPort; }
    void SetSourceInputPort(int32_t port)
    {
        m_SourceInputPort = port;
        AdvancePlayableTreeEpoch();
    }
    bool GetSourceChanged() const { return m_SourceChanged != 0; }
    void SetSourceChanged(bool changed) { m_SourceChanged = changed ? 1 : 0; }

protected:
    HandleSlot* m_HandleSlot = nullptr;
    PlayableGraphRecord* m_Graph;
    PlayableHandle m_Source;
    float m_Weight = 1.0f;
    uint32_t m_NameHash = 0;
    int32_t m_SourceInputPort = 0;
    ManagedObjectHandle m_ManagedObject;
    uint8_t m_SourceChanged = 0;
};

// ---- Graphs ------------------------------------------------------------------------------------
// A stopped graph at the end of the director's stopped list.
PlayableGraphRecord* CreateGraph();
PlayableGraph GetGraphHandle(PlayableGraphRecord& graph);
PlayableGraphRecord* GetGraphRecord(const PlayableGraph& handle);

void AddPlayable(PlayableGraphRecord& graph, Playable& node);
// Allocates a T under the director's label, constructs it with the arguments and adopts it.
template<class T, class... Args>
T* CreatePlayable(PlayableGraphRecord& graph, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemDirector, 0, __FILE__, __LINE__);
    T* node = new (memory) T(std::forward<Args>(args)...);
    AddPlayable(graph, *node);
    return node;
}
// Appends an output of kind T (constructed from the graph) named name.
template<class T>
T* CreateOutput(PlayableGraphRecord& graph, const char* name)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemDirector, 0, __FILE__, __LINE__);
    T* output = new (memory) T(&graph);
    AdoptOutput(graph, *output, name);
    return output;
}
void AdoptOutput(PlayableGraphRecord& graph, PlayableOutput& output, const char* name);
void DeleteOutput(PlayableOutput* output);

void PlayGraph(PlayableGraphRecord& graph);
void StopGraph(PlayableGraphRecord& graph);
void SetTimeUpdateMode(PlayableGraphRecord& graph, int32_t mode);
// Stored only while the graph is not playing.
void SetRow(PlayableGraphRecord& graph, int32_t row);
// Invalidates the handle at once and queues the destruction (nothing for an invalid handle).
void DestroyGraph(const PlayableGraph& handle);
void RecomputeWorkerThreadFlag(PlayableGraphRecord& graph);

// ---- Deferred destruction ----------------------------------------------------------------------
void DestroyPlayable(PlayableGraphRecord& graph, const PlayableHandle& handle);
void DestroySubgraph(PlayableGraphRecord& graph, const PlayableHandle& handle);
void ProcessPendingDestroys(PlayableGraphRecord& graph);
void DestroyAllOutputs(PlayableGraphRecord& graph);
void DestroyGraphContents(PlayableGraphRecord& graph);
void ReleaseGraph(PlayableGraphRecord& graph);
void FreeGraphRecord(PlayableGraphRecord* graph);

// ---- The command stack -------------------------------------------------------------------------
// Pushes {graph, operation} onto the director's command stack (any thread).
void QueueGraphCommand(PlayableGraphRecord& graph, int32_t operation);
