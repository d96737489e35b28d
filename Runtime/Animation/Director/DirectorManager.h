// The director: the one object that runs every playing playable graph. It samples two clocks
// from the time manager, carries out the queued graph commands, and at seven stages of the
// player loop ("rows") prepares the graphs scheduled there (node times and prepare callbacks,
// on job threads for graphs without script nodes) and then calls the process callbacks that
// the graphs' outputs registered for the row, batched per callback across graphs. Main
// thread, except the worker-list prepares, which the main thread waits for.
#pragma once

#include "Runtime/Animation/Director/PlayableGraph.h"

#include <cstdint>

class AtomicStack;

struct DirectorClock
{
    float delta = 0.0f;
    float realDelta = 0.0f;
    double audioDelta = 0.0; // no audio clock feeds the director: the clock's delta
};

struct DirectorScheduleEntry
{
    DirectorClock clock;
    PlayableGraphRecord* graph = nullptr;
};

struct ProcessCallbackEntry
{
    OutputProcessCallback callback = nullptr;
    dynamic_array<PlayableOutput*> outputs{ kMemDirector };
};

class DirectorManager
{
public:
    static constexpr int kRowCount = 7;
    static constexpr int kPreallocatedPlayableSlots = 128;

    // Creates the command stack and the preallocated slots and fills the player-loop slots and
    // the global hooks; the destructor gives all of it back.
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void SampleGameClock();
    void SampleFixedClock();
    void RunRow(int row);
    void ProcessCommands();
    void RebuildSchedule();
    void Prepare(PlayableGraphRecord& graph, int32_t type, double delta);
    void ManualEvaluate(PlayableGraphRecord& graph, double delta);
    // The end of row 5: every playing graph's pending destroys, then the commands.
    void FinishUpdate();
    // Slot 76, while the world does not play.
    void IdleUpdate();

    void PushCommand(PlayableGraphRecord& graph, int32_t operation);
    bool HasPendingCommands() const;

    ListHead<PlayableGraphRecord>& GetPlayingGraphs() { return m_Playing; }
    ListHead<PlayableGraphRecord>& GetStoppedGraphs() { return m_Stopped; }
    const DirectorClock& GetGameClock() const { return m_GameClock; }
    const DirectorClock& GetFixedClock() const { return m_FixedClock; }
    const dynamic_array<DirectorScheduleEntry>& GetWorkerList(int row) const { return m_WorkerLists[row]; }
    const dynamic_array<DirectorScheduleEntry>& GetMainThreadList(int row) const { return m_MainThreadLists[row]; }
    const dynamic_array<ProcessCallbackEntry>& GetProcessList(int row) const { return m_ProcessLists[row]; }
    void ResetAudioClocks();

private:
    void PrepareRow(int row);
    void ProcessRow(int row);
    static double DeltaOf(const DirectorClock& clock, int32_t mode);
    static void PrepareWorkerEntry(void* userData, unsigned index);

    DirectorClock m_GameClock;
    DirectorClock m_FixedClock;
    dynamic_array<DirectorScheduleEntry> m_WorkerLists[kRowCount];
    dynamic_array<DirectorScheduleEntry> m_MainThreadLists[kRowCount];
    dynamic_array<ProcessCallbackEntry> m_ProcessLists[kRowCount];
    ListHead<PlayableGraphRecord> m_Playing;
    ListHead<PlayableGraphRecord> m_Stopped;
    AtomicStack* m_Commands = nullptr;
};

// Null before CreateDirectorManager and after DestroyDirectorManager.
DirectorManager* GetDirectorManager();
// The start-up and shutdown pair of the static initialisation table.
void CreateDirectorManager();
void DestroyDirectorManager();

// Notifies every output of the graph whose source changed (main thread).
void NotifyChangedOutputs(PlayableGraphRecord& graph);
