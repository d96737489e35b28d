/*
 * Looks up the callbacks that a script class defines, caches them per class and calls them on the
 * nodes' script objects. A node carries only a 16-bit index, which is resolved the first time a
 * callback is wanted and then selects a set of method pointers. Every call goes through Prepare,
 * which stops it when the method or the script object is missing. Frame data is converted to a
 * local structure for the calls that take it. Two flags on the node pair graph starts with stops,
 * so that repeated reports do not repeat the callback.
 */
#include "Runtime/Animation/Director/ScriptPlayableCallbacks.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <map>
#include <vector>

namespace scriptplayablecallbacks_detail
{
const char* const kMethodNames[ScriptCallbackSet::kMethodCount] = { "PrepareFrame", "ProcessFrame", "OnDestroy",
                                                                     "OnPlayStateChanged", "OnGraphStart", "OnGraphStop" };

// The map also holds classes without any callback, under the none index, so that they are searched
// only once. The sets are numbered from 1 in the indices, which leaves position 0 to select the
// empty set.
struct Cache
{
    std::map<const ScriptClass*, uint16_t> classes;
    std::vector<ScriptCallbackSet> sets;
    ScriptCallbackSet empty;
    uint16_t generation = 0; // 0 to 3
};
Cache& GetCache()
{
    static Cache cache;
    return cache;
}

ScriptClass* ScriptPlayableClass()
{
    return FindScriptingClass(kEngineAssemblyName, "OrvexEngine.Experimental.Director", "ScriptPlayable");
}

ScriptMethod* MethodOf(const Playable& node, int method)
{
    return GetCallbackSet(node.GetScriptCallbackIndex()).methods[method];
}

// The script object is the call's target; a call without one, or without the method, does nothing.
bool Prepare(Playable& node, int method, ScriptMethod*& m, ScriptObject*& target)
{
    // Resolving has to come first: an unresolved index selects the empty set, and the callback
    // would be skipped.
    ResolveCallbacks(node);
    m = MethodOf(node, method);
    target = m != nullptr ? node.GetScriptObject() : nullptr;
    return target != nullptr;
}

ScriptingFrameData ToScripting(const Playable& node, const DirectorFrameData& frame)
{
    ScriptingFrameData data;
    data.frameID = frame.frameID;
    data.deltaTime = frame.deltaTime;
    data.weight = frame.weight;
    data.effectiveWeight = frame.effectiveWeight;
    data.effectiveSpeed = frame.effectiveSpeed;
    // The two bits combine: a manual evaluation of a node whose time jumped gives 3.
    data.flags = (frame.type == kManualEvaluate ? 1 : 0) | (node.HasFlag(Playable::kFlagTimeDiscontinuity) ? 2 : 0);
    return data;
}

void CallNoArgs(Playable& node, int method)
{
    ScriptMethod* m = nullptr;
    ScriptObject* target = nullptr;
    if (!Prepare(node, method, m, target))
        return;
    ScriptMethodCall call(m, target);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}
} // namespace scriptplayablecallbacks_detail

using namespace scriptplayablecallbacks_detail;

uint16_t GetCallbackIndex(ScriptClass* klass)
{
    Cache& cache = GetCache();
    if (auto it = cache.classes.find(klass); it != cache.classes.end())
        return it->second;
    // The stop class: the script playable base, or the root of the class's chain.
    ScriptClass* scriptPlayable = ScriptPlayableClass();
    ScriptClass* stop = klass;
    // The walk ends at the script playable base when the class derives from it. Otherwise, or when
    // that base is not found, it ends at the class without a parent.
    while (stop != nullptr && stop != scriptPlayable && stop->parent != nullptr)
        stop = stop->parent;
    // The runtime marks no generated classes, so the key class is the class itself.
    ScriptClass* key = klass;
    if (auto it = cache.classes.find(key); it != cache.classes.end())
        return it->second;
    ScriptCallbackSet set;
    bool any = false;
    for (int i = 0; i < ScriptCallbackSet::kMethodCount; ++i)
    {
        // One method found is enough for the class to get a set. The others stay null, and Prepare
        // turns their calls into nothing.
        set.methods[i] = FindScriptingMethodUpTo(kMethodNames[i], key, stop);
        any = any || set.methods[i] != nullptr;
    }
    if (!any)
    {
        cache.classes[key] = Playable::kCallbackIndexNone;
        return Playable::kCallbackIndexNone;
    }
    cache.sets.push_back(set);
    // The size is read after the push, so the first set has position 1. In generation 2 the first
    // set gets 1 * 4 + 2 = 6 and the third gets 14.
    const uint16_t index = uint16_t(cache.generation | (cache.sets.size() << 2));
    cache.classes[key] = index;
    return index;
}

// The result may refer into the vector, so it must not be kept across GetCallbackIndex, which can
// move the sets, or ClearCallbackCache, which frees them.
const ScriptCallbackSet& GetCallbackSet(uint16_t index)
{
    const Cache& cache = GetCache();
    // Index 6 was made in generation 2; after one clear the generation is 3, the low bits differ
    // and the empty set is returned.
    if (index == Playable::kCallbackIndexUnresolved || index == Playable::kCallbackIndexNone || (index & 3) != cache.generation)
        return cache.empty;
    const size_t position = size_t(index >> 2);
    return position >= 1 && position <= cache.sets.size() ? cache.sets[position - 1] : cache.empty;
}

void ClearCallbackCache()
{
    Cache& cache = GetCache();
    cache.classes.clear();
    cache.sets.clear();
    cache.sets.shrink_to_fit();
    // The generation has to fit the index's two low bits, so 3 is followed by 0.
    cache.generation = uint16_t((cache.generation + 1) & 3);
}

void ResolveCallbacks(Playable& node)
{
    if (node.GetScriptCallbackIndex() != Playable::kCallbackIndexUnresolved)
        return;
    // A node that has no script object yet stays unresolved and is tried again at the next
    // callback.
    if (ScriptObject* object = node.GetScriptObject())
        node.SetScriptCallbackIndex(GetCallbackIndex(GetScriptingObjectClass(object)));
}

void InvokeScriptPrepareFrame(Playable& node, const DirectorVisitContext& visit)
{
    ScriptMethod* m = nullptr;
    ScriptObject* target = nullptr;
    if (!Prepare(node, ScriptCallbackSet::kPrepareFrame, m, target))
        return;
    ScriptingFrameData data = ToScripting(node, *visit.frame);
    ScriptMethodCall call(m, target);
    // The script receives the address of this local, so it must outlive the Invoke.
    call.AddStructPointer(&data);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

void InvokeScriptProcessFrame(Playable& node, const DirectorVisitContext& visit)
{
    ScriptMethod* m = nullptr;
    ScriptObject* target = nullptr;
    if (!Prepare(node, ScriptCallbackSet::kProcessFrame, m, target))
        return;
    ScriptingFrameData data = ToScripting(node, *visit.frame);
    ScriptMethodCall call(m, target);
    call.AddStructPointer(&data);
    // Arguments are added in the order of the callback's parameters: the frame data, then the
    // player data.
    call.AddObject(visit.frame->playerData);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
}

void HandleStateChanges(Playable& node, const DirectorVisitContext& visit)
{
    const DirectorFrameData& frame = *visit.frame;
    // The start is reported before the play-state change and the stop after it, so a script sees
    // its state changes between the two. Manual evaluation may come here repeatedly;
    // ReportGraphStart ignores a start that has already been reported.
    if (frame.type == kGraphStart || frame.type == kManualEvaluate)
        ReportGraphStart(node);
    const int32_t state = frame.playState;
    if (state != node.GetLastNotifiedPlayState())
    {
        // Stored before the callbacks run, so that a nested visit with the same state does not
        // notify again. The node's own handler runs before the script's.
        node.SetLastNotifiedPlayState(state);
        node.OnPlayStateChanged(state);
        ScriptMethod* m = nullptr;
        ScriptObject* target = nullptr;
        if (Prepare(node, ScriptCallbackSet::kOnPlayStateChanged, m, target))
        {
            ScriptingFrameData data = ToScripting(node, frame);
            ScriptMethodCall call(m, target);
            call.AddStructPointer(&data);
            call.AddEnum(state);
            ScriptRef<ScriptException> exception;
            call.Invoke(&exception);
        }
    }
    if (frame.type == kGraphStop)
        ReportGraphStop(node);
}

void ReportGraphStart(Playable& node)
{
    if (node.HasFlag(Playable::kFlagGraphStartReported))
        return;
    CallNoArgs(node, ScriptCallbackSet::kOnGraphStart);
    // Clearing the stop flag lets the next stop through, so a graph can be started and stopped
    // repeatedly with one callback for each change.
    node.SetFlag(Playable::kFlagGraphStopReported, false);
    node.SetFlag(Playable::kFlagGraphStartReported, true);
}

void ReportGraphStop(Playable& node)
{
    // A stop needs a reported start that has not been stopped yet. A node that was never started
    // therefore gets no stop callback, even when it is destroyed.
    if (!node.HasFlag(Playable::kFlagGraphStartReported) || node.HasFlag(Playable::kFlagGraphStopReported))
        return;
    CallNoArgs(node, ScriptCallbackSet::kOnGraphStop);
    node.SetFlag(Playable::kFlagGraphStartReported, false);
    node.SetFlag(Playable::kFlagGraphStopReported, true);
}

void ReportDestroy(Playable& node)
{
    // Does nothing if the stop was already reported, so a node destroyed after its graph stopped
    // gets only the destroy callback.
    ReportGraphStop(node);
    CallNoArgs(node, ScriptCallbackSet::kOnDestroy);
}
