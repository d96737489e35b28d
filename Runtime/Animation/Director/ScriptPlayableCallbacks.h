// The script side of playables: the six callbacks found by name on a node's script class
// ("PrepareFrame", "ProcessFrame", "OnDestroy", "OnPlayStateChanged", "OnGraphStart",
// "OnGraphStop"), cached per class under a 16-bit index (generation in the low two bits, so
// that a cleared cache leaves every old index pointing at the empty set), and the order in
// which the director reports frames, play-state changes, graph start and stop and
// destruction to them. Main thread only: a node with a script object is never prepared on a
// worker thread.
#pragma once

#include "Runtime/Animation/Director/Playable.h"

struct ScriptClass;
struct ScriptMethod;

// The structure the callbacks receive by pointer.
struct ScriptingFrameData
{
    uint64_t frameID;
    double deltaTime;
    float weight;
    float effectiveWeight;
    float effectiveSpeed;
    int32_t flags; // 1 manual evaluation, 2 the node's time jumped
};
static_assert(sizeof(ScriptingFrameData) == 32, "frame id, delta, three floats and the flags");

struct ScriptCallbackSet
{
    enum Method : int
    {
        kPrepareFrame = 0,
        kProcessFrame,
        kOnDestroy,
        kOnPlayStateChanged,
        kOnGraphStart,
        kOnGraphStop,
        kMethodCount
    };
    ScriptMethod* methods[kMethodCount] = {};
};

uint16_t GetCallbackIndex(ScriptClass* klass);
// The set an index selects (the empty set for a stale or missing one).
const ScriptCallbackSet& GetCallbackSet(uint16_t index);
// Empties the map and the sets and moves the generation on (the director's global hooks).
void ClearCallbackCache();

void ResolveCallbacks(Playable& node);
void InvokeScriptPrepareFrame(Playable& node, const DirectorVisitContext& visit);
void InvokeScriptProcessFrame(Playable& node, const DirectorVisitContext& visit);
void HandleStateChanges(Playable& node, const DirectorVisitContext& visit);
void ReportGraphStart(Playable& node);
void ReportGraphStop(Playable& node);
// The graph stop, then "OnDestroy" (the node's cleanup).
void ReportDestroy(Playable& node);
