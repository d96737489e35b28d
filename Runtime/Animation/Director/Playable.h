// Playable: the node of a playable graph. Ordered input ports with weights, one output port,
// a local clock (time, duration, speed, wrap mode), a play state, and optionally a script
// object whose callbacks the director calls. Animation node kinds derive from it. Connection
// changes come from the main thread; the director's prepare pass may traverse one graph on
// a worker thread (never two threads on one graph).
#pragma once

#include "Runtime/Animation/Director/ListElement.h"
#include "Runtime/Animation/Director/PlayableHandle.h"
#include "Runtime/Objects/ScriptObjectInterface.h"

#include <cstdint>

struct ScriptClass;
struct ScriptObject;
struct PlayableGraphRecord;
class Playable;

enum FrameEvaluationType : int32_t
{
    kFrameUpdate = 0,
    kGraphStart = 1,
    kGraphStop = 2,
    kManualEvaluate = 3,
    kGraphDestroy = 4,
};

// What one prepare pass hands down the traversal.
struct DirectorFrameData
{
    uint64_t frameID = 0;
    double deltaTime = 0.0;
    double rootTime = 0.0;
    ScriptObject* playerData = nullptr; // handed to ProcessFrame callbacks; always null here
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    float effectiveSpeed = 1.0f;
    int32_t playState = 1;
    int32_t type = kFrameUpdate;
};

// One visited node (copied for each child).
struct DirectorVisitContext
{
    DirectorFrameData* frame = nullptr;
    Playable* node = nullptr;
    Playable* parent = nullptr;
    float weight = 1.0f;
    bool* topologyChanged = nullptr; // shared by the whole traversal
};

class Playable : public ListElement
{
public:
    enum PlayState : int32_t
    {
        kPaused = 0,
        kPlaying = 1,
    };
    enum DataType : int32_t
    {
        kDataTypeAnimation = 0,
        kDataTypeAny = 3, // a node every output accepts
    };
    enum WrapMode : int32_t
    {
        kWrapClamp = 0,
        kWrapRepeat = 1,
        kWrapClampDefault = 2,
    };
    enum Flags : uint16_t
    {
        kFlagDestroyed = 1 << 0,
        kFlagTimeSetExplicitly = 1 << 1,
        kFlagGraphStartReported = 1 << 3,
        kFlagGraphStopReported = 1 << 4,
        kFlagTimeDiscontinuity = 1 << 6,
        kFlagTopologyChanged = 1 << 7,
        kFlagTraverseInputs = 1 << 8,
    };
    enum : uint16_t
    {
        kCallbackIndexUnresolved = 0,
        kCallbackIndexNone = 0xFFFF,
    };

    // With a script class, a new script object of it is made, held strongly, and its
    // callbacks are looked up at once. Native kinds pass none.
    Playable(ScriptClass* scriptClass, int32_t dataType);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // The 23 operations, in slot order.
    virtual ~Playable();
    virtual bool CanPrepareOnWorkerThread() const { return m_ScriptCallbackIndex == kCallbackIndexUnresolved; }
    virtual void SetInputWeight(int32_t port, float weight);
    virtual float GetInputWeight(int32_t port) const;
    virtual void InvokePrepareFrame(const DirectorVisitContext& visit);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    virtual void SetPlayState(int32_t state) { m_PlayState = state; }
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(int32_t a, void* b);
    virtual void InvokeProcessFrame(const DirectorVisitContext& visit);
    virtual ScriptClass* GetScriptClass() const;
    virtual bool IsOfScriptClass(const ScriptClass* klass) const { return klass == GetScriptClass(); }
    virtual void OnPlayStateChanged(int32_t /*state*/) {}
    virtual void Cleanup();
    virtual void PrepareTime(double delta);
    virtual bool SetInputConnection(Playable* source, int32_t port);
    virtual bool SetOutputConnection(Playable* destination, int32_t port);
    virtual void ClearInputConnection(int32_t port);
    virtual void ClearOutputConnection(int32_t port);

    PlayableHandle GetHandle();
    HandleSlot* GetHandleSlot() const { return m_HandleSlot; }
    PlayableGraphRecord* GetGraph() const { return m_Graph; }
    void SetGraph(PlayableGraphRecord* graph) { m_Graph = graph; }
    int32_t GetDataType() const { return m_DataType; }
    double GetPreviousTime() const { return m_PreviousTime; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    uint64_t GetLastFrameID() const { return m_LastFrameID; }
    void SetLastFrameID(uint64_t id) { m_LastFrameID = id; }
    int32_t GetLastNotifiedPlayState() const { return m_LastNotifiedPlayState; }
    void SetLastNotifiedPlayState(int32_t state) { m_LastNotifiedPlayState = state; }

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    bool IsDestroyed() const { return HasFlag(kFlagDestroyed); }

    int32_t GetInputCount() const { return int32_t(m_Connections->inputs.size()); }
    int32_t GetOutputCount() const { return int32_t(m_Connections->outputs.size()); }
    Playable* GetInput(int32_t port) const
    {
        return port >= 0 && port < GetInputCount() ? m_Connections->inputs[size_t(port)].source : nullptr;
    }
    Playable* GetOutput(int32_t port) const
    {
        return port >= 0 && port < GetOutputCount() ? m_Connections->outputs[size_t(port)].destination : nullptr;
    }
    const PlayableConnections& GetConnections() const { return *m_Connections; }

    // The script object and its callbacks (kept in the director's callback cache).
    uint16_t GetScriptCallbackIndex() const { return m_ScriptCallbackIndex; }
    void SetScriptCallbackIndex(uint16_t index) { m_ScriptCallbackIndex = index; }
    const ManagedObjectHandle& GetManagedObject() const { return m_ManagedObject; }
    ScriptObject* GetScriptObject() const;

protected:
    PlayableConnections* m_Connections;
    uint64_t m_LastFrameID = ~uint64_t(0);
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration;
    double m_Speed = 1.0;
    int32_t m_PlayState = kPlaying;
    int32_t m_LastNotifiedPlayState = -1;
    int32_t m_DataType;
    HandleSlot* m_HandleSlot = nullptr;
    uint16_t m_ScriptCallbackIndex = kCallbackIndexUnresolved;
    ManagedObjectHandle m_ManagedObject;
    PlayableGraphRecord* m_Graph = nullptr;
    uint16_t m_Flags = kFlagTopologyChanged | kFlagTraverseInputs;
    int32_t m_WrapMode = kWrapClampDefault;
};

// Sets the node's topology flag and, in a graph, the graph's (its worker flag recomputed).
void MarkTopologyChanged(Playable& node);
// A count that moves whenever a playable tree may have come to need new bindings somewhere: a
// connection made or cleared, an output's source or source port set, a node's bindings marked
// dirty, asked for again or released. The animators' update walks their trees for bindings
// only after it moved (any thread may move it).
uint64_t PlayableTreeEpoch();
void AdvancePlayableTreeEpoch();
bool Connect(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationPort);
void Disconnect(Playable* destination, int32_t port);
void DisconnectAllInputs(Playable& node);
void DisconnectFromConsumers(Playable& node);
// The destructor, then the node's memory under the director's label.
void DeletePlayable(Playable* node);
