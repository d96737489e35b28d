#include "ServerClient/Transport/StateMachine.h"

#include <gtest/gtest.h>

namespace
{
// A three-state machine in the shape the socket layer uses.
void MakeConnectionMachine(StateMachine& machine)
{
    machine.AddAllStates(3);
    machine.AddTransition(0, 1, 0);
    machine.AddTransition(1, 2, 1);
    machine.AddTransition(1, 0, 2);
    machine.AddTransition(2, 0, 3);
    machine.SetCurrentState(0);
}
} // namespace

TEST(StateMachineTests, EventsMoveOnlyAlongTheirTransitions)
{
    struct Case
    {
        std::vector<int32_t> events;
        int32_t expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{0}, 1},
        {{0, 1}, 2},
        {{0, 2}, 0},
        {{1}, 0},          // no entry in the start state
        {{0, 1, 0, 2}, 2}, // connected ignores connect and failure
        {{0, 1, 3}, 0},
        {{0, 1, 3, 0, 1}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.events));
        StateMachine machine;
        MakeConnectionMachine(machine);
        int32_t last = machine.GetCurrentState();
        for (int32_t event : c.events)
            last = machine.ApplyTransition(event);
        EXPECT_EQ(c.expected, last);
        EXPECT_EQ(c.expected, machine.GetCurrentState());
    }
}

TEST(StateMachineTests, FindStateAndStateTargets)
{
    StateMachine machine;
        MakeConnectionMachine(machine);
    ASSERT_NE(nullptr, machine.FindState(2));
    EXPECT_EQ(nullptr, machine.FindState(3));
    EXPECT_EQ(0, machine.FindState(2)->ApplyTransition(3));
    EXPECT_EQ(2, machine.FindState(2)->ApplyTransition(1)); // own id for an unknown event
}
