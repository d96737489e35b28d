// A small finite state machine: states with per-state event -> target tables and one current
// state. Used for the packet reader's states and the socket layers' connection states.
// Transitions and reads of the current state are atomic under the machine's own lock, so any
// thread may drive it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class MachineState
{
public:
    explicit MachineState(int32_t id) : m_Id(id) {}

    int32_t Id() const { return m_Id; }
    // At most one target per event: a later entry for the same event replaces the earlier one.
    void AddTransition(int32_t event, int32_t target) { m_Transitions[event] = target; }
    // The target of the event, or this state's own id when the event has no entry.
    int32_t ApplyTransition(int32_t event) const;

private:
    int32_t m_Id;
    std::unordered_map<int32_t, int32_t> m_Transitions;
};

class StateMachine
{
public:
    // One state for every value 0..count-1 of an enumeration, in ascending order.
    void AddAllStates(int32_t count);
    void AddState(int32_t id);
    MachineState* FindState(int32_t id);
    void AddTransition(int32_t from, int32_t to, int32_t event);
    void SetCurrentState(int32_t id) { m_Current.store(id, std::memory_order_seq_cst); }
    int32_t GetCurrentState() const;
    // Moves to the current state's target for the event (unchanged when it has none) and
    // returns the new current state.
    int32_t ApplyTransition(int32_t event);

private:
    std::vector<MachineState> m_States;
    std::atomic<int32_t> m_Current{0};
    mutable std::recursive_mutex m_Lock;
};
