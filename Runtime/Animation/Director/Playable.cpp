/*
 * Wires playable nodes together, advances their local clocks and holds their script objects.
 * Connect and Disconnect change both ends of a link, the consumer's input port and the source's
 * output port, so the two agree. A successful connection change goes through MarkTopologyChanged,
 * which flags the node and its graph and then advances a global epoch. A node goes in two steps:
 * Cleanup reports the destruction and lets the script object go, then DeletePlayable runs the
 * destructor and frees the memory.
 */
#include "Runtime/Animation/Director/Playable.h"

#include "Runtime/Animation/Director/PlayableGraph.h"
#include "Runtime/Animation/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StoreIfChanged.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <atomic>
#include <cfloat>
#include <cmath>

namespace playable_detail
{
ScriptClass* PlayableScriptClass()
{
    return FindScriptingClass(kEngineAssemblyName, "OrvexEngine.Experimental.Director", "Playable");
}
} // namespace playable_detail

// The duration starts at DBL_MAX, so a clamped clock has no practical end until SetDuration gives
// it one. One output port exists from the start; input ports are appended through
// SetInputConnection.
Playable::Playable(ScriptClass* scriptClass, int32_t dataType)
    : m_Connections(ConnectionPool::Acquire(0)), m_Duration(DBL_MAX), m_DataType(dataType)
{
    m_Connections->outputs.push_back(OutputPort());
    if (scriptClass != nullptr)
    {
        ScriptRef<ScriptObject> object = NewScriptingObject(scriptClass);
        // If no object could be made, the callback index stays unresolved, as for a native kind.
        if (object.Get() != nullptr)
        {
            ManagedHandle::AcquireStrong(m_ManagedObject, object.Get());
            ResolveCallbacks(*this);
        }
    }
}

Playable::~Playable()
{
    ConnectionPool::Release(m_Connections);
    m_Connections = nullptr;
    if (m_HandleSlot != nullptr)
        ReleaseSlot(m_HandleSlot, kPlayableSlots);
    // Cleanup has already dropped the object on the usual path; this covers a node deleted without
    // it.
    if (m_ManagedObject.HasTarget())
        ManagedHandle::Release(m_ManagedObject);
}

void DeletePlayable(Playable* node)
{
    if (node == nullptr)
        return;
    // The destructor is virtual, so a derived kind's destructor runs here too.
    node->~Playable();
    FreeMemory(node, kMemDirector);
}

PlayableHandle Playable::GetHandle()
{
    PlayableHandle handle;
    static_cast<HandleValue&>(handle) = ::GetHandle(m_HandleSlot, kPlayableSlots, this);
    return handle;
}

ScriptObject* Playable::GetScriptObject() const
{
    return m_ManagedObject.HasTarget() || m_ManagedObject.object != nullptr ? ManagedHandle::Resolve(m_ManagedObject) : nullptr;
}

void Playable::SetInputWeight(int32_t port, float weight)
{
    // The negated comparison refuses NaN along with negative weights.
    if (!(weight >= 0.0f) || port < 0 || port >= GetInputCount())
        return;
    // Most frames set the weight a port already has.
    StoreIfChanged(m_Connections->inputs[size_t(port)].weight, weight);
}

float Playable::GetInputWeight(int32_t port) const
{
    // SetInputWeight never stores a negative weight, so -1 can only mean a missing port.
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Connections->inputs[size_t(port)].weight;
}

void Playable::InvokePrepareFrame(const DirectorVisitContext& visit) { InvokeScriptPrepareFrame(*this, visit); }
void Playable::InvokeProcessFrame(const DirectorVisitContext& visit) { InvokeScriptProcessFrame(*this, visit); }

void Playable::SetTime(double time)
{
    m_Time = time;
    // Makes the next PrepareTime keep this time instead of adding its delta; that pass clears the
    // flag.
    SetFlag(kFlagTimeSetExplicitly, true);
}

// The base passes the call down the inputs and does nothing with the arguments itself.
void Playable::ForwardToInputs(int32_t a, void* b)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->ForwardToInputs(a, b);
}

ScriptClass* Playable::GetScriptClass() const
{
    if (ScriptObject* object = GetScriptObject())
        return GetScriptingObjectClass(object);
    return playable_detail::PlayableScriptClass();
}

void Playable::Cleanup()
{
    // The report comes first, while the script object is still held.
    ReportDestroy(*this);
    if (m_ManagedObject.HasTarget())
    {
        ManagedHandle::Release(m_ManagedObject);
        m_ManagedObject = ManagedObjectHandle();
        m_ScriptCallbackIndex = kCallbackIndexUnresolved;
        if (m_HandleSlot != nullptr)
            m_HandleSlot->version.fetch_add(1, std::memory_order_acq_rel);
    }
}

void Playable::PrepareTime(double delta)
{
    const uint16_t flags = m_Flags;
    // After SetTime, m_PreviousTime keeps its old value so that the jump shows below: previous
    // 1.0, SetTime(5.0) and delta 0.1 compare 1.1 with 5.0, a discontinuity.
    if ((flags & kFlagTimeSetExplicitly) == 0)
    {
        m_PreviousTime = m_Time;
        const double t = m_Time + delta;
        switch (m_WrapMode)
        {
            // The two clamps differ when t is NaN: this one yields the duration, kWrapClamp keeps
            // the NaN.
            case kWrapClampDefault:
                m_Time = t < m_Duration ? t : m_Duration;
                break;
            case kWrapClamp:
                m_Time = t > m_Duration ? m_Duration : t;
                break;
            case kWrapRepeat:
                // With duration 4, a t of 10.5 becomes 2.5. A duration near zero gives 0, since
                // fmod by zero would be NaN.
                if (t >= m_Duration)
                    m_Time = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(t, m_Duration);
                else
                    m_Time = t;
                break;
            default:
                m_Time = t;
                break;
        }
    }
    const double expected = m_PreviousTime + delta;
    // Wrapping and clamping count as jumps too: with duration 4, previous 3.9 and delta 0.2,
    // repeat gives 0.1 where 4.1 was expected.
    SetFlag(kFlagTimeDiscontinuity, std::fabs(expected - m_Time) > 1e-6);
    SetFlag(kFlagTimeSetExplicitly, false);
}

bool Playable::SetInputConnection(Playable* source, int32_t port)
{
    dynamic_array<InputPort>& inputs = m_Connections->inputs;
    if (port == -1)
    {
        // Grow returns the block to use from now on, so the push below goes through m_Connections
        // and not through the reference taken above.
        if (inputs.size() + 1 >= inputs.capacity())
            m_Connections = ConnectionPool::Grow(m_Connections);
        InputPort entry;
        entry.weight = 1.0f;
        entry.source = source;
        m_Connections->inputs.push_back(entry);
        MarkTopologyChanged(*this);
        return true;
    }
    if (port >= 0 && port < GetInputCount())
    {
        if (inputs[size_t(port)].source == kReservedOutputMarker)
            return false;
        // Only the source is replaced; the port keeps its weight.
        inputs[size_t(port)].source = source;
        MarkTopologyChanged(*this);
        return true;
    }
    return false;
}

bool Playable::SetOutputConnection(Playable* destination, int32_t port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    OutputPort& output = m_Connections->outputs[size_t(port)];
    // Only a real consumer blocks a new one: null disconnects, and the reserved marker may be
    // replaced.
    if (output.destination != nullptr && output.destination != kReservedOutputMarker && destination != nullptr)
    {
        ErrorString(FormatString("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port).c_str());
        return false;
    }
    output.destination = destination;
    MarkTopologyChanged(*this);
    return true;
}

void Playable::ClearInputConnection(int32_t port)
{
    if (port < 0 || port >= GetInputCount())
    {
        ErrorString(FormatString("Attempt to disconnect invalid input (%d)", port).c_str());
        return;
    }
    // The port is reset, not removed, so the numbers of later ports don't shift.
    m_Connections->inputs[size_t(port)] = InputPort{ 1.0f, nullptr };
    MarkTopologyChanged(*this);
}

void Playable::ClearOutputConnection(int32_t port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString(FormatString("Attempt to disconnect invalid output (%d)", port).c_str());
        return;
    }
    m_Connections->outputs[size_t(port)] = OutputPort{ 1.0f, nullptr };
    MarkTopologyChanged(*this);
}

namespace playable_detail
{
std::atomic<uint64_t> s_TreeEpoch{ 1 }; // starts above the 0 an animator that never checked holds
}

uint64_t PlayableTreeEpoch() { return playable_detail::s_TreeEpoch.load(std::memory_order_acquire); }
void AdvancePlayableTreeEpoch() { playable_detail::s_TreeEpoch.fetch_add(1, std::memory_order_acq_rel); }

void MarkTopologyChanged(Playable& node)
{
    node.SetFlag(Playable::kFlagTopologyChanged, true);
    if (PlayableGraphRecord* graph = node.GetGraph())
    {
        graph->flags |= PlayableGraphRecord::kFlagTopologyChanged;
        RecomputeWorkerThreadFlag(*graph);
    }
    // Last, after the flags: an update that reads the new epoch sees them.
    AdvancePlayableTreeEpoch();
}

bool Connect(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationPort)
{
    if (destination == nullptr)
        return true;
    // The marker stands for no real node, so only the source's side is written.
    if (destination == kReservedOutputMarker)
        return source == nullptr || source->SetOutputConnection(kReservedOutputMarker, sourcePort);
    // The output side goes first: it refuses an already connected source before the destination
    // has changed.
    if (source != nullptr && !source->SetOutputConnection(destination, sourcePort))
        return false;
    const bool result = destination->SetInputConnection(source, destinationPort);
    // Undoes the output side, so a refused input leaves no half-made link.
    if (!result && source != nullptr)
        source->SetOutputConnection(nullptr, sourcePort);
    return result;
}

void Disconnect(Playable* destination, int32_t port)
{
    if (destination == nullptr)
        return;
    // The cast turns a negative port into a huge one (-1 becomes 4294967295), so one comparison
    // covers both ends.
    if (uint32_t(port) >= uint32_t(destination->GetInputCount()))
    {
        ErrorString(FormatString("Attempt to disconnect invalid input (%d)", port).c_str());
        return;
    }
    // Read before the clear, which wipes the only pointer to the source held here.
    Playable* source = destination->GetInput(port);
    destination->ClearInputConnection(port);
    if (source != nullptr && source->GetOutputCount() > 0)
        source->SetOutputConnection(nullptr, 0);
    MarkTopologyChanged(*destination);
}

void DisconnectAllInputs(Playable& node)
{
    // Disconnect empties a port without removing it, so the count holds still during the loop.
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (node.GetInput(i) != nullptr)
            Disconnect(&node, i);
}

void DisconnectFromConsumers(Playable& node)
{
    for (int32_t o = 0; o < node.GetOutputCount(); ++o)
    {
        Playable* destination = node.GetOutput(o);
        if (destination == nullptr || destination == kReservedOutputMarker)
            continue;
        // An output stores its consumer but not the consumer's port, so the port has to be
        // searched for.
        for (int32_t j = 0; j < destination->GetInputCount(); ++j)
            if (destination->GetInput(j) == &node)
            {
                Disconnect(destination, j);
                break;
            }
    }
}
