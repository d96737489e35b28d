/*
 * Holds a set of states, each with its own event table, and moves the current state through them.
 * States have to be added before their transitions. Applying an event reads, looks up and stores
 * under one lock, so two threads can't both act on the same starting state.
 */
#include "ServerClient/Transport/StateMachine.h"

int32_t MachineState::ApplyTransition(int32_t event) const
{
    auto it = m_Transitions.find(event);
    // An event without a transition returns the state's own id, so the machine stays where it is.
    return it == m_Transitions.end() ? m_Id : it->second;
}

void StateMachine::AddAllStates(int32_t count)
{
    for (int32_t id = 0; id < count; ++id)
        AddState(id);
}

void StateMachine::AddState(int32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_States.emplace_back(id);
}

MachineState* StateMachine::FindState(int32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (MachineState& state : m_States)
        if (state.Id() == id)
            return &state;
    return nullptr;
}

void StateMachine::AddTransition(int32_t from, int32_t to, int32_t event)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // FindState locks again on the same thread, which the recursive mutex allows.
    if (MachineState* state = FindState(from))
        state->AddTransition(event, to);
}

int32_t StateMachine::GetCurrentState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Current.load(std::memory_order_seq_cst);
}

int32_t StateMachine::ApplyTransition(int32_t event)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    int32_t current = m_Current.load(std::memory_order_seq_cst);
    for (const MachineState& state : m_States)
    {
        if (state.Id() == current)
        {
            current = state.ApplyTransition(event);
            m_Current.store(current, std::memory_order_seq_cst);
            break;
        }
    }
    // The state after the event. If the current id matches no added state, nothing is stored and
    // that id comes back unchanged.
    return current;
}
